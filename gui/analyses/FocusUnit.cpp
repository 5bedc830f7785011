/*
 * Shows one scoring segment of the session supplied by a TReviewBinding as stacked channel traces,
 * with a panel of per-channel measurements, an EMG microsegment table and an ECG cycle table. The
 * binding's Changed callback leads to RedrawCurrent only while the window is linked: ShowLinked
 * sets the flag and closeEvent clears it. RedrawCurrent analyses the current segment into
 * Channels, then draws the chart, fills the tables, and redraws the time markers and threshold
 * lines, in that order, because the last steps read the y range set by the chart. The graph
 * pointers in ChannelSeries, MarkerSeries, TimeSeries and ThresholdSeries are created by
 * BuildSeries and nulled by ForgetSeries, so the drawing methods skip them until the chart is
 * rebuilt. Save, print and copy actions read the drawn chart and the filled tables.
 */
#include "analyses/FocusUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QSlider>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <qcustomplot.h>

#include "analyses/ReviewBinding.h"
#include "analyses/EpochSamplesText.h"
#include "common/Prompt.h"
#include "summaries/TableOutput.h"
#include "widgets/FileDialog.h"
#include "recording/PlotConfigUnit.h"
#include "recording/TypeNameTable.h"
#include "widgets/WindowPlacement.h"

using namespace korvalin;

namespace {

// Height in chart units of each channel's horizontal band. The y axis spans channel count x kBand,
// and each trace is centred in its own band.
constexpr double kBand = 1000.0;
// Each channel's threshold scale: its band spans Minimum .. Minimum + Range,
// shown as whole numbers.
constexpr double kThresholdMinimum = -500.0;
constexpr double kThresholdRange = 1000.0;

// Cells outside the table's current size are silently skipped, not added. The table takes the new
// item and replaces any item already in that cell.
void SetCell(QTableWidget* t, int row, int column, const QString& text) {
    if (row >= t->rowCount() || column >= t->columnCount()) return;
    t->setItem(row, column, new QTableWidgetItem(text));
}

// Non-finite values, such as NaN from an empty analysis, give an empty cell rather than text.
QString Fixed(double v) { return std::isfinite(v) ? QString::fromStdString(FormatFixed(v, 2, 7)) : QString(); }

// Each row becomes its cells joined by tabs and ended by a newline, and a missing item gives an
// empty field. For example, a 2x2 table gives "a\tb\nc\td\n", which pastes into a spreadsheet as a
// grid.
QString TableText(const QTableWidget* t) {
    QString out;
    for (int r = 0; r < t->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < t->columnCount(); ++c) cells << (t->item(r, c) ? t->item(r, c)->text() : QString());
        out += cells.join('\t') + '\n';
    }
    return out;
}

}  // namespace

// The window is a tool window kept above others. Every widget is built before the signal hookups,
// and Clear runs last because it writes into DataGrid, EmgGrid, EcgGrid and the labels.
TFocusForm::TFocusForm(QWidget* parent, TSessionRegistry& registry, IPrompt& prompt)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint),
      Binding(std::make_unique<TReviewBinding>(registry)),
      Prompt(prompt) {
    setObjectName("FocusForm");
    setWindowTitle("Sleep Segment");
    Named = std::make_unique<TReviewCaption>(*this, registry);  // the caption names the recording shown
    // The tools in two rows, so that the window fits a 1024-pixel screen
    // beside its chart and data panel.
    auto* tools = new QHBoxLayout;
    // Second row of tools: the window length, the track and threshold toggles, and the panel
    // toggles.
    auto* views = new QHBoxLayout;
    auto* copyData = new QPushButton("Copy Data");
    copyData->setToolTip("Copy Data To Clipboard");
    auto* copyChart = new QPushButton("Copy Chart");
    auto* save = new QPushButton("Save");
    save->setObjectName("SaveBitBtn");
    auto* print = new QPushButton("Print");
    print->setObjectName("PrintBitBtn");
    print->setToolTip("Print Chart");
    tools->addWidget(copyData);
    tools->addWidget(copyChart);
    tools->addWidget(save);
    tools->addWidget(print);
    // Both metafile entries call SavePicture with the Svg format; only the bitmap entry saves a
    // raster picture.
    SavePopupMenu = new QMenu(this);
    QAction* saveBmp = SavePopupMenu->addAction("Save As &Bitmap (BMP)");
    QAction* saveWmf = SavePopupMenu->addAction("Save As Windows &Metafile (WMF)");
    QAction* saveEmf = SavePopupMenu->addAction("Save As &Enhanced Metafile  (EMF)");
    SavePopupMenu->addSeparator();
    QAction* saveText = SavePopupMenu->addAction("Save Original Data As &Text (txt)");
    QAction* saveEcg = SavePopupMenu->addAction("Save Data Pad");
    PrintPopupMenu = new QMenu(this);
    QAction* portrait = PrintPopupMenu->addAction("Print &Portrait");
    QAction* landscape = PrintPopupMenu->addAction("Print &Landscape");
    tools->addWidget(new QLabel("Selected Ch"));
    ChList = new QComboBox;
    tools->addWidget(ChList);
    auto* zoomIn = new QPushButton("Zoom In");
    auto* zoomOut = new QPushButton("Zoom Out");
    tools->addWidget(zoomIn);
    tools->addWidget(zoomOut);
    tools->addStretch();
    // Starts matching ShowTime's initial value of 10. SetShowSeconds rewrites it whenever the
    // length changes.
    ShowTimeLabel = new QLabel("Show Time: 10 Sec");
    views->addWidget(ShowTimeLabel);
    ShowTime = new QSpinBox;
    // Window length in seconds. DrawChart always loads 60 seconds of samples, so the window plus
    // the scroll offset stays within 0..60.
    ShowTime->setRange(1, 60);
    ShowTime->setValue(10);
    views->addWidget(ShowTime);
    TimeTrack = new QCheckBox("Time Track");
    views->addWidget(TimeTrack);
    ThresholdBox = new QCheckBox("Threshold");
    views->addWidget(ThresholdBox);
    DataCheckBox = new QCheckBox("Data");
    DataCheckBox->setChecked(true);
    views->addWidget(DataCheckBox);
    ChartCheckBox = new QCheckBox("Chart");
    ChartCheckBox->setChecked(true);
    views->addWidget(ChartCheckBox);
    views->addStretch();

    Plot = new QCustomPlot;
    Plot->plotLayout()->insertRow(0);
    Plot->plotLayout()->addElement(0, 0, new QCPTextElement(Plot, "Sleep Segment"));
    Plot->xAxis->setLabel("Seconds");
    Plot->yAxis->setTickLabels(false);
    Scroll = new QScrollBar(Qt::Horizontal);
    // Maximum 50 = 60 - the initial 10 shown seconds. SetShowSeconds keeps the maximum at 60 -
    // length.
    Scroll->setRange(0, 50);
    auto* chartPanel = new QWidget;
    auto* chartLayout = new QVBoxLayout(chartPanel);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->addWidget(Plot, 1);
    for (int k = 0; k < 2; ++k) {
        // Marker sliders count thousandths of the shown window. Start begins at 0 and End at 1000
        // (the right edge), and both stay hidden until Time Track is on.
        Track[k] = new QSlider(Qt::Horizontal);
        Track[k]->setRange(0, 1000);
        Track[k]->setValue(k == 0 ? 0 : 1000);
        Track[k]->setToolTip(k == 0 ? "Start" : "End");
        Track[k]->hide();
        chartLayout->addWidget(Track[k]);
        connect(Track[k], &QSlider::valueChanged, this, [this, k] { MarkerMoved(k); });
    }
    chartLayout->addWidget(Scroll);
    VTrackPanel = new QWidget;
    auto* vLayout = new QVBoxLayout(VTrackPanel);
    vLayout->setContentsMargins(0, 0, 0, 0);
    vLayout->addWidget(new QLabel("    Th1    Th2"));
    auto* vBars = new QHBoxLayout;
    for (int k = 0; k < 2; ++k) {
        // Threshold bars. Their range is reset to the chart's top by PlaceThresholdTrackBars, so
        // the value set here only holds until the first draw.
        VTrack[k] = new QSlider(Qt::Vertical);
        VTrack[k]->setObjectName(k == 0 ? "VStartTrackBar" : "VEndTrackBar");
        VTrack[k]->setInvertedAppearance(true);  // position 0 at the top
        VTrack[k]->setInvertedControls(true);
        VTrack[k]->setRange(0, static_cast<int>(kBand));
        vBars->addWidget(VTrack[k]);
        connect(VTrack[k], &QSlider::valueChanged, this, [this, k] { ThresholdMoved(k); });
    }
    vLayout->addLayout(vBars, 1);
    VTrackPanel->hide();
    auto* chartRow = new QWidget;
    auto* chartRowLayout = new QHBoxLayout(chartRow);
    chartRowLayout->setContentsMargins(0, 0, 0, 0);
    chartRowLayout->addWidget(chartPanel, 1);
    chartRowLayout->addWidget(VTrackPanel);

    // Column 0 holds the row titles written by Clear and FillTables. FillTables adds one column
    // per analysed channel.
    DataGrid = new QTableWidget(22, 1);
    DataGrid->horizontalHeader()->hide();
    DataGrid->verticalHeader()->hide();
    DataGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DataGrid->setColumnWidth(0, 88);
    // Five columns, matching the microsegment header that FillTables writes into row 0.
    EmgGrid = new QTableWidget(0, 5);
    EcgGrid = new QTableWidget(0, TEcgCycles::kColumns);
    for (QTableWidget* t : {EmgGrid, EcgGrid}) {
        t->horizontalHeader()->hide();
        t->verticalHeader()->hide();
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    // Rows as high as the text needs: the 22 measurement rows fit a
    // 700-pixel screen.
    for (QTableWidget* t : {DataGrid, EmgGrid, EcgGrid}) {
        t->verticalHeader()->setMinimumSectionSize(t->fontMetrics().height() + 2);
        t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
    }
    // Editable, so any positive whole number can be typed. The handler below drops other text and
    // keeps the last valid count.
    MicroBox = new QComboBox;
    MicroBox->setEditable(true);
    MicroBox->addItems({"2", "5", "10", "20", "40"});
    MicroBox->setCurrentText("20");
    auto* emgPage = new QWidget;
    // The tabs' tools in rows that fit the narrowest data panel.
    auto* emgLayout = new QVBoxLayout(emgPage);
    emgLayout->setContentsMargins(2, 2, 2, 2);
    auto* emgTools = new QHBoxLayout;
    auto* copyEmg = new QPushButton("Copy");
    auto* microTools = new QHBoxLayout;
    emgTools->addWidget(copyEmg);
    emgTools->addStretch();
    microTools->addWidget(new QLabel("Micro Segments"));
    microTools->addWidget(MicroBox);
    microTools->addStretch();
    emgLayout->addLayout(emgTools);
    emgLayout->addLayout(microTools);
    emgLayout->addWidget(EmgGrid, 1);
    auto* ecgPage = new QWidget;
    auto* ecgLayout = new QVBoxLayout(ecgPage);
    ecgLayout->setContentsMargins(2, 2, 2, 2);
    HRate = new QLabel;
    HRate->setObjectName("HRateLabel");
    HRateSD = new QLabel;
    HRateSD->setObjectName("HRateSDLabel");
    ecgLayout->addWidget(new QLabel("Heart Rate (Mean)"));
    ecgLayout->addWidget(HRate);
    ecgLayout->addWidget(HRateSD);
    ecgLayout->addWidget(EcgGrid, 1);
    Tabs = new QTabWidget;
    Tabs->addTab(DataGrid, "All Ch");
    // The EEG tab holds an empty table that nothing here fills.
    Tabs->addTab(new QTableWidget(0, 0), "EEG");
    Tabs->addTab(emgPage, "EMG");
    Tabs->addTab(ecgPage, "ECG");
    auto* dataPanel = new QWidget;
    auto* dataLayout = new QVBoxLayout(dataPanel);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    dataLayout->addWidget(new QLabel("Processed Data"));
    auto* dataTitle = new QHBoxLayout;
    auto* wider = new QPushButton("Width ++");
    auto* narrower = new QPushButton("Width --");
    dataTitle->addWidget(wider);
    dataTitle->addWidget(narrower);
    dataLayout->addLayout(dataTitle);
    dataLayout->addWidget(Tabs, 1);
    // These aliases let ChartCheckClick and the width buttons work on the two panels directly.
    ChartBox = chartRow;
    DataBox = dataPanel;
    DataBox->setFixedWidth(DataWidth);

    auto* panels = new QHBoxLayout;
    panels->addWidget(chartRow, 1);
    panels->addWidget(dataPanel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addLayout(views);
    layout->addLayout(panels, 1);
    connect(wider, &QPushButton::clicked, this, [this] { WidthMore(); });
    connect(narrower, &QPushButton::clicked, this, [this] { WidthLess(); });
    connect(DataCheckBox, &QCheckBox::toggled, this, [this](bool on) { SetDataShown(on); });
    connect(ChartCheckBox, &QCheckBox::clicked, this, [this] { ChartCheckClick(); });
    // Initial size; TWindowPlacement::OpenRoomy may change it when ShowLinked opens the window.
    resize(1000, 640);

    connect(copyData, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(MeasurementText()); });
    connect(copyEmg, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(MicroSegmentText()); });
    connect(copyChart, &QPushButton::clicked, this, [this] { TChartPictures::CopyToClipboard(Plot); });
    // QMenu::popup takes a global screen position, so both menus open at the same screen point
    // wherever the window is.
    connect(save, &QPushButton::clicked, this, [this] { SavePopupMenu->popup(QPoint(400, 300)); });
    connect(print, &QPushButton::clicked, this, [this] { PrintPopupMenu->popup(QPoint(400, 300)); });
    connect(saveBmp, &QAction::triggered, this, [this] { SavePicture(TChartPictures::TFormat::Bmp); });
    connect(saveWmf, &QAction::triggered, this, [this] { SavePicture(TChartPictures::TFormat::Svg); });
    connect(saveEmf, &QAction::triggered, this, [this] { SavePicture(TChartPictures::TFormat::Svg); });
    connect(saveText, &QAction::triggered, this, [this] { SaveSamplesText(); });
    connect(saveEcg, &QAction::triggered, this, [this] { SaveEcgTable(); });
    connect(portrait, &QAction::triggered, this, [this] { PrintChart(false); });
    connect(landscape, &QAction::triggered, this, [this] { PrintChart(true); });
    connect(Plot, &QCustomPlot::mouseDoubleClick, this, [this](QMouseEvent*) { ChartDblClick(); });
    connect(Plot, &QCustomPlot::plottableClick, this,
            [this](QCPAbstractPlottable* plottable, int, QMouseEvent*) { SeriesClick(plottable); });
    connect(zoomIn, &QPushButton::clicked, this, [this] { ZoomSelected(true); });
    connect(zoomOut, &QPushButton::clicked, this, [this] { ZoomSelected(false); });
    connect(TimeTrack, &QCheckBox::toggled, this, [this](bool on) { SetTimeTrack(on); });
    connect(ThresholdBox, &QCheckBox::toggled, this, [this](bool on) { SetThresholdTrack(on); });
    connect(ShowTime, &QSpinBox::valueChanged, this, [this](int n) { SetShowSeconds(n); });
    connect(Scroll, &QScrollBar::valueChanged, this, [this] { ShowAxis(); });
    connect(MicroBox, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        bool ok = false;
        const int m = text.trimmed().toInt(&ok);
        if (ok && m > 0) SetMicroSegments(m);  // other texts are not used
    });
    // Session changes redraw only while the window is linked; a session reset always clears the
    // display.
    Binding->Changed = [this] {
        if (IsLinked) RedrawCurrent();
    };
    Binding->Reset = [this] { Clear(); };
    Clear();
}

TFocusForm::~TFocusForm() = default;

// A shared dialog, when one has been given, takes precedence. Otherwise a dialog owned by this
// form is created on first use and reused by every later save.
TFileDialog& TFocusForm::SaveDialog() {
    if (SharedSave) return *SharedSave;
    if (!OwnSave) OwnSave = std::make_unique<TFileDialog>(TFileDialog::TKind::Save, this);
    return *OwnSave;
}

TScoringSession* TFocusForm::Followed() const { return Binding->AnySession(); }

void TFocusForm::SetPlotConfigForm(TPlotConfigForm* form) { PlotConfigForm = form; }

// IsLinked is set before the redraw, so Binding changes that arrive later keep redrawing too.
void TFocusForm::ShowLinked() {
    IsLinked = true;
    TWindowPlacement::OpenRoomy(this, parentWidget());
    show();
    raise();
    RedrawCurrent();
}

// Unlinks the window so that later Binding changes stop redrawing it.
void TFocusForm::closeEvent(QCloseEvent* event) {
    IsLinked = false;
    QWidget::closeEvent(event);
}

// Epoch -1 marks "no segment shown". ForgetSeries nulls MarkerSeries[0], so the next DrawChart
// rebuilds every graph. The measurement table keeps only its title column, and the ECG table keeps
// its standard row count with blank cells.
void TFocusForm::Clear() {
    Channels.clear();
    Gains.clear();
    Epoch = -1;
    ForgetSeries();
    Plot->clearItems();
    Plot->replot();
    ThresholdSet[0] = ThresholdSet[1] = false;
    Threshold[0] = Threshold[1] = 0;
    DataGrid->clearContents();
    DataGrid->setColumnCount(1);
    for (int r = 0; r < static_cast<int>(kMeasurementRowTitles.size()); ++r)
        SetCell(DataGrid, r, 0, kMeasurementRowTitles[static_cast<std::size_t>(r)]);
    EmgGrid->setRowCount(0);
    EcgGrid->clearContents();
    EcgGrid->setRowCount(static_cast<int>(TEcgCycles::kTableRows));
    HRate->clear();
    HRateSD->clear();
    ChList->clear();
}

// setValue is called only when the value differs. The valueChanged it emits re-enters here once,
// finds the values equal, and stops. For example, 15 seconds gives a scroll maximum of 45, so the
// last window shown is 45..60 s. Lowering the maximum below the current scroll value also moves
// the bar and redraws the axis through its own signal.
void TFocusForm::SetShowSeconds(int seconds) {
    seconds = std::clamp(seconds, 1, 60);
    if (ShowTime->value() != seconds) ShowTime->setValue(seconds);
    ShowTimeLabel->setText(QString(" Show Time: %1 Sec").arg(seconds));
    Scroll->setMaximum(60 - seconds);
    ShowAxis();
}

// The x range runs from the scroll offset for the shown seconds. Tick steps are 1 s for more than
// 4 s, 0.5 s for 3-4 s, 0.2 s for 2 s and 0.1 s for 1 s. For example, offset 5 with 3 s shown
// gives 5..8 s ticked every 0.5 s.
void TFocusForm::ShowAxis() {
    const int n = ShowTime->value(), s = Scroll->value();
    Plot->xAxis->setRange(s, s + n);
    auto ticker = QSharedPointer<QCPAxisTickerFixed>::create();
    ticker->setTickStep(n > 4 ? 1.0 : n >= 3 ? 0.5 : n == 2 ? 0.2 : 0.1);
    Plot->xAxis->setTicker(ticker);
    Plot->replot();
}

// Hiding only hides the sliders and leaves MarkersSet true. Showing recomputes both marker times
// from the sliders' current positions.
void TFocusForm::SetTimeTrack(bool shown) {
    if (TimeTrack->isChecked() != shown) TimeTrack->setChecked(shown);
    for (QSlider* t : Track) t->setVisible(shown);
    if (shown) {
        MarkersSet = true;
        MarkerMoved(0);
        MarkerMoved(1);
    }
}

// Fractions are clamped to 0..1 and stored in thousandths, so 0.25 becomes 250. setValue emits
// only on a change, so the explicit MarkerMoved calls make sure both markers are redrawn even when
// the sliders already stood there.
void TFocusForm::SetMarkers(double startFraction, double endFraction) {
    Track[0]->setValue(static_cast<int>(std::lround(std::clamp(startFraction, 0.0, 1.0) * 1000)));
    Track[1]->setValue(static_cast<int>(std::lround(std::clamp(endFraction, 0.0, 1.0) * 1000)));
    MarkersSet = true;
    MarkerMoved(0);
    MarkerMoved(1);
}

void TFocusForm::MarkerMoved(int which) {
    // time = fraction of the bar x seconds shown + the first second shown.
    const QSlider* t = Track[which];
    // The maximum is treated as exactly 1.0, and max(1, ...) avoids dividing by zero on an empty
    // range. For example, value 250 with 10 s shown and scroll 5 gives 0.25 x 10 x 1000 + 5000 =
    // 7500 ms.
    const double fraction = t->value() >= t->maximum() ? 1.0
                                                       : static_cast<double>(t->value() - t->minimum()) /
                                                             std::max(1, t->maximum() - t->minimum());
    MarkerMs[which] = fraction * ShowTime->value() * 1000.0 + Scroll->value() * 1000.0;
    MarkersSet = true;
    DrawMarkers();
}

// Nothing is drawn before any marker is placed or while no segment is analysed. Rows 13 and 14 of
// the first channel's column get the start and end in ms, and row 15 gets the gap, so 2000 and
// 7500 give 5500. Each marker is a vertical line at ms / 1000 seconds from 0 to the axis top.
void TFocusForm::DrawMarkers() {
    if (!MarkersSet || Channels.empty()) return;
    for (int k = 0; k < 2; ++k) {
        SetCell(DataGrid, 13 + k, 1, QString::fromStdString(FormatFixed(MarkerMs[k], 2, 7)));
        QCPGraph* g = TimeSeries[k];
        if (!g) continue;
        g->setData(QVector<double>{MarkerMs[k] / 1000, MarkerMs[k] / 1000},
                   QVector<double>{0, Plot->yAxis->range().upper});
    }
    SetCell(DataGrid, 15, 1, QString::fromStdString(FormatFixed(MarkerMs[1] - MarkerMs[0], 2, 7)));
    Plot->replot();
}

// The equality check keeps the checkbox's toggled signal from calling this again with the same
// value.
void TFocusForm::SetDataShown(bool shown) {
    if (DataCheckBox->isChecked() != shown) DataCheckBox->setChecked(shown);
    DataBox->setVisible(shown);
}

// A wider window widens the chart, not the data panel.
void TFocusForm::PlaceDataPanel() {
    if (ChartBox->isHidden()) return;  // the data panel fills the window
    DataBox->setFixedWidth(DataWidth);
}

// Reapplies DataWidth after each resize, so extra width goes to the chart's stretch factor.
void TFocusForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceDataPanel();
}

// Hiding the chart removes the data panel's fixed width so it can take the whole row. Showing the
// chart resets the panel to 205 pixels. The checkbox is then set to match the chart's real
// visibility with its signals blocked.
void TFocusForm::ChartCheckClick() {
    if (!ChartBox->isHidden()) {
        // The data panel alone fills the window.
        ChartBox->hide();
        DataBox->setMinimumWidth(0);
        DataBox->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        ChartBox->show();
        DataWidth = 205;
        PlaceDataPanel();
    }
    const QSignalBlocker block(ChartCheckBox);
    ChartCheckBox->setChecked(!ChartBox->isHidden());
}

// Each click widens the fixed data panel by 64 pixels, so 205 becomes 269.
void TFocusForm::WidthMore() {
    if (ChartBox->isHidden()) return;  // the data panel already fills the window
    DataWidth += 64;
    PlaceDataPanel();
}

// The panel narrows by 64 pixels only while its width is above 140. From 205 the steps are 141 and
// then 77, after which it stops.
void TFocusForm::WidthLess() {
    if (ChartBox->isHidden() || DataWidth <= 140) return;
    DataWidth -= 64;
    PlaceDataPanel();
}

void TFocusForm::SetThresholdTrack(bool shown) {
    if (ThresholdBox->isChecked() != shown) ThresholdBox->setChecked(shown);
    VTrackPanel->setVisible(shown);
    PlaceThresholdTrackBars();
}

// Signals are blocked so that a bar value clamped by a smaller range does not call ThresholdMoved.
// For example, four channels put the top at 4000, giving bars 0..4000; an empty chart still gets a
// range of at least 0..1.
void TFocusForm::PlaceThresholdTrackBars() {
    // The bars count chart units from the top of the left axis down.
    const int top = static_cast<int>(std::trunc(Plot->yAxis->range().upper));
    for (QSlider* t : VTrack) {
        const QSignalBlocker block(t);
        t->setRange(0, std::max(top, 1));
    }
}

// Indices other than 0 and 1 are ignored. The range is refreshed first so that the position is
// clamped against the current chart. When the value is unchanged, setValue emits nothing, so
// ThresholdMoved is called directly.
void TFocusForm::SetThresholdPosition(int which, int position) {
    if (which < 0 || which > 1) return;
    PlaceThresholdTrackBars();
    if (VTrack[which]->value() != position) VTrack[which]->setValue(position);  // clamped to the bar
    else ThresholdMoved(which);
}

// Returns NaN until the bar has been moved at least once. Otherwise it gives the chart level, so
// top 4000 with position 1250 gives 2750.
double TFocusForm::ThresholdLevel(int which) const {
    if (which < 0 || which > 1 || !ThresholdSet[which]) return std::nan("");
    return Plot->yAxis->range().upper - VTrack[which]->value();
}

void TFocusForm::ThresholdMoved(int which) {
    // The place e = p mod 1000 within the band of channel trunc((p - 1) / 1000)
    // gives Minimum + Range / 1000 x (1000 - e), rounded to a whole number;
    // every channel has the same scale. Rounded to the nearest (trunc(v + 0.5)
    // would move a negative whole value one up).
    const int p = VTrack[which]->value();
    const int e = p % static_cast<int>(kBand);
    // For example, p = 1250 gives e = 250 and -500 + 1 x 750 = 250. p = 3000 gives e = 0 and the
    // top value 500.
    const double value = kThresholdMinimum + kThresholdRange / kBand * (kBand - e);
    Threshold[which] = std::round(value);
    ThresholdSet[which] = true;
    DrawThresholds();
}

// Each threshold that has been set is drawn as a horizontal line from x = 0 to the x axis's upper
// end, at the same top-minus-position level that ThresholdLevel returns. Unset thresholds and
// missing graphs are skipped.
void TFocusForm::DrawThresholds() {
    const double top = Plot->yAxis->range().upper;
    for (int k = 0; k < 2; ++k) {
        if (!ThresholdSet[k]) continue;
        QCPGraph* g = ThresholdSeries[k];
        if (!g) continue;
        const double level = top - VTrack[k]->value();
        g->setData(QVector<double>{0, Plot->xAxis->range().upper}, QVector<double>{level, level});
    }
    Plot->replot();
}

// Only the selected channel's gain changes, by x1.1 or x0.9, so it is not exactly undone by the
// other button: in then out gives 0.99. No selection, or a selection past the gains, does nothing.
void TFocusForm::ZoomSelected(bool in) {
    const int c = ChList->currentIndex();
    if (c < 0 || c >= static_cast<int>(Gains.size())) return;
    Gains[static_cast<std::size_t>(c)] *= in ? 1.1 : 0.9;
    RedrawCurrent();
}

// An unchanged count skips the re-analysis.
void TFocusForm::SetMicroSegments(int count) {
    if (count == MicroSegments) return;
    MicroSegments = count;
    RedrawCurrent();
}

// Without a session the display is cleared. A segment with no slot leaves the last display as it
// is. Gains and the channel list are reset to 1.0 only when the channel count no longer matches,
// so zoom gains carry over from segment to segment.
void TFocusForm::RedrawCurrent() {
    TScoringSession* s = Binding->Session();
    if (!s) {
        Clear();
        return;
    }
    const std::int32_t slot = s->SlotOf(s->CurrentSegment());
    if (slot < 0) return;
    const auto count = s->FileConfig.ADChannels.size();
    if (Gains.size() != count || ChList->count() != static_cast<int>(count)) {
        Gains.assign(count, 1.0);
        ChList->clear();
        for (const auto& c : s->FileConfig.ADChannels) ChList->addItem(QString::fromStdString(c.TypeName.Str()));
    }
    Epoch = s->CurrentSegment();
    // The whole analysis is redone on every redraw, with the current microsegment count.
    Channels = TEpochAnalysis::Analyze(s->FileConfig, slot, static_cast<std::int32_t>(s->RecordSeconds()), MicroSegments);
    DrawChart(*s, slot);
    FillTables();
    // The markers and thresholds come after DrawChart, because they read the y range it sets.
    DrawMarkers();
    PlaceThresholdTrackBars();
    DrawThresholds();
}

// clearItems removes the previous channel labels. The graphs are rebuilt only when the channel
// count changes or after ForgetSeries, which keeps any pen set by SeriesClick or the plot
// configuration form in the meantime.
void TFocusForm::DrawChart(TScoringSession& s, std::int32_t slot) {
    Plot->clearItems();
    const int count = static_cast<int>(s.FileConfig.ADChannels.size());
    if (ChannelSeries.size() != count || !MarkerSeries[0]) BuildSeries(count);
    const double top = count * kBand;
    // With no channels the axis still spans one band, 0..1000.
    Plot->yAxis->setRange(0, std::max(top, kBand));
    for (int i = 0; i < count; ++i) {
        const auto& c = s.FileConfig.ADChannels[static_cast<std::size_t>(i)];
        QCPGraph* g = ChannelSeries[i];
        g->setName(QString::fromStdString(c.TypeName.Str()));
        g->setVisible(c.ShowChannel != 0);
        // The first channel is drawn at the top. With 3 channels (top 3000), the centres are 2500,
        // 1500 and 500.
        const double base = std::trunc(top - (i + 0.5) * kBand);
        const double f = s.TraceScale(static_cast<std::size_t>(i)) * 10.0 * Gains[static_cast<std::size_t>(i)];
        // n is the number of samples in one record, and the segment starts at slot x n. Sixty
        // seconds of samples are read whatever the window length, so scrolling needs no reload.
        const std::int64_t n = static_cast<std::int64_t>(c.Rate) * s.RecordSeconds();
        const std::int64_t points = 60LL * c.Rate;
        const auto samples = TEpochAnalysis::SamplesOf(s.FileConfig, static_cast<std::size_t>(i), slot * n, points);
        QVector<double> x, y;
        // Samples come either as shorts or as floats; an empty short list means the float list is
        // used.
        const std::size_t have = samples.Short.empty() ? samples.Float.size() : samples.Short.size();
        x.reserve(static_cast<int>(have));
        y.reserve(static_cast<int>(have));
        for (std::size_t k = 0; k < have; ++k) {
            x.push_back(static_cast<double>(k) / c.Rate);
            y.push_back(base + (samples.Short.empty() ? samples.Float[k] : samples.Short[k]) * f);
        }
        // The x values rise with k, so the data is passed as already sorted.
        g->setData(x, y, true);
        // Each channel's name sits at x = 0 on its centre line, drawn beyond the axis rectangle
        // and not selectable.
        auto* label = new QCPItemText(Plot);
        label->position->setCoords(0, base);
        label->setPositionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->position->setType(QCPItemPosition::ptPlotCoords);
        label->setText(QString::fromStdString(c.TypeName.Str()));
        label->setClipToAxisRect(false);
        label->setSelectable(false);
        // Readable over the trace.
        label->setBrush(QBrush(QColor(255, 255, 255, 220)));
    }
    // R, P and T markers of the ECG channels.
    const double y = Plot->yAxis->range().upper - 1700;
    const struct {
        QColor Colour;
        int Offset;
        int Which;
    } markers[] = {{Qt::red, 0, 0}, {Qt::green, 500, 1}, {Qt::blue, 300, 2}};
    // Each ECG channel's analysis empties and fills the marker series in
    // turn: the last ECG channel's markers stay.
    const int ecg = TEpochAnalysis::TableChannel(Channels, ctECG);
    for (const auto& m : markers) {
        QCPGraph* g = MarkerSeries[m.Which];
        g->data()->clear();
        // Without an ECG channel, the marker series are only emptied.
        if (ecg < 0) continue;
        const TChannelEpoch& e = Channels[static_cast<std::size_t>(ecg)];
        const auto& list = m.Which == 0 ? e.Cycles.RMarkers : m.Which == 1 ? e.Cycles.PMarkers : e.Cycles.TMarkers;
        // Each marker is a sample index within the segment, turned into seconds by that channel's
        // rate.
        for (std::int32_t i : list) g->addData(static_cast<double>(i) / e.Measures.Rate, y - m.Offset);
    }
    // Resets the x range to the current window and replots.
    ShowAxis();
}

// Clicks on marker, time or threshold graphs are ignored. A clicked channel trace stays green
// until the graphs are rebuilt.
void TFocusForm::SeriesClick(QCPAbstractPlottable* plottable) {
    auto* g = qobject_cast<QCPGraph*>(plottable);
    if (!g || !ChannelSeries.contains(g)) return;
    g->setPen(QPen(Qt::green));
    Plot->replot();
}

// clearGraphs deletes the graphs, so each stored pointer is nulled to stop later draws from
// touching freed graphs.
void TFocusForm::ForgetSeries() {
    Plot->clearGraphs();
    ChannelSeries.clear();
    for (QCPGraph*& g : MarkerSeries) g = nullptr;
    for (QCPGraph*& g : TimeSeries) g = nullptr;
    for (QCPGraph*& g : ThresholdSeries) g = nullptr;
}

// Graphs are added in a fixed order: one trace per channel, then the R, P and T scatter series,
// then each start/end time line followed by its threshold line.
void TFocusForm::BuildSeries(int count) {
    ForgetSeries();
    for (int i = 0; i < count; ++i) {
        QCPGraph* g = Plot->addGraph();
        g->setPen(QPen(Qt::red));
        ChannelSeries.push_back(g);
    }
    const struct {
        QColor Colour;
        const char* Name;
    } markers[] = {{Qt::red, "R"}, {Qt::green, "P"}, {Qt::blue, "T"}};
    for (int m = 0; m < 3; ++m) {
        QCPGraph* g = Plot->addGraph();
        g->setLineStyle(QCPGraph::lsNone);
        g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, markers[m].Colour, markers[m].Colour, 6));
        g->setName(markers[m].Name);
        MarkerSeries[m] = g;
    }
    for (int k = 0; k < 2; ++k) {
        TimeSeries[k] = Plot->addGraph();
        TimeSeries[k]->setName(k == 0 ? "Start" : "End");
        TimeSeries[k]->setPen(QPen(Qt::green));
        ThresholdSeries[k] = Plot->addGraph();
        ThresholdSeries[k]->setName(k == 0 ? "Th1" : "Th2");
        ThresholdSeries[k]->setPen(QPen(Qt::green));
    }
}

// Channel graph names come first. Three marker names follow only when some analysed channel has
// ECG cycles, and SourceSeries uses this list's length as its bound.
QStringList TFocusForm::SourceSeriesNames() const {
    QStringList names;
    bool ecg = false;
    for (const QCPGraph* g : ChannelSeries) names << g->name();
    for (const TChannelEpoch& e : Channels) ecg = ecg || e.HasCycles;
    if (ecg) names << "P-Wave Peak" << "Q-Wave Peak" << "T-Wave Peak";
    return names;
}

// The entries after the channels map through order to MarkerSeries 1, 0 and 2. For example, with 4
// channels, k = 4 gives MarkerSeries[1], k = 5 gives [0] and k = 6 gives [2]. Any other k gives
// nullptr.
QCPGraph* TFocusForm::SourceSeries(int k) {
    const int count = static_cast<int>(ChannelSeries.size());
    if (k >= 0 && k < count) return ChannelSeries[k];
    const int order[] = {1, 0, 2};  // P, R, T
    if (k >= count && k < static_cast<int>(SourceSeriesNames().size())) return MarkerSeries[order[k - count]];
    return nullptr;
}

void TFocusForm::SourcePointSeriesApplied() { Plot->replot(); }

// The configuration form opens only when one is set and the chart has channel traces.
void TFocusForm::ChartDblClick() {
    if (PlotConfigForm.isNull() || ChannelSeries.isEmpty()) return;
    PlotConfigForm->OpenFor(this);
}

void TFocusForm::FillTables() {
    // Sized from the channel count; every cell rewritten at every draw.
    DataGrid->clearContents();
    // Column 0 holds the titles and column c + 1 holds channel c. Row 0 gets the channel's type
    // name, and the measurement cells fill the rows below it.
    DataGrid->setColumnCount(static_cast<int>(Channels.size()) + 1);
    DataGrid->setRowCount(static_cast<int>(kMeasurementRowTitles.size()));
    for (int r = 0; r < static_cast<int>(kMeasurementRowTitles.size()); ++r)
        SetCell(DataGrid, r, 0, kMeasurementRowTitles[static_cast<std::size_t>(r)]);
    for (std::size_t c = 0; c < Channels.size(); ++c) {
        const int column = static_cast<int>(c) + 1;
        DataGrid->setColumnWidth(column, 60);
        SetCell(DataGrid, 0, column, QString::fromStdString(Channels[c].TypeName));
        const auto cells = MeasurementCells(Channels[c].Measures);
        for (std::size_t r = 0; r < cells.size(); ++r)
            SetCell(DataGrid, static_cast<int>(r) + 1, column, QString::fromStdString(cells[r]));
    }
    // Sizing to contents replaces the 60-pixel widths set above.
    DataGrid->resizeColumnsToContents();

    // Both tables and the heart rate labels are emptied first, so a segment without an EMG or ECG
    // channel shows blank tables.
    EmgGrid->clearContents();
    EmgGrid->setRowCount(0);
    EcgGrid->clearContents();
    EcgGrid->setRowCount(static_cast<int>(TEcgCycles::kTableRows));
    HRate->clear();
    HRateSD->clear();
    // Every EMG (ECG) channel fills the one microsegment (cycle) table in
    // turn: the last one's stays.
    if (const int emg = TEpochAnalysis::TableChannel(Channels, ctEMG);
        emg >= 0 && Channels[static_cast<std::size_t>(emg)].HasMicroSegments) {
        const TMicroSegment& s = Channels[static_cast<std::size_t>(emg)].MicroSegments;
        const int m = static_cast<int>(s.Mean.size());
        // Row 0 is the header, rows 1..m are the segments, m + 1..m + 4 are the summaries, and m +
        // 5 is the active count. For example, 20 segments give 26 rows.
        EmgGrid->setRowCount(m + 6);
        const char* head[] = {"MSegment", "Mean Amp", "SD", "Max", "Min"};
        for (int c = 0; c < 5; ++c) SetCell(EmgGrid, 0, c, head[c]);
        for (int p = 0; p < m; ++p) {
            const auto k = static_cast<std::size_t>(p);
            SetCell(EmgGrid, p + 1, 0, QString::number(p + 1));
            SetCell(EmgGrid, p + 1, 1, Fixed(s.Mean[k]));
            SetCell(EmgGrid, p + 1, 2, Fixed(s.SD[k]));
            SetCell(EmgGrid, p + 1, 3, Fixed(s.Max[k]));
            SetCell(EmgGrid, p + 1, 4, Fixed(s.Min[k]));
        }
        const struct {
            const char* Title;
            double Mean, Max, Min;
        } rows[] = {{"Mean", s.MeanOfMean, s.MeanOfMax, s.MeanOfMin},
                    {"SD", s.SDOfMean, s.SDOfMax, s.SDOfMin},
                    {"Max", s.MaxOfMean, s.MaxOfMax, s.MaxOfMin},
                    {"Min", s.MinOfMean, s.MinOfMax, s.MinOfMin}};
        // The summary rows leave the SD column (2) empty.
        for (int r = 0; r < 4; ++r) {
            SetCell(EmgGrid, m + 1 + r, 0, rows[r].Title);
            SetCell(EmgGrid, m + 1 + r, 1, Fixed(rows[r].Mean));
            SetCell(EmgGrid, m + 1 + r, 3, Fixed(rows[r].Max));
            SetCell(EmgGrid, m + 1 + r, 4, Fixed(rows[r].Min));
        }
        SetCell(EmgGrid, m + 5, 0, "Active MS");
        SetCell(EmgGrid, m + 5, 1, QString::asprintf("%2d", s.ActiveCount));
    }
    // The cycle table: 100 rows (more when more beats were found).
    const int ecg = TEpochAnalysis::TableChannel(Channels, ctECG);
    // Without an ECG channel, an empty TEcgCycles supplies the rows. The table never shrinks below
    // kTableRows.
    const auto rows = ecg >= 0 ? Channels[static_cast<std::size_t>(ecg)].Cycles.TableRows() : TEcgCycles().TableRows();
    EcgGrid->setRowCount(std::max(static_cast<int>(rows.size()), static_cast<int>(TEcgCycles::kTableRows)));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            SetCell(EcgGrid, static_cast<int>(r), static_cast<int>(c), QString::fromStdString(rows[r][c]));
    // Only the mean is written here; HRateSD stays empty after the clear above.
    if (ecg >= 0) HRate->setText(QString::fromStdString(Channels[static_cast<std::size_t>(ecg)].Cycles.HeartRateText()));
}

QString TFocusForm::MeasurementText() const { return TableText(DataGrid); }
QString TFocusForm::MicroSegmentText() const { return TableText(EmgGrid); }

// The saved range starts at the current page's first segment, so page 2 with 30 segments per page
// starts at segment 60. It ends where RangeEndSlot stops, given a span of three pages. A cancelled
// dialog returns false without a message, and a failed write shows the error.
bool TFocusForm::SaveSamplesText() {
    TScoringSession* s = Binding->Session();
    if (!s) return false;
    // The samples of the current page from its first epoch on.
    const std::int64_t first = static_cast<std::int64_t>(s->CurrentPage()) * s->PageSegments();
    const std::int32_t slot = s->SlotOf(first);
    if (slot < 0) return false;
    const std::int32_t endSlot = TEpochAnalysis::RangeEndSlot(slot, first, s->EndSegment(), 3 * s->PageSegments());
    TFileDialog& d = SaveDialog();
    d.FileName = QString::fromStdString(s->FileConfig.Info.SubjectName.Str());
    d.DefaultExt = "*.txt";
    d.Filter = "Text File (*.txt)|*.txt";
    d.FilterIndex = 1;
    if (!d.Execute(this)) return false;
    const TResult r = SaveTextFile(d.FileName.toStdString(),
                                   EpochSamplesText(s->FileConfig, slot, static_cast<std::int32_t>(s->RecordSeconds()), endSlot),
                                   s->Companions().Inputs());
    if (!r) Prompt.Notify(kErrorTitleLower, r.Message);
    return r.Ok;
}

// Needs a session and an analysed segment. The file name defaults to the subject's name plus the
// format's suffix.
bool TFocusForm::SavePicture(TChartPictures::TFormat format) {
    TScoringSession* s = Binding->Session();
    if (!s || Channels.empty()) return false;
    const QString suffix = TChartPictures::Suffix(format);
    TFileDialog& d = SaveDialog();
    d.FileName = QString::fromStdString(s->FileConfig.Info.SubjectName.Str()) + "." + suffix;
    d.DefaultExt = suffix;
    d.Filter = format == TChartPictures::TFormat::Svg ? "SVG (*.svg)|*.svg" : "Bitmap (*.bmp)|*.bmp|PNG (*.png)|*.png";
    d.FilterIndex = 1;
    if (!d.Execute(this)) return false;
    const TResult r = TChartPictures::SaveAs(Plot, d.FileName, format, s->Companions().Inputs());
    if (!r) Prompt.Notify(kErrorTitle, r.Message);
    return r.Ok;
}

// Created on first use in high resolution and reused for every later print.
QPrinter& TFocusForm::Printer() {
    if (!ChartPrinter) ChartPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *ChartPrinter;
}

// The AskPrinter callback, when set, is used in place of TChartPictures::AskPrinter. Declining
// there returns false without a message; only a failed print shows an error.
bool TFocusForm::PrintChart(bool landscape) {
    if (Channels.empty()) return false;
    QPrinter& printer = Printer();
    if (!(AskPrinter ? AskPrinter(printer) : TChartPictures::AskPrinter(printer, this))) return false;
    if (TChartPictures::Print(Plot, printer, landscape ? QPageLayout::Landscape : QPageLayout::Portrait)) return true;
    Prompt.Notify(kErrorTitle, "Cannot print the chart");
    return false;
}

// Saving still works without an ECG channel, in which case an empty TEcgCycles table's text is
// written. The name defaults to the subject's name followed by "ECG".
bool TFocusForm::SaveEcgTable() {
    TScoringSession* s = Binding->Session();
    if (!s) return false;
    const int last = TEpochAnalysis::TableChannel(Channels, ctECG);
    const TChannelEpoch* ecg = last >= 0 ? &Channels[static_cast<std::size_t>(last)] : nullptr;
    TFileDialog& d = SaveDialog();
    d.FileName = QString::fromStdString(s->FileConfig.Info.SubjectName.Str()) + "ECG";
    d.DefaultExt = "*.txt";
    d.Filter = "Text File (*.txt)|*.txt";
    d.FilterIndex = 1;
    if (!d.Execute(this)) return false;
    const TResult r = SaveTextFile(d.FileName.toStdString(), ecg ? ecg->Cycles.TableText() : TEcgCycles().TableText(),
                                   s->Companions().Inputs());
    if (!r) Prompt.Notify(kErrorTitleLower, r.Message);
    return r.Ok;
}
