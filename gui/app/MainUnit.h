// The main window: a maximised multi-document frame with the menu and tool
// bar from which every task window is opened. File Open, Save and Save As go
// to the task window that is active. The hidden single-instance windows are
// created with it and live until it closes.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <memory>
#include <vector>

#include "recording/DaqUnit.h"

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QTimer;
class TAboutForm;
class TEMGForm;
class THRVForm;
class TRSPDataForm;
class TRSPForm;
class TEventDataForm;
class TFilterForm;
class TPlayerForm;
class TStagePlotForm;
class TChannelOperationForm;
class TCorrelationForm;
class TFocusForm;
class TFileDialog;
class TMessagePrompt;
class TOriginalDataListForm;
class TPlotConfigForm;
class TCalibrationForm;
class TRecordChartForm;
class TScoringConfigForm;
class TScoringForm;
class TSleepForm;
class TFFTForm;
class TScoreListForm;
class TStimSumForm;
class TTimerForm;

namespace korvalin::gui {
class TSDForm;
}

namespace korvalin {
class TScoringSession;
class TSessionRegistry;
class TSystemClock;
}

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    static constexpr const char* DesignedCaption = "Tardenix ";
    static constexpr const char* ProductName = "Korvalin";
    static constexpr int kCaptionDelayMs = 2000;

    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    QMdiArea* MdiArea() const { return Mdi; }
    QString ProductTitle() const { return Title; }

    // ---- open flags: a window of the kind exists
    bool RecordOpen() const { return !RecordForm.isNull(); }
    bool ScoreOpen() const;
    bool SleepOpen() const;
    bool FFTOpen() const { return !FFTWindows().empty(); }

    // ---- the menu's commands
    void FileOpen();
    void FileSave();
    void FileSaveAs();
    void RecordClick();
    // "&Score": a new Score window that asks for a recording.
    void ScoreClick();
    // The newest Score window still open, if any.
    TScoringForm* NewestScoreWindow() const;
    void AboutClick();
    // "Group > Sleep": a new Group Sleep window.
    void SleepClick();
    // The Group Sleep windows still open, in order of creation.
    std::vector<TSleepForm*> SleepWindows() const;
    // "Group > FFT": a new FFT summary window with its own summary.
    void FFTClick();
    std::vector<TFFTForm*> FFTWindows() const;
    // "Utility": the score list, the SEF list and the stimulation data.
    void ScoreListClick();
    void SEFListClick();
    void StimulationDataClick();
    TScoreListForm* ScoreListForm() const { return ScoreList; }
    TStimSumForm* StimSumForm() const { return StimSum; }
    // "Original Data": shows the Original Data window.
    void OriginalDataClick();
    // The "Filter" tool button: the FIR filter designer.
    void FilterClick();

    // ---- hidden single-instance windows
    TTimerForm* TimerForm() const { return Timers; }
    korvalin::gui::TSDForm* SDForm() const { return SD; }
    TAboutForm* AboutForm() const { return About; }
    TScoringConfigForm* ScoringConfigForm() const { return ScoringConfig; }
    TRecordChartForm* RecordChartForm() const { return RecordChart; }
    TCalibrationForm* CalibrationForm() const { return Calibration; }
    TPlotConfigForm* PlotConfigForm() const { return PlotConfig; }
    TOriginalDataListForm* OriginalDataListForm() const { return OriginalDataList; }
    TFilterForm* FilterForm() const { return Filter; }
    TEMGForm* EMGForm() const { return EMG; }
    THRVForm* HRVForm() const { return HRV; }
    TRSPForm* RSPForm() const { return RSP; }
    TRSPDataForm* RSPDataForm() const { return RSPData; }
    TStagePlotForm* StagePlotForm() const { return StagePlot; }
    TEventDataForm* EventDataForm() const { return EventData; }
    TPlayerForm* PlayerForm() const { return Player; }
    TFocusForm* FocusForm() const { return Focus; }
    TChannelOperationForm* ChannelOperationForm() const { return ChannelOperation; }
    TCorrelationForm* CorrelationForm() const { return Correlation; }
    TDaqForm* RecordWindow() const { return RecordForm.data(); }

    // The shared file dialogs; tests script the paths they return.
    TFileDialog& OpenDialog() { return *OpenDlg; }
    TFileDialog& SaveDialog() { return *SaveDlg; }
    // The program's message boxes: every window asks through it with a prompt
    // of its own, so that each box is owned by the window that asks. Tests
    // script its answers and read the owners.
    TMessagePrompt& MessagePrompt() { return *Prompt; }

    // What the next Record window is made with; tests replace the prompt,
    // the clock or the board before "&Record".
    TRecordContext& RecordContext() { return Context; }

    QAction* Action(const QString& objectName) const;
    QTimer* CaptionTimer() const { return Caption; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void CreateHiddenForms();
    // A window's prompt over the program's one, its boxes owned by `owner`
    // (set with SetOwner once the window exists); lives as long as this window.
    TMessagePrompt& WindowPrompt(QWidget* owner = nullptr);
    // The live chart follows the Record window's subjects while it exists.
    void ConnectLiveChart(TDaqForm* form);
    void CaptionTimerFired();
    // The task window of the active MDI child, if any.
    QWidget* ActiveTaskWindow() const;
    // A review tool button works on the newest Score window: with an older
    // one in front it says so instead (false).
    bool WorksOnScoreInFront(const korvalin::TScoringSession* followed, const char* control);
    // The menu and tool bar on the screen: what the tool windows, which stay
    // on top, must leave free, with the Record window's button bar (Run,
    // Stop, Cal). A tool window is placed clear of them the first time it opens.
    QRect CommandBarsRect() const;
    void PlaceTool(QWidget* window) const;

    QMdiArea* Mdi = nullptr;
    QTimer* Caption = nullptr;
    QString Title = DesignedCaption;
    std::unique_ptr<TMessagePrompt> Prompt;
    std::vector<std::unique_ptr<TMessagePrompt>> WindowPrompts;
    std::unique_ptr<korvalin::TSystemClock> Clock;
    std::unique_ptr<TFileDialog> OpenDlg;
    std::unique_ptr<TFileDialog> SaveDlg;
    TRecordContext Context;

    TTimerForm* Timers = nullptr;
    korvalin::gui::TSDForm* SD = nullptr;
    TRecordChartForm* RecordChart = nullptr;
    TCalibrationForm* Calibration = nullptr;
    TPlotConfigForm* PlotConfig = nullptr;
    TAboutForm* About = nullptr;
    TScoringConfigForm* ScoringConfig = nullptr;
    TOriginalDataListForm* OriginalDataList = nullptr;
    TFilterForm* Filter = nullptr;
    TPlayerForm* Player = nullptr;
    TEMGForm* EMG = nullptr;
    THRVForm* HRV = nullptr;
    TRSPForm* RSP = nullptr;
    TRSPDataForm* RSPData = nullptr;
    TStagePlotForm* StagePlot = nullptr;
    TEventDataForm* EventData = nullptr;
    TFocusForm* Focus = nullptr;
    TChannelOperationForm* ChannelOperation = nullptr;
    TCorrelationForm* Correlation = nullptr;
    QPointer<TDaqForm> RecordForm;
    std::unique_ptr<korvalin::TSessionRegistry> Sessions;
    std::vector<QPointer<TScoringForm>> ScoreForms;  // in order of creation
    std::vector<QPointer<TFFTForm>> FFTForms;        // in order of creation; closed ones cleared
    TScoreListForm* ScoreList = nullptr;
    TStimSumForm* StimSum = nullptr;
    std::vector<QPointer<TSleepForm>> SleepForms;    // in order of creation; closed ones cleared
};
