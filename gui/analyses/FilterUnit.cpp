/*
 * Builds the two-tab filter designer and wires its controls. The cut-off labels, not the sliders,
 * feed the design: CutChanged copies a slider into its label only while the user handles it, and
 * RateChanged caps both sliders at half the rate and pulls a label above that cap down. Calculate
 * reads length, rate and the two labels, designs into Coeffs through TFirDesign::DesignHz and
 * lists them; the constructor calls it once, so Coeffs holds a design from the defaults. Each test
 * runs a TFirFilter over Coeffs and plots input and output with separate offsets.
 */
#include "analyses/FilterUnit.h"

#include <qcustomplot.h>

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "analyses/FirDesign.h"
#include "common/Prompt.h"

using namespace korvalin;

namespace {

// QString::asprintf formats as the C locale does: "." whatever the user's locale.
QString Coefficient(double v) { return QString::asprintf("%10.8f", v); }

}  // namespace

TFilterForm::TFilterForm(QWidget* parent, IPrompt& prompt) : QWidget(parent, Qt::Window), Prompt(prompt) {
    setObjectName("FilterForm");
    setWindowTitle("Filter");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(640, 520);
    auto* layout = new QVBoxLayout(this);
    Tabs = new QTabWidget(this);
    layout->addWidget(Tabs);

    // ---- "FIR Filter"
    auto* design = new QWidget;
    design->setObjectName("FIRFilterTab");
    Tabs->addTab(design, "FIR Filter");
    auto* grid = new QGridLayout(design);
    auto* options = new QGroupBox("Filter Option", design);
    auto* og = new QGridLayout(options);
    Rate = new QSpinBox(options);
    Rate->setObjectName("SamplingRateUpDown");
    Rate->setRange(1, 4096);
    // The default of 128 gives a half rate of 64, which matches the sliders' 0..64 range set
    // below.
    Rate->setValue(128);
    // A typed rate applies when it is finished (Enter, focus out), not
    // digit by digit: "500" passing through 5 would clamp the cut-offs.
    Rate->setKeyboardTracking(false);
    LengthBox = new QSpinBox(options);
    LengthBox->setObjectName("FilterLengthUpDown");
    LengthBox->setRange(3, 999);
    // The default of 21 matches the initial value of Length.
    LengthBox->setValue(21);
    WindowBox = new QComboBox(options);
    WindowBox->setObjectName("WindowComboBox");
    // The design always weights with a Hamming window: the box shows it and
    // says so, rather than offering an empty choice that changes nothing.
    WindowBox->addItem("Hamming");
    WindowBox->setEnabled(false);
    WindowBox->setToolTip("The filter is always designed with a Hamming window");
    auto* calculate = new QPushButton("Calculate", options);
    calculate->setObjectName("CalculateButton");
    auto* save = new QPushButton("Save", options);
    save->setObjectName("SaveButton");
    // Nothing is saved from the designer: said, not a button that silently
    // does nothing.
    save->setEnabled(false);
    save->setToolTip("Saving the coefficients is not offered");
    og->addWidget(new QLabel("Sampling  Rates", options), 0, 0);
    og->addWidget(Rate, 0, 1);
    og->addWidget(new QLabel("Filter Length", options), 1, 0);
    og->addWidget(LengthBox, 1, 1);
    og->addWidget(new QLabel("Window Type", options), 2, 0);
    og->addWidget(WindowBox, 2, 1);
    og->addWidget(calculate, 3, 0);
    og->addWidget(save, 3, 1);

    auto* response = new QGroupBox("Log Magnitude of Frequency Response ", design);
    auto* rg = new QGridLayout(response);
    // Builds a slider, its value label and a caption in row `row` of the response grid; the
    // returned pair is unpacked into the members by std::tie.
    auto cut = [&](const char* name, const char* textName, const char* caption, int value, int row) {
        auto* bar = new QSlider(Qt::Horizontal, response);
        bar->setObjectName(name);
        bar->setRange(0, 64);
        bar->setValue(value);
        auto* text = new QLabel(QString::number(value), response);
        text->setObjectName(textName);
        text->setMinimumWidth(40);
        rg->addWidget(new QLabel(caption, response), row, 0);
        rg->addWidget(bar, row, 1);
        rg->addWidget(text, row, 2);
        return std::make_pair(bar, text);
    };
    std::tie(LowCut, LowText) = cut("LowCutTrackBar", "LowCutStaticText", "Low Cut (Hz)", 0, 0);
    std::tie(HighCut, HighText) = cut("HighCutTrackBar", "HighCutStaticText", "High Cut (Hz)", 32, 1);
    auto* image = new QLabel(response);  // the response picture stays blank
    image->setObjectName("ResponseImage");
    image->setMinimumHeight(120);
    image->setFrameShape(QFrame::Box);
    rg->addWidget(image, 2, 0, 1, 3);

    List = new QListWidget(design);
    List->setObjectName("FilterCoefficientListBox");
    // A fixed-width font keeps the "%10.8f" lines aligned in one column.
    List->setFont(QFont("monospace"));
    auto* listBox = new QGroupBox("Filter coefficients", design);
    (new QVBoxLayout(listBox))->addWidget(List);
    grid->addWidget(options, 0, 0);
    grid->addWidget(response, 1, 0);
    grid->addWidget(listBox, 0, 1, 2, 1);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);

    // ---- "Test FIR Filter"
    auto* test = new QWidget;
    test->setObjectName("TestFIRFilterTab");
    Tabs->addTab(test, "Test FIR Filter");
    auto* tl = new QVBoxLayout(test);
    Chart = new QCustomPlot(test);
    Chart->setObjectName("Chart1");
    // The title goes in a new row 0, pushing the axis rect to row 1; the legend takes row 2 below.
    Chart->plotLayout()->insertRow(0);
    Chart->plotLayout()->addElement(0, 0, new QCPTextElement(Chart, "FIR Filter Response", QFont("sans", 10, QFont::Bold)));
    Chart->yAxis->setRange(-5, 5);
    QCPGraph* original = Chart->addGraph();
    original->setName("Original Signal");
    original->setPen(QPen(Qt::green));
    QCPGraph* filtered = Chart->addGraph();
    filtered->setName("Filtered Signal");
    filtered->setPen(QPen(Qt::red));
    // Legend at the bottom, in a row of its own.
    Chart->legend->setVisible(true);
    Chart->legend->setFillOrder(QCPLegend::foColumnsFirst);
    auto* legendRow = new QCPLayoutGrid;
    Chart->plotLayout()->addElement(2, 0, legendRow);
    legendRow->addElement(0, 0, Chart->legend);
    // A tiny stretch factor lets the legend row take only its own height.
    Chart->plotLayout()->setRowStretchFactor(2, 0.001);
    tl->addWidget(Chart, 1);
    auto* buttons = new QHBoxLayout;
    auto* wave = new QPushButton("Wave Test", test);
    wave->setObjectName("WaveTestButton");
    auto* pulse = new QPushButton("Pulse Test", test);
    pulse->setObjectName("PulseTestButton");
    buttons->addWidget(wave);
    buttons->addWidget(pulse);
    buttons->addStretch();
    tl->addLayout(buttons);

    connect(calculate, &QPushButton::clicked, this, &TFilterForm::Calculate);
    connect(wave, &QPushButton::clicked, this, &TFilterForm::WaveTest);
    connect(pulse, &QPushButton::clicked, this, &TFilterForm::PulseTest);
    // With keyboard tracking off, this fires once per finished entry or arrow step.
    connect(Rate, &QSpinBox::valueChanged, this, &TFilterForm::RateChanged);
    // Clamping by setMaximum also emits valueChanged, but the slider then has neither focus nor a
    // pressed handle, so RateChanged updates the label itself.
    connect(LowCut, &QSlider::valueChanged, this, [this] { CutChanged(LowCut, LowText); });
    connect(HighCut, &QSlider::valueChanged, this, [this] { CutChanged(HighCut, HighText); });
    Calculate();
}

void TFilterForm::CutChanged(QSlider* bar, QLabel* text) {
    // The text follows the track bar the user moves (the texts feed the design).
    if (bar->hasFocus() || bar->isSliderDown()) text->setText(QString::number(bar->value()));
}

void TFilterForm::RateChanged(int rate) {
    for (auto [bar, text] : {std::make_pair(LowCut, LowText), std::make_pair(HighCut, HighText)}) {
        // Integer half, e.g. 125 gives 62; the slider value is clamped here before its label is
        // compared.
        bar->setMaximum(rate / 2);
        // A cut-off above the new half rate follows the track bar down: a
        // stale text would design for a cut-off the rate cannot carry.
        if (text->text().toDouble() > rate / 2) text->setText(QString::number(bar->value()));
    }
}

void TFilterForm::Calculate() {
    // Stored before the design, so FilterLength reports the length asked for even when the design
    // fails.
    Length = LengthBox->value();
    const double low = LowText->text().toDouble();
    const double high = HighText->text().toDouble();
    // Cleared first: a failed design leaves the list empty behind its message.
    List->clear();
    const TFirOutcome out = TFirDesign::DesignHz(Length, Rate->value(), low, high, Coeffs);
    if (!out.Ok) {
        Prompt.Ask(kErrorTitle, out.Message, TPromptButtons::OkCancel);
        return;
    }
    for (double v : Coeffs) List->addItem(Coefficient(v));
}

void TFilterForm::WaveTest() {
    Input = TFirDesign::WaveTestInput();
    // Uses Coeffs as the last Calculate left them.
    TFirFilter f(Coeffs);
    Output = f.Run(Input);
    // The input is raised by 2.5 and the output lowered by 2.5, so both curves fit apart in the
    // fixed -5..5 range.
    ShowTest(2.5, -2.5);
}

void TFilterForm::PulseTest() {
    Input = TFirDesign::PulseTestInput();
    TFirFilter f(Coeffs);
    Output = f.Run(Input);
    // The input stays in place and the output is lowered by 1.
    ShowTest(0, -1);
}

void TFilterForm::ShowTest(double inputOffset, double outputOffset) {
    // x is the sample index over the input's length; both curves are plotted against it.
    QVector<double> x(static_cast<int>(Input.size())), in(x.size()), out(x.size());
    for (int i = 0; i < x.size(); ++i) {
        x[i] = i;
        in[i] = Input[static_cast<std::size_t>(i)] + inputOffset;
        out[i] = Output[static_cast<std::size_t>(i)] + outputOffset;
    }
    Chart->graph(0)->setData(x, in, true);
    Chart->graph(1)->setData(x, out, true);
    // At least 0..1, so a one-sample or empty input still gives the axis a width.
    Chart->xAxis->setRange(0, std::max<int>(static_cast<int>(x.size()) - 1, 1));
    Chart->yAxis->setRange(-5, 5);
    Chart->replot();
}
