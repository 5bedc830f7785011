// An axis ticker with a desired increment between labels and a fixed number
// of minor ticks between them. An increment of 0 lets the ticker choose; a
// minor tick count below 0 does the same for the minor ticks.
//
// However small the increment, the labels stay readable: where the range
// would hold more than MaxTicks labels, or (on an axis whose size is known)
// more than fit side by side, the step grows to the increment times 2, 5,
// 10, 20, 50 ... until they fit.
//
// The chart lays its axes out after it has asked for their ticks, so the
// first drawing after a resize (a chart first shown on a tab that was hidden
// when it was filled) would keep labels chosen for the old size: when the
// axis's length differs from the one the step was chosen for, the chart is
// drawn once more.
#pragma once

#include <QPointer>
#include <memory>
#include <qcustomplot.h>

class TChartTicker : public QCPAxisTicker {
public:
    static constexpr double MaxTicks = 200;

    TChartTicker() = default;
    // A ticker that keeps the labels of `axis` apart.
    explicit TChartTicker(QCPAxis* axis);
    ~TChartTicker() override;

    double Increment() const { return DesiredIncrement; }
    void SetIncrement(double increment) { DesiredIncrement = increment > 0 ? increment : 0; }
    int MinorTickCount() const { return MinorTicks; }
    void SetMinorTickCount(int count) { MinorTicks = count; }

    // The ticker of an axis as a TChartTicker, installing one (with the
    // automatic increment) when the axis has another kind.
    static QSharedPointer<TChartTicker> Of(QCPAxis* axis);

    // The step of the labels over `range` for an increment: the increment,
    // or its smallest multiple of 1, 2 or 5 times a power of ten that
    // leaves at most MaxTicks labels and, with `pixels` > 0, at most one
    // label per `labelPixels` of the axis's `pixels`.
    static double BoundedStep(double increment, double range, double pixels, double labelPixels);

protected:
    double getTickStep(const QCPRange& range) override;
    int getSubTickCount(double tickStep) override;

private:
    // Room one label takes along the axis, in pixels (0 when unknown).
    double LabelPixels(const QCPRange& range, double step);
    double AxisPixels() const;
    // After the chart's layout: draws it again when the axis's length is not
    // the one the last step was chosen for.
    void CheckLayout();

    QPointer<QCPAxis> Axis;
    std::unique_ptr<QObject> LayoutWatch;  // ends the layout connection with the ticker
    double StepPixels = -1;      // axis length the last step was chosen for
    double RedrawnPixels = -1;   // axis length a redraw was last asked for
    double DesiredIncrement = 0;
    int MinorTicks = -1;
};
