// The plot configuration dialog: loading a chart's settings, writing them
// back, the series page by chart kind, bad input, the tick count an axis
// draws, and a chart window that disappears while the dialog is open.
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>
#include <cmath>
#include <memory>
#include <qcustomplot.h>

#include "common/Prompt.h"
#include "recording/PlotConfigUnit.h"
#include "widgets/ChartColorBox.h"
#include "widgets/ChartPointer.h"
#include "widgets/ChartSource.h"
#include "widgets/ChartStyle.h"

namespace {

// Records every prompt the dialog raises and answers Ok to each one. Tests use it to check that no
// message appeared, or that exactly one error did.
class TScriptedPrompt : public korvalin::IPrompt {
public:
    // Ask ignores the button set. It appends the title and the text to their lists and returns Ok,
    // so the dialog never waits on a real message box.
    korvalin::TPromptAnswer Ask(const std::string& title, const std::string& text, korvalin::TPromptButtons) override {
        Titles << QString::fromStdString(title);
        Texts << QString::fromStdString(text);
        return korvalin::TPromptAnswer::Ok;
    }
    // Titles and Texts run in parallel, with one entry per Ask call in call order. Both lists are
    // empty when nothing was asked.
    QStringList Titles, Texts;
};

// A chart window of any kind: five series with data, the first two on the
// bottom and left axes, the third on the top and right axes.
class TFakeChartWindow : public QWidget, public IChartSource {
public:
    // Graph k holds the points (j, 10j + k) for j = 0..9. Every series has keys 0..9, series 2 has
    // values 2..92 and series 4 has values 4..94. The code comes back from SourceCode and
    // focusChannels from SourceFocusChannelCount.
    explicit TFakeChartWindow(int code, int focusChannels = 0) : Code(code), Focus(focusChannels) {
        // The chart has this window as its parent, so destroying the window also destroys the
        // chart. The closing-window tests depend on this.
        Chart = new QCustomPlot(this);
        Chart->resize(400, 300);
        Chart->setViewport(Chart->rect());  // never shown: no resize event lays it out
        for (int k = 0; k < 5; ++k) {
            // Only series 2 goes on the secondary axes. The other four use addGraph's default
            // bottom and left axes.
            QCPGraph* graph = k == 2 ? Chart->addGraph(Chart->xAxis2, Chart->yAxis2) : Chart->addGraph();
            graph->setName(QString("S%1").arg(k));
            // Dark blue is the baseline colour. Tests compare against it to prove that a series OK
            // should not touch kept its pen.
            graph->setPen(QPen(Qt::darkBlue));
            for (int j = 0; j < 10; ++j) graph->addData(j, 10.0 * j + k);
            Graphs << graph;
        }
    }
    QCustomPlot* SourceChart() override { return Chart; }
    QObject* SourceOwner() override { return this; }
    int SourceCode() const override { return Code; }
    QString SourceTitle() const override { return "Fake"; }
    // These names differ from the graph names S0..S4. The dialog's series label must show these,
    // so 'A' + row identifies the selected series.
    QStringList SourceSeriesNames() const override { return {"A", "B", "C", "D", "E"}; }
    // An index outside 0..4 yields null rather than failing.
    QCPGraph* SourceSeries(int k) override { return k >= 0 && k < Graphs.size() ? Graphs[k] : nullptr; }
    int SourceFocusChannelCount() const override { return Focus; }
    // Counts the callbacks. SeriesFollowTheChartKind expects exactly one after OK on a kind 4
    // series and none for other kinds.
    void SourcePointSeriesApplied() override { ++PointSeriesApplied; }

    QCustomPlot* Chart = nullptr;
    QVector<QCPGraph*> Graphs;
    int Code;
    int Focus;
    int PointSeriesApplied = 0;
};

// A font family the dialog's font lists hold, other than their first.
QString SomeFamily(const QFontComboBox* box) { return box->itemText(box->count() > 1 ? 1 : 0); }

}  // namespace

// Each test function gets a new dialog wired to the scripted prompt. Most tests then build a fake
// window, drive the dialog's controls as a user would, and inspect the chart directly.
class PlotConfigTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TPlotConfigForm> Dialog;
    // The test owns the window. Resetting this pointer is how a test makes the chart window
    // disappear while the dialog still refers to it.
    std::unique_ptr<TFakeChartWindow> Window;
    TScriptedPrompt Prompt;

    // Assigning a new window destroys any earlier one before the dialog is pointed at the new one.
    void Open(int code, int focus = 0) {
        Window = std::make_unique<TFakeChartWindow>(code, focus);
        Dialog->OpenFor(Window.get());
    }

private slots:
    // QtTest runs init before every test function and every data row, so no dialog state carries
    // over between cases.
    void init() {
        // Reassigning an empty prompt clears the Titles and Texts recorded by the previous test.
        Prompt = TScriptedPrompt();
        Dialog = std::make_unique<TPlotConfigForm>();
        Dialog->SetPrompt(&Prompt);
    }
    // The dialog goes first, so the window's destruction below happens with no dialog left to
    // react to it.
    void cleanup() {
        Dialog.reset();
        Window.reset();
    }

    // Checks the defaults before any chart is opened: title, stay-on-top flag, tab order, and spin
    // box ranges and values. It also checks the symbol names exactly as the combo box holds them.
    void StartsAsDescribed() {
        QCOMPARE(Dialog->windowTitle(), QString("Plot Configuration"));
        QVERIFY(Dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(Dialog->Pages->tabText(0), QString("Graph"));
        QCOMPARE(Dialog->Pages->tabText(1), QString("Axis"));
        QCOMPARE(Dialog->Pages->tabText(2), QString("Series"));
        QCOMPARE(Dialog->OKButton->text(), QString("OK"));
        QCOMPARE(Dialog->TitleFontSizeUpDown->value(), 8);
        QCOMPARE(Dialog->TitleFontSizeUpDown->minimum(), 6);
        QCOMPARE(Dialog->AxisTitleSizeUpDown->value(), 8);
        QCOMPARE(Dialog->AxisTitleSizeUpDown->minimum(), 6);
        QCOMPARE(Dialog->TopMarginUpDown->minimum(), 0);
        QVERIFY(Dialog->LeftAxisRadioButton->isChecked());
        QCOMPARE(Dialog->MarkerShiftUpDown->minimum(), -10000);
        QCOMPARE(Dialog->MarkerShiftUpDown->maximum(), 10000);
        QCOMPARE(Dialog->MarkerShiftUpDown->value(), 0);
        QCOMPARE(Dialog->LineThicknessUpDown->minimum(), 1);
        QCOMPARE(Dialog->LineThicknessUpDown->maximum(), 10);
        QCOMPARE(Dialog->LineThicknessUpDown->value(), 1);
        for (QSpinBox* box : {Dialog->SimbolWidthUpDown, Dialog->SimbolHeightUpDown}) {
            QCOMPARE(box->minimum(), 1);
            QCOMPARE(box->maximum(), 20);
            QCOMPARE(box->value(), 5);
        }
        // Order matters: index 8, "Small Dot", is the index LineSeriesTakePenAndSymbols selects.
        const QStringList simbols = {"Square", "Circle", "Triangle", "Down Triangel", "Cross",
                                     "Diagonal Cross", "Star", "Diamond", "Small Dot"};
        QCOMPARE(Dialog->SimbolTypeComboBox->count(), simbols.size());
        for (int i = 0; i < simbols.size(); ++i) QCOMPARE(Dialog->SimbolTypeComboBox->itemText(i), simbols[i]);
        QCOMPARE(Dialog->ShowGraphCheckBox->text(), QString("Show Title"));
        QCOMPARE(Dialog->TitleAdjustCheckBox->text(), QString("Adjust Frame"));
        // Nothing to configure yet: OK does nothing.
        Dialog->OKButtonClick();
        QVERIFY(Prompt.Texts.isEmpty());
    }

    // Sets every chart property the dialog reads, then opens it once. Each control must mirror the
    // chart rather than its own defaults.
    void LoadsTheChartSettings() {
        Window = std::make_unique<TFakeChartWindow>(csSleepFirst);
        QCustomPlot* chart = Window->Chart;
        const QString family = SomeFamily(Dialog->GraphTitleLMDFontComboBox);
        QCPTextElement* title = TChartStyle::Title(chart);
        title->setText("Sleep");
        title->setFont(QFont(family, 10));
        title->setTextColor(Qt::blue);
        TChartStyle::SetTitleVisible(chart, true);
        TChartStyle::SetTitleAdjustFrame(chart, true);
        TChartStyle::SetColor(chart, Qt::yellow);
        TChartStyle::SetBackColor(chart, QColor(0xC0, 0xC0, 0xC0));
        TChartStyle::SetMarginsPercent(chart, QMargins(3, 4, 5, 6));
        chart->legend->setVisible(true);
        chart->legend->setFont(QFont(family, 9));
        // QCustomPlot shows xAxis and yAxis by default and hides the secondary axes. Showing
        // xAxis2 should check Top while Right stays unchecked.
        chart->xAxis2->setVisible(true);
        chart->yAxis->setLabel("Power");
        chart->yAxis->setLabelFont(QFont(family, 11));
        chart->yAxis->setLabelColor(Qt::red);
        chart->yAxis->setRange(-5, 250);
        TChartStyle::SetAxisIncrement(chart->yAxis, 50);
        TChartStyle::SetAxisTickLength(chart->yAxis, 7);
        // Changed before OpenFor so the later check proves loading replaced the dialog's 20 with
        // the title font's 10.
        Dialog->TitleFontSizeUpDown->setValue(20);

        Dialog->OpenFor(Window.get());
        QVERIFY(Dialog->isVisible());
        QCOMPARE(Dialog->GraphTitleEdit->text(), QString("Sleep"));
        QVERIFY(Dialog->ShowGraphCheckBox->isChecked());
        QVERIFY(Dialog->TitleAdjustCheckBox->isChecked());
        QCOMPARE(Dialog->GraphTitleLMDFontComboBox->currentFont().family(), family);
        QCOMPARE(Dialog->TitleFontColorBox->Color(), QColor(Qt::blue));
        QCOMPARE(Dialog->TitleFontSizeUpDown->value(), 10);  // the chart's title size, so that OK keeps it
        QCOMPARE(Dialog->LegendLMDFontComboBox->currentFont().family(), family);
        QCOMPARE(Dialog->PanelColorBox->Color(), QColor(Qt::yellow));
        QCOMPARE(Dialog->BackColorBox->Color(), QColor(0xC0, 0xC0, 0xC0));
        QCOMPARE(Dialog->LeftMarginUpDown->value(), 3);
        QCOMPARE(Dialog->TopMarginUpDown->value(), 4);
        QCOMPARE(Dialog->RightMarginUpDown->value(), 5);
        QCOMPARE(Dialog->BottomMarginUpDown->value(), 6);
        QVERIFY(Dialog->ShowLegendCheckBox->isChecked());
        // The legend's adjust-frame setting was never turned on, so it must load unchecked even
        // though the legend is shown.
        QVERIFY(!Dialog->LegendAdjustCheckBox->isChecked());
        QVERIFY(Dialog->TopAxisCheckBox->isChecked());
        QVERIFY(Dialog->BottomAxisCheckBox->isChecked());
        QVERIFY(Dialog->LeftAxisCheckBox->isChecked());
        QVERIFY(!Dialog->RightAxisCheckBox->isChecked());
        // Left is the default axis button, so the axis page loads yAxis: its label, font, colour,
        // range, increment and tick length.
        QCOMPARE(Dialog->SelectedAxis.data(), chart->yAxis);
        QCOMPARE(Dialog->AxisTitleEdit->text(), QString("Power"));
        QCOMPARE(Dialog->AxisTitleLMDFontComboBox->currentFont().family(), family);
        QCOMPARE(Dialog->AxisTitleSizeUpDown->value(), 11);
        QCOMPARE(Dialog->AxisTitleColorBox->Color(), QColor(Qt::red));
        QVERIFY(Dialog->ManualRadioButton->isChecked());
        QCOMPARE(Dialog->AxisMinimumEdit->text(), QString("-5"));
        QCOMPARE(Dialog->AxisMaximumEdit->text(), QString("250"));
        QCOMPARE(Dialog->TickIntervalEdit->text(), QString("50"));
        QCOMPARE(Dialog->TickLengthEdit->text(), QString("7"));
        QCOMPARE(Dialog->SeriesListBox->count(), 5);
        // The first series is selected on opening, and its label comes from SourceSeriesNames
        // ("A") rather than the graph name "S0".
        QCOMPARE(Dialog->SeriesListBox->currentRow(), 0);
        QCOMPARE(Dialog->SeriesDataTypeStaticText->text(), QString("A"));
    }

    // Changes every Graph and Axis page control, presses OK, and reads each value back from the
    // chart. No prompt may appear.
    void AppliesTheGraphSettings() {
        Open(csSleepFirst);
        QCustomPlot* chart = Window->Chart;
        const QString family = SomeFamily(Dialog->GraphTitleLMDFontComboBox);
        Dialog->GraphTitleEdit->setText("Group A");
        Dialog->ShowGraphCheckBox->setChecked(true);
        Dialog->TitleAdjustCheckBox->setChecked(true);
        Dialog->GraphTitleLMDFontComboBox->setCurrentFont(QFont(family));
        Dialog->TitleFontColorBox->SetColor(Qt::darkGreen);
        Dialog->TitleFontSizeUpDown->setValue(14);
        Dialog->PanelColorBox->SetColor(QColor(10, 20, 30));
        Dialog->BackColorBox->SetColor(Qt::white);
        Dialog->TopMarginUpDown->setValue(2);
        Dialog->BottomMarginUpDown->setValue(3);
        Dialog->LeftMarginUpDown->setValue(10);
        Dialog->RightMarginUpDown->setValue(5);
        Dialog->ShowLegendCheckBox->setChecked(true);
        Dialog->LegendAdjustCheckBox->setChecked(true);
        Dialog->LegendLMDFontComboBox->setCurrentFont(QFont(family));
        Dialog->TopAxisCheckBox->setChecked(false);
        Dialog->RightAxisCheckBox->setChecked(true);
        Dialog->AxisTitleEdit->setText("uV");
        Dialog->AxisTitleLMDFontComboBox->setCurrentFont(QFont(family));
        Dialog->AxisTitleColorBox->SetColor(Qt::magenta);
        Dialog->AxisTitleSizeUpDown->setValue(12);
        Dialog->TickIntervalEdit->setText("25");
        Dialog->TickLengthEdit->setText("6");
        Dialog->OKButton->click();

        QVERIFY(Prompt.Texts.isEmpty());
        const QCPTextElement* title = TChartStyle::Title(chart, false);
        QCOMPARE(title->text(), QString("Group A"));
        QVERIFY(TChartStyle::TitleVisible(chart));
        QVERIFY(TChartStyle::TitleAdjustFrame(chart));
        QCOMPARE(title->font().family(), family);
        QCOMPARE(title->font().pointSize(), 14);
        QCOMPARE(title->textColor(), QColor(Qt::darkGreen));
        QCOMPARE(TChartStyle::Color(chart), QColor(10, 20, 30));
        QCOMPARE(TChartStyle::BackColor(chart), QColor(Qt::white));
        // QMargins takes left, top, right, bottom, so the four spin boxes set here become (10, 2,
        // 5, 3). In pixels, right is 5 % of 400 = 20 and bottom is 3 % of 300 = 9.
        QCOMPARE(TChartStyle::MarginsPercent(chart), QMargins(10, 2, 5, 3));
        // 10 % of 400 pixels on the left, 2 % of 300 on top.
        QCOMPARE(chart->plotLayout()->margins(), QMargins(40, 6, 20, 9));
        QVERIFY(chart->legend->visible());
        QVERIFY(TChartStyle::LegendAdjustFrame(chart));
        QCOMPARE(chart->legend->font().family(), family);
        QVERIFY(!chart->xAxis2->visible());
        QVERIFY(chart->yAxis2->visible());
        QCOMPARE(chart->yAxis->label(), QString("uV"));
        QCOMPARE(chart->yAxis->labelFont().family(), family);
        QCOMPARE(chart->yAxis->labelFont().pointSize(), 12);
        QCOMPARE(chart->yAxis->labelColor(), QColor(Qt::magenta));
        QCOMPARE(TChartStyle::AxisIncrement(chart->yAxis), 25.0);
        QCOMPARE(TChartStyle::AxisTickLength(chart->yAxis), 6);
    }

    // Hiding the title must also free its layout row. Otherwise the axis rectangle keeps its
    // offset below an empty title.
    void HiddenTitleGivesItsRowBack() {
        Open(csSleepFirst);
        Dialog->GraphTitleEdit->setText("Title");
        Dialog->ShowGraphCheckBox->setChecked(true);
        Dialog->OKButton->click();
        // Replot recomputes the layout. Without it axisRect()->top() would still hold the geometry
        // from before the title change.
        Window->Chart->replot();
        const int withTitle = Window->Chart->axisRect()->top();
        Dialog->ShowGraphCheckBox->setChecked(false);
        Dialog->OKButton->click();
        Window->Chart->replot();
        QVERIFY(!TChartStyle::TitleVisible(Window->Chart));
        // A margin of more than 10 pixels shows the title's row left the layout, not just that its
        // text was hidden.
        QVERIFY(Window->Chart->axisRect()->top() < withTitle - 10);
    }

    // One row per axis radio button, by name, looked up in the map below.
    void ManualRangeFixesTheSelectedAxis_data() {
        QTest::addColumn<QString>("axis");
        QTest::newRow("Top") << "Top";
        QTest::newRow("Bottom") << "Bottom";
        QTest::newRow("Left") << "Left";
        QTest::newRow("Right") << "Right";
    }
    void ManualRangeFixesTheSelectedAxis() {
        QFETCH(QString, axis);
        Open(csSleepFirst);
        QCustomPlot* chart = Window->Chart;
        const std::map<QString, std::pair<QRadioButton*, QCPAxis*>> axes = {
            {"Top", {Dialog->TopAxisRadioButton, chart->xAxis2}},
            {"Bottom", {Dialog->BottomAxisRadioButton, chart->xAxis}},
            {"Left", {Dialog->LeftAxisRadioButton, chart->yAxis}},
            {"Right", {Dialog->RightAxisRadioButton, chart->yAxis2}}};
        // map::at throws on a name not in the map, so a misspelt data row fails instead of testing
        // the wrong axis.
        const auto [button, target] = axes.at(axis);
        // click() emits the button's signals as a user's click would. The selected axis must
        // follow before the range is typed.
        button->click();
        QCOMPARE(Dialog->SelectedAxis.data(), target);
        Dialog->ManualRadioButton->setChecked(true);
        Dialog->AxisMinimumEdit->setText("0");
        Dialog->AxisMaximumEdit->setText("300");
        Dialog->OKButton->click();
        QCOMPARE(target->range().lower, 0.0);
        QCOMPARE(target->range().upper, 300.0);
        // The manual range must also clear the axis's automatic flag. Otherwise a later rescale
        // could overwrite 0..300.
        QVERIFY(!TChartStyle::AxisAutomatic(target));
        // "Auto" lets the axis take the range of its series again.
        Dialog->AutoRadioButton->setChecked(true);
        Dialog->OKButton->click();
        QVERIFY(TChartStyle::AxisAutomatic(target));
        // The keys of every series run 0..9, so both key axes rescale to 0..9 whichever series
        // they carry.
        const bool keys = target == chart->xAxis || target == chart->xAxis2;
        const bool top = target == chart->xAxis2 || target == chart->yAxis2;
        // Series 2 alone lies on the top and right axes: keys 0..9, values 2..92.
        // The others: keys 0..9, values 0..94.
        QCOMPARE(target->range().lower, keys ? 0.0 : (top ? 2.0 : 0.0));
        QCOMPARE(target->range().upper, keys ? 9.0 : (top ? 92.0 : 94.0));
    }

    // Choosing another axis reloads the dialog from the chart. Typed but unapplied edits on any
    // page are lost, not only those on the axis page.
    void ChoosingBottomDiscardsUnappliedEdits() {
        Open(csSleepFirst);
        // Title(chart) with no flag is used to create or fetch the title. Other tests call
        // Title(chart, false) and allow for a null result.
        TChartStyle::Title(Window->Chart)->setText("Kept");
        // Reloads so the dialog holds "Kept" as the chart's state before the edits.
        Dialog->LoadFromChart();
        Dialog->GraphTitleEdit->setText("Edited");
        Dialog->AxisMinimumEdit->setText("-123");
        Dialog->BottomAxisRadioButton->click();
        QCOMPARE(Dialog->GraphTitleEdit->text(), QString("Kept"));
        // The expected text uses 15 significant digits in 'g' format, the form the dialog must
        // write an axis bound in.
        QCOMPARE(Dialog->AxisMinimumEdit->text(), QString::number(Window->Chart->xAxis->range().lower, 'g', 15));
        QCOMPARE(Dialog->SelectedAxis.data(), Window->Chart->xAxis);
    }

    // Each row gives a chart code, its focus channel count, the row to select and the expected
    // SeriesKind. With two focus channels, row 1 is expected to be kind 6 and rows 2 and 4 kind 4.
    void SeriesFollowTheChartKind_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("focus");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("kind");
        QTest::newRow("live chart") << int(csRecordChart) << 0 << 3 << 6;
        QTest::newRow("heart rate") << int(csHeartRate) << 0 << 1 << 6;
        QTest::newRow("detail channel") << int(csFocus) << 2 << 1 << 6;
        QTest::newRow("detail marker") << int(csFocus) << 2 << 2 << 4;
        QTest::newRow("detail last marker") << int(csFocus) << 2 << 4 << 4;
        QTest::newRow("sleep 1") << int(csSleepFirst) << 0 << 2 << 0;
        QTest::newRow("sleep 3") << int(csSleepThird) << 0 << 4 << 0;
        QTest::newRow("fft density") << int(csFFTDensity) << 0 << 1 << 0;
        QTest::newRow("fft time") << int(csFFTTime) << 0 << 0 << 0;
    }
    void SeriesFollowTheChartKind() {
        QFETCH(int, code);
        QFETCH(int, focus);
        QFETCH(int, row);
        QFETCH(int, kind);
        Open(code, focus);
        // The dialog copies the focus channel count from the source when it opens.
        QCOMPARE(Dialog->FocusChannelCount, focus);
        // Changing the current row alone must load the series. No separate call is made.
        Dialog->SeriesListBox->setCurrentRow(row);
        QCOMPARE(Dialog->SeriesKind, kind);
        QCPGraph* expected = Window->Graphs[row];
        // Kind 6 selects FastSeries, kind 4 selects PointSeries and any other kind selects Series.
        // Only the matching member is compared to the graph at the row.
        QCPGraph* chosen = kind == 6 ? Dialog->FastSeries.data() : kind == 4 ? Dialog->PointSeries.data() : Dialog->Series.data();
        QCOMPARE(chosen, expected);
        QCOMPARE(Dialog->SeriesDataTypeStaticText->text(), QString(QChar('A' + row)));
        // Every row in the table expects the show-series box to load unchecked.
        QVERIFY(!Dialog->ShowSeriesCheckBox->isChecked());
        // The association buttons show the series' axes.
        QCOMPARE(Dialog->XTopRadioButton->isChecked(), row == 2);
        QCOMPARE(Dialog->YRightRadioButton->isChecked(), row == 2);
        QCOMPARE(Dialog->XBottomRadioButton->isChecked(), row != 2);
        QCOMPARE(Dialog->YLeftRadioButton->isChecked(), row != 2);
        // OK recolours just that series.
        Dialog->SeriesColorBox->SetColor(Qt::green);
        Dialog->OKButton->click();
        QCOMPARE(expected->pen().color(), QColor(Qt::green));
        // Every other graph must keep the dark blue pen from the fake window's constructor.
        for (int k = 0; k < Window->Graphs.size(); ++k)
            if (k != row) QCOMPARE(Window->Graphs[k]->pen().color(), QColor(Qt::darkBlue));
        // The point-series callback fires once for a kind 4 series and never for other kinds.
        QCOMPARE(Window->PointSeriesApplied, kind == 4 ? 1 : 0);
    }

    // Writes every pen and symbol control for one line series. Reading the settings back, both
    // from the chart and from the dialog after reselecting, must give the same values.
    void LineSeriesTakePenAndSymbols() {
        Open(csSleepSecond);
        Dialog->SeriesListBox->setCurrentRow(1);
        Dialog->SeriesColorBox->SetColor(Qt::darkRed);
        Dialog->LineThicknessUpDown->setValue(3);
        Dialog->ShowSimbolCheckBox->setChecked(true);
        Dialog->SimbolTypeComboBox->setCurrentIndex(8);  // "Small Dot"
        Dialog->PointColorBox->SetColor(Qt::red);
        Dialog->SimbolWidthUpDown->setValue(6);
        Dialog->SimbolHeightUpDown->setValue(7);
        Dialog->OKButton->click();
        const QCPGraph* series = Window->Graphs[1];
        QCOMPARE(series->pen().color(), QColor(Qt::darkRed));
        QCOMPARE(series->pen().width(), 3);
        // The pointer settings are read from the series itself. The one point colour control sets
        // both the pen and the brush colour.
        const TChartPointerSettings pointer = TChartPointer::Of(series);
        QVERIFY(pointer.Visible);
        QCOMPARE(pointer.Style, 8);
        QCOMPARE(pointer.HorizSize, 6);
        QCOMPARE(pointer.VertSize, 7);
        QCOMPARE(pointer.PenColor, QColor(Qt::red));
        QCOMPARE(pointer.BrushColor, QColor(Qt::red));
        // Symbol style 8 must map to QCustomPlot's dot scatter shape.
        QCOMPARE(series->scatterStyle().shape(), QCPScatterStyle::ssDot);

        // Selecting it again shows what was applied.
        Dialog->SeriesListBox->setCurrentRow(0);
        // Moving away to row 0 and back forces the controls to reload from the series, not keep
        // what was typed.
        Dialog->SeriesListBox->setCurrentRow(1);
        QCOMPARE(Dialog->SeriesColorBox->Color(), QColor(Qt::darkRed));
        QCOMPARE(Dialog->LineThicknessUpDown->value(), 3);
        QVERIFY(Dialog->ShowSimbolCheckBox->isChecked());
        QCOMPARE(Dialog->SimbolTypeComboBox->currentIndex(), 8);
        QCOMPARE(Dialog->SimbolWidthUpDown->value(), 6);
        QCOMPARE(Dialog->SimbolHeightUpDown->value(), 7);
        QCOMPARE(Dialog->PointColorBox->Color(), QColor(Qt::red));

        // Hidden symbols draw nothing at the points.
        Dialog->ShowSimbolCheckBox->setChecked(false);
        Dialog->OKButton->click();
        // With symbols hidden, the series' scatter style must be none rather than a hidden shape.
        QVERIFY(series->scatterStyle().isNone());
    }

    // Each row makes exactly one field invalid and leaves the others valid. Every row must raise
    // one error and apply nothing from any page.
    void BadNumbersChangeNothing_data() {
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<QString>("maximum");
        QTest::addColumn<QString>("increment");
        QTest::addColumn<QString>("tickLength");
        QTest::newRow("minimum not a number") << "abc" << "300" << "25" << "5";
        QTest::newRow("empty maximum") << "0" << "" << "25" << "5";
        QTest::newRow("increment not a number") << "0" << "300" << "x" << "5";
        QTest::newRow("fractional tick length") << "0" << "300" << "25" << "1.5";
        QTest::newRow("minimum above maximum") << "300" << "0" << "25" << "5";
        // Equal bounds give an empty range, which counts as invalid just as reversed bounds do.
        QTest::newRow("empty range") << "5" << "5" << "25" << "5";
        QTest::newRow("negative increment") << "0" << "300" << "-1" << "5";
        QTest::newRow("infinite maximum") << "0" << "inf" << "25" << "5";
    }
    void BadNumbersChangeNothing() {
        QFETCH(QString, minimum);
        QFETCH(QString, maximum);
        QFETCH(QString, increment);
        QFETCH(QString, tickLength);
        Open(csSleepFirst);
        QCustomPlot* chart = Window->Chart;
        // A known range of -1..1, loaded into the dialog, is the state every bad row must leave
        // untouched.
        chart->yAxis->setRange(-1, 1);
        Dialog->LoadFromChart();
        Dialog->GraphTitleEdit->setText("Never");
        Dialog->SeriesColorBox->SetColor(Qt::green);
        Dialog->ManualRadioButton->setChecked(true);
        Dialog->AxisMinimumEdit->setText(minimum);
        Dialog->AxisMaximumEdit->setText(maximum);
        Dialog->TickIntervalEdit->setText(increment);
        Dialog->TickLengthEdit->setText(tickLength);
        Dialog->OKButton->click();
        // Comparing with a one-item list checks the title and also that exactly one prompt was
        // raised.
        QCOMPARE(Prompt.Titles, QStringList{"Error Message"});
        QCOMPARE(chart->yAxis->range().lower, -1.0);
        QCOMPARE(chart->yAxis->range().upper, 1.0);
        // The title element may not exist. Either way the title typed before the bad numbers must
        // not reach the chart, so nothing is partly applied.
        QVERIFY(TChartStyle::Title(chart, false) == nullptr || TChartStyle::Title(chart, false)->text() != "Never");
        // The series colour chosen alongside the bad numbers must not be applied either.
        QCOMPARE(Window->Graphs[0]->pen().color(), QColor(Qt::darkBlue));
    }

    // A manual axis with an increment far finer than its range: the labels
    // keep their room (never more than fit beside or above each other) and
    // fall on multiples of the increment (1, 2 or 5 times a power of ten);
    // an increment that fits is kept.
    void TheTickCountIsBounded_data() {
        // A nonzero step is the exact tick spacing expected. Zero accepts any spacing that passes
        // the checks below.
        QTest::addColumn<QString>("axis");
        QTest::addColumn<QString>("maximum");
        QTest::addColumn<QString>("increment");
        QTest::addColumn<double>("step");  // 0: any bounded step
        // Taken literally, an increment of 0.001 over 0..1e12 would mean 1e15 ticks. The axis must
        // draw a coarser multiple instead.
        QTest::newRow("bottom 0..1e12 by 0.001") << "Bottom" << "1e12" << "0.001" << 0.0;
        QTest::newRow("left 0..1e12 by 0.001") << "Left" << "1e12" << "0.001" << 0.0;
        QTest::newRow("left 0..300 by 0.001") << "Left" << "300" << "0.001" << 0.0;
        QTest::newRow("bottom 0..300 by 1") << "Bottom" << "300" << "1" << 0.0;
        QTest::newRow("left 0..300 by 50: kept") << "Left" << "300" << "50" << 50.0;
        QTest::newRow("bottom 0..300 by 100: kept") << "Bottom" << "300" << "100" << 100.0;
    }
    void TheTickCountIsBounded() {
        QFETCH(QString, axis);
        QFETCH(QString, maximum);
        QFETCH(QString, increment);
        QFETCH(double, step);
        Open(csSleepFirst);
        QCustomPlot* chart = Window->Chart;
        const bool bottom = axis == "Bottom";
        (bottom ? Dialog->BottomAxisRadioButton : Dialog->LeftAxisRadioButton)->click();
        Dialog->ManualRadioButton->setChecked(true);
        Dialog->AxisMinimumEdit->setText("0");
        Dialog->AxisMaximumEdit->setText(maximum);
        Dialog->TickIntervalEdit->setText(increment);
        Dialog->OKButton->click();
        QVERIFY(Prompt.Texts.isEmpty());
        // Tick positions and labels are only generated during a replot.
        chart->replot();
        QCPAxis* target = bottom ? chart->xAxis : chart->yAxis;
        const QVector<double> ticks = target->tickVector();
        const QVector<QString> labels = target->tickVectorLabels();
        // At least two ticks are needed to measure a step.
        QVERIFY(ticks.size() >= 2);
        const double inc = increment.toDouble();
        const double got = ticks[1] - ticks[0];
        if (step > 0) QCOMPARE(got, step);
        // A multiple of the increment by 1, 2 or 5 times a power of ten.
        const double multiple = got / inc;
        // Worked example: got 200 with increment 1 gives multiple 200. log10 is 2.301, so decade
        // is 100 and mantissa is 2, which passes. The 1e-9 keeps an exact power such as 1000 from
        // flooring to 100 when log10 returns 2.9999999.
        const double decade = std::pow(10.0, std::floor(std::log10(multiple) + 1e-9));
        const double mantissa = multiple / decade;
        QVERIFY2(std::abs(mantissa - 1) < 1e-6 || std::abs(mantissa - 2) < 1e-6 || std::abs(mantissa - 5) < 1e-6,
                 qPrintable(QString::number(got)));
        // The labels side by side (bottom) or one above the other (left)
        // take no more than the axis's length.
        const QFontMetrics metrics(target->tickLabelFont());
        int room = 0;
        // Bottom labels sit side by side, so their widths add up. Left labels stack, so one line
        // height per label adds up.
        for (const QString& l : labels) room += bottom ? metrics.horizontalAdvance(l) : metrics.height();
        // The axis rectangle's size is valid here because of the replot above.
        const int length = bottom ? chart->axisRect()->width() : chart->axisRect()->height();
        QVERIFY2(room <= length, qPrintable(QString("%1 labels, %2 px on %3 px").arg(labels.size()).arg(room).arg(length)));
    }

    // Destroys the chart window while a series is selected. The dialog's guarded pointers must go
    // null, the series list must empty, and every entry point must then do nothing and show no
    // prompt.
    void ClosedChartWindowIsLeftAlone() {
        Open(csFocus, 2);
        Dialog->SeriesListBox->setCurrentRow(3);
        QVERIFY(Dialog->HasTarget());
        Window.reset();
        QVERIFY(!Dialog->HasTarget());
        QVERIFY(Dialog->Chart.isNull());
        QVERIFY(Dialog->PointSeries.isNull());
        QCOMPARE(Dialog->SeriesListBox->count(), 0);
        Dialog->OKButton->click();
        Dialog->LoadFromChart();
        Dialog->SelectSeries();
        Dialog->BottomAxisRadioButton->click();
        Dialog->ApplyPointSeries();
        // Without a chart, ApplyToChart reports false rather than writing anywhere.
        QVERIFY(!Dialog->ApplyToChart());
        QVERIFY(Prompt.Texts.isEmpty());
    }

    // QCustomPlot's removeGraph deletes the graph, so the dialog's guarded Series pointer goes
    // null. OK must still apply the graph page.
    void RemovedSeriesIsLeftAlone() {
        Open(csSleepFirst);
        QCOMPARE(Dialog->Series.data(), Window->Graphs[0]);
        Window->Chart->removeGraph(Window->Graphs[0]);
        QVERIFY(Dialog->Series.isNull());
        Dialog->GraphTitleEdit->setText("Still applied");
        Dialog->OKButton->click();
        QCOMPARE(TChartStyle::Title(Window->Chart, false)->text(), QString("Still applied"));
    }

    // A second OpenFor retargets the dialog: Chart and ChartSource follow the new window, and the
    // old window's later destruction is ignored.
    void AnotherChartTakesOver() {
        Open(csSleepFirst);
        auto second = std::make_unique<TFakeChartWindow>(csFFTTime);
        Dialog->OpenFor(second.get());
        QCOMPARE(Dialog->Chart.data(), second->Chart);
        QCOMPARE(Dialog->ChartSource, int(csFFTTime));
        // The first window closing no longer concerns the dialog.
        Window.reset();
        // The dialog still has the second window and its five series after the first window is
        // gone.
        QVERIFY(Dialog->HasTarget());
        QCOMPARE(Dialog->SeriesListBox->count(), 5);
        Dialog->GraphTitleEdit->setText("Second");
        Dialog->OKButton->click();
        QCOMPARE(TChartStyle::Title(second->Chart, false)->text(), QString("Second"));
    }

    // With KORVALIN_SHOTS set, pictures of the dialog for a person to look at.
    void Screenshot() {
        // The variable's value is the directory the pictures are saved in.
        const QByteArray shots = qgetenv("KORVALIN_SHOTS");
        if (shots.isEmpty()) QSKIP("KORVALIN_SHOTS not set");
        Open(csSleepFirst);
        // Waits until the dialog is on screen so grab() captures painted controls.
        QVERIFY(QTest::qWaitForWindowExposed(Dialog.get()));
        const QString dir = QString::fromLocal8Bit(shots);
        for (int page = 0; page < 3; ++page) {
            Dialog->Pages->setCurrentIndex(page);
            // Lets the page change paint before it is grabbed.
            QCoreApplication::processEvents();
            // Files are named from the lowercased tab text: plot_config_graph.png,
            // plot_config_axis.png and plot_config_series.png.
            QVERIFY(Dialog->grab().save(QString("%1/plot_config_%2.png").arg(dir, Dialog->Pages->tabText(page).toLower())));
        }
    }
};

// QTEST_MAIN creates the application object that widgets need and runs every private slot as a
// test. The moc include is needed because a Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(PlotConfigTest)
#include "PlotConfigTest.moc"
