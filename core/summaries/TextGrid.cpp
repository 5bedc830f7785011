/*
 * Keeps the cells in one vector, row by row, so cell (r, c) is at r * Columns + c; every index
 * uses the current Columns, and Resize rebuilds the vector whenever the size changes. At reads any
 * position outside the grid as one shared empty string, and Set grows the grid only for a
 * non-empty text.
 */
#include "summaries/TextGrid.h"

#include <algorithm>

namespace korvalin {

namespace {
const std::string kEmptyCell;
}

void TTextGrid::Resize(int rows, int columns) {
    rows = std::max(rows, 0);
    columns = std::max(columns, 0);
    if (rows == Rows && columns == Columns) return;
    // A fresh vector is needed because a cell's index moves with the width: growing 2×3 to 2×4
    // moves cell (1, 0) from index 3 to 4.
    std::vector<std::string> cells(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
    const int keepRows = std::min(rows, Rows), keepColumns = std::min(columns, Columns);
    for (int r = 0; r < keepRows; ++r)
        for (int c = 0; c < keepColumns; ++c)
            cells[static_cast<std::size_t>(r) * columns + c] =
                std::move(Cells[static_cast<std::size_t>(r) * Columns + c]);
    Cells = std::move(cells);
    Rows = rows;
    Columns = columns;
}

void TTextGrid::Clear() {
    for (std::string& cell : Cells) cell.clear();
}

const std::string& TTextGrid::At(int row, int column) const {
    if (row < 0 || column < 0 || row >= Rows || column >= Columns) return kEmptyCell;
    return Cells[static_cast<std::size_t>(row) * Columns + column];
}

void TTextGrid::Set(int row, int column, std::string text) {
    if (row < 0 || column < 0) return;
    if (row >= Rows || column >= Columns) {
        // An empty text outside the grid would read as empty anyway, so the grid is not grown for
        // it.
        if (text.empty()) return;
        Resize(std::max(Rows, row + 1), std::max(Columns, column + 1));
    }
    Cells[static_cast<std::size_t>(row) * Columns + column] = std::move(text);
}

int TTextGrid::LastUsedRow() const {
    for (int r = Rows - 1; r >= 0; --r)
        for (int c = 0; c < Columns; ++c)
            if (!At(r, c).empty()) return r;
    return -1;
}

int TTextGrid::LastUsedColumn() const {
    int last = -1;
    for (int r = 0; r < Rows; ++r)
        for (int c = Columns - 1; c > last; --c)
            if (!At(r, c).empty()) {
                last = c;
                break;
            }
    return last;
}

}  // namespace korvalin
