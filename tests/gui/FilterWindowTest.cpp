// The FIR filter designer, opened from the main window's "Filter" tool
// button: defaults, designs, the zero-gain refusal and both tests.
#include <qcustomplot.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>
#include <cmath>

#include "../core/common/ScriptedPrompt.h"
#include "analyses/FilterUnit.h"
#include "analyses/FirDesign.h"
#include "app/MainUnit.h"

using namespace korvalin;
using namespace korvalin::test;

class FilterWindowTest : public QObject {
    Q_OBJECT
private slots:
    void OpensFromTheToolButton() {
        TMainForm main;
        TFilterForm* form = main.FilterForm();
        QVERIFY(form != nullptr);
        QVERIFY(!form->isVisible());
        QAction* filter = main.findChild<QAction*>("FilterAction");
        QVERIFY(filter && filter->isEnabled());
        filter->trigger();
        QVERIFY(form->isVisible());
        QCOMPARE(form->windowTitle(), QString("Filter"));
    }

    void DefaultsDesignAQuarterRateLowPass() {
        TScriptedPrompt prompt;
        TFilterForm form(nullptr, prompt);
        QCOMPARE(form.SamplingRateUpDown()->value(), 128);
        QCOMPARE(form.FilterLengthUpDown()->value(), 21);
        QCOMPARE(form.LowCutStaticText()->text(), QString("0"));
        QCOMPARE(form.HighCutStaticText()->text(), QString("32"));
        QCOMPARE(form.HighCutTrackBar()->maximum(), 64);
        QCOMPARE(form.FilterCoefficientListBox()->count(), 21);
        double sum = 0;
        for (double c : form.Coefficients()) sum += c;
        QVERIFY(std::fabs(sum - 1) < 1e-12);
        // "%10.8f": the centre tap 0.49909946 of the scipy design.
        QCOMPARE(form.FilterCoefficientListBox()->item(10)->text(), QString("0.49909946"));
        QCOMPARE(form.FilterCoefficientListBox()->item(0)->text(), QString("0.00000000"));
        QCOMPARE(form.Pages()->tabText(0), QString("FIR Filter"));
        QCOMPARE(form.Pages()->tabText(1), QString("Test FIR Filter"));
        // "Save" has nothing to do: disabled, and it says why.
        auto* save = form.findChild<QPushButton*>("SaveButton");
        QVERIFY(save && !save->isEnabled());
        QVERIFY(save->toolTip().contains("not offered"));
        // The window is always Hamming: "Window Type" shows it and offers no
        // other choice, and says why.
        QComboBox* window = form.WindowComboBox();
        QCOMPARE(window->count(), 1);
        QCOMPARE(window->currentText(), QString("Hamming"));
        QVERIFY(!window->isEnabled());
        QVERIFY(window->toolTip().contains("always designed with a Hamming window"));
    }

    // A typed sampling rate applies when it is finished: typing 500 passes
    // through 5 and 50 without clamping High Cut (32 Hz) to them.
    void TypedRateAppliesWhenFinished() {
        TScriptedPrompt prompt;
        TFilterForm form(nullptr, prompt);
        QSpinBox* rate = form.SamplingRateUpDown();
        rate->selectAll();
        QTest::keyClicks(rate, "500");
        QCOMPARE(form.HighCutTrackBar()->maximum(), 64);
        QCOMPARE(form.HighCutStaticText()->text(), QString("32"));
        QTest::keyClick(rate, Qt::Key_Return);
        QCOMPARE(rate->value(), 500);
        QCOMPARE(form.HighCutTrackBar()->maximum(), 250);
        QCOMPARE(form.LowCutTrackBar()->maximum(), 250);
        QCOMPARE(form.HighCutStaticText()->text(), QString("32"));
        QCOMPARE(form.HighCutTrackBar()->value(), 32);
        // The arrows still apply at once.
        QTest::keyClick(rate, Qt::Key_Up);
        QCOMPARE(form.HighCutTrackBar()->maximum(), 250);  // 501 / 2
    }

    void DesignsFromTheTextsAndAnEvenLength() {
        TScriptedPrompt prompt;
        TFilterForm form(nullptr, prompt);
        form.LowCutStaticText()->setText("10");
        form.HighCutStaticText()->setText("20");
        form.FilterLengthUpDown()->setValue(20);
        form.Calculate();
        QCOMPARE(form.FilterLength(), 20);
        QCOMPARE(form.Coefficients().size(), std::size_t{21});
        QCOMPARE(form.FilterCoefficientListBox()->item(10)->text(), QString("0.15625000"));
        // Cut-off texts follow only a track bar the user moves.
        form.LowCutTrackBar()->setValue(5);
        QCOMPARE(form.LowCutStaticText()->text(), QString("10"));
        // The rate halves: the track bars' maxima follow; a text above the
        // new half rate follows its track bar down.
        form.SamplingRateUpDown()->setValue(30);
        QCOMPARE(form.HighCutTrackBar()->maximum(), 15);
        QCOMPARE(form.HighCutStaticText()->text(), QString("15"));
        QCOMPARE(form.LowCutStaticText()->text(), QString("10"));
    }

    // Low 0 and high 0: no filter (never NaN coefficients) and a message.
    void ZeroGainIsRefused() {
        TScriptedPrompt prompt;
        TFilterForm form(nullptr, prompt);
        form.HighCutStaticText()->setText("0");
        form.Calculate();
        QCOMPARE(form.FilterCoefficientListBox()->count(), 0);
        QVERIFY(form.Coefficients().empty());
        QCOMPARE(prompt.Asked.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(prompt.Asked[0].Title), QString("Error Message"));
        QCOMPARE(QString::fromStdString(prompt.Asked[0].Text), QString(TFirDesign::ZeroGainText()));
        form.WaveTest();  // no filter: the output is silent, nothing breaks
        QCOMPARE(form.TestOutput().size(), std::size_t{1000});
        QCOMPARE(form.TestOutput()[500], 0.0);
    }

    void PulseAndWaveTests() {
        TScriptedPrompt prompt;
        TFilterForm form(nullptr, prompt);
        form.PulseTest();
        const auto& c = form.Coefficients();
        QCOMPARE(form.TestOutput().size(), std::size_t{200});
        for (std::size_t k = 0; k < c.size(); ++k) QCOMPARE(form.TestOutput()[100 + k], c[c.size() - 1 - k]);
        QCOMPARE(form.Chart1()->graph(1)->data()->size(), 200);
        QCOMPARE(form.Chart1()->graph(1)->data()->at(100)->value, c.back() - 1);
        QCOMPARE(form.Chart1()->graph(0)->name(), QString("Original Signal"));
        QCOMPARE(form.Chart1()->graph(1)->name(), QString("Filtered Signal"));
        form.WaveTest();
        QCOMPARE(form.Chart1()->graph(0)->data()->size(), 1000);
        QCOMPARE(form.Chart1()->graph(0)->data()->at(0)->value, form.TestInput()[0] + 2.5);
        QCOMPARE(form.Chart1()->graph(1)->data()->at(0)->value, form.TestOutput()[0] - 2.5);
    }

    void Shots() {
        const QString dir = qEnvironmentVariable("KORVALIN_SHOTS_DIR");
        if (dir.isEmpty()) QSKIP("KORVALIN_SHOTS_DIR is not set");
        TScriptedPrompt prompt;
        TFilterForm form(nullptr, prompt);
        form.resize(1024, 700);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.grab().save(dir + "/filter_1024x700.png"));
        form.WaveTest();
        form.Pages()->setCurrentIndex(1);
        QVERIFY(form.grab().save(dir + "/filter_wave_1024x700.png"));
        form.showMaximized();
        QTest::qWait(50);
        QVERIFY(form.grab().save(dir + "/filter_wave_maximised.png"));
    }
};

QTEST_MAIN(FilterWindowTest)
#include "FilterWindowTest.moc"
