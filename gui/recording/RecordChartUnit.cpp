/*
 * Shows the recent history of each analog channel of one subject, stacked in horizontal bands,
 * with two vertical cursor lines driven by sliders, and saves, copies or prints the chart. SetFeed
 * supplies callbacks for subjects; PrepareSeries reads subject 0 to make the channel series
 * visible and find MaxRate, and RefreshChart or ShowSubject then fill the series through
 * FillChannel. MaxRate links the sliders to time: AlignTrackBars sizes their range, SetCursor
 * turns a position into seconds, and PlaceTrackBars keeps them under the bottom axis after each
 * layout. The Lock button stops ShowSubject from changing what is drawn, and a double click opens
 * the plot configuration dialog with this window as its chart source.
 */
#include "recording/RecordChartUnit.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <qcustomplot.h>

#include "common/Prompt.h"
#include "recording/FileConfig.h"
#include "recording/PlotConfigUnit.h"
#include "recording/TypeNameTable.h"
#include "widgets/ChartPaintLayer.h"
#include "widgets/ChartStyle.h"
#include "widgets/FileDialog.h"
#include "widgets/MessagePrompt.h"
#include "widgets/WindowPlacement.h"

namespace {

// Upper bound for FeedShownSeconds, so the feed's own value can never ask for more than this.
constexpr int kHistorySeconds = 60;

// Small glyphs for the tool bar buttons.
QIcon Glyph(char kind) {
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1.2));
    switch (kind) {
        case 's':  // disk
            p.setBrush(QColor(70, 110, 190));
            p.drawRect(3, 3, 14, 14);
            p.setBrush(Qt::white);
            p.drawRect(6, 3, 8, 5);
            p.drawRect(5, 11, 10, 6);
            break;
        case 'c':  // two pages
            p.setBrush(Qt::white);
            p.drawRect(3, 2, 10, 12);
            p.drawRect(7, 6, 10, 12);
            break;
        case 'p':  // printer
            p.setBrush(Qt::white);
            p.drawRect(6, 2, 8, 6);
            p.setBrush(QColor(150, 150, 150));
            p.drawRect(2, 8, 16, 7);
            p.setBrush(Qt::white);
            p.drawRect(6, 12, 8, 6);
            break;
        default:  // padlock
            p.setBrush(Qt::NoBrush);
            p.drawArc(6, 2, 8, 10, 0, 180 * 16);
            p.drawLine(6, 7, 6, 9);
            p.drawLine(14, 7, 14, 9);
            p.setBrush(QColor(210, 170, 40));
            p.drawRect(4, 9, 12, 9);
            break;
    }
    return QIcon(pixmap);
}

// Builds an auto-raised tool button with the given glyph and tooltip; the parent widget becomes
// its Qt parent.
QToolButton* ToolButton(QWidget* parent, const QString& name, const QString& hint, char glyph) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setIcon(Glyph(glyph));
    button->setIconSize(QSize(20, 20));
    button->setAutoRaise(true);
    return button;
}

// A subject name as a proposed file name: no directory separators or
// control characters.
QString SafeFileName(const QString& name) {
    QString safe = name;
    for (QChar& c : safe) {
        // For example "A/B\C" becomes "A_B_C"; other characters, such as ':', are left unchanged.
        if (c == '/' || c == '\\' || c.unicode() < 32) c = '_';
    }
    return safe;
}

// Passes the explicit size, so the bytes are read as UTF-8 up to the string's full length,
// including any embedded zero bytes.
QString Text(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

// A separate window that stays on top; BuildControls must run before SetupAxes, because SetupAxes
// styles the Chart that BuildControls creates.
TRecordChartForm::TRecordChartForm(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName("RecordChartForm");
    setWindowTitle("Record Chart");
    BuildControls();
    SetupAxes();
    resize(760, 560);
}

TRecordChartForm::~TRecordChartForm() = default;

void TRecordChartForm::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolPanel = new QWidget(this);
    ToolPanel->setObjectName("ToolPanel");
    auto* tools = new QHBoxLayout(ToolPanel);
    tools->setContentsMargins(4, 2, 4, 2);
    SaveBitBtn = ToolButton(ToolPanel, "SaveBitBtn", "Save", 's');
    CopyBitBtn = ToolButton(ToolPanel, "CopyBitBtn", "Copy Chart", 'c');
    PrintBitBtn = ToolButton(ToolPanel, "PrintBitBtn", "Print Chart", 'p');
    LockBitBtn = ToolButton(ToolPanel, "LockBitBtn", QString(), 'l');
    UnlockRadioButton = new QRadioButton("Unlock", ToolPanel);
    UnlockRadioButton->setObjectName("UnlockRadioButton");
    // Starts in the unlocked state, which matches Locked = false set in SetupAxes.
    UnlockRadioButton->setChecked(true);
    LockRadioButton = new QRadioButton("Lock", ToolPanel);
    LockRadioButton->setObjectName("LockRadioButton");
    for (QWidget* w : {static_cast<QWidget*>(SaveBitBtn), static_cast<QWidget*>(CopyBitBtn),
                       static_cast<QWidget*>(PrintBitBtn), static_cast<QWidget*>(LockBitBtn),
                       static_cast<QWidget*>(UnlockRadioButton), static_cast<QWidget*>(LockRadioButton)})
        tools->addWidget(w);
    tools->addStretch(1);
    layout->addWidget(ToolPanel);

    Chart = new QCustomPlot(this);
    Chart->setObjectName("Chart");
    Chart->setMinimumSize(100, 100);
    layout->addWidget(Chart, 1);

    BottomPanel = new QWidget(this);
    BottomPanel->setObjectName("BottomPanel");
    BottomPanel->setFixedHeight(56);
    StartLabel = new QLabel("Start", BottomPanel);
    // The bottom panel has no layout and uses fixed geometry; PlaceTrackBars later moves the
    // sliders sideways and resizes them, keeping their y and height.
    StartLabel->setGeometry(6, 4, 40, 22);
    EndLabel = new QLabel("End", BottomPanel);
    EndLabel->setGeometry(6, 30, 40, 22);
    TrackBar1 = new QSlider(Qt::Horizontal, BottomPanel);
    TrackBar1->setObjectName("TrackBar1");
    // These ranges only hold until AlignTrackBars sets both maxima to ShownPoints - 1.
    TrackBar1->setRange(0, 1280);
    TrackBar1->setGeometry(60, 4, 600, 22);
    TrackBar2 = new QSlider(Qt::Horizontal, BottomPanel);
    TrackBar2->setObjectName("TrackBar2");
    TrackBar2->setRange(0, 64);
    TrackBar2->setGeometry(60, 30, 600, 22);
    layout->addWidget(BottomPanel);

    SavePopupMenu = new QMenu(this);
    SaveAsBitMap = SavePopupMenu->addAction("Save As &BitMap");
    SaveAsWindowsMetafile = SavePopupMenu->addAction("Save As Windows &Metafile");
    SaveDataAsText = SavePopupMenu->addAction("Save Data As &Text");
    PrintPopupMenu = new QMenu(this);
    Portrait = PrintPopupMenu->addAction("Print &Portrait");
    Landscape = PrintPopupMenu->addAction("Print &Landscape");

    connect(SaveBitBtn, &QToolButton::clicked, this, &TRecordChartForm::SaveBitBtnClick);
    connect(CopyBitBtn, &QToolButton::clicked, this, &TRecordChartForm::CopyBitBtnClick);
    connect(PrintBitBtn, &QToolButton::clicked, this, &TRecordChartForm::PrintBitBtnClick);
    connect(LockRadioButton, &QRadioButton::clicked, this, &TRecordChartForm::LockRadioButtonClick);
    connect(UnlockRadioButton, &QRadioButton::clicked, this, &TRecordChartForm::UnlockRadioButtonClick);
    connect(TrackBar1, &QSlider::valueChanged, this, &TRecordChartForm::TrackBar1Change);
    connect(TrackBar2, &QSlider::valueChanged, this, &TRecordChartForm::TrackBar2Change);
    connect(SaveAsBitMap, &QAction::triggered, this, &TRecordChartForm::SaveAsBitMapClick);
    connect(SaveAsWindowsMetafile, &QAction::triggered, this, &TRecordChartForm::SaveAsWindowsMetafileClick);
    connect(Portrait, &QAction::triggered, this, &TRecordChartForm::PortraitClick);
    connect(Landscape, &QAction::triggered, this, &TRecordChartForm::LandscapeClick);
    connect(Chart, &QCustomPlot::plottableClick, this,
            [this](QCPAbstractPlottable* series, int index, QMouseEvent*) { ChartClickSeries(series, index); });
    connect(Chart, &QCustomPlot::mouseDoubleClick, this, [this](QMouseEvent*) { ChartDblClick(); });
    // After every relayout the sliders are aligned again with the new pixel position of the bottom
    // axis.
    connect(Chart, &QCustomPlot::afterLayout, this, &TRecordChartForm::PlaceTrackBars);
    // Resizes of the chart reach eventFilter, which runs AlignTrackBars through ChartResize.
    Chart->installEventFilter(this);
    // Hands ChartAfterDraw to a paint layer created on the chart; this form keeps no pointer to
    // the layer.
    new TChartPaintLayer(Chart, [this](QCPPainter* painter) { ChartAfterDraw(painter); });
}

QCPGraph* TRecordChartForm::NewSeries(const QString& name) {
    // Each new series uses the bottom and left axes and starts red, hidden and out of the legend;
    // callers show it once it has a purpose.
    QCPGraph* series = Chart->addGraph(Chart->xAxis, Chart->yAxis);
    series->setName(name);
    series->setPen(QPen(Qt::red));
    series->setAdaptiveSampling(true);
    series->setVisible(false);
    series->removeFromLegend();
    return series;
}

QCPGraph* TRecordChartForm::EnsureChannelSeries(int k) {
    while (ChannelSeries.size() <= k) ChannelSeries.append(NewSeries(QString("Series%1").arg(ChannelSeries.size() + 1)));
    return ChannelSeries[k];
}

void TRecordChartForm::SetupAxes() {
    // The chart: white back wall and background, no legend, title "Record".
    TChartStyle::SetColor(Chart, Qt::white);
    TChartStyle::SetBackColor(Chart, Qt::white);
    Chart->legend->setVisible(false);
    QCPTextElement* title = TChartStyle::Title(Chart);
    QFont titleFont("Arial");
    titleFont.setPixelSize(13);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setTextColor(Qt::red);
    title->setText("Record");
    TChartStyle::SetTitleVisible(Chart, true);
    TChartStyle::SetMarginsPercent(Chart, QMargins(10, 2, 0, 0));

    // All series off the chart; the first sixteen channel series exist from the start.
    for (QCPGraph* series : ChannelSeries) series->setVisible(false);
    for (int k = 0; k < 16; ++k) EnsureChannelSeries(k);
    if (Series17 == nullptr) Series17 = NewSeries("Start");
    if (Series18 == nullptr) Series18 = NewSeries("End");
    Series17->setVisible(false);
    Series18->setVisible(false);

    // Sets each axis to a manual range from 0, with a fixed major increment, tick length 5 and 5
    // minor ticks.
    const auto setupAxis = [](QCPAxis* axis, const QString& label, double maximum, double increment) {
        axis->setLabel(label);
        TChartStyle::SetAxisAutomatic(axis, false);
        axis->setRange(0, maximum);
        TChartStyle::SetAxisIncrement(axis, increment);
        TChartStyle::SetAxisTickLength(axis, 5);
        axis->setTickPen(QPen(Qt::red));
        axis->setSubTickPen(QPen(Qt::green));
        TChartStyle::SetAxisMinorTickCount(axis, 5);
    };
    // The y axis keeps 0..FullScale for good; the x axis range lasts only until ShowSubject sets
    // it to the shown seconds.
    setupAxis(Chart->yAxis, "mirocVolts", FullScale, 25);
    setupAxis(Chart->xAxis, "Seconds", 1280, 128);
    // With Prepared false, ChartAfterDraw draws no channel labels until PrepareSeries runs.
    Prepared = false;
    Locked = false;
    Chart->replot(QCustomPlot::rpQueuedReplot);
}

void TRecordChartForm::SetFeed(TRecordChartFeed feed) { Feed = std::move(feed); }

// The feed counts as alive only while its owner object still exists and a Subject callback is set.
bool TRecordChartForm::FeedAlive() const { return !Feed.Owner.isNull() && Feed.Subject != nullptr; }

int TRecordChartForm::FeedShownSeconds() const {
    // Without a live feed or a ShownSeconds callback, the last shown length is reused.
    if (!FeedAlive() || !Feed.ShownSeconds) return ShownSeconds;
    // The histories hold 60 seconds: more cannot be shown.
    return std::clamp(Feed.ShownSeconds(), 1, kHistorySeconds);
}

void TRecordChartForm::PrepareSeries() {
    if (!FeedAlive()) return;
    // Only subject 0 is read here: its channels decide which series are shown and what MaxRate is.
    const korvalin::TFileConfig* first = Feed.Subject(0);
    if (first == nullptr) return;
    MaxRate = 0;
    for (int k = 0; k < int(first->ADChannels.size()); ++k) {
        EnsureChannelSeries(k)->setVisible(true);
        // MaxRate is the highest channel rate; for example, rates 100 and 250 give 250. Sliders
        // and ShownPoints count in samples at this rate.
        MaxRate = std::max(MaxRate, first->ADChannels[k].Rate);
    }
    Series17->setVisible(true);
    Series18->setVisible(true);
    Prepared = true;
    // SampleScale multiplies every history value in FillChannel before the channel's band offset
    // is added.
    SampleScale = 0.1f;
    Chart->replot(QCustomPlot::rpQueuedReplot);
}

void TRecordChartForm::RefreshChart() {
    if (!FeedAlive() || !Feed.CurrentSubject) return;
    ShowSubject(Feed.CurrentSubject());
}

void TRecordChartForm::ShowSubject(int subject) {
    // ChartSubject is recorded even while locked or with no feed; ShownSubject changes only when
    // the chart is actually redrawn.
    ChartSubject = subject;
    if (Locked || !FeedAlive()) return;
    const korvalin::TFileConfig* config = Feed.Subject(subject);
    if (config == nullptr) return;

    ShownSubject = subject;
    ShownSubjectName = Text(config->Info.SubjectName.Str());
    TChartStyle::Title(Chart)->setText(ShownSubjectName);
    // The caption names the subject shown, whichever way it came to be shown.
    setWindowTitle(Text(config->Info.FileName.Str()));

    const int seconds = FeedShownSeconds();
    ShownSeconds = seconds;
    ShownPoints = MaxRate * seconds;
    Chart->xAxis->setRange(0, seconds);
    TChartStyle::SetAxisIncrement(Chart->xAxis, 1);
    QMargins margins = TChartStyle::MarginsPercent(Chart);
    // AlignTrackBars, called just below, replaces this left margin with 8000 / width whenever the
    // chart has a width.
    margins.setLeft(15);
    TChartStyle::SetMarginsPercent(Chart, margins);
    AlignTrackBars();

    // Channel 1 at the top, each channel in a band of 300 / n units. A subject
    // without analog channels shows no line.
    const int n = int(config->ADChannels.size());
    // For example, if FullScale is 300 and n is 4, spacing is 75 and channel 0 sits at int(300 -
    // 37.5) = 262.
    const int spacing = n > 0 ? FullScale / n : 0;
    ShownTypeNames.clear();
    for (int k = 0; k < n; ++k) {
        const auto& channel = config->ADChannels[k];
        ShownTypeNames << Text(channel.TypeName.Str());
        const int offset = int(FullScale - (k + 0.5) * spacing);
        QCPGraph* series = EnsureChannelSeries(k);
        FillChannel(series, *config, k, seconds, offset);
        series->setVisible(true);
    }
    // Series of channels this subject does not have show nothing of another subject.
    for (int k = n; k < ChannelSeries.size(); ++k) {
        ChannelSeries[k]->data()->clear();
        ChannelSeries[k]->setVisible(false);
    }
    TChartStyle::RescaleAutomaticAxes(Chart);
    Chart->replot(QCustomPlot::rpQueuedReplot);
}

// Builds m = rate × seconds points with x spread evenly over 0..seconds, taken from the end of the
// channel's history; the 64-bit product keeps large rates from overflowing int.
void TRecordChartForm::FillChannel(QCPGraph* series, const korvalin::TFileConfig& subject, int k, int seconds,
                                   int offset) {
    const auto& channel = subject.ADChannels[k];
    const std::int64_t m = std::int64_t(channel.Rate) * seconds;
    QVector<QCPGraphData> points;
    const auto add = [&](const auto& history) {
        // The newest sample is the last entry; the shown points are the last m.
        const std::int64_t size = std::int64_t(history.size());
        points.reserve(int(std::min(m, size)));
        for (std::int64_t j = 0; j < m; ++j) {
            const std::int64_t index = size - m + j;
            // A history shorter than m is aligned to the right: with m = 20 and 15 samples, j =
            // 0..4 are skipped and the first point lands at x = 0.5 for 2 seconds.
            if (index < 0) continue;
            const double x = double(j) * seconds / double(m);
            points.append(QCPGraphData(x, double(history[std::size_t(index)]) * double(SampleScale) + offset));
        }
    };
    if (m > 0) {
        // Any other data type leaves the series empty.
        if (channel.DataType == korvalin::kDataInt16) add(channel.History16);
        else if (channel.DataType == korvalin::kDataFloat32) add(channel.History);
    }
    // True marks the points as already sorted, which holds because x rises with j.
    series->data()->set(points, true);
}

void TRecordChartForm::AlignTrackBars() {
    const int width = Chart->width();
    if (width <= 0) return;  // a minimised chart has nothing to align to
    QMargins margins = TChartStyle::MarginsPercent(Chart);
    // The left margin is a percentage that shrinks as the chart widens; for example, width 800
    // gives 10.
    margins.setLeft(8000 / width);
    TChartStyle::SetMarginsPercent(Chart, margins);
    ShownPoints = MaxRate * FeedShownSeconds();
    // Position p on either slider then means p / MaxRate seconds in SetCursor; the maximum never
    // goes below 0, even with no rate.
    const int maximum = std::max(0, ShownPoints - 1);
    TrackBar1->setMaximum(maximum);
    TrackBar2->setMaximum(maximum);
    // The bars follow the bottom axis once the chart has been laid out again.
    Chart->setViewport(Chart->rect());
    Chart->replot(QCustomPlot::rpQueuedReplot);
}

void TRecordChartForm::PlaceTrackBars() {
    const QCPAxis* axis = Chart->xAxis;
    const QRect rect = axis->axisRect()->rect();
    if (rect.width() <= 0) return;
    // Half a handle length plus one pixel is added on both sides of the slider, so the run of the
    // handle's centre, not its outer edge, covers the axis.
    const int pad = style()->pixelMetric(QStyle::PM_SliderLength, nullptr, TrackBar1) / 2 + 1;
    // Converts chart x coordinates into the bottom panel's x coordinates, since the two widgets
    // may start at different x positions in this form.
    const int shift = Chart->mapTo(this, QPoint(0, 0)).x() - BottomPanel->mapTo(this, QPoint(0, 0)).x();
    const double zero = axis->coordToPixel(0);
    // A degenerate axis range can map 0 to a non-finite pixel; the sliders then stay where they
    // are.
    if (!std::isfinite(zero)) return;
    const int left = int(zero) + shift - pad;
    // Width runs from axis 0 to the right edge of the axis rect plus the padding, and is never
    // less than one handle plus one pixel.
    const int width = std::max(2 * pad + 1, rect.right() - int(zero) + 2 * pad);
    TrackBar1->setGeometry(left, TrackBar1->y(), width, TrackBar1->height());
    TrackBar2->setGeometry(left, TrackBar2->y(), width, TrackBar2->height());
}

void TRecordChartForm::ChartResize() { AlignTrackBars(); }

void TRecordChartForm::showEvent(QShowEvent* event) {
    // Called on every show; KeepClear is a guarded pointer, so it is null once that widget is
    // gone.
    TWindowPlacement::PlaceOnce(this, KeepClear.data());
    QWidget::showEvent(event);
}

bool TRecordChartForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Chart && event->type() == QEvent::Resize) ChartResize();
    // The filter only observes: the event always goes on to the chart.
    return QWidget::eventFilter(watched, event);
}

void TRecordChartForm::SetCursor(QCPGraph* series, int position) {
    // Clearing first means the cursor always has exactly two points.
    series->data()->clear();
    // Without a rate there is no time for the position: the cursor stays away.
    if (MaxRate <= 0) {
        Chart->replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    // For example, MaxRate 250 and position 500 draw a vertical line at 2 seconds, from 0 to
    // FullScale.
    const double t = double(position) / MaxRate;
    series->addData(t, 0);
    series->addData(t, FullScale);
    Chart->replot(QCustomPlot::rpQueuedReplot);
}

void TRecordChartForm::TrackBar1Change(int position) { SetCursor(Series17, position); }

void TRecordChartForm::TrackBar2Change(int position) { SetCursor(Series18, position); }

// Writes each channel's type name at the left of its band with a short mark at x = 50; y300 is the
// top pixel of the full-scale range.
void TRecordChartForm::ChartAfterDraw(QCPPainter* painter) {
    if (!Prepared) return;
    const int n = int(ShownTypeNames.size());
    if (n <= 0) return;
    const int y0 = int(Chart->yAxis->coordToPixel(0));
    const int y300 = int(Chart->yAxis->coordToPixel(FullScale));
    const int rowPix = std::abs(y300 - y0) / n;
    painter->save();
    painter->setPen(Qt::black);
    painter->setFont(Chart->font());
    const QFontMetrics metrics(Chart->font());
    for (int k = 0; k < n; ++k) {
        // For example, y0 = 320, y300 = 20 and n = 3 give rowPix 100, so channel 0's text starts
        // at y = 64, about the band's centre.
        const int y = int((k + 0.5) * rowPix + y300 - 6);
        painter->drawText(QPoint(10, y + metrics.ascent()), ShownTypeNames[k]);
        painter->drawLine(QLineF(50, y + 1, 50, y + 11));
    }
    painter->restore();
}

void TRecordChartForm::ChartClickSeries(QCPAbstractPlottable* series, int pointIndex) {
    // Only the channel series answer; the cursor lines are no channels.
    const int k = int(ChannelSeries.indexOf(static_cast<QCPGraph*>(series)));
    // The upper bound keeps out series that exist but belong to no channel of the shown subject.
    if (k < 0 || k >= ShownTypeNames.size()) return;
    Tell(korvalin::kMessageTitle, "Clicked " + ShownTypeNames[k] + " channel at:" + QString::number(pointIndex));
}

void TRecordChartForm::ChartDblClick() {
    // The dialog is held through a guard; once it is gone the double click does nothing.
    if (PlotConfigForm.isNull()) return;
    PlotConfigForm->OpenFor(this);
}

QCPGraph* TRecordChartForm::SourceSeries(int k) {
    // Returns null for any k outside the list.
    return k >= 0 && k < ChannelSeries.size() ? ChannelSeries[k] : nullptr;
}

// While locked, ShowSubject only records ChartSubject and leaves the drawn subject as it is.
void TRecordChartForm::LockRadioButtonClick() { Locked = true; }

void TRecordChartForm::UnlockRadioButtonClick() { Locked = false; }

// The menu pops up at fixed global screen coordinates, not next to the button.
void TRecordChartForm::SaveBitBtnClick() { SavePopupMenu->popup(QPoint(400, 300)); }

void TRecordChartForm::PrintBitBtnClick() { PrintPopupMenu->popup(QPoint(400, 300)); }

TFileDialog& TRecordChartForm::ActiveSaveDialog() {
    // An injected SaveDialog takes priority; otherwise one own dialog is created on first use and
    // reused afterwards.
    if (SaveDialog != nullptr) return *SaveDialog;
    if (!OwnSaveDialog) OwnSaveDialog = std::make_unique<TFileDialog>(TFileDialog::TKind::Save, this);
    return *OwnSaveDialog;
}

void TRecordChartForm::SavePicture(TChartPictures::TFormat format, const QString& filter) {
    QString name = ShownSubjectName;
    // Before anything has been shown, the feed's current subject supplies the proposed name.
    if (name.isEmpty() && FeedAlive() && Feed.CurrentSubject) {
        if (const korvalin::TFileConfig* current = Feed.Subject(Feed.CurrentSubject()))
            name = Text(current->Info.SubjectName.Str());
    }
    const QString suffix = TChartPictures::Suffix(format);
    TFileDialog& dialog = ActiveSaveDialog();
    dialog.FileName = SafeFileName(name) + "." + suffix;
    dialog.DefaultExt = suffix;
    dialog.Filter = filter;
    dialog.FilterIndex = 1;
    if (!dialog.Execute(this)) return;
    // Never over a recording being written.
    korvalin::TOutputGuard inputs;
    if (FeedAlive() && Feed.Subject)
        for (int s = 0; const korvalin::TFileConfig* subject = Feed.Subject(s); ++s)
            if (subject->DataFile.IsOpen()) inputs.Add(subject->DataFile.Path());
    if (const korvalin::TResult r = TChartPictures::SaveAs(Chart, dialog.FileName, format, inputs); !r)
        Tell(korvalin::kErrorTitle, QString::fromStdString(r.Message));
}

void TRecordChartForm::SaveAsBitMapClick() {
    // The filter is a list of description|pattern pairs; FilterIndex 1 selects the first pair.
    SavePicture(TChartPictures::TFormat::Bmp, "Bitmap (*.bmp)|*.bmp|PNG (*.png)|*.png");
}

void TRecordChartForm::SaveAsWindowsMetafileClick() { SavePicture(TChartPictures::TFormat::Svg, "SVG (*.svg)|*.svg"); }

void TRecordChartForm::CopyBitBtnClick() { TChartPictures::CopyToClipboard(Chart); }

QPrinter& TRecordChartForm::Printer() {
    // Created once and kept, so printer choices carry over from one print to the next.
    if (!ChartPrinter) ChartPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *ChartPrinter;
}

void TRecordChartForm::PrintChart(bool landscape) {
    QPrinter& printer = Printer();
    // An AskPrinter hook, when set, replaces the default printer dialog; declining prints nothing.
    const bool accepted = AskPrinter ? AskPrinter(printer) : TChartPictures::AskPrinter(printer, this);
    if (!accepted) return;
    if (!TChartPictures::Print(Chart, printer, landscape ? QPageLayout::Landscape : QPageLayout::Portrait))
        Tell(korvalin::kErrorTitle, "Cannot print the chart");
}

void TRecordChartForm::PortraitClick() { PrintChart(false); }

void TRecordChartForm::LandscapeClick() { PrintChart(true); }

void TRecordChartForm::Tell(const QString& title, const QString& text) {
    // Without an injected prompt, one message prompt is created on first use and kept, and Prompt
    // then points to it.
    if (Prompt == nullptr) {
        if (!OwnPrompt) OwnPrompt = std::make_unique<TMessagePrompt>(this);
        Prompt = OwnPrompt.get();
    }
    Prompt->Ask(title.toStdString(), text.toStdString(), korvalin::TPromptButtons::Ok);
}
