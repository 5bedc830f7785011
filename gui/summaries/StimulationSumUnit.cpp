/*
 * Shows one score file at a time as a score list, an event list and a per-block summary, and
 * drives two core objects: `Lists` (the score file, Extract / Append, temperature correction) and
 * `Stim` (the stimulation file, its blocks and the summary). `ShowList` is the single redraw path.
 * It first recomputes the blocks, then copies the current list into `ListCells`, and the Save As
 * and Copy buttons both work from that copy. `StimListed` picks which object's list is shown, and
 * it also gates the Sum button and the temperature correction. The Open and Save dialogs come from
 * the main window when it supplies them, and otherwise are made here on first use.
 */
#include "summaries/StimulationSumUnit.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "common/Prompt.h"
#include "summaries/ListControls.h"
#include "summaries/SummaryPaths.h"
#include "summaries/TableOutput.h"
#include "widgets/FileDialog.h"
#include "widgets/TextGridModel.h"

using namespace korvalin;

namespace {
// Kept separate from the list filter because the Open handler swaps it in only for the length of
// one dialog.
const char* kScoreFilter = kScoreFileFilter;
const char* kListFilter = "Score List File (*.TXT)|*.TXT";
}  // namespace

TStimSumForm::TStimSumForm(IPrompt& prompt, TFileDialog* open, TFileDialog* save, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), Prompt(prompt), OpenDlg(open), SaveDlg(save) {
    setObjectName("StimSumForm");
    setWindowTitle("Score List");
    // Scores-only mode until `SetMode` says otherwise.
    Stim.Mode = 1;
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    root->addLayout(left);
    // The buttons two by two: the column stays short enough for a 700-pixel screen.
    auto* buttons = new QGridLayout;
    left->addLayout(buttons);
    // Places each new button by the count already in the grid, filling two columns per row: the
    // sixth button (n = 5) lands at row 2, column 1.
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
    SummaryButton = button("Sum", "SummaryButton");
    ManualRadio = new QRadioButton("Manual Score", this);
    AutoRadio = new QRadioButton("Auto Score", this);
    ManualRadio->setChecked(true);
    left->addWidget(ManualRadio);
    left->addWidget(AutoRadio);
    TimeLabel = new QLabel("Data Start Time:", this);
    left->addWidget(TimeLabel);
    auto* summary = new QGroupBox("Summary ", this);
    auto* sl = new QGridLayout(summary);
    sl->addWidget(new QLabel("Block Number    Block Size (Hour)", summary), 0, 0, 1, 2);
    BlockNumStaticText = new QLabel("1", summary);
    BlockLengthUpDown = new QSpinBox(summary);
    // Block size in hours; `UpdateBlocks` turns it into seconds.
    BlockLengthUpDown->setRange(2, 24);
    BlockLengthUpDown->setValue(2);
    sl->addWidget(BlockNumStaticText, 1, 0);
    sl->addWidget(BlockLengthUpDown, 1, 1);
    left->addWidget(summary);
    // Changes to the analysis start re-count the blocks live, through the connections below.
    DelayGroup = new TTimeGroup("Analysis Start ", this, 50, 10);
    LengthGroup = new TTimeGroup("Original Recording Length", this);
    // Display only: filled from the opened file's total length.
    LengthGroup->setEnabled(false);
    StartGroup = new TTimeGroup("Extraction Start ", this);
    EndGroup = new TTimeGroup("Extraction End ", this);
    for (QWidget* w : {static_cast<QWidget*>(DelayGroup), static_cast<QWidget*>(LengthGroup),
                       static_cast<QWidget*>(StartGroup), static_cast<QWidget*>(EndGroup)})
        left->addWidget(w);
    left->addStretch();

    DataPageControl = new QTabWidget(this);
    // Each grid shows its own model, and `ShowList` and the Sum handler refill these models.
    ListModel = new TTextGridModel(this, true, false);
    ListModel->SetMinimumSize(kDayRows + 1, 15);
    EventModel = new TTextGridModel(this, true, false);
    EventModel->SetMinimumSize(2, 6);
    SumModel = new TTextGridModel(this, false, false);
    SumModel->SetMinimumSize(5, 13);
    SG = MakeGridView(ListModel, this);
    StimSG = MakeGridView(EventModel, this);
    SumSG = MakeGridView(SumModel, this);
    SumSG->horizontalHeader()->setVisible(false);  // two fixed rows of its own
    DataPageControl->addTab(SG, "Score List");
    DataPageControl->addTab(StimSG, "Event List");
    DataPageControl->addTab(SumSG, "Summary");
    auto* tempPage = new QWidget(this);
    auto* temps = new QGridLayout(tempPage);
    temps->addWidget(new QLabel("Upper Temperature Limit", tempPage), 0, 0);
    THighEdit = new QLineEdit("37.0", tempPage);
    temps->addWidget(THighEdit, 0, 1);
    temps->addWidget(new QLabel("Lower Temperature Limit", tempPage), 1, 0);
    TLowEdit = new QLineEdit("34.0", tempPage);
    temps->addWidget(TLowEdit, 1, 1);
    CorrectButton = new QPushButton("Correct", tempPage);
    temps->addWidget(CorrectButton, 2, 0);
    temps->setRowStretch(3, 1);
    DataPageControl->addTab(tempPage, "Temperature");
    root->addWidget(DataPageControl, 1);
    resize(1000, 680);

    connect(OpenBitBtn, &QPushButton::clicked, this, &TStimSumForm::OpenBitBtnClick);
    connect(SaveAsBitBtn, &QPushButton::clicked, this, &TStimSumForm::SaveAsBitBtnClick);
    connect(CopyButton, &QPushButton::clicked, this, &TStimSumForm::CopyButtonClick);
    connect(ExtractButton, &QPushButton::clicked, this, &TStimSumForm::ExtractButtonClick);
    connect(AppendButton, &QPushButton::clicked, this, &TStimSumForm::AppendButtonClick);
    connect(SummaryButton, &QPushButton::clicked, this, &TStimSumForm::SummaryButtonClick);
    connect(CorrectButton, &QPushButton::clicked, this, &TStimSumForm::CorrectButtonClick);
    // Any change of block size or analysis start re-counts the blocks at once, so the block number
    // label never lags behind the controls.
    connect(BlockLengthUpDown, &QSpinBox::valueChanged, this, [this] { UpdateBlocks(); });
    for (QSpinBox* b : DelayGroup->Boxes) connect(b, &QSpinBox::valueChanged, this, [this] { UpdateBlocks(); });
    // Both core objects take the same auto/manual choice, so the .SCR list and the stimulation
    // list always agree on which scores they read.
    connect(AutoRadio, &QRadioButton::toggled, this, [this](bool on) {
        Lists.AutoScore = Stim.AutoScore = on;
        Lists.Relist();
        ShowList();
    });
    // Fills the grids and sets the initial enabled state of Extract, Append and Sum before any
    // file is open.
    ShowList();
}

TStimSumForm::~TStimSumForm() = default;

// The supplied dialog wins. Otherwise one is created lazily and kept for the window's lifetime, so
// the same dialog is reused on later calls.
TFileDialog& TStimSumForm::OpenDialog() {
    if (OpenDlg) return *OpenDlg;
    if (!OwnOpen) OwnOpen = std::make_unique<TFileDialog>(TFileDialog::TKind::Open, this);
    return *OwnOpen;
}

TFileDialog& TStimSumForm::SaveDialog() {
    if (SaveDlg) return *SaveDlg;
    if (!OwnSave) OwnSave = std::make_unique<TFileDialog>(TFileDialog::TKind::Save, this);
    return *OwnSave;
}

void TStimSumForm::ShowError(const std::string& text) { Prompt.Ask(kErrorTitleLower, text, TPromptButtons::Ok); }

void TStimSumForm::UpdateBlocks() {
    // Hours to seconds in 64-bit arithmetic: the default 2 gives 7200.
    Stim.BlockSeconds = BlockLengthUpDown->value() * 3600LL;
    Stim.AnalysisStartSeconds = DelayGroup->Seconds();
    (void)Stim.UpdateBlocks();
    BlockNumStaticText->setText(QString::number(Stim.BlockCount()));
}

void TStimSumForm::ShowList() {
    // Recomputed first so the list and the Sum button reflect the current block settings.
    UpdateBlocks();
    // The copy kept in `ListCells` is what Save As writes and Copy puts on the clipboard.
    ListCells = StimListed ? Stim.ScoreList() : Lists.Grid();
    ListModel->SetGrid(ListCells);
    for (int c = 5; c < 15; ++c) SG->setColumnWidth(c, 28);  // one column per second
    EventModel->SetGrid(Stim.EventList());
    ExtractButton->setEnabled(Lists.CanExtract());
    AppendButton->setEnabled(Lists.CanExtract());
    // Sum needs a stimulation file listed, not just any score file.
    SummaryButton->setEnabled(StimListed && Stim.CanSummarize());
}

void TStimSumForm::OpenBitBtnClick() {
    TFileDialog& dialog = OpenDialog();
    // The previous filter is restored straight after the dialog, whether it was accepted or
    // cancelled.
    const QString previous = dialog.Filter;
    dialog.Filter = kScoreFilter;
    dialog.FilterIndex = 1;
    const bool chosen = dialog.Execute(this);
    dialog.Filter = previous;
    if (!chosen) return;
    const std::string path = dialog.FileName.toStdString();
    // A file `Lists` refuses leaves the whole window as it was.
    if (const TResult r = Lists.OpenScoreFile(path); !r) {
        ShowError(r.Message);
        return;
    }
    // Reset before the stimulation file is tried, so a failed `Stim.Open` still shows the score
    // list from `Lists`.
    StimListed = false;
    std::vector<std::string> notices;
    if (HasSuffix(path, ".slp")) {
        // Block settings are pushed into `Stim` before it reads the file.
        UpdateBlocks();
        if (const TResult r = Stim.Open(path, notices); !r) ShowError(r.Message);
        else StimListed = true;
        TimeLabel->setText(QString::fromStdString(Stim.StartTimeText().empty() ? "Data Start Time:" : Stim.StartTimeText()));
    }
    // The extraction range resets to the whole recording, from 0 to the total length.
    LengthGroup->SetSeconds(Lists.TotalSeconds());
    StartGroup->SetSeconds(0);
    EndGroup->SetSeconds(Lists.TotalSeconds());
    SumModel->SetGrid({});
    ShowList();
    // Notices from reading the file are shown one prompt at a time, after the list is already
    // visible.
    for (const auto& n : notices) Prompt.Ask(kMessageTitle, n, TPromptButtons::Ok);
}

void TStimSumForm::SaveAsBitBtnClick() {
    TFileDialog& dialog = SaveDialog();
    dialog.Filter = kListFilter;
    dialog.FilterIndex = 1;
    dialog.DefaultExt = "*.TXT";
    dialog.FileName = QString::fromStdString(Lists.ListPath());
    if (!dialog.Execute(this)) return;
    // The guard collects the files the list was built from (score file, stimulation inputs and
    // event log) and is handed to `SaveTextFile` with the target.
    TOutputGuard inputs = Lists.Inputs();
    inputs.Add(Stim.Inputs()).Add(Stim.EventPath());
    if (const TResult r = SaveTextFile(dialog.FileName.toStdString(), ListCommaText(ListCells), inputs); !r)
        ShowError(std::string(kCannotOpenListFileText) + "\n" + r.Message);
}

void TStimSumForm::CopyButtonClick() {
    const int tab = DataPageControl->currentIndex();
    // Only the score list (tab 0) and the summary (tab 2) are copied, as tab-separated text of
    // their used range; on other tabs nothing happens.
    if (tab == 0) QGuiApplication::clipboard()->setText(QString::fromStdString(TabText(ListCells, ListCells.UsedRange())));
    if (tab == 2) QGuiApplication::clipboard()->setText(QString::fromStdString(TabText(SumCells, SumCells.UsedRange())));
}

void TStimSumForm::ExtractButtonClick() {
    const std::string refused =
        ExtractOrAppendScores(Lists, SaveDialog(), this, Prompt, StartGroup->Seconds(), EndGroup->Seconds(), false);
    if (!refused.empty()) ShowError(refused);
}

void TStimSumForm::AppendButtonClick() {
    const std::string refused =
        ExtractOrAppendScores(Lists, SaveDialog(), this, Prompt, StartGroup->Seconds(), EndGroup->Seconds(), true);
    if (!refused.empty()) ShowError(refused);
}

void TStimSumForm::CorrectButtonClick() {
    bool okLow = false, okHigh = false;
    const double low = TLowEdit->text().toDouble(&okLow), high = THighEdit->text().toDouble(&okHigh);
    // Both limits are parsed before anything else, so bad input is reported even when the
    // correction would not apply.
    if (!okLow || !okHigh) {
        Prompt.Ask(kErrorTitle, "The temperature limits must be numbers", TPromptButtons::Ok);
        return;
    }
    if (StimListed) return;  // the temperature columns belong to .SCR lists
    Lists.LowTemperature = low;
    Lists.HighTemperature = high;
    // Relists with the new limits in place, then redraws.
    Lists.Relist(true);
    ShowList();
}

void TStimSumForm::SummaryButtonClick() {
    // Same condition as the Sum button's enabled state, so a stale click does nothing.
    if (!StimListed || !Stim.CanSummarize()) return;
    // Takes up the latest block size and analysis start before summarising.
    UpdateBlocks();
    if (const TResult r = Stim.Summarize(SumCells); !r) {
        // On failure the summary grid keeps its previous contents.
        Prompt.Ask(kErrorTitle, r.Message, TPromptButtons::Ok);
        return;
    }
    SumModel->SetGrid(SumCells);
    ShowList();
    // Brings the new summary into view.
    DataPageControl->setCurrentIndex(2);
}
