// One chart of the sleep summary window as a source of the plot
// configuration dialog: codes 7, 8 and 9 for the Wake, NREMS and REMS
// charts; the series list names the groups' line series (at most 10).
#pragma once

#include <QObject>
#include <QPointer>

#include "widgets/ChartSource.h"

#include <qcustomplot.h>

class TSleepChartSource : public QObject, public IChartSource {
    Q_OBJECT
public:
    TSleepChartSource(QCustomPlot* chart, int code, QObject* owner);

    // Series shown in the dialog's list: the first `count` of the chart.
    void SetSeriesCount(int count) { SeriesCount = count; }

    QCustomPlot* SourceChart() override { return Chart; }
    QObject* SourceOwner() override { return this; }
    int SourceCode() const override { return Code; }
    QString SourceTitle() const override;
    QStringList SourceSeriesNames() const override;
    QCPGraph* SourceSeries(int k) override;

private:
    QPointer<QCustomPlot> Chart;
    int Code;
    int SeriesCount = 0;
};
