// Custom drawing on top of a chart, done by the chart itself so that it
// appears on screen, in saved pictures, on the clipboard and on paper. The
// callback receives the painter in chart pixel coordinates after the series
// and axes have been drawn.
#pragma once

#include <functional>
#include <qcustomplot.h>

class TChartPaintLayer : public QCPLayerable {
public:
    using TPaint = std::function<void(QCPPainter*)>;

    // Owned by the chart; drawn on the chart's top layer ("legend").
    TChartPaintLayer(QCustomPlot* chart, TPaint paint);

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;

private:
    TPaint Paint;
};
