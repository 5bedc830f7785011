/*
 * Builds the "ECG - HRV" window and runs the analysis behind it. The Score window's channel button
 * calls OpenFromScoreWindow, which stores the channel and calls AnalyzeSegment. AnalyzeSegment
 * checks the session, the channel and the loaded page, then reads the sample stretch through
 * THrvStretch. PlotSegment draws that stretch against seconds, and DetectWaves runs the THrvBeats
 * detector to fill the table, the heart-rate label, the wave markers and both tachogram series.
 * The shared state (Rate, Stretch, Detector and the RRows/TRows row lists) is valid only after
 * that chain has run. The scroll bar and the show-length box set the visible window of both
 * charts, and the cursor sliders map that window onto sample indices.
 */
#include "analyses/HRVUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <qcustomplot.h>

#include "analyses/HrvStretch.h"
#include "recording/PlotConfigUnit.h"
#include "scoring/ScoringSession.h"
#include "widgets/ChartPictures.h"
#include "widgets/ChartPointer.h"
#include "widgets/ChartStyle.h"
#include "widgets/FlowLayout.h"
#include "widgets/SpacedChartTicker.h"
#include "widgets/WindowPlacement.h"

using namespace korvalin;

namespace {

// Fixed value-axis ranges, set once in BuildCharts; nothing rescales them to the data, so samples
// or RR intervals beyond them fall outside the view.
constexpr double kEcgMinimum = -500, kEcgMaximum = 1000;
constexpr double kTachogramMinimum = 100, kTachogramMaximum = 200;
// Marker heights of the P, R and T waves on the ECG chart.
constexpr double kMarkerY[3] = {400, 900, 500};
// Indexed 0 P, 1 R, 2 T, in the same order as Markers and MarkerBox.
const QColor kMarkerColour[3] = {Qt::green, Qt::red, Qt::blue};
const char* const kMarkerTitle[3] = {"P-Wave Marker", "R-Wave Marker", "T-Wave Marker"};
const char* const kMarkerBoxTitle[3] = {"P Wave Marker", "R Wave Marker", "T Wave Marker"};

// The x range of 0 to 10 seconds with 1-second steps holds only until the first ShowAxes, which
// sets both from the scroll bar and the show length.
QCustomPlot* NewChart(const QString& title, QWidget* parent) {
    auto* chart = new QCustomPlot(parent);
    QCPTextElement* t = TChartStyle::Title(chart, true);
    t->setText(title);
    TChartStyle::SetTitleVisible(chart, true);
    chart->xAxis->setLabel("Seconds");
    chart->xAxis->setRange(0, 10);
    TChartStyle::SetAxisIncrement(chart->xAxis, 1);
    return chart;
}

}  // namespace

// BuildControls must run before BuildCharts, because BuildCharts reads the marker boxes' checked
// states and puts the charts in ChartOnlyPanel. ResetResults then needs the table, the label and
// all the series in place. OnReset makes the target clear the window whenever its Score window
// closes or opens another recording.
THRVForm::THRVForm(QWidget* parent, TSessionRegistry& registry)
    : QWidget(parent, Qt::Window), Target(registry, this) {
    setObjectName("HRVForm");
    setWindowTitle("ECG - HRV");
    Named = std::make_unique<TReviewCaption>(*this, registry);  // the caption names the recording shown
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(1000, 680);
    BuildControls();
    BuildCharts();
    Target.OnReset = [this] { ResetResults(); };
    ResetResults();
    ShowAxes();
    SetCursorRanges();
}

THRVForm::~THRVForm() = default;

void THRVForm::SetPlotConfigForm(TPlotConfigForm* form) { PlotConfigForm = form; }

// Null unless the followed session has a recording and is scoring; every analysis path treats null
// as having nothing to show.
TScoringSession* THRVForm::Session() const {
    TScoringSession* s = Target.Session();
    return s && s->HasRecording() && s->ScoringActive() ? s : nullptr;
}

void THRVForm::BuildControls() {
    // Groups of controls that wrap onto a second line on a narrow window.
    auto* bar = new QWidget(this);
    auto* tools = new TFlowLayout(bar, 16, 2);
    tools->setContentsMargins(0, 0, 0, 0);
    // Each call adds one box to the flow layout and returns that box's row, so the controls of one
    // group wrap onto the next line together.
    auto group = [bar, tools] {
        auto* box = new QWidget(bar);
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        tools->addWidget(box);
        return layout;
    };
    QHBoxLayout* row = group();
    CopyButton = new QPushButton("Copy Chart", bar);
    CopyButton->setObjectName("CopyBitBtn");
    SaveButton = new QPushButton("Save", bar);
    SaveButton->setObjectName("SaveBitBtn");
    row->addWidget(CopyButton);
    row->addWidget(SaveButton);
    row = group();
    row->addWidget(new QLabel("Segment Length (Sec)", bar));
    SegmentUpDown = new QSpinBox(bar);
    SegmentUpDown->setObjectName("SegmentLengthUpDown");
    // Changing this value only updates the show and scroll limits (SegmentLengthReleased); the
    // next AnalyzeSegment reads it directly as the stretch length.
    SegmentUpDown->setRange(THrvStretch::kMinimumSeconds, THrvStretch::kMaximumSeconds);
    SegmentUpDown->setSingleStep(10);
    SegmentUpDown->setValue(THrvStretch::kDefaultSeconds);
    row->addWidget(SegmentUpDown);
    row->addSpacing(8);
    row->addWidget(new QLabel("Show Length (Sec)", bar));
    ShowUpDown = new QSpinBox(bar);
    ShowUpDown->setObjectName("ShowTimeUpDown");
    ShowUpDown->setRange(1, 10);
    ShowUpDown->setValue(10);
    row->addWidget(ShowUpDown);
    row = group();
    TimeTrackBox = new QCheckBox("Time Track", bar);
    TimeTrackBox->setObjectName("HCheckBox");
    ChartBox = new QCheckBox("Chart", bar);
    ChartBox->setObjectName("ChartCheckBox");
    ChartBox->setChecked(true);
    DataBox = new QCheckBox("Data", bar);
    DataBox->setObjectName("DataCheckBox");
    DataBox->setChecked(true);
    row->addWidget(TimeTrackBox);
    row->addWidget(ChartBox);
    row->addWidget(DataBox);
    row = group();
    for (int k = 0; k < 3; ++k) {
        MarkerBox[k] = new QCheckBox(kMarkerBoxTitle[k], bar);
        // Only the R box starts checked, so BuildCharts shows only the R markers at first.
        MarkerBox[k]->setChecked(k == 1);
        row->addWidget(MarkerBox[k]);
    }

    CopyMenu = new QMenu(this);
    CopyMenu->setObjectName("CopyPopupMenu");
    QAction* copyEcg = CopyMenu->addAction("Copy ECG Chart");
    QAction* copyTacho = CopyMenu->addAction("Copy Tachogram");
    QAction* copySummary = CopyMenu->addAction("Copy ECG Summary");
    SaveMenu = new QMenu(this);
    SaveMenu->setObjectName("SavePopupMenu");
    // The save items have nothing to do: shown disabled, with the reason.
    SaveMenu->setToolTipsVisible(true);
    for (const char* item : {"Save ECG", "Save Tachogram", "Save Original ECG  data", "Save ECG Summary"}) {
        QAction* a = SaveMenu->addAction(item);
        a->setEnabled(false);
        a->setToolTip("Saving is not offered here: \"Copy Chart\" copies the charts and the summary");
    }

    // The chart panel: both charts, the cursor panel and the scroll bar.
    ChartPanelWidget = new QWidget(this);
    ChartPanelWidget->setObjectName("ChartPanel");
    auto* chartLayout = new QVBoxLayout(ChartPanelWidget);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->setSpacing(2);
    ChartOnlyPanel = new QWidget(ChartPanelWidget);
    ChartOnlyPanel->setObjectName("ChartOnlyPanel");
    chartLayout->addWidget(ChartOnlyPanel, 1);
    TrackPanelWidget = new QWidget(ChartPanelWidget);
    TrackPanelWidget->setObjectName("HPanel");
    auto* trackLayout = new QVBoxLayout(TrackPanelWidget);
    trackLayout->setContentsMargins(0, 0, 0, 0);
    trackLayout->setSpacing(0);
    auto* bars = new QWidget(TrackPanelWidget);
    const char* const barNames[2] = {"TrackBar1", "TrackBar2"};
    for (int k = 0; k < 2; ++k) {
        Track[k] = new QSlider(Qt::Horizontal, bars);
        Track[k]->setObjectName(barNames[k]);
        Track[k]->setToolTip(k == 0 ? "Start" : "End");
    }
    // The sliders are not in a layout: this fixes room for two stacked sliders with a 2-pixel gap,
    // and AlignTrackBars sets their geometry by hand.
    const int barHeight = Track[0]->sizeHint().height();
    bars->setFixedHeight(2 * barHeight + 2);
    trackLayout->addWidget(bars);
    auto* labels = new QHBoxLayout;
    labels->setContentsMargins(40, 0, 0, 0);
    for (int k = 0; k < 3; ++k) {
        CursorLabel[k] = new QLabel(TrackPanelWidget);
        labels->addWidget(CursorLabel[k]);
        labels->addSpacing(24);
    }
    labels->addStretch();
    trackLayout->addLayout(labels);
    // The cursor panel stays hidden until "Time Track" is checked.
    TrackPanelWidget->hide();
    chartLayout->addWidget(TrackPanelWidget);
    auto* scrollRow = new QHBoxLayout;
    scrollRow->addWidget(new QLabel("Show Start", ChartPanelWidget));
    Scroll = new QScrollBar(Qt::Horizontal, ChartPanelWidget);
    Scroll->setObjectName("ChartScrollBar");
    // The scroll value is the first second shown. This initial maximum lasts until the segment or
    // show length changes, which sets it to the segment length minus the show length.
    Scroll->setRange(0, 110);
    Scroll->setPageStep(10);
    scrollRow->addWidget(Scroll, 1);
    chartLayout->addLayout(scrollRow);

    // The data panel: the heart rate and the per-beat table.
    DataPanelWidget = new QWidget(this);
    DataPanelWidget->setObjectName("DataPanel");
    auto* dataLayout = new QVBoxLayout(DataPanelWidget);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    dataLayout->addWidget(new QLabel("Heart Rate", DataPanelWidget));
    HRate = new QLabel(DataPanelWidget);
    HRate->setObjectName("HRateLabel");
    HRate->setFrameShape(QFrame::Panel);
    HRate->setFrameShadow(QFrame::Sunken);
    dataLayout->addWidget(HRate);
    // The headers are hidden because the header texts are rows of the table itself, written by
    // ShowTableHeader.
    Table = new QTableWidget(kTableRows, THrvBeats::kColumns, DataPanelWidget);
    Table->setObjectName("ECGDataSG");
    Table->horizontalHeader()->hide();
    Table->verticalHeader()->hide();
    Table->horizontalHeader()->setDefaultSectionSize(64);
    Table->verticalHeader()->setDefaultSectionSize(20);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    dataLayout->addWidget(Table, 1);
    // Fixed width while the chart panel is shown; ChartCheckClick lifts it when the data panel
    // fills the window alone.
    DataPanelWidget->setFixedWidth(kDataPanelWidth);

    auto* panels = new QHBoxLayout;
    panels->addWidget(ChartPanelWidget, 1);
    panels->addWidget(DataPanelWidget);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addLayout(panels, 1);

    // QMenu::popup takes a global position, so both menus open at the same screen point wherever
    // the window is.
    connect(CopyButton, &QPushButton::clicked, this, [this] { CopyMenu->popup(QPoint(100, 80)); });
    connect(SaveButton, &QPushButton::clicked, this, [this] { SaveMenu->popup(QPoint(100, 80)); });
    connect(copyEcg, &QAction::triggered, this, &THRVForm::CopyEcgChart);
    connect(copyTacho, &QAction::triggered, this, &THRVForm::CopyTachogram);
    connect(copySummary, &QAction::triggered, this, &THRVForm::CopyEcgSummary);
    // A new segment length does not reanalyse the current stretch; it takes effect at the next
    // analysis.
    connect(SegmentUpDown, &QSpinBox::valueChanged, this, [this] { SegmentLengthReleased(); });
    connect(ShowUpDown, &QSpinBox::valueChanged, this, [this] { ShowTimeReleased(); });
    connect(Scroll, &QScrollBar::valueChanged, this, [this] { ScrollMoved(); });
    connect(TimeTrackBox, &QCheckBox::toggled, this, [this](bool on) { TimeTrackClick(on); });
    connect(ChartBox, &QCheckBox::clicked, this, [this] { ChartCheckClick(); });
    connect(DataBox, &QCheckBox::toggled, this, [this](bool on) { DataCheckClick(on); });
    for (int k = 0; k < 3; ++k)
        connect(MarkerBox[k], &QCheckBox::toggled, this, [this, k](bool on) { MarkerBoxClick(k, on); });
    for (int k = 0; k < 2; ++k) connect(Track[k], &QSlider::valueChanged, this, [this, k] { CursorMoved(k); });
}

void THRVForm::BuildCharts() {
    auto* layout = new QVBoxLayout(ChartOnlyPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    EcgChart = NewChart("ECG Segment", ChartOnlyPanel);
    EcgChart->setObjectName("ECGChart");
    TachoChart = NewChart("Tachogram", ChartOnlyPanel);
    TachoChart->setObjectName("TachogramChart");
    layout->addWidget(EcgChart, 1);
    layout->addWidget(TachoChart, 1);

    // ECG value axis: 25 uV steps, 5-pixel ticks, four minor ticks drawn in green, with the spaced
    // ticker installed.
    QCPAxis* value = EcgChart->yAxis;
    value->setRange(kEcgMinimum, kEcgMaximum);
    value->setLabel("ECG (uV)");
    TChartStyle::SetAxisIncrement(value, 25);
    TChartStyle::SetAxisTickLength(value, 5);
    TChartStyle::SetAxisMinorTickCount(value, 4);
    TSpacedChartTicker::Install(value);
    value->setSubTickPen(QPen(Qt::green));
    TChartStyle::SetAxisMinorTickCount(EcgChart->xAxis, 5);
    TachoChart->yAxis->setRange(kTachogramMinimum, kTachogramMaximum);
    TachoChart->yAxis->setLabel("RR (ms)");
    TChartStyle::SetAxisIncrement(TachoChart->yAxis, 25);

    // Graphs on the ECG chart in order: the ECG, the P, R and T markers, then the start and end
    // cursor lines.
    Series1 = EcgChart->addGraph();
    Series1->setName("ECG");
    Series1->setPen(QPen(Qt::red));
    for (int k = 0; k < 3; ++k) {
        QCPGraph* g = EcgChart->addGraph();
        g->setName(kMarkerTitle[k]);
        g->setLineStyle(QCPGraph::lsNone);
        TChartPointerSettings p;
        p.Visible = true;
        p.Style = 3;  // down triangle
        p.HorizSize = p.VertSize = 4;
        p.PenColor = p.BrushColor = kMarkerColour[k];
        TChartPointer::Apply(g, p);
        g->setPen(QPen(kMarkerColour[k]));
        // Each marker series starts visible only if its box is checked.
        g->setVisible(MarkerBox[k]->isChecked());
        Markers[k] = g;
    }
    Series5 = EcgChart->addGraph();
    Series5->setName("StartLine");
    Series6 = EcgChart->addGraph();
    Series6->setName("EndLine");
    // The cursor lines stay hidden until a cursor moves while "Time Track" is checked.
    for (QCPGraph* g : {Series5, Series6}) {
        g->setPen(QPen(Qt::green));
        g->setVisible(false);
    }
    FastLineSeries1 = TachoChart->addGraph();
    FastLineSeries1->setName("RR");
    FastLineSeries1->setPen(QPen(Qt::red));
    Series7 = TachoChart->addGraph();
    Series7->setName("Spline");
    Series7->setPen(QPen(Qt::green));

    connect(EcgChart, &QCustomPlot::mouseDoubleClick, this, [this](QMouseEvent*) { ChartDblClick(); });
    connect(EcgChart, &QCustomPlot::plottableClick, this,
            [this](QCPAbstractPlottable* p, int index, QMouseEvent*) { MarkerClicked(p, index); });
    // Realigns the sliders after every layout of the ECG chart, so they follow any change to its
    // plot area.
    connect(EcgChart, &QCustomPlot::afterLayout, this, [this] { AlignTrackBars(); });
}

void THRVForm::ResetResults() {
    // A channel of -1 makes FollowEpoch ignore epoch moves until a channel button opens the window
    // again.
    ChannelIndex = -1;
    Segment = 0;
    Rate = 0;
    Detector = THrvBeats();
    Stretch.clear();
    RRows.clear();
    TRows.clear();
    HRate->clear();
    ShowTableHeader();
    ClearCharts();
}

void THRVForm::ClearCharts() {
    // The cursor lines are not cleared, so they keep their last position across analyses.
    for (QCPGraph* g : {Series1, Markers[0], Markers[1], Markers[2], FastLineSeries1, Series7}) g->data()->clear();
    EcgChart->replot();
    TachoChart->replot();
}

void THRVForm::OpenFromScoreWindow(int channel) {
    TWindowPlacement::OpenRoomy(this, parentWidget());
    show();
    raise();
    // Clearing comes first, so the window is empty when there is no scoring session; the channel
    // is kept only when there is one.
    ResetResults();
    AlignTrackBars();
    TScoringSession* s = Session();
    if (!s) return;
    ChannelIndex = channel;
    AnalyzeSegment(s->PagePosition());
}

void THRVForm::ShowTableHeader() {
    // Every earlier result goes: a shorter stretch leaves no stale row.
    Table->clearContents();
    // Undoes any growth by PutRows beyond the default row count.
    if (Table->rowCount() != kTableRows) Table->setRowCount(kTableRows);
    // The texts of a fresh detector, written over the cleared cells, give the header rows with no
    // results.
    PutRows(THrvBeats().TableRows());
}

void THRVForm::PutRows(const std::vector<std::vector<std::string>>& rows) {
    // Only grows the table: for example, 5200 rows against 5000 grows it to 5200, and the next
    // ShowTableHeader brings it back to 5000.
    if (static_cast<int>(rows.size()) > Table->rowCount()) Table->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].empty())
                Table->setItem(static_cast<int>(r), static_cast<int>(c), new QTableWidgetItem(QString::fromStdString(rows[r][c])));
}

void THRVForm::AnalyzeSegment(int n) {
    Segment = n;
    FastLineSeries1->data()->clear();
    ShowTableHeader();
    RRows.clear();
    TRows.clear();
    TScoringSession* s = Session();
    // The analysis runs only when the loaded page is the current one; otherwise PageLoaded retries
    // through FollowEpoch once the page loads.
    const bool valid = s && ChannelIndex >= 0 && ChannelIndex < static_cast<int>(s->FileConfig.ADChannels.size()) &&
                       s->Pages().LoadedPage() == s->CurrentPage();
    // An invalid state clears every result but keeps ChannelIndex, so a later epoch move can
    // analyse again.
    if (!valid) {
        Stretch.clear();
        Detector = THrvBeats();
        HRate->clear();
        ClearCharts();
        return;
    }
    const TADChannelConfig& c = s->FileConfig.ADChannels[static_cast<std::size_t>(ChannelIndex)];
    // A negative configured rate becomes 0, for which CursorMoved does nothing.
    Rate = static_cast<unsigned>(std::max(c.Rate, 0));
    // The length comes from the spin box, not SegmentSeconds, and n is the epoch position within
    // the page.
    Stretch = THrvStretch::Read(s->FileConfig, static_cast<std::size_t>(ChannelIndex), s->PageSegments(),
                                static_cast<std::int32_t>(s->RecordSeconds()), n, SegmentUpDown->value(),
                                THrvStretch::HeldSeconds(s->Pages(), s->EndSegment()));
    PlotSegment();
    // The markers are emptied here because DetectWaves only appends to them.
    for (QCPGraph* g : Markers) g->data()->clear();
    DetectWaves();
    // The slider ranges depend on Rate, which may have changed with the channel.
    SetCursorRanges();
}

void THRVForm::PlotSegment() {
    ShowAxes();
    QVector<double> x, y;
    x.reserve(static_cast<int>(Stretch.size()));
    y.reserve(static_cast<int>(Stretch.size()));
    for (std::size_t i = 0; i < Stretch.size(); ++i) {
        // Sample index over rate gives seconds from the stretch start: at 250 Hz, sample 500 is at
        // 2.0 s.
        x.push_back(static_cast<double>(i) / Rate);
        y.push_back(Stretch[i]);
    }
    Series1->setData(x, y, true);
    EcgChart->replot();
}

void THRVForm::DetectWaves() {
    Detector.Detect(Stretch, static_cast<std::int32_t>(Rate));
    // Updates are held off while possibly thousands of cells are written, then repainted once.
    Table->setUpdatesEnabled(false);
    PutRows(Detector.TableRows());
    Table->setUpdatesEnabled(true);
    HRate->setText(QString::fromStdString(Detector.HeartRateText()));

    // Markers: every beat's R; P and T where found (later beats repeat the
    // latest one found, as their rows show).
    for (std::size_t k = 0; k < Detector.Beats.size(); ++k) {
        const TEcgBeat& b = Detector.Beats[k];
        // The first six rows are the header, the means and the four statistic rows (see
        // SummaryText), so beat 0 is row 6.
        const int row = 6 + static_cast<int>(k);
        // Beat times are in ms; a beat with its R at 1250 ms is marked at 1.25 s.
        Markers[1]->addData(b.R / 1000.0, kMarkerY[1]);
        // Every beat gets an R marker but only beats with a finite T get a T marker, so the n-th
        // entry of RRows or TRows is the row of the n-th marker of that series. P markers get no
        // row list, so MarkerClicked ignores them.
        RRows.push_back(row);
        if (std::isfinite(b.P)) Markers[0]->addData(b.P / 1000.0, kMarkerY[0]);
        if (std::isfinite(b.T)) {
            Markers[2]->addData(b.T / 1000.0, kMarkerY[2]);
            TRows.push_back(row);
        }
    }
    std::vector<double> seconds, rr;
    Detector.Tachogram(seconds, rr);
    // The RR series was emptied in AnalyzeSegment, so this adds only the new intervals.
    for (std::size_t i = 0; i < seconds.size(); ++i) FastLineSeries1->addData(seconds[i], rr[i]);
    EcgChart->replot();
    ResampleTachogram();
}

void THRVForm::ResampleTachogram() {
    Series7->data()->clear();
    std::vector<double> seconds, rr;
    Detector.ResampledTachogram(seconds, rr);
    for (std::size_t i = 0; i < seconds.size(); ++i) Series7->addData(seconds[i], rr[i]);
    TachoChart->replot();
}

void THRVForm::ShowAxes() {
    const int shown = ShowUpDown->value();
    const int from = Scroll->value();
    // Tick step by seconds shown: 5 to 10 give 1 s, 3 or 4 give 0.5 s, 2 gives 0.2 s and 1 gives
    // 0.1 s.
    const double increment = shown > 4 ? 1.0 : shown >= 3 ? 0.5 : shown == 2 ? 0.2 : 0.1;
    for (QCustomPlot* chart : {EcgChart, TachoChart}) {
        chart->xAxis->setRange(from, from + shown);
        TChartStyle::SetAxisIncrement(chart->xAxis, increment);
    }
    EcgChart->replot();
    TachoChart->replot();
}

void THRVForm::SegmentLengthReleased() {
    SegmentSeconds = SegmentUpDown->value();
    const int length = SegmentSeconds;
    // For example, with a segment of 8 s and a show length of 10, the show maximum drops to 8. The
    // spin box then clamps its value, which runs ShowTimeReleased, and the scroll maximum becomes
    // 0. With 140 s and 10 shown, the scroll maximum is 130.
    if (length < ShowUpDown->value() && length <= 30) ShowUpDown->setMaximum(length);
    if (ShowUpDown->maximum() > 30) ShowUpDown->setMaximum(30);
    Scroll->setMaximum(std::max(length - ShowUpDown->value(), 0));
}

void THRVForm::ShowTimeReleased() {
    // Reads the segment box itself, so it agrees with SegmentLengthReleased whichever runs last.
    Scroll->setMaximum(std::max(SegmentUpDown->value() - ShowUpDown->value(), 0));
    ShowAxes();
    SetCursorRanges();
}

void THRVForm::ScrollMoved() {
    ShowAxes();
    SetCursorRanges();
}

void THRVForm::SetCursorRanges() {
    const QCPRange r = EcgChart->xAxis->range();
    // The visible seconds times the rate give sample indices, truncated: at 250 Hz a window from 3
    // to 13 s gives 750 to 3250. With Rate 0 both ends are 0.
    const int low = static_cast<int>(std::trunc(Rate * r.lower));
    const int high = static_cast<int>(std::trunc(Rate * r.upper));
    // max keeps the range from inverting.
    for (QSlider* t : Track) t->setRange(low, std::max(high, low));
}

void THRVForm::CursorMoved(int which) {
    if (Rate == 0) return;
    // Slider value 1000 at 250 Hz is 4.0 s, stored as 4000 ms.
    const double t = static_cast<double>(Track[which]->value()) / Rate;
    CursorMs[which] = t * 1000.0;
    QCPGraph* line = which == 0 ? Series5 : Series6;
    // The line spans the ECG chart's current value range, from bottom to top.
    line->setData(QVector<double>{t, t}, QVector<double>{EcgChart->yAxis->range().lower, EcgChart->yAxis->range().upper});
    line->setVisible(TimeTrackBox->isChecked());
    CursorLabel[which]->setText(QString(which == 0 ? "Start (ms): " : "End (ms): ") +
                                QString::asprintf("%7.1f", CursorMs[which]));
    // Uses both stored times, so before the other cursor has moved this is measured against its 0
    // ms.
    CursorLabel[2]->setText("Difference (ms): " + QString::asprintf("%7.1f", CursorMs[1] - CursorMs[0]));
    EcgChart->replot();
}

void THRVForm::TimeTrackClick(bool on) {
    TrackPanelWidget->setVisible(on);
    // A line shows only if a cursor has moved since it was built, that is, if it has data.
    Series5->setVisible(on && !Series5->data()->isEmpty());
    Series6->setVisible(on && !Series6->data()->isEmpty());
    if (on) {
        AlignTrackBars();
        SetCursorRanges();
    }
    EcgChart->replot();
}

void THRVForm::AlignTrackBars() {
    // The bars span the ECG chart's plot area, their handles centred on
    // its left and right edges.
    const QRect area = EcgChart->axisRect()->rect();
    const int handle = style()->pixelMetric(QStyle::PM_SliderLength, nullptr, Track[0]);
    // For example, with a plot area from x 60, 800 wide, and a 20-pixel handle, the bars start at
    // 50 and are 820 wide. The handle centres at the slider's extremes then sit on the area's
    // edges.
    const int left = EcgChart->x() + area.left() - handle / 2;
    const int width = area.width() + handle;
    const int height = Track[0]->sizeHint().height();
    for (int k = 0; k < 2; ++k) Track[k]->setGeometry(std::max(left, 0), k * (height + 2), std::max(width, handle), height);
}

void THRVForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    AlignTrackBars();
}

void THRVForm::ChartCheckClick() {
    if (!ChartPanelWidget->isHidden()) {
        // The data panel alone fills the window.
        ChartPanelWidget->hide();
        DataPanelWidget->setMinimumWidth(0);
        DataPanelWidget->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        ChartPanelWidget->show();
        DataPanelWidget->setFixedWidth(kDataPanelWidth);
    }
    // Sets the check to match the panel with signals blocked, so the toggled state follows the
    // panel without re-entering this handler.
    const QSignalBlocker block(ChartBox);
    ChartBox->setChecked(!ChartPanelWidget->isHidden());
}

void THRVForm::DataCheckClick(bool on) { DataPanelWidget->setVisible(on); }

void THRVForm::MarkerBoxClick(int k, bool on) {
    Markers[k]->setVisible(on);
    EcgChart->replot();
}

void THRVForm::MarkerClicked(QCPAbstractPlottable* series, int index) {
    // The index is the marker's position in its series; markers are added in beat order, so R
    // marker 3 selects RRows[3], row 9.
    const std::vector<int>* rows = series == Markers[1] ? &RRows : series == Markers[2] ? &TRows : nullptr;
    if (!rows || index < 0 || index >= static_cast<int>(rows->size())) return;
    const int row = (*rows)[static_cast<std::size_t>(index)];
    Table->selectRow(row);
    Table->scrollToItem(Table->item(row, 0));
}

QString THRVForm::SummaryText() const {
    // The header, the means, the four statistic rows and every beat.
    const int rows = std::min(Table->rowCount(), 6 + static_cast<int>(Detector.Beats.size()));
    QString text;
    for (int r = 0; r < rows; ++r) {
        QStringList cells;
        for (int c = 0; c < Table->columnCount(); ++c) cells << (Table->item(r, c) ? Table->item(r, c)->text() : QString());
        while (!cells.isEmpty() && cells.back().isEmpty()) cells.removeLast();
        text += cells.join('\t') + '\n';
    }
    return text;
}

void THRVForm::CopyEcgChart() { TChartPictures::CopyToClipboard(EcgChart); }

void THRVForm::CopyTachogram() { TChartPictures::CopyToClipboard(TachoChart); }

void THRVForm::CopyEcgSummary() { QApplication::clipboard()->setText(SummaryText()); }

// The order matches SourceSeries 0 to 3; the cursor lines and the tachogram series are not offered
// to the configuration dialog.
QStringList THRVForm::SourceSeriesNames() const { return {"ECG", "P-Wave Peak", "R-Wave Peak", "T-Wave Peak"}; }

QCPGraph* THRVForm::SourceSeries(int k) {
    switch (k) {
        case 0: return Series1;
        case 1: return Markers[0];
        case 2: return Markers[1];
        case 3: return Markers[2];
        default: return nullptr;
    }
}

void THRVForm::SourcePointSeriesApplied() { EcgChart->replot(); }

void THRVForm::ChartDblClick() {
    if (PlotConfigForm.isNull()) return;
    PlotConfigForm->OpenFor(this);
}

void THRVForm::FollowEpoch(TScoringSession& session) {
    // Ignores other sessions, a hidden window, and a window with no channel since ResetResults.
    if (&session != Target.Session() || !isVisible() || ChannelIndex < 0) return;
    // A move onto another page is analysed once that page has loaded.
    if (session.CurrentPage() != session.Pages().LoadedPage()) return;
    AnalyzeSegment(session.PagePosition());
}

// The previous epoch is not needed: the new position is read from the session.
void THRVForm::CurrentSegmentChanged(TScoringSession& session, std::int64_t) { FollowEpoch(session); }

void THRVForm::PageLoaded(TScoringSession& session) { FollowEpoch(session); }
