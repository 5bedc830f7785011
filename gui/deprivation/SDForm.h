// "Sleep Deprivation Configuration": the protocol window, created once with
// the main window and only shown and hidden. Five tabs at a fixed size: the
// protocol, the online scoring criteria with the Score Process grid, the
// Parameter Monitor and activity scoring, the SD state history, the relay
// and motor panel, and the digital outputs. The window edits the protocol
// settings the per-second control reads live; "OK" and the protocol choices
// check every control first and then apply everything, or nothing with an
// "Error Message".
#pragma once

#include <QWidget>
#include <memory>
#include <vector>

#include "deprivation/BoardSwitch.h"
#include "deprivation/CriteriaEditor.h"
#include "deprivation/CriteriaHost.h"
#include "deprivation/ProtocolCommands.h"
#include "deprivation/ProtocolFile.h"
#include "deprivation/ProtocolSettings.h"
#include "deprivation/RandomSource.h"
#include "deprivation/RelayPanel.h"
#include "deprivation/SDContext.h"
#include "recording/FileConfig.h"
#include "recording/RecordingConfig.h"
#include "recording/StimulationData.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace korvalin {
class IPrompt;
class TOnlineControl;
}  // namespace korvalin

namespace korvalin::gui {

class TSDProtocolPage;
class TOnlineScorePage;
class TRelayFrame;

class TSDForm : public QWidget, private ICriteriaHost {
    Q_OBJECT
public:
    static constexpr int kWidth = 680;
    static constexpr int kHeight = 585;

    explicit TSDForm(const TSDContext& context, QWidget* parent = nullptr);
    ~TSDForm() override;

    // The recording the window edits: the Record window's configuration,
    // subjects, stimulation records and board (nulls: the window's own empty
    // set-up and no board). Run after every subject set-up and configuration
    // load: the per-subject lists are sized, the SD state reset and the
    // criteria defaults applied. Detaching (null configuration) also drops
    // the online control. Showing the window after the subject count
    // changed does the same as SubjectsChanged.
    void AttachRecording(TRecordingConfig* config, std::vector<TFileConfig>* subjects,
                         std::vector<TStimulationData>* stimulation, TBoardDriver* board);
    void SubjectsChanged();
    // After the Record window loaded the configuration at `configPath`: the
    // protocol it holds (with its CONFIG.cfg.protocol file, and the criteria
    // file that names) is shown and applied as "OK" would, so that the next
    // run deprives or stimulates as the configuration says. A protocol that
    // cannot be read or applied is refused (the reason returned for the
    // Record window to show) and the window keeps a new set-up's defaults.
    // A criteria file that cannot be read leaves the built-in criteria in
    // force with the protocol applied; the reason is returned all the same.
    TResult ConfigLoaded(const std::string& configPath);
    // The window's own settings as the Record window's Save writes them
    // beside its configuration (CONFIG.cfg.protocol, the file a load reads
    // back), naming the criteria file in force, and saying so when the
    // criteria shown would not come back from it.
    TProtocolFile ProtocolToSave();
    // While a recording runs the settings that shape it are locked (the
    // block, control window, allowances, latency, duration, pairs and the
    // Digital Out "Set"); those the control reads every second stay open.
    // At the start, criteria edits the editor shows without "OK" are
    // applied (or, when they cannot be, dropped with the reason shown), so
    // that the run scores with what the editor shows.
    void SetRecording(bool recording);
    bool Recording() const { return Model.Recording; }
    // The running control whose status and history rows the window shows.
    void SetOnlineControl(const TOnlineControl* control);

    // ---- commands
    // "OK": every control checked, then everything applied; false with an
    // "Error Message" and nothing changed.
    bool Update();
    // At Run: when the controls show changes not applied with "OK" (a pair
    // or allowance cell entered, the control window), the user is asked
    // through `prompt` whether the run takes them (applied as "OK" applies
    // them) or the window goes back to the protocol in force. False: no run
    // (Cancel, or changes that cannot be applied, the reason shown).
    bool ConfirmShownProtocol(IPrompt& prompt);
    // A protocol radio click, with its checks and Update.
    bool ChooseProtocol(TProtocolType type);
    void ResetSDState();
    void ShowStateHistory(int subject);
    // After each processed second of a recording: the Score Process and
    // activity grids, the monitor and the shown subject's history.
    void RefreshLive();
    void ShowStimulationGrid();
    // Row refresh of a stimulated subject (each second while stimulating).
    void ShowStimulationState(int subject);
    // The Digital Out "Set" button.
    void ApplyDigitalOut();
    void MotorOn(int subject, int direction);
    void MotorOff(int subject);

    // ---- model and parts
    TProtocolSettings& Protocol() override { return Model; }
    TCriteriaEditor& Editor() override { return Criteria; }
    TRelayPanel& Relay() { return *Panel; }
    TProtocolCommands& Commands() { return *Protocol_; }
    TRecordingConfig& Config() override { return *Cfg; }
    std::vector<TFileConfig>& Subjects() override { return *Subj; }
    IPrompt& Prompt() { return *Context.Prompt; }
    const TSDContext& Ctx() const override { return Context; }
    bool StimulationOn() const { return Protocol_->StimulationOn; }
    // Shows the reason of a refusal ("Error Message").
    void Refuse(const std::string& text) override;

    QTabWidget* PageControl() const { return Pages; }
    TSDProtocolPage* ProtocolPage() const { return ProtocolTab; }
    TOnlineScorePage* OnlineScorePage() const { return OnlineTab; }
    TRelayFrame* RelayFrame() const { return RelayTab; }
    QTableWidget* StateGrid() const { return StateSG; }
    QSpinBox* HistorySubjectSpinner() const { return HistorySubject; }
    QLabel* SubjectText() const { return HistorySubjectText; }
    QLabel* SDDayTimeLabel() const { return SDDayTime; }
    QRadioButton* Mode1Button() const { return Mode1; }
    QRadioButton* Mode2Button() const { return Mode2; }
    QSpinBox* PulseSpinner() const { return Pulse; }
    QSpinBox* TimeOutSpinner() const { return TimeOut; }
    QPushButton* SetButton() const { return Set; }
    QLabel* StimulationTypeLabel() const { return StimulationType; }
    QTableWidget* ConfigGrid() const { return ConfigSG; }

signals:
    // The Record window's stimulation flag followed a protocol choice.
    void StimulationChanged(bool on);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // One stimulated subject's row written (ShowStimulationState without
    // widening the columns to it).
    void WriteStimulationState(int subject);
    // The state columns widened to every row's texts.
    void WidenStimulationColumns();
    // ICriteriaHost: the "Online Score" tab's cells, for its Parameter Monitor.
    QString ParameterText(int column) const override;
    void ShowThreshold(int row, int column, bool high, const QString& text) override;

    QWidget* BuildStateHistoryTab();
    QWidget* BuildDigitalOutTab();
    void BlockChanged(int minutes);
    void WindowChanged();
    void DigitalOutControlsChanged();
    void ShowProtocol();
    void AfterChoice(bool stimulationBefore);
    // The protocol window's controls gathered into a copy of the model and
    // checked; the reason when a cell or value is bad.
    TResult GatherChecked(TProtocolSettings& candidate) const;
    // The criteria editor's edits not applied with "OK" applied now.
    void ApplyShownCriteria();
    // "OK" without its message: the controls applied, or the reason.
    TResult ApplyControls();

    TSDContext Context;
    std::unique_ptr<TSeededRandom> OwnRandom;
    std::unique_ptr<IPrompt> OwnPrompt;
    TBoardSwitch BoardLine;
    std::unique_ptr<TRelayPanel> Panel;
    TProtocolSettings Model;
    TCriteriaEditor Criteria;
    TRecordingConfig OwnConfig;
    std::vector<TFileConfig> OwnSubjects;
    std::vector<TStimulationData> OwnStimulation;
    TRecordingConfig* Cfg = &OwnConfig;
    std::vector<TFileConfig>* Subj = &OwnSubjects;
    std::vector<TStimulationData>* Stim = &OwnStimulation;
    std::unique_ptr<TProtocolCommands> Protocol_;
    const TOnlineControl* Control = nullptr;
    std::size_t KnownSubjects = 0;  // subjects at the last SubjectsChanged
    bool Placed = false;            // moved to its first place on the screen
    bool RunLocked = false;         // SetRecording(true) seen, not yet (false)

    QTabWidget* Pages = nullptr;
    TSDProtocolPage* ProtocolTab = nullptr;
    TOnlineScorePage* OnlineTab = nullptr;
    TRelayFrame* RelayTab = nullptr;
    QTableWidget* StateSG = nullptr;
    QSpinBox* HistorySubject = nullptr;
    QLabel* HistorySubjectText = nullptr;
    QLabel* SDDayTime = nullptr;
    QRadioButton* Mode1 = nullptr;
    QRadioButton* Mode2 = nullptr;
    QSpinBox* Pulse = nullptr;
    QSpinBox* TimeOut = nullptr;
    QPushButton* Set = nullptr;
    QLabel* StimulationType = nullptr;
    QTableWidget* ConfigSG = nullptr;
};

}  // namespace korvalin::gui
