// Whether a grid shows its texts whole: a column must be at least as wide as
// its text plus the margins Qt's item delegate leaves on both sides of it
// (the style's focus frame margin + 1 each).
#pragma once

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QStyle>
#include <QTableView>
#include <algorithm>

// The first text of the first `rows` rows of `view` that its column cuts,
// as "row R, column C: "text" in W pixels"; empty when every text shows whole.
// `texts` counts the texts looked at.
inline QString FirstCutText(const QTableView* view, int rows, int& texts) {
    const QAbstractItemModel* model = view->model();
    const QFontMetrics metrics(view->font());
    const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    texts = 0;
    for (int r = 0; r < std::min(model->rowCount(), rows); ++r)
        for (int c = 0; c < model->columnCount(); ++c) {
            const QString text = model->data(model->index(r, c)).toString();
            if (text.isEmpty()) continue;
            ++texts;
            if (view->columnWidth(c) < metrics.horizontalAdvance(text) + margins)
                return QString("row %1, column %2: \"%3\" in %4 pixels").arg(r).arg(c).arg(text).arg(view->columnWidth(c));
        }
    return {};
}
