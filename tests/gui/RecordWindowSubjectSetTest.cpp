// The Record window's subject set and the protocol in force, as a user meets
// them without ever opening the protocol window: after "Set 8" (or deleting
// subjects) a TSD run deprives the new subjects as the protocol says and
// their headers record it; online scoring runs from the run's own set-up;
// the protocol cannot be switched under a running recording; an odd count
// runs TSD with the unpaired subject stated; a click on a live panel shows
// that subject's SD history.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>
#include <cstdlib>

#include "RecordWindowRig.h"
#include "deprivation/CriteriaEditor.h"
#include "deprivation/BlockSpinBox.h"
#include "deprivation/OnlineStates.h"
#include "deprivation/RelayPanel.h"
#include "deprivation/SDForm.h"
#include "deprivation/SDProtocolPage.h"
#include "recording/FileConfig.h"
#include "recording/SubjectPanel.h"

using namespace korvalin;
using namespace korvalin::gui;
using namespace korvalin::test;

namespace {

QString StatusOf(TRecordRig& rig, int subject) { return rig.Daq->LiveDisplay()->Panel(subject)->StatusLabel()->toolTip(); }

QString Cell(QTableWidget* g, int row, int column) { return g->item(row, column) ? g->item(row, column)->text() : QString(); }

// Total deprivation through the protocol window's controls (never shown):
// from the subjects' start, no sleep allowed, for an hour.
void ChooseTsd(TSDForm* sd) {
    TSDProtocolPage* p = sd->ProtocolPage();
    for (int b = 0; b < p->AllowanceGrid()->rowCount(); ++b) p->AllowanceGrid()->item(b, 2)->setText("0");
    p->LatencySpinner(0)->setValue(0);
    p->DurationSpinner(0)->setValue(0);
    p->DurationSpinner(1)->setValue(1);
    QVERIFY(sd->ChooseProtocol(TProtocolType::TSD));
}

// A minute's run, every subject taken as asleep in NREM ("N").
void RunAsleep(TRecordRig& rig) {
    rig.Prepare(60, TRecordRig::kInstant);
    rig.Daq->ConfigurationPage()->TestStateButton(2)->click();
    rig.Daq->RunButtonClick();
    QVERIFY(rig.Daq->Recording());
}

// A new folder for the files of the next run.
void NewFolder(TRecordRig& rig, const std::string& name) {
    const QString folder = QString::fromStdString(rig.Dir.File(name));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(rig.Daq->ExperimentPage()->SetFolder(folder));
}

std::string DataFileIn(TRecordRig& rig, const std::string& folder, int subject) {
    return rig.Dir.File(folder + "/Subject" + std::to_string(subject + 1) + "-20261212.ODF");
}

}  // namespace

class RecordWindowSubjectSetTest : public QObject {
    Q_OBJECT
private slots:
    // The user's path of the report: a 4-subject TSD configuration made with
    // korvalin-cli, opened, two subjects deleted, a run, "Set 8", a run;
    // the protocol window is never opened.
    void AfterSetEightTheNewSubjectsRunTheProtocolInForce() {
        TRecordRig rig(4);
        TSDForm* sd = rig.Main->SDForm();
        const std::string config = rig.Dir.File("tsd4.cfg");
        QVERIFY(rig.Daq->SaveConfigFile(config));
        const std::string command = std::string(KORVALIN_CLI) + " protocol '" + config +
                                    "' --type tsd --block-minutes 60 --control-window-minutes 60 --allowance 0"
                                    " --latency 0:0:0 --duration 0:0:5 > /dev/null";
        QCOMPARE(std::system(command.c_str()), 0);
        QVERIFY(rig.Daq->LoadConfigFile(config));
        rig.Daq->ConfigurationPage()->DeleteSubjectClick();
        rig.Daq->ConfigurationPage()->DeleteSubjectClick();
        QCOMPARE(rig.Setup().SubjectCount(), 2);
        NewFolder(rig, "first");
        rig.Prepare(30, TRecordRig::kInstant);
        rig.Daq->ConfigurationPage()->TestStateButton(2)->click();  // "N": asleep
        rig.Daq->RunButtonClick();
        QVERIFY(rig.Daq->Recording());
        rig.Advance(12000);
        // The two that are left run as the protocol says.
        QVERIFY(rig.Setup().Subjects()[0].RotationCount > 0);
        QVERIFY2(StatusOf(rig, 1).contains("Control (Match with Subject1)"), qPrintable(StatusOf(rig, 1)));
        rig.Daq->StopButtonClick();

        rig.Daq->ConfigurationPage()->SetSubjects(8);  // "Set 8"
        // The change of the subject set itself gives every subject the protocol.
        for (int i = 0; i < 8; ++i) {
            const TFileInfor& info = rig.Setup().Subjects()[static_cast<std::size_t>(i)].Info;
            QCOMPARE(info.SDRole, i % 2 == 0 ? 1 : 0);
            QCOMPARE(info.PairedSubject, i % 2 == 0 ? i + 1 : i - 1);
            QCOMPARE(info.SDBlockSeconds, 3600);
        }
        QCOMPARE(rig.Setup().Config().SDMode, 1);
        QCOMPARE(sd->ProtocolPage()->SubjectGrid()->rowCount(), 8);
        // And the run applies it again, whatever the subjects hold: one of
        // them as a subject no window has touched.
        TFileInfor& untouched = rig.Setup().Subjects()[4].Info;
        untouched.SDRole = 0;
        untouched.PairedSubject = 0;
        untouched.SDBlockSeconds = untouched.SDBlockSeconds2 = 7200;
        untouched.SleepAllowance.fill(60.0f);
        NewFolder(rig, "second");
        rig.Prepare(60, TRecordRig::kInstant);
        rig.Daq->ConfigurationPage()->TestStateButton(2)->click();
        rig.Daq->RunButtonClick();
        QVERIFY(rig.Daq->Recording());
        rig.Advance(21000);
        QVERIFY(!sd->isVisible());
        const auto& subjects = rig.Setup().Subjects();
        QCOMPARE(rig.Setup().Config().SDMode, 1);
        for (int i = 0; i < 8; ++i) {
            const TFileInfor& info = subjects[static_cast<std::size_t>(i)].Info;
            const int role = i % 2 == 0 ? 1 : 0, partner = i % 2 == 0 ? i + 1 : i - 1;
            QCOMPARE(info.SDRole, role);
            QCOMPARE(info.PairedSubject, partner);
            const QString head = QString("Subject%1 On   ").arg(i + 1);
            const QString tail = role == 1 ? QString("   NREMS   SD Animal (Match with Subject%1)").arg(partner + 1)
                                           : QString("   NREMS   Control (Match with Subject%1)").arg(partner + 1);
            QVERIFY2(StatusOf(rig, i).startsWith(head) && StatusOf(rig, i).contains(tail), qPrintable(StatusOf(rig, i)));
            // Deprived from the start: the SD animals turn.
            if (role == 1) QVERIFY2(subjects[static_cast<std::size_t>(i)].RotationCount > 0, qPrintable(head));
        }
        rig.Daq->StopButtonClick();

        // The headers of the second run record that protocol, for every subject.
        for (int i = 0; i < 8; ++i) {
            TRecordingConfig header;
            TFileConfig file;
            QVERIFY(OpenRecording(DataFileIn(rig, "second", i), header, file).Ok);
            QCOMPARE(header.SDMode, 1);
            QCOMPARE(file.Info.SDRole, i % 2 == 0 ? 1 : 0);
            QCOMPARE(file.Info.PairedSubject, i % 2 == 0 ? i + 1 : i - 1);
            QCOMPARE(file.Info.SDBlockSeconds, 3600);
            QCOMPARE(file.Info.ControlWindowSeconds, 3600);
            QCOMPARE(file.Info.SDStartSecond, 0);
            QCOMPARE(file.Info.SDEndSecond, 300);
            QCOMPARE(file.Info.SleepAllowanceMode, 1);
            for (int b = 0; b < 24; ++b) QCOMPARE(file.Info.SleepAllowance[static_cast<std::size_t>(b)], 0.0f);
        }
        // The protocol window, opened now, shows what ran.
        QTest::mouseClick(rig.Daq->ConfigurationPage()->SDButton(), Qt::LeftButton);
        TSDProtocolPage* page = sd->ProtocolPage();
        QCOMPARE(page->SubjectGrid()->rowCount(), 8);
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(Cell(page->SubjectGrid(), i, 2).toInt(), subjects[static_cast<std::size_t>(i)].Info.SDRole);
            QCOMPARE(Cell(page->SubjectGrid(), i, 3).toInt(), subjects[static_cast<std::size_t>(i)].Info.PairedSubject + 1);
        }
        QVERIFY(page->TypeButton(TProtocolType::TSD)->isChecked());
        QCOMPARE(page->BlockSpinner()->value(), 60);
    }

    // Online scoring needs no window: after "Set 8" the run scores its
    // subjects from its own set-up (the simulated animals are awake or
    // asleep, never without signal), also when the subjects reach the run
    // without criteria.
    void OnlineScoringIsSetUpByTheRun_data() {
        QTest::addColumn<bool>("criteriaWiped");
        QTest::newRow("after Set 8") << false;
        QTest::newRow("subjects without criteria") << true;
    }
    void OnlineScoringIsSetUpByTheRun() {
        QFETCH(bool, criteriaWiped);
        TRecordRig rig(32);
        rig.Daq->ConfigurationPage()->SetSubjects(8);
        if (criteriaWiped)
            for (auto& s : rig.Setup().Subjects()) {
                s.AutoScores = {};
                QVERIFY(!TCriteriaEditor::HasCriteria(s));
            }
        rig.Prepare(60, TRecordRig::kInstant);
        rig.Daq->RunButtonClick();
        QVERIFY(rig.Daq->Recording());
        rig.Advance(20000);
        QVERIFY(!rig.Main->SDForm()->isVisible());
        for (int i = 0; i < 8; ++i) {
            QVERIFY2(rig.Setup().Subjects()[static_cast<std::size_t>(i)].OnlineState != kOnlineNoSignal,
                     qPrintable(StatusOf(rig, i)));
            QVERIFY2(!StatusOf(rig, i).endsWith("No Signal"), qPrintable(StatusOf(rig, i)));
        }
        rig.Daq->StopButtonClick();
    }

    // What the headers record cannot change under the run that wrote them:
    // the protocol choice and the Digital Out settings are locked from Run
    // to Stop, and refused by the protocol itself; what the control reads
    // every second stays open.
    void TheProtocolCannotBeSwitchedUnderARun() {
        TRecordRig rig(4);
        TSDForm* sd = rig.Main->SDForm();
        ChooseTsd(sd);
        RunAsleep(rig);
        rig.Advance(5000);
        TSDProtocolPage* page = sd->ProtocolPage();
        for (int k = 0; k < 8; ++k)
            QVERIFY2(!page->TypeButton(static_cast<TProtocolType>(k))->isEnabled(),
                     qPrintable(page->TypeButton(static_cast<TProtocolType>(k))->text()));
        for (QWidget* w : std::initializer_list<QWidget*>{sd->Mode1Button(), sd->Mode2Button(), sd->PulseSpinner(),
                                                          sd->TimeOutSpinner(), sd->SetButton()})
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        for (QWidget* w : std::initializer_list<QWidget*>{page->MotorLengthSpinner(), page->DirectionBox()})
            QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
        // A click on a locked radio does nothing; a choice reaching the
        // protocol all the same is refused, and nothing changes.
        QTest::mouseClick(page->TypeButton(TProtocolType::NoSD), Qt::LeftButton);
        for (TProtocolType t : {TProtocolType::NoSD, TProtocolType::NREMSStim}) {
            const TResult r = sd->Commands().Choose(t);
            QVERIFY(!r);
            QCOMPARE(r.Message, std::string("The protocol cannot change while recording."));
        }
        QCOMPARE(sd->Protocol().Type, TProtocolType::TSD);
        QVERIFY(page->TypeButton(TProtocolType::TSD)->isChecked());
        QCOMPARE(rig.Setup().Config().SDMode, 1);
        QCOMPARE(sd->Relay().Mode, TRelayMode::SDTrigger);
        QVERIFY(!rig.Daq->StimulationOn());
        const int rotations = rig.Setup().Subjects()[0].RotationCount;
        rig.Advance(6000);
        QVERIFY(rig.Setup().Subjects()[0].RotationCount > rotations);  // still deprived
        rig.Daq->StopButtonClick();
        for (int k = 0; k < 8; ++k) QVERIFY(page->TypeButton(static_cast<TProtocolType>(k))->isEnabled());
        QVERIFY(sd->Mode1Button()->isEnabled());
        QVERIFY(sd->ChooseProtocol(TProtocolType::NoSD));
        QCOMPARE(rig.Setup().Config().SDMode, 0);
    }

    // Three subjects: the default pairs name no fourth, TSD can be chosen,
    // the window says what becomes of the third, and the run does it.
    void ThreeSubjectsRunTSDWithTheUnpairedOneStated_data() {
        QTest::addColumn<int>("role");  // the third subject's role
        QTest::addColumn<QString>("note");
        QTest::newRow("SD animal") << 1
                                   << "Subject3 has no partner: it is deprived as an SD animal, and no control follows "
                                      "its rotations.";
        QTest::newRow("control") << 0 << "Subject3 has no partner: as a control with no SD animal to follow, it is never rotated.";
    }
    void ThreeSubjectsRunTSDWithTheUnpairedOneStated() {
        QFETCH(int, role);
        QFETCH(QString, note);
        TRecordRig rig(4);
        TSDForm* sd = rig.Main->SDForm();
        ChooseTsd(sd);
        rig.Daq->ConfigurationPage()->DeleteSubjectClick();  // from four to three, TSD in force
        TSDProtocolPage* page = sd->ProtocolPage();
        QCOMPARE(page->SubjectGrid()->rowCount(), 3);
        QCOMPARE(Cell(page->SubjectGrid(), 2, 3), QString("none"));
        QCOMPARE(rig.Setup().Subjects()[2].Info.PairedSubject, kNoPartner);
        QVERIFY(sd->ChooseProtocol(TProtocolType::TSD));  // clicked again: still allowed
        QCOMPARE(Cell(page->SubjectGrid(), 2, 3), QString("none"));
        page->SubjectGrid()->item(2, 2)->setText(QString::number(role));
        QVERIFY(sd->Update());
        QCOMPARE(page->PairNoteLabel()->text(), note);
        QVERIFY(!page->PairNoteLabel()->isHidden());
        QCOMPARE(rig.Setup().Subjects()[2].Info.SDRole, role);

        RunAsleep(rig);
        rig.Advance(21000);
        const auto& subjects = rig.Setup().Subjects();
        QVERIFY(subjects[0].RotationCount > 0);
        QCOMPARE(subjects[2].RotationCount > 0, role == 1);
        QVERIFY2(StatusOf(rig, 2).contains(role == 1 ? "SD Animal (No partner)" : "Control (No partner)"),
                 qPrintable(StatusOf(rig, 2)));
        rig.Daq->StopButtonClick();
        // Back to four: the note goes, every default pair names a subject.
        rig.Daq->ConfigurationPage()->AddSubjectClick();
        QCOMPARE(Cell(page->SubjectGrid(), 3, 3), QString("3"));
        QVERIFY(page->PairNoteLabel()->isHidden());
    }

    // Nine subjects under TSD: the window says, before the run, that the ninth
    // has no motor (not that it is deprived), and the run rotates it never.
    void ASubjectPastTheMotorsIsNotCalledDeprived() {
        TRecordRig rig(8);
        TSDForm* sd = rig.Main->SDForm();
        ChooseTsd(sd);
        rig.Daq->ConfigurationPage()->AddSubjectClick();
        TSDProtocolPage* page = sd->ProtocolPage();
        QCOMPARE(page->SubjectGrid()->rowCount(), 9);
        QCOMPARE(page->PairNoteLabel()->text(),
                 QString("Subject9 has no partner.\nMotors exist for subjects 1 to 8 only: subject 9 is not rotated."));
        QVERIFY(!page->PairNoteLabel()->isHidden());
        RunAsleep(rig);
        rig.Advance(21000);
        QVERIFY(rig.Notices.contains("Motors exist for subjects 1 to 8 only: subject 9 is not rotated."));
        QVERIFY(rig.Setup().Subjects()[0].RotationCount > 0);
        QCOMPARE(rig.Setup().Subjects()[8].RotationCount, 0);
        rig.Daq->StopButtonClick();
    }

    // A click on a subject's traces (or its buttons) during a run shows that
    // subject's SD history in the protocol window's State History.
    void APanelClickShowsThatSubjectsHistory() {
        TRecordRig rig(4);
        TSDForm* sd = rig.Main->SDForm();
        ChooseTsd(sd);
        RunAsleep(rig);
        rig.Advance(11000);
        const auto& subjects = rig.Setup().Subjects();
        QVERIFY(subjects[2].RotationCount > 0);
        QVERIFY(subjects[2].RotationCount != subjects[0].RotationCount || subjects[1].RotationCount == 0);
        TSubjectPanel* panel = rig.Daq->LiveDisplay()->Panel(2);
        QTest::mouseClick(panel->Image(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(rig.Setup().CurrentSubject(), 2);
        QCOMPARE(sd->HistorySubjectSpinner()->value(), 3);
        QCOMPARE(sd->SubjectText()->text(), QString("Subject 3"));
        QCOMPARE(Cell(sd->StateGrid(), 0, 9).toInt(), subjects[2].Days[0].Blocks[0].Rotations);
        // The control next to it: no rotations yet, and the grid says so.
        QTest::mouseClick(rig.Daq->LiveDisplay()->Panel(1)->Image(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(sd->HistorySubjectSpinner()->value(), 2);
        QCOMPARE(Cell(sd->StateGrid(), 0, 9).toInt(), subjects[1].Days[0].Blocks[0].Rotations);
        // It stays on that subject as the run goes on.
        rig.Advance(2000);
        QCOMPARE(sd->HistorySubjectSpinner()->value(), 2);
        rig.Daq->StopButtonClick();
    }
};

QTEST_MAIN(RecordWindowSubjectSetTest)
#include "RecordWindowSubjectSetTest.moc"
