/*
 * Hands one summary chart to the plot configuration dialog. Chart is a QPointer, so once the chart
 * is destroyed every method returns an empty result. SeriesCount stays 0, and no series are
 * listed, until SetSeriesCount is called.
 */
#include "summaries/SleepChartSource.h"

#include <qcustomplot.h>

#include <algorithm>

#include "widgets/ChartStyle.h"

TSleepChartSource::TSleepChartSource(QCustomPlot* chart, int code, QObject* owner)
    : QObject(owner), Chart(chart), Code(code) {}

QString TSleepChartSource::SourceTitle() const {
    if (!Chart) return {};
    const QCPTextElement* title = TChartStyle::Title(Chart, false);
    return title ? title->text() : QString();
}

QStringList TSleepChartSource::SourceSeriesNames() const {
    QStringList names;
    if (!Chart) return names;
    // The names are capped at SeriesCount, at the chart's graph count and at ten.
    const int n = std::min({SeriesCount, Chart->graphCount(), 10});
    for (int k = 0; k < n; ++k) names << Chart->graph(k)->name();
    return names;
}

QCPGraph* TSleepChartSource::SourceSeries(int k) {
    // Indices are bounded by SeriesCount and the graph count only.
    if (!Chart || k < 0 || k >= std::min(SeriesCount, Chart->graphCount())) return nullptr;
    return Chart->graph(k);
}
