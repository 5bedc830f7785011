/*
 * A stay-on-top window that opens an original data (.ODF) recording through Export, shows its
 * recorded length, and lets the user set an extraction start and end and check channels. It can
 * write that range and those channels as ODF, EDF, DAT, text or RSP, append them to an ODF, or
 * write a header only. It can also drop alternate blocks from a .dat file. Every output of the
 * open recording goes through RunOutput: check the choice, pick a file, refuse or ask, then run
 * with a progress callback that pumps events and can stop the run. Because events are pumped
 * mid-run, the Busy flag set by SetBusy makes each command return early while an output runs.
 */
#include "summaries/OriginalDataListUnit.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

#include "common/Prompt.h"
#include "exports/ExportTexts.h"
#include "recording/TypeNameTable.h"
#include "widgets/FileDialog.h"

using namespace korvalin;

namespace {

QPushButton* Button(const QString& caption, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

// One day / hour / minute / second group of edits with up-downs.
QGroupBox* TimeGroup(const QString& title, const QString& name, const char* const names[4], int day, QSpinBox* out[4],
                     QWidget* parent) {
    // The day box starts at `day` and the other boxes at 0. The boxes go to out[0..3] in day,
    // hour, minute, second order, which is the order StartTime and EndTime read them in.
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    auto* grid = new QGridLayout(box);
    static const char* const captions[4] = {"Day", "Hour", "Min", "Sec"};
    static const int maxima[4] = {100, 24, 59, 59};
    for (int i = 0; i < 4; ++i) {
        auto* s = new QSpinBox(box);
        s->setObjectName(names[i]);
        s->setRange(0, maxima[i]);
        s->setValue(i == 0 ? day : 0);
        s->setMinimumWidth(64);
        grid->addWidget(new QLabel(captions[i], box), 0, i);
        grid->addWidget(s, 1, i);
        out[i] = s;
    }
    return box;
}

}  // namespace

TOriginalDataListForm::TOriginalDataListForm(QWidget* parent, IPrompt& prompt, TFileDialog& openDialog,
                                             TFileDialog& saveDialog)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), Prompt(prompt), OpenDlg(openDialog), SaveDlg(saveDialog) {
    setObjectName("OriginalDataListForm");
    setWindowTitle("Original Data ");
    BuildControls();
    resize(660, 470);
}

TOriginalDataListForm::~TOriginalDataListForm() = default;

void TOriginalDataListForm::BuildControls() {
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    root->addLayout(left, 3);

    static const char* const lengthNames[4] = {"DayEdit", "HourEdit", "MinEdit", "SecEdit"};
    static const char* const startNames[4] = {"StartEdit", "StartHourEdit", "StartMinEdit", "StartSecEdit"};
    static const char* const endNames[4] = {"EndDayEdit", "EndHourEdit", "EndMinEdit", "EndSecEdit"};
    // The length boxes are display only. They start at 1 day and are filled by OpenOriginalData.
    QGroupBox* length = TimeGroup("Original Recording Length", "LengthGroup", lengthNames, 1, Length, this);
    for (QSpinBox* s : Length) {
        s->setReadOnly(true);
        s->setButtonSymbols(QAbstractSpinBox::NoButtons);
    }
    left->addWidget(length);
    left->addWidget(TimeGroup("Extraction Start ", "StartGroup", startNames, 0, Start, this));
    left->addWidget(TimeGroup("Extraction End ", "EndGroup", endNames, 1, End, this));

    auto* types = new QGroupBox("Output File Type", this);
    types->setObjectName("OutputTypeGroup");
    auto* typeGrid = new QGridLayout(types);
    const auto radio = [&](const QString& caption, const QString& name, int row, int column) {
        auto* r = new QRadioButton(caption, types);
        r->setObjectName(name);
        typeGrid->addWidget(r, row, column);
        return r;
    };
    OdfRadio = radio("ODF File", "ODFRadioButton", 0, 0);
    DataRadio = radio("Data  File", "DataRadioButton", 0, 1);
    TextRadio = radio("Text File", "TextRadioButton", 0, 2);
    EdfRadio = radio("EDF File", "EDFRadioButton", 1, 0);
    RspRadio = radio("Special RSP File", "RSPRadioButton", 1, 1);
    // EDF is checked before the toggled handlers are connected, so no handler runs for it.
    // Append's disabled state is set explicitly below.
    EdfRadio->setChecked(true);
    RspNotice = new QLabel(types);
    RspNotice->setObjectName("RspNoticeLabel");
    RspNotice->setWordWrap(true);
    // The red notice stays hidden until ShowRspNotice has a text for it.
    RspNotice->setStyleSheet("color: #a00000");
    RspNotice->setVisible(false);
    typeGrid->addWidget(RspNotice, 2, 0, 1, 3);
    left->addWidget(types);

    Progress = new QProgressBar(this);
    Progress->setObjectName("ProgressBar");
    Progress->setRange(0, 100);
    Progress->setValue(0);
    auto* bottom = new QHBoxLayout;
    Label = new QLabel("Label", this);
    Label->setObjectName("Label");
    bottom->addWidget(Progress, 1);
    bottom->addWidget(Label);
    left->addLayout(bottom);
    left->addStretch(1);

    auto* right = new QVBoxLayout;
    root->addLayout(right, 2);
    auto* listCaption = new QLabel("Check Channels to be Extracted", this);
    right->addWidget(listCaption);
    Channels = new QListWidget(this);
    Channels->setObjectName("ChannelCheckListBox");
    right->addWidget(Channels, 1);

    auto* buttons = new QGridLayout;
    OpenBtn = Button("Open", "OpenButton", this);
    CloseBtn = Button("Close", "CloseButton", this);
    ExtractBtn = Button("Extract", "ExtractButton", this);
    AppendBtn = Button("Append", "AppendButton", this);
    HeaderBtn = Button("Header", "HeaderButton", this);
    DeleteBtn = Button("Delete", "Button2", this);
    CancelBtn = Button("Cancel", "CancelButton", this);
    buttons->addWidget(OpenBtn, 0, 0);
    buttons->addWidget(CloseBtn, 0, 1);
    buttons->addWidget(ExtractBtn, 1, 0);
    buttons->addWidget(AppendBtn, 1, 1);
    buttons->addWidget(HeaderBtn, 2, 0);
    buttons->addWidget(DeleteBtn, 2, 1);
    buttons->addWidget(CancelBtn, 3, 0, 1, 2);
    right->addLayout(buttons);
    // Open, Header and Delete stay enabled without an open file. Header then gets the "open a file
    // first" message from RunOutput.
    CloseBtn->setEnabled(false);
    ExtractBtn->setEnabled(false);
    AppendBtn->setEnabled(false);
    CancelBtn->setEnabled(false);

    connect(OpenBtn, &QPushButton::clicked, this, &TOriginalDataListForm::OpenOriginalData);
    connect(CloseBtn, &QPushButton::clicked, this, &TOriginalDataListForm::CloseOriginalData);
    connect(ExtractBtn, &QPushButton::clicked, this, &TOriginalDataListForm::ExtractSelected);
    connect(AppendBtn, &QPushButton::clicked, this, &TOriginalDataListForm::AppendToOdf);
    connect(HeaderBtn, &QPushButton::clicked, this, &TOriginalDataListForm::WriteHeaderOnly);
    connect(DeleteBtn, &QPushButton::clicked, this, &TOriginalDataListForm::DropAlternateBlocks);
    connect(CancelBtn, &QPushButton::clicked, this, &TOriginalDataListForm::CancelRun);
    // "ODF File" enables Append; "Data  File", "Text File" and "EDF File"
    // disable it; "Special RSP File" leaves it as it is.
    connect(OdfRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (on) AppendBtn->setEnabled(true);
    });
    for (QRadioButton* r : {DataRadio, TextRadio, EdfRadio})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on) AppendBtn->setEnabled(false);
        });
    // toggled fires on both check and uncheck, so leaving RSP hides the notice. itemChanged
    // re-checks the notice whenever a channel's check state changes.
    connect(RspRadio, &QRadioButton::toggled, this, &TOriginalDataListForm::ShowRspNotice);
    connect(Channels, &QListWidget::itemChanged, this, &TOriginalDataListForm::ShowRspNotice);
}

void TOriginalDataListForm::ShowRspNotice() {
    // The notice is shown only while RSP is chosen and a file is open. Exactly one channel must be
    // checked, and that channel's data type must be kDataInt16. List row i is taken as
    // ADChannels[i]; a row past the end of ADChannels gives no notice.
    const std::vector<int> checked = CheckedChannels();
    const char* text = nullptr;
    if (RspRadio->isChecked() && Export.IsOpen()) {
        const auto& channels = Export.File().ADChannels;
        if (checked.size() != 1) text = kRspOneChannel;
        else if (static_cast<std::size_t>(checked[0]) < channels.size() &&
                 channels[static_cast<std::size_t>(checked[0])].DataType != kDataInt16)
            text = kRspIntegerOnly;
    }
    RspNotice->setText(text ? text : "");
    RspNotice->setVisible(text != nullptr);
}

TExportTime TOriginalDataListForm::StartTime() const {
    // The four parts are passed as entered. Range checks happen later, in Export.CheckChoice.
    return {Start[0]->value(), Start[1]->value(), Start[2]->value(), Start[3]->value()};
}

TExportTime TOriginalDataListForm::EndTime() const {
    return {End[0]->value(), End[1]->value(), End[2]->value(), End[3]->value()};
}

std::vector<int> TOriginalDataListForm::CheckedChannels() const {
    std::vector<int> checked;
    // The result holds row indices of checked items in ascending order.
    for (int i = 0; i < Channels->count(); ++i)
        if (Channels->item(i)->checkState() == Qt::Checked) checked.push_back(i);
    return checked;
}

// ------------------------------------------------------------------ input

void TOriginalDataListForm::OpenOriginalData() {
    if (Busy) return;
    // Any open recording is closed before the dialog opens, so cancelling the dialog leaves no
    // file open.
    CloseOriginalData();
    // The open dialog's filter, extension and index are saved here and restored after the dialog,
    // whatever the choice.
    const QString filter = OpenDlg.Filter, ext = OpenDlg.DefaultExt;
    const int index = OpenDlg.FilterIndex;
    OpenDlg.Filter = "Original Data File (*.ODF)|*.ODF";
    OpenDlg.DefaultExt = "*.ODF";
    OpenDlg.FilterIndex = 1;
    const bool chosen = OpenDlg.Execute(this);
    const QString path = OpenDlg.FileName;
    OpenDlg.Filter = filter;
    OpenDlg.DefaultExt = ext;
    OpenDlg.FilterIndex = index;
    if (!chosen) return;

    // The title is set before the open is tried.
    setWindowTitle("Original Data - " + path);
    if (TResult r = Export.Open(path.toStdString()); !r) {
        Prompt.Ask(kErrorTitleLower, r.Message, TPromptButtons::Ok);
        return;
    }
    const TExportTime length = Export.RecordedLength();
    const std::int64_t parts[4] = {length.Days, length.Hours, length.Minutes, length.Seconds};
    for (int i = 0; i < 4; ++i) {
        // Each length maximum is raised to fit, so a value beyond the default range (for example
        // 150 days) is shown rather than clamped.
        Length[i]->setMaximum(std::max<int>(Length[i]->maximum(), static_cast<int>(parts[i])));
        Length[i]->setValue(static_cast<int>(parts[i]));
    }
    // The end day's maximum is the recorded days, capped at 100. For a 3 d 5 h recording, End
    // allows at most 3 days and is set to 3 d 5 h. Past 100 days, the day box holds 100.
    End[0]->setMaximum(static_cast<int>(std::min<std::int64_t>(length.Days, 100)));
    for (int i = 0; i < 4; ++i) End[i]->setValue(static_cast<int>(parts[i]));
    // The channel list is rebuilt with every channel unchecked on each open.
    Channels->clear();
    for (const std::string& name : Export.ChannelTypeNames()) {
        auto* item = new QListWidgetItem(QString::fromStdString(name), Channels);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    CloseBtn->setEnabled(true);
    ExtractBtn->setEnabled(true);
    // Append follows the radio choice, since only ODF enables it.
    AppendBtn->setEnabled(OdfRadio->isChecked());
    ShowRspNotice();
}

void TOriginalDataListForm::CloseOriginalData() {
    // This does nothing while an output runs or when no file is open. It can therefore be called
    // unconditionally from OpenOriginalData.
    if (Busy || !Export.IsOpen()) return;
    Export.Close();
    setWindowTitle("Original Data");
    CloseBtn->setEnabled(false);
    ExtractBtn->setEnabled(false);
    AppendBtn->setEnabled(false);
    ShowRspNotice();
}

// ---------------------------------------------------------------- outputs

bool TOriginalDataListForm::ChooseOutput(const QString& defaultExt, const QString& filter, const QString& name,
                                         QString& path, bool append) {
    // The save dialog's settings are overwritten for each output and not restored.
    SaveDlg.DefaultExt = defaultExt;
    SaveDlg.Filter = filter;
    SaveDlg.FilterIndex = 1;
    SaveDlg.FileName = name;
    // An append does not replace the file: the dialog does not ask to, the
    // window asks what it does instead.
    if (!(append ? SaveDlg.ExecuteToAppend(this, kAppendTitle) : SaveDlg.Execute(this))) return false;
    path = SaveDlg.FileName;
    return true;
}

void TOriginalDataListForm::ExtractSelected() {
    // Radio buttons sharing a parent are exclusive, and EDF starts checked, so one branch always
    // runs.
    if (OdfRadio->isChecked()) RunOutput(TOutputKind::Odf);
    else if (EdfRadio->isChecked()) RunOutput(TOutputKind::Edf);
    else if (DataRadio->isChecked()) RunOutput(TOutputKind::Dat);
    else if (TextRadio->isChecked()) RunOutput(TOutputKind::Text);
    else if (RspRadio->isChecked()) RunOutput(TOutputKind::Rsp);
}

void TOriginalDataListForm::AppendToOdf() { RunOutput(TOutputKind::Append); }

void TOriginalDataListForm::WriteHeaderOnly() { RunOutput(TOutputKind::Header); }

void TOriginalDataListForm::RunOutput(TOutputKind kind) {
    // RunOutput goes in this order: refuse while busy or without a file, validate, choose a file,
    // refuse or ask, run, then report and reset the buttons.
    if (Busy) return;
    if (!Export.IsOpen()) {
        Prompt.Ask(kErrorTitleLower, "Open an original data file first.", TPromptButtons::Ok);
        return;
    }
    const TExportTime from = StartTime(), to = EndTime();
    const std::vector<int> channels = CheckedChannels();
    // What cannot be written is said before a file is named.
    if (TResult r = Export.CheckChoice(kind, &from, &to, channels); !r) {
        Prompt.Ask(kErrorTitleLower, r.Message, TPromptButtons::Ok);
        return;
    }
    const QString base = QString::fromStdString(Export.OutputBase());
    QString path;
    bool chosen = false;
    switch (kind) {
        case TOutputKind::Odf:
        // Header uses the ODF filter. ODF, Header, Append and DAT default to the bare base name,
        // while EDF, Text and RSP append an extension.
        case TOutputKind::Header: chosen = ChooseOutput("*.ODF", "ODF File (*.ODF)|*.ODF", base, path); break;
        case TOutputKind::Append: chosen = ChooseOutput("*.ODF", "ODF File (*.ODF)|*.ODF", base, path, true); break;
        case TOutputKind::Edf: chosen = ChooseOutput("*.EDF", "EDF File (*.EDF)|*.EDF", base + ".EDF", path); break;
        case TOutputKind::Dat: chosen = ChooseOutput("*.Dat", "DAT File (*.DAT)|*.DAT", base, path); break;
        case TOutputKind::Text: chosen = ChooseOutput("*.TXT", "Text File (*.TXT)|*.TXT", base + ".TXT", path); break;
        case TOutputKind::Rsp: chosen = ChooseOutput("*.DAT", "Text File (*.DAT)|*.DAT", base + ".DAT", path); break;
    }
    if (!chosen) return;

    const std::string out = path.toStdString();
    // An append to a recording is asked about; a new recording where a
    // recording (or files of one) of that name lie is a re-record: asked,
    // naming what is replaced and what is moved aside; with OK the earlier
    // files are moved aside once the new one is whole. A recording open in
    // a Score window is refused before it is asked about.
    const TOutputQuestion said = Export.QuestionBefore(kind, out, from, to, channels);
    // The Refusal result is false when the output must not go ahead.
    if (!said.Refusal) {
        Prompt.Ask(kErrorTitleLower, said.Refusal.Message, TPromptButtons::Ok);
        return;
    }
    // Cancelling here returns before the progress bar or busy state changes.
    if (!said.Question.empty() && Prompt.Ask(kMessageTitle, said.Question, TPromptButtons::OkCancel) != TPromptAnswer::Ok)
        return;
    // The replace flag reaches only the ODF, Append and Header writers.
    const bool replace = said.Replace;
    // The callback ignores the message text and reports only the fraction.
    const TProgressCallback progress = [this](double fraction, const std::string&) { return OnProgress(fraction); };
    Progress->setValue(0);
    // SetBusy also clears CancelRequested, so a cancel from an earlier run does not stop this one.
    SetBusy(true);
    TExportResult r;
    switch (kind) {
        case TOutputKind::Odf: r = Export.ExtractToOdf(out, from, to, channels, progress, replace); break;
        case TOutputKind::Append: r = Export.AppendToOdf(out, from, to, channels, progress, replace); break;
        case TOutputKind::Header: r = Export.WriteHeaderOnly(out, channels, replace); break;
        case TOutputKind::Edf: r = Export.ExtractToEdf(out, from, to, channels, progress); break;
        case TOutputKind::Dat: r = Export.ExtractToDat(out, from, to, channels, progress); break;
        case TOutputKind::Text: r = Export.ExtractToText(out, from, to, channels, progress); break;
        case TOutputKind::Rsp: r = Export.ExtractToRsp(out, from, to, channels, progress); break;
    }
    SetBusy(false);
    // The EDF flag only decides whether the written channel count is shown in Label.
    Report(r, kind == TOutputKind::Edf);
    // Close, Extract and, with ODF chosen, Append are re-enabled according to whether a recording
    // is still open.
    SetButtonsAfterOutput();
}

void TOriginalDataListForm::DropAlternateBlocks() {
    // This works on any two files chosen here, whether or not a recording is open. The save dialog
    // keeps whatever settings the last output gave it.
    if (Busy) return;
    OpenDlg.Filter = "Original Data File (*.dat)|*.dat";
    OpenDlg.DefaultExt = "*.dat";
    OpenDlg.FilterIndex = 1;
    if (!OpenDlg.Execute(this)) return;
    const std::string in = OpenDlg.FileName.toStdString();
    if (!SaveDlg.Execute(this)) return;
    const std::string out = SaveDlg.FileName.toStdString();
    Progress->setValue(0);
    SetBusy(true);
    const TExportResult r = TOriginalDataExport::DropAlternateBlocks(
        in, out, [this](double fraction, const std::string&) { return OnProgress(fraction); });
    SetBusy(false);
    Report(r, false);
}

bool TOriginalDataListForm::OnProgress(double fraction) {
    // The fraction is scaled to thousandths. The 1e-7 keeps floor from losing a step on values
    // such as 0.289 * 1000, which evaluates just below 289.
    const auto done = static_cast<std::int64_t>(std::floor(fraction * 1000.0 + 1e-7));
    // A negative percent leaves the bar unchanged.
    if (const int percent = ExportProgressPercent(done, 1000); percent >= 0) Progress->setValue(percent);
    // Pumping events keeps the window responsive and lets a cancel request arrive mid-run.
    // Returning false asks the export to stop.
    QCoreApplication::processEvents();
    return !CancelRequested;
}

void TOriginalDataListForm::Report(const TExportResult& r, bool edf) {
    if (!r.Ok) {
        // A cancelled run is shown as a message, and any other failure as an error. No further
        // prompts follow either.
        Prompt.Ask(r.Cancelled ? kMessageTitle : kErrorTitleLower, r.Message, TPromptButtons::Ok);
        return;
    }
    if (edf) Label->setText(QString::number(r.Channels));
    if (!r.Notice.empty()) Prompt.Ask(kMessageTitle, r.Notice, TPromptButtons::Ok);
    // A notice, if there is one, comes before the final "finished" prompt. The answer to that
    // prompt is not used.
    Prompt.Ask(kMessageTitle, kExtractionFinished, TPromptButtons::OkCancel);
}

void TOriginalDataListForm::SetButtonsAfterOutput() {
    const bool open = Export.IsOpen();
    CloseBtn->setEnabled(open);
    ExtractBtn->setEnabled(open);
    // Append is left alone unless ODF is chosen, matching the radio handlers.
    if (OdfRadio->isChecked()) AppendBtn->setEnabled(open);
}

void TOriginalDataListForm::SetBusy(bool busy) {
    Busy = busy;
    // Both starting and ending a run clear any pending cancel request.
    CancelRequested = false;
    // The other buttons stay as they are; each command does nothing while an output runs.
    CancelBtn->setEnabled(busy);
}
