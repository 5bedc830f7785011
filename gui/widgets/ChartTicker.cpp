/*
 * An axis ticker for QCustomPlot that keeps a desired label increment, widened by BoundedStep
 * until the labels fit in the range and on the axis. getTickStep records the axis length it chose
 * the step for. A connection to the plot's afterLayout signal calls CheckLayout, which queues one
 * more replot when the laid-out length differs. The axis is held through QPointer, so once it is
 * deleted every method returns early.
 */
#include "widgets/ChartTicker.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>

TChartTicker::TChartTicker(QCPAxis* axis) : Axis(axis) {
    if (axis == nullptr || axis->parentPlot() == nullptr) return;
    // The connection's receiver is owned by the ticker, so the connection ends when the ticker is
    // destroyed; a ticker made without an axis never redraws after a resize.
    LayoutWatch = std::make_unique<QObject>();
    QObject::connect(axis->parentPlot(), &QCustomPlot::afterLayout, LayoutWatch.get(), [this] { CheckLayout(); });
}

TChartTicker::~TChartTicker() = default;

double TChartTicker::AxisPixels() const {
    if (Axis.isNull() || Axis->axisRect() == nullptr) return 0;
    return Axis->orientation() == Qt::Vertical ? Axis->axisRect()->height() : Axis->axisRect()->width();
}

void TChartTicker::CheckLayout() {
    // A negative StepPixels means no step has been chosen yet; with no desired increment the base
    // ticker's steps do not depend on the axis length.
    if (DesiredIncrement <= 0 || StepPixels < 0 || Axis.isNull() || Axis->parentPlot() == nullptr) return;
    const double pixels = AxisPixels();
    // Once per new length: a chart whose ticks are not asked for again
    // (no visible range) is not drawn over and over.
    if (pixels == StepPixels || pixels == RedrawnPixels) return;
    RedrawnPixels = pixels;
    // A queued replot is merged with any others asked for before the event loop runs.
    Axis->parentPlot()->replot(QCustomPlot::rpQueuedReplot);
}

QSharedPointer<TChartTicker> TChartTicker::Of(QCPAxis* axis) {
    if (axis == nullptr) return {};
    auto ticker = axis->ticker().dynamicCast<TChartTicker>();
    if (ticker.isNull()) {
        // The new ticker starts with the automatic increment and the automatic minor tick count;
        // settings of the replaced ticker are not carried over.
        ticker = QSharedPointer<TChartTicker>::create(axis);
        axis->setTicker(ticker);
    }
    return ticker;
}

double TChartTicker::BoundedStep(double increment, double range, double pixels, double labelPixels) {
    if (!(increment > 0) || !std::isfinite(increment) || !std::isfinite(range) || !(range > 0)) return increment;
    // Example: increment 0.1, range 100, 500 pixels, 50 per label: most is 10, and steps 0.1, 0.2,
    // 0.5 … 5 leave too many labels, so 10 is returned.
    const double most = pixels > 0 && labelPixels > 0 ? std::min(MaxTicks, std::max(pixels / labelPixels, 1.0)) : MaxTicks;
    static constexpr double kMantissas[3] = {1, 2, 5};
    double decade = 1;
    for (int i = 0; i < 3 * 330; ++i) {
        const double step = increment * kMantissas[i % 3] * decade;
        // Stops when the step overflows, and falls back to the whole range.
        if (!std::isfinite(step)) break;
        if (range / step <= most) return step;
        if (i % 3 == 2) decade *= 10;
    }
    return range;  // one label at each end
}

double TChartTicker::LabelPixels(const QCPRange& range, double step) {
    if (Axis.isNull() || Axis->axisRect() == nullptr) return 0;
    const QFontMetrics metrics(Axis->tickLabelFont());
    // Vertical labels are stacked, so one text line plus 2 pixels is enough.
    if (Axis->orientation() == Qt::Vertical) return metrics.height() + 2;
    // The widest of the labels at the ends and one step in, and a gap.
    const QString format = Axis->numberFormat();
    const QChar formatChar = format.isEmpty() ? QChar('g') : format.at(0);
    const QLocale locale = Axis->parentPlot() ? Axis->parentPlot()->locale() : QLocale::c();
    int widest = 0;
    for (const double v : {range.lower, range.upper, range.lower + step})
        widest = std::max(widest, metrics.horizontalAdvance(getTickLabel(v, locale, formatChar, Axis->numberPrecision())));
    return widest + metrics.horizontalAdvance(QStringLiteral("  "));
}

double TChartTicker::getTickStep(const QCPRange& range) {
    if (DesiredIncrement <= 0 || !std::isfinite(DesiredIncrement)) return QCPAxisTicker::getTickStep(range);
    const double pixels = AxisPixels();
    StepPixels = pixels;
    // The label's room depends on the step (its digits): once more after
    // the first choice.
    double step = BoundedStep(DesiredIncrement, range.size(), pixels, LabelPixels(range, DesiredIncrement));
    // Taking the larger step keeps the second pass from going back below the first choice.
    return std::max(step, BoundedStep(DesiredIncrement, range.size(), pixels, LabelPixels(range, step)));
}

int TChartTicker::getSubTickCount(double tickStep) {
    return MinorTicks >= 0 ? MinorTicks : QCPAxisTicker::getSubTickCount(tickStep);
}
