// The protocol window's "Sleep Deprivation/Stimulation" tab: the eight
// protocol choices, block and control window, latency and duration, motor
// rotation, the subject pairing grid and the sleep allowance grid. The page
// shows a protocol and reads its controls back; the protocol window decides
// what is applied.
#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <vector>

#include "deprivation/ProtocolSettings.h"
#include "recording/FileConfig.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace korvalin::gui {

class TBlockSpinBox;

class TSDProtocolPage : public QWidget {
    Q_OBJECT
public:
    explicit TSDProtocolPage(QWidget* parent = nullptr);

    // Controls from the protocol (the grids from its pairs and allowances).
    void Show(const TProtocolSettings& protocol, const std::vector<TFileConfig>& subjects);
    // The pairing grid alone ("none" for a subject without a partner), with
    // the note on what happens to such subjects.
    void ShowPairs(const TProtocolSettings& protocol, const std::vector<TFileConfig>& subjects);
    void ShowPairNote(const TProtocolSettings& protocol, const std::vector<TFileConfig>& subjects);
    // The allowance grid alone. With `keepTexts` (the block size changed)
    // rows already shown keep the texts entered; a row showing its old
    // label's default, and every new row, shows the protocol's value.
    void ShowAllowance(const TProtocolSettings& protocol, bool keepTexts);
    // The recording length's days: the latency day goes up to days - 1 and
    // the duration day up to days (none for 0 days). A day beyond its new
    // maximum comes down to it, as a change of that up-down.
    void SetDayMaxima(int days);
    // While a recording runs, the settings that shape it (block, control
    // window, allowances, latency, duration, pairs) are locked; those the
    // control reads live every second stay open.
    void SetRecordingLock(bool recording);
    // Every control into `protocol`; false with the reason when a grid cell
    // is not a whole number or "none" (pairs) or not a number (allowance).
    bool Gather(TProtocolSettings& protocol, int subjectCount, QString& error) const;
    // What the user entered in the controls that "OK" applies (the pair and
    // allowance cells, the control window, the allowance mode) and that
    // `protocol` does not hold, named for the user; empty when nothing
    // entered differs. The other controls take effect as they change.
    QString UnappliedChanges(const TProtocolSettings& protocol, const std::vector<TFileConfig>& subjects) const;
    // The controls were applied: what was entered is in force.
    void MarkApplied() { PairsEdited = AllowanceEdited = TimingEdited = false; }

    // The checked protocol radio, and checking one without a click.
    TProtocolType CheckedType() const;
    void CheckType(TProtocolType type);

    QRadioButton* TypeButton(TProtocolType type) const { return TypeButtons[static_cast<std::size_t>(type)]; }
    TBlockSpinBox* BlockSpinner() const { return Block; }
    QSpinBox* ControlWindowSpinner() const { return ControlWindow; }
    QRadioButton* PercentOfTimeButton() const { return PercentOfTime; }
    QRadioButton* PercentOfBaselineButton() const { return PercentOfBaseline; }
    QSpinBox* LatencySpinner(int k) const { return Latency[static_cast<std::size_t>(k)]; }   // day, hour, minute
    QSpinBox* DurationSpinner(int k) const { return Duration[static_cast<std::size_t>(k)]; }  // day, hour, minute
    QSpinBox* MotorLengthSpinner() const { return MotorLength; }
    QComboBox* DirectionBox() const { return Direction; }
    QTableWidget* SubjectGrid() const { return SubjectSG; }
    QTableWidget* AllowanceGrid() const { return SDTimeSG; }
    QCheckBox* DefaultPairBox() const { return DefaultPairs; }
    QLabel* PairNoteLabel() const { return PairNote; }
    QPushButton* OKButton() const { return OK; }

signals:
    // A protocol radio was clicked (not emitted by CheckType).
    void TypeClicked(korvalin::TProtocolType type);
    void BlockChanged(int minutes);
    // A latency or duration up-down changed by the user (arrows, or a typed
    // value once entered).
    void WindowChanged();
    void DefaultPairsChecked();
    void OKClicked();

private:
    std::array<QRadioButton*, 8> TypeButtons{};
    QButtonGroup* Types = nullptr;
    TBlockSpinBox* Block = nullptr;
    QSpinBox* ControlWindow = nullptr;
    QRadioButton* PercentOfTime = nullptr;
    QRadioButton* PercentOfBaseline = nullptr;
    std::array<QSpinBox*, 3> Latency{};
    std::array<QSpinBox*, 3> Duration{};
    QSpinBox* MotorLength = nullptr;
    QComboBox* Direction = nullptr;
    QTableWidget* SubjectSG = nullptr;
    QTableWidget* SDTimeSG = nullptr;
    QCheckBox* DefaultPairs = nullptr;
    QLabel* PairNote = nullptr;
    QPushButton* OK = nullptr;
    // Entered by the user since the controls were last shown or applied.
    bool PairsEdited = false, AllowanceEdited = false, TimingEdited = false;
    bool Filling = false;  // the controls are being shown, not edited
};

}  // namespace korvalin::gui
