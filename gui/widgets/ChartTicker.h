// An axis ticker with a desired increment between labels and a fixed number
// of minor ticks between them. An increment of 0 lets the ticker choose; a
// minor tick count below 0 does the same for the minor ticks.
//
// However small the increment, the labels stay readable: where the range
// would hold more than MaxTicks labels, or (on an axis whose size is known)
// more than fit side by side, the step grows to the increment times 2, 5,
// 10, 20, 50 ... until they fit.
#pragma once

#include <QPointer>
#include <qcustomplot.h>

class TChartTicker : public QCPAxisTicker {
public:
    static constexpr double MaxTicks = 200;

    TChartTicker() = default;
    // A ticker that keeps the labels of `axis` apart.
    explicit TChartTicker(QCPAxis* axis) : Axis(axis) {}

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

    QPointer<QCPAxis> Axis;
    double DesiredIncrement = 0;
    int MinorTicks = -1;
};
