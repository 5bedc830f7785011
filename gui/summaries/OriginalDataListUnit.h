// The "Original Data" window: opens one subject's recording read-only,
// shows its recorded length, and writes a chosen time range and set of
// analog channels out as the output kind chosen (a new recording, EDF, raw
// samples, text or the special respiration text), its header alone, or
// appended to another recording; "Delete" is the ".dat" copy tool. Created
// at program start and shown by the main window's "Original Data".
//
// The work is the core's (TOriginalDataExport): the window reads its edits
// into times and channel numbers, asks the main window's file dialogs for
// names, and shows what the core answers. Long outputs move the progress
// bar and stop at "Cancel".
#pragma once

#include <QWidget>
#include <memory>
#include <vector>

#include "exports/OriginalDataExport.h"

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TFileDialog;

namespace korvalin {
class IPrompt;
}

class TOriginalDataListForm : public QWidget {
    Q_OBJECT
public:
    TOriginalDataListForm(QWidget* parent, korvalin::IPrompt& prompt, TFileDialog& openDialog, TFileDialog& saveDialog);
    ~TOriginalDataListForm() override;

    // ---- commands (the buttons)
    void OpenOriginalData();
    void CloseOriginalData();
    void ExtractSelected();
    void AppendToOdf();
    void WriteHeaderOnly();
    void DropAlternateBlocks();
    void CancelRun() { CancelRequested = true; }

    // ---- what the window holds
    const korvalin::TOriginalDataExport& Data() const { return Export; }
    korvalin::TExportTime StartTime() const;
    korvalin::TExportTime EndTime() const;
    // Checked channels, from 0, in channel order.
    std::vector<int> CheckedChannels() const;
    bool Running() const { return Busy; }

    // ---- controls (tests drive them)
    QPushButton* OpenButton() const { return OpenBtn; }
    QPushButton* CloseButton() const { return CloseBtn; }
    QPushButton* ExtractButton() const { return ExtractBtn; }
    QPushButton* AppendButton() const { return AppendBtn; }
    QPushButton* HeaderButton() const { return HeaderBtn; }
    QPushButton* DeleteButton() const { return DeleteBtn; }
    QPushButton* CancelButton() const { return CancelBtn; }
    QListWidget* ChannelCheckListBox() const { return Channels; }
    QRadioButton* ODFRadioButton() const { return OdfRadio; }
    QRadioButton* DataRadioButton() const { return DataRadio; }
    QRadioButton* TextRadioButton() const { return TextRadio; }
    QRadioButton* EDFRadioButton() const { return EdfRadio; }
    QRadioButton* RSPRadioButton() const { return RspRadio; }
    QLabel* CountLabel() const { return Label; }
    // Says, while "Special RSP File" is chosen, that it takes one 16-bit
    // channel when the ticked channels are not one such channel; hidden
    // otherwise.
    QLabel* RspNoticeLabel() const { return RspNotice; }
    QProgressBar* ProgressBar() const { return Progress; }
    // Recorded length, range start and range end: day, hour, minute, second.
    QSpinBox* LengthEdit(int i) const { return Length[i]; }
    QSpinBox* StartEdit(int i) const { return Start[i]; }
    QSpinBox* EndEdit(int i) const { return End[i]; }

private:
    using TOutputKind = korvalin::TExportKind;
    void BuildControls();
    // The save dialog set for an output; false when cancelled.
    // `append`: the chosen file is added to, not replaced (the dialog does
    // not ask to replace it).
    bool ChooseOutput(const QString& defaultExt, const QString& filter, const QString& name, QString& path,
                      bool append = false);
    void RunOutput(TOutputKind kind);
    // Shows a finished, failed or cancelled output.
    void Report(const korvalin::TExportResult& result, bool edf);
    bool OnProgress(double fraction);
    void SetButtonsAfterOutput();
    void SetBusy(bool busy);
    void ShowRspNotice();

    korvalin::IPrompt& Prompt;
    TFileDialog& OpenDlg;
    TFileDialog& SaveDlg;
    korvalin::TOriginalDataExport Export;
    bool Busy = false;
    bool CancelRequested = false;

    QPushButton* OpenBtn = nullptr;
    QPushButton* CloseBtn = nullptr;
    QPushButton* ExtractBtn = nullptr;
    QPushButton* AppendBtn = nullptr;
    QPushButton* HeaderBtn = nullptr;
    QPushButton* DeleteBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QSpinBox* Length[4] = {};
    QSpinBox* Start[4] = {};
    QSpinBox* End[4] = {};
    QListWidget* Channels = nullptr;
    QRadioButton* OdfRadio = nullptr;
    QRadioButton* DataRadio = nullptr;
    QRadioButton* TextRadio = nullptr;
    QRadioButton* EdfRadio = nullptr;
    QRadioButton* RspRadio = nullptr;
    QLabel* Label = nullptr;
    QLabel* RspNotice = nullptr;
    QProgressBar* Progress = nullptr;
};
