// An axis ticker with a desired increment between labels and a fixed number
// of minor ticks between them. An increment of 0 lets the ticker choose; a
// minor tick count below 0 does the same for the minor ticks.
#pragma once

#include <qcustomplot.h>

class TChartTicker : public QCPAxisTicker {
public:
    // Labels never get closer than this many per axis: a small increment on a
    // wide range is doubled until the count fits.
    static constexpr double MaxTicks = 200;

    double Increment() const { return DesiredIncrement; }
    void SetIncrement(double increment) { DesiredIncrement = increment > 0 ? increment : 0; }
    int MinorTickCount() const { return MinorTicks; }
    void SetMinorTickCount(int count) { MinorTicks = count; }

    // The ticker of an axis as a TChartTicker, installing one (with the
    // automatic increment) when the axis has another kind.
    static QSharedPointer<TChartTicker> Of(QCPAxis* axis);

protected:
    double getTickStep(const QCPRange& range) override;
    int getSubTickCount(double tickStep) override;

private:
    double DesiredIncrement = 0;
    int MinorTicks = -1;
};
