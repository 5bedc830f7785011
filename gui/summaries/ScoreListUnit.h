// The "Score/SEF List" window (TScoreListForm): one stay-on-top window for
// the program's life. It lists the states of a score file (".slp", ".SCR")
// in day columns or the spectral edge frequencies of a spectrum file
// (".PDD", ".FFT") with the states of its score file, saves the list as
// text, copies it, and cuts a time range of a ".slp" into a new score file
// or appends it to another. Every rule lives in korvalin::TScoreList.
#pragma once

#include <QWidget>
#include <memory>

#include "summaries/ScoreList.h"

namespace korvalin {
class IPrompt;
struct TSpectraOutcome;
}

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class TFileDialog;
class TTextGridModel;
class TTimeGroup;

class TScoreListForm : public QWidget {
    Q_OBJECT
public:
    TScoreListForm(korvalin::IPrompt& prompt, TFileDialog* open, TFileDialog* save, QWidget* parent = nullptr);
    ~TScoreListForm() override;

    // The main window's Utility items: the score list or the SEF list
    // ("Score List" or "SEF List" while nothing is listed; else the caption
    // of what is listed, with its file).
    void ShowAs(bool sef);

    void OpenBitBtnClick();
    void SaveAsBitBtnClick();
    void CopyButtonClick();
    void ExtractButtonClick();
    void AppendButtonClick();
    void CorrectButtonClick();
    // The SEF list of an "Auto FFT" run just made in a Score window.
    void ShowComputedSEF(const korvalin::TSpectraOutcome& run);

    const korvalin::TScoreList& List() const { return Lists; }

    QPushButton* OpenBitBtn = nullptr;
    QPushButton* SaveAsBitBtn = nullptr;
    QPushButton* CopyButton = nullptr;
    QPushButton* ExtractButton = nullptr;
    QPushButton* AppendButton = nullptr;
    QPushButton* CorrectButton = nullptr;
    QRadioButton* ManualRadio = nullptr;
    QRadioButton* AutoRadio = nullptr;
    QCheckBox* SEFCheckBox = nullptr;
    TTimeGroup* LengthGroup = nullptr;
    TTimeGroup* StartGroup = nullptr;
    TTimeGroup* EndGroup = nullptr;
    QLineEdit* THighEdit = nullptr;
    QLineEdit* TLowEdit = nullptr;
    QTableView* SG = nullptr;

private:
    void Show();
    void ShowError(const std::string& text);
    void AfterOpen();
    TFileDialog& OpenDialog();
    TFileDialog& SaveDialog();

    korvalin::IPrompt& Prompt;
    TFileDialog* OpenDlg;
    TFileDialog* SaveDlg;
    std::unique_ptr<TFileDialog> OwnOpen, OwnSave;
    korvalin::TScoreList Lists;
    TTextGridModel* Model = nullptr;
};
