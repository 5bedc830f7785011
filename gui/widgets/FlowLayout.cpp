/*
 * DoLayout serves setGeometry, heightForWidth and LineCount alike. It first splits the visible
 * items into lines by their size hints and then, only when applying, sets each item's rectangle.
 * minimumSize is the widest single item and sizeHint is one row of all of them, so the layout can
 * narrow down to one item per line. Empty items take neither room nor spacing.
 */
#include "widgets/FlowLayout.h"

#include <QWidget>
#include <algorithm>

TFlowLayout::TFlowLayout(QWidget* parent, int hSpacing, int vSpacing)
    : QLayout(parent), HSpacing(hSpacing), VSpacing(vSpacing) {}

// The layout owns its items and deletes each one. takeAt removes the item from Items, so the loop
// ends once the list is empty.
TFlowLayout::~TFlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void TFlowLayout::addItem(QLayoutItem* item) { Items.append(item); }

QLayoutItem* TFlowLayout::itemAt(int index) const {
    return index >= 0 && index < Items.size() ? Items.at(index) : nullptr;
}

QLayoutItem* TFlowLayout::takeAt(int index) {
    return index >= 0 && index < Items.size() ? Items.takeAt(index) : nullptr;
}

// Only the width decides the breaks, so a zero-height rectangle is enough for measuring.
int TFlowLayout::heightForWidth(int width) const { return DoLayout(QRect(0, 0, width, 0), false); }

QSize TFlowLayout::minimumSize() const {
    // As narrow as the widest item: everything else wraps.
    QSize size;
    for (const QLayoutItem* item : Items)
        if (!item->isEmpty()) size = size.expandedTo(item->minimumSize().expandedTo(item->sizeHint()));
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize TFlowLayout::sizeHint() const {
    // One line of everything.
    int width = 0, height = 0, shown = 0;
    for (const QLayoutItem* item : Items) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        width += hint.width();
        height = std::max(height, hint.height());
        ++shown;
    }
    width += std::max(shown - 1, 0) * HSpacing;
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void TFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    DoLayout(rect, true);
}

int TFlowLayout::LineCount(int width) const {
    int lines = 0;
    DoLayout(QRect(0, 0, width, 0), false, &lines);
    return lines;
}

int TFlowLayout::DoLayout(const QRect& rect, bool apply, int* lines) const {
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    // Split into lines first, so that the last item of each line can take
    // the rest of it and all items of a line share its height.
    struct TLine {
        int First = 0, End = 0, Height = 0;
    };
    QList<TLine> split;
    TLine line;
    int x = 0;
    for (int i = 0; i < Items.size(); ++i) {
        const QLayoutItem* item = Items.at(i);
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        const bool empty = line.End == line.First;
        // A break is made only when the line already holds an item, so an item wider than the area
        // still gets a line of its own. Example: area 200, spacing 8, hints 120 and 90:
        // 120+8+90=218>200, so the 90 item starts line two.
        if (!empty && x + HSpacing + hint.width() > area.width()) {
            split.append(line);
            // First and End are both set to i, so the check below sees an empty line and sets x to
            // this item's width alone.
            line = TLine{i, i, 0};
            x = 0;
        }
        if (line.End == line.First) {
            line.First = i;
            x = hint.width();
        } else {
            x += HSpacing + hint.width();
        }
        line.End = i + 1;
        line.Height = std::max(line.Height, hint.height());
    }
    if (line.End > line.First) split.append(line);

    int y = area.y();
    for (const TLine& l : split) {
        int left = area.x();
        for (int i = l.First; i < l.End; ++i) {
            QLayoutItem* item = Items.at(i);
            if (item->isEmpty()) continue;
            int w = item->sizeHint().width();
            // Only a horizontally expanding last item is stretched to the area's right edge. An
            // item already wider than that keeps its hint width.
            if (i == l.End - 1 && (item->expandingDirections() & Qt::Horizontal))
                w = std::max(w, area.right() + 1 - left);
            // Each item is centred vertically in the height of the line's tallest item.
            if (apply) item->setGeometry(QRect(left, y + (l.Height - item->sizeHint().height()) / 2, w,
                                               item->sizeHint().height()));
            left += w + HSpacing;
        }
        y += l.Height + VSpacing;
    }
    if (lines) *lines = static_cast<int>(split.size());
    // The VSpacing added after the last line is taken off again. With no lines the content height
    // is zero, which leaves only the margins.
    const int used = split.isEmpty() ? 0 : y - VSpacing - area.y();
    return used + m.top() + m.bottom();
}
