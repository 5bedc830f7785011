// The detail view (FocusForm, "Sleep Segment"): one epoch of the newest
// Score window's recording, every analog channel in its own band over 60
// seconds from the epoch start of which 1 to 60 are shown, with the
// measurement table ("All Ch"), the EMG microsegment table and the ECG
// cycle table with R, P and T markers, recomputed at every draw. While it
// is linked it follows the Score window's current epoch; with no Score
// window scoring it is empty and does nothing.
#pragma once

#include <QPointer>
#include <QVector>
#include <QWidget>
#include <memory>
#include <vector>

#include "analyses/ReviewCaption.h"
#include "analyses/EpochAnalysis.h"
#include "widgets/ChartPictures.h"
#include "widgets/ChartSource.h"

class QCheckBox;
class QComboBox;
class QSlider;
class QCustomPlot;
class QCPGraph;
class QCPAbstractPlottable;
class TPlotConfigForm;
class QLabel;
class QMenu;
class QPrinter;
class QScrollBar;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class TFileDialog;
class TReviewBinding;

namespace korvalin {
class IPrompt;
class TScoringSession;
class TSessionRegistry;
}

class TFocusForm : public QWidget, public IChartSource {
    Q_OBJECT
public:
    TFocusForm(QWidget* parent, korvalin::TSessionRegistry& registry, korvalin::IPrompt& prompt);
    ~TFocusForm() override;

    // Shows the window linked to the Score window (its double click).
    void ShowLinked();
    // The Score window's session the view works on (the newest), if any.
    korvalin::TScoringSession* Followed() const;
    bool Linked() const { return IsLinked; }
    // Draws the Score window's current epoch and recomputes everything.
    void RedrawCurrent();
    void SetShowSeconds(int seconds);  // 1 .. 60
    void ZoomSelected(bool in);        // gain x 1.1 / x 0.9
    void SetMicroSegments(int count);
    // "Time Track": the start and end markers at fractions of the time
    // shown; their times (ms from the epoch start) in rows 13 to 15.
    void SetTimeTrack(bool shown);
    void SetMarkers(double startFraction, double endFraction);
    double StartMs() const { return MarkerMs[0]; }
    double EndMs() const { return MarkerMs[1]; }
    // "Threshold": the low (Th1) and high (Th2) threshold bars, position 0
    // at the top of the chart; each draws a level line across all bands and
    // gives the threshold value within the band of the channel it is in.
    void SetThresholdTrack(bool shown);
    void SetThresholdPosition(int which, int position);
    double LowThreshold() const { return Threshold[0]; }
    double HighThreshold() const { return Threshold[1]; }
    // The level (chart units) of a threshold line; NaN before it was set.
    double ThresholdLevel(int which) const;

    // "Copy Data", "Copy EMG" texts (tab-separated rows).
    QString MeasurementText() const;
    QString MicroSegmentText() const;
    // "Save Original Data As Text", "Save Data Pad": false when cancelled
    // or not written (after a message naming the file).
    bool SaveSamplesText();
    bool SaveEcgTable();
    // The save menu's pictures of the chart (BMP or PNG; SVG where vector
    // metafiles were written) and the print menu; false when cancelled or
    // not written (after a message).
    bool SavePicture(TChartPictures::TFormat format);
    bool PrintChart(bool landscape);
    QPrinter& Printer();
    TChartPictures::TAskPrinter AskPrinter;  // tests answer without a dialog
    QMenu* SaveMenu() const { return SavePopupMenu; }
    QMenu* PrintMenu() const { return PrintPopupMenu; }
    TFileDialog& SaveDialog();
    void SetSaveDialog(TFileDialog* dialog) { SharedSave = dialog; }

    const std::vector<korvalin::TChannelEpoch>& Results() const { return Channels; }
    std::int64_t DrawnEpoch() const { return Epoch; }
    QCustomPlot* Chart() const { return Plot; }
    QTableWidget* DataTable() const { return DataGrid; }
    QTableWidget* EmgTable() const { return EmgGrid; }
    QTableWidget* EcgTable() const { return EcgGrid; }
    QLabel* HeartRateLabel() const { return HRate; }
    QLabel* HeartRateSDLabel() const { return HRateSD; }
    QSlider* StartTrackBar() const { return Track[0]; }
    QSlider* EndTrackBar() const { return Track[1]; }
    QSlider* VStartTrackBar() const { return VTrack[0]; }
    QSlider* VEndTrackBar() const { return VTrack[1]; }
    QWidget* ThresholdPanel() const { return VTrackPanel; }
    QComboBox* MicroSegmentBox() const { return MicroBox; }
    QComboBox* ChannelBox() const { return ChList; }
    QTabWidget* Pages() const { return Tabs; }

    // "Data", "Chart", "Width ++", "Width --": the data panel at the right
    // shown or hidden, alone in the window, 64 pixels wider or narrower.
    void SetDataShown(bool shown);
    void ChartCheckClick();
    void WidthMore();
    void WidthLess();
    int DataPanelWidth() const { return DataWidth; }
    QWidget* DataPanel() const { return DataBox; }
    QWidget* ChartPanel() const { return ChartBox; }
    QCheckBox* DataCheck() const { return DataCheckBox; }
    QCheckBox* ChartCheck() const { return ChartCheckBox; }

    // The chart configuration dialog opened by a double click on the chart.
    void SetPlotConfigForm(TPlotConfigForm* form);
    void ChartDblClick();
    QCustomPlot* SourceChart() override { return Plot; }
    QObject* SourceOwner() override { return this; }
    int SourceCode() const override { return csFocus; }
    QString SourceTitle() const override { return windowTitle(); }
    // Every channel, then the P, R ("Q-Wave Peak") and T markers when a
    // channel is an ECG.
    QStringList SourceSeriesNames() const override;
    QCPGraph* SourceSeries(int k) override;
    int SourceFocusChannelCount() const override { return static_cast<int>(ChannelSeries.size()); }
    void SourcePointSeriesApplied() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Clear();
    // A click on a channel's series turns it green.
    void SeriesClick(QCPAbstractPlottable* plottable);
    // The data panel at its own width (239 at first, "Width ++" and "--").
    void PlaceDataPanel();
    void DrawChart(korvalin::TScoringSession& s, std::int32_t slot);
    void FillTables();
    void ShowAxis();
    void MarkerMoved(int which);
    void DrawMarkers();
    void BuildSeries(int count);
    void ForgetSeries();
    void PlaceThresholdTrackBars();
    void ThresholdMoved(int which);
    void DrawThresholds();

    std::unique_ptr<TReviewBinding> Binding;
    korvalin::IPrompt& Prompt;
    std::unique_ptr<TFileDialog> OwnSave;
    std::unique_ptr<QPrinter> ChartPrinter;
    QMenu* SavePopupMenu = nullptr;
    QMenu* PrintPopupMenu = nullptr;
    TFileDialog* SharedSave = nullptr;
    std::vector<korvalin::TChannelEpoch> Channels;
    std::vector<double> Gains;
    std::int64_t Epoch = -1;
    int MicroSegments = 20;
    bool IsLinked = false;
    QCustomPlot* Plot = nullptr;
    // Kept from draw to draw (the configuration dialog styles them); made
    // again when the channel count changes.
    QVector<QCPGraph*> ChannelSeries;
    QCPGraph* MarkerSeries[3] = {nullptr, nullptr, nullptr};  // R, P, T
    QCPGraph* TimeSeries[2] = {nullptr, nullptr};             // start, end
    QCPGraph* ThresholdSeries[2] = {nullptr, nullptr};        // low, high
    QPointer<TPlotConfigForm> PlotConfigForm;
    QWidget* ChartBox = nullptr;
    QWidget* DataBox = nullptr;
    QCheckBox* DataCheckBox = nullptr;
    QCheckBox* ChartCheckBox = nullptr;
    int DataWidth = 239;
    QSpinBox* ShowTime = nullptr;
    QLabel* ShowTimeLabel = nullptr;
    QScrollBar* Scroll = nullptr;
    QComboBox* ChList = nullptr;
    QTabWidget* Tabs = nullptr;
    QTableWidget* DataGrid = nullptr;
    QTableWidget* EmgGrid = nullptr;
    QTableWidget* EcgGrid = nullptr;
    QComboBox* MicroBox = nullptr;
    QLabel* HRate = nullptr;
    QLabel* HRateSD = nullptr;
    QCheckBox* TimeTrack = nullptr;
    QSlider* Track[2] = {nullptr, nullptr};
    double MarkerMs[2] = {0, 0};
    bool MarkersSet = false;
    QCheckBox* ThresholdBox = nullptr;
    QWidget* VTrackPanel = nullptr;
    QSlider* VTrack[2] = {nullptr, nullptr};
    double Threshold[2] = {0, 0};
    bool ThresholdSet[2] = {false, false};
    std::unique_ptr<TReviewCaption> Named;
};
