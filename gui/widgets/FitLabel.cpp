/*
 * Shown makes the one decision of how the text is drawn at a width, and both paintEvent and
 * NeededHeight ask it at the width in hand, so the height the owner reserves matches what is
 * painted.
 */
#include "widgets/FitLabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>

TFitLabel::TFitLabel(int lineHeight, QWidget* parent) : QLabel(parent), LineHeight(lineHeight) {}

TFitLabel::TShown TFitLabel::Shown(int width) const {
    TShown s{text(), font(), false};
    // The lambda captures `s` by reference, so each check measures the text and font as they are
    // at that moment.
    const auto fits = [&] { return QFontMetrics(s.Font).horizontalAdvance(s.Text) <= width; };
    if (fits()) return s;
    static const QRegularExpression runs(" {3,}");
    s.Text.replace(runs, "  ");
    if (fits()) return s;
    // Example: a 9 pt font tries 8.5, 8.0 and so on down to 6.5. For a pixel-sized font pointSizeF
    // is -1, so the loop never runs.
    for (double size = font().pointSizeF() - 0.5; size >= SmallestPoint; size -= 0.5) {
        s.Font.setPointSizeF(size);
        if (fits()) return s;
    }
    // Wrapping keeps the space-shortened text but goes back to the full-size font.
    s.Font = font();
    s.Wrap = true;
    return s;
}

int TFitLabel::NeededHeight(int width) const {
    const TShown s = Shown(width);
    if (!s.Wrap) return LineHeight;
    const QRect r = QFontMetrics(s.Font).boundingRect(QRect(0, 0, std::max(width, 1), 10000), Qt::TextWordWrap, s.Text);
    return std::max(LineHeight, r.height() + 1);
}

void TFitLabel::paintEvent(QPaintEvent*) {
    const TShown s = Shown(width());
    QPainter p(this);
    p.setFont(s.Font);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect(), s.Wrap ? Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap : Qt::AlignLeft | Qt::AlignVCenter, s.Text);
}
