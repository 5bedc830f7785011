#include "widgets/TextGridModel.h"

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

int TTextGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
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
    if (!FixedColumn) return row;
    const std::string& text = Cells.At(row, 0);
    return text.empty() ? QString::number(row) : QString::fromStdString(text);
}
