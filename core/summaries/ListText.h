// Texts of the lists and the FFT summary on top of the shared table output
// (TTextGrid, TableOutput.h): the saved "cell," text of a list from a first
// column over its rows, and real numbers in their shortest form.
#pragma once

#include <string>

#include "summaries/TableOutput.h"
#include "summaries/TextGrid.h"

namespace korvalin {

// Rows 0 .. rows - 1 (all rows of the grid when rows < 0) and columns
// firstColumn .. the last used column, as CommaText writes them.
inline std::string ListCommaText(const TTextGrid& grid, int firstColumn = 0, int rows = -1) {
    const int last = grid.LastUsedColumn();
    if (last < firstColumn) return {};
    return CommaText(grid, {0, (rows < 0 ? grid.RowCount() : rows) - 1, firstColumn, last});
}

// The shortest text that reads back as the value ("0.5", "4", "36.5"),
// "." whatever the locale; empty for a value that is not finite.
std::string FormatShortest(double value);
std::string FormatShortest(float value);
// "%7.2f" of a value; empty for a value that is not finite (no data).
std::string FormatValueCell(double value);

}  // namespace korvalin
