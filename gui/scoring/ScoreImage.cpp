#include "scoring/ScoreImage.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

TScoreImage::TScoreImage(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void TScoreImage::Place(const QRect& rect) {
    setGeometry(rect);
    const QSize size(std::max(rect.width(), 1), std::max(rect.height(), 1));
    if (Picture.size() != size) {
        Picture = QImage(size, QImage::Format_RGB32);
        Picture.fill(Qt::black);
    }
}

void TScoreImage::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.drawImage(event->rect(), Picture, event->rect());
}

void TScoreImage::mouseDoubleClickEvent(QMouseEvent*) { emit DoubleClicked(); }
