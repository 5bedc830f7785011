/*
 * Shows a TRecordSetup as editable widgets and sends every edit back through it. The page has a
 * subject grid with one column per subject, a one-row grid of channel-type codes, a channel grid
 * with one row per channel, and a form that mirrors Setup.Editor. RefreshGrids copies the whole
 * setup into the widgets. Each button calls one TRecordSetup method and, only when that method
 * reports success, refreshes the widgets and emits a signal. ReadEditor and ShowEditor move the
 * form's text to and from Setup.Editor, so ReadEditor must run before any setup call that uses the
 * typed values. While the page writes to the grids, Filling is true, and the cell-click handlers
 * return without acting.
 */
#include "recording/DaqConfigurationPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/Prompt.h"
#include "acquisition/RecordSetup.h"
#include "widgets/FixedTextValidator.h"

namespace korvalin::gui {

namespace {

// Column 0 holds the row headings, so columns 1 to 32 can show up to 32 subjects, which matches
// the largest "Set" button.
constexpr int kSubjectColumns = 33;
// The channel grid has a fixed 64 rows, and FillChannelGrid never writes past them.
constexpr int kChannelRows = 64;

QString Q(const std::string& s) { return QString::fromUtf8(s.c_str()); }
// The view is not guaranteed to end in a null, so its size is passed explicitly.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// Creates the item on the first write with no editable flag, and skips setText when the text is
// unchanged, so a full refresh leaves equal cells alone.
void SetCell(QTableWidget* grid, int row, int column, const QString& text) {
    QTableWidgetItem* item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid->setItem(row, column, item);
    }
    if (item->text() != text) item->setText(text);
}

// With a matching item the box selects it. An editable box shows unlisted text as edit text. A
// non-editable box with no match keeps its current index.
void SetComboText(QComboBox* box, const QString& text) {
    const int i = box->findText(text);
    if (i >= 0)
        box->setCurrentIndex(i);
    else if (box->isEditable())
        box->setEditText(text);
}

// Rebuilds the item list but keeps the text shown before. For example, if "1000" was shown and is
// still in the new list, it stays selected. If it has gone, an editable box still shows it as
// typed text.
void FillCombo(QComboBox* box, const std::vector<std::string>& items) {
    const QString current = box->currentText();
    box->clear();
    for (const auto& s : items) box->addItem(Q(s));
    SetComboText(box, current);
}

// Every grid is read-only and single-selection with 20-pixel rows, and the fixed heights computed
// below rely on that row height.
QTableWidget* NewGrid(int rows, int columns, QWidget* parent) {
    auto* grid = new QTableWidget(rows, columns, parent);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->verticalHeader()->setMinimumSectionSize(18);
    return grid;
}

}  // namespace

// The left side (subject box above the channel list) gets three parts of the width and the editor
// gets one. RefreshGrids runs only after all three builders, because it writes into widgets from
// each of them.
TDaqConfigurationPage::TDaqConfigurationPage(TRecordSetup& setup, IPrompt& prompt, QWidget* parent)
    : QWidget(parent), Setup(setup), Prompt(prompt) {
    setObjectName("ConfigurationPage");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(BuildSubjectBox());
    left->addWidget(BuildChannelList(), 1);
    layout->addLayout(left, 3);
    layout->addWidget(BuildEditor(), 1);
    RefreshGrids();
    // Columns are sized once, to the content of the first fill; later refreshes keep those widths.
    ChannelGrid->resizeColumnsToContents();
}

// ------------------------------------------------------------------ building

QWidget* TDaqConfigurationPage::BuildSubjectBox() {
    SubjectGroup = new QGroupBox(this);
    auto* box = new QVBoxLayout(SubjectGroup);

    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton("Add Subject", SubjectGroup);
    auto* del = new QPushButton("Delete Subject", SubjectGroup);
    connect(add, &QPushButton::clicked, this, &TDaqConfigurationPage::AddSubjectClick);
    connect(del, &QPushButton::clicked, this, &TDaqConfigurationPage::DeleteSubjectClick);
    buttons->addWidget(add);
    buttons->addWidget(del);
    // Each "Set n" button passes its own captured count to SetSubjects.
    for (int n : {8, 16, 24, 32}) {
        auto* set = new QPushButton(QString("Set %1").arg(n), SubjectGroup);
        set->setObjectName(QString("Set%1Button").arg(n));
        set->setMaximumWidth(64);
        connect(set, &QPushButton::clicked, this, [this, n] { SetSubjects(n); });
        buttons->addWidget(set);
    }
    buttons->addStretch();
    buttons->addWidget(new QLabel("Subject", SubjectGroup));
    SubjectText = new QLineEdit(SubjectGroup);
    SubjectText->setReadOnly(true);
    SubjectText->setMaximumWidth(40);
    buttons->addWidget(SubjectText);
    buttons->addWidget(new QLabel("Channels", SubjectGroup));
    ChannelCountText = new QLineEdit(SubjectGroup);
    ChannelCountText->setReadOnly(true);
    ChannelCountText->setMaximumWidth(40);
    buttons->addWidget(ChannelCountText);
    box->addLayout(buttons);

    SubjectGrid = NewGrid(2, kSubjectColumns, SubjectGroup);
    SubjectGrid->setObjectName("SubjectChSG");
    SubjectGrid->horizontalHeader()->hide();
    SubjectGrid->verticalHeader()->hide();
    SubjectGrid->horizontalHeader()->setDefaultSectionSize(30);
    SubjectGrid->setColumnWidth(0, 72);
    SubjectGrid->setSelectionBehavior(QAbstractItemView::SelectColumns);
    // Fixed at two 20-pixel rows, the frame on both sides and 18 pixels more.
    SubjectGrid->setFixedHeight(2 * 20 + 2 * SubjectGrid->frameWidth() + 18);
    // Both rows describe the same subject, so only the column is passed on.
    connect(SubjectGrid, &QTableWidget::cellClicked, this,
            [this](int, int column) { SubjectCellClick(column); });
    box->addWidget(SubjectGrid);

    auto* types = new QHBoxLayout;
    types->addWidget(new QLabel("Channel type", SubjectGroup));
    TypeGrid = NewGrid(1, kChannelTypeCount, SubjectGroup);
    TypeGrid->setObjectName("ChTypeSelectionSG");
    TypeGrid->horizontalHeader()->hide();
    TypeGrid->verticalHeader()->hide();
    TypeGrid->horizontalHeader()->setDefaultSectionSize(40);
    TypeGrid->setFixedHeight(20 + 2 * TypeGrid->frameWidth());
    // The width is exactly the type columns plus the frame, so the scroll bars are switched off.
    TypeGrid->setFixedWidth(40 * kChannelTypeCount + 2 * TypeGrid->frameWidth());
    TypeGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TypeGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(TypeGrid, &QTableWidget::cellClicked, this, [this](int, int column) { TypeCellClick(column); });
    types->addWidget(TypeGrid);
    AddChannel = new QPushButton("Add Ch", SubjectGroup);
    AddChannel->setObjectName("AddChannelButton");
    connect(AddChannel, &QPushButton::clicked, this, &TDaqConfigurationPage::AddChannelClick);
    auto* delChannel = new QPushButton("Delete Ch", SubjectGroup);
    connect(delChannel, &QPushButton::clicked, this, &TDaqConfigurationPage::DeleteChannelClick);
    types->addWidget(AddChannel);
    types->addWidget(delChannel);
    types->addStretch();
    box->addLayout(types);

    auto* tools = new QHBoxLayout;
    tools->addWidget(new QLabel(TRecordSetup::FrequencyBaseCaption, SubjectGroup));
    FrequencyBase = new QComboBox(SubjectGroup);
    FrequencyBase->setObjectName("FrequencyBaseList");
    // The item order follows TRecordSetup::FrequencyBaseItems, so the setup's FrequencyBaseItem
    // index can be applied directly in RefreshGrids.
    for (auto item : TRecordSetup::FrequencyBaseItems) FrequencyBase->addItem(Q(item));
    // QComboBox::activated fires only on a user's choice, so the setCurrentIndex calls in
    // RefreshGrids and FrequencyBaseSelected do not re-enter this handler.
    connect(FrequencyBase, &QComboBox::activated, this, &TDaqConfigurationPage::FrequencyBaseSelected);
    tools->addWidget(FrequencyBase);
    SetAsDefault = new QPushButton("Set As Default", SubjectGroup);
    SetAsDefault->setObjectName("SetAsDefaultButton");
    connect(SetAsDefault, &QPushButton::clicked, this, &TDaqConfigurationPage::SetAsDefaultClick);
    tools->addWidget(SetAsDefault);
    tools->addSpacing(16);
    // "SD" opens the protocol window once the main window connects it; the
    // video comes later: its button is shown, not yet available.
    SD = new QPushButton("SD", SubjectGroup);
    SD->setObjectName("SDButton");
    SD->setEnabled(false);
    Video = new QPushButton("Video", SubjectGroup);
    Video->setObjectName("VideoButton");
    Video->setEnabled(false);
    Video->setToolTip("Video recording is not built yet");
    for (QPushButton* b : {SD, Video}) {
        b->setMaximumWidth(52);
        tools->addWidget(b);
    }
    TestBox = new QCheckBox("Test", SubjectGroup);
    TestBox->setObjectName("TestCheckBox");
    // The box and the visibility of the state buttons both start from the setup's stored flag.
    TestBox->setChecked(Setup.TestBoxChecked());
    connect(TestBox, &QCheckBox::clicked, this, &TDaqConfigurationPage::TestBoxClick);
    tools->addWidget(TestBox);
    TestChoices = new QWidget(SubjectGroup);
    TestChoices->setObjectName("TestPanel");
    auto* choices = new QHBoxLayout(TestChoices);
    choices->setContentsMargins(0, 0, 0, 0);
    TestStates = new QButtonGroup(TestChoices);
    for (int k = 0; k < static_cast<int>(TRecordSetup::TestStateCaptions.size()); ++k) {
        auto* b = new QRadioButton(Q(TRecordSetup::TestStateCaptions[static_cast<std::size_t>(k)]), TestChoices);
        b->setObjectName(QString("%1RadioButton").arg(Q(TRecordSetup::TestStateCaptions[static_cast<std::size_t>(k)])));
        // Button ids start at 1 (the first caption gets id 1). TestStateClick receives that id as
        // the state, and TestStateButton looks buttons up by the same id.
        TestStates->addButton(b, k + 1);
        choices->addWidget(b);
    }
    connect(TestStates, &QButtonGroup::idClicked, this, &TDaqConfigurationPage::TestStateClick);
    TestChoices->setVisible(Setup.TestBoxChecked());
    tools->addWidget(TestChoices);
    tools->addStretch();
    box->addLayout(tools);
    // Stays empty until SetBoardBox puts a widget into it.
    BoardRow = new QHBoxLayout;
    box->addLayout(BoardRow);
    return SubjectGroup;
}

// Deletes the previous board widget before storing the new one, and deleting a null pointer does
// nothing. Passing null just removes the current board.
void TDaqConfigurationPage::SetBoardBox(QWidget* box) {
    delete Board;
    Board = box;
    if (box) BoardRow->addWidget(box);
}

QWidget* TDaqConfigurationPage::BuildChannelList() {
    auto* panel = new QWidget(this);
    auto* box = new QVBoxLayout(panel);
    box->setContentsMargins(0, 0, 0, 0);
    ChannelListCaption = new QLabel(panel);
    ChannelListCaption->setObjectName("ChannelListCaption");
    box->addWidget(ChannelListCaption);
    ChannelGrid = NewGrid(kChannelRows, static_cast<int>(TRecordSetup::ChannelGridHeaders.size()), panel);
    ChannelGrid->setObjectName("ADConfigSG");
    QStringList headers;
    for (auto h : TRecordSetup::ChannelGridHeaders) headers << Q(h);
    ChannelGrid->setHorizontalHeaderLabels(headers);
    ChannelGrid->verticalHeader()->hide();
    ChannelGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ChannelGrid->horizontalHeader()->setDefaultSectionSize(62);
    // Columns are 62 pixels wide by default, except column 15, which gets 110.
    ChannelGrid->setColumnWidth(15, 110);
    connect(ChannelGrid, &QTableWidget::cellClicked, this, [this](int row, int) { ChannelCellClick(row); });
    box->addWidget(ChannelGrid, 1);
    return panel;
}

QWidget* TDaqConfigurationPage::BuildEditor() {
    EditorGroup = new QGroupBox(this);
    EditorGroup->setObjectName("ChannelEditor");
    auto* form = new QGridLayout(EditorGroup);
    int row = 0;
    // Puts the caption in column 0. The first widget spans columns 1 and 2 when there is no second
    // widget. The label is returned so ShowEditor can rename the Input and Output captions.
    auto addRow = [&](const QString& caption, QWidget* a, QWidget* b = nullptr) {
        auto* label = new QLabel(caption, EditorGroup);
        form->addWidget(label, row, 0);
        form->addWidget(a, row, 1, 1, b ? 1 : 2);
        if (b) form->addWidget(b, row, 2);
        ++row;
        return label;
    };
    Type = new QComboBox(EditorGroup);
    // Type items follow the order of Setup.ChannelTypes(), and Editor.TypeIndex indexes into this
    // list.
    for (const auto& t : Setup.ChannelTypes()) Type->addItem(Q(t.Code));
    connect(Type, &QComboBox::activated, this, &TDaqConfigurationPage::EditorTypeSelected);
    addRow("Type", Type);
    Name = new QLineEdit(EditorGroup);
    Name->setObjectName("NameEdit");
    LimitToFixedText(Name, static_cast<int>(kChannelTextChars));
    addRow("Name", Name);
    InputUnit = new QLabel(EditorGroup);
    addRow("Input Unit", InputUnit);
    InLow = new QLineEdit(EditorGroup);
    InHigh = new QLineEdit(EditorGroup);
    InputLabel = addRow("Input", InLow, InHigh);
    OutLow = new QLineEdit(EditorGroup);
    OutHigh = new QLineEdit(EditorGroup);
    OutputLabel = addRow("Output", OutLow, OutHigh);
    Slope = new QLineEdit(EditorGroup);
    // The slope is never typed in; it is shown again after a successful Set This Channel or Set
    // All.
    Slope->setReadOnly(true);
    addRow("Slope", Slope);
    Range = new QComboBox(EditorGroup);
    for (int i = 0; i < kRangeItemCount; ++i) Range->addItem(Q(RangeCaption(i)));
    addRow("AI Range", Range);
    Rate = new QComboBox(EditorGroup);
    // Rate is editable so a rate missing from RateItems can still be typed and shown by
    // SetComboText.
    Rate->setEditable(true);
    addRow("Rate (Hz)", Rate);
    Port = new QComboBox(EditorGroup);
    Port->setEditable(true);
    // Offers ports 0 to kMaxADInputs - 1, and the box is editable.
    for (int p = 0; p < kMaxADInputs; ++p) Port->addItem(QString::number(p));
    addRow("AD Port", Port);
    OnlineFFT = new QCheckBox("Online FFT", EditorGroup);
    ShowBox = new QCheckBox("Show", EditorGroup);
    ShowBox->setObjectName("ShowCheckBox");
    ShowBox->setToolTip("The channel is shown in the Score window");
    form->addWidget(OnlineFFT, row, 1);
    // Both check boxes share one row, so the row counter moves on only after the second one.
    form->addWidget(ShowBox, row++, 2);
    FFTSize = new QComboBox(EditorGroup);
    FFTSize->setEditable(true);
    for (const auto& s : FFTSizeItems()) FFTSize->addItem(Q(s));
    addRow("FFT Size", FFTSize);
    FFTLow = new QLineEdit(EditorGroup);
    FFTHigh = new QLineEdit(EditorGroup);
    addRow("FFT Range (Hz)", FFTLow, FFTHigh);
    Window = new QComboBox(EditorGroup);
    for (const auto& w : FFTWindowItems()) Window->addItem(Q(w));
    addRow("Window", Window);
    ShowScale = new QLineEdit(EditorGroup);
    addRow("Show Scale", ShowScale);
    SetThis = new QPushButton("Set This Channel", EditorGroup);
    SetThis->setObjectName("SetThisChannelButton");
    connect(SetThis, &QPushButton::clicked, this, &TDaqConfigurationPage::SetThisChannelClick);
    form->addWidget(SetThis, row++, 0, 1, 3);
    SetAll = new QPushButton(EditorGroup);
    SetAll->setObjectName("SetAllButton");
    connect(SetAll, &QPushButton::clicked, this, &TDaqConfigurationPage::SetAllClick);
    form->addWidget(SetAll, row++, 0, 1, 3);
    // The stretch below the last row keeps the form packed at the top.
    form->setRowStretch(row, 1);
    return EditorGroup;
}

// ------------------------------------------------------------------ showing

void TDaqConfigurationPage::RefreshGrids() {
    // Filling stays true while the subject grid and combo boxes are written, so cell clicks in
    // this span are ignored.
    Filling = true;
    const auto& subjects = Setup.Subjects();
    const int n = Setup.SubjectCount();
    SubjectGroup->setTitle(Q(Setup.SubjectBoxCaption()));
    SetCell(SubjectGrid, 0, 0, Q(TRecordSetup::SubjectGridHeaders[0]));
    SetCell(SubjectGrid, 1, 0, Q(TRecordSetup::SubjectGridHeaders[1]));
    // Column c shows subject c - 1. With three subjects, columns 1 to 3 show 1, 2, 3 and their AD
    // counts, and columns 4 to 32 are blanked.
    for (int c = 1; c < kSubjectColumns; ++c) {
        const bool used = c <= n;
        SetCell(SubjectGrid, 0, c, used ? QString::number(c) : QString());
        SetCell(SubjectGrid, 1, c,
                used ? QString::number(subjects[static_cast<std::size_t>(c - 1)].Info.ADCount) : QString());
    }
    const int item = Setup.FrequencyBaseItem();
    // A negative item leaves the box as it is.
    if (item >= 0) FrequencyBase->setCurrentIndex(item);
    FillCombo(Rate, Setup.RateItems());
    // Subjects are shown counting from 1.
    SubjectText->setText(QString::number(Setup.CurrentSubject() + 1));
    ChannelCountText->setText(
        n > 0 ? QString::number(subjects[static_cast<std::size_t>(Setup.CurrentSubject())].Info.ADCount) : QString());
    for (int t = 0; t < kChannelTypeCount; ++t)
        SetCell(TypeGrid, 0, t, Q(Setup.ChannelTypes()[static_cast<std::size_t>(t)].Code));
    const std::string addCaption = Setup.AddChannelCaption();
    AddChannel->setText(addCaption.empty() ? QString("Add Ch") : Q(addCaption));
    ChannelListCaption->setText(Q(Setup.ChannelListCaption()));
    // Filling is cleared first because FillChannelGrid sets and clears its own flag. After that,
    // Setup.ShowChannel runs before ShowEditor reads Setup.Editor, and the row is selected last.
    Filling = false;
    FillChannelGrid();
    Setup.ShowChannel(Setup.CurrentSubject(), Setup.CurrentChannel());
    ShowEditor();
    SelectCurrentRow();
}

// Rows past the setup's rows are blanked in every column, so text from a deleted channel does not
// remain. Within a filled row, cells past that row's cell count keep their old text.
void TDaqConfigurationPage::FillChannelGrid() {
    Filling = true;
    const auto rows = Setup.ChannelRows();
    for (int r = 0; r < kChannelRows; ++r) {
        if (r < static_cast<int>(rows.size())) {
            const auto& cells = rows[static_cast<std::size_t>(r)].Cells;
            for (int c = 0; c < static_cast<int>(cells.size()); ++c)
                SetCell(ChannelGrid, r, c, Q(cells[static_cast<std::size_t>(c)]));
        } else {
            for (int c = 0; c < ChannelGrid->columnCount(); ++c) SetCell(ChannelGrid, r, c, QString());
        }
    }
    Filling = false;
}

// The grid row comes from the number in the row's first cell, not from the subject and channel.
// std::stoi throws if that cell does not hold a number.
void TDaqConfigurationPage::WriteChannelRow(int subject, int channel) {
    const TChannelGridRow row = Setup.ChannelRow(subject, channel);
    const int r = std::stoi(row.Cells[0]);
    for (int c = 0; c < static_cast<int>(row.Cells.size()); ++c)
        SetCell(ChannelGrid, r, c, Q(row.Cells[static_cast<std::size_t>(c)]));
}

// Selection happens only when subjects exist. The subject grid's current column is subject + 1
// because column 0 holds the headings.
void TDaqConfigurationPage::SelectCurrentRow() {
    Filling = true;
    if (Setup.SubjectCount() > 0) {
        ChannelGrid->selectRow(Setup.CurrentChannelRow());
        SubjectGrid->setCurrentCell(0, Setup.CurrentSubject() + 1);
    }
    SubjectText->setText(QString::number(Setup.CurrentSubject() + 1));
    if (Setup.SubjectCount() > 0)
        ChannelCountText->setText(
            QString::number(Setup.Subjects()[static_cast<std::size_t>(Setup.CurrentSubject())].Info.ADCount));
    Filling = false;
}

// Repeats the last three steps of RefreshGrids without rewriting the grids.
void TDaqConfigurationPage::ShowSelection() {
    Setup.ShowChannel(Setup.CurrentSubject(), Setup.CurrentChannel());
    ShowEditor();
    SelectCurrentRow();
}

// An out-of-range RangeItem falls back to item 0; for example, -1 selects the first range. Empty
// captions fall back to "Input", "Output" and "Set All Chs".
void TDaqConfigurationPage::ShowEditor() {
    const TChannelEditor& e = Setup.Editor;
    EditorGroup->setTitle(Q(e.BoxCaption));
    Type->setCurrentIndex(e.TypeIndex);
    Name->setText(Q(e.Name));
    InputUnit->setText(Q(e.InputUnit));
    InputLabel->setText(e.InputLabel.empty() ? QString("Input") : Q(e.InputLabel));
    OutputLabel->setText(e.OutputLabel.empty() ? QString("Output") : Q(e.OutputLabel));
    InLow->setText(Q(e.InLow));
    InHigh->setText(Q(e.InHigh));
    OutLow->setText(Q(e.OutLow));
    OutHigh->setText(Q(e.OutHigh));
    Slope->setText(Q(e.Slope));
    Range->setCurrentIndex(e.RangeItem >= 0 && e.RangeItem < kRangeItemCount ? e.RangeItem : 0);
    SetComboText(Rate, Q(e.Rate));
    SetComboText(Port, Q(e.Port));
    OnlineFFT->setChecked(e.OnlineFFT);
    ShowBox->setChecked(e.Show);
    SetComboText(FFTSize, Q(e.FFTSize));
    FFTLow->setText(Q(e.FFTLow));
    FFTHigh->setText(Q(e.FFTHigh));
    SetComboText(Window, Q(e.WindowName));
    ShowScale->setText(Q(e.ShowScale));
    SetAll->setText(e.SetAllCaption.empty() ? QString("Set All Chs") : Q(e.SetAllCaption));
}

// Copies the form into Setup.Editor as raw text and indexes, leaving all parsing to the setup.
// Slope, input unit and captions are display-only and are not read back.
void TDaqConfigurationPage::ReadEditor() {
    TChannelEditor& e = Setup.Editor;
    e.TypeIndex = Type->currentIndex();
    e.Name = Name->text().toStdString();
    e.RangeItem = Range->currentIndex();
    e.InLow = InLow->text().toStdString();
    e.InHigh = InHigh->text().toStdString();
    e.OutLow = OutLow->text().toStdString();
    e.OutHigh = OutHigh->text().toStdString();
    e.Rate = Rate->currentText().toStdString();
    e.Port = Port->currentText().toStdString();
    e.OnlineFFT = OnlineFFT->isChecked();
    e.Show = ShowBox->isChecked();
    e.FFTSize = FFTSize->currentText().toStdString();
    e.FFTLow = FFTLow->text().toStdString();
    e.FFTHigh = FFTHigh->text().toStdString();
    e.WindowName = Window->currentText().toStdString();
    e.ShowScale = ShowScale->text().toStdString();
}

// ------------------------------------------------------------------ actions

void TDaqConfigurationPage::AfterSubjectChange() {
    RefreshGrids();
    emit SubjectsChanged();
}

// Each structural action below follows this pattern: a false result means nothing changed, so
// there is no refresh and no signal.
void TDaqConfigurationPage::SetSubjects(int count) {
    if (Setup.SetSubjects(count)) AfterSubjectChange();
}

void TDaqConfigurationPage::AddSubjectClick() {
    if (Setup.AddSubject()) AfterSubjectChange();
}

void TDaqConfigurationPage::DeleteSubjectClick() {
    if (Setup.DeleteSubject()) AfterSubjectChange();
}

void TDaqConfigurationPage::AddChannelClick() {
    if (Setup.AddChannel()) AfterSubjectChange();
}

void TDaqConfigurationPage::DeleteChannelClick() {
    if (Setup.DeleteChannel()) AfterSubjectChange();
}

void TDaqConfigurationPage::SubjectCellClick(int column) {
    if (Filling) return;
    // Column 0 holds the headings: no subject.
    if (column < 1 || column > Setup.SubjectCount()) return;
    if (!Setup.SelectSubject(column - 1)) return;
    ShowEditor();
    SelectCurrentRow();
    // A selection emits SelectionChanged but does not refill the grids.
    emit SelectionChanged();
}

void TDaqConfigurationPage::ChannelCellClick(int row) {
    if (Filling) return;
    // The setup decides which row maps to which channel and whether a row can be chosen.
    if (!Setup.SelectChannelRow(row)) return;
    ShowEditor();
    SelectCurrentRow();
    emit SelectionChanged();
}

// Has no Filling check; it changes only the Add button's caption and the editor, leaves the grids
// alone and emits nothing.
void TDaqConfigurationPage::TypeCellClick(int column) {
    if (!Setup.SelectAddType(column)) return;
    AddChannel->setText(Q(Setup.AddChannelCaption()));
    ShowEditor();
}

void TDaqConfigurationPage::EditorTypeSelected(int type) {
    // The typed values are saved into Setup.Editor first, so changing the type does not drop them
    // before the form is shown again.
    ReadEditor();
    Setup.SelectEditorType(type);
    ShowEditor();
}

// On failure, the setup's message is shown and neither the grid nor the slope changes. On success,
// only this channel's row and the slope are rewritten.
bool TDaqConfigurationPage::SetThisChannelClick() {
    ReadEditor();
    const TResult r = Setup.SetThisChannel();
    if (!r) {
        Prompt.Notify(kErrorTitle, r.Message);
        return false;
    }
    WriteChannelRow(Setup.CurrentSubject(), Setup.CurrentChannel());
    Slope->setText(Q(Setup.Editor.Slope));
    return true;
}

bool TDaqConfigurationPage::SetAllClick() {
    ReadEditor();
    const TResult r = Setup.SetAllOfType();
    if (!r) {
        Prompt.Notify(kErrorTitle, r.Message);
        return false;
    }
    // The whole grid is refilled because setting all channels of a type can change any number of
    // rows.
    FillChannelGrid();
    Slope->setText(Q(Setup.Editor.Slope));
    return true;
}

void TDaqConfigurationPage::SetAsDefaultClick() {
    // The setup receives the index shown in the box, and RefreshGrids then shows whatever the
    // setup keeps.
    Setup.SetFrequencyBaseAsDefault(FrequencyBase->currentIndex());
    RefreshGrids();
}

void TDaqConfigurationPage::TestBoxClick(bool checked) {
    Setup.SetTestBoxChecked(checked);
    // The method can also be called from code with a value the box does not show yet, so the box
    // is brought into line.
    if (TestBox->isChecked() != checked) TestBox->setChecked(checked);
    if (!checked) {
        // The choice goes with the box: nothing is forced while it is hidden.
        TestStates->setExclusive(false);
        for (QAbstractButton* b : TestStates->buttons()) b->setChecked(false);
        TestStates->setExclusive(true);
    }
    TestChoices->setVisible(checked);
    // The signal carries the state the setup reports after the change, not the clicked value.
    emit TestStateChanged(Setup.TestState());
}

void TDaqConfigurationPage::TestStateClick(int state) {
    // A state the setup rejects leaves the buttons and listeners untouched. When called from code,
    // the matching button is checked to follow.
    if (!Setup.SetTestState(state)) return;
    if (QAbstractButton* b = TestStates->button(state); b && !b->isChecked()) b->setChecked(true);
    emit TestStateChanged(Setup.TestState());
}

QRadioButton* TDaqConfigurationPage::TestStateButton(int state) const {
    // Unknown ids give null, because QButtonGroup::button returns null and qobject_cast passes
    // null through.
    return qobject_cast<QRadioButton*>(TestStates->button(state));
}

void TDaqConfigurationPage::FrequencyBaseSelected(int item) {
    // The setup returns the item it actually uses, which can differ from the one chosen, and the
    // box is set back to it before the rates and captions are refreshed.
    const int shown = Setup.ChangeFrequencyBase(item);
    FrequencyBase->setCurrentIndex(shown);
    RefreshGrids();
}

}  // namespace korvalin::gui
