/*
 * Builds the "Online Score" tab of the protocol window and moves data between its controls and the
 * host's protocol settings, criteria editor and subjects. The criteria tab has one hand-placed
 * column of controls per parameter. ShowEditor copies the editor and protocol into those controls
 * with Showing set, so their change signals do not write back. GatherEditor copies them back
 * before a store, a save or a default. The Score Process and activity grids are filled from the
 * online control given to SetOnlineControl, and the Parameter Monitor page is refreshed after
 * editor changes. The file buttons go through the editor and report failures through the host's
 * Refuse.
 */
#include "deprivation/OnlineScorePage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "common/Prompt.h"
#include "deprivation/ActivityDetector.h"
#include "deprivation/CriteriaFile.h"
#include "signal/FloatText.h"
#include "deprivation/OnlineControl.h"
#include "deprivation/OnlineScorer.h"
#include "deprivation/ParameterKinds.h"
#include "deprivation/ParameterMonitor.h"
#include "deprivation/CriteriaHost.h"
#include "recording/TypeNameTable.h"
#include "widgets/FileDialog.h"

namespace korvalin::gui {

namespace {

// A fixed pixel size: the criteria panel's children are placed at absolute coordinates inside it,
// not by a layout.
constexpr int kPanelWidth = 652;
constexpr int kPanelHeight = 330;
// The left strip that holds the row captions; the remaining 580 pixels are split among the
// parameter columns.
constexpr int kStatePanelWidth = 72;

// A read-only grid with no row numbers and 18-pixel rows.
QTableWidget* TextGrid(const char* name, int rows, int columns, QWidget* parent) {
    auto* g = new QTableWidget(rows, columns, parent);
    g->setObjectName(name);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setVisible(false);
    g->verticalHeader()->setDefaultSectionSize(18);
    return g;
}

// Row 0 of `cells` as headings; rows 1.. into the grid's rows 0...
void Fill(QTableWidget* g, const std::vector<std::vector<std::string>>& cells) {
    // Empty cells leave both the headings and the items unchanged.
    if (cells.empty()) return;
    QStringList headers;
    for (const auto& h : cells[0]) headers << QString::fromStdString(h);
    g->setHorizontalHeaderLabels(headers);
    // Rows and columns beyond the grid's size are dropped, never added. Items are only set, so
    // grid cells that `cells` does not reach keep their old text.
    for (std::size_t r = 1; r < cells.size() && static_cast<int>(r) - 1 < g->rowCount(); ++r)
        for (std::size_t c = 0; c < cells[r].size() && static_cast<int>(c) < g->columnCount(); ++c)
            g->setItem(static_cast<int>(r) - 1, static_cast<int>(c), new QTableWidgetItem(QString::fromStdString(cells[r][c])));
}

// The room a line edit leaves its text: inside its frame and margins, less
// the 2 pixels each side the edit keeps.
int TextRoom(const QLineEdit* e) {
    QStyleOptionFrame option;
    // The option is built the way the edit itself would build it, so the contents rectangle
    // matches the current style.
    option.initFrom(e);
    option.rect = e->contentsRect();
    option.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, e) : 0;
    // The 4 is the 2-pixel inner margin on each side.
    return e->style()->subElementRect(QStyle::SE_LineEditContents, &option, e).marginsRemoved(e->textMargins()).width() - 4;
}

// The font of the criteria cells: the window's, made smaller when a cell
// would cut its widest number ("1000.00", the formats' seven characters).
QFont CellFont(const QLineEdit* cell) {
    QFont font = cell->font();
    const int room = TextRoom(cell);
    // Shrinks by half a point until the sample fits or the size reaches 6 points. A font set in
    // pixels reports a pointSizeF of -1, so for it the loop does not run.
    while (QFontMetrics(font).horizontalAdvance(QStringLiteral("0000.00")) > room && font.pointSizeF() > 6.0)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    return font;
}

}  // namespace

// Form is held by reference, so the host has to outlive this page.
TOnlineScorePage::TOnlineScorePage(ICriteriaHost& form, QWidget* parent) : QWidget(parent), Form(form) {
    setObjectName("OnlineScoreTab");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    auto* top = new QHBoxLayout;
    EEG = new QRadioButton("EEG-Based Scoring", this);
    EEG->setObjectName("EEGRadioButton");
    EEG->setChecked(true);
    Act = new QRadioButton("Activity-Based Scoring", this);
    Act->setObjectName("ActRadioButton");
    WeightedSum = new QCheckBox("Weighted Sum", this);
    WeightedSum->setObjectName("WeightedSumCheckBox");
    top->addWidget(EEG);
    top->addWidget(Act);
    top->addWidget(WeightedSum);
    top->addStretch(1);
    v->addLayout(top);
    // The two radio buttons share a parent and are exclusive, so checking Act turns EEG off and
    // stores false through this handler alone. The connection is made after setChecked(true), so
    // building the page does not write EEGScoring.
    connect(EEG, &QRadioButton::toggled, this, [this](bool on) { Form.Protocol().EEGScoring = on; });
    connect(WeightedSum, &QCheckBox::toggled, this, [this](bool on) { Form.Protocol().WeightedSum = on; });

    Tabs = new QTabWidget(this);
    Tabs->addTab(BuildCriteriaTab(), "Score Criteria ");
    // One row fewer than TOnlineScorer::kGridRows, because Fill treats row 0 of a score grid as
    // its headings.
    SG = TextGrid("SG", TOnlineScorer::kGridRows - 1, 11, this);
    Fill(SG, {{"State ID", "State", "Channel", "Parameter", "Pmin", "Pmax", "Value", "SP Fit", "State Fit", "Sum", "Score"}});
    // Each column at least as wide as its heading.
    const std::array<int, 11> widths = {46, 66, 50, 86, 48, 48, 58, 44, 58, 48, 58};
    const QFontMetrics metrics(SG->horizontalHeader()->font());
    // A heading 60 pixels wide needs 74 with the 14-pixel padding, so a column preset to 46 grows
    // to 74.
    for (int c = 0; c < 11; ++c) {
        const int heading = metrics.horizontalAdvance(SG->horizontalHeaderItem(c)->text()) + 14;
        SG->setColumnWidth(c, std::max(widths[static_cast<std::size_t>(c)], heading));
    }
    Tabs->addTab(SG, "Score Process");
    // The monitor gets the same host, so it reads and writes the same protocol and editor.
    MonitorPage = new TParameterMonitor(Form, this);
    Tabs->addTab(MonitorPage, "Parameter Monitor");
    Tabs->addTab(BuildActivityTab(), "Activity-Based Scoring");
    v->addWidget(Tabs, 1);
}

QWidget* TOnlineScorePage::BuildCriteriaTab() {
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(2, 2, 2, 2);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Subject", page));
    Subject = new QSpinBox(page);
    Subject->setObjectName("SubjectUpDown");
    // At most 16 subjects; SubjectsChanged narrows the range to the subjects there are.
    Subject->setRange(1, 16);
    row->addWidget(Subject);
    All = new QCheckBox("All", page);
    All->setObjectName("AllCheckBox");
    All->setChecked(true);
    row->addWidget(All);
    // Makes a button that does not become the default, wires it to `slot` and adds it to the row.
    auto button = [&](const char* text, auto slot) {
        auto* b = new QPushButton(text, page);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        row->addWidget(b);
        return b;
    };
    button("OK", [this] { StoreCriteria(); })->setObjectName("StoreButton");
    button("Default ", [this] { SetDefaultCriteria(); })->setObjectName("DefaultButton");
    button("Load", [this] { LoadCriteria(); })->setObjectName("LoadButton");
    button("Save", [this] { SaveCriteria(); })->setObjectName("SaveButton");
    button("Save As", [this] { SaveCriteriaAs(); })->setObjectName("SaveAsButton");
    button("Open", [this] { OpenCriteria(); })->setObjectName("OpenButton");
    row->addStretch(1);
    v->addLayout(row);
    AutoScorePanel = new QWidget(page);
    AutoScorePanel->setObjectName("AutoScorePanel");
    // The size is fixed because CreateCriteriaPanels places every child at absolute positions.
    AutoScorePanel->setFixedSize(kPanelWidth, kPanelHeight);
    v->addWidget(AutoScorePanel);
    v->addStretch(1);
    // The columns are built before Subject is connected, since ShowSubject fills their controls.
    CreateCriteriaPanels();
    connect(Subject, &QSpinBox::valueChanged, this, &TOnlineScorePage::ShowSubject);
    connect(All, &QCheckBox::toggled, this, [this](bool on) { Form.Editor().All = on; });
    return page;
}

void TOnlineScorePage::CreateCriteriaPanels() {
    auto* states = new QWidget(AutoScorePanel);
    states->setObjectName("StatePanel");
    states->setGeometry(0, 0, kStatePanelWidth, kPanelHeight);
    // Captions by y position, matching the controls each column puts at the same tops: Channel 34,
    // Parameter 66, the Low/High heading 98, editor rows from 130 in 32-pixel steps, and Weight
    // 300.
    const std::array<std::pair<const char*, int>, 9> captions = {{{"Parameter", 66}, {"Cutoff", 98}, {"Wake", 130}, {"NREMS", 162},
                                                                  {"REMS", 194}, {"Artifact", 226}, {"Channel ", 34}, {"No signal", 258},
                                                                  {"Weight", 300}}};
    for (const auto& [text, top] : captions) {
        auto* l = new QLabel(text, states);
        l->setGeometry(2, top + 2, kStatePanelWidth - 2, 20);
    }
    // Integer division: any remainder of 580 / kParameterCount pixels stays empty at the right
    // edge.
    const int width = (kPanelWidth - kStatePanelWidth) / kParameterCount;
    // Low and High side by side across the column, each as wide as it can be.
    const int cellWidth = (width - 10) / 2;
    QFont cellFont;
    for (int i = 0; i < kParameterCount; ++i) {
        TColumnControls& c = Columns[static_cast<std::size_t>(i)];
        c.Panel = new QWidget(AutoScorePanel);
        c.Panel->setGeometry(kStatePanelWidth + i * width, 0, width, kPanelHeight);
        c.Use = new QCheckBox("Use", c.Panel);
        c.Use->setGeometry(8, 10, width - 10, 20);
        c.Use->setChecked(true);
        c.Channel = new QComboBox(c.Panel);
        c.Channel->setGeometry(4, 34, width - 8, 24);
        c.Parameter = new QComboBox(c.Panel);
        c.Parameter->setGeometry(4, 66, width - 8, 24);
        auto* label = new QLabel("Low        High", c.Panel);
        label->setGeometry(8, 98, width - 8, 20);
        for (int k = 0; k < kEditorRows; ++k) {
            auto* low = c.Low[static_cast<std::size_t>(k)] = new QLineEdit(c.Panel);
            low->setGeometry(4, 130 + 32 * k, cellWidth, 24);
            auto* high = c.High[static_cast<std::size_t>(k)] = new QLineEdit(c.Panel);
            high->setGeometry(6 + cellWidth, 130 + 32 * k, cellWidth, 24);
            // Measured once on the first cell and shared, since every cell has the same width and
            // style.
            if (i == 0 && k == 0) cellFont = CellFont(low);
            low->setFont(cellFont);
            high->setFont(cellFont);
        }
        c.Weight = new QSpinBox(c.Panel);
        c.Weight->setGeometry(8, 300, 60, 24);
        c.Weight->setRange(0, 100);
        c.Weight->setValue(100);
        connect(c.Use, &QCheckBox::toggled, this, [this, i](bool on) {
            Form.Protocol().Use[static_cast<std::size_t>(i)] = on ? 1 : 0;
        });
        // A channel chosen by the user refills that column's parameter list for the new channel's
        // type. While ShowEditor runs, it calls FillParameters itself.
        connect(c.Channel, &QComboBox::currentIndexChanged, this, [this, i](int) {
            if (!Showing) FillParameters(i);
        });
        // k is -1 while the box is cleared. That value, and any change made while Showing is set,
        // is not stored.
        connect(c.Parameter, &QComboBox::currentIndexChanged, this, [this, i](int k) {
            if (!Showing && k >= 0) Form.Protocol().ParameterKind[static_cast<std::size_t>(i)] = k;
        });
    }
}

QWidget* TOnlineScorePage::BuildActivityTab() {
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    auto* g = new QGridLayout;
    SegLength = new QComboBox(page);
    SegLength->setObjectName("SegLengthComboBox");
    // Items run from 2 to 10, so index k stands for k + 2 seconds.
    for (int k = 2; k <= 10; ++k) SegLength->addItem(QString::number(k));
    // Set before the handler is connected, so building the page does not write ActScoreLength.
    SegLength->setCurrentText("5");
    ActSegLength = new QSpinBox(page);
    ActSegLength->setObjectName("ActSegLengthUpDown");
    // Range 2..4 with step 2, so the arrows give only 2 or 4; a typed 3 is handled by the
    // valueChanged handler.
    ActSegLength->setRange(2, 4);
    ActSegLength->setSingleStep(2);
    ActSegLength->setValue(2);
    SDMean = new QLineEdit("0.25", page);
    SDMean->setObjectName("SDMeanRatioNumIO");
    SDMax = new QLineEdit("0.30", page);
    SDMax->setObjectName("SDMaxRatioNumIO");
    g->addWidget(new QLabel("Score Length (sec)", page), 0, 0);
    g->addWidget(SegLength, 0, 1);
    g->addWidget(new QLabel("Score Segment (Sec)", page), 1, 0);
    g->addWidget(ActSegLength, 1, 1);
    g->addWidget(new QLabel("SD/Mean", page), 0, 2);
    g->addWidget(SDMean, 0, 3);
    g->addWidget(new QLabel("SD/Max", page), 1, 2);
    g->addWidget(SDMax, 1, 3);
    g->setColumnStretch(4, 1);
    v->addLayout(g);
    ActScoreSG = TextGrid("ActScoreSG", TActivityDetector::kGridRows - 1, 5, page);
    ActScoreSG->setHorizontalHeaderLabels({"Subject", "SD/Mean", "MaxSD/MaxMean", "State", ""});
    // Column 0 shows subject numbers from 1. ShowScoreGrids leaves a cell alone when its new text
    // is empty, so these numbers stay unless replaced.
    for (int r = 0; r < ActScoreSG->rowCount(); ++r) ActScoreSG->setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
    v->addWidget(ActScoreSG, 1);
    // Index 3 (the preset "5") stores 5.
    connect(SegLength, &QComboBox::currentIndexChanged, this, [this](int k) { Form.Protocol().ActScoreLength = k + 2; });
    connect(ActSegLength, &QSpinBox::valueChanged, this, [this](int v2) {
        // Only 2 or 4 seconds.
        const int value = v2 >= 3 ? 4 : 2;
        if (value != v2) ActSegLength->setValue(value);
        Form.Protocol().ActSegmentLength = value;
    });
    // Checked on editingFinished, so the protocol changes only after Enter or a loss of focus.
    connect(SDMean, &QLineEdit::editingFinished, this, [this] { RatioEdited(SDMean, Form.Protocol().SDMeanRatio, "0.25"); });
    connect(SDMax, &QLineEdit::editingFinished, this, [this] { RatioEdited(SDMax, Form.Protocol().SDMaxRatio, "0.30"); });
    return page;
}

void TOnlineScorePage::RatioEdited(QLineEdit* edit, float& value, const char*) {
    bool ok = false;
    const float v = edit->text().trimmed().toFloat(&ok);
    // Refuses text that is not a number, as well as NaN, infinity and negatives; 0 is accepted.
    // The box then shows the value that was kept, in PlainFloatText's form.
    if (!ok || !std::isfinite(v) || v < 0.0f) {
        Form.Refuse("\"" + edit->text().toStdString() + "\" is not a threshold of 0 or more.");
        edit->setText(QString::fromStdString(PlainFloatText(value)));
        return;
    }
    // `value` refers into the protocol, so this assignment updates it directly.
    value = v;
}

void TOnlineScorePage::SubjectsChanged() {
    const int n = static_cast<int>(Form.Subjects().size());
    {
        const QSignalBlocker block(Subject);
        // The range is 1..min(n, 16) and stays 1..1 with no subjects. Signals are blocked so that
        // setting the value does not run ShowSubject; ShowEditor below redraws instead.
        Subject->setRange(1, std::max(1, std::min(n, 16)));
        Subject->setValue(Form.Editor().Subject);
    }
    ShowEditor();
    MonitorPage->SubjectsChanged();
}

// The control is not owned. Passing nullptr stops grid updates and leaves the grids as they were.
void TOnlineScorePage::SetOnlineControl(const TOnlineControl* control) {
    Control = control;
    ShowScoreGrids();
}

void TOnlineScorePage::ShowScoreGrids() {
    if (!Control) return;
    Fill(SG, Control->ScoreGrid());
    for (int p = 0; p < ActScoreSG->rowCount(); ++p) {
        const auto row = Control->Activity().GridRow(p);
        // At most the grid's 5 columns.
        for (std::size_t c = 0; c < row.size() && c < 5; ++c)
            if (!row[c].empty()) ActScoreSG->setItem(p, static_cast<int>(c), new QTableWidgetItem(QString::fromStdString(row[c])));
    }
    MonitorPage->DrawHistory();
}

void TOnlineScorePage::FillChannels() {
    const auto& subjects = Form.Subjects();
    // The editor's subject is 1-based.
    const int s = Form.Editor().Subject - 1;
    QStringList items;
    // A subject out of range leaves every channel box empty. Otherwise items read "Ch<n> <type
    // name>", with n counted from 1.
    if (s >= 0 && s < static_cast<int>(subjects.size())) {
        const auto& channels = subjects[static_cast<std::size_t>(s)].ADChannels;
        for (std::size_t n = 0; n < channels.size(); ++n)
            items << QString("Ch%1 %2").arg(n + 1).arg(QString::fromUtf8(TTypeNameTable::ChannelTypeName(channels[n].ChannelType).data(),
                                                                         static_cast<int>(TTypeNameTable::ChannelTypeName(channels[n].ChannelType).size())));
    }
    for (auto& c : Columns) {
        // clear and addItems emit currentIndexChanged. FillChannels is called only from
        // ShowEditor, where Showing is set, so those signals do not refill the parameter lists.
        c.Channel->clear();
        c.Channel->addItems(items);
    }
}

void TOnlineScorePage::FillParameters(int i) {
    TColumnControls& c = Columns[static_cast<std::size_t>(i)];
    const auto& subjects = Form.Subjects();
    const int s = Form.Editor().Subject - 1;
    const int ch = c.Channel->currentIndex();
    // Stays -1 when the subject or channel is missing, and ParameterNames is then asked for type
    // -1.
    std::int32_t type = -1;
    if (s >= 0 && s < static_cast<int>(subjects.size()) && ch >= 0 &&
        ch < static_cast<int>(subjects[static_cast<std::size_t>(s)].ADChannels.size()))
        type = subjects[static_cast<std::size_t>(s)].ADChannels[static_cast<std::size_t>(ch)].ChannelType;
    // Showing is saved and set so that clearing and refilling the box does not store -1 or
    // intermediate indexes through the Parameter handler. It is restored afterwards.
    const bool showing = Showing;
    Showing = true;
    c.Parameter->clear();
    for (const auto& name : ParameterNames(type)) c.Parameter->addItem(QString::fromStdString(name));
    // The stored kind is kept when the new list has it; otherwise the last item is chosen. An
    // empty list gives index -1.
    c.Parameter->setCurrentIndex(std::min(Form.Protocol().ParameterKind[static_cast<std::size_t>(i)], c.Parameter->count() - 1));
    Showing = showing;
    // When called from the Channel handler, the possibly clamped choice is written back. An empty
    // list stores 0.
    if (!Showing) Form.Protocol().ParameterKind[static_cast<std::size_t>(i)] = std::max(0, c.Parameter->currentIndex());
}

void TOnlineScorePage::ShowEditor() {
    // Set for the whole redraw, so no column handler writes into the protocol while the controls
    // are being set.
    Showing = true;
    FillChannels();
    const TCriteriaEditor& e = Form.Editor();
    for (int i = 0; i < kParameterCount; ++i) {
        TColumnControls& c = Columns[static_cast<std::size_t>(i)];
        const TCriteriaColumn& col = e.Columns[static_cast<std::size_t>(i)];
        c.Use->setChecked(Form.Protocol().Use[static_cast<std::size_t>(i)] != 0);
        // A saved channel the current subject lacks shows as blank (-1), which GatherEditor reads
        // as keeping each subject's own channel.
        c.Channel->setCurrentIndex(col.Channel < c.Channel->count() ? col.Channel : -1);
        // Runs after the channel is set, so the parameter list matches that channel's type.
        FillParameters(i);
        for (std::size_t k = 0; k < static_cast<std::size_t>(kEditorRows); ++k) {
            c.Low[k]->setText(QString::fromStdString(col.Low[k]));
            c.High[k]->setText(QString::fromStdString(col.High[k]));
        }
        c.Weight->setValue(col.Weight);
    }
    {
        const QSignalBlocker block(All);
        All->setChecked(e.All);
    }
    Showing = false;
    // The monitor is redrawn after Showing is cleared.
    MonitorPage->ShowMonitor();
}

void TOnlineScorePage::GatherEditor() {
    TCriteriaEditor& e = Form.Editor();
    // Every control is read back, including Use and the parameter kind, which the handlers
    // normally keep current already.
    e.All = All->isChecked();
    for (int i = 0; i < kParameterCount; ++i) {
        const TColumnControls& c = Columns[static_cast<std::size_t>(i)];
        TCriteriaColumn& col = e.Columns[static_cast<std::size_t>(i)];
        // A blank channel (the shown subject has none for the column) keeps
        // each subject's own.
        col.KeepChannel = c.Channel->currentIndex() < 0;
        if (!col.KeepChannel) col.Channel = c.Channel->currentIndex();
        for (std::size_t k = 0; k < static_cast<std::size_t>(kEditorRows); ++k) {
            col.Low[k] = c.Low[k]->text().toStdString();
            col.High[k] = c.High[k]->text().toStdString();
        }
        col.Weight = c.Weight->value();
        Form.Protocol().Use[static_cast<std::size_t>(i)] = c.Use->isChecked() ? 1 : 0;
        // An empty parameter box leaves the stored kind as it was.
        if (c.Parameter->currentIndex() >= 0) Form.Protocol().ParameterKind[static_cast<std::size_t>(i)] = c.Parameter->currentIndex();
    }
}

bool TOnlineScorePage::StoreCriteria() {
    GatherEditor();
    // On failure the editor's message is shown and false is returned; the monitor is refreshed
    // only on success.
    if (TResult r = Form.Editor().StoreCriteria(Form.Subjects(), Form.Protocol(), Form.Config()); !r) {
        Form.Refuse(r.Message);
        return false;
    }
    MonitorPage->ShowMonitor();
    return true;
}

void TOnlineScorePage::SetDefaultCriteria() {
    GatherEditor();
    // With no subjects nothing is set and the controls are not redrawn; the gathered values stay
    // in the editor.
    if (Form.Subjects().empty()) return;
    // A failure is shown, but the controls are still redrawn from whatever the editor now holds.
    if (TResult r = Form.Editor().SetDefaultCriteria(Form.Subjects(), Form.Protocol(), Form.Config()); !r) Form.Refuse(r.Message);
    ShowEditor();
}

void TOnlineScorePage::ShowSubject(int subject) {
    TCriteriaEditor& e = Form.Editor();
    // When SelectSubject returns false, the controls are left as they are.
    if (!e.SelectSubject(subject, static_cast<std::int32_t>(Form.Subjects().size()))) return;
    e.ShowSubjectCriteria(Form.Subjects());
    ShowEditor();
}

bool TOnlineScorePage::ReadFile(const std::string& path, bool open, bool quietWhenMissing) {
    bool ok = true;
    // Reads the file unless it is missing and missing files are to be passed over. LoadCriteria on
    // a directory without the criteria file therefore shows no message and returns true.
    if (!(quietWhenMissing && !QFileInfo::exists(QString::fromStdString(path)))) {
        if (TResult r = Form.Editor().ReadFile(path, Form.Subjects(), Form.Protocol(), open); !r) {
            Form.Refuse(r.Message);
            ok = false;
        }
    } else {
        // Whether or not a file was read, the editor shows the selected subject.
        Form.Editor().ShowLoadedCriteria(Form.Subjects(), Form.Protocol(), open);
    }
    // The controls are redrawn even after a failed read.
    ShowEditor();
    return ok;
}

// Unlike ReadFile, this hands the result to the caller and shows nothing through Refuse.
TResult TOnlineScorePage::OpenCriteriaFile(const std::string& path) {
    const TResult r = Form.Editor().ReadFile(path, Form.Subjects(), Form.Protocol(), true);
    ShowEditor();
    return r;
}

// The controls are gathered first so the file holds what is on the screen. The monitor is
// refreshed even when the save fails.
bool TOnlineScorePage::WriteFile(const std::string& path) {
    GatherEditor();
    const TResult r = Form.Editor().SaveFile(path, Form.Subjects(), Form.Protocol(), Form.Config());
    if (!r) Form.Refuse(r.Message);
    MonitorPage->ShowMonitor();
    return r.Ok;
}

bool TOnlineScorePage::LoadCriteria() {
    // The fixed criteria file in the process's current directory.
    return ReadFile(QDir::current().filePath(kCriteriaFileName).toStdString(), false, true);
}

bool TOnlineScorePage::SaveCriteria() { return WriteFile(QDir::current().filePath(kCriteriaFileName).toStdString()); }

bool TOnlineScorePage::SaveCriteriaAs() {
    TFileDialog* dialog = Form.Ctx().SaveDialog;
    // With no shared dialog in the context, nothing happens and false is returned.
    if (!dialog) return false;
    dialog->FileName = kCriteriaDialogFileName;
    dialog->DefaultExt = kCriteriaDefaultExtension;
    dialog->Filter = kCriteriaFilter;
    dialog->FilterIndex = 1;
    // Cancelling returns false and writes nothing.
    if (!dialog->Execute(this)) return false;
    return WriteFile(dialog->FileName.toStdString());
}

bool TOnlineScorePage::OpenCriteria() {
    TFileDialog* dialog = Form.Ctx().OpenDialog;
    if (!dialog) return false;
    dialog->FileName = kCriteriaDialogFileName;
    dialog->DefaultExt = kCriteriaDefaultExtension;
    dialog->Filter = kCriteriaFilter;
    dialog->FilterIndex = 1;
    if (!dialog->Execute(this)) return false;
    // Opened with open = true; a missing file is reported.
    return ReadFile(dialog->FileName.toStdString(), true, false);
}

}  // namespace korvalin::gui
