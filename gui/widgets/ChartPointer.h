// The symbols ("pointer") drawn at each point of a series: visibility,
// style, horizontal and vertical size (half the symbol's width and height in
// pixels) and colours. Styles are numbered as the symbol list of the plot
// configuration dialog: 0 square, 1 circle, 2 triangle, 3 down triangle,
// 4 cross, 5 diagonal cross, 6 star, 7 diamond, 8 small dot.
#pragma once

#include <QColor>

class QCPGraph;
class QCPScatterStyle;

struct TChartPointerSettings {
    bool Visible = false;
    int Style = 0;
    int HorizSize = 4;
    int VertSize = 4;
    QColor PenColor = Qt::black;
    QColor BrushColor = Qt::white;
};

class TChartPointer {
public:
    static constexpr int StyleCount = 9;

    // The pointer of a series as last set by Apply, or read from its scatter
    // style when it was never set.
    static TChartPointerSettings Of(const QCPGraph* series);
    static void Apply(QCPGraph* series, const TChartPointerSettings& settings);
    // The scatter style that draws the pointer (ssNone when not visible).
    static QCPScatterStyle Make(const TChartPointerSettings& settings);
};
