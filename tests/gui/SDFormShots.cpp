// Developer pictures of the protocol window's tabs, the relay panel, the
// Parameter Monitor and the State History beside a simulated deprivation
// run, and of the Record window's live panels in 2 and 4 columns: the whole
// screen, as a user sees it under a window manager. Runs only when
// KORVALIN_SHOTS_DIR names a folder (e.g. under xvfb-run with openbox);
// skipped otherwise.
#include <QGuiApplication>
#include <QMdiArea>
#include <QPushButton>
#include <QSpinBox>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

#include "../core/common/ScriptedPrompt.h"
#include "../core/common/TempDir.h"
#include "acquisition/RecordSetup.h"
#include "app/MainUnit.h"
#include "common/Clock.h"
#include "deprivation/OnlineScorePage.h"
#include "deprivation/RelayFrame.h"
#include "deprivation/SDForm.h"
#include "deprivation/SDProtocolPage.h"
#include "recording/DaqConfigurationPage.h"
#include "recording/DaqExperimentPage.h"
#include "recording/DaqUnit.h"
#include "recording/LiveDisplay.h"

using namespace korvalin;
using namespace korvalin::gui;
using namespace korvalin::test;

// Takes whole-screen developer pictures: initTestCase picks the output folder, and Pictures drives
// the main window, the Record window and the protocol window through a simulated run, saving one
// PNG per view.
class SDFormShots : public QObject {
    Q_OBJECT
private:
    // Output folder read from KORVALIN_SHOTS_DIR; when it is empty every test is skipped.
    QString Dir;
    // The 150 ms wait lets pending paints finish. Window id 0 grabs the whole primary screen, so
    // window-manager frames appear too. A failed save fails the test.
    void Screen(const QString& name) {
        QTest::qWait(150);
        QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(Dir + "/" + name + ".png"));
    }
    // Steps the manual clock and the acquisition together in 100 ms steps, so 15000 gives 150
    // steps; a remainder rounds up, so 250 gives 3. The widgets are then given a chance to
    // repaint.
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
        // Skipping in initTestCase skips every test function of this class.
        if (Dir.isEmpty()) QSKIP("KORVALIN_SHOTS_DIR is not set");
        QDir().mkpath(Dir);
    }

    // The prompt and manual clock go into the record context before the Record window is opened.
    // Timing mode 3 is marked Instant.
    void Pictures() {
        TTempDir data;
        TScriptedPrompt prompt;
        TManualClock clock(EncodeDate(2026, 12, 12) + EncodeTime(9, 0, 0));
        TMainForm form;
        form.RecordContext().Prompt = &prompt;
        form.RecordContext().Clock = &clock;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.RecordClick();
        TDaqForm* daq = form.RecordWindow();
        QVERIFY(daq);
        daq->ConfigurationPage()->SetSubjects(8);
        daq->ExperimentPage()->SetFolder(QString::fromStdString(data.Path()));
        daq->ExperimentPage()->SetTimingMode(3);  // Instant

        TSDForm* sd = form.SDForm();
        sd->show();
        QVERIFY(QTest::qWaitForWindowExposed(sd));
        TSDProtocolPage* p = sd->ProtocolPage();
        p->LatencySpinner(0)->setValue(0);
        // Latency 0 and an allowance of 0 in every block row set up the total-deprivation protocol
        // shown in the pictures.
        for (int b = 0; b < p->AllowanceGrid()->rowCount(); ++b) p->AllowanceGrid()->item(b, 2)->setText("0");
        QVERIFY(sd->ChooseProtocol(TProtocolType::TSD));
        Screen("sd-protocol");
        const QStringList tabs = {"sd-protocol", "sd-online-criteria", "sd-history", "sd-relay", "sd-digital-out"};
        // Tab 0 was already saved as "sd-protocol", so the loop starts at 1 and the names follow
        // tab indexes.
        for (int k = 1; k < 5; ++k) {
            sd->PageControl()->setCurrentIndex(k);
            Screen(tabs[k]);
        }
        // Tab 3 is the relay page; its inner tab 1 is saved as the Auto Run view.
        sd->PageControl()->setCurrentIndex(3);
        sd->RelayFrame()->findChild<QTabWidget*>()->setCurrentIndex(1);
        Screen("sd-relay-autorun");
        sd->hide();

        daq->ConfigurationPage()->TestStateButton(2)->click();  // "N"
        daq->RunButtonClick();
        QVERIFY(daq->Recording());
        // Fifteen simulated seconds are recorded before the live panels are pictured.
        Advance(clock, daq, 15000);
        daq->LiveDisplay()->SetShowSEF(true);
        // Each column layout gets two more seconds of data before its picture.
        for (int columns : {2, 4}) {
            daq->ColumnButton(columns)->click();
            Advance(clock, daq, 2000);
            Screen(QString("live-tsd-%1-columns").arg(columns));
        }
        daq->ConfigurationPage()->SDButton()->click();
        sd->PageControl()->setCurrentIndex(2);
        Advance(clock, daq, 1000);
        Screen("sd-history-run");
        sd->PageControl()->setCurrentIndex(3);
        Advance(clock, daq, 500);
        Screen("sd-relay-run");
        sd->PageControl()->setCurrentIndex(0);
        Screen("sd-protocol-run");
        sd->PageControl()->setCurrentIndex(1);
        sd->OnlineScorePage()->SubPages()->setCurrentIndex(1);
        Screen("sd-score-process-run");
        sd->OnlineScorePage()->SubPages()->setCurrentIndex(2);
        Screen("sd-monitor-run");
        sd->PageControl()->setCurrentIndex(4);
        Screen("sd-digital-out-run");
        sd->hide();
        // One Ok answer is queued for a question the stop may ask.
        prompt.Answers = {TPromptAnswer::Ok};
        daq->StopButtonClick();
    }
};

QTEST_MAIN(SDFormShots)
#include "SDFormShots.moc"
