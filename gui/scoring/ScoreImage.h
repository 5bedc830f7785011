// An image of the Score window (page overview, traces, spectra): an
// off-screen picture the window draws into, shown as it is.
#pragma once

#include <QImage>
#include <QWidget>

class TScoreImage : public QWidget {
    Q_OBJECT
public:
    explicit TScoreImage(QWidget* parent);
    QImage& Canvas() { return Picture; }
    const QImage& Canvas() const { return Picture; }
    // Places the widget; a new size gives a new (black) picture.
    void Place(const QRect& rect);
    // A vertical line in inverted colours over the picture (the video
    // cursor); it is not part of the picture, so redrawing the picture
    // never leaves a stale line behind. -1: no line.
    void SetCursorLine(int x);
    int CursorLine() const { return Line; }

signals:
    void DoubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QImage Picture;
    int Line = -1;
};
