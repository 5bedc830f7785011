/*
 * Builds and drives the EMG microsegment window: a count box, Compute, copy, a progress bar and a
 * summary table of ten parameters by vigilance state. Compute checks that the followed session is
 * scoring and has an EMG channel, runs TEmgMicrosegmentRun with a progress callback, then
 * remembers the channel and fills the summary and segment views from that channel's MicroSegments
 * records. AnalysedChannel and Emg.Computed() together gate every display step. ResetResults
 * clears both, the progress and the value cells; it runs at construction, on a count change and
 * when the review target resets.
 */
#include "analyses/EMGUnit.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "analyses/EmgMicrosegmentRun.h"
#include "common/Prompt.h"
#include "scoring/ScoringSession.h"

using namespace korvalin;

namespace {

// Row labels of summary rows 1..10, in the same order as the values array built in ShowSummary.
const char* const kRows[] = {"Time (%)",       "Minutes",          "Total MS",        "Active MS",
                             "Active (%)",     "Mean MS ACT",      "SD of MS Means",  "Threshold of ACT",
                             "Max of MS Means", "Min of MS Means"};
// Headings of summary row 0; ShowSummary fills columns 1..3 with the three states in this order.
const char* const kColumns[] = {"Parameter", "Wake", "NREMS", "REMS", "Total"};

// Seven characters wide with two decimals, e.g. 3.14159 gives "   3.14"; Whole right-aligns
// integers in seven characters.
QString Fixed(double v) { return QString::asprintf("%7.2f", v); }
QString Whole(long long v) { return QString::asprintf("%7lld", v); }

}  // namespace

TEMGForm::TEMGForm(QWidget* parent, IPrompt& prompt, TSessionRegistry& registry)
    : QWidget(parent, Qt::Window), Prompt(prompt), Target(registry, this) {
    setObjectName("EMGForm");
    setWindowTitle("EMG MicroSegment (MS) Analysis");
    Named = std::make_unique<TReviewCaption>(*this, registry);  // the caption names the recording shown
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(560, 420);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    Count = new QComboBox(this);
    Count->setObjectName("MicroSegmentComboBox");
    // The count is selected before the index signal is connected below, so choosing the default
    // does not run PrepareRecords.
    for (std::int32_t n : TEmgMicrosegments::kCounts) Count->addItem(QString::number(n));
    Count->setCurrentText("20");
    ComputeButton = new QPushButton("Compute", this);
    ComputeButton->setObjectName("ComputeBitBtn");
    auto* copy = new QPushButton("Copy to clipboard", this);
    copy->setObjectName("CopyBitBtn");
    auto* save = new QPushButton("Save", this);
    save->setObjectName("SaveBitBtn");
    // The window saves nothing: said, not a button that silently does nothing.
    save->setEnabled(false);
    save->setToolTip("Saving is not offered here: \"Copy to clipboard\" copies the summary table");
    top->addWidget(new QLabel("MicroSegments", this));
    top->addWidget(Count);
    top->addWidget(ComputeButton);
    top->addWidget(copy);
    top->addWidget(save);
    top->addStretch();
    layout->addLayout(top);
    Progress = new QProgressBar(this);
    Progress->setObjectName("ProgressBar");
    Progress->setValue(0);
    layout->addWidget(Progress);

    Tabs = new QTabWidget(this);
    // Eleven rows: the heading row plus the ten kRows; five columns as kColumns. The table gets
    // its parent when the tab widget takes it in addTab.
    Summary = new QTableWidget(11, 5);
    Summary->setObjectName("SummarySG");
    Summary->horizontalHeader()->hide();
    Summary->verticalHeader()->hide();
    Summary->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int c = 0; c < 5; ++c) Summary->setItem(0, c, new QTableWidgetItem(kColumns[c]));
    for (int r = 0; r < 10; ++r) Summary->setItem(r + 1, 0, new QTableWidgetItem(kRows[r]));
    Summary->setColumnWidth(0, 130);
    // Rows as high as the text needs: the whole table in the window.
    Summary->verticalHeader()->setDefaultSectionSize(Summary->fontMetrics().height() + 6);
    SegmentSG = new QTableWidget(2, 5);
    SegmentSG->setObjectName("SegmentSG");
    Tabs->addTab(Summary, "Summary");
    Tabs->addTab(SegmentSG, "Segment");
    layout->addWidget(Tabs, 1);

    connect(ComputeButton, &QPushButton::clicked, this, [this] { Compute(); });
    connect(copy, &QPushButton::clicked, this, &TEMGForm::CopySummary);
    // Selecting a count re-sizes the records at once: the old results no
    // longer hold until the next computation.
    connect(Count, &QComboBox::currentIndexChanged, this, [this] { PrepareRecords(); });
    // Set before the first ResetResults so that a reset of the target clears this window too.
    Target.OnReset = [this] { ResetResults(); };
    ResetResults();
}

TEMGForm::~TEMGForm() = default;

// New empty items replace rows 1..10, columns 1..4, keeping the headings and row labels of row and
// column 0.
void TEMGForm::ResetResults() {
    Emg.Reset();
    AnalysedChannel = -1;
    Progress->setValue(0);
    for (int r = 1; r < 11; ++r)
        for (int c = 1; c < 5; ++c) Summary->setItem(r, c, new QTableWidgetItem(QString()));
}

void TEMGForm::PrepareRecords() {
    ResetResults();
    TScoringSession* s = Target.Session();
    if (!s || !s->HasRecording() || !s->ScoringActive()) return;  // sized at the next computation
    std::int32_t channel = -1;
    // Prepare writes the channel it finds into a local that is dropped: AnalysedChannel stays -1
    // from ResetResults, so nothing is shown until Compute succeeds.
    TEmgMicrosegmentRun::Prepare(*s, Emg, Count->currentText().toInt(), channel);
}

bool TEMGForm::Compute() {
    TScoringSession* s = Target.Session();
    if (!s || !s->HasRecording() || !s->ScoringActive()) {
        Prompt.Ask(kErrorTitleLower, TEmgMicrosegmentRun::NotStartedText(), TPromptButtons::OkCancel);
        return false;
    }
    // The channel check comes after the session check; only this failure also clears earlier
    // results.
    if (TEmgMicrosegmentRun::FindChannel(s->FileConfig) < 0) {
        ResetResults();
        Prompt.Ask(kErrorTitleLower, TEmgMicrosegmentRun::NoChannelText(), TPromptButtons::OkCancel);
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::int32_t channel = -1;
    // The callback sets maximum and value on each call, e.g. done 3 of pages 40 shows 7.5 %.
    const TResult r = TEmgMicrosegmentRun::Run(*s, Emg, Count->currentText().toInt(), channel,
                                               [this](std::int32_t done, std::int32_t pages) {
                                                   Progress->setMaximum(pages);
                                                   Progress->setValue(done);
                                               });
    QApplication::restoreOverrideCursor();
    if (!r) {
        Prompt.Ask(kErrorTitleLower, r.Message, TPromptButtons::OkCancel);
        return false;
    }
    // Set only after a successful Run, so the displays read the records of the channel Run
    // analysed.
    AnalysedChannel = channel;
    ShowSummary();
    ShowSegment(s->CurrentSegment());
    return true;
}

void TEMGForm::ShowSummary() {
    TScoringSession* s = Target.Session();
    if (!s || AnalysedChannel < 0 || !Emg.Computed()) return;
    const auto& rec = s->FileConfig.ADChannels[static_cast<std::size_t>(AnalysedChannel)].MicroSegments;
    const auto percent = Emg.StatePercent();
    const auto minutes = Emg.StateMinutes();
    for (int k = 0; k < 3; ++k) {
        // The three state records lie consecutively from kWake; percent and minutes are indexed by
        // the same k, 0 for Wake to 2 for REMS.
        const TMicroSegment& m = rec[TEmgMicrosegments::kWake + k];
        const QString values[10] = {Fixed(percent[k]),      Fixed(minutes[k]),      Whole(static_cast<long long>(m.Mean.size())),
                                    Whole(m.ActiveCount),   Fixed(m.ActivePercent), Fixed(m.MeanOfMean),
                                    Fixed(m.SDOfMean),      Fixed(m.Threshold),     Fixed(m.MaxOfMean),
                                    Fixed(m.MinOfMean)};
        for (int r = 0; r < 10; ++r) Summary->setItem(r + 1, k + 1, new QTableWidgetItem(values[r]));
    }
}

QString TEMGForm::SummaryText() const {
    QString text;
    // Every row, the heading row included, becomes tab-joined cells ending in a newline; a missing
    // item gives an empty cell so columns stay aligned.
    for (int r = 0; r < Summary->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < Summary->columnCount(); ++c) cells << (Summary->item(r, c) ? Summary->item(r, c)->text() : QString());
        text += cells.join('\t') + '\n';
    }
    return text;
}

void TEMGForm::CopySummary() { QGuiApplication::clipboard()->setText(SummaryText()); }

void TEMGForm::ShowSegment(std::int64_t epoch) {
    TScoringSession* s = Target.Session();
    if (!s || AnalysedChannel < 0 || !Emg.Computed()) return;
    Emg.ShowSegment(s->FileConfig.ADChannels[static_cast<std::size_t>(AnalysedChannel)].MicroSegments, epoch);
}

void TEMGForm::CurrentSegmentChanged(TScoringSession& session, std::int64_t) {
    // Follows epochs only after a computation and only for the followed session; the previous
    // epoch is not used.
    if (Emg.Computed() && &session == Target.Session()) ShowSegment(session.CurrentSegment());
}
