/*
 * Runs the respiration evaluation on the newest Score window's session and lists its events. Run
 * picks the time range, marks the Score window busy and calls Evaluate. Evaluate runs
 * TRespirationRun into a fresh result that replaces Evaluation only on completion, then refreshes
 * the event list, the RSP Data window and the Score window's traces. A click in the list moves the
 * Score window to an event, and the notes column edits notes; Filling keeps the form's own cell
 * writes from counting as edits. Markers feeds the evaluated channel's breath markers back to
 * trace drawing.
 */
#include "analyses/RSPUnit.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <tuple>

#include "analyses/RSPDataUnit.h"
#include "analyses/RespirationTables.h"
#include "common/Prompt.h"
#include "recording/TypeNameTable.h"
#include "scoring/ScoringSession.h"
#include "scoring/ScoringUnit.h"

using namespace korvalin;

namespace {

constexpr int kListColumns = 6;
constexpr const char* kNoRecordingText = "Open a recording in the Score window first.";

// The notes column's editor takes at most the note's length.
class TNoteDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only a QLineEdit editor is limited; editors of any other type come back unchanged.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setMaxLength(static_cast<int>(TRespirationResults::kNoteLength));
        return editor;
    }
};

QSpinBox* UpDown(const char* name, int low, int high, int step, int value, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(low, high);
    box->setSingleStep(step);
    // The value is set after the range, so it is clamped into it.
    box->setValue(value);
    return box;
}

QPushButton* ToolButton(const char* caption, const char* name, const char* hint, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    // Not auto-default, so none of these buttons becomes the default button.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

TRSPForm::TRSPForm(QWidget* parent, IPrompt& prompt, TSessionRegistry& registry)
    : QWidget(parent, Qt::Window), Prompt(prompt), Target(registry, nullptr) {
    setObjectName("RSPForm");
    setWindowTitle("Respiration");
    Named = std::make_unique<TReviewCaption>(*this, registry);  // the caption names the recording shown
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(620, 520);
    auto* layout = new QVBoxLayout(this);

    // Thresholds.
    auto* thresholds = new QGroupBox("Threshold", this);
    thresholds->setObjectName("ThresholdGroupBox");
    auto* grid = new QGridLayout(thresholds);
    // Length runs from 500 to 3000 ms in steps of 10, starting at 1000; the two area boxes are
    // percentages that Thresholds divides by 100.
    ALength = UpDown("ALengthUpDown", 500, 3000, 10, 1000, thresholds);
    ABArea = UpDown("ABAreaUpDown", 1, 25, 1, 20, thresholds);
    HBArea = UpDown("HBAreaUpDown", 25, 60, 1, 40, thresholds);
    grid->addWidget(new QLabel("Length (ms) >=", thresholds), 0, 0);
    grid->addWidget(ALength, 0, 1);
    grid->addWidget(new QLabel("Apnea (% of Mean)", thresholds), 1, 0);
    grid->addWidget(ABArea, 1, 1);
    grid->addWidget(new QLabel("Hypoppnea (% of Mean)", thresholds), 2, 0);
    grid->addWidget(HBArea, 2, 1);

    // The scoring channel and Run.
    auto* scoring = new QGroupBox("Auto Score", this);
    scoring->setObjectName("ScoreGroupBox");
    auto* scoringLayout = new QVBoxLayout(scoring);
    EMGRadio = new QRadioButton("EMG Score", scoring);
    EMGRadio->setObjectName("EMGRadioButton");
    PZARadio = new QRadioButton("Piezo Score", scoring);
    PZARadio->setObjectName("PZARadioButton");
    PZARadio->setChecked(true);
    RunBtn = new QPushButton("Run", scoring);
    RunBtn->setObjectName("RunButton");
    RunBtn->setAutoDefault(false);
    scoringLayout->addWidget(EMGRadio);
    scoringLayout->addWidget(PZARadio);
    scoringLayout->addWidget(RunBtn);

    auto* top = new QHBoxLayout;
    top->addWidget(thresholds);
    top->addWidget(scoring);
    top->addStretch(1);
    layout->addLayout(top);

    // Tools and the kind of event listed.
    auto* tools = new QHBoxLayout;
    SaveBtn = ToolButton("Save", "SaveBitBtn", "Save To XLS File", this);
    CopyBtn = ToolButton("Copy", "CopyBitBtn", "Copy Data To Clipboard", this);
    PrintBtn = ToolButton("Print", "PrintBitBtn", "Print Chart", this);
    ShowDataBtn = ToolButton("Show Data", "ShowDataButton", "Show Data", this);
    ApneaRadio = new QRadioButton("Apnea", this);
    ApneaRadio->setObjectName("ApneaRadioButton");
    HypopneaRadio = new QRadioButton("Hypopnea", this);
    HypopneaRadio->setObjectName("HypopneaRadioButton");
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(ApneaRadio);
    kinds->addButton(HypopneaRadio);
    HypopneaRadio->setChecked(true);
    for (QPushButton* b : {SaveBtn, CopyBtn, PrintBtn, ShowDataBtn}) tools->addWidget(b);
    tools->addSpacing(16);
    tools->addWidget(ApneaRadio);
    tools->addWidget(HypopneaRadio);
    tools->addStretch(1);
    layout->addLayout(tools);

    // The message panel, shown while a run works.
    Panel = new QFrame(this);
    Panel->setObjectName("MessagePanel");
    Panel->setFrameShape(QFrame::StyledPanel);
    auto* panel = new QHBoxLayout(Panel);
    panel->setContentsMargins(6, 2, 6, 2);
    auto* caption = new QLabel("   Progress", Panel);
    caption->setObjectName("ProgressLabel");
    Progress = new QProgressBar(Panel);
    Progress->setObjectName("ProgressBar1");
    Progress->setRange(0, 100);
    Progress->setValue(0);
    PanelText = new QLabel(Panel);
    PanelText->setObjectName("ProgressText");
    panel->addWidget(caption);
    panel->addWidget(Progress, 1);
    panel->addWidget(PanelText, 2);
    Panel->hide();
    layout->addWidget(Panel);

    // The event list: two heading rows, notes typed in the last column.
    List = new QTableWidget(kHeadingRows, kListColumns, this);
    List->setObjectName("DataListSG");
    List->horizontalHeader()->hide();
    List->verticalHeader()->hide();
    List->verticalHeader()->setDefaultSectionSize(22);
    List->setSelectionMode(QAbstractItemView::SingleSelection);
    List->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::SelectedClicked);
    List->setItemDelegateForColumn(kNotesColumn, new TNoteDelegate(List));
    const int widths[kListColumns] = {70, 80, 90, 90, 90, 150};
    for (int c = 0; c < kListColumns; ++c) List->setColumnWidth(c, widths[c]);
    layout->addWidget(List, 1);

    connect(RunBtn, &QPushButton::clicked, this, [this] { Run(); });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveTable(); });
    connect(CopyBtn, &QPushButton::clicked, this, &TRSPForm::CopyTable);
    connect(ShowDataBtn, &QPushButton::clicked, this, &TRSPForm::ShowData);
    // "Print Chart" has no action.
    connect(ApneaRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (on) ShowEventList();
    });
    connect(HypopneaRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (on) ShowEventList();
    });
    connect(List, &QTableWidget::cellClicked, this, [this](int row, int) { SelectEventRow(row); });
    // cellChanged also fires on the form's own setItem and setText calls; NoteEdited filters these
    // out through Filling.
    connect(List, &QTableWidget::cellChanged, this, &TRSPForm::NoteEdited);
    Target.OnReset = [this] { ResetResults(); };
    // Starting from a reset leaves an empty list and no evaluation.
    ResetResults();
}

TRSPForm::~TRSPForm() = default;

void TRSPForm::SetDataForm(TRSPDataForm* form) {
    DataForm = form;
    if (DataForm) {
        // The data window keeps a pointer to this form's segment vector; that member's address
        // does not change when Evaluation is reset or replaced, so it need not be set again.
        DataForm->SetSegments(&Evaluation.Breaths.Segments);
        DataForm->Refresh();
    }
}

// Piezo checked gives ctPZA; otherwise ctEMG.
std::int32_t TRSPForm::ChannelType() const { return PZARadio->isChecked() ? ctPZA : ctEMG; }

TRespirationThresholds TRSPForm::Thresholds() const {
    TRespirationThresholds t;
    t.ApneaLength = ALength->value();
    // The one Length box sets both the apnea and the hypopnea minimum length.
    t.HypopneaLength = ALength->value();
    // E.g. Apnea 20 gives 0.20 and Hypopnea 40 gives 0.40 of the mean.
    t.ApneaFraction = ABArea->value() / 100.0;
    t.HypopneaFraction = HBArea->value() / 100.0;
    return t;
}

TRespirationKind TRSPForm::Kind() const {
    return ApneaRadio->isChecked() ? TRespirationKind::Apnea : TRespirationKind::Hypopnea;
}

// ------------------------------------------------------------------ results

void TRSPForm::ResetResults() {
    // The list and data window are cleared before the marked Score window is queued for a redraw,
    // and Marked is cleared only after RedrawMarkedWindow has copied it.
    Evaluation.Reset();
    Evaluated = nullptr;
    ClearList();
    if (DataForm) DataForm->Refresh();
    RedrawMarkedWindow();
    Marked = nullptr;
}

void TRSPForm::RedrawMarkedWindow() {
    // Later: the window may be on its way out (its session is closing).
    QPointer<TScoringForm> form = Marked;
    if (form.isNull()) return;
    // Queued, the redraw runs after the current event; the QPointer copy lets it skip a window
    // deleted meanwhile, and HasRecording skips one whose recording is gone.
    QMetaObject::invokeMethod(
        this,
        [form] {
            if (!form.isNull() && form->Session().HasRecording()) form->DrawTraces();
        },
        Qt::QueuedConnection);
}

void TRSPForm::ClearList() {
    Filling = true;
    // clearContents keeps the rows; setRowCount then trims back to the heading rows, which stay
    // empty.
    List->clearContents();
    List->setRowCount(kHeadingRows);
    Filling = false;
}

void TRSPForm::ShowEventList() {
    // Before any completed evaluation, the list shows only empty heading rows.
    if (!Evaluation.Ran) {
        ClearList();
        return;
    }
    const TTextRows rows = Evaluation.Rows(Kind());
    Filling = true;
    List->clearContents();
    // At least the heading rows remain even if Rows returns fewer.
    List->setRowCount(std::max(static_cast<int>(rows.size()), kHeadingRows));
    // Heading rows take the button colour, and the second heading row is bold.
    const QBrush heading = List->palette().button();
    QFont bold = List->font();
    bold.setBold(true);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const bool event = static_cast<int>(r) >= kHeadingRows;
        for (int c = 0; c < kListColumns; ++c) {
            // Cells missing from a short row become empty items, so every cell has an item with
            // flags.
            const std::string text = static_cast<std::size_t>(c) < rows[r].size() ? rows[r][c] : std::string();
            auto* item = new QTableWidgetItem(QString::fromStdString(text));
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            // Only an event's note may be typed.
            if (event && c == kNotesColumn) flags |= Qt::ItemIsEditable;
            item->setFlags(flags);
            if (!event) {
                item->setBackground(heading);
                if (r == 1) item->setFont(bold);
            }
            List->setItem(static_cast<int>(r), c, item);
        }
    }
    Filling = false;
}

// --------------------------------------------------------------------- run

bool TRSPForm::Run() {
    TScoringSession* s = Target.Session();
    TScoringForm* form = Target.Form();
    // One run at a time on a Score window.
    if (Running || (form && form->IsBusy())) return false;
    if (!s || !form || !s->HasRecording()) {
        Prompt.Ask(kMessageTitle, kNoRecordingText, TPromptButtons::OkCancel);
        return false;
    }
    // By default the range is the whole recording, in seconds.
    std::int64_t start = 0, end = s->RecordingSeconds();
    // A Range callback takes precedence; an empty answer aborts the run without any message.
    if (Range) {
        const auto range = Range();
        if (!range) return false;
        std::tie(start, end) = *range;
    } else if (s->ScoringActive()) {
        // Otherwise an active scoring range limits the run: StartSegment 10, EndSegment 20 and
        // 4-second epochs give seconds 40 to 80.
        start = s->StartSegment() * s->RecordSeconds();
        end = s->EndSegment() * s->RecordSeconds();
    }
    Progress->setValue(0);
    PanelText->clear();
    Panel->show();
    // processEvents inside the progress callback can let the Score window close, so the busy flag
    // is cleared through a QPointer.
    QPointer<TScoringForm> guard(form);
    form->SetBusy(true);
    const bool done = Evaluate(*form, start, end, [this](double fraction, const std::string& text) {
                          // The fraction is clamped to 0..1 and rounded to a percentage: 0.456
                          // shows 46. Returning true lets the run go on, and user input is held
                          // back while events are processed.
                          Progress->setValue(static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * 100)));
                          PanelText->setText(QString::fromStdString(text));
                          QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                          return true;
                      }).Complete();
    if (!guard.isNull()) guard->SetBusy(false);
    Panel->hide();
    return done;
}

TRespirationOutcome TRSPForm::Evaluate(TScoringForm& form, std::int64_t startSecond, std::int64_t endSecond,
                                       const TProgressCallback& progress) {
    TScoringSession* s = Target.Session();
    TRespirationOutcome out;
    // Fails with an empty message when a run is already going, no session is followed, or the form
    // belongs to another session.
    if (Running || s == nullptr || s != &form.Session()) {
        out.Result = TResult::Failure("");
        return out;
    }
    // A fresh evaluation: the one held stays while the scores stay.
    TRespirationResults fresh;
    SetRunning(true);
    // Running stays true for the whole of Start, so a Run, SelectEventRow or SaveTable reached
    // during its event processing returns early.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    out = TRespirationRun::Start(*s, ChannelType(), startSecond, endSecond, Thresholds(), Prompt, fresh, progress);
    QApplication::restoreOverrideCursor();
    SetRunning(false);
    // The reset has already cleared the results, so neither they nor form are touched.
    if (Target.Session() != s) return out;  // reset meanwhile
    // A cancel whose message differs from the standard cancel text keeps the evaluation held; a
    // plain cancel, any failure, or a completed run with fresh.Ran false drops it.
    const bool scoresKept = out.Cancelled && out.Result.Message != TRespirationRun::CancelledText();
    if (out.Complete() && fresh.Ran) {
        Evaluation = std::move(fresh);
        Evaluated = s;
        // Marked remembers the window to redraw when the results are reset.
        Marked = &form;
    } else if (!scoresKept) {
        // The states may have changed under the evaluation held: it goes.
        Evaluation.Reset();
        Evaluated = nullptr;
    }
    ShowEventList();
    if (DataForm) DataForm->ShowAll();
    // The traces are redrawn in every case, so the markers follow whichever result is held.
    form.DrawTraces();
    return out;
}

void TRSPForm::SetRunning(bool running) {
    Running = running;
    // The list is disabled as well, so no note can be typed during a run.
    for (QWidget* w : std::initializer_list<QWidget*>{RunBtn, SaveBtn, CopyBtn, PrintBtn, ShowDataBtn, ALength, ABArea, HBArea,
                                                     EMGRadio, PZARadio, ApneaRadio, HypopneaRadio, List})
        w->setEnabled(!running);
}

// ------------------------------------------------------------------- list

bool TRSPForm::SelectEventRow(int row) {
    TScoringSession* s = Target.Session();
    // A click acts only on the session the evaluation was made on, with scoring active and no run
    // going.
    if (Running || !s || s != Evaluated || !Evaluation.Ran || !s->ScoringActive()) return false;
    if (row < kHeadingRows) return false;
    // Event rows count from 0 after the headings, so row kHeadingRows is event 0; a row with no
    // event returns false.
    const TApnea* e = Evaluation.Event(Kind(), row - kHeadingRows);
    if (e == nullptr) return false;
    s->GoToSegment(e->Segment);
    // The box spans the event's start and end in ms and is drawn after the epoch change.
    if (TScoringForm* form = Target.Form()) form->DrawEventBox(e->StartMs, e->EndMs);
    return true;
}

bool TRSPForm::SetNote(int row, const QString& text) {
    if (!Evaluation.Ran || row < kHeadingRows) return false;
    const TRespirationKind kind = Kind();
    // The Score window goes to the event's epoch.
    if (TScoringSession* s = Target.Session(); !Running && s && s == Evaluated && s->ScoringActive())
        if (const TApnea* e = Evaluation.Event(kind, row - kHeadingRows)) s->GoToSegment(e->Segment);
    // Evaluation.SetNote may refuse the row; the cell then keeps the text typed.
    if (!Evaluation.SetNote(kind, row - kHeadingRows, text.toStdString())) return false;
    // The cell shows the note as kept.
    const auto& notes = Evaluation.Notes(kind);
    const auto index = static_cast<std::size_t>(row - kHeadingRows);
    const QString kept = index < notes.size() ? QString::fromStdString(notes[index]) : QString();
    // The cell is rewritten only when the kept note differs, e.g. one cut to kNoteLength; Filling
    // stops that write from re-entering NoteEdited.
    if (QTableWidgetItem* item = List->item(row, kNotesColumn); item && item->text() != kept) {
        Filling = true;
        item->setText(kept);
        Filling = false;
    }
    return true;
}

void TRSPForm::NoteEdited(int row, int column) {
    // The form's own writes, and any column other than the notes column, are ignored.
    if (Filling || column != kNotesColumn) return;
    if (QTableWidgetItem* item = List->item(row, column)) SetNote(row, item->text());
}

QString TRSPForm::TableText() const {
    // With no evaluation, the text is empty.
    if (!Evaluation.Ran) return {};
    return QString::fromStdString(RespirationTableText(Evaluation.Rows(Kind())));
}

QString TRSPForm::TablePath() const {
    const TScoringSession* s = Target.Session();
    // Empty when no recording is open.
    return s && s->HasRecording() ? QString::fromStdString(RespirationTablePath(s->BasePath())) : QString();
}

bool TRSPForm::SaveTable() {
    const TScoringSession* s = Target.Session();
    // Saving needs the evaluated session and no run going; otherwise it returns false without any
    // message.
    if (Running || !s || s != Evaluated || !Evaluation.Ran) return false;
    const std::string path = RespirationTablePath(s->BasePath());
    // An earlier table is replaced only with the user's OK.
    if (QFileInfo::exists(QString::fromStdString(path)) &&
        Prompt.Ask(kMessageTitle, RespirationTableReplaceText(path), TPromptButtons::OkCancel) !=
            TPromptAnswer::Ok)
        return false;
    // Only the checked kind's rows are saved; a failed save is reported and returns false.
    if (const TResult r = SaveRespirationTable(path, Evaluation.Rows(Kind()), s->Companions().Inputs()); !r) {
        Prompt.Notify(kErrorTitleLower, r.Message);
        return false;
    }
    return true;
}

void TRSPForm::CopyTable() {
    if (!Evaluation.Ran) return;
    QGuiApplication::clipboard()->setText(TableText());
}

void TRSPForm::ShowData() {
    if (!DataForm) return;
    // Show Data always switches the data window back to every epoch before showing it.
    DataForm->ShowAll();
    DataForm->show();
    DataForm->raise();
}

// ------------------------------------------------------------------ markers

std::vector<TTraceMarker> TRSPForm::Markers(const TScoringSession& session, std::size_t adChannel,
                                           std::int64_t epoch) const {
    std::vector<TTraceMarker> marks;
    // No markers are returned unless the session passed is both the one evaluated and the one
    // still followed.
    if (!Analyzed() || &session != Evaluated || Target.Session() != &session) return marks;
    // Only the channel the evaluation analysed carries its breaths.
    if (static_cast<std::int64_t>(adChannel) != Evaluation.Channel) return marks;
    const auto& segments = Evaluation.Breaths.Segments;
    // Epochs outside the breath records give no markers.
    if (epoch < 0 || epoch >= static_cast<std::int64_t>(segments.size())) return marks;
    const TSegmentRSP& r = segments[static_cast<std::size_t>(epoch)];
    // MarkerCount is clamped into 0..kMaxBreaths, so a negative count gives no markers.
    const int n = std::clamp(r.MarkerCount, 0, TSegmentRSP::kMaxBreaths);
    marks.reserve(static_cast<std::size_t>(n));
    // Each marker pairs a position with its value at the same index.
    for (int i = 0; i < n; ++i) marks.push_back({r.MarkerPositions[static_cast<std::size_t>(i)],
                                                 r.MarkerValues[static_cast<std::size_t>(i)]});
    return marks;
}
