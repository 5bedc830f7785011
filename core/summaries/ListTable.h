// A table of text cells as the list and summary windows show it, with the
// text they save ("cell," per cell, one line per row), the clipboard text
// (tab-separated) and a spreadsheet of the same cells. Numbers are turned
// into text here with "." as the decimal point whatever the locale.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/Result.h"
#include "common/XlsxTable.h"

namespace korvalin {

class TListTable {
public:
    TListTable() = default;
    TListTable(std::int64_t rows, std::int64_t columns) { Resize(rows, columns); }

    // Empties every cell and sets the size.
    void Resize(std::int64_t rows, std::int64_t columns);
    std::int64_t RowCount() const { return static_cast<std::int64_t>(Cells.size()); }
    std::int64_t ColumnCount() const { return Columns; }
    // Sets a cell; the table grows to hold it.
    void Set(std::int64_t row, std::int64_t column, std::string text);
    const std::string& At(std::int64_t row, std::int64_t column) const;
    // One past the last column / row holding a non-empty cell.
    std::int64_t UsedColumns() const;
    std::int64_t UsedRows() const;

    // Rows 0 .. rows - 1 (all rows when rows < 0), columns firstColumn ..
    // the last used column, each cell followed by ",", each row by "\n".
    std::string Text(std::int64_t firstColumn = 0, std::int64_t rows = -1) const;
    // Used rows and columns, cells separated by tabs, rows ended by "\n".
    std::string ClipboardText() const;
    // The used cells as a worksheet; cells that read as numbers are numbers.
    TXlsxTable Xlsx(const std::string& sheetName) const;

private:
    std::vector<std::vector<std::string>> Cells;
    std::int64_t Columns = 0;
};

// Writes text to a file in full or not at all: written beside the final
// name, checked, then renamed over it. On failure nothing of the name is
// changed or left behind and the message names the file and the reason.
TResult WriteTextFile(const std::string& path, const std::string& text);

// printf("%W.Pf") with "." whatever the locale; "nan"/"inf" never appear:
// a value that is not finite gives an empty text.
std::string FormatFixed(double value, int width, int precision);
// The shortest text that reads back as the value ("0.5", "4", "36.5").
std::string FormatShortest(double value);

}  // namespace korvalin
