// The "Relay and Motor Controls" tab: 16 relays or 8 motors on the relay
// board switched by hand ("Manual Test"), run on timed schedules ("Auto
// Run", stepped by a 992 ms timer only in Auto Run mode) or by the SD
// control ("SD Trigger"), with the painted line indicators. While a
// recording deprives, the controls of the lines it holds are disabled.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>

#include "deprivation/RelayPanel.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTimeEdit;
class QTimer;

namespace korvalin {
class IClock;
class IPrompt;
}  // namespace korvalin

namespace korvalin::gui {

class TRelayFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 660;
    static constexpr int kHeight = 445;

    // `timer`: none gives the frame its own (992 ms, stopped).
    TRelayFrame(TRelayPanel& panel, IClock& clock, IPrompt& prompt, QTimer* timer, QWidget* parent = nullptr);
    ~TRelayFrame() override;

    // Labels, mode radios and indicators from the panel.
    void Refresh();
    // The indicator picture as drawn.
    QImage Indicators() const;

    // ---- buttons
    void RunClick();
    void StopClick();
    // "OK": the Auto Run controls into the chosen schedule(s); false with an
    // "Error Message" when a control is out of range.
    bool ApplyClick();
    void ShowSchedule(int number);  // 1-based, of the Relay/Motor choice
    void TimerStep();

    // ---- controls, for tests
    QRadioButton* ManualModeButton() const { return ManualMode; }
    QRadioButton* AutoModeButton() const { return AutoMode; }
    QRadioButton* SDModeButton() const { return SDMode; }
    QRadioButton* Board0Button() const { return Board0; }
    QRadioButton* RelayButton(int n, bool on) const { return on ? RelayOnButtons[static_cast<std::size_t>(n)] : RelayOffButtons[static_cast<std::size_t>(n)]; }
    QRadioButton* PortButton(int port, bool on) const;  // port 10 or 11 "All"
    QRadioButton* MotorButton(int m, int which) const;  // which: 0 "L", 1 "R", 2 "Off"; m = 8: "All"
    QRadioButton* RelayControlButton() const { return RelayControl; }
    QRadioButton* MotorControlButton() const { return MotorControl; }
    QComboBox* ApplyToBox() const { return ApplyTo; }
    QTableWidget* WindowGrid() const { return WindowSG; }
    QSpinBox* BlocksSpinner() const { return Blocks; }
    QSpinBox* ShowSpinner() const { return ShowNumber; }
    QSpinBox* DurationSpinner(int k) const { return DurationSpins[static_cast<std::size_t>(k)]; }  // day, hour, minute, second
    QSpinBox* OnSecondsSpinner() const { return OnSec; }
    QSpinBox* OffSecondsSpinner() const { return OffSec; }
    QRadioButton* SteadyButton() const { return Steady; }
    QRadioButton* StartButton(TStartMode mode) const {
        return mode == TStartMode::Instant ? Instant : mode == TStartMode::Synchronized ? Synchronized : Cascade;
    }
    QDateEdit* StartDatePicker() const { return StartDate; }
    QTimeEdit* StartTimePicker() const { return StartTime; }
    QCheckBox* UseBox() const { return Use; }
    QPushButton* RunButton() const { return RunBtn; }
    QPushButton* StopButton() const { return StopBtn; }
    QTimer* AutoRunTimer() const { return Timer; }
    QLabel* StatusText() const { return Status; }
    QLabel* DirText() const { return Dir; }
    QLabel* AutoRunTimeText() const { return AutoRunTime; }

private:
    QWidget* BuildManualTab();
    QWidget* BuildAutoRunTab();
    void ModeClicked(TRelayMode mode);
    // A hand switch done, or refused (told, and the radio `back` checked again).
    void Switched(const TResult& r, QRadioButton* back);
    // The controls of lines a running deprivation holds, disabled with the reason.
    void ShowClaimedLines();
    // The failure that stopped the Auto Run, told once.
    void ShowFailure();
    void ControlKindClicked();
    // The checked start radio into the panel: it decides how the run starts.
    void TakeStartChoice();
    void BlocksReleased();
    void FillApplyTo();
    TScheduleControls Controls() const;
    // The controls with the window-block grid; false with the reason when a cell is not a number.
    bool GatherControls(TScheduleControls& c, std::string& error) const;
    // The controls (and the grid) as `c` holds them; the start radio stays as checked.
    void ShowControls(const TScheduleControls& c);
    void FillWindowGrid(const TScheduleControls& c);
    // At "Run": controls edited since "OK" (or since a schedule was shown) are
    // applied first or shown again as they run, as the user answers; false on Cancel.
    bool ConfirmShownSchedule();
    void DrawIndicators();

    TRelayPanel& Panel;
    IClock& Clock;
    IPrompt& Prompt;
    QPointer<QTimer> Timer;

    QRadioButton* ManualMode = nullptr;
    QRadioButton* AutoMode = nullptr;
    QRadioButton* SDMode = nullptr;
    QRadioButton* Board0 = nullptr;
    QLabel* Status = nullptr;
    QLabel* RelayMotor = nullptr;
    QLabel* Dir = nullptr;
    QLabel* AutoRunTime = nullptr;
    QLabel* Image = nullptr;
    QTabWidget* Tabs = nullptr;
    QWidget* ManualTab = nullptr;
    QWidget* AutoTab = nullptr;
    std::array<QRadioButton*, 16> RelayOnButtons{};
    std::array<QRadioButton*, 16> RelayOffButtons{};
    std::array<QRadioButton*, 4> PortButtons{};
    std::array<std::array<QRadioButton*, 3>, 9> MotorButtons{};
    // Auto Run
    std::array<QSpinBox*, 4> DurationSpins{};
    QDateEdit* StartDate = nullptr;
    QTimeEdit* StartTime = nullptr;
    QTimeEdit* LightOn = nullptr;
    QTimeEdit* LightOff = nullptr;
    QRadioButton* Instant = nullptr;
    QRadioButton* Synchronized = nullptr;
    QRadioButton* Cascade = nullptr;
    QRadioButton* Steady = nullptr;
    QRadioButton* Pulse = nullptr;
    QSpinBox* OnMin = nullptr;
    QSpinBox* OnSec = nullptr;
    QSpinBox* OffMin = nullptr;
    QSpinBox* OffSec = nullptr;
    std::array<QRadioButton*, 4> Directions{};  // Left, Right, Random, Semi Random
    QSpinBox* Blocks = nullptr;
    QSpinBox* BlockHours = nullptr;
    QSpinBox* BlockMinutes = nullptr;
    QTableWidget* WindowSG = nullptr;
    QRadioButton* RelayControl = nullptr;
    QRadioButton* MotorControl = nullptr;
    QComboBox* ApplyTo = nullptr;
    QCheckBox* Use = nullptr;
    QLabel* ShowLabel = nullptr;
    QSpinBox* ShowNumber = nullptr;
    QPushButton* RunBtn = nullptr;
    QPushButton* StopBtn = nullptr;
    QImage Picture;
    // What the Auto Run controls held when "OK" last applied them, with the
    // fields of the schedule shown since.
    TScheduleControls Applied;
};

}  // namespace korvalin::gui
