// Axis labels of a chart drawn small and then grown (a summary window's
// "Graph" tab filled before its first layout, a window maximised): at the
// new size the labels follow the increment asked for, as if the chart had
// been drawn at that size, without another drawing asked for.
#include <qcustomplot.h>

#include <QtTest>

#include "widgets/ChartTicker.h"

class ChartTickerTest : public QObject {
    Q_OBJECT
private slots:
    void LabelsFollowTheSizeTheChartIsShownAt() {
        // Each axis: its range and increment, and the step its labels must
        // take at 800 x 400, worked out by hand: 11 labels of at most two
        // digits fit with room to spare across 700 pixels and down 300.
        struct TCase {
            const char* Axis;
            double Lower, Upper, Increment, Step;
            int Labels;
        } cases[] = {
            {"x", -2, 40, 4, 4, 11},  // the FFT summary's density chart: bands of 4 Hz, 0 to 40
            {"y", 0, 10, 1, 1, 11},
        };
        for (const TCase& c : cases) {
            QCustomPlot chart;
            QCPAxis* axis = QByteArray(c.Axis) == "x" ? chart.xAxis : chart.yAxis;
            axis->setRange(c.Lower, c.Upper);
            TChartTicker::Of(axis)->SetIncrement(c.Increment);
            // Drawn at a small size first: the labels are thinned to fit it.
            chart.resize(200, 120);
            chart.show();
            QVERIFY(QTest::qWaitForWindowExposed(&chart));
            chart.replot();
            chart.resize(800, 400);
            QTest::qWait(50);
            const QVector<double> ticks = axis->tickVector();
            QVERIFY2(ticks.size() >= 2, c.Axis);
            QCOMPARE(ticks[1] - ticks[0], c.Step);
            int inside = 0;
            for (double t : ticks) inside += t >= c.Lower && t <= c.Upper ? 1 : 0;
            QCOMPARE(inside, c.Labels);
        }
    }
};

QTEST_MAIN(ChartTickerTest)
#include "ChartTickerTest.moc"
