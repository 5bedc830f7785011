// A table of text cells, addressed as (row, column) from 0, as the summary
// and list windows show their results: the core fills it, a window shows
// it through an item model, and TableOutput.h writes it as text, as
// clipboard text or as a spreadsheet. Cells outside the grid read as empty;
// setting one grows the grid.
#pragma once

#include <string>
#include <vector>

namespace korvalin {

// A rectangle of cells, both ends included. A range with Last < First in
// either direction holds no cell.
struct TGridRange {
    int FirstRow = 0;
    int LastRow = -1;
    int FirstColumn = 0;
    int LastColumn = -1;

    bool Empty() const { return LastRow < FirstRow || LastColumn < FirstColumn; }
};

class TTextGrid {
public:
    TTextGrid() = default;
    TTextGrid(int rows, int columns) { Resize(rows, columns); }

    int RowCount() const { return Rows; }
    int ColumnCount() const { return Columns; }

    // Keeps the cells that still fit; new cells are empty. Negative sizes
    // count as 0.
    void Resize(int rows, int columns);
    // Empties every cell and keeps the size.
    void Clear();

    // The cell's text; empty outside the grid.
    const std::string& At(int row, int column) const;
    // Sets a cell, growing the grid to hold it; negative positions are
    // ignored.
    void Set(int row, int column, std::string text);

    // The highest row and column holding a non-empty cell, -1 when none.
    int LastUsedRow() const;
    int LastUsedColumn() const;
    // Every cell from (0, 0) to the last used row and column.
    TGridRange UsedRange() const { return {0, LastUsedRow(), 0, LastUsedColumn()}; }
    // The whole grid.
    TGridRange WholeRange() const { return {0, Rows - 1, 0, Columns - 1}; }

private:
    int Rows = 0;
    int Columns = 0;
    std::vector<std::string> Cells;  // row by row
};

}  // namespace korvalin
