/*
 * A stay-on-top window for restyling a QCustomPlot chart, with tabs for graph, axis and series
 * controls. OpenFor binds the window to an IChartSource, tracks the source owner's destruction
 * through ForgetSource, and fills the controls with LoadFromChart and SelectSeries. The axis radio
 * buttons and the series list reload the controls from the chart, and SelectSeries records in
 * SeriesKind which of Series, FastSeries or PointSeries is being edited. OK first validates and
 * writes the Graph and Axis values with ApplyToChart, then writes the series kind last selected,
 * replots and hides the window. Every load and apply step does nothing unless HasTarget holds.
 */
#include "recording/PlotConfigUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>
#include <optional>
#include <qcustomplot.h>

#include "common/Prompt.h"
#include "widgets/ChartColorBox.h"
#include "widgets/ChartPointer.h"
#include "widgets/ChartStyle.h"
#include "widgets/MessagePrompt.h"
#include "widgets/WindowPlacement.h"

namespace {

// The symbol list; the index is the pointer style.
const char* const kSimbolTypes[] = {"Square", "Circle",         "Triangle", "Down Triangel", "Cross",
                                    "Diagonal Cross", "Star", "Diamond",  "Small Dot"};
// The combo box index is used directly as the pointer style, so the list must have exactly one
// name per style; a style added without a name stops the build.
static_assert(std::size(kSimbolTypes) == TChartPointer::StyleCount);

// The range is set before the value, so the starting value is checked against this range and not
// against the spin box's default range.
QSpinBox* SpinBox(QWidget* parent, const QString& name, int minimum, int maximum, int value) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(minimum, maximum);
    box->setValue(value);
    return box;
}

// Returns the widget it was given, so creating, naming and storing a control fit in one
// expression.
template <typename T>
T* Named(T* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

QString Number(double value) { return QString::number(value, 'g', 15); }

// Reads with the C locale, so the decimal point is always '.' whatever the system locale is;
// surrounding spaces are ignored. Empty or unparsable text, NaN and infinities all give nullopt.
std::optional<double> ReadFloat(const QLineEdit* edit) {
    bool ok = false;
    const double value = QLocale::c().toDouble(edit->text().trimmed(), &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The C locale and trimming work as in ReadFloat; text outside the int range fails the conversion
// and gives nullopt.
std::optional<int> ReadInteger(const QLineEdit* edit) {
    bool ok = false;
    const int value = QLocale::c().toInt(edit->text().trimmed(), &ok);
    if (!ok) return std::nullopt;
    return value;
}

// pointSize() is not positive for a font sized in pixels. A 16 px font gives 16 × 72 / 96 + 0.5 =
// 12.5, which truncates to 12. A font with neither size gives 8.
int PointSizeOf(const QFont& font) {
    if (font.pointSize() > 0) return font.pointSize();
    // A font given in pixels: its size in points on a 96 dpi screen.
    return font.pixelSize() > 0 ? int(font.pixelSize() * 72.0 / 96.0 + 0.5) : 8;
}

}  // namespace

// A separate top-level window that stays above others. All three pages are built here, so every
// control member exists before any load or apply runs.
TPlotConfigForm::TPlotConfigForm(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName("PlotConfigForm");
    setWindowTitle("Plot Configuration");
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    Pages->addTab(BuildGraphPage(), "Graph");
    Pages->addTab(BuildAxisPage(), "Axis");
    Pages->addTab(BuildSeriesPage(), "Series");
    layout->addWidget(Pages, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OKButton = Named(new QPushButton("OK", this), "OKButton");
    buttons->addWidget(OKButton);
    layout->addLayout(buttons);
    connect(OKButton, &QPushButton::clicked, this, &TPlotConfigForm::OKButtonClick);
    resize(470, 520);
}

TPlotConfigForm::~TPlotConfigForm() = default;

// Creates the Graph page controls and stores them in members; LoadFromChart fills them and
// ApplyToChart reads them. Font sizes run from 6 to 72 and start at 8.
QWidget* TPlotConfigForm::BuildGraphPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* titleBox = new QGroupBox("Title", page);
    auto* title = new QGridLayout(titleBox);
    GraphTitleEdit = Named(new QLineEdit(titleBox), "GraphTitleEdit");
    ShowGraphCheckBox = Named(new QCheckBox("Show Title", titleBox), "ShowGraphCheckBox");
    TitleAdjustCheckBox = Named(new QCheckBox("Adjust Frame", titleBox), "TitleAdjustCheckBox");
    GraphTitleLMDFontComboBox = Named(new QFontComboBox(titleBox), "GraphTitleLMDFontComboBox");
    TitleFontColorBox = Named(new TChartColorBox(titleBox), "TitleFontColorBox");
    TitleFontSizeUpDown = SpinBox(titleBox, "TitleFontSizeUpDown", 6, 72, 8);
    title->addWidget(GraphTitleEdit, 0, 0, 1, 4);
    title->addWidget(ShowGraphCheckBox, 1, 0, 1, 2);
    title->addWidget(TitleAdjustCheckBox, 1, 2, 1, 2);
    title->addWidget(new QLabel("Font", titleBox), 2, 0);
    title->addWidget(GraphTitleLMDFontComboBox, 2, 1, 1, 3);
    title->addWidget(new QLabel("Color", titleBox), 3, 0);
    title->addWidget(TitleFontColorBox, 3, 1);
    title->addWidget(new QLabel("Size", titleBox), 3, 2);
    title->addWidget(TitleFontSizeUpDown, 3, 3);
    layout->addWidget(titleBox);

    auto* colours = new QHBoxLayout;
    PanelColorBox = Named(new TChartColorBox(page), "PanelColorBox");
    BackColorBox = Named(new TChartColorBox(page), "BackColorBox");
    colours->addWidget(new QLabel("Side Color", page));
    colours->addWidget(PanelColorBox);
    colours->addWidget(new QLabel("Back Color", page));
    colours->addWidget(BackColorBox);
    layout->addLayout(colours);

    // Each margin is a percentage from 0 to 100, passed to TChartStyle as a QMargins.
    auto* marginBox = new QGroupBox("Margin (%)", page);
    auto* margins = new QGridLayout(marginBox);
    TopMarginUpDown = SpinBox(marginBox, "TopMarginUpDown", 0, 100, 0);
    BottomMarginUpDown = SpinBox(marginBox, "BottomMarginUpDown", 0, 100, 0);
    LeftMarginUpDown = SpinBox(marginBox, "LeftMarginUpDown", 0, 100, 0);
    RightMarginUpDown = SpinBox(marginBox, "RightMarginUpDown", 0, 100, 0);
    margins->addWidget(new QLabel("Top", marginBox), 0, 0);
    margins->addWidget(TopMarginUpDown, 0, 1);
    margins->addWidget(new QLabel("Bottom", marginBox), 0, 2);
    margins->addWidget(BottomMarginUpDown, 0, 3);
    margins->addWidget(new QLabel("Left", marginBox), 1, 0);
    margins->addWidget(LeftMarginUpDown, 1, 1);
    margins->addWidget(new QLabel("Right", marginBox), 1, 2);
    margins->addWidget(RightMarginUpDown, 1, 3);
    layout->addWidget(marginBox);

    auto* legendBox = new QGroupBox("Legend Position", page);
    auto* legend = new QGridLayout(legendBox);
    ShowLegendCheckBox = Named(new QCheckBox("Show", legendBox), "ShowLegendCheckBox");
    LegendAdjustCheckBox = Named(new QCheckBox("Adjust Frame", legendBox), "LegendAdjustCheckBox");
    LegendLMDFontComboBox = Named(new QFontComboBox(legendBox), "LegendLMDFontComboBox");
    legend->addWidget(ShowLegendCheckBox, 0, 0);
    legend->addWidget(LegendAdjustCheckBox, 0, 1);
    legend->addWidget(new QLabel("Font", legendBox), 1, 0);
    legend->addWidget(LegendLMDFontComboBox, 1, 1);
    layout->addWidget(legendBox);
    layout->addStretch(1);
    return page;
}

// Builds the Axis page. Its title and scale fields describe one axis at a time: the one checked
// under Axis Selection.
QWidget* TPlotConfigForm::BuildAxisPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* top = new QHBoxLayout;
    auto* showBox = new QGroupBox("Show Axis", page);
    auto* show = new QVBoxLayout(showBox);
    TopAxisCheckBox = Named(new QCheckBox("Top", showBox), "TopAxisCheckBox");
    BottomAxisCheckBox = Named(new QCheckBox("Bottom", showBox), "BottomAxisCheckBox");
    LeftAxisCheckBox = Named(new QCheckBox("Left", showBox), "LeftAxisCheckBox");
    RightAxisCheckBox = Named(new QCheckBox("Right", showBox), "RightAxisCheckBox");
    for (QCheckBox* box : {TopAxisCheckBox, BottomAxisCheckBox, LeftAxisCheckBox, RightAxisCheckBox}) show->addWidget(box);
    top->addWidget(showBox);

    auto* selectBox = new QGroupBox("Axis Selection", page);
    auto* select = new QVBoxLayout(selectBox);
    TopAxisRadioButton = Named(new QRadioButton("Top", selectBox), "TopAxisRadioButton");
    BottomAxisRadioButton = Named(new QRadioButton("Bottom", selectBox), "BottomAxisRadioButton");
    LeftAxisRadioButton = Named(new QRadioButton("Left", selectBox), "LeftAxisRadioButton");
    RightAxisRadioButton = Named(new QRadioButton("Right", selectBox), "RightAxisRadioButton");
    // Left is the starting selection, which is also the axis CheckedAxis falls back to.
    LeftAxisRadioButton->setChecked(true);
    for (QRadioButton* button : {TopAxisRadioButton, BottomAxisRadioButton, LeftAxisRadioButton, RightAxisRadioButton}) {
        select->addWidget(button);
        // A click on any selection button runs the whole of LoadFromChart, so edits not yet
        // applied, on this page and on the Graph page, are replaced by the chart's current values.
        connect(button, &QRadioButton::clicked, this, &TPlotConfigForm::LoadFromChart);
    }
    top->addWidget(selectBox);
    layout->addLayout(top);

    auto* axisBox = new QGroupBox("Title", page);
    auto* axis = new QGridLayout(axisBox);
    AxisTitleEdit = Named(new QLineEdit(axisBox), "AxisTitleEdit");
    AxisTitleLMDFontComboBox = Named(new QFontComboBox(axisBox), "AxisTitleLMDFontComboBox");
    AxisTitleColorBox = Named(new TChartColorBox(axisBox), "AxisTitleColorBox");
    AxisTitleSizeUpDown = SpinBox(axisBox, "AxisTitleSizeUpDown", 6, 72, 8);
    axis->addWidget(AxisTitleEdit, 0, 0, 1, 4);
    axis->addWidget(new QLabel("Font", axisBox), 1, 0);
    axis->addWidget(AxisTitleLMDFontComboBox, 1, 1, 1, 3);
    axis->addWidget(new QLabel("Color", axisBox), 2, 0);
    axis->addWidget(AxisTitleColorBox, 2, 1);
    axis->addWidget(new QLabel("Size", axisBox), 2, 2);
    axis->addWidget(AxisTitleSizeUpDown, 2, 3);
    layout->addWidget(axisBox);

    auto* scaleBox = new QGroupBox("Scale", page);
    auto* scale = new QGridLayout(scaleBox);
    AutoRadioButton = Named(new QRadioButton("Auto", scaleBox), "AutoRadioButton");
    ManualRadioButton = Named(new QRadioButton("Manual", scaleBox), "ManualRadioButton");
    // Auto is checked at start; LoadFromChart later sets both buttons from the axis.
    AutoRadioButton->setChecked(true);
    AxisMinimumEdit = Named(new QLineEdit(scaleBox), "AxisMinimumEdit");
    AxisMaximumEdit = Named(new QLineEdit(scaleBox), "AxisMaximumEdit");
    TickIntervalEdit = Named(new QLineEdit(scaleBox), "TickIntervalEdit");
    TickLengthEdit = Named(new QLineEdit(scaleBox), "TickLengthEdit");
    scale->addWidget(AutoRadioButton, 0, 0);
    scale->addWidget(ManualRadioButton, 0, 1);
    scale->addWidget(new QLabel("Minimum", scaleBox), 1, 0);
    scale->addWidget(AxisMinimumEdit, 1, 1);
    scale->addWidget(new QLabel("Maximum", scaleBox), 1, 2);
    scale->addWidget(AxisMaximumEdit, 1, 3);
    scale->addWidget(new QLabel("Increment", scaleBox), 2, 0);
    scale->addWidget(TickIntervalEdit, 2, 1);
    scale->addWidget(new QLabel("Tick Length", scaleBox), 2, 2);
    scale->addWidget(TickLengthEdit, 2, 3);
    layout->addWidget(scaleBox);
    layout->addStretch(1);
    return page;
}

// Builds the Series page: a list of series names on the left and the controls for the selected
// series on the right.
QWidget* TPlotConfigForm::BuildSeriesPage() {
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    SeriesListBox = Named(new QListWidget(page), "SeriesListBox");
    SeriesListBox->setMaximumWidth(150);
    layout->addWidget(SeriesListBox);
    // Both signals reload the series. itemClicked also fires when the current row is clicked
    // again, which discards edits not yet applied to that series.
    connect(SeriesListBox, &QListWidget::currentRowChanged, this, [this](int) { SelectSeries(); });
    connect(SeriesListBox, &QListWidget::itemClicked, this, [this](QListWidgetItem*) { SelectSeries(); });

    auto* right = new QVBoxLayout;
    SeriesDataTypeStaticText = Named(new QLabel(page), "SeriesDataTypeStaticText");
    SeriesDataTypeStaticText->setFrameShape(QFrame::StyledPanel);
    right->addWidget(SeriesDataTypeStaticText);
    auto* row = new QHBoxLayout;
    ShowSeriesCheckBox = Named(new QCheckBox("Show", page), "ShowSeriesCheckBox");
    SeriesColorBox = Named(new TChartColorBox(page), "SeriesColorBox");
    row->addWidget(ShowSeriesCheckBox);
    row->addWidget(SeriesColorBox, 1);
    right->addLayout(row);

    auto* axes = new QHBoxLayout;
    auto* xBox = new QGroupBox("X Axis", page);
    auto* x = new QVBoxLayout(xBox);
    XBottomRadioButton = Named(new QRadioButton("Bottom", xBox), "XBottomRadioButton");
    XTopRadioButton = Named(new QRadioButton("Top", xBox), "XTopRadioButton");
    x->addWidget(XBottomRadioButton);
    x->addWidget(XTopRadioButton);
    auto* yBox = new QGroupBox("Y Axis", page);
    auto* y = new QVBoxLayout(yBox);
    YLeftRadioButton = Named(new QRadioButton("Left", yBox), "YLeftRadioButton");
    YRightRadioButton = Named(new QRadioButton("Right", yBox), "YRightRadioButton");
    y->addWidget(YLeftRadioButton);
    y->addWidget(YRightRadioButton);
    axes->addWidget(xBox);
    axes->addWidget(yBox);
    right->addLayout(axes);

    auto* lines = new QFormLayout;
    MarkerShiftUpDown = SpinBox(page, "MarkerShiftUpDown", -10000, 10000, 0);
    LineThicknessUpDown = SpinBox(page, "LineThicknessUpDown", 1, 10, 1);
    lines->addRow("Marker Shift", MarkerShiftUpDown);
    lines->addRow("Line thickness", LineThicknessUpDown);
    right->addLayout(lines);

    auto* simbolBox = new QGroupBox("Simbols", page);
    auto* simbols = new QFormLayout(simbolBox);
    ShowSimbolCheckBox = Named(new QCheckBox("Show", simbolBox), "ShowSimbolCheckBox");
    SimbolTypeComboBox = Named(new QComboBox(simbolBox), "SimbolTypeComboBox");
    // Added in array order, so each item's index equals its pointer style.
    for (const char* name : kSimbolTypes) SimbolTypeComboBox->addItem(name);
    PointColorBox = Named(new TChartColorBox(simbolBox), "PointColorBox");
    SimbolWidthUpDown = SpinBox(simbolBox, "SimbolWidthUpDown", 1, 20, 5);
    SimbolHeightUpDown = SpinBox(simbolBox, "SimbolHeightUpDown", 1, 20, 5);
    simbols->addRow(ShowSimbolCheckBox);
    simbols->addRow("Type", SimbolTypeComboBox);
    simbols->addRow("Color", PointColorBox);
    simbols->addRow("Width", SimbolWidthUpDown);
    simbols->addRow("Height", SimbolHeightUpDown);
    right->addWidget(simbolBox);
    right->addStretch(1);
    layout->addLayout(right, 1);
    return page;
}

// Holds only while a source is bound and neither the source's owner nor the chart has been
// destroyed.
bool TPlotConfigForm::HasTarget() const {
    return Source != nullptr && !SourceOwnerGuard.isNull() && !Chart.isNull();
}

// Connected to the owner's destroyed signal. The list's signals are blocked so that clearing the
// list does not run SelectSeries on the source that is being dropped.
void TPlotConfigForm::ForgetSource() {
    Source = nullptr;
    Chart.clear();
    SelectedAxis.clear();
    FastSeries.clear();
    Series.clear();
    PointSeries.clear();
    const QSignalBlocker blocker(SeriesListBox);
    SeriesListBox->clear();
    SeriesDataTypeStaticText->clear();
}

// A null source, owner or chart returns early and keeps any earlier binding. Otherwise the
// previous owner's connection is cut first, so that the earlier owner's destruction cannot clear
// this new binding.
void TPlotConfigForm::OpenFor(IChartSource* source) {
    if (source == nullptr || source->SourceOwner() == nullptr || source->SourceChart() == nullptr) return;
    QObject::disconnect(OwnerConnection);
    Source = source;
    SourceOwnerGuard = source->SourceOwner();
    OwnerConnection = connect(SourceOwnerGuard.data(), &QObject::destroyed, this, &TPlotConfigForm::ForgetSource);
    Chart = source->SourceChart();
    ChartSource = source->SourceCode();
    FocusChannelCount = source->SourceFocusChannelCount();
    // Series pointers from the previous chart are dropped, so OK cannot write to them.
    FastSeries.clear();
    Series.clear();
    PointSeries.clear();

    // Opened next to the chart it restyles, not over the program's menus.
    if (auto* opener = qobject_cast<QWidget*>(source->SourceOwner())) TWindowPlacement::PlaceBeside(this, opener);
    // The window is shown before its controls are filled.
    show();
    raise();
    activateWindow();
    LoadFromChart();
    {
        // Signals are blocked while the names are added and row 0 is selected, so SelectSeries
        // runs once, at the end, after series 0 is stored.
        const QSignalBlocker blocker(SeriesListBox);
        SeriesListBox->clear();
        SeriesListBox->addItems(source->SourceSeriesNames());
        if (SeriesListBox->count() > 0) SeriesListBox->setCurrentRow(0);
    }
    // Series 0 is stored as Series for the sleep and FFT charts and as FastSeries for every other
    // source, csFocus included.
    switch (ChartSource) {
        case csSleepFirst:
        case csSleepSecond:
        case csSleepThird:
        case csFFTDensity:
        case csFFTTime: Series = source->SourceSeries(0); break;
        default: FastSeries = source->SourceSeries(0); break;
    }
    SelectSeries();
}

// Top maps to xAxis2, Bottom to xAxis and Right to yAxis2; Left, or no checked button, maps to
// yAxis.
QCPAxis* TPlotConfigForm::CheckedAxis() const {
    if (Chart.isNull()) return nullptr;
    if (TopAxisRadioButton->isChecked()) return Chart->xAxis2;
    if (BottomAxisRadioButton->isChecked()) return Chart->xAxis;
    if (RightAxisRadioButton->isChecked()) return Chart->yAxis2;
    return Chart->yAxis;
}

void TPlotConfigForm::LoadFromChart() {
    if (!HasTarget()) return;
    QCustomPlot* chart = Chart.data();
    // This lookup can give null. The text is then empty, the size comes from the chart's font and
    // the colour is black.
    const QCPTextElement* title = TChartStyle::Title(chart, false);
    GraphTitleEdit->setText(title != nullptr ? title->text() : QString());
    ShowGraphCheckBox->setChecked(TChartStyle::TitleVisible(chart));
    TitleAdjustCheckBox->setChecked(TChartStyle::TitleAdjustFrame(chart));
    // The title font size is the chart's, so that OK keeps it.
    const QFont titleFont = title != nullptr ? title->font() : chart->font();
    TitleFontSizeUpDown->setValue(PointSizeOf(titleFont));
    // Only the family reaches the combo box; the size is kept in its own spin box.
    GraphTitleLMDFontComboBox->setCurrentFont(QFont(titleFont.family()));
    TitleFontColorBox->SetColor(title != nullptr ? title->textColor() : QColor(Qt::black));
    LegendLMDFontComboBox->setCurrentFont(QFont(chart->legend->font().family()));
    PanelColorBox->SetColor(TChartStyle::Color(chart));
    BackColorBox->SetColor(TChartStyle::BackColor(chart));
    const QMargins margins = TChartStyle::MarginsPercent(chart);
    TopMarginUpDown->setValue(margins.top());
    BottomMarginUpDown->setValue(margins.bottom());
    LeftMarginUpDown->setValue(margins.left());
    RightMarginUpDown->setValue(margins.right());
    ShowLegendCheckBox->setChecked(chart->legend->visible());
    LegendAdjustCheckBox->setChecked(TChartStyle::LegendAdjustFrame(chart));
    TopAxisCheckBox->setChecked(chart->xAxis2->visible());
    BottomAxisCheckBox->setChecked(chart->xAxis->visible());
    LeftAxisCheckBox->setChecked(chart->yAxis->visible());
    RightAxisCheckBox->setChecked(chart->yAxis2->visible());

    // The selected axis is re-read from the radio buttons, so every axis field below describes the
    // checked axis.
    SelectedAxis = CheckedAxis();
    QCPAxis* axis = SelectedAxis.data();
    AxisTitleEdit->setText(axis->label());
    AxisTitleLMDFontComboBox->setCurrentFont(QFont(axis->labelFont().family()));
    AxisTitleSizeUpDown->setValue(PointSizeOf(axis->labelFont()));
    AxisTitleColorBox->SetColor(axis->labelColor());
    // Both buttons are set explicitly rather than left to the group, so the loaded state is the
    // axis's state whichever button was checked before.
    const bool automatic = TChartStyle::AxisAutomatic(axis);
    AutoRadioButton->setChecked(automatic);
    ManualRadioButton->setChecked(!automatic);
    AxisMinimumEdit->setText(Number(axis->range().lower));
    AxisMaximumEdit->setText(Number(axis->range().upper));
    TickIntervalEdit->setText(Number(TChartStyle::AxisIncrement(axis)));
    TickLengthEdit->setText(QString::number(TChartStyle::AxisTickLength(axis)));
}

// Returns false, with a message through Tell and nothing changed, when any number is invalid;
// returns true after writing every Graph and Axis value.
bool TPlotConfigForm::ApplyToChart() {
    if (!HasTarget()) return false;
    // Every number is read before anything changes: a bad entry leaves the chart as it was.
    const std::optional<double> minimum = ReadFloat(AxisMinimumEdit);
    const std::optional<double> maximum = ReadFloat(AxisMaximumEdit);
    const std::optional<double> increment = ReadFloat(TickIntervalEdit);
    const std::optional<int> tickLength = ReadInteger(TickLengthEdit);
    // Checks run in the order minimum, maximum, increment, so only the first bad field is
    // reported, with its text quoted.
    for (const auto& [edit, ok] : {std::pair{AxisMinimumEdit, minimum.has_value()},
                                   std::pair{AxisMaximumEdit, maximum.has_value()},
                                   std::pair{TickIntervalEdit, increment.has_value()}}) {
        if (!ok) {
            Tell(korvalin::kErrorTitle, "'" + edit->text() + "' is not a valid floating point value");
            return false;
        }
    }
    if (!tickLength) {
        Tell(korvalin::kErrorTitle, "'" + TickLengthEdit->text() + "' is not a valid integer value");
        return false;
    }
    // Equal bounds fail: a minimum of 10 with a maximum of 10 is rejected. An increment or tick
    // length of 0 passes the next check.
    if (*minimum >= *maximum) {
        Tell(korvalin::kErrorTitle, "Axis minimum value must be less than maximum");
        return false;
    }
    if (*increment < 0 || *tickLength < 0) {
        Tell(korvalin::kErrorTitle, "Increment and tick length cannot be negative");
        return false;
    }

    QCustomPlot* chart = Chart.data();
    // Unlike the lookup in LoadFromChart, this call's result is used without a null check.
    QCPTextElement* title = TChartStyle::Title(chart);
    title->setText(GraphTitleEdit->text());
    TChartStyle::SetTitleVisible(chart, ShowGraphCheckBox->isChecked());
    TChartStyle::SetTitleAdjustFrame(chart, TitleAdjustCheckBox->isChecked());
    // Starting from the current font keeps its weight and style; only the family and the point
    // size change.
    QFont titleFont = title->font();
    titleFont.setFamily(GraphTitleLMDFontComboBox->currentFont().family());
    titleFont.setPointSize(TitleFontSizeUpDown->value());
    title->setFont(titleFont);
    title->setTextColor(TitleFontColorBox->Color());
    // The legend gets only a new family; its size has no control here.
    QFont legendFont = chart->legend->font();
    legendFont.setFamily(LegendLMDFontComboBox->currentFont().family());
    chart->legend->setFont(legendFont);
    TChartStyle::SetColor(chart, PanelColorBox->Color());
    TChartStyle::SetBackColor(chart, BackColorBox->Color());
    // QMargins takes left, top, right, bottom, which is not the order of the spin boxes on the
    // page.
    TChartStyle::SetMarginsPercent(chart, QMargins(LeftMarginUpDown->value(), TopMarginUpDown->value(),
                                                   RightMarginUpDown->value(), BottomMarginUpDown->value()));
    chart->legend->setVisible(ShowLegendCheckBox->isChecked());
    TChartStyle::SetLegendAdjustFrame(chart, LegendAdjustCheckBox->isChecked());
    chart->xAxis2->setVisible(TopAxisCheckBox->isChecked());
    chart->xAxis->setVisible(BottomAxisCheckBox->isChecked());
    chart->yAxis->setVisible(LeftAxisCheckBox->isChecked());
    chart->yAxis2->setVisible(RightAxisCheckBox->isChecked());

    // The axis written is the one checked now, which the selection buttons have already loaded
    // into the fields.
    SelectedAxis = CheckedAxis();
    QCPAxis* axis = SelectedAxis.data();
    axis->setLabel(AxisTitleEdit->text());
    QFont axisFont = axis->labelFont();
    axisFont.setFamily(AxisTitleLMDFontComboBox->currentFont().family());
    axisFont.setPointSize(AxisTitleSizeUpDown->value());
    axis->setLabelFont(axisFont);
    axis->setLabelColor(AxisTitleColorBox->Color());
    // The range is written even when Auto is chosen; the automatic flag is set afterwards.
    axis->setRange(*minimum, *maximum);
    TChartStyle::SetAxisIncrement(axis, *increment);
    TChartStyle::SetAxisTickLength(axis, *tickLength);
    TChartStyle::SetAxisAutomatic(axis, AutoRadioButton->isChecked());
    return true;
}

// Shows the current row's name, clears Show, and, for a valid row, stores the row's series in the
// pointer for the chart's kind. It also sets SeriesKind, which OK uses to choose how to apply the
// series.
void TPlotConfigForm::SelectSeries() {
    if (!HasTarget()) return;
    const int k = SeriesListBox->currentRow();
    QListWidgetItem* item = SeriesListBox->currentItem();
    SeriesDataTypeStaticText->setText(item != nullptr ? item->text() : QString());
    ShowSeriesCheckBox->setChecked(false);
    if (k < 0) return;
    switch (ChartSource) {
        case csFocus:
            // With FocusChannelCount 3, rows 0 to 2 are edited as fast lines and row 3 onwards as
            // point series.
            if (k < FocusChannelCount) {
                FastSeries = Source->SourceSeries(k);
                SeriesKind = skFastLine;
                LoadFastSeries();
            } else {
                PointSeries = Source->SourceSeries(k);
                SeriesKind = skPoint;
                LoadPointSeries();
            }
            break;
        case csSleepFirst:
        case csSleepSecond:
        case csSleepThird:
        case csFFTDensity:
        case csFFTTime:
            Series = Source->SourceSeries(k);
            SeriesKind = skLine;
            LoadPenSeries();
            break;
        default:
            // The live chart and the ECG chart: the listed channel's line.
            FastSeries = Source->SourceSeries(k);
            SeriesKind = skFastLine;
            LoadFastSeries();
            break;
    }
}

// Each button is checked only when the series uses that exact axis; a series on neither listed
// axis leaves both buttons of the pair unchecked.
void TPlotConfigForm::LoadAssociation(const QCPGraph* series) {
    XBottomRadioButton->setChecked(series->keyAxis() == Chart->xAxis);
    XTopRadioButton->setChecked(series->keyAxis() == Chart->xAxis2);
    YLeftRadioButton->setChecked(series->valueAxis() == Chart->yAxis);
    YRightRadioButton->setChecked(series->valueAxis() == Chart->yAxis2);
}

// The line width is rounded to whole pixels with a minimum of 1: 2.4 gives 2 and 0 gives 1.
void TPlotConfigForm::LoadPenSeries() {
    if (!HasTarget() || Series.isNull()) return;
    const QCPGraph* series = Series.data();
    SeriesColorBox->SetColor(series->pen().color());
    LineThicknessUpDown->setValue(std::max(1, int(series->pen().widthF() + 0.5)));
    const TChartPointerSettings pointer = TChartPointer::Of(series);
    PointColorBox->SetColor(pointer.BrushColor);
    ShowSimbolCheckBox->setChecked(pointer.Visible);
    SimbolTypeComboBox->setCurrentIndex(pointer.Style);
    SimbolWidthUpDown->setValue(pointer.HorizSize);
    SimbolHeightUpDown->setValue(pointer.VertSize);
    LoadAssociation(series);
}

// The point colour box sets both the pointer's pen and its brush; the line width is written as a
// whole number.
void TPlotConfigForm::ApplyPenSeries() {
    if (!HasTarget() || Series.isNull()) return;
    QCPGraph* series = Series.data();
    QPen pen = series->pen();
    pen.setColor(SeriesColorBox->Color());
    pen.setWidth(LineThicknessUpDown->value());
    series->setPen(pen);
    TChartPointerSettings pointer;
    pointer.Visible = ShowSimbolCheckBox->isChecked();
    pointer.Style = SimbolTypeComboBox->currentIndex();
    pointer.PenColor = PointColorBox->Color();
    pointer.BrushColor = PointColorBox->Color();
    pointer.HorizSize = SimbolWidthUpDown->value();
    pointer.VertSize = SimbolHeightUpDown->value();
    TChartPointer::Apply(series, pointer);
}

// Only the colour and the axis association are loaded for a fast line; the other series controls
// keep their previous values.
void TPlotConfigForm::LoadFastSeries() {
    if (!HasTarget() || FastSeries.isNull()) return;
    SeriesColorBox->SetColor(FastSeries->pen().color());
    LoadAssociation(FastSeries.data());
}

void TPlotConfigForm::ApplyFastSeries() {
    if (!HasTarget() || FastSeries.isNull()) return;
    QPen pen = FastSeries->pen();
    pen.setColor(SeriesColorBox->Color());
    FastSeries->setPen(pen);
}

// The colour box shows the pointer's brush colour for a point series.
void TPlotConfigForm::LoadPointSeries() {
    if (!HasTarget() || PointSeries.isNull()) return;
    SeriesColorBox->SetColor(TChartPointer::Of(PointSeries.data()).BrushColor);
    LoadAssociation(PointSeries.data());
}

// The pen and the pointer brush get the same colour; the pointer's other settings are kept as they
// were read.
void TPlotConfigForm::ApplyPointSeries() {
    if (!HasTarget() || PointSeries.isNull()) return;
    QCPGraph* series = PointSeries.data();
    QPen pen = series->pen();
    pen.setColor(SeriesColorBox->Color());
    series->setPen(pen);
    TChartPointerSettings pointer = TChartPointer::Of(series);
    pointer.BrushColor = SeriesColorBox->Color();
    TChartPointer::Apply(series, pointer);
    // For the focus chart, the source is told once the point colours have been applied.
    if (ChartSource == csFocus) Source->SourcePointSeriesApplied();
}

// Invalid chart values stop OK with the window still open and the series untouched. Otherwise the
// kind last selected is applied.
void TPlotConfigForm::OKButtonClick() {
    if (!HasTarget()) return;
    if (!ApplyToChart()) return;
    switch (SeriesKind) {
        case skFastLine: ApplyFastSeries(); break;
        case skLine: ApplyPenSeries(); break;
        case skPoint: ApplyPointSeries(); break;
        default: break;
    }
    // HasTarget is checked again before the chart is replotted.
    if (HasTarget()) Chart->replot();
    // OK applies and closes.
    hide();
}

// Uses Prompt if one is set; otherwise it creates an owned TMessagePrompt on first use and keeps
// reusing it.
void TPlotConfigForm::Tell(const QString& title, const QString& text) {
    if (Prompt == nullptr) {
        if (!OwnPrompt) OwnPrompt = std::make_unique<TMessagePrompt>(this);
        Prompt = OwnPrompt.get();
    }
    Prompt->Ask(title.toStdString(), text.toStdString(), korvalin::TPromptButtons::Ok);
}
