/*
 * The window lays out its buttons, time groups, temperature limits and a grid, then passes each
 * button's work to the TScoreList held in Lists and redraws through Show. A file comes in through
 * OpenBitBtnClick or ShowComputedSEF, and both end in AfterOpen, which resets the three time
 * groups to the list's full length before showing it. File dialogs are the caller's when given;
 * otherwise the window makes its own on first use and keeps them. Any refusal or error from the
 * list appears in an Ok prompt. Extract and Append share ExtractOrAppendScores and differ only in
 * its last flag.
 */
#include "summaries/ScoreListUnit.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include "common/Prompt.h"
#include "scoring/EpochSpectra.h"
#include "summaries/ListControls.h"
#include "summaries/TableOutput.h"
#include "widgets/FileDialog.h"
#include "widgets/TextGridModel.h"

using namespace korvalin;

namespace {
const char* kScoreFilter = kScoreFileFilter;
// Filters are written as description|pattern pairs joined by '|', and the dialog lists one entry
// per pair.
const char* kSpectrumFilter = "PDD File (*.PDD)|*.PDD|FFT File (*.FFT)|*.FFT";
const char* kListFilter = "Score List File (*.TXT)|*.TXT";
}  // namespace

// Qt::Window keeps the form a top-level window even when it has a parent. The open and save
// dialogs may be null, and OpenDialog and SaveDialog handle that case.
TScoreListForm::TScoreListForm(IPrompt& prompt, TFileDialog* open, TFileDialog* save, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), Prompt(prompt), OpenDlg(open), SaveDlg(save) {
    setObjectName("ScoreListForm");
    setWindowTitle("Score/SEF List");
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    root->addLayout(left);
    // The buttons two by two: the column stays short enough for a 700-pixel screen.
    auto* buttons = new QGridLayout;
    left->addLayout(buttons);
    // Each button goes to cell (n / 2, n % 2), where n is the number of buttons already placed.
    // The five buttons therefore land at Open (0,0), Save As (0,1), Copy (1,0), Extract (1,1) and
    // Append (2,0).
    auto button = [this, buttons](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        const int n = buttons->count();
        buttons->addWidget(b, n / 2, n % 2);
        return b;
    };
    OpenBitBtn = button("Open", "OpenBitBtn");
    SaveAsBitBtn = button("Save As", "SaveAsBitBtn");
    CopyButton = button("Copy", "CopyButton");
    ExtractButton = button("Extract", "ExtractButton");
    AppendButton = button("Append", "AppendButton");
    ManualRadio = new QRadioButton("Manual Score", this);
    AutoRadio = new QRadioButton("Auto Score", this);
    ManualRadio->setChecked(true);
    left->addWidget(ManualRadio);
    left->addWidget(AutoRadio);
    // The check box is never shown. ShowAs sets it, and OpenBitBtnClick reads it to choose between
    // the spectrum filter and opener and the score ones.
    SEFCheckBox = new QCheckBox("SEF", this);
    SEFCheckBox->hide();
    // The length group only displays a value; AfterOpen fills it.
    LengthGroup = new TTimeGroup("Original Recording Length", this);
    LengthGroup->setEnabled(false);
    StartGroup = new TTimeGroup("Extraction Start ", this);
    EndGroup = new TTimeGroup("Extraction End ", this);
    left->addWidget(LengthGroup);
    left->addWidget(StartGroup);
    left->addWidget(EndGroup);
    auto* temps = new QGridLayout;
    temps->addWidget(new QLabel("Upper Temperature Limit", this), 0, 0);
    THighEdit = new QLineEdit("37.0", this);
    temps->addWidget(THighEdit, 0, 1);
    temps->addWidget(new QLabel("Lower Temperature Limit", this), 1, 0);
    TLowEdit = new QLineEdit("34.0", this);
    temps->addWidget(TLowEdit, 1, 1);
    left->addLayout(temps);
    CorrectButton = new QPushButton("Correct", this);
    CorrectButton->setObjectName("CorrectButton");
    left->addWidget(CorrectButton);
    left->addStretch();
    Model = new TTextGridModel(this, true, false);
    Model->SetMinimumSize(kDayRows + 1, 9);
    SG = MakeGridView(Model, this);
    root->addWidget(SG, 1);
    resize(900, 640);

    connect(OpenBitBtn, &QPushButton::clicked, this, &TScoreListForm::OpenBitBtnClick);
    connect(SaveAsBitBtn, &QPushButton::clicked, this, &TScoreListForm::SaveAsBitBtnClick);
    connect(CopyButton, &QPushButton::clicked, this, &TScoreListForm::CopyButtonClick);
    connect(ExtractButton, &QPushButton::clicked, this, &TScoreListForm::ExtractButtonClick);
    connect(AppendButton, &QPushButton::clicked, this, &TScoreListForm::AppendButtonClick);
    connect(CorrectButton, &QPushButton::clicked, this, &TScoreListForm::CorrectButtonClick);
    // Only Auto is connected. Because the two radios are exclusive, choosing Manual unchecks Auto,
    // which fires toggled(false) and relists the manual scores.
    connect(AutoRadio, &QRadioButton::toggled, this, [this](bool on) {
        Lists.AutoScore = on;
        Lists.Relist();
        Show();
    });
    // The list is still empty at this point, so Extract and Append start disabled.
    Show();
}

TScoreListForm::~TScoreListForm() = default;

void TScoreListForm::ShowAs(bool sef) {
    SEFCheckBox->setChecked(sef);
    // The caption says what the grid shows and from which file: the menu's
    // caption only while it shows nothing.
    setWindowTitle(Lists.Source() == TScoreList::TSource::None ? QString(sef ? "SEF List" : "Score List")
                                                               : QString::fromStdString(Lists.Caption()));
    // raise brings the window to the front when it is already open.
    show();
    raise();
}

TFileDialog& TScoreListForm::OpenDialog() {
    // When the caller gave no dialog, one is made on first use and the same one is reused on later
    // calls.
    if (OpenDlg) return *OpenDlg;
    if (!OwnOpen) OwnOpen = std::make_unique<TFileDialog>(TFileDialog::TKind::Open, this);
    return *OwnOpen;
}

TFileDialog& TScoreListForm::SaveDialog() {
    if (SaveDlg) return *SaveDlg;
    if (!OwnSave) OwnSave = std::make_unique<TFileDialog>(TFileDialog::TKind::Save, this);
    return *OwnSave;
}

void TScoreListForm::ShowError(const std::string& text) { Prompt.Ask(kErrorTitleLower, text, TPromptButtons::Ok); }

void TScoreListForm::Show() {
    Model->SetGrid(Lists.Grid());
    // Extract and Append are always enabled or disabled together.
    ExtractButton->setEnabled(Lists.CanExtract());
    AppendButton->setEnabled(Lists.CanExtract());
    setWindowTitle(QString::fromStdString(Lists.Caption()));
}

void TScoreListForm::AfterOpen() {
    // The range is reset to the whole recording: it starts at 0 and ends at the total length in
    // seconds.
    LengthGroup->SetSeconds(Lists.TotalSeconds());
    StartGroup->SetSeconds(0);
    EndGroup->SetSeconds(Lists.TotalSeconds());
    Show();
}

void TScoreListForm::OpenBitBtnClick() {
    TFileDialog& dialog = OpenDialog();
    const QString previous = dialog.Filter;
    const bool sef = SEFCheckBox->isChecked();
    // The filter is changed only for the length of Execute and is put back afterwards, even when
    // the user cancels. A dialog shared with the caller therefore keeps the caller's filter.
    dialog.Filter = sef ? kSpectrumFilter : kScoreFilter;
    dialog.FilterIndex = 1;
    const bool chosen = dialog.Execute(this);
    dialog.Filter = previous;
    if (!chosen) return;
    const std::string path = dialog.FileName.toStdString();
    std::string notice;
    // Only the SEF opener fills notice. It is shown after the list has been displayed, even though
    // the open succeeded.
    const TResult r = sef ? Lists.OpenSEFFile(path, notice) : Lists.OpenScoreFile(path);
    if (!r) {
        ShowError(r.Message);
        return;
    }
    AfterOpen();
    if (!notice.empty()) ShowError(notice);
}

void TScoreListForm::ShowComputedSEF(const TSpectraOutcome& run) {
    // A run that did not complete leaves the list unchanged.
    if (!run.Complete()) return;
    Lists.ShowComputedSEF(run);
    AfterOpen();
}

void TScoreListForm::SaveAsBitBtnClick() {
    TFileDialog& dialog = SaveDialog();
    dialog.Filter = kListFilter;
    dialog.FilterIndex = 1;
    dialog.DefaultExt = "*.TXT";
    // The name is preset to the list's own path. The filter and extension stay set on the dialog
    // after the call.
    dialog.FileName = QString::fromStdString(Lists.ListPath());
    if (!dialog.Execute(this)) return;
    if (const TResult r = Lists.SaveList(dialog.FileName.toStdString()); !r) ShowError(r.Message);
}

void TScoreListForm::CopyButtonClick() {
    // Only the grid's used range is copied, as tab-separated text.
    QGuiApplication::clipboard()->setText(QString::fromStdString(TabText(Lists.Grid(), Lists.Grid().UsedRange())));
}

void TScoreListForm::ExtractButtonClick() {
    // A non-empty string means the output was refused; that text is the message shown.
    const std::string refused =
        ExtractOrAppendScores(Lists, SaveDialog(), this, Prompt, StartGroup->Seconds(), EndGroup->Seconds(), false);
    if (!refused.empty()) ShowError(refused);
}

void TScoreListForm::AppendButtonClick() {
    const std::string refused =
        ExtractOrAppendScores(Lists, SaveDialog(), this, Prompt, StartGroup->Seconds(), EndGroup->Seconds(), true);
    if (!refused.empty()) ShowError(refused);
}

void TScoreListForm::CorrectButtonClick() {
    bool okLow = false, okHigh = false;
    const double low = TLowEdit->text().toDouble(&okLow), high = THighEdit->text().toDouble(&okHigh);
    // Both limits are parsed before anything changes, so if either one fails, neither stored limit
    // moves.
    if (!okLow || !okHigh) {
        Prompt.Ask(kErrorTitle, "The temperature limits must be numbers", TPromptButtons::Ok);
        return;
    }
    Lists.LowTemperature = low;
    Lists.HighTemperature = high;
    Lists.Relist(true);
    Show();
}
