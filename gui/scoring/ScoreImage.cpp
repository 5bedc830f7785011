/*
 * Holds an RGB32 off-screen picture that the window draws into, and paints it unchanged. When a
 * cursor position is set, it adds a one-pixel inverted vertical line on top. Double-clicks are
 * passed on as a signal.
 */
#include "scoring/ScoreImage.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

TScoreImage::TScoreImage(QWidget* parent) : QWidget(parent) {
    // Opaque paint events are safe to declare because paintEvent covers its whole update rectangle
    // from the picture, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void TScoreImage::Place(const QRect& rect) {
    setGeometry(rect);
    // Sizes are clamped to at least 1x1, so a zero or negative rectangle never yields a null
    // image. The picture is rebuilt only when the size changes, so its contents survive a move.
    const QSize size(std::max(rect.width(), 1), std::max(rect.height(), 1));
    if (Picture.size() != size) {
        Picture = QImage(size, QImage::Format_RGB32);
        Picture.fill(Qt::black);
    }
}

void TScoreImage::SetCursorLine(int x) {
    if (x == Line) return;
    const int old = Line;
    Line = x;
    // Only the old and new one-pixel columns are repainted. Repainting the old column restores the
    // picture there, and repainting the new column draws the line.
    if (old >= 0) update(old, 0, 1, height());
    if (Line >= 0) update(Line, 0, 1, height());
}

void TScoreImage::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.drawImage(event->rect(), Picture, event->rect());
    if (Line >= 0 && Line < width()) {
        // Inverted: white XOR the picture shows on any colour scheme.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(Qt::white);
        p.drawLine(Line, 0, Line, height() - 1);
    }
}

void TScoreImage::mouseDoubleClickEvent(QMouseEvent*) { emit DoubleClicked(); }
