// The Record window as a user goes through it: a recording that ends by
// itself leaves the window ready for the next Run, the start the picker shows
// is the one waited for, the grid shows the start day as a date, the channel
// name takes no more than its file field holds, and an edited set-up is not
// replaced without a question.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimeEdit>

#include "RecordWindowRig.h"
#include "app/TimerUnit.h"
#include "widgets/FileDialog.h"

using namespace korvalin;
using namespace korvalin::gui;
using namespace korvalin::test;

namespace {

// The notice each finished run adds; the first test counts it to show that each run adds exactly
// one.
const QString kFinished = "Recording has finished.";

}  // namespace

class RecordWindowUsageTest : public QObject {
    Q_OBJECT
private slots:
    // Two subjects run for 20 s with an instant start, twice over, and the window must return to
    // its idle state both times.
    void TheWindowIsIdleOnceEverySubjectHasFinishedAndRunsAgain() {
        TRecordRig rig(2);
        rig.Prepare(20, TRecordRig::kInstant);
        for (int run = 1; run <= 2; ++run) {
            // Only one answer is scripted because each Run raises at most one question here.
            rig.Prompt.Answers = {TPromptAnswer::Ok};  // the second run overwrites the first
            rig.Daq->RunButton()->click();
            QVERIFY(rig.Daq->Recording());
            QVERIFY(!rig.Daq->RunButton()->isEnabled());
            // 20000 ms is the full 20 s, the same length the status label later shows as 0:0:20.
            rig.Advance(20000);
            QVERIFY(rig.Daq->Recording());  // the files close three seconds after the last block
            // After 23500 ms in all, the three-second close has passed with half a second to
            // spare.
            rig.Advance(3500);
            // The count equals the run number, so a second run that repeated or skipped the notice
            // would fail here.
            QCOMPARE(rig.Notices.count(kFinished), run);
            QVERIFY(!rig.Daq->Recording());
            QCOMPARE(rig.Engine().State(), TEngineState::Idle);
            QVERIFY(rig.Daq->RunButton()->isEnabled());
            QVERIFY(rig.Daq->CalButton()->isEnabled());
            QVERIFY(!rig.Daq->StopButton()->isEnabled());
            QVERIFY(rig.Daq->ConfigurationPage()->isEnabled());
            QVERIFY(rig.Daq->ExperimentPage()->isEnabled());
            QVERIFY(!rig.Main->TimerForm()->DaqTimer()->isActive());
            QCOMPARE(rig.Daq->LiveDisplay()->Panel(1)->StatusLabel()->text(), QString("Subject2 Finished   0 day 0:0:20"));
        }
        // Neither run, ending by itself, asked whether to turn the recording off.
        QCOMPARE(rig.CountAsked("Recording has not finished. Turn Off?"), 0);
    }

    void RunWaitsForTheStartThePickerShowsAndTheGridShowsItsDay() {
        TRecordRig rig(2);  // the clock shows 2026-12-12 09:00:00, a Saturday
        rig.Prepare(20, TRecordRig::kSynchronized);
        auto* page = rig.Daq->ExperimentPage();
        // The time is set on the picker without any confirming step, so Run must read the value
        // the picker shows.
        page->StartTimePicker()->setTime(QTime(9, 5, 0));  // no "OK"
        rig.Daq->RunButtonClick();
        QVERIFY(rig.Daq->Recording());
        // On failure, the message reports the first question that was asked.
        QVERIFY2(rig.Prompt.Asked.empty(), rig.Prompt.Asked.empty() ? "" : rig.Prompt.Asked[0].Text.c_str());  // nothing has passed
        QCOMPARE(rig.Daq->LiveDisplay()->Panel(0)->StatusLabel()->text(), QString("Subject1 Waiting for 09:05:00"));
        QCOMPARE(page->SubjectSG()->item(1, 5)->text(), QString("09:05:00"));
        QCOMPARE(page->SubjectSG()->horizontalHeaderItem(8)->text(), QString("Start Day"));
        QCOMPARE(page->SubjectSG()->item(1, 8)->text(), QString("Sat 2026-12-12"));
        // 299500 ms is half a second before 09:05:00, and the next 1000 ms lands half a second
        // after it, which keeps both checks clear of the exact boundary.
        rig.Advance(5 * 60 * 1000 - 500);
        QCOMPARE(rig.Engine().Phase(0), TSubjectPhase::Waiting);
        rig.Advance(1000);
        QCOMPARE(rig.Engine().Phase(0), TSubjectPhase::Recording);
        // Stopping asks a question, and OK lets the recording end before the rig is destroyed.
        rig.Prompt.Answers = {TPromptAnswer::Ok};
        rig.Daq->StopButtonClick();
    }

    void TheChannelNameTakesFifteenBytes() {
        TRecordRig rig(2);
        QLineEdit* name = rig.Daq->ConfigurationPage()->NameEdit();
        name->clear();
        // Typing stops being accepted after 15 characters, so the last two letters are dropped.
        QTest::keyClicks(name, "FrontalCortexLeft");  // 17 letters
        QCOMPARE(name->text(), QString("FrontalCortexLe"));
        // Letters of two bytes: seven fit.
        name->clear();
        // "Ä" takes two bytes in UTF-8: seven of them make 14 bytes, and an eighth would make 16.
        QTest::keyClicks(name, QString::fromUtf8("ÄÄÄÄÄÄÄÄÄÄ"));
        QCOMPARE(name->text(), QString::fromUtf8("ÄÄÄÄÄÄÄ"));
        QVERIFY(rig.Daq->ConfigurationPage()->SetThisChannelClick());
        // The cut name is the one stored in the first subject's first channel.
        QCOMPARE(QString::fromStdString(rig.Setup().Subjects()[0].ADChannels[0].Name.Str()), QString::fromUtf8("ÄÄÄÄÄÄÄ"));
    }

    void AnEditedSetUpIsReplacedOnlyAfterAQuestion() {
        TRecordRig rig(8);
        const QString four = QString::fromStdString(rig.Dir.File("four.cfg"));
        // The four-subject set-up is saved and then edited, so it differs from every file on disk.
        rig.Daq->ConfigurationPage()->SetSubjects(4);
        QVERIFY(rig.Daq->SaveConfigFile(four.toStdString()));
        QVERIFY(rig.Daq->ExperimentPage()->EditGridName(0, "Rat7"));
        const std::string question = "The set-up has been changed and not saved. Replace it with ";
        // Both routes, the Set8 button and File Open, must ask before replacing the set-up, and
        // Cancel must leave it untouched.
        for (bool open : {false, true}) {
            rig.Prompt.Answers = {TPromptAnswer::Cancel};
            const std::size_t asked = rig.Prompt.Asked.size();
            if (open) {
                rig.Main->OpenDialog().ScriptNextPath(four);
                rig.Main->FileOpen();
            } else {
                rig.Daq->findChild<QPushButton*>("Set8Button")->click();
            }
            QCOMPARE(rig.Prompt.Asked.size(), asked + 1);
            QCOMPARE(rig.Prompt.Asked.back().Title, std::string("Message"));
            // An rfind from position 0 that returns 0 means the text starts with the question.
            QCOMPARE(rig.Prompt.Asked.back().Text.rfind(question, 0), std::size_t(0));
            QCOMPARE(rig.Setup().SubjectCount(), 4);
            QCOMPARE(rig.Daq->ExperimentPage()->SubjectSG()->item(0, 1)->text(), QString("Rat7"));
        }
        // With OK, the eight-subject set-up replaces the edited one, its panels and its default
        // names.
        rig.Prompt.Answers = {TPromptAnswer::Ok};
        rig.Daq->findChild<QPushButton*>("Set8Button")->click();
        QCOMPARE(rig.Setup().SubjectCount(), 8);
        QCOMPARE(rig.Daq->LiveDisplay()->PanelCount(), 8);
        QCOMPARE(rig.Daq->ExperimentPage()->SubjectSG()->item(0, 1)->text(), QString("Subject1"));
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test; the moc include is
// needed because Q_OBJECT appears in a .cpp file.
QTEST_MAIN(RecordWindowUsageTest)
#include "RecordWindowUsageTest.moc"
