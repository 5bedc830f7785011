// A read-only item model over a TTextGrid, for the result grids of the
// summary and list windows. Row 0 of the grid can be shown as the column
// headings and column 0 as the row headings (the fixed row and column of
// the grids); a view then shows the rest. The model shows at least
// `MinimumRows` x `MinimumColumns` cells (the designed grid size).
#pragma once

#include <QAbstractTableModel>

class QTableView;

#include "summaries/TextGrid.h"

class TTextGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TTextGridModel(QObject* parent = nullptr, bool fixedRow = true, bool fixedColumn = true);

    // Replaces the grid (a reset of every view).
    void SetGrid(korvalin::TTextGrid grid);
    const korvalin::TTextGrid& Grid() const { return Cells; }
    void SetMinimumSize(int rows, int columns);

    // The grid cell behind a model index.
    int GridRow(const QModelIndex& index) const { return index.row() + (FixedRow ? 1 : 0); }
    int GridColumn(const QModelIndex& index) const { return index.column() + (FixedColumn ? 1 : 0); }

    // Widens the columns of `view` (showing this model) to the widest text
    // of their first rows and heading, never below the view's default column
    // width: a file name or a heading is read whole, not cut to "Subject1.…".
    void FitColumns(QTableView* view) const;
    // Keeps the columns of `view` fitted each time the grid is replaced.
    void KeepColumnsFitted(QTableView* view);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    korvalin::TTextGrid Cells;
    bool FixedRow, FixedColumn;
    int MinimumRows = 0, MinimumColumns = 0;
};
