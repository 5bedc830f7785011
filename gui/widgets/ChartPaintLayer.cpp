/*
 * A chart layerable that hands the chart's painter to a stored callback on the "legend" layer.
 */
#include "widgets/ChartPaintLayer.h"

#include <utility>

TChartPaintLayer::TChartPaintLayer(QCustomPlot* chart, TPaint paint)
    : QCPLayerable(chart, QStringLiteral("legend")), Paint(std::move(paint)) {}

void TChartPaintLayer::applyDefaultAntialiasingHint(QCPPainter* painter) const {
    // Antialiasing is off by default for this drawing.
    applyAntialiasingHint(painter, false, QCP::aeOther);
}

void TChartPaintLayer::draw(QCPPainter* painter) {
    // An empty callback draws nothing.
    if (Paint) Paint(painter);
}
