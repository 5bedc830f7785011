/*
 * Builds a window with two charts over one range of minutes: a trace band for each channel above,
 * and a three-row hypnogram below. Prepare reads the followed session to fill the channel box, the
 * scales and the spin-box limits, then calls UpdatePlots. UpdatePlots checks the range, gives both
 * charts the same x-axis spacing, then draws the stages and then the traces. Drawing the traces
 * moves the session through the range and then returns it to the segment it was on. Zoom rescales
 * one channel and redraws. Save writes both charts as SVG and PNG next to the recording.
 */
#include "analyses/StagePlotUnit.h"

#include <qcustomplot.h>

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "common/Prompt.h"
#include "scoring/ScoringSession.h"
#include "widgets/ChartPictures.h"

using namespace korvalin;

namespace {

// The segment count is divided by this to get whole minutes for the spin-box maxima; for example,
// 2160 segments give 360.
constexpr int kEpochsPerMinute = 6;

// A fixed label increment with a fixed number of minor ticks between labels.
class TMinuteTicker : public QCPAxisTickerFixed {
public:
    // Set by SetUpAxes from the spacing and returned for every major step, so the minor tick count
    // never depends on the zoom level.
    int MinorTicks = 4;

protected:
    int getSubTickCount(double) override { return MinorTicks; }
};

// Both x axes share one ticker, so the top frame's ticks line up with the labelled bottom axis.
void SetUpAxes(QCustomPlot* chart, int from, int to, const TAxisSpacing& spacing) {
    auto ticker = QSharedPointer<TMinuteTicker>::create();
    ticker->setTickStep(spacing.Increment);
    // With ssNone the step stays exactly at Increment instead of being scaled to fit the visible
    // range.
    ticker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
    ticker->MinorTicks = spacing.MinorTicks;
    chart->xAxis->setTicker(ticker);
    chart->xAxis2->setTicker(ticker);
    // If To is below From, std::max gives a zero-width range instead of an inverted axis.
    chart->xAxis->setRange(from, std::max(from, to));
    chart->xAxis2->setRange(chart->xAxis->range());
    chart->xAxis2->setVisible(true);
    chart->yAxis2->setVisible(true);
    chart->xAxis2->setTickLabels(false);
    chart->yAxis2->setTickLabels(false);
    // The left margin by the window's width.
    const int w = chart->window()->width();
    // The window width picks the percentage: above 1023 gives 6, 800 to 1023 gives 7, 600 to 799
    // gives 8, and 400 to 599 gives 10. Below 400 the margins are left as they are. For example, a
    // 900-pixel window with an 880-pixel chart gets a left margin of 880*7/100 = 61.
    const int percent = w > 1023 ? 6 : w >= 800 ? 7 : w >= 600 ? 8 : w >= 400 ? 10 : -1;
    if (percent > 0) {
        // The left side is taken out of the automatic margins; otherwise the layout would
        // overwrite the margin set below.
        chart->axisRect()->setAutoMargins(QCP::msTop | QCP::msBottom | QCP::msRight);
        QMargins m = chart->axisRect()->margins();
        m.setLeft(chart->width() * percent / 100);
        chart->axisRect()->setMargins(m);
    }
}

}  // namespace

TStagePlotForm::TStagePlotForm(QWidget* parent, IPrompt& prompt, TSessionRegistry& registry)
    : QWidget(parent, Qt::Window), Prompt(prompt), Target(registry, nullptr) {
    setObjectName("StagePlotForm");
    setWindowTitle("Trace / Sleep Stage Plot");
    Named = std::make_unique<TReviewCaption>(*this, registry);  // the caption names the recording shown
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // Every channel starts at 1000; SetupChannels replaces this only where the channel type has a
    // positive default.
    Scales.fill(1000);
    resize(1000, 640);  // with its frame, within a 700-pixel screen
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    // The range is set before the value because QSpinBox clamps to its current range. With the
    // default 0 to 99, the 360 given to To would become 99.
    auto spin = [&](const char* name, int value, int lo, int hi) {
        auto* s = new QSpinBox(this);
        s->setObjectName(name);
        s->setRange(lo, hi);
        s->setValue(value);
        return s;
    };
    // From can hold only 0 until SetupChannels sets its maximum from the recording.
    From = spin("FromUpDown", 0, 0, 0);
    To = spin("ToUpDown", 360, 0, 100000);
    // The height box starts at the hypnogram's fixed 200 pixels and moves in steps of 10 between
    // 120 and 250.
    Height = spin("StagePlotHeightUpDown", 200, 120, 250);
    Height->setSingleStep(10);
    ChannelBox = new QComboBox(this);
    ChannelBox->setObjectName("ChListComboBox");
    auto button = [&](const char* text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        return b;
    };
    QPushButton* update = button("Update", "UpdateButton");
    QPushButton* zoomIn = button("Zoom In", "ZoomIn");
    QPushButton* zoomOut = button("Zoom Out", "ZoomOut");
    QPushButton* copyStages = button("Copy Stage Plot", "CopyBitBtn");
    QPushButton* copyTraces = button("Copy Traces", "CopyTraceBitBtn");
    QPushButton* save = button("Save", "SaveBitBtn");
    bar->addWidget(new QLabel("From", this));
    bar->addWidget(From);
    bar->addWidget(new QLabel("min", this));
    bar->addWidget(new QLabel("To", this));
    bar->addWidget(To);
    bar->addWidget(new QLabel("min", this));
    bar->addWidget(update);
    bar->addWidget(new QLabel("Channel", this));
    bar->addWidget(ChannelBox);
    bar->addWidget(zoomIn);
    bar->addWidget(zoomOut);
    bar->addStretch();
    layout->addLayout(bar);
    auto* pictures = new QHBoxLayout;
    pictures->addWidget(new QLabel("Stage Plot Height", this));
    pictures->addWidget(Height);
    pictures->addWidget(copyStages);
    pictures->addWidget(copyTraces);
    pictures->addWidget(save);
    pictures->addStretch();
    layout->addLayout(pictures);

    Traces = new QCustomPlot(this);
    Traces->setObjectName("SleepChart");
    // Because the axis is reversed, channel 0's band (y 0 to 1) is drawn at the top.
    Traces->yAxis->setRangeReversed(true);
    Traces->yAxis->setTickLabels(false);
    Traces->yAxis->setRange(0, 1);
    Stages = new QCustomPlot(this);
    Stages->setObjectName("Chart");
    Stages->setFixedHeight(200);
    Stages->xAxis->setLabel("Elapse Time (min)");
    Stages->yAxis->setRangeReversed(true);
    // The reversed range of 0.5 to 3.5 with ticks every 1 gives rows 1, 2 and 3 from top to
    // bottom; PlotStages labels them Wake, NREMS and REMS.
    Stages->yAxis->setRange(0.5, 3.5);
    Stages->yAxis->setTickLabels(false);
    auto yTicker = QSharedPointer<QCPAxisTickerFixed>::create();
    yTicker->setTickStep(1);
    Stages->yAxis->setTicker(yTicker);
    // This is the only graph on Stages; Clear and PlotStages reach it as graph(0).
    QCPGraph* hypnogram = Stages->addGraph();
    hypnogram->setName("Series11");
    hypnogram->setPen(QPen(Qt::black));
    // The stretch gives the traces all the height the fixed-height hypnogram leaves.
    layout->addWidget(Traces, 1);
    layout->addWidget(Stages);

    connect(update, &QPushButton::clicked, this, [this] { UpdatePlots(); });
    connect(zoomIn, &QPushButton::clicked, this, [this] { Zoom(true); });
    connect(zoomOut, &QPushButton::clicked, this, [this] { Zoom(false); });
    connect(copyStages, &QPushButton::clicked, this, [this] { TChartPictures::CopyToClipboard(Stages); });
    connect(copyTraces, &QPushButton::clicked, this, [this] { TChartPictures::CopyToClipboard(Traces); });
    connect(save, &QPushButton::clicked, this, [this] { SavePictures(); });
    // The hypnogram's height follows the box at once (an arrow click, a
    // whole number typed).
    connect(Height, &QSpinBox::valueChanged, this, [this](int h) { Stages->setFixedHeight(h); });
    // When the target resets, both charts are emptied but keep their graphs and axes.
    Target.OnReset = [this] { Clear(); };
}

// Graphs are emptied, not removed, so PlotTraces can reuse them on the next draw.
void TStagePlotForm::Clear() {
    for (int i = 0; i < Traces->graphCount(); ++i) Traces->graph(i)->data()->clear();
    Stages->graph(0)->data()->clear();
    Traces->clearItems();
    Stages->clearItems();
    Traces->replot();
    Stages->replot();
}

// The channels and spin limits must reflect the session before UpdatePlots reads From and To.
void TStagePlotForm::Prepare() {
    SetupChannels();
    UpdatePlots();
}

void TStagePlotForm::SetupChannels() {
    TScoringSession* s = Target.Session();
    // Without a session or a recording, the channel box, scales and limits keep their earlier
    // values.
    if (!s || !s->HasRecording()) return;
    Channels = std::max(s->FileConfig.Info.ADCount, 0);
    // The range is at least 1 so the axis never has zero width, even with no channels.
    Traces->yAxis->setRange(0, std::max(std::min(Channels, kMaxChannels), 1));
    ChannelBox->clear();
    const int shown = std::min(Channels, kMaxChannels);
    for (int c = 0; c < shown; ++c) {
        ChannelBox->addItem(QString::fromStdString(s->ChannelText(static_cast<std::size_t>(c), false)));
        const double scale = TStagePlotModel::DefaultScale(s->FileConfig.ADChannels[static_cast<std::size_t>(c)].ChannelType);
        // A non-positive default keeps the channel's current scale, including any zoom.
        if (scale > 0) Scales[static_cast<std::size_t>(c)] = scale;
    }
    if (ChannelBox->count() > 0) ChannelBox->setCurrentIndex(0);
    // The segment count is capped at 2^30 so it fits in an int.
    const int end = static_cast<int>(std::min<std::int64_t>(s->EndSegment(), 1 << 30));
    // From stops 40 minutes short of the end. For example, 8640 segments give 1440 minutes, so
    // From can reach 1400 and To can reach 1440.
    From->setMaximum(std::max(end / kEpochsPerMinute - 40, 0));
    To->setMaximum(std::max(end / kEpochsPerMinute, 0));
    // The step is the page length in whole minutes, at least 1: a 30-second page gives 0, raised
    // to 1, and a 120-second page gives 2.
    const int step = std::max<int>(static_cast<int>(s->PageSeconds() / 60), 1);
    From->setSingleStep(step);
    To->setSingleStep(step);
}

TStageRange TStagePlotForm::Range() const {
    TScoringSession* s = Target.Session();
    // Without a session the end is 0, and the model judges the range against that.
    return TStagePlotModel::Range(From->value(), To->value(), s ? s->EndSegment() : 0);
}

bool TStagePlotForm::CheckRange() {
    const TStageRange r = Range();
    if (!r.Ok()) {
        // OK and Cancel are treated the same: the axes are left untouched and nothing is drawn.
        Prompt.Ask(kErrorTitle, TStagePlotModel::RangeErrorText(), TPromptButtons::OkCancel);
        return false;
    }
    const TAxisSpacing spacing = TStagePlotModel::Spacing(r.Minutes);
    SetUpAxes(Stages, From->value(), To->value(), spacing);
    SetUpAxes(Traces, From->value(), To->value(), spacing);
    return true;
}

bool TStagePlotForm::UpdatePlots() {
    TScoringSession* s = Target.Session();
    // Both plots need an active scoring session; otherwise nothing is checked or drawn.
    if (!s || !s->ScoringActive()) return false;
    if (!CheckRange()) return false;
    PlotStages();
    PlotTraces();
    return true;
}

void TStagePlotForm::PlotStages() {
    TScoringSession* s = Target.Session();
    if (!s) return;
    // One state is stored per segment from 0 to the end; a negative end gives an empty list.
    std::vector<std::uint8_t> states(static_cast<std::size_t>(std::max<std::int64_t>(s->EndSegment(), 0)));
    for (std::size_t i = 0; i < states.size(); ++i) states[i] = s->EpochScore(static_cast<std::int64_t>(i)).State();
    const auto points = TStagePlotModel::Hypnogram(states, From->value(), To->value(), s->EndSegment());
    QVector<double> x, y;
    for (const TPlotPoint& p : points) {
        x << p.X;
        y << p.Y;
    }
    // The final true tells QCustomPlot the points are already sorted by x.
    Stages->graph(0)->setData(x, y, true);
    // The old labels are removed first so repeated updates don't stack copies.
    Stages->clearItems();
    const char* names[3] = {"Wake", "NREMS", "REMS"};
    for (int k = 1; k <= 3; ++k) {
        auto* t = new QCPItemText(Stages);
        // x is in pixels and y is in plot units, so each label sits 10 pixels from the chart's
        // left edge on its own row. Turning off clipping lets it show in the margin.
        t->position->setTypeX(QCPItemPosition::ptAbsolute);
        t->position->setTypeY(QCPItemPosition::ptPlotCoords);
        t->setPositionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        t->position->setCoords(10, k);
        t->setText(names[k - 1]);
        t->setColor(Qt::black);
        t->setClipToAxisRect(false);
    }
    Stages->replot();
}

void TStagePlotForm::PlotTraces() {
    TScoringSession* s = Target.Session();
    if (!s || !s->ScoringActive()) return;
    const int shown = std::min(std::max(s->FileConfig.Info.ADCount, 0), kMaxChannels);
    while (Traces->graphCount() < shown) Traces->addGraph()->setPen(QPen(QColor(0x40, 0x00, 0x40)));
    std::vector<std::vector<TPlotPoint>> points(static_cast<std::size_t>(shown));
    const TStageRange r = Range();
    // GoToSegment changes the session's current segment, so it is restored after the loop.
    const std::int64_t saved = s->CurrentSegment();
    const auto epochSeconds = static_cast<std::int32_t>(s->RecordSeconds());
    const std::int64_t end = TStagePlotModel::TraceEnd(r, s->PageSegments(), s->EndSegment());
    for (std::int64_t e = r.From; e < end; ++e) {
        // A segment with no slot is loaded first. If it still has none, the loop stops and the
        // traces end there.
        if (s->SlotOf(e) < 0) s->GoToSegment(e);
        const std::int32_t slot = s->SlotOf(e);
        if (slot < 0) break;
        for (int c = 0; c < shown; ++c) {
            const auto ch = static_cast<std::size_t>(c);
            const std::int32_t rate = s->FileConfig.ADChannels[ch].Rate;
            // Float and 16-bit channels go through the same model call, each with its own sample
            // buffer.
            if (s->IsFloatChannel(ch))
                TStagePlotModel::AddEpochTrace(points[ch], s->SamplesFloat(ch, slot), rate, epochSeconds, r.Minutes, r.From,
                                               c, Scales[ch]);
            else
                TStagePlotModel::AddEpochTrace(points[ch], s->Samples16(ch, slot), rate, epochSeconds, r.Minutes, r.From,
                                               c, Scales[ch]);
        }
    }
    s->GoToSegment(saved);
    Traces->clearItems();
    // This loop runs over every graph, not just the shown channels, so surplus graphs are cleared
    // instead of showing stale traces.
    for (int c = 0; c < Traces->graphCount(); ++c) {
        QVector<double> x, y;
        if (c < shown)
            for (const TPlotPoint& p : points[static_cast<std::size_t>(c)]) {
                x << p.X;
                y << p.Y;
            }
        Traces->graph(c)->setData(x, y, true);
        if (c >= shown) continue;
        auto* t = new QCPItemText(Traces);
        t->position->setTypeX(QCPItemPosition::ptAbsolute);
        t->position->setTypeY(QCPItemPosition::ptPlotCoords);
        t->setPositionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The label goes at the centre of channel c's band, between c and c+1.
        t->position->setCoords(10, c + 0.5);
        t->setText(QString::fromStdString(s->ChannelText(static_cast<std::size_t>(c), false)));
        t->setColor(Qt::black);
        t->setClipToAxisRect(false);
    }
    Traces->yAxis->setRange(0, std::max(shown, 1));
    Traces->replot();
}

void TStagePlotForm::Zoom(bool in) {
    const int c = ChannelBox->currentIndex();
    // The index is -1 when the box is empty, which returns here without changing anything.
    if (c < 0 || c >= kMaxChannels) return;
    // Two Zoom In clicks take 1000 to 810; Zoom In and then Zoom Out gives 990, not 1000.
    Scales[static_cast<std::size_t>(c)] *= in ? 0.9 : 1.1;
    // The new scale is kept even if the range check then refuses to redraw.
    UpdatePlots();
}

QString TStagePlotForm::StagePlotPath(const QString& suffix) const {
    TScoringSession* s = Target.Session();
    // For example, a base path of "rat1" with ".svg" gives "rat1-Stage Plot.svg". Without a
    // session the result is empty.
    return s ? QString::fromStdString(s->BasePath()) + "-Stage Plot" + suffix : QString();
}

QString TStagePlotForm::TracePlotPath(const QString& suffix) const {
    TScoringSession* s = Target.Session();
    return s ? QString::fromStdString(s->BasePath()) + "-Trace Plot" + suffix : QString();
}

bool TStagePlotForm::SavePictures() {
    TScoringSession* s = Target.Session();
    if (!s || !s->HasRecording()) return false;
    using F = TChartPictures::TFormat;
    // The user learns which files were written (over earlier ones without a
    // question), also when a later one fails.
    std::vector<TStagePlotModel::TSavedPicture> saved;
    // The files are written in a fixed order: stage SVG, stage PNG, trace SVG, trace PNG.
    for (auto [chart, path] : {std::make_pair(Stages, StagePlotPath(".svg")), std::make_pair(Stages, StagePlotPath(".png")),
                               std::make_pair(Traces, TracePlotPath(".svg")), std::make_pair(Traces, TracePlotPath(".png"))}) {
        // This is checked before saving so the summary can tell overwritten files from new ones.
        const bool existed = QFileInfo::exists(path);
        if (const TResult r = TChartPictures::Save(chart, path, path.endsWith(".svg") ? F::Svg : F::Png,
                                                   s->Companions().Inputs());
            !r) {
            std::string text = r.Message;
            // The files already written stay on disk and are listed after the error.
            if (!saved.empty()) text += "\n\n" + TStagePlotModel::SavedPicturesText(saved);
            Prompt.Ask(kErrorTitleLower, text, TPromptButtons::OkCancel);
            return false;
        }
        saved.push_back({path.toStdString(), existed});
    }
    Prompt.Notify(kMessageTitle, TStagePlotModel::SavedPicturesText(saved));
    return true;
}
