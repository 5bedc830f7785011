/*
 * Plots one subject's history of one parameter as points coloured by state, with the threshold in
 * force and a proposed threshold as horizontal lines, and lets the user move the proposals with
 * two vertical sliders or by typing, then apply them to the subject's criteria and to the criteria
 * editor. The host's editor subject (1-based) picks the subject, the parameter combo picks the
 * column, and the state combo picks the state. ShowMonitor refreshes the labels and the chart,
 * then calls PlaceBars, DrawLines and DrawHistory in that order. LineValues (low in force, high in
 * force, low proposed, high proposed) is shared by those steps. The Placing flag keeps slider
 * signals fired during placement from overwriting the proposals.
 */
#include "deprivation/ParameterMonitor.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>
#include <QPointer>
#include <cmath>
#include <qcustomplot.h>

#include "deprivation/CriteriaEditor.h"
#include "signal/FloatText.h"
#include "deprivation/CriteriaHost.h"
#include "widgets/ChartPictures.h"
#include "widgets/ChartTicker.h"
#include "widgets/FileDialog.h"

namespace korvalin::gui {

namespace {

// Point colours of states 0 to 4.
const std::array<QColor, 5> kStateColors = {QColor(0, 0, 128), QColor(255, 0, 0), QColor(0, 128, 0), QColor(255, 255, 0),
                                            QColor(128, 0, 0)};

// The time axis's ticker: the increment the X scroll bars set, doubled
// until neighbouring labels are apart, so that a small increment on a wide
// range leaves labels out instead of piling them up.
class TTimeAxisTicker : public TChartTicker {
public:
    // The axis is held through a QPointer, so an axis deleted before the ticker reads as null and
    // the base step is returned.
    explicit TTimeAxisTicker(QCPAxis* axis) : Axis(axis) {}

protected:
    // Label width is taken from the larger absolute bound with no decimals plus two spaces. For
    // example, a range of 8640, a base step of 360, 40-pixel labels and a 600-pixel axis give 24
    // labels × 40 = 960 > 600, so the step doubles to 720, and 12 × 40 = 480 fits.
    double getTickStep(const QCPRange& range) override {
        double step = TChartTicker::getTickStep(range);
        if (Axis.isNull() || Axis->axisRect() == nullptr) return step;
        const int pixels = Axis->axisRect()->width();
        const QFontMetrics metrics(Axis->tickLabelFont());
        const double label = metrics.horizontalAdvance(QString::number(std::max(std::abs(range.lower), std::abs(range.upper)), 'f', 0) + "  ");
        // These guards keep the doubling loop from running forever on a zero step, an empty range
        // or an infinite range.
        if (pixels > 0 && step > 0 && range.size() > 0 && std::isfinite(range.size()))
            while (range.size() / step * label > pixels) step *= 2;
        return step;
    }

private:
    QPointer<QCPAxis> Axis;
};

}  // namespace

TParameterMonitor::TParameterMonitor(ICriteriaHost& form, QWidget* parent) : QWidget(parent), Form(form) {
    setObjectName("ParameterMonitor");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    auto* row = new QHBoxLayout;
    PComboBox = new QComboBox(this);
    PComboBox->setObjectName("PComboBox");
    PComboBox->setMinimumWidth(110);
    StateComboBox = new QComboBox(this);
    StateComboBox->setObjectName("StateComboBox");
    StateComboBox->addItems({"No Signal", "Wake", "NREMS", "REMS", "Artifact"});
    // The combo index is the state number used both for TAutoScore::States and for kStateColors,
    // so the items must stay in that order. The monitor starts on Wake.
    StateComboBox->setCurrentIndex(1);
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setFixedWidth(52);
        return e;
    };
    MinEdit = edit("MinEdit");
    MaxEdit = edit("MaxEdit");
    NewMinEdit = edit("NewMinEdit");
    NewMaxEdit = edit("NewMaxEdit");
    SecPerPoint = new QComboBox(this);
    SecPerPoint->setObjectName("SecPerPointComboBox");
    SecPerPoint->addItems({"1", "2", "3", "4", "5", "10"});
    row->addWidget(PComboBox);
    row->addWidget(StateComboBox);
    row->addWidget(new QLabel("Low", this));
    row->addWidget(MinEdit);
    row->addWidget(new QLabel("High", this));
    row->addWidget(MaxEdit);
    row->addWidget(new QLabel("New", this));
    row->addWidget(NewMinEdit);
    row->addWidget(NewMaxEdit);
    row->addWidget(new QLabel("Sec/Point", this));
    row->addWidget(SecPerPoint);
    row->addStretch(1);
    v->addLayout(row);
    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* text, auto slot) {
        auto* b = new QPushButton(text, this);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    button("Use New Low Th", [this] { UseNewThreshold(false); });
    button("Use New High Th", [this] { UseNewThreshold(true); });
    button("Update", [this] { DrawHistory(); });
    buttons->addStretch(1);
    // When the host has no save dialog this does nothing. A failed write is reported through the
    // host's Refuse.
    button("Save Picture", [this] {
        TFileDialog* d = Form.Ctx().SaveDialog;
        if (!d) return;
        d->FileName = "Parameter Monitor.png";
        d->DefaultExt = "*.png";
        d->Filter = "PNG (*.png)|*.png|Bitmap (*.bmp)|*.bmp|SVG (*.svg)|*.svg";
        d->FilterIndex = 1;
        if (d->Execute(this) && !SavePicture(d->FileName)) Form.Refuse("Cannot save picture file " + d->FileName.toStdString());
    });
    button("Copy", [this] { CopyPicture(); });
    button("Print", [this] { Print(); });
    v->addLayout(buttons);

    auto* grid = new QGridLayout;
    LowThTrackBar = new QSlider(Qt::Vertical, this);
    LowThTrackBar->setObjectName("LowThTrackBar");
    HighThTrackBar = new QSlider(Qt::Vertical, this);
    HighThTrackBar->setObjectName("HighThTrackBar");
    for (QSlider* s : {LowThTrackBar, HighThTrackBar}) s->setInvertedAppearance(true);  // position 0 at the top
    YScrollBar = new QScrollBar(Qt::Vertical, this);
    YScrollBar->setObjectName("YScrollBar");
    // YScrolled turns the position into a percentage of AxisMax: 10 shows the whole axis and 100
    // shows a tenth of it.
    YScrollBar->setRange(10, 100);
    YScrollBar->setValue(100);
    PCheckChart = new QCustomPlot(this);
    PCheckChart->setObjectName("PCheckChart");
    PCheckChart->plotLayout()->insertRow(0);
    PCheckChart->plotLayout()->addElement(0, 0, new QCPTextElement(PCheckChart, "", QFont("sans", 9, QFont::Bold)));
    // Five scatter graphs, one per state. DrawHistory adds each point to the graph of its state.
    for (std::size_t s = 0; s < Points.size(); ++s) {
        Points[s] = PCheckChart->addGraph();
        Points[s]->setLineStyle(QCPGraph::lsNone);
        Points[s]->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, kStateColors[s], kStateColors[s], 3));
    }
    // Line k draws LineValues[k]: 0 is the low threshold in force (green), 1 is the high threshold
    // in force (red), and 2 and 3 are the low and high proposals (dashed red).
    const std::array<QColor, 4> lineColors = {QColor(0, 128, 0), Qt::red, Qt::red, Qt::red};
    for (std::size_t k = 0; k < Lines.size(); ++k) {
        Lines[k] = PCheckChart->addGraph();
        QPen pen(lineColors[k]);
        if (k >= 2) pen.setStyle(Qt::DashLine);
        Lines[k]->setPen(pen);
    }
    PCheckChart->xAxis->setTicker(QSharedPointer<TTimeAxisTicker>::create(PCheckChart->xAxis));
    XStartScrollBar = new QScrollBar(Qt::Horizontal, this);
    XStartScrollBar->setObjectName("XStartScrollBar");
    // Both X bars count in units of 360 points, which XScrolled multiplies out, so 24 units cover
    // 8640 points, the length DrawLines uses when no subject is selected.
    XStartScrollBar->setRange(0, 23);
    XEndScrollBar = new QScrollBar(Qt::Horizontal, this);
    XEndScrollBar->setObjectName("XEndScrollBar");
    XEndScrollBar->setRange(1, 24);
    XEndScrollBar->setValue(24);
    grid->addWidget(new QLabel("LTh", this), 0, 0);
    grid->addWidget(new QLabel("HTh", this), 0, 1);
    grid->addWidget(LowThTrackBar, 1, 0);
    grid->addWidget(HighThTrackBar, 1, 1);
    grid->addWidget(YScrollBar, 1, 2);
    grid->addWidget(PCheckChart, 0, 3, 2, 1);
    grid->addWidget(XStartScrollBar, 2, 3);
    grid->addWidget(XEndScrollBar, 3, 3);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(1, 1);
    v->addLayout(grid, 1);

    // Changing either the parameter or the state rebuilds the whole monitor, which discards any
    // proposal not yet applied.
    connect(PComboBox, &QComboBox::currentIndexChanged, this, [this] { ShowMonitor(); });
    connect(StateComboBox, &QComboBox::currentIndexChanged, this, [this] { ShowMonitor(); });
    connect(LowThTrackBar, &QSlider::valueChanged, this, [this](int p) { BarMoved(false, p); });
    connect(HighThTrackBar, &QSlider::valueChanged, this, [this](int p) { BarMoved(true, p); });
    connect(YScrollBar, &QScrollBar::valueChanged, this, &TParameterMonitor::YScrolled);
    connect(XStartScrollBar, &QScrollBar::valueChanged, this, &TParameterMonitor::XScrolled);
    connect(XEndScrollBar, &QScrollBar::valueChanged, this, &TParameterMonitor::XScrolled);
    // A proposal typed in: its line follows.
    for (const bool high : {false, true})
        connect(high ? NewMaxEdit : NewMinEdit, &QLineEdit::editingFinished, this, [this, high] { NewTyped(high); });
    connect(SecPerPoint, &QComboBox::currentIndexChanged, this,
            [this](int) { SecPerPointChosen(SecPerPoint->currentText().toInt()); });
}

// Slider positions are integers, so column 4 is scaled by 10 and column 5 by 100 to give those
// parameters finer slider steps. Every other column is scaled by 1.
int TParameterMonitor::Factor(int column) { return column == 4 ? 10 : column == 5 ? 100 : 1; }

// Sliders are inverted, so position 0 (top) is AxisMax. Example: AxisMax 5, threshold 1.25, column
// 5 gives (5 − 1.25) × 100 = 375.
int TParameterMonitor::BarPosition(float axisMax, float threshold, int column) {
    return static_cast<int>((static_cast<double>(axisMax) - threshold) * Factor(column));
}

// The inverse of BarPosition when barMaximum is AxisMax × Factor: (500 − 375) / 100 = 1.25.
float TParameterMonitor::BarThreshold(int barMaximum, int position, int column) {
    return static_cast<float>(barMaximum - position) / static_cast<float>(Factor(column));
}

// An empty combo reports index −1, which is clamped to 0 so the value can be used as an array
// index.
int TParameterMonitor::Column() const { return std::max(0, PComboBox->currentIndex()); }
int TParameterMonitor::State() const { return std::max(0, StateComboBox->currentIndex()); }

void TParameterMonitor::SubjectsChanged() { ShowMonitor(); }

// Returns with nothing changed when the editor's subject is outside the host's subject list.
// Otherwise it also resets both proposals to the thresholds in force.
void TParameterMonitor::ShowMonitor() {
    auto& subjects = Form.Subjects();
    const int s = Form.Editor().Subject - 1;
    if (s < 0 || s >= static_cast<int>(subjects.size())) return;
    TFileConfig& subject = subjects[static_cast<std::size_t>(s)];
    // The column list: the texts of the six parameter choices, also kept as
    // the subject's parameter names.
    {
        // Signals are blocked so that clearing and refilling the combo does not call ShowMonitor
        // again. The previous index is restored afterwards.
        const QSignalBlocker block(PComboBox);
        const int keep = PComboBox->currentIndex();
        PComboBox->clear();
        for (int i = 0; i < kParameterCount; ++i) {
            const QString text = Form.ParameterText(i);
            PComboBox->addItem(text);
            subject.AutoScores[static_cast<std::size_t>(i)].ParameterName = text.toStdString();
        }
        PComboBox->setCurrentIndex(std::max(0, keep));
    }
    const TAutoScore& a = subject.AutoScores[static_cast<std::size_t>(Column())];
    const auto& st = a.States[static_cast<std::size_t>(State())];
    MinEdit->setText(QString::fromStdString(PlainFloatText(st.Low)));
    MaxEdit->setText(QString::fromStdString(PlainFloatText(st.High)));
    NewMinEdit->setText(MinEdit->text());
    NewMaxEdit->setText(MaxEdit->text());
    LineValues = {st.Low, st.High, st.Low, st.High};
    // This sets the title element inserted at row 0 in the constructor.
    static_cast<QCPTextElement*>(PCheckChart->plotLayout()->element(0, 0))->setText(QString::fromStdString(a.ParameterName.Str()));
    {
        // Resetting to the minimum shows the full axis. Signals are blocked because setRange just
        // below sets the same range.
        const QSignalBlocker block(YScrollBar);
        YScrollBar->setValue(YScrollBar->minimum());
    }
    PCheckChart->yAxis->setRange(a.AxisMin, a.AxisMax);
    // A fixed tick step is installed only when AxisStep is positive. Otherwise the axis keeps the
    // ticker it already has.
    if (a.AxisStep > 0) {
        QSharedPointer<QCPAxisTickerFixed> ticker(new QCPAxisTickerFixed);
        ticker->setTickStep(a.AxisStep);
        PCheckChart->yAxis->setTicker(ticker);
    }
    PCheckChart->xAxis->setRange(0, a.HistoryLength);
    PlaceBars();
    DrawLines();
    DrawHistory();
}

// The sliders follow the thresholds in force (LineValues 0 and 1), not the proposals. Placing
// makes BarMoved ignore the valueChanged signals that setRange and setValue fire.
void TParameterMonitor::PlaceBars() {
    const int s = Form.Editor().Subject - 1;
    if (s < 0 || s >= static_cast<int>(Form.Subjects().size())) return;
    const TAutoScore& a = Form.Subjects()[static_cast<std::size_t>(s)].AutoScores[static_cast<std::size_t>(Column())];
    const int c = Column();
    Placing = true;
    for (QSlider* bar : {LowThTrackBar, HighThTrackBar}) {
        bar->setRange(static_cast<int>(a.AxisMin), static_cast<int>(static_cast<double>(a.AxisMax) * Factor(c)));
    }
    LowThTrackBar->setValue(BarPosition(a.AxisMax, LineValues[0], c));
    HighThTrackBar->setValue(BarPosition(a.AxisMax, LineValues[1], c));
    Placing = false;
}

// Each line spans the whole history length, or 8640 points when no subject is selected.
void TParameterMonitor::DrawLines() {
    const int s = Form.Editor().Subject - 1;
    const double length = s >= 0 && s < static_cast<int>(Form.Subjects().size())
                              ? Form.Subjects()[static_cast<std::size_t>(s)].AutoScores[static_cast<std::size_t>(Column())].HistoryLength
                              : 8640;
    for (std::size_t k = 0; k < Lines.size(); ++k)
        Lines[k]->setData(QVector<double>{0, length}, QVector<double>{LineValues[k], LineValues[k]});
    PCheckChart->replot();
}

// The history is a ring buffer: HistoryStart is the oldest entry and at most HistoryLength entries
// are drawn, with point i at x = i. Example: length 8640, start 8600, i = 50 reads index 10. The
// points are cleared even when no subject is selected.
void TParameterMonitor::DrawHistory() {
    const int s = Form.Editor().Subject - 1;
    for (auto* g : Points) g->data()->clear();
    if (s >= 0 && s < static_cast<int>(Form.Subjects().size())) {
        const TAutoScore& a = Form.Subjects()[static_cast<std::size_t>(s)].AutoScores[static_cast<std::size_t>(Column())];
        const int length = a.HistoryLength;
        const int n = std::min(length, a.HistoryCount);
        for (int i = 0; i < n && length > 0; ++i) {
            const auto t = static_cast<std::size_t>((a.HistoryStart + i) % length);
            // Drawing stops where either stored vector is shorter than the ring index.
            if (t >= a.HistoryValues.size() || t >= a.HistoryStates.size()) break;
            const int state = a.HistoryStates[t];
            // Entries whose state is outside 0–4 are skipped.
            if (state >= 0 && state < 5) Points[static_cast<std::size_t>(state)]->addData(i, a.HistoryValues[t]);
        }
    }
    PCheckChart->replot();
}

// Only the proposal line and its edit change here. The criteria are left alone until "Use New ...
// Th".
void TParameterMonitor::BarMoved(bool high, int position) {
    if (Placing) return;
    QSlider* bar = high ? HighThTrackBar : LowThTrackBar;
    const float v = BarThreshold(bar->maximum(), position, Column());
    LineValues[high ? 3 : 2] = v;
    (high ? NewMaxEdit : NewMinEdit)->setText(QString::number(static_cast<double>(v), 'f', 2));
    DrawLines();
}

// Writes the proposal into the subject's criteria, the monitor's edits, the editor model and the
// editor's cell. A text that is not a finite number is refused, and false is returned without any
// change.
bool TParameterMonitor::UseNewThreshold(bool high) {
    const int s = Form.Editor().Subject - 1;
    if (s < 0 || s >= static_cast<int>(Form.Subjects().size())) return false;
    QLineEdit* from = high ? NewMaxEdit : NewMinEdit;
    bool ok = false;
    const float v = from->text().trimmed().toFloat(&ok);
    if (!ok || !std::isfinite(v)) {
        Form.Refuse("\"" + from->text().toStdString() + "\" is not a threshold.");
        return false;
    }
    const int c = Column(), state = State();
    auto& st = Form.Subjects()[static_cast<std::size_t>(s)].AutoScores[static_cast<std::size_t>(c)].States[static_cast<std::size_t>(state)];
    (high ? st.High : st.Low) = v;
    const QString text = QString::fromStdString(PlainFloatText(v));
    (high ? MaxEdit : MinEdit)->setText(text);
    (high ? NewMaxEdit : NewMinEdit)->setText(text);
    // The editor cell of that state and column, in the editor model and on screen.
    const int row = state == 0 ? 4 : state - 1;
    auto& col = Form.Editor().Columns[static_cast<std::size_t>(c)];
    (high ? col.High : col.Low)[static_cast<std::size_t>(row)] = text.toStdString();
    Form.ShowThreshold(row, c, high, text);
    // The threshold in force, and the proposal taken over: both lines on it.
    LineValues[high ? 1 : 0] = v;
    LineValues[high ? 3 : 2] = v;
    // The sliders are placed again so that they sit on the new threshold in force.
    PlaceBars();
    DrawLines();
    return true;
}

// Only the dashed line moves. The text is checked only when the proposal is applied.
void TParameterMonitor::NewTyped(bool high) {
    bool ok = false;
    const float v = (high ? NewMaxEdit : NewMinEdit)->text().trimmed().toFloat(&ok);
    if (!ok || !std::isfinite(v)) return;  // "Use New ... Th" says what is wrong
    LineValues[high ? 3 : 2] = v;
    DrawLines();
}

void TParameterMonitor::YScrolled(int position) {
    const int s = Form.Editor().Subject - 1;
    if (s < 0 || s >= static_cast<int>(Form.Subjects().size())) return;
    const TAutoScore& a = Form.Subjects()[static_cast<std::size_t>(s)].AutoScores[static_cast<std::size_t>(Column())];
    // upper = AxisMax × (max + min − position) / 100. Position 10 gives AxisMax × 1 and position
    // 100 gives AxisMax × 0.1. The lower bound is unchanged.
    PCheckChart->yAxis->setRangeUpper(static_cast<double>(a.AxisMax) * (YScrollBar->maximum() + YScrollBar->minimum() - position) * 0.01);
    PCheckChart->replot();
}

void TParameterMonitor::XScrolled() {
    const int p = XStartScrollBar->value(), q = XEndScrollBar->value();
    // An end at or before the start is ignored, so the range never inverts.
    if (p >= q) return;
    // The range with a margin of (q - p) / 24 each side, and that as the increment.
    const double margin = (q - p) / 24.0;
    // Example: p = 2, q = 4 gives a margin of 2/24 ≈ 0.083 and a range of about 719.92 to 1440.08.
    // The margin is also passed to the ticker as its increment, which TTimeAxisTicker doubles
    // until the labels fit.
    PCheckChart->xAxis->setRange(p * 360.0 - margin, q * 360.0 + margin);
    TChartTicker::Of(PCheckChart->xAxis)->SetIncrement(margin);
    PCheckChart->replot();
}

void TParameterMonitor::SecPerPointChosen(int secondsPerPoint) {
    // Non-positive rates are ignored. Otherwise the rate is stored in the protocol and passed to
    // UpdateParameterHistory for every subject before the points are redrawn.
    if (secondsPerPoint <= 0) return;
    Form.Protocol().SecPerPoint = secondsPerPoint;
    TCriteriaEditor::UpdateParameterHistory(Form.Subjects(), secondsPerPoint);
    DrawHistory();
}

bool TParameterMonitor::SavePicture(const QString& path) {
    // The result's Ok flag is returned, and the button handler turns false into a refusal message.
    return TChartPictures::SaveAs(PCheckChart, path, TChartPictures::TFormat::Png).Ok;
}

void TParameterMonitor::CopyPicture() { TChartPictures::CopyToClipboard(PCheckChart); }

void TParameterMonitor::Print() {
    QPrinter printer;
    // The chart is printed in landscape, and only after the printer dialog has been accepted.
    if (TChartPictures::AskPrinter(printer, this)) TChartPictures::Print(PCheckChart, printer, QPageLayout::Landscape);
}

}  // namespace korvalin::gui
