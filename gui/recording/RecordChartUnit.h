// The live chart window ("Record Chart"): every analog channel of one
// subject as a stacked line over the last shown seconds of the recording,
// with a Start and an End cursor, saving, copying and printing of the chart.
//
// The window does not know the recording window. It reads through a feed
// that the recording window fills in (its subjects' records, its current
// subject and its shown seconds), guarded by the feed's owner: once the
// owner is destroyed the chart keeps its last picture and reads nothing.
// The recording window calls PrepareSeries when a scan starts and
// RefreshChart (or ShowSubject) once per processed second.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>

#include "widgets/ChartPictures.h"
#include "widgets/ChartSource.h"

namespace korvalin {
class TFileConfig;
class IPrompt;
}  // namespace korvalin

class QAction;
class QCPAbstractPlottable;
class QCPGraph;
class QCPPainter;
class QCustomPlot;
class QLabel;
class QMenu;
class QMouseEvent;
class QPrinter;
class QRadioButton;
class QSlider;
class QToolButton;
class TFileDialog;
class TPlotConfigForm;

// What the live chart reads from the window that records the subjects.
struct TRecordChartFeed {
    // The recording window (or whatever owns the records below); nothing is
    // read once it is destroyed.
    QPointer<QObject> Owner;
    // The record of subject i, or nullptr when there is no such subject.
    std::function<const korvalin::TFileConfig*(int subject)> Subject;
    // The recording window's current subject.
    std::function<int()> CurrentSubject;
    // The shown seconds of the live display (1 to 60).
    std::function<int()> ShownSeconds;
};

class TRecordChartForm : public QWidget, public IChartSource {
    Q_OBJECT
public:
    // Full scale of the left axis: the channels share 0..300.
    static constexpr int FullScale = 300;

    explicit TRecordChartForm(QWidget* parent = nullptr);
    ~TRecordChartForm() override;

    // ---- wiring
    void SetFeed(TRecordChartFeed feed);
    bool FeedAlive() const;
    void SetPlotConfigForm(TPlotConfigForm* form) { PlotConfigForm = form; }
    // The main window's save dialog and message boxes; the window has its own
    // until these are given. Both must outlive the window.
    void SetSaveDialog(TFileDialog* dialog) { SaveDialog = dialog; }
    TFileDialog& ActiveSaveDialog();
    void SetPrompt(korvalin::IPrompt* prompt) { Prompt = prompt; }
    // What the window must not cover when it first opens (the recording
    // window's Stop button); it opens inside the screen either way.
    void SetKeepClear(QWidget* widget) { KeepClear = widget; }
    // Chooses the printer before printing; the print dialog when not set.
    TChartPictures::TAskPrinter AskPrinter;
    QPrinter& Printer();

    // ---- operations
    void SetupAxes();
    // A scan starts: the first subject's channels are put on the chart.
    void PrepareSeries();
    // Draws subject i (unless "Lock" is chosen).
    void ShowSubject(int subject);
    // Once per processed second: draws the recording window's current subject.
    void RefreshChart();
    void AlignTrackBars();

    // ---- handlers
    void ChartAfterDraw(QCPPainter* painter);
    void ChartResize();
    void ChartClickSeries(QCPAbstractPlottable* series, int pointIndex);
    void ChartDblClick();
    void TrackBar1Change(int position);
    void TrackBar2Change(int position);
    void LockRadioButtonClick();
    void UnlockRadioButtonClick();
    void SaveBitBtnClick();
    void SaveAsBitMapClick();
    void SaveAsWindowsMetafileClick();
    void CopyBitBtnClick();
    void PrintBitBtnClick();
    void PortraitClick();
    void LandscapeClick();

    // ---- chart source for the plot configuration dialog
    QCustomPlot* SourceChart() override { return Chart; }
    QObject* SourceOwner() override { return this; }
    int SourceCode() const override { return csRecordChart; }
    QString SourceTitle() const override { return windowTitle(); }
    QStringList SourceSeriesNames() const override { return ShownTypeNames; }
    QCPGraph* SourceSeries(int k) override;

    // ---- controls
    QCustomPlot* Chart = nullptr;
    QVector<QCPGraph*> ChannelSeries;  // series k shows analog channel k
    QCPGraph* Series17 = nullptr;      // Start cursor
    QCPGraph* Series18 = nullptr;      // End cursor
    QWidget* ToolPanel = nullptr;
    QToolButton* SaveBitBtn = nullptr;
    QToolButton* CopyBitBtn = nullptr;
    QToolButton* PrintBitBtn = nullptr;
    QToolButton* LockBitBtn = nullptr;
    QRadioButton* UnlockRadioButton = nullptr;
    QRadioButton* LockRadioButton = nullptr;
    QWidget* BottomPanel = nullptr;
    QLabel* StartLabel = nullptr;
    QLabel* EndLabel = nullptr;
    QSlider* TrackBar1 = nullptr;
    QSlider* TrackBar2 = nullptr;
    QMenu* SavePopupMenu = nullptr;
    QMenu* PrintPopupMenu = nullptr;
    QAction* SaveAsBitMap = nullptr;
    QAction* SaveAsWindowsMetafile = nullptr;
    QAction* SaveDataAsText = nullptr;
    QAction* Portrait = nullptr;
    QAction* Landscape = nullptr;

    // ---- state
    bool Prepared = false;
    bool Locked = false;
    int ChartSubject = 0;    // subject last asked for
    int MaxRate = 0;         // highest channel rate of the first subject
    int ShownPoints = 0;     // MaxRate x shown seconds
    float SampleScale = 0.1f;
    // What the chart shows now: its subject, name, channel type texts and seconds.
    int ShownSubject = -1;
    QString ShownSubjectName;
    QStringList ShownTypeNames;
    int ShownSeconds = 10;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    QCPGraph* NewSeries(const QString& name);
    QCPGraph* EnsureChannelSeries(int k);
    void FillChannel(QCPGraph* series, const korvalin::TFileConfig& subject, int k, int seconds, int offset);
    void SetCursor(QCPGraph* series, int position);
    void PlaceTrackBars();
    int FeedShownSeconds() const;
    void SavePicture(TChartPictures::TFormat format, const QString& filter);
    void PrintChart(bool landscape);
    void Tell(const QString& title, const QString& text);

    TRecordChartFeed Feed;
    QPointer<TPlotConfigForm> PlotConfigForm;
    TFileDialog* SaveDialog = nullptr;
    std::unique_ptr<TFileDialog> OwnSaveDialog;
    korvalin::IPrompt* Prompt = nullptr;
    std::unique_ptr<korvalin::IPrompt> OwnPrompt;
    std::unique_ptr<QPrinter> ChartPrinter;
    QPointer<QWidget> KeepClear;
};
