// How the summary, list and export windows put their tables out. A table is
// a TTextGrid of the texts the window shows; a TGridRange says which cells
// go out. Every number is formatted here with "." as the decimal point,
// whatever the locale of the process, so a table reads the same everywhere.
//
//   FormatFixed(0.5)                 "   0.50"  (as "%7.2f" in the C locale)
//   CommaText(grid, range)           each cell as "%s," and "\n" after each
//                                    row: the windows' "Save ... as Text File"
//   TabText(grid, range)             cells separated by tabs, "\n" after each
//                                    row, empty cells at a row's end left out:
//                                    the clipboard copy
//   SpreadsheetTable(grid, range, s) one worksheet named s: a cell whose text
//                                    is a plain decimal number becomes a number
//                                    (shown with as many decimals as its text
//                                    had), every other non-empty cell a text;
//                                    save it with TXlsxTable::Save
//   SaveTextFile(path, text, inputs) writes a text file whole or not at all,
//                                    never over one of the run's inputs
//
// A range's cells keep their places: cell (FirstRow, FirstColumn) is the
// first cell of the first line (text) or cell A1 (spreadsheet).
#pragma once

#include <string>

#include "common/OutputGuard.h"
#include "common/Result.h"
#include "common/XlsxTable.h"
#include "summaries/TextGrid.h"

namespace korvalin {

// `value` with `decimals` digits after ".", right-aligned in `width`
// characters (wider when it needs more), as printf's "%*.*f" in the C
// locale: "nan", "inf" and "-inf" for values that are not finite.
std::string FormatFixed(double value, int decimals = 2, int width = 7);

// Reads a cell written by FormatFixed or a whole number: optional spaces,
// an optional "-", digits, optionally "." and digits, optional spaces and
// nothing else. False for anything else ("1e5", "nan", "1,5", "").
// `decimals` receives the number of digits after the point.
bool ParseCellNumber(const std::string& text, double& value, int& decimals);

std::string CommaText(const TTextGrid& grid, const TGridRange& range);
std::string TabText(const TTextGrid& grid, const TGridRange& range);
TXlsxTable SpreadsheetTable(const TTextGrid& grid, const TGridRange& range, const std::string& sheetName);

// Writes `text` to `path`: first beside it under a temporary name, then
// renamed over it, so a failed save (a full disk, a folder that cannot be
// written) leaves an earlier file of that name as it was. A path that is one
// of `inputs`, or the recording, score or FFT file of a recording open in a
// Score window or command, is refused before anything is written. The
// message of a failure names the file and the reason.
TResult SaveTextFile(const std::string& path, const std::string& text, const TOutputGuard& inputs = {});

}  // namespace korvalin
