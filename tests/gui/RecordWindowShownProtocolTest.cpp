// What the protocol window shows is what a run does and what its headers
// record: pair and allowance cells entered without "OK" are applied at Run
// or the user is asked; subjects past the relay board's motors are shown
// and recorded as not rotated; a run without deprivation records none of an
// earlier run's roles, pairs, allowances or window; and a protocol that
// cannot be applied stops Run before anything is written.
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>
#include <filesystem>

#include "RecordWindowRig.h"
#include "deprivation/SDForm.h"
#include "deprivation/SDProtocolPage.h"
#include "recording/FileConfig.h"
#include "recording/SubjectPanel.h"
#include "simulation/SimulatedBoard.h"

using namespace korvalin;
using namespace korvalin::gui;
using namespace korvalin::test;

namespace {

TFileConfig Header(const std::string& path, TRecordingConfig* config = nullptr) {
    TRecordingConfig c;
    TFileConfig f;
    const TResult r = OpenRecording(path, c, f);
    if (!r) qWarning("%s", r.Message.c_str());
    if (config) *config = c;
    return f;
}

const char* const kUnapplied = "The protocol window shows changes that were not applied with \"OK\"";

}  // namespace

class RecordWindowShownProtocolTest : public QObject {
    Q_OBJECT
private slots:
    // The user's path: TSD, "Add Subject", the roles of the first pair
    // swapped in the grid (or an allowance entered) and no "OK", Run. The
    // question names what is not applied; Yes runs it, No runs the
    // protocol in force and shows it again, Cancel runs nothing.
    void EditsNotAppliedAreAskedAboutAtRun_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("answer");
        for (const char* edit : {"pairs", "allowance"}) {
            QTest::newRow(qPrintable(QString("%1, Yes").arg(edit))) << edit << int(TPromptAnswer::Yes);
            QTest::newRow(qPrintable(QString("%1, No").arg(edit))) << edit << int(TPromptAnswer::No);
            QTest::newRow(qPrintable(QString("%1, Cancel").arg(edit))) << edit << int(TPromptAnswer::Cancel);
        }
    }
    void EditsNotAppliedAreAskedAboutAtRun() {
        QFETCH(QString, edit);
        QFETCH(int, answer);
        const bool pairs = edit == "pairs";
        TRecordRig rig(8);
        TSDForm* sd = rig.Main->SDForm();
        // Pairs: no sleep allowed, so that the SD animal turns at once.
        QVERIFY(rig.ChooseFromStart(TProtocolType::TSD, pairs ? "0" : QString()));
        rig.Daq->ConfigurationPage()->AddSubjectClick();
        TSDProtocolPage* page = sd->ProtocolPage();
        QCOMPARE(page->SubjectGrid()->rowCount(), 9);
        if (pairs) {
            page->SubjectGrid()->item(0, 2)->setText("0");
            page->SubjectGrid()->item(1, 2)->setText("1");
        } else {
            QCOMPARE(GridText(page->AllowanceGrid(), 0, 2), QString("60"));
            page->AllowanceGrid()->item(0, 2)->setText("5");
        }
        rig.Prompt.Answers = {static_cast<TPromptAnswer>(answer)};
        rig.RunInstant(60, 2);
        QCOMPARE(rig.Prompt.Asked.size(), std::size_t(1));
        const QString asked = QString::fromStdString(rig.Prompt.Asked[0].Text);
        QVERIFY2(asked.startsWith(kUnapplied), qPrintable(asked));
        QVERIFY2(asked.contains(pairs ? "the pairing of Subject1, Subject2" : "the % of time to sleep of block 1"),
                 qPrintable(asked));
        QCOMPARE(rig.Prompt.Asked[0].Buttons, TPromptButtons::YesNoCancel);

        if (answer == int(TPromptAnswer::Cancel)) {
            // Nothing runs, nothing is written, and the edits stay shown.
            QVERIFY(!rig.Daq->Recording());
            QVERIFY(rig.Daq->RunButton()->isEnabled());
            QVERIFY(!std::filesystem::exists(rig.DataFile(0)));
            QCOMPARE(GridText(pairs ? page->SubjectGrid() : page->AllowanceGrid(), 0, 2), QString(pairs ? "0" : "5"));
            return;
        }
        QVERIFY(rig.Daq->Recording());
        const bool applied = answer == int(TPromptAnswer::Yes);
        // Subject1 is the SD animal unless the swap was applied.
        const int sdAnimal = pairs && applied ? 1 : 0;
        const int control = 1 - sdAnimal;
        rig.Advance(21000);
        const auto& subjects = rig.Setup().Subjects();
        if (pairs) {
            QVERIFY(subjects[static_cast<std::size_t>(sdAnimal)].RotationCount > 0);
            QCOMPARE(subjects[static_cast<std::size_t>(control)].RotationCount, 0);
        }
        QVERIFY2(rig.StatusLine(sdAnimal).contains(QString("SD Animal (Match with Subject%1)").arg(control + 1)),
                 qPrintable(rig.StatusLine(sdAnimal)));
        QVERIFY2(rig.StatusLine(control).contains(QString("Control (Match with Subject%1)").arg(sdAnimal + 1)),
                 qPrintable(rig.StatusLine(control)));
        // The locked window shows what runs.
        QCOMPARE(GridText(page->SubjectGrid(), 0, 2), QString::number(sdAnimal == 0 ? 1 : 0));
        QCOMPARE(GridText(page->SubjectGrid(), 1, 2), QString::number(sdAnimal == 1 ? 1 : 0));
        QCOMPARE(GridText(page->AllowanceGrid(), 0, 2), QString(pairs ? "0" : applied ? "5" : "60"));
        rig.Daq->StopButtonClick();
        // And the headers record it.
        const TFileConfig first = Header(rig.DataFile(0)), second = Header(rig.DataFile(1));
        QCOMPARE(first.Info.SDRole, sdAnimal == 0 ? 1 : 0);
        QCOMPARE(second.Info.SDRole, sdAnimal == 1 ? 1 : 0);
        QCOMPARE(first.Info.PairedSubject, 1);
        QCOMPARE(second.Info.PairedSubject, 0);
        QCOMPARE(first.Info.SleepAllowance[0], pairs ? 0.0f : applied ? 5.0f : 60.0f);
        QCOMPARE(first.Info.SleepAllowance[1], pairs ? 0.0f : 60.0f);
    }

    // Nothing to ask when the window shows what is in force.
    void NoQuestionWithoutEdits() {
        TRecordRig rig(4);
        QVERIFY(rig.ChooseFromStart(TProtocolType::TSD, "0"));
        rig.RunInstant(60, 2);
        QVERIFY(rig.Daq->Recording());
        QVERIFY(rig.Prompt.Asked.empty());
        rig.Daq->StopButtonClick();
    }

    // Set 32 under TSD: the motors reach subjects 1 to 8. Subjects 9 to 32
    // are shown as not rotated and recorded as undeprived with no partner;
    // a subject paired with one of them has no partner either.
    void SubjectsWithoutAMotorAreNotCalledDeprived() {
        TRecordRig rig(32);
        TSDForm* sd = rig.Main->SDForm();
        QVERIFY(rig.ChooseFromStart(TProtocolType::TSD, "0"));
        TSDProtocolPage* page = sd->ProtocolPage();
        // Subject3 (an SD animal) paired with Subject12, past the motors.
        page->SubjectGrid()->item(2, 3)->setText("12");
        page->SubjectGrid()->item(11, 3)->setText("3");
        QVERIFY(sd->Update());
        QVERIFY2(page->PairNoteLabel()->text().contains(
                     "Subject3 is paired with Subject12, which has no motor: it is deprived as an SD animal, and no "
                     "control follows its rotations."),
                 qPrintable(page->PairNoteLabel()->text()));
        rig.RunInstant(60, 2);
        QVERIFY(rig.Daq->Recording());
        rig.Advance(21000);
        QVERIFY(rig.Notices.contains("Motors exist for subjects 1 to 8 only: subjects 9 to 32 are not rotated."));
        const auto& subjects = rig.Setup().Subjects();
        for (int i = 0; i < 32; ++i) {
            const QString line = rig.StatusLine(i);
            if (i >= 8) {
                QVERIFY2(line.endsWith("   NREMS   Not rotated (no motor)"), qPrintable(line));
                QCOMPARE(subjects[static_cast<std::size_t>(i)].RotationCount, 0);
            } else if (i == 2) {
                QVERIFY2(line.contains("SD Animal (No partner)"), qPrintable(line));
                QVERIFY(subjects[2].RotationCount > 0);
            } else {
                QVERIFY2(line.contains(i % 2 == 0 ? "SD Animal (Match" : "Control (Match"), qPrintable(line));
            }
        }
        rig.Daq->StopButtonClick();
        for (int i = 0; i < 32; ++i) {
            const TFileConfig file = Header(rig.DataFile(i));
            const int role = i >= 8 ? 0 : i % 2 == 0 ? 1 : 0;
            const int partner = i >= 8 || i == 2 ? kNoPartner : i % 2 == 0 ? i + 1 : i - 1;
            QCOMPARE(file.Info.SDRole, role);
            QCOMPARE(file.Info.PairedSubject, partner);
        }
    }

    // A run without deprivation after a TSD run records what a run in a
    // fresh window records: no role, no partner (the record defaults), no
    // allowances, no score byte, and for "No SD" no window; a stimulation
    // run records its own window.
    void ARunRecordsItsOwnProtocolOnly_data() {
        QTest::addColumn<int>("type");
        QTest::newRow("No SD") << int(TProtocolType::NoSD);
        QTest::newRow("Wake Stimulation") << int(TProtocolType::WakeStim);
    }
    void ARunRecordsItsOwnProtocolOnly() {
        QFETCH(int, type);
        const auto protocol = static_cast<TProtocolType>(type);
        TRecordRig rig(4);
        TSDForm* sd = rig.Main->SDForm();
        QVERIFY(rig.ChooseFromStart(TProtocolType::TSD, "0"));
        QVERIFY(rig.UseNewFolder("tsd"));
        rig.RunInstant(60, 2);
        rig.Advance(12000);
        rig.Daq->StopButtonClick();
        const TFileConfig tsd = Header(rig.Dir.File("tsd/Subject1-20261212.ODF"));
        QCOMPARE(tsd.Info.SDRole, 1);
        QCOMPARE(tsd.Info.PairedSubject, 1);
        QCOMPARE(tsd.Info.SDEndSecond, 3600);

        QVERIFY(sd->ChooseProtocol(protocol));
        QVERIFY(rig.UseNewFolder("after"));
        rig.RunInstant(60, 2);
        QVERIFY(rig.Daq->Recording());
        rig.Advance(12000);
        rig.Daq->StopButtonClick();

        // The same protocol in a window that never ran TSD.
        TRecordRig fresh(4);
        if (protocol != TProtocolType::NoSD) QVERIFY(fresh.ChooseFromStart(protocol));
        fresh.RunInstant(60, 2);
        QVERIFY(fresh.Daq->Recording());
        fresh.Advance(12000);
        fresh.Daq->StopButtonClick();

        for (int i = 0; i < 4; ++i) {
            TRecordingConfig afterConfig, freshConfig;
            const TFileConfig after = Header(rig.Dir.File("after/Subject" + std::to_string(i + 1) + "-20261212.ODF"),
                                             &afterConfig);
            const TFileConfig alone = Header(fresh.DataFile(i), &freshConfig);
            const bool stimulation = protocol != TProtocolType::NoSD;
            QCOMPARE(after.Info.SDRole, 0);
            QCOMPARE(after.Info.PairedSubject, 0);
            QCOMPARE(after.Info.ScoreByteFlag, std::uint8_t(0));
            QCOMPARE(after.Info.SleepAllowanceMode, 0);
            for (float a : after.Info.SleepAllowance) QCOMPARE(a, 0.0f);
            QCOMPARE(after.Info.SDStartSecond, 0);
            QCOMPARE(after.Info.SDEndSecond, stimulation ? 3600 : 0);
            QCOMPARE(int(after.Info.StimulationFlag), stimulation ? 1 : 0);
            QCOMPARE(afterConfig.SDMode, 0);
            QCOMPARE(afterConfig.SDDurationDays, freshConfig.SDDurationDays);
            QCOMPARE(afterConfig.SDStartDay, freshConfig.SDStartDay);
            // Field by field as the fresh run has them.
            QCOMPARE(after.Info.SDRole, alone.Info.SDRole);
            QCOMPARE(after.Info.PairedSubject, alone.Info.PairedSubject);
            QCOMPARE(after.Info.SleepAllowanceMode, alone.Info.SleepAllowanceMode);
            QCOMPARE(after.Info.SDStartSecond, alone.Info.SDStartSecond);
            QCOMPARE(after.Info.SDEndSecond, alone.Info.SDEndSecond);
            QCOMPARE(after.Info.ScoreByteFlag, alone.Info.ScoreByteFlag);
            QCOMPARE(after.Info.SleepAllowance, alone.Info.SleepAllowance);
        }
    }

    // A protocol that cannot be applied at Run (here a seconds-per-point
    // choice no control offers) is said, and nothing runs or is written.
    void RunStopsWhenTheProtocolCannotBeApplied() {
        TRecordRig rig(4);
        TSDForm* sd = rig.Main->SDForm();
        QVERIFY(rig.ChooseFromStart(TProtocolType::TSD, "0"));
        sd->Protocol().SecPerPoint = 7;
        rig.RunInstant(60, 2);
        QVERIFY(rig.Prompt.WasAsked("The protocol cannot be applied: The seconds per point must be 1, 2, 3, 4, 5 or 10."));
        QVERIFY(!rig.Daq->Recording());
        QVERIFY(rig.Daq->RunButton()->isEnabled());
        QVERIFY(!rig.Daq->StopButton()->isEnabled());
        QVERIFY(!rig.Daq->SimulatedBoard()->Scanning());
        for (int i = 0; i < 4; ++i) QVERIFY(!std::filesystem::exists(rig.DataFile(i)));
        QVERIFY(QDir(QString::fromStdString(rig.Dir.Path())).entryList(QDir::Files).isEmpty());
        // Mended, the same Run records.
        sd->Protocol().SecPerPoint = 1;
        rig.Daq->RunButtonClick();
        QVERIFY(rig.Daq->Recording());
        rig.Daq->StopButtonClick();
    }
};

QTEST_MAIN(RecordWindowShownProtocolTest)
#include "RecordWindowShownProtocolTest.moc"
