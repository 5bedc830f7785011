/*
 * Builds the Task page of the FFT summary window and moves data between its controls and a
 * korvalin::TFFTFileTable. The constructor lays out the source list, the options form and three
 * grids, then wires the spin boxes so that a user edit emits UpdateRequested. ShowTable writes the
 * table into the controls, and ReadControls copies the controls and grid cells back into it. While
 * ShowTable runs, the Showing flag blocks UpdateRequested, so writing values into the spin boxes
 * does not start another update. The owning form calls ReadControls before it changes the table
 * and ShowTable after.
 */
#include "summaries/FFTTaskPage.h"

#include <QCheckBox>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace korvalin;

namespace {

QTableWidget* MakeGrid(QWidget* parent, const QStringList& heads, int rows) {
    // The grid starts with the given row count and one column per heading. The caller decides
    // whether the row count stays fixed.
    auto* g = new QTableWidget(rows, heads.size(), parent);
    g->setHorizontalHeaderLabels(heads);
    // Rows are 20 pixels high, so more rows fit in the low window.
    g->verticalHeader()->setDefaultSectionSize(20);
    // Columns share the width the window has, never narrower than a heading
    // such as "Delay (min)" (the grid scrolls on a small screen).
    g->horizontalHeader()->setMinimumSectionSize(g->fontMetrics().horizontalAdvance("Delay (min)") + 14);
    // Stretch mode shares the spare width among the columns, down to the minimum set above.
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    return g;
}

QString CellText(const QTableWidget* g, int r, int c) {
    // A cell that was never written has no item and gives null here, so such a cell reads as an
    // empty string instead of crashing.
    const QTableWidgetItem* item = g->item(r, c);
    return item ? item->text() : QString();
}

void SetCell(QTableWidget* g, int r, int c, const std::string& text) {
    // The item is created the first time the cell is written, and setItem gives it to the grid to
    // own. Later writes reuse the same item, so any flags or check state set on it stay in place.
    QTableWidgetItem* item = g->item(r, c);
    if (!item) g->setItem(r, c, item = new QTableWidgetItem);
    item->setText(QString::fromStdString(text));
}

QSpinBox* Spin(QWidget* parent, int low, int high, int value, int step = 1) {
    // The range is set before the value because a QSpinBox starts with the range 0 to 99. A
    // default such as 120 for the block size would be clipped to 99 if the order were reversed. No
    // signal is connected yet, so setValue starts no update here.
    auto* s = new QSpinBox(parent);
    s->setRange(low, high);
    s->setSingleStep(step);
    s->setValue(value);
    // A typed number applies when it is finished (Enter, focus out), not
    // digit by digit: "12" hours passing through 1 would cut the block size.
    s->setKeyboardTracking(false);
    return s;
}

}  // namespace

TFFTTaskPage::TFFTTaskPage(QWidget* parent) : QWidget(parent) {
    auto* root = new QHBoxLayout(this);
    // The source list and the options scroll when the window is low (1024 x
    // 700), so the grids and their buttons below always stay in view.
    auto* leftPanel = new QWidget;
    auto* left = new QVBoxLayout(leftPanel);
    left->setContentsMargins(0, 0, 0, 0);
    auto* leftScroll = new QScrollArea(this);
    leftScroll->setObjectName("OptionsScrollArea");
    leftScroll->setFrameShape(QFrame::NoFrame);
    leftScroll->setWidgetResizable(true);
    leftScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    leftScroll->setWidget(leftPanel);
    root->addWidget(leftScroll, 0);

    auto* source = new QGroupBox("Source File", this);
    auto* sl = new QVBoxLayout(source);
    // The folder field starts at the process's current directory, and the constructor lists that
    // folder at its end.
    SourceDir = new QLineEdit(QDir::currentPath(), source);
    SourceFiles = new QListWidget(source);
    // Extended selection lets the user pick several files for one Add.
    SourceFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* masks = new QHBoxLayout;
    FFTBtn = new QPushButton("FFT", source);
    SCRBtn = new QPushButton("SCR", source);
    SLPBtn = new QPushButton("SLP", source);
    PDDBtn = new QPushButton("PDD", source);
    for (QPushButton* b : {FFTBtn, SCRBtn, SLPBtn, PDDBtn}) masks->addWidget(b);
    AddBtn = new QPushButton("Add", source);
    sl->addWidget(SourceDir);
    sl->addLayout(masks);
    sl->addWidget(SourceFiles, 1);
    sl->addWidget(AddBtn);
    // Stretch factor 1 gives the source group, with its file list, the spare height of the left
    // column.
    left->addWidget(source, 1);

    auto* options = new QGroupBox("FFT Options", this);
    auto* ol = new QFormLayout(options);
    // Fields at their own width: the grids on the right take the room.
    ol->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    // The number of treatments runs from 1 to kFFTMaxGroups, the same count as the rows of the
    // treatment grid made below.
    GroupNumUpDown = Spin(options, 1, kFFTMaxGroups, 4);
    TotalHourUpDown = Spin(options, 1, 24, 24);
    // Block lengths are whole multiples of 10 minutes from 10 to 1440, which is one day.
    BlockSizeUpDown = Spin(options, 10, 1440, 120, 10);
    ol->addRow("Number of treatments", GroupNumUpDown);
    ol->addRow("Time length (hours)", TotalHourUpDown);
    ol->addRow("Block size (minutes)", BlockSizeUpDown);
    AbsoluteRadioButton = new QRadioButton("Absolute", options);
    RelativeRadioButton = new QRadioButton("Relative", options);
    NormalizedRadioButton = new QRadioButton("Normalized", options);
    // Absolute is the default. ReadControls turns it into PowerMode 1.
    AbsoluteRadioButton->setChecked(true);
    auto* modes = new QHBoxLayout;
    for (QRadioButton* b : {AbsoluteRadioButton, RelativeRadioButton, NormalizedRadioButton}) modes->addWidget(b);
    // The label above its three choices, so the column stays narrow.
    ol->addRow(new QLabel("EEG Power:", options));
    ol->addRow(modes);
    IndividualizedDelayCheckBox = new QCheckBox("Individualized Delay", options);
    ol->addRow(IndividualizedDelayCheckBox);
    DCEdit = new QLineEdit("100000", options);
    RDCUpDown = Spin(options, 0, 100, 10);
    HalfHzEdit = new QLineEdit("100000", options);
    // Each edit is made just wide enough for eight digits plus a margin, which keeps the form
    // column narrow.
    for (QLineEdit* e : {DCEdit, HalfHzEdit}) e->setMaximumWidth(e->fontMetrics().horizontalAdvance("10000000") + 16);
    RHalfHzUpDown = Spin(options, 0, 100, 10);
    auto* dc = new QHBoxLayout;
    dc->addWidget(DCEdit);
    dc->addWidget(RDCUpDown);
    dc->addWidget(new QLabel("%", options));
    auto* half = new QHBoxLayout;
    half->addWidget(HalfHzEdit);
    half->addWidget(RHalfHzUpDown);
    half->addWidget(new QLabel("%", options));
    ol->addRow("DC power (Max)", dc);
    ol->addRow("0.5Hz power (Max)", half);
    // The highest bin runs from 2 to 101. The label formula below maps bin 101 to 50.0 Hz.
    HighBinUpDown = Spin(options, 2, 101, 101);
    BandNumberUpDown = Spin(options, 1, 81, 10);
    LowLimitUpDown = Spin(options, 1, 80, 2);
    BandWidthUpDown = Spin(options, 1, 100, 8);
    LowLimitStaticText = new QLabel("0.5", options);
    BandWidthStaticText = new QLabel("4.0", options);
    FreqLabel = new QLabel("Frequency Range : 0.0-40.0 Hz", options);
    EqualBandWidthCheckBox = new QCheckBox("Equal band width", options);
    EqualBandWidthCheckBox->setChecked(true);
    ol->addRow("Number of 0.5 Hz Bins ", HighBinUpDown);
    ol->addRow(FreqLabel);
    ol->addRow("Number of Frequency Bands", BandNumberUpDown);
    ol->addRow(EqualBandWidthCheckBox);
    auto* low = new QHBoxLayout;
    low->addWidget(LowLimitUpDown);
    low->addWidget(LowLimitStaticText);
    ol->addRow("1st band start at", low);
    auto* width = new QHBoxLayout;
    width->addWidget(BandWidthUpDown);
    width->addWidget(BandWidthStaticText);
    ol->addRow("Band Width", width);
    left->addWidget(options);
    // The minimum height keeps the file list usable when the options below it squeeze the column.
    SourceFiles->setMinimumHeight(120);
    // The scroll area takes the panel's natural width plus room for a vertical scroll bar.
    // Horizontal scrolling is off, so a narrower area would cut off the fields.
    leftScroll->setMinimumWidth(leftPanel->sizeHint().width() + leftScroll->verticalScrollBar()->sizeHint().width());

    auto* right = new QVBoxLayout;
    root->addLayout(right, 1);
    auto* top = new QHBoxLayout;
    UpdateButton = new QPushButton("Update", this);
    StartButton = new QPushButton("Start", this);
    UpdateButton->setObjectName("UpdateButton");
    StartButton->setObjectName("StartButton");
    top->addWidget(UpdateButton);
    top->addWidget(StartButton);
    top->addStretch();
    right->addLayout(top);
    auto* upper = new QHBoxLayout;
    // The treatment grid has one fixed row for each possible treatment. ShowTable empties the rows
    // that the table does not use.
    GroupSG = MakeGrid(this, {"Index", "Treatment", "Description", "Baseline", "Total Ch", "Selected Ch", "Delay (h)",
                              "Delay (min)", "Subject (n)"}, kFFTMaxGroups);
    GroupSG->verticalHeader()->setVisible(false);
    // The band grid starts at 100 rows, and ShowTable only grows it past that.
    FBandSG = MakeGrid(this, {"Band No", "Low Limit", "High Limit"}, 100);
    FBandSG->verticalHeader()->setVisible(false);
    upper->addWidget(GroupSG, 3);
    upper->addWidget(FBandSG, 1);
    right->addLayout(upper, 1);
    SelectedFileHeading = new QLabel(this);
    right->addWidget(SelectedFileHeading);
    // The file grid's 99 starting rows are replaced by ShowTable, which sets the row count to the
    // table's row count.
    StringGrid = MakeGrid(this, {"FFT File", "FFT Dir", "File Size", "Score File", "Score Dir", "Score Size", "Index",
                                 "Subject ID", "Baseline", "Total Ch", "Selected Ch", "Delay (h)", "Delay (min)"}, 99);
    right->addWidget(StringGrid, 2);
    auto* rowButtons = new QHBoxLayout;
    MatchBtn = new QPushButton("Match", this);
    DeleteBtn = new QPushButton("Delete", this);
    ClearBtn = new QPushButton("Clear", this);
    RowNumBtn = new QPushButton("Row No", this);
    for (QPushButton* b : {MatchBtn, DeleteBtn, ClearBtn, RowNumBtn}) rowButtons->addWidget(b);
    rowButtons->addStretch();
    right->addLayout(rowButtons);

    // Each mask button stores its pattern and lists the folder again. ListSource reads the
    // extension from the stored pattern.
    auto mask = [this](const char* m) {
        Mask = m;
        ListSource();
    };
    connect(FFTBtn, &QPushButton::clicked, this, [mask] { mask("*.FFT"); });
    connect(SCRBtn, &QPushButton::clicked, this, [mask] { mask("*.SCR"); });
    connect(SLPBtn, &QPushButton::clicked, this, [mask] { mask("*.SLP"); });
    connect(PDDBtn, &QPushButton::clicked, this, [mask] { mask("*.PDD"); });
    // A typed folder is listed once editing is finished, not on every keystroke.
    connect(SourceDir, &QLineEdit::editingFinished, this, &TFFTTaskPage::ListSource);
    // Bin v starts at (v - 1) * 0.5 Hz. For example, the default of 2 shows "0.5".
    connect(LowLimitUpDown, &QSpinBox::valueChanged, this,
            [this](int v) { LowLimitStaticText->setText(QString::number((v - 1) * 0.5, 'f', 1)); });
    // A band v bins wide spans v * 0.5 Hz. For example, the default of 8 shows "4.0".
    connect(BandWidthUpDown, &QSpinBox::valueChanged, this,
            [this](int v) { BandWidthStaticText->setText(QString::number(v * 0.5, 'f', 1)); });
    // The top of the range is the start of the highest bin: 101 bins give 0.0-50.0 Hz.
    connect(HighBinUpDown, &QSpinBox::valueChanged, this,
            [this](int v) { FreqLabel->setText("Frequency rage: 0.0-" + QString::number((v - 1) * 0.5, 'f', 1) + " Hz"); });
    // These two spin boxes set up equal-width bands and are only enabled while that mode is on.
    // With it off, ReadControls takes the bands from the band grid instead.
    connect(EqualBandWidthCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        for (QWidget* w : {static_cast<QWidget*>(LowLimitUpDown), static_cast<QWidget*>(BandWidthUpDown)}) w->setEnabled(on);
    });
    // The DC and 0.5 Hz percent spin boxes are left out of this list, so changing them requests no
    // update.
    for (QSpinBox* s : {GroupNumUpDown, TotalHourUpDown, BlockSizeUpDown, BandNumberUpDown, LowLimitUpDown, HighBinUpDown,
                        BandWidthUpDown})
        connect(s, &QSpinBox::valueChanged, this, [this] {
            // Without this check, every setValue in ShowTable would emit UpdateRequested. The
            // form's update calls ShowTable again, so each call would start another round.
            if (!Showing) emit UpdateRequested();
        });
    // The first listing uses the default mask from the header.
    ListSource();
}

void TFFTTaskPage::ListSource() {
    // An unreadable or missing folder gives an empty entry list, which leaves the file list empty.
    SourceFiles->clear();
    QDir dir(SourceDir->text());
    // The stored mask has the form "*.XXX", and mid(2) drops the "*." to leave just the extension,
    // such as "SLP".
    const QString suffix = Mask.mid(2);
    // Entries are sorted by name, and only plain files are listed.
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        if (name.section('.', -1).compare(suffix, Qt::CaseInsensitive) == 0 && name.contains('.')) SourceFiles->addItem(name);
}

QStringList TFFTTaskPage::SelectedSourceFiles() const {
    // Names come in list order, not in the order the user clicked them.
    QStringList names;
    for (int i = 0; i < SourceFiles->count(); ++i)
        if (SourceFiles->item(i)->isSelected()) names << SourceFiles->item(i)->text();
    return names;
}

// This gives -1 when the file grid has no current row. The form clamps that to 0 before deleting.
int TFFTTaskPage::CurrentFileRow() const { return StringGrid->currentRow(); }

void TFFTTaskPage::ReadControls(TFFTFileTable& t) const {
    TFFTSummaryOptions& o = t.Options;
    o.Groups = GroupNumUpDown->value();
    o.TotalHours = TotalHourUpDown->value();
    o.BlockMinutes = BlockSizeUpDown->value();
    // Relative maps to 2, Normalized to 3, and anything else, meaning Absolute, to 1.
    o.PowerMode = RelativeRadioButton->isChecked() ? 2 : NormalizedRadioButton->isChecked() ? 3 : 1;
    o.IndividualDelay = IndividualizedDelayCheckBox->isChecked();
    // The DC and 0.5 Hz limits are passed on as raw text, and the percent values are turned into
    // decimal strings.
    o.DC = DCEdit->text().toStdString();
    o.DCPercent = std::to_string(RDCUpDown->value());
    o.Half = HalfHzEdit->text().toStdString();
    o.HalfPercent = std::to_string(RHalfHzUpDown->value());
    o.HighBin = HighBinUpDown->value();
    o.BandCount = BandNumberUpDown->value();
    o.LowBin = LowLimitUpDown->value();
    o.BinsPerBand = BandWidthUpDown->value();
    o.EqualBands = EqualBandWidthCheckBox->isChecked();
    // Treatment rows past the end of either the table or the grid are left unchanged. Columns 0
    // (Index) and 8 (Subject (n)) are not read back: ShowTable fills them from the table.
    for (std::size_t g = 0; g < t.Treatments.size() && static_cast<int>(g) < GroupSG->rowCount(); ++g) {
        TFFTTreatmentRow& tr = t.Treatments[g];
        const int r = static_cast<int>(g);
        tr.Treatment = CellText(GroupSG, r, 1).toStdString();
        tr.Description = CellText(GroupSG, r, 2).toStdString();
        const QTableWidgetItem* box = GroupSG->item(r, 3);
        // A baseline cell without an item counts as unchecked.
        tr.Baseline = box && box->checkState() == Qt::Checked;
        tr.TotalCh = CellText(GroupSG, r, 4).toStdString();
        tr.SelectedCh = CellText(GroupSG, r, 5).toStdString();
        tr.DelayHours = CellText(GroupSG, r, 6).toStdString();
        tr.DelayMinutes = CellText(GroupSG, r, 7).toStdString();
    }
    // With equal bands on, the table's Bands stay as they were. With it off, they are rebuilt to
    // exactly BandCount entries. For example, a BandCount of 10 reads grid rows 0 to 9, columns 1
    // and 2 (column 0 is the band number). Any band past the grid's rows stays empty.
    if (!o.EqualBands) {
        t.Bands.assign(static_cast<std::size_t>(o.BandCount), {});
        for (int i = 0; i < o.BandCount && i < FBandSG->rowCount(); ++i)
            t.Bands[static_cast<std::size_t>(i)] = {CellText(FBandSG, i, 1).toStdString(), CellText(FBandSG, i, 2).toStdString()};
    }
    // The table's file rows take the grid's row count, so rows the grid lost are dropped here.
    t.Rows.resize(static_cast<std::size_t>(StringGrid->rowCount()));
    for (int r = 0; r < StringGrid->rowCount(); ++r) {
        // The order of these fields matches the grid's 13 headings and the array in ShowTable.
        // Changing one means changing all three.
        std::string* cells[] = {&t.Rows[r].SpectrumFile, &t.Rows[r].SpectrumDir, &t.Rows[r].SpectrumSize, &t.Rows[r].ScoreFile,
                                &t.Rows[r].ScoreDir, &t.Rows[r].ScoreSize, &t.Rows[r].Index, &t.Rows[r].SubjectID,
                                &t.Rows[r].Baseline, &t.Rows[r].TotalCh, &t.Rows[r].SelectedCh, &t.Rows[r].DelayHours,
                                &t.Rows[r].DelayMinutes};
        // Cells are trimmed, so a cell holding only spaces reaches the table as an empty string.
        for (int c = 0; c < 13; ++c) *cells[c] = CellText(StringGrid, r, c).trimmed().toStdString();
    }
}

void TFFTTaskPage::ShowTable(const TFFTFileTable& t) {
    // This flag is set for the whole method, so the setValue calls below emit no UpdateRequested.
    // The method has no early return that could leave the flag set.
    Showing = true;
    const TFFTSummaryOptions& o = t.Options;
    // Only these four options are written back. Time length, power mode, the limits and the low
    // bin keep what the user set.
    GroupNumUpDown->setValue(o.Groups);
    BlockSizeUpDown->setValue(o.BlockMinutes);
    BandNumberUpDown->setValue(o.BandCount);
    BandWidthUpDown->setValue(o.BinsPerBand);
    BandWidthStaticText->setText(QString::number(o.BinsPerBand * 0.5, 'f', 1));
    // Each grid row past the table's treatments is emptied: takeItem hands the item back to the
    // caller, which deletes it.
    for (int r = 0; r < GroupSG->rowCount(); ++r) {
        const bool used = r < static_cast<int>(t.Treatments.size());
        for (int c = 0; c < 9; ++c) {
            if (!used) {
                delete GroupSG->takeItem(r, c);
                continue;
            }
            const TFFTTreatmentRow& tr = t.Treatments[static_cast<std::size_t>(r)];
            // Column 0 shows the 1-based row number, and column 3 gets no text because it holds
            // the Baseline check box.
            const std::string texts[] = {std::to_string(r + 1), tr.Treatment, tr.Description, "", tr.TotalCh,
                                         tr.SelectedCh, tr.DelayHours, tr.DelayMinutes, tr.SubjectCount};
            SetCell(GroupSG, r, c, texts[c]);
            if (c == 3) {
                QTableWidgetItem* box = GroupSG->item(r, 3);
                // The Baseline cell is checkable but not editable, so the user can only tick it.
                box->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
                box->setCheckState(tr.Baseline ? Qt::Checked : Qt::Unchecked);
            }
        }
    }
    // clearContents removes every cell but keeps the row count. The next line then never lets the
    // band grid shrink below 100 rows, and it grows only when there are more bands.
    FBandSG->clearContents();
    FBandSG->setRowCount(std::max(100, static_cast<int>(t.Bands.size())));
    for (std::size_t i = 0; i < t.Bands.size(); ++i) {
        SetCell(FBandSG, static_cast<int>(i), 0, std::to_string(i + 1));
        SetCell(FBandSG, static_cast<int>(i), 1, t.Bands[i].Low);
        SetCell(FBandSG, static_cast<int>(i), 2, t.Bands[i].High);
    }
    // The file grid is resized to exactly the table's rows. Row r of the grid is row r of the
    // table, which CurrentFileRow depends on.
    StringGrid->setRowCount(static_cast<int>(t.Rows.size()));
    for (int r = 0; r < static_cast<int>(t.Rows.size()); ++r) {
        const TFFTFileTableRow& row = t.Rows[static_cast<std::size_t>(r)];
        const std::string* cells[] = {&row.SpectrumFile, &row.SpectrumDir, &row.SpectrumSize, &row.ScoreFile,
                                      &row.ScoreDir, &row.ScoreSize, &row.Index, &row.SubjectID, &row.Baseline,
                                      &row.TotalCh, &row.SelectedCh, &row.DelayHours, &row.DelayMinutes};
        for (int c = 0; c < 13; ++c) SetCell(StringGrid, r, c, *cells[c]);
    }
    // The label above the file grid gets its text from the table.
    SelectedFileHeading->setText(QString::fromStdString(t.Heading()));
    Showing = false;
}
