// The stimulation summary window (TStimSumForm): the twin of the score list
// window for stimulation experiments, one stay-on-top window for the
// program's life. It lists a score file with the stimulated seconds of each
// epoch (from the recording's event log), the events, and the time and
// stimulated time in each state per block ("Sum"). ".SCR" files and
// Extract / Append work as in the score list. Every rule lives in
// korvalin::TStimSummary and korvalin::TScoreList.
#pragma once

#include <QWidget>
#include <memory>

#include "summaries/ScoreList.h"
#include "summaries/StimSummary.h"

namespace korvalin {
class IPrompt;
}

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class TFileDialog;
class TTextGridModel;
class TTimeGroup;

class TStimSumForm : public QWidget {
    Q_OBJECT
public:
    TStimSumForm(korvalin::IPrompt& prompt, TFileDialog* open, TFileDialog* save, QWidget* parent = nullptr);
    ~TStimSumForm() override;

    // 1 (default) lists scores only; 2 reads the events ("Stimulation Data").
    void SetMode(int mode) { Stim.Mode = mode; }

    void OpenBitBtnClick();
    void SaveAsBitBtnClick();
    void CopyButtonClick();
    void ExtractButtonClick();
    void AppendButtonClick();
    void CorrectButtonClick();
    void SummaryButtonClick();
    void UpdateBlocks();

    const korvalin::TStimSummary& Summary() const { return Stim; }

    QPushButton* OpenBitBtn = nullptr;
    QPushButton* SaveAsBitBtn = nullptr;
    QPushButton* CopyButton = nullptr;
    QPushButton* ExtractButton = nullptr;
    QPushButton* AppendButton = nullptr;
    QPushButton* SummaryButton = nullptr;
    QPushButton* CorrectButton = nullptr;
    QRadioButton* ManualRadio = nullptr;
    QRadioButton* AutoRadio = nullptr;
    QLabel* TimeLabel = nullptr;
    QSpinBox* BlockLengthUpDown = nullptr;
    QLabel* BlockNumStaticText = nullptr;
    TTimeGroup* DelayGroup = nullptr;
    TTimeGroup* LengthGroup = nullptr;
    TTimeGroup* StartGroup = nullptr;
    TTimeGroup* EndGroup = nullptr;
    QLineEdit* THighEdit = nullptr;
    QLineEdit* TLowEdit = nullptr;
    QTabWidget* DataPageControl = nullptr;
    QTableView* SG = nullptr;
    QTableView* StimSG = nullptr;
    QTableView* SumSG = nullptr;

private:
    void ShowList();
    void ShowError(const std::string& text);
    TFileDialog& OpenDialog();
    TFileDialog& SaveDialog();

    korvalin::IPrompt& Prompt;
    TFileDialog* OpenDlg;
    TFileDialog* SaveDlg;
    std::unique_ptr<TFileDialog> OwnOpen, OwnSave;
    korvalin::TScoreList Lists;
    korvalin::TStimSummary Stim;
    bool StimListed = false;  // the score list shows Stim's file (not a .SCR)
    korvalin::TTextGrid ListCells, SumCells;
    TTextGridModel* ListModel = nullptr;
    TTextGridModel* EventModel = nullptr;
    TTextGridModel* SumModel = nullptr;
};
