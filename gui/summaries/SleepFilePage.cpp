/*
 * A page with two tabs. The file selector has a folder tree, the ".slp" files of the chosen
 * folder, and StringGrid with one selected file per row. The options tab has the treatments grid,
 * the analysis and block lengths, and the episode and cluster criteria. Table, Criteria and the
 * accessors read the grids back as text for the core types; ShowTable writes treatments and delays
 * back. Filling is set around the page's own writes so that itemChanged emits Edited only for user
 * edits; each button handler emits Edited itself. Revealing tells whether the tree still scrolls
 * to Folder as the file-system model loads in the background.
 */
#include "summaries/SleepFilePage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QScrollBar>
#include <QTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <vector>

#include "common/Prompt.h"

namespace {

// The range is set before the value because a QSpinBox starts at 0..99 and would clamp any value
// outside that range.
QSpinBox* Spin(QWidget* parent, const char* name, int low, int high, int value, int step = 1) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(low, high);
    s->setSingleStep(step);
    s->setValue(value);
    return s;
}

std::string Std(const QString& s) { return s.toStdString(); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TSleepFilePage::TSleepFilePage(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* box = new QGroupBox("Data Organizer", this);
    auto* boxLayout = new QVBoxLayout(box);
    Organizer = new QTabWidget(box);
    Organizer->setObjectName("Organizer");
    Organizer->addTab(BuildSelector(), "File Selector");
    Organizer->addTab(BuildOptions(), "Summary Options");
    boxLayout->addWidget(Organizer);
    layout->addWidget(box);
    // The selector opens on the current folder with its score files listed.
    SetSourceFolder(QDir::currentPath());
}

QWidget* TSleepFilePage::BuildSelector() {
    auto* page = new QWidget(this);
    auto* layout = new QHBoxLayout(page);
    auto* splitter = new QSplitter(Qt::Horizontal, page);

    auto* source = new QWidget(splitter);
    auto* sourceLayout = new QVBoxLayout(source);
    sourceLayout->setContentsMargins(0, 0, 0, 0);
    Folders = new QFileSystemModel(this);
    // Only folders and drives appear in the tree; the files of the chosen folder go to
    // SourceFiles.
    Folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    Folders->setRootPath(QDir::rootPath());
    SourceDir = new QTreeView(source);
    SourceDir->setObjectName("SourceDir");
    SourceDir->setModel(Folders);
    // Only the name column stays visible; size, type and date are hidden.
    for (int c = 1; c < Folders->columnCount(); ++c) SourceDir->hideColumn(c);
    SourceDir->setHeaderHidden(true);
    connect(SourceDir, &QTreeView::clicked, this,
            [this](const QModelIndex& index) { SetSourceFolder(Folders->filePath(index)); });
    // The folders load and sort in the background: until the user works in
    // the tree, the folder chosen for it is opened and scrolled to as they
    // arrive.
    connect(Folders, &QFileSystemModel::directoryLoaded, this, [this] {
        // The row for Folder may not exist until its directory has loaded. While Revealing is on,
        // it becomes current as soon as it appears.
        const QModelIndex index = Folders->index(Folder);
        if (Revealing && index.isValid() && SourceDir->currentIndex() != index) SourceDir->setCurrentIndex(index);
        RevealFolder();
    });
    // Inserted rows and re-sorting can move the row, so the reveal is tried again after each of
    // them.
    connect(Folders, &QAbstractItemModel::rowsInserted, this, &TSleepFilePage::RevealFolder);
    connect(Folders, &QAbstractItemModel::layoutChanged, this, &TSleepFilePage::RevealFolder);
    // Once the user works in the tree it stays where the user puts it.
    connect(SourceDir, &QAbstractItemView::pressed, this, [this] { Revealing = false; });
    connect(SourceDir->verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] { Revealing = false; });
    // A folder chosen with the keyboard is chosen too.
    connect(SourceDir->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        // Comparing with Folder stops a second listing when SetSourceFolder itself has set the
        // current index, which also fires currentChanged.
        if (index.isValid() && Folders->filePath(index) != Folder) SetSourceFolder(Folders->filePath(index));
    });
    SourceFiles = new QListWidget(source);
    SourceFiles->setObjectName("SourceFiles");
    // Extended selection lets Add take several files at once.
    SourceFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    sourceLayout->addWidget(SourceDir, 2);
    sourceLayout->addWidget(new QLabel("Source Files", source));
    sourceLayout->addWidget(SourceFiles, 3);

    auto* selected = new QWidget(splitter);
    auto* selectedLayout = new QVBoxLayout(selected);
    selectedLayout->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout();
    AddBtn = new QPushButton("Add", selected);
    AddBtn->setObjectName("AddBtn");
    ClearBtn = new QPushButton("Clear", selected);
    ClearBtn->setObjectName("ClearBtn");
    RowNumBtn = new QPushButton("RowNum", selected);
    RowNumBtn->setObjectName("RowNumBtn");
    DeleteBtn = new QPushButton("Delete", selected);
    DeleteBtn->setObjectName("DeleteBtn");
    for (QPushButton* b : {AddBtn, ClearBtn, RowNumBtn, DeleteBtn}) buttons->addWidget(b);
    SelectedFileHeading = new QLabel("Selected Files (n=0)", selected);
    SelectedFileHeading->setObjectName("SelectedFileHeading");
    buttons->addSpacing(12);
    buttons->addWidget(SelectedFileHeading);
    buttons->addStretch(1);
    selectedLayout->addLayout(buttons);
    // The grid starts with kFileRows - 1 empty rows. AddBtnClick grows it and DeleteBtnClick keeps
    // its count.
    StringGrid = new QTableWidget(kFileRows - 1, kFileColumns, selected);
    StringGrid->setObjectName("StringGrid");
    StringGrid->setHorizontalHeaderLabels({"Row No.", "File Name", "Index", "Treatment", "Subject", "Bytes", "Directory",
                                           "Delay (d)", "Delay (h)", "Delay (m)"});
    // Rows are moved by dragging the handle at their left.
    StringGrid->verticalHeader()->setSectionsMovable(true);
    StringGrid->verticalHeader()->setMinimumWidth(12);
    StringGrid->verticalHeader()->setDefaultSectionSize(20);
    StringGrid->verticalHeader()->setToolTip("Drag a row here to move it");
    connect(StringGrid->verticalHeader(), &QHeaderView::sectionMoved, this,
            [this](int, int from, int to) {
                // The view's order stays the rows' order: the header is put
                // back and the row's cells move instead.
                QHeaderView* header = StringGrid->verticalHeader();
                // The blocker stops the move back from firing sectionMoved again.
                const QSignalBlocker block(header);
                // Putting the section back keeps each visual row equal to its logical row. MoveRow
                // then moves the cells, so Table reads rows in the order shown.
                header->moveSection(to, from);
                MoveRow(from, to);
            });
    StringGrid->setColumnWidth(fcRow, 56);
    StringGrid->setColumnWidth(fcFileName, 150);
    StringGrid->setColumnWidth(fcDirectory, 220);
    for (const int c : {fcIndex, fcSubject, fcDelayDay, fcDelayHour, fcDelayMinute}) StringGrid->setColumnWidth(c, 64);
    selectedLayout->addWidget(StringGrid, 1);
    splitter->addWidget(source);
    splitter->addWidget(selected);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 3);
    splitter->setSizes({240, 760});
    layout->addWidget(splitter);
    // Numbering also gives every row a blank header item, so the header shows an empty drag handle
    // instead of Qt's own row numbers.
    NumberRows();

    connect(AddBtn, &QPushButton::clicked, this, &TSleepFilePage::AddBtnClick);
    connect(ClearBtn, &QPushButton::clicked, this, &TSleepFilePage::ClearBtnClick);
    connect(DeleteBtn, &QPushButton::clicked, this, &TSleepFilePage::DeleteBtnClick);
    connect(RowNumBtn, &QPushButton::clicked, this, &TSleepFilePage::RowNumBtnClick);
    connect(StringGrid, &QTableWidget::itemChanged, this, [this] {
        // itemChanged also fires for the page's own writes, which Filling holds back.
        if (!Filling) emit Edited();
    });
    return page;
}

QWidget* TSleepFilePage::BuildOptions() {
    auto* page = new QWidget(this);
    auto* layout = new QHBoxLayout(page);

    auto* treatments = new QVBoxLayout();
    EnableIndividualizedDelayCheckBox = new QCheckBox("Individulized Delay", page);
    EnableIndividualizedDelayCheckBox->setObjectName("EnableIndividualizedDelayCheckBox");
    auto* count = new QHBoxLayout();
    count->addWidget(new QLabel("Total number of treatment", page));
    // The default of four treatments matches the four rows GroupSG starts with.
    GroupNumEdit = Spin(page, "GroupNumEdit", 1, korvalin::TSleepSummaryParameters::kMaxGroups, 4);
    count->addWidget(GroupNumEdit);
    UpdateButton = new QPushButton("Update", page);
    UpdateButton->setObjectName("UpdateButton");
    count->addWidget(UpdateButton);
    count->addStretch(1);
    GroupSG = new QTableWidget(4, 6, page);
    GroupSG->setObjectName("GroupSG");
    GroupSG->setHorizontalHeaderLabels({"Index", "Treatment", "  n", "Delay (d)", "Delay (h)", "Delay (m)"});
    GroupSG->verticalHeader()->hide();
    GroupSG->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);  // "Treatment" takes the room
    GroupSG->verticalHeader()->setDefaultSectionSize(20);
    GroupSG->setColumnWidth(0, 44);
    GroupSG->setColumnWidth(1, 120);
    GroupSG->setColumnWidth(2, 36);
    for (int c = 3; c < 6; ++c) GroupSG->setColumnWidth(c, 66);
    treatments->addWidget(EnableIndividualizedDelayCheckBox);
    treatments->addLayout(count);
    treatments->addWidget(GroupSG, 1);

    auto* lengths = new QVBoxLayout();
    auto* analysis = new QGroupBox("Analysis Length (dd:hh:mm)", page);
    auto* analysisLayout = new QHBoxLayout(analysis);
    TotalDayEdit = Spin(analysis, "TotalDayEdit", 0, 30, 1);
    TotalHourEdit = Spin(analysis, "TotalHourEdit", 0, 23, 0);
    TotalMinEdit = Spin(analysis, "TotalMinEdit", 0, 59, 0);
    for (QSpinBox* s : {TotalDayEdit, TotalHourEdit, TotalMinEdit}) analysisLayout->addWidget(s);
    auto* block = new QGroupBox("Block Size (minutes)", page);
    auto* blockLayout = new QHBoxLayout(block);
    BlockSizeDayEdit = Spin(block, "BlockSizeDayEdit", 0, 5, 0);
    BlocksizeHourEdit = Spin(block, "BlocksizeHourEdit", 0, 23, 1);
    // The minutes step by ten; a typed value can still be any minute from 0 to 59.
    BlockSizeMinEdit = Spin(block, "BlockSizeMinEdit", 0, 59, 0, 10);
    for (QSpinBox* s : {BlockSizeDayEdit, BlocksizeHourEdit, BlockSizeMinEdit}) blockLayout->addWidget(s);
    auto* segment = new QHBoxLayout();
    segment->addWidget(new QLabel("Segment Length (Seconds)", page));
    SegLengthComboBox = new QComboBox(page);
    SegLengthComboBox->setObjectName("SegLengthComboBox");
    SegLengthComboBox->addItems({"5", "10", "20", "30"});
    SegLengthComboBox->setCurrentText("10");
    SegLengthComboBox->setToolTip("Each score file is read with the epoch length in its own header");
    segment->addWidget(SegLengthComboBox);
    segment->addStretch(1);
    lengths->addWidget(analysis);
    lengths->addWidget(block);
    lengths->addLayout(segment);
    lengths->addStretch(1);

    auto* criteria = new QGroupBox("Episode and Cluster", page);
    auto* criteriaLayout = new QVBoxLayout(criteria);
    // The grid has three blocks of four rows: a title at row 4c, then Wake, NREMS and REMS at rows
    // 4c+1 to 4c+3, with the value in column 1. For example, cluster interval for REMS is row
    // 4*2+3 = 11.
    SleepOptionSG = new QTableWidget(12, 2, criteria);
    SleepOptionSG->setObjectName("SleepOptionSG");
    SleepOptionSG->horizontalHeader()->hide();
    SleepOptionSG->verticalHeader()->hide();
    SleepOptionSG->verticalHeader()->setDefaultSectionSize(20);
    SleepOptionSG->setColumnWidth(0, 130);
    SleepOptionSG->setColumnWidth(1, 60);
    const char* const labels[] = {"Episode length", "Episode interval", "Cluster interval"};
    const char* const states[] = {"    Wake", "    NREMS", "    REMS"};
    for (int c = 0; c < 3; ++c) {
        auto* title = new QTableWidgetItem(labels[c]);
        // With only ItemIsEnabled, titles and state labels can be neither selected nor edited.
        title->setFlags(Qt::ItemIsEnabled);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        SleepOptionSG->setItem(4 * c, 0, title);
        auto* empty = new QTableWidgetItem();
        empty->setFlags(Qt::ItemIsEnabled);
        SleepOptionSG->setItem(4 * c, 1, empty);
        for (int s = 0; s < 3; ++s) {
            auto* label = new QTableWidgetItem(states[s]);
            label->setFlags(Qt::ItemIsEnabled);
            SleepOptionSG->setItem(4 * c + s + 1, 0, label);
            // The defaults are 3 for episode length and episode interval, and 18 for cluster
            // interval.
            SleepOptionSG->setItem(4 * c + s + 1, 1, new QTableWidgetItem(c == 2 ? "18" : "3"));
        }
    }
    SleepOptionSG->setMinimumWidth(200);
    criteriaLayout->addWidget(SleepOptionSG);

    layout->addLayout(treatments, 3);
    layout->addLayout(lengths, 2);
    layout->addWidget(criteria, 1);

    for (int r = 0; r < GroupSG->rowCount(); ++r) {
        // Rows are numbered from 1 and delays start at "0". Treatment and n stay empty until typed
        // or filled by ShowTable.
        SetCell(GroupSG, r, 0, QString::number(r + 1));
        for (int c = 3; c < 6; ++c) SetCell(GroupSG, r, c, "0");
    }
    connect(UpdateButton, &QPushButton::clicked, this, &TSleepFilePage::UpdateRequested);
    // valueChanged fires on every step, so each step of the spin box asks for an update, as the
    // button does.
    connect(GroupNumEdit, &QSpinBox::valueChanged, this, &TSleepFilePage::UpdateRequested);
    return page;
}

QString TSleepFilePage::Cell(const QTableWidget* grid, int row, int column) const {
    const QTableWidgetItem* item = grid->item(row, column);
    // Text is trimmed, and a missing item reads as empty, so a cell holding only spaces counts as
    // no file.
    return item ? item->text().trimmed() : QString();
}

void TSleepFilePage::SetCell(QTableWidget* grid, int row, int column, const QString& text) {
    QTableWidgetItem* item = grid->item(row, column);
    if (!item) {
        // No item is made for empty text, which keeps unused cells free of items.
        if (text.isEmpty()) return;
        item = new QTableWidgetItem();
        grid->setItem(row, column, item);
    }
    // Setting only changed text avoids an itemChanged signal for a write that changes nothing.
    if (item->text() != text) item->setText(text);
    // Row numbers and the treatments' file counts are not typed.
    if (column == 0 || (grid == GroupSG && column == 2)) item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}

void TSleepFilePage::NumberRows() {
    // Filling keeps the numbering from emitting Edited. It is reset to false at the end, so
    // callers that were filling must set it again.
    Filling = true;
    for (int r = 0; r < StringGrid->rowCount(); ++r) {
        SetCell(StringGrid, r, fcRow, QString::number(r + 1));
        if (!StringGrid->verticalHeaderItem(r)) StringGrid->setVerticalHeaderItem(r, new QTableWidgetItem(QString()));
    }
    Filling = false;
}

void TSleepFilePage::MoveRow(int from, int to) {
    const int rows = StringGrid->rowCount();
    if (from < 0 || to < 0 || from >= rows || to >= rows || from == to) return;
    Filling = true;
    std::vector<QTableWidgetItem*> cells;
    // takeItem detaches the cells so removeRow does not delete them. Empty cells come back as null
    // and are skipped below.
    for (int c = 0; c < kFileColumns; ++c) cells.push_back(StringGrid->takeItem(from, c));
    StringGrid->removeRow(from);
    // The row is inserted into the grid after the removal. With five rows, moving 1 to 3 removes
    // row 1, leaving four rows, then inserts at 3, so the moved row ends at index 3.
    StringGrid->insertRow(to);
    for (int c = 0; c < kFileColumns; ++c)
        if (cells[static_cast<std::size_t>(c)]) StringGrid->setItem(to, c, cells[static_cast<std::size_t>(c)]);
    Filling = false;
    NumberRows();
    StringGrid->setCurrentCell(to, fcFileName);
    emit Edited();
}

void TSleepFilePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The tree has rows and height only once it is shown, so the reveal is tried again here.
    RevealFolder();
}

void TSleepFilePage::RevealFolder() {
    if (!Revealing) return;
    // After the layout that gives the tree its rows and height.
    QTimer::singleShot(0, this, [this] {
        const QModelIndex index = SourceDir->currentIndex();
        if (!Revealing || !index.isValid()) return;
        SourceDir->scrollTo(index, QAbstractItemView::PositionAtCenter);
    });
}

void TSleepFilePage::SetSourceFolder(const QString& folder) {
    Folder = folder;
    QDir::setCurrent(folder);  // the chosen folder becomes the current folder
    SourceFiles->clear();
    QDir dir(folder);
    // Only readable files are taken, sorted by name ignoring case. Names ending in ".slp" are kept
    // whatever their case.
    QStringList names = dir.entryList(QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names)
        if (name.endsWith(".slp", Qt::CaseInsensitive)) SourceFiles->addItem(name);
    // Chosen in the shown tree, the folder is in view; chosen otherwise, it
    // is brought into view as the tree fills.
    Revealing = !SourceDir->isVisible();
    const QModelIndex index = Folders->index(folder);
    // The index is invalid until the model has loaded that path; the directoryLoaded handler then
    // selects it.
    if (index.isValid()) {
        SourceDir->setCurrentIndex(index);
        SourceDir->scrollTo(index);
    }
    RevealFolder();
}

int TSleepFilePage::LastFileRow() const {
    // Searching from the bottom gives the last filled row, or -1 when no row holds a file. Empty
    // rows above it are still counted by Table.
    for (int r = StringGrid->rowCount() - 1; r >= 0; --r)
        if (!Cell(StringGrid, r, fcFileName).isEmpty()) return r;
    return -1;
}

void TSleepFilePage::AddBtnClick() {
    Filling = true;
    int row = 0;
    for (QListWidgetItem* item : SourceFiles->selectedItems()) {
        // The next row without a file: rows that hold files are never written over.
        while (row < StringGrid->rowCount() && !Cell(StringGrid, row, fcFileName).isEmpty()) ++row;
        if (row >= StringGrid->rowCount()) {
            // The grid grows by ten rows at a time. Filling is cleared and set again around
            // NumberRows because NumberRows resets it to false.
            StringGrid->setRowCount(StringGrid->rowCount() + 10);
            Filling = false;
            NumberRows();
            Filling = true;
        }
        const QString path = QDir(Folder).filePath(item->text());
        SetCell(StringGrid, row, fcFileName, item->text());
        SetCell(StringGrid, row, fcDirectory, Folder);
        QFile file(path);
        // The size is read by opening the file. On failure the Bytes cell is blank and the file is
        // still added; the prompt is used only when one is set.
        if (file.open(QIODevice::ReadOnly)) {
            SetCell(StringGrid, row, fcBytes, QString::number(file.size()));
            file.close();
        } else {
            SetCell(StringGrid, row, fcBytes, QString());
            if (Prompt) Prompt->Ask(korvalin::kErrorTitleLower, "Cannot open file", korvalin::TPromptButtons::Ok);
        }
        ++row;
    }
    Filling = false;
    const int n = CountFiles();
    // This heading form has a colon, and CountFiles keeps the colon form from then on.
    SelectedFileHeading->setText("Selected Files: (n=" + QString::number(n) + ")");
    StringGrid->setFocus();
    emit Edited();
}

void TSleepFilePage::ClearBtnClick() {
    Filling = true;
    for (int r = 0; r < StringGrid->rowCount(); ++r)
        for (int c = 1; c < kFileColumns; ++c) SetCell(StringGrid, r, c, QString());
    Filling = false;
    CountFiles();
    emit Edited();
}

void TSleepFilePage::DeleteBtnClick() {
    const int current = StringGrid->currentRow();
    if (current < 0) return;
    Filling = true;
    // The current row is removed and a blank row is appended, so the row count is unchanged and
    // the rows below move up one.
    StringGrid->removeRow(current);
    StringGrid->insertRow(StringGrid->rowCount());
    StringGrid->setVerticalHeaderItem(StringGrid->rowCount() - 1, new QTableWidgetItem(QString()));
    Filling = false;
    NumberRows();
    CountFiles();
    emit Edited();
}

void TSleepFilePage::RowNumBtnClick() { NumberRows(); }

int TSleepFilePage::CountFiles() {
    int n = 0;
    for (int r = 0; r < StringGrid->rowCount(); ++r) n += !Cell(StringGrid, r, fcFileName).isEmpty();
    // The heading keeps its current form, with or without the colon, and only the count changes.
    if (!SelectedFileHeading->text().startsWith("Selected Files:"))
        SelectedFileHeading->setText("Selected Files (n=" + QString::number(n) + ")");
    else
        SelectedFileHeading->setText("Selected Files: (n=" + QString::number(n) + ")");
    return n;
}

korvalin::TSleepFileTable TSleepFilePage::Table() const {
    korvalin::TSleepFileTable t;
    const int last = LastFileRow();
    // Rows run up to the last filled one, empty rows between included, and every cell is passed on
    // as raw text.
    for (int r = 0; r <= last; ++r) {
        korvalin::TSleepFileRow row;
        row.FileName = Std(Cell(StringGrid, r, fcFileName));
        row.Index = Std(Cell(StringGrid, r, fcIndex));
        row.Treatment = Std(Cell(StringGrid, r, fcTreatment));
        row.Subject = Std(Cell(StringGrid, r, fcSubject));
        row.Bytes = Std(Cell(StringGrid, r, fcBytes));
        row.Directory = Std(Cell(StringGrid, r, fcDirectory));
        row.DelayDay = Std(Cell(StringGrid, r, fcDelayDay));
        row.DelayHour = Std(Cell(StringGrid, r, fcDelayHour));
        row.DelayMinute = Std(Cell(StringGrid, r, fcDelayMinute));
        t.Rows.push_back(row);
    }
    // Every treatment row is read, including rows with no treatment typed.
    for (int r = 0; r < GroupSG->rowCount(); ++r) {
        korvalin::TSleepTreatmentRow row;
        row.Treatment = Std(Cell(GroupSG, r, 1));
        row.Count = Std(Cell(GroupSG, r, 2));
        row.DelayDay = Std(Cell(GroupSG, r, 3));
        row.DelayHour = Std(Cell(GroupSG, r, 4));
        row.DelayMinute = Std(Cell(GroupSG, r, 5));
        t.Treatments.push_back(row);
    }
    return t;
}

void TSleepFilePage::ShowTable(const korvalin::TSleepFileTable& table) {
    Filling = true;
    // Only rows with a file name, and only as many as the grid holds, are written. File name,
    // index, subject, bytes and directory are left as they are.
    for (std::size_t i = 0; i < table.Rows.size() && static_cast<int>(i) < StringGrid->rowCount(); ++i) {
        const int r = static_cast<int>(i);
        const korvalin::TSleepFileRow& row = table.Rows[i];
        if (row.FileName.empty()) continue;
        SetCell(StringGrid, r, fcTreatment, Q(row.Treatment));
        SetCell(StringGrid, r, fcDelayDay, Q(row.DelayDay));
        SetCell(StringGrid, r, fcDelayHour, Q(row.DelayHour));
        SetCell(StringGrid, r, fcDelayMinute, Q(row.DelayMinute));
    }
    const int groups = static_cast<int>(table.Treatments.size());
    const int old = GroupSG->rowCount();
    // The treatments grid takes the table's number of rows. Only index and n are written, and
    // delays are set to "0" only in newly added rows, so existing delays and typed treatment names
    // are kept.
    GroupSG->setRowCount(groups);
    for (int r = 0; r < groups; ++r) {
        const korvalin::TSleepTreatmentRow& t = table.Treatments[static_cast<std::size_t>(r)];
        SetCell(GroupSG, r, 0, QString::number(r + 1));
        SetCell(GroupSG, r, 2, Q(t.Count));
        if (r >= old)
            for (int c = 3; c < 6; ++c) SetCell(GroupSG, r, c, "0");
    }
    Filling = false;
}

korvalin::TSleepFileTable::TCriteriaTexts TSleepFilePage::Criteria() const {
    korvalin::TSleepFileTable::TCriteriaTexts texts;
    for (int c = 0; c < 3; ++c)
        for (int s = 0; s < 3; ++s)
            texts[static_cast<std::size_t>(c)][static_cast<std::size_t>(s)] = Std(Cell(SleepOptionSG, 4 * c + s + 1, 1));
    return texts;
}

int TSleepFilePage::GroupNumber() const { return GroupNumEdit->value(); }
bool TSleepFilePage::IndividualDelay() const { return EnableIndividualizedDelayCheckBox->isChecked(); }
std::int32_t TSleepFilePage::AnalysisMinutes() const {
    // For example, 1 day, 2 hours and 30 minutes gives 1440 + 120 + 30 = 1590 minutes.
    return TotalDayEdit->value() * 1440 + TotalHourEdit->value() * 60 + TotalMinEdit->value();
}
std::int32_t TSleepFilePage::BlockMinutes() const {
    // With the defaults of 0 days, 1 hour and 0 minutes, the block is 60 minutes.
    return BlockSizeDayEdit->value() * 1440 + BlocksizeHourEdit->value() * 60 + BlockSizeMinEdit->value();
}
