// A one-line label that shows its whole text in the room it has: as it is
// when it fits; else with runs of three or more spaces shortened to two;
// else in a smaller type, down to 6.5 pt; else wrapped onto more lines,
// for which its owner makes room (NeededHeight). The label's text stays as
// it was set; only the drawing changes.
#pragma once

#include <QFont>
#include <QLabel>
#include <QString>

class TFitLabel : public QLabel {
public:
    static constexpr double SmallestPoint = 6.5;

    struct TShown {
        QString Text;
        QFont Font;
        bool Wrap = false;
    };

    // `lineHeight`: the height of one line as the owner places it.
    TFitLabel(int lineHeight, QWidget* parent);

    // How the text is drawn at `width` pixels.
    TShown Shown(int width) const;
    bool Wraps(int width) const { return Shown(width).Wrap; }
    // One line's height, or the wrapped lines' height.
    int NeededHeight(int width) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int LineHeight;
};
