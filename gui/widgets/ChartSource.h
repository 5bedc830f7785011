// A window whose chart the plot configuration dialog may restyle. The window
// hands over its chart, says which chart it is, names its series and gives
// the series behind each name. The dialog holds the source only through a
// guard on ChartOwner(): once that object is destroyed nothing is touched.
#pragma once

#include <QString>
#include <QStringList>

class QObject;
class QCustomPlot;
class QCPGraph;

// Which chart opened the plot configuration dialog.
enum TChartSourceCode : int {
    csRecordChart = 1,     // live chart window
    csFocus = 2,           // detail view
    csHeartRate = 5,       // ECG chart of the heart-rate window
    csSleepFirst = 7,      // first, second and third chart of the sleep summary window
    csSleepSecond = 8,
    csSleepThird = 9,
    csFFTDensity = 11,     // power-density chart of the FFT summary window
    csFFTTime = 12,        // time-course chart of the FFT summary window
};

class IChartSource {
public:
    virtual ~IChartSource() = default;

    // The chart to restyle; nullptr when the window has none at the moment.
    virtual QCustomPlot* SourceChart() = 0;
    // An object that lives exactly as long as the chart and the series
    // (usually the window itself).
    virtual QObject* SourceOwner() = 0;
    // One of TChartSourceCode.
    virtual int SourceCode() const = 0;
    // A short name of the chart, e.g. the window caption.
    virtual QString SourceTitle() const = 0;
    // One text per entry of the dialog's series list.
    virtual QStringList SourceSeriesNames() const = 0;
    // The series behind entry k of the list, or nullptr.
    virtual QCPGraph* SourceSeries(int k) = 0;
    // Detail view: channel series listed before its three marker series.
    virtual int SourceFocusChannelCount() const { return 0; }
    // Called after the dialog has restyled a marker (point) series.
    virtual void SourcePointSeriesApplied() {}
};
