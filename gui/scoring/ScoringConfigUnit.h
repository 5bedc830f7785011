// The "Score Config" window: one instance for the program, shown by every
// recording a Score window opens. It shows the files and lengths of that
// recording, holds the scoring range, the epoch length and the one set of
// FFT options with the "Channel Information" grid, and starts manual
// scoring, the epoch spectra ("Auto FFT") and automatic scoring on EMG or
// PZA channels. It always works on the newest open Score window and does
// nothing when none is open; closing it closes that window. When the window
// it describes closes (or opens another recording) it describes the next
// newest one, with that window's range, or empties: it never shows one
// recording over another's score file.
//
// Every rule lives in the spectral settings (TSpectraSettings); the window
// shows them and passes the user's choices on. The long runs show their
// progress below the buttons and stop at "Cancel".
#pragma once

#include <QDialog>
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scoring/AnalysisProgress.h"
#include "scoring/ScoreTimeEdit.h"
#include "scoring/SpectraSettings.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class IRespirationRunner;
class TScoringForm;

namespace korvalin {
class IPrompt;
struct TSpectraOutcome;
class TScoringSession;
class TSessionGuard;
class TSessionRegistry;
}  // namespace korvalin

class TScoringConfigForm : public QDialog {
    Q_OBJECT
public:
    TScoringConfigForm(QWidget* parent, korvalin::IPrompt& prompt, korvalin::TSessionRegistry& registry);
    ~TScoringConfigForm() override;

    // Makes a Score window show this dialog after each recording it opens.
    void Attach(TScoringForm& form);
    // The newest open Score window among the attached ones (null when none).
    TScoringForm* Target() const;

    // Fills the dialog from the window's open recording and shows it (a
    // window that is not the newest is told which window the dialog
    // works on instead).
    void ShowFor(TScoringForm& form);
    // The window whose recording the dialog describes (null when empty).
    TScoringForm* Described() const { return Shown.data(); }
    // The Score window's "Score Config": shows the dialog again as it was
    // left (range, epoch length, grid), with the files' lengths as they
    // are now. The dialog works on the newest Score window; another
    // window is told so.
    void ShowAgain(TScoringForm& form);
    // The file fields, the lengths and the end of the range.
    void ShowRecordingInfo(TScoringForm& form);
    // The grid and its spectral defaults from the recording's channels.
    void FillChannelGrid(TScoringForm& form);
    // "OK": the FFT options into the current grid row.
    void StoreFFTRow();
    // The window rule for every spectral channel.
    void ApplyWindowRule();
    // Shows the settings: grid, computed texts, up-down limits.
    void ShowSettings();

    // ---- commands
    void ManualScoreClick();
    void AutoFFTClick();
    void AutoFractalClick();
    void AutoScoreClick(std::int32_t channelType);  // 1 "Auto EMG", 9 "Auto Act"
    // The respiration window "Auto RSP" runs and shows (the button is
    // enabled with it).
    void SetRespirationForm(IRespirationRunner* form);
    // "Auto RSP": the respiration evaluation with the respiration window's
    // choice of EMG or piezo scoring over the dialog's range.
    void AutoRSPClick();
    // "Cancel" of a running analysis.
    void CancelRun() { Cancelled = true; }
    bool Running() const { return Busy; }
    // Called with the progress of each page (tests cancel through it).
    std::function<void(double fraction)> OnProgress;
    // Called after every complete "Auto FFT" run with what it computed (the
    // Score/SEF list takes the edge frequencies).
    std::function<void(const korvalin::TSpectraOutcome& run)> OnSpectraComputed;

    // The range of the "Score Time" edits in seconds.
    std::int64_t StartSecond() const;
    std::int64_t EndSecond() const;
    // The range as the edits show it; a field that shows no whole number
    // of its range is refused by name ("Error Message") and false returned.
    bool ReadRange(std::int64_t& startSecond, std::int64_t& endSecond);
    void SetRange(std::int64_t startSecond, std::int64_t endSecond);

    korvalin::TSpectraSettings& Settings() { return Spectra; }
    // Shows a text in the message line.
    void ShowMessage(const QString& text);

    // ---- controls
    QPushButton *ManualScoreButton = nullptr, *AutoEMGButton = nullptr, *AutoActButton = nullptr,
                *AutoRSPButton = nullptr, *AutoTempButton = nullptr, *AutoECGButton = nullptr;
    QLineEdit *RawDataFileEdit = nullptr, *FFTDataFileEdit = nullptr, *OutDataFileEdit = nullptr;
    QLabel *RawDataLengthText = nullptr, *FFTDataLengthText = nullptr, *OutDataLengthText = nullptr;
    QLabel* MessageStaticText = nullptr;
    QPushButton *FFTButton = nullptr, *FractalButton = nullptr;
    TScoreTimeEdit *StartDayEdit = nullptr, *StartHourEdit = nullptr, *StartMinEdit = nullptr,
                   *StartSecEdit = nullptr;
    TScoreTimeEdit *EndDayEdit = nullptr, *EndHourEdit = nullptr, *EndMinEdit = nullptr, *EndSecEdit = nullptr;
    QLineEdit* RecordSegmentLengthEdit = nullptr;
    QComboBox *ScoreSegmentLengthComboBox = nullptr, *JumpComboBox = nullptr;
    QComboBox *FFTWindowTypeComboBox = nullptr, *WindowSizeComboBox = nullptr;
    QLabel *WindowNumberStaticText = nullptr, *OverlapStaticText = nullptr, *ResolutionStaticText = nullptr;
    QSpinBox *LowFrequencyUpDown = nullptr, *HighFrequencyUpDown = nullptr;
    QLabel *LowFrequencyLabel = nullptr, *HighFrequencyLabel = nullptr;  // "From .. Hz", "To .. Hz"
    QCheckBox* FFTCheckBox = nullptr;
    QPushButton* FFTOKButton = nullptr;
    QGroupBox* ChannelGroup = nullptr;
    QTableWidget* FileSG = nullptr;
    QRadioButton *ThreeStateRadioButton = nullptr, *FourStateRadioButton = nullptr;
    QProgressBar* RunProgressBar = nullptr;
    QPushButton* CancelButton = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Build();
    void Connect();
    void ShowOptions();
    void ShowFileLengths(TScoringForm& form);
    // The window of a session among the attached ones (null when none).
    TScoringForm* FormOf(const korvalin::TScoringSession* session) const;
    // The recording, range and grid of a window; Empty() clears them.
    void Describe(TScoringForm& form);
    void Empty();
    // The range of a window that scores into the "Score Time" edits.
    void ShowScoredRange(TScoringForm& form);
    // The newest window changed, closed or opened another recording: the
    // dialog describes the next one or empties (after a running analysis).
    void Follow();
    // The newest window when the dialog describes it; otherwise the dialog
    // is brought up to date and null is returned.
    TScoringForm* Served();
    // Hides the dialog and puts the window scoring started in in front.
    void HandOver(TScoringForm& form);
    // Runs `run` with the progress bar and Cancel; the Score window takes
    // no input meanwhile and cannot close.
    template <class F>
    auto WithProgress(TScoringForm& form, F run);
    bool Progress(double fraction, const std::string& text);
    void EnableCommands(bool enabled);

    korvalin::IPrompt& Prompt;
    korvalin::TSessionRegistry& Registry;
    std::unique_ptr<korvalin::TSessionGuard> Guard;
    std::vector<QPointer<TScoringForm>> Forms;
    QPointer<TScoringForm> Shown;
    // The respiration window while it lives.
    QPointer<QWidget> RespirationWindow;
    IRespirationRunner* Respiration = nullptr;
    korvalin::TSpectraSettings Spectra;
    bool Filling = false;
    bool Busy = false;
    bool Cancelled = false;
    bool FollowPending = false;
};
