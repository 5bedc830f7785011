// The Record window: set-up of subjects and channels ("Configuration"),
// experiment names, folder, length and timing ("Experiment"), the
// configuration file commands the main window routes here, Run / Stop / Cal
// with the acquisition engine driven by the 100 ms acquisition timer, and
// the live pages with one panel per subject.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "acquisition/AcquisitionEngine.h"
#include "deprivation/OnlineControl.h"
#include "deprivation/ProtocolFile.h"
#include "recording/CalibrationHost.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TCalibrationForm;
class TFileDialog;

namespace korvalin {
class IClock;
class IComediSystem;
class IPrompt;
class TBoardChoice;
class TBoardDriver;
class TRecordSetup;
class TSimulatedBoard;
}  // namespace korvalin

namespace korvalin::gui {
class TDaqConfigurationPage;
class TDaqExperimentPage;
class TLiveDisplay;
}  // namespace korvalin::gui

// What the Record window works with; the main window fills it, tests inject
// their own clock, prompt and board.
struct TRecordContext {
    korvalin::IPrompt* Prompt = nullptr;        // required
    korvalin::IClock* Clock = nullptr;          // required
    korvalin::TBoardDriver* Board = nullptr;    // none: the window's own simulated board
    korvalin::IComediSystem* Comedi = nullptr;  // none: the machine's Comedi devices
    std::uint64_t BoardSeed = 1;                // seed of the window's own simulated board
    QTimer* DaqTimer = nullptr;                 // none: the window's own 100 ms timer
    QTimer* CalibrationTimer = nullptr;
};

class TDaqForm : public QWidget,
                 public ICalibrationHost,
                 private korvalin::IAcquisitionListener,
                 private korvalin::IControlListener,
                 private korvalin::IOnlineControl {
    Q_OBJECT
public:
    explicit TDaqForm(const TRecordContext& context, QWidget* parent = nullptr);
    ~TDaqForm() override;

    // ---- the main window's File Open, Save and Save As
    void LoadConfig(TFileDialog& openDialog);
    void SaveConfig(TFileDialog& saveDialog);
    bool LoadConfigFile(const std::string& path);
    bool SaveConfigFile(const std::string& path);
    // Where Save finds the protocol it writes beside the configuration
    // (CONFIG.cfg.protocol, both files or neither); none: the configuration alone.
    void SetProtocolSource(std::function<korvalin::TProtocolFile()> source) { ProtocolSource = std::move(source); }
    // Asked first at Run, before anything is prepared: false and nothing
    // runs (the protocol window's edits not applied, and the user cancelled).
    void SetRunCheck(std::function<bool()> check) { RunCheck = std::move(check); }

    // ---- buttons and timer steps
    void RunButtonClick();
    void StopButtonClick() override;
    void CalibrateButtonClick();
    // The acquisition timer's step: one engine tick; the live display is
    // drawn once when it processed new seconds.
    void StepAcquisition();
    void StepCalibration();

    // ---- the live panels' controls
    void OnButtonClick(int subject);
    void OffButtonClick(int subject);
    void StimBoxClick(int subject, bool checked);
    void ImageClick(int subject);
    void ImageDoubleClick(int subject);
    // "Stim": switches the output of a subject and logs the change in its
    // event file; refused with the reason when it cannot (see
    // TAcquisitionEngine::StimulationRefusal) or the board refuses the write.
    korvalin::TResult ToggleStimulation(int subject, bool on);
    // After a click on a subject's panel: a recording subject's deprivation
    // history goes to the protocol window's State History.
    void ShowSDHistory(int subject);

    // The calibration window "Cal" opens (it lives as long as the main window).
    void SetCalibrationForm(TCalibrationForm* form);
    TCalibrationForm* CalibrationWindow() const;
    // The calibration window watches this window's lifetime through it.
    QWidget* HostWindow() override { return this; }
    // The channel grids after a channel's calibration changed elsewhere.
    void RefreshSubjectGrids() override;
    // Makes a channel the current one, in the set-up and its grids.
    void SelectChannel(int subject, int channel) override;
    korvalin::IPrompt& Prompt() const override { return *Context.Prompt; }

    // The deprivation protocol and relay panel the online control reads live
    // every second. By default the window's own; the protocol window hands
    // in its model and panel (nulls: back to the window's own).
    void SetDeprivation(korvalin::TProtocolSettings* protocol, korvalin::TRelayPanel* relay);
    korvalin::TProtocolSettings& Protocol() { return *ProtocolModel; }
    korvalin::TRelayPanel& Relay() { return *RelayModel; }
    // The per-second control: status lines, history rows, Score Process grid.
    const korvalin::TOnlineControl& OnlineControl() const { return *Control; }

    // Digital-output stimulation as the protocol chooses it: the "Stim" boxes
    // show, and the next run drives the outputs.
    void SetStimulationOn(bool on);
    bool StimulationOn() const { return Stimulation; }

    // Notices of the engine ("Recording has finished.", overruns, failed
    // writes) are shown without blocking; tests replace the way.
    using TNoticeHandler = std::function<void(const QString& title, const QString& text)>;
    void SetNoticeHandler(TNoticeHandler handler) { NoticeHandler = std::move(handler); }
    const std::vector<std::string>& Notices() const { return NoticeLog; }

    // ---- state and parts, for the main window and tests
    korvalin::TRecordSetup& Setup() override { return *SetupModel; }
    korvalin::TAcquisitionEngine& Engine() { return *AcquisitionEngine; }
    korvalin::TBoardDriver& Board() { return *BoardDriver; }
    korvalin::TSimulatedBoard* SimulatedBoard() const { return Simulated; }
    korvalin::gui::TDaqConfigurationPage* ConfigurationPage() const { return ConfigPage; }
    korvalin::gui::TDaqExperimentPage* ExperimentPage() const { return ExpPage; }
    korvalin::gui::TLiveDisplay* LiveDisplay() const { return Live; }
    QTabWidget* PageControl() const { return Pages; }
    QPushButton* RunButton() const { return Run; }
    QPushButton* StopButton() const override { return Stop; }
    QPushButton* CalButton() const { return Cal; }
    // The bar above the pages: Run, Stop, Cal and the display options.
    QWidget* ButtonBar() const { return Bar; }
    QTimer* DaqTimer() const { return AcquisitionTimer; }
    QSpinBox* PageSpinner() const { return PageCount; }
    QLabel* BoardLabel() const { return BoardName; }
    QSpinBox* ShowLengthSpinner() const { return ShowLength; }
    QRadioButton* ColumnButton(int columns) const;  // 1-4, 0 = auto
    int DrawCount() const { return Draws; }
    bool Recording() const;
    bool Calibrating() const override;

signals:
    // A configuration file was loaded: the protocol window takes its protocol.
    void ConfigFileLoaded(const std::string& path);
    // The subject set changed ("Set 8" ... "Set 32", a subject added or
    // deleted): the protocol in force goes to every subject.
    void SubjectSetChanged();
    // A recording subject's panel was clicked: its SD history is shown.
    void SDHistoryRequested(int subject);
    // The live chart window: reset at each scan start, asked to show a
    // subject (double click on its traces), redrawn after every drawing.
    void LiveChartReset();
    void LiveChartRequested(int subject);
    void LiveChartRedraw(int subject);
    // The recording length's days changed (the protocol window's day maxima follow).
    void LengthDaysChanged(int days);
    // Recording or calibration started or stopped.
    void ScanStateChanged();
    // New seconds were processed and drawn (the protocol window refreshes).
    void SecondsDrawn();
    // The window accepted its close.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // IAcquisitionListener
    void SecondsProcessed(int count) override;
    void Notice(const std::string& title, const std::string& text) override;
    void SubjectChanged(int subject) override;
    void RecordingEnded() override;
    // IOnlineControl: the engine's hooks, passed on to the online control.
    // Its output step runs while the protocol deprives or stimulates (or did
    // so in this run, so that outputs it switched on are switched off); with
    // neither, the "Stim" boxes alone drive the outputs.
    void InitOnlineControl() override;
    void StepMotors() override;
    void ScoreSubject(int subject) override;
    void StepSubjectControl(int subject) override;
    void ShowSubjectStatus(int subject) override;
    void StopAllMotors() override;
    void ShowStimulationIndications();
    // The run's own set-up of the protocol and the online scoring: the
    // protocol in force written into every subject, the built-in criteria
    // given to subjects that have none. A protocol that cannot be applied
    // is returned with its reason, and the run does not start.
    korvalin::TResult PrepareOnlineControl();

    QWidget* BuildButtonBar();
    void SubjectsRebuilt();
    void SelectionChanged();
    void WireSimulatedBoard();
    void ScanStarted();
    void ScanStopped();
    void SetPagesEnabled(bool enabled);
    void ShowPageCount(int pages);

    TRecordContext Context;
    std::unique_ptr<korvalin::TSimulatedBoard> OwnBoard;
    // The board chosen in the set-up (the simulated one or a Comedi device);
    // the engine, the control and the relay panel use it.
    std::unique_ptr<korvalin::IComediSystem> OwnComedi;
    std::unique_ptr<korvalin::TBoardChoice> Choice;
    korvalin::TBoardDriver* BoardDriver = nullptr;
    korvalin::TSimulatedBoard* Simulated = nullptr;
    std::unique_ptr<korvalin::TRecordSetup> SetupModel;
    std::function<korvalin::TProtocolFile()> ProtocolSource;  // see SetProtocolSource
    std::function<bool()> RunCheck;                           // see SetRunCheck
    std::unique_ptr<korvalin::TAcquisitionEngine> AcquisitionEngine;
    std::unique_ptr<korvalin::TSeededRandom> Random;
    std::unique_ptr<korvalin::TProtocolSettings> OwnProtocol;
    std::unique_ptr<korvalin::TRelayPanel> OwnRelay;
    korvalin::TProtocolSettings* ProtocolModel = nullptr;
    korvalin::TRelayPanel* RelayModel = nullptr;
    std::unique_ptr<korvalin::TOnlineControl> Control;
    bool ProtocolDroveOutputs = false;

    QTabWidget* Pages = nullptr;
    korvalin::gui::TDaqConfigurationPage* ConfigPage = nullptr;
    korvalin::gui::TDaqExperimentPage* ExpPage = nullptr;
    korvalin::gui::TLiveDisplay* Live = nullptr;
    QWidget* Bar = nullptr;
    QPushButton* Run = nullptr;
    QPushButton* Stop = nullptr;
    QPushButton* Cal = nullptr;
    QLabel* BoardName = nullptr;
    QComboBox* ScaleType = nullptr;
    QPushButton* FFTButton = nullptr;
    QPushButton* SEFButton = nullptr;
    QSpinBox* PageCount = nullptr;
    QSpinBox* ShowLength = nullptr;
    std::vector<QRadioButton*> ColumnButtons;
    // The timers may belong to the timer window, which can go first.
    QPointer<QTimer> AcquisitionTimer;
    QPointer<QTimer> CalTimer;
    QPointer<TCalibrationForm> CalibrationForm;

    bool Stimulation = false;
    TNoticeHandler NoticeHandler;
    std::vector<std::string> NoticeLog;
    int Draws = 0;
};
