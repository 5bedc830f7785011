// The "ECG - HRV" window: the beats of a stretch of an ECG channel of the
// newest Score window's recording (R, P, Q onset and T waves), the per-beat
// table with its means, the mean heart rate, the ECG with its wave markers,
// the RR tachogram with its natural cubic spline and two time cursors.
//
// The Score window's ECG channel buttons open it on their channel and the
// current epoch; while it is shown it analyses the current epoch again
// whenever that moves. It is cleared whenever the Score window closes or
// opens another recording, and does nothing without one.
#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>
#include <memory>

#include "analyses/ReviewCaption.h"
#include "analyses/HrvBeats.h"
#include "analyses/ReviewTarget.h"
#include "widgets/ChartSource.h"

class QCheckBox;
class QCPAbstractPlottable;
class QCPGraph;
class QCustomPlot;
class QLabel;
class QMenu;
class QMouseEvent;
class QPushButton;
class QScrollBar;
class QSlider;
class QSpinBox;
class QTableWidget;
class TPlotConfigForm;

class THRVForm : public QWidget, public IChartSource, private korvalin::IScoringObserver {
    Q_OBJECT
public:
    static constexpr int kTableRows = 5000;  // rows before the table grows
    static constexpr int kDataPanelWidth = 205;

    THRVForm(QWidget* parent, korvalin::TSessionRegistry& registry);
    ~THRVForm() override;

    void Attach(TScoringForm& form) { Target.Attach(form); }
    // The session this window works on (the newest Score window's), or null.
    korvalin::TScoringSession* Followed() const { return Target.Session(); }
    void SetPlotConfigForm(TPlotConfigForm* form);
    korvalin::TScoringSession* Session() const;

    // The Score window's ECG channel button: shows the window, clears it,
    // aligns the cursors, takes analog channel `channel` and analyses the
    // current epoch within its page.
    void OpenFromScoreWindow(int channel);
    // Analyses the stretch from epoch `n` of the current page on.
    void AnalyzeSegment(int n);
    // Forgets the channel and every result (table, charts, label).
    void ResetResults();
    void AlignTrackBars();

    // Results and fields.
    const korvalin::THrvBeats& Beats() const { return Detector; }
    int Channel() const { return ChannelIndex; }
    int SegmentIndex() const { return Segment; }
    int SegmentLength() const { return SegmentSeconds; }
    unsigned SampleRate() const { return Rate; }
    int BeatCount() const { return Detector.BeatCount; }
    double PeakThreshold() const { return Detector.PeakThreshold; }
    double StartTime() const { return CursorMs[0]; }
    double EndTime() const { return CursorMs[1]; }
    double TimeDifference() const { return CursorMs[1] - CursorMs[0]; }
    // Samples of the last stretch analysed.
    std::size_t StretchSamples() const { return Stretch.size(); }

    // "Copy ECG Summary": the filled rows of the table, tab-separated.
    QString SummaryText() const;
    void CopyEcgChart();
    void CopyTachogram();
    void CopyEcgSummary();
    // A click on marker `index` of the R or T markers: its beat's row.
    void MarkerClicked(QCPAbstractPlottable* series, int index);
    // The chart settings dialog on the ECG chart.
    void ChartDblClick();

    // Controls.
    QSpinBox* SegmentLengthUpDown() const { return SegmentUpDown; }
    QSpinBox* ShowTimeUpDown() const { return ShowUpDown; }
    QScrollBar* ChartScrollBar() const { return Scroll; }
    QCheckBox* HCheckBox() const { return TimeTrackBox; }
    QCheckBox* ChartCheckBox() const { return ChartBox; }
    QCheckBox* DataCheckBox() const { return DataBox; }
    QCheckBox* PWaveCheckBox() const { return MarkerBox[0]; }
    QCheckBox* RWaveCheckBox() const { return MarkerBox[1]; }
    QCheckBox* TWaveCheckBox() const { return MarkerBox[2]; }
    QSlider* TrackBar1() const { return Track[0]; }
    QSlider* TrackBar2() const { return Track[1]; }
    QLabel* StartLabel() const { return CursorLabel[0]; }
    QLabel* EndLabel() const { return CursorLabel[1]; }
    QLabel* DifferenceLabel() const { return CursorLabel[2]; }
    QLabel* HRateLabel() const { return HRate; }
    QTableWidget* ECGDataSG() const { return Table; }
    QCustomPlot* ECGChart() const { return EcgChart; }
    QCustomPlot* TachogramChart() const { return TachoChart; }
    QWidget* ChartPanel() const { return ChartPanelWidget; }
    QWidget* DataPanel() const { return DataPanelWidget; }
    QWidget* TrackPanel() const { return TrackPanelWidget; }
    QPushButton* CopyBitBtn() const { return CopyButton; }
    QPushButton* SaveBitBtn() const { return SaveButton; }
    QMenu* CopyPopupMenu() const { return CopyMenu; }
    QMenu* SavePopupMenu() const { return SaveMenu; }
    // Series: the ECG, the P, R and T markers, the two cursor lines, the
    // RR points and their spline.
    QCPGraph* EcgSeries() const { return Series1; }
    QCPGraph* MarkerSeries(int k) const { return Markers[k]; }  // 0 P, 1 R, 2 T
    QCPGraph* CursorSeries(int k) const { return k == 0 ? Series5 : Series6; }
    QCPGraph* RRSeries() const { return FastLineSeries1; }
    QCPGraph* SplineSeries() const { return Series7; }

    // IChartSource: the ECG chart.
    QCustomPlot* SourceChart() override { return EcgChart; }
    QObject* SourceOwner() override { return this; }
    int SourceCode() const override { return csHeartRate; }
    QString SourceTitle() const override { return windowTitle(); }
    QStringList SourceSeriesNames() const override;
    QCPGraph* SourceSeries(int k) override;
    void SourcePointSeriesApplied() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    void BuildCharts();
    void ShowTableHeader();
    // The texts of `rows` into the table (growing it); empty texts leave their cells alone.
    void PutRows(const std::vector<std::vector<std::string>>& rows);
    void PlotSegment();
    void DetectWaves();
    void ResampleTachogram();
    void ShowAxes();
    void SetCursorRanges();
    void CursorMoved(int which);
    void SegmentLengthReleased();
    void ShowTimeReleased();
    void ScrollMoved();
    void TimeTrackClick(bool on);
    void ChartCheckClick();
    void DataCheckClick(bool on);
    void MarkerBoxClick(int k, bool on);
    void ClearCharts();
    void CurrentSegmentChanged(korvalin::TScoringSession& session, std::int64_t previous) override;
    void PageLoaded(korvalin::TScoringSession& session) override;
    void FollowEpoch(korvalin::TScoringSession& session);

    TReviewTarget Target;
    QPointer<TPlotConfigForm> PlotConfigForm;
    korvalin::THrvBeats Detector;
    std::vector<std::int16_t> Stretch;
    int ChannelIndex = -1;
    int Segment = 0;
    int SegmentSeconds = 140;
    unsigned Rate = 0;
    double CursorMs[2] = {0, 0};
    // The table row of each R and T marker.
    std::vector<int> RRows, TRows;

    QSpinBox* SegmentUpDown = nullptr;
    QSpinBox* ShowUpDown = nullptr;
    QScrollBar* Scroll = nullptr;
    QCheckBox* TimeTrackBox = nullptr;
    QCheckBox* ChartBox = nullptr;
    QCheckBox* DataBox = nullptr;
    QCheckBox* MarkerBox[3] = {};
    QSlider* Track[2] = {};
    QLabel* CursorLabel[3] = {};
    QLabel* HRate = nullptr;
    QTableWidget* Table = nullptr;
    QCustomPlot* EcgChart = nullptr;
    QCustomPlot* TachoChart = nullptr;
    QWidget* ChartPanelWidget = nullptr;
    QWidget* ChartOnlyPanel = nullptr;
    QWidget* DataPanelWidget = nullptr;
    QWidget* TrackPanelWidget = nullptr;
    QPushButton* CopyButton = nullptr;
    QPushButton* SaveButton = nullptr;
    QMenu* CopyMenu = nullptr;
    QMenu* SaveMenu = nullptr;
    QCPGraph* Series1 = nullptr;
    QCPGraph* Markers[3] = {};
    QCPGraph* Series5 = nullptr;
    QCPGraph* Series6 = nullptr;
    QCPGraph* FastLineSeries1 = nullptr;
    QCPGraph* Series7 = nullptr;
    std::unique_ptr<TReviewCaption> Named;
};
