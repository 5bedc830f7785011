// A chart ticker that keeps the labels of a vertical axis apart: the desired
// increment is doubled until neighbouring labels are at least one line of
// text apart, so that a small increment on a short axis leaves out the
// labels that would overlap instead of drawing them over each other.
#pragma once

#include <QFontMetrics>
#include <QPointer>

#include "widgets/ChartTicker.h"

class TSpacedChartTicker : public TChartTicker {
public:
    explicit TSpacedChartTicker(QCPAxis* axis) : TChartTicker(axis), Axis(axis) {}

    // Puts one on the axis with the increment and minor ticks it had.
    static void Install(QCPAxis* axis) {
        const auto old = TChartTicker::Of(axis);
        auto ticker = QSharedPointer<TSpacedChartTicker>::create(axis);
        ticker->SetIncrement(old->Increment());
        ticker->SetMinorTickCount(old->MinorTickCount());
        axis->setTicker(ticker);
    }

protected:
    double getTickStep(const QCPRange& range) override {
        double step = TChartTicker::getTickStep(range);
        if (Axis.isNull() || Axis->axisRect() == nullptr || Axis->orientation() != Qt::Vertical) return step;
        const int pixels = Axis->axisRect()->height();
        const double line = QFontMetrics(Axis->tickLabelFont()).height() + 2;
        if (pixels > 0 && step > 0 && range.size() > 0)
            while (range.size() / step * line > pixels) step *= 2;
        return step;
    }

private:
    QPointer<QCPAxis> Axis;
};
