// What the calibration window asks of the Record window whose subjects it
// calibrates: the set-up, the prompt, the current channel, the grids to
// refresh after a channel's calibration changed, and the Stop button that
// ends the calibration. The Record window (TDaqForm) implements it.
#pragma once

class QPushButton;
class QWidget;

namespace korvalin {
class IPrompt;
class TRecordSetup;
}  // namespace korvalin

class ICalibrationHost {
public:
    // The Record window itself: the calibration window forgets it once it is gone.
    virtual QWidget* HostWindow() = 0;
    virtual korvalin::TRecordSetup& Setup() = 0;
    virtual korvalin::IPrompt& Prompt() const = 0;
    virtual void SelectChannel(int subject, int channel) = 0;
    virtual void RefreshSubjectGrids() = 0;
    virtual bool Calibrating() const = 0;
    virtual QPushButton* StopButton() const = 0;
    virtual void StopButtonClick() = 0;

protected:
    ~ICalibrationHost() = default;
};
