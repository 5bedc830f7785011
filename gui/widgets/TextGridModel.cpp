/*
 * Presents a TTextGrid as a Qt table. With the fixed row or column on, model indices shift by one,
 * so grid row 0 and column 0 feed the header data instead of cells. Row and column counts are
 * padded up to the minimum size, and the cells beyond the grid are read through Cells.At like any
 * other. SetGrid and SetMinimumSize reset the model, and KeepColumnsFitted ties that reset to a
 * refit of the column widths.
 */
#include "widgets/TextGridModel.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <algorithm>

#include "summaries/TableOutput.h"

TTextGridModel::TTextGridModel(QObject* parent, bool fixedRow, bool fixedColumn)
    : QAbstractTableModel(parent), FixedRow(fixedRow), FixedColumn(fixedColumn) {}

void TTextGridModel::SetGrid(korvalin::TTextGrid grid) {
    beginResetModel();
    Cells = std::move(grid);
    endResetModel();
}

void TTextGridModel::SetMinimumSize(int rows, int columns) {
    beginResetModel();
    MinimumRows = rows;
    MinimumColumns = columns;
    endResetModel();
}

void TTextGridModel::FitColumns(QTableView* view) const {
    if (view == nullptr) return;
    // The view's default section width is the floor for every column.
    const int minimumWidth = view->horizontalHeader()->defaultSectionSize();
    // The first rows hold the headings and the kinds of text each column
    // takes; looking further would slow every refresh of the large grids.
    constexpr int kRowsLooked = 300;
    const int firstRow = FixedRow ? 1 : 0, firstColumn = FixedColumn ? 1 : 0;
    // Example: a 1000-row grid with the fixed row on looks at grid rows 1 to 301.
    const int lastRow = std::min(Cells.RowCount() - 1, firstRow + kRowsLooked);
    const int lastColumn = Cells.LastUsedColumn();
    const QFontMetrics cells(view->font());
    const QFontMetrics heading(view->horizontalHeader()->font());
    // Cell padding is twice the style's focus-frame horizontal margin plus 8 pixels. Headings get
    // 8 more.
    const int padding = 2 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 8;
    for (int c = firstColumn; c <= lastColumn; ++c) {
        int width = minimumWidth;
        if (FixedRow) width = std::max(width, heading.horizontalAdvance(QString::fromStdString(Cells.At(0, c))) + padding + 8);
        for (int r = firstRow; r <= lastRow; ++r) {
            const std::string& text = Cells.At(r, c);
            if (!text.empty()) width = std::max(width, cells.horizontalAdvance(QString::fromStdString(text)) + padding);
        }
        // A view column index is the grid column minus the fixed column.
        view->setColumnWidth(c - firstColumn, width);
    }
    // Columns the previous grid widened and this one leaves empty.
    for (int v = std::max(lastColumn - firstColumn + 1, 0); v < columnCount(); ++v)
        if (view->columnWidth(v) != minimumWidth) view->setColumnWidth(v, minimumWidth);
}

void TTextGridModel::KeepColumnsFitted(QTableView* view) {
    // The view is the connection's context, so the refit stops once the view is destroyed.
    connect(this, &QAbstractItemModel::modelReset, view, [this, view] { FitColumns(view); });
}

int TTextGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // Example: a 5-row grid with the fixed row on and a minimum of 10 rows shows 9 rows. The max
    // with 0 keeps an empty grid from giving a negative count.
    return std::max(std::max(Cells.RowCount(), MinimumRows) - (FixedRow ? 1 : 0), 0);
}

int TTextGridModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return std::max(std::max(Cells.ColumnCount(), MinimumColumns) - (FixedColumn ? 1 : 0), 0);
}

QVariant TTextGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return QString::fromStdString(Cells.At(GridRow(index), GridColumn(index)));
    if (role == Qt::TextAlignmentRole) {
        // Numbers to the right, texts to the left.
        double value = 0;
        int decimals = 0;
        // Only whether the cell parses as a number matters here; the parsed value and decimals go
        // unused.
        const bool number = korvalin::ParseCellNumber(Cells.At(GridRow(index), GridColumn(index)), value, decimals);
        return int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    return {};
}

QVariant TTextGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal) {
        const int column = section + (FixedColumn ? 1 : 0);
        return FixedRow ? QString::fromStdString(Cells.At(0, column)) : QString();
    }
    const int row = section + (FixedRow ? 1 : 0);
    // Without a fixed column, the row heading is the grid row number, which counts the fixed row:
    // with the fixed row on, the first data row reads 1.
    if (!FixedColumn) return row;
    const std::string& text = Cells.At(row, 0);
    // An empty heading cell falls back to the grid row number.
    return text.empty() ? QString::number(row) : QString::fromStdString(text);
}
