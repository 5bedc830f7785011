// Developer pictures of the main window, the Record window's tabs and the
// live pages during a simulated recording. Runs only when
// KORVALIN_SHOTS_DIR names a folder (e.g. under xvfb-run); skipped otherwise.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

#include "../core/common/ScriptedPrompt.h"
#include "../core/common/TempDir.h"
#include "app/AboutUnit.h"
#include "app/MainUnit.h"
#include "common/Clock.h"
#include "recording/DaqConfigurationPage.h"
#include "recording/DaqExperimentPage.h"
#include "recording/DaqUnit.h"
#include "recording/LiveDisplay.h"

using namespace korvalin;
using namespace korvalin::test;

class RecordWindowShots : public QObject {
    Q_OBJECT
private:
    // Folder named by KORVALIN_SHOTS_DIR; every picture is written into it.
    QString Dir;
    // Pending events are processed before grabbing so queued layout and paint work shows in the
    // picture; a false return means the image could not be written, and the callers' QVERIFY fails
    // on it.
    bool Save(QWidget* w, const QString& name) {
        QCoreApplication::processEvents();
        return w->grab().save(Dir + "/" + name);
    }
    // Time moves in 100 ms ticks with one acquisition step after each, so the recording sees every
    // tick; a span that is not a multiple of 100 rounds up, e.g. 150 ms gives two ticks, 200 ms.
    void Advance(TManualClock& clock, TDaqForm* daq, int ms) {
        for (int t = 0; t < ms; t += 100) {
            clock.Advance(100);
            daq->StepAcquisition();
        }
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() {
        Dir = qEnvironmentVariable("KORVALIN_SHOTS_DIR");
        // Skipping in initTestCase skips every test function in this class, so without the
        // variable nothing is grabbed or written.
        if (Dir.isEmpty()) QSKIP("KORVALIN_SHOTS_DIR is not set");
        QDir().mkpath(Dir);
    }

    void Pictures() {
        TTempDir data;
        TScriptedPrompt prompt;
        // The manual clock moves only through Advance, so the recording's timing, and what the
        // pictures show of it, does not depend on real time.
        TManualClock clock(EncodeDate(2026, 12, 12) + EncodeTime(9, 0, 0));
        TMainForm form;
        form.RecordContext().Prompt = &prompt;
        form.RecordContext().Clock = &clock;
        form.resize(1600, 1000);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Waits up to 4 s for the main window's title before the first picture.
        QTRY_COMPARE_WITH_TIMEOUT(form.windowTitle(), QString("Korvalin"), 4000);
        QVERIFY(Save(&form, "main-window.png"));
        form.AboutClick();
        QVERIFY(Save(form.AboutForm(), "about-window.png"));
        form.AboutForm()->close();

        form.RecordClick();
        TDaqForm* daq = form.RecordWindow();
        QVERIFY(daq);
        daq->ConfigurationPage()->SetSubjects(8);
        daq->ConfigurationPage()->ChannelCellClick(3);
        QVERIFY(Save(&form, "record-configuration.png"));
        daq->PageControl()->setCurrentIndex(1);
        daq->ExperimentPage()->SetFolder(QString::fromStdString(data.Path()));
        daq->ExperimentPage()->SetTimingMode(3);  // Instant
        QVERIFY(Save(&form, "record-experiment.png"));

        daq->RunButtonClick();
        QVERIFY(daq->Recording());
        Advance(clock, daq, 15000);
        QVERIFY(Save(&form, "live-8-subjects.png"));
        daq->LiveDisplay()->SetShowSEF(true);
        Advance(clock, daq, 3000);
        QVERIFY(Save(daq->LiveDisplay()->Panel(0), "live-panel-1.png"));
        daq->PageControl()->setCurrentIndex(1);
        QVERIFY(Save(&form, "record-experiment-recording.png"));
        // One Ok answer is queued before each Stop, so a question asked at Stop is answered
        // without a dialog.
        prompt.Answers = {TPromptAnswer::Ok};
        daq->StopButtonClick();
        QVERIFY(!daq->Recording());

        // A second run with 32 subjects starts only after the first has stopped.
        daq->ConfigurationPage()->SetSubjects(32);
        daq->RunButtonClick();
        Advance(clock, daq, 12000);
        QVERIFY(Save(&form, "live-32-subjects.png"));
        daq->ColumnButton(0)->click();
        Advance(clock, daq, 1000);
        QVERIFY(Save(&form, "live-32-subjects-auto.png"));
        // Each display change is followed by 1 s of acquisition so the live pages redraw before
        // the grab.
        daq->PageSpinner()->setValue(4);
        Advance(clock, daq, 1000);
        QVERIFY(Save(&form, "live-32-subjects-4-pages.png"));
        prompt.Answers = {TPromptAnswer::Ok};
        daq->StopButtonClick();
    }
};

QTEST_MAIN(RecordWindowShots)
#include "RecordWindowShots.moc"
