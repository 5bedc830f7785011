#include "widgets/ChartTicker.h"

#include <cmath>

QSharedPointer<TChartTicker> TChartTicker::Of(QCPAxis* axis) {
    if (axis == nullptr) return {};
    auto ticker = axis->ticker().dynamicCast<TChartTicker>();
    if (ticker.isNull()) {
        ticker = QSharedPointer<TChartTicker>::create();
        axis->setTicker(ticker);
    }
    return ticker;
}

double TChartTicker::getTickStep(const QCPRange& range) {
    if (DesiredIncrement <= 0 || !std::isfinite(DesiredIncrement)) return QCPAxisTicker::getTickStep(range);
    double step = DesiredIncrement;
    const double size = range.size();
    if (std::isfinite(size) && size > 0) {
        while (size / step > MaxTicks) step *= 2;
    }
    return step;
}

int TChartTicker::getSubTickCount(double tickStep) {
    return MinorTicks >= 0 ? MinorTicks : QCPAxisTicker::getSubTickCount(tickStep);
}
