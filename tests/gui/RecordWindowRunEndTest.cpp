// How a window run ends, and what is shown and kept after it: a full disk
// stops every subject with one message, and the status lines and event logs
// end where the data end; a run stopped inside a save segment says that the
// unfinished segment is not saved, and its logs end with the data too; the
// Experiment grid, the status lines and the display pages show the set-up
// in front of them, not the last run; and an edited set-up is not closed
// away without a question.
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>

#include "RecordWindowRig.h"
#include "deprivation/SDForm.h"
#include "deprivation/SDProtocolPage.h"
#include "recording/FileConfig.h"
#include "recording/StimulationData.h"
#include "recording/SubjectPanel.h"
#include "simulation/SimulatedBoard.h"

using namespace korvalin;
using namespace korvalin::gui;
using namespace korvalin::test;

namespace {

// Wake stimulation from each subject's start for an hour, every subject
// taken as awake ("W"): each output goes on in the first second.
void RunWakeStimulation(TRecordRig& rig, int seconds) {
    QVERIFY(rig.ChooseFromStart(TProtocolType::WakeStim));
    rig.RunInstant(seconds, 1);
    QVERIFY(rig.Daq->Recording());
}

struct TEvent {
    int Second, State;
    bool operator==(const TEvent& o) const { return Second == o.Second && State == o.State; }
};

// The event log as a reader sees it.
std::vector<TEvent> EventsOf(TRecordRig& rig, int subject) {
    std::string path = rig.DataFile(subject);
    path.replace(path.size() - 4, 4, ".EVE");
    TStimulationData log;
    const TResult r = log.ReadEventFile(path);
    if (!r) qWarning("%s", r.Message.c_str());
    std::vector<TEvent> events;
    for (int i = 0; i < log.Header.EventCount; ++i)
        events.push_back({log.Events[static_cast<std::size_t>(i)].Second, log.Events[static_cast<std::size_t>(i)].State});
    return events;
}

QString EventsText(const std::vector<TEvent>& events) {
    QStringList parts;
    for (const auto& e : events) parts << QString("%1@%2").arg(e.State ? "on" : "off").arg(e.Second);
    return parts.join(" ");
}

int BlocksOf(const std::string& path) {
    TRecordingConfig config;
    TFileConfig file;
    if (!OpenRecording(path, config, file)) return -1;
    return file.Info.BlockCount;
}

// The newest notice ("" when none was given).
QString LastNotice(const TRecordRig& rig) { return rig.Notices.value(rig.Notices.size() - 1); }

int CountContaining(const QStringList& texts, const QString& part) {
    int n = 0;
    for (const auto& t : texts) n += t.contains(part);
    return n;
}

}  // namespace

class RecordWindowRunEndTest : public QObject {
    Q_OBJECT
private slots:
    // Eight subjects under Wake stimulation; the disk fills after their
    // second block (each data file may grow no further, as on a small file
    // system), while the outputs go off at 25 s and on again at 27 s.
    // One message names every file; each subject's line and event log end
    // at 20 s, where its data end, its output logged off there.
    void AFullDiskStopsEverySubjectWithOneMessage() {
        TRecordRig rig(8);
        RunWakeStimulation(rig, 60);
        rig.Advance(21000);
        QCOMPARE(BlocksOf(rig.DataFile(0)), 2);
        const std::int64_t written = FileLength(rig.DataFile(0));
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        small.rlim_cur = static_cast<rlim_t>(written + 100);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        rig.Advance(4000);
        // (The choice is read live; its tab is locked while recording.)
        rig.Daq->ConfigurationPage()->TestStateClick(2);  // asleep: outputs off
        rig.Advance(2000);
        QCOMPARE(rig.Engine().Stimulation()[0].Header.OffEventCount, 1);
        rig.Daq->ConfigurationPage()->TestStateClick(1);  // awake: on again
        rig.Advance(1000);
        QCOMPARE(rig.Engine().Stimulation()[0].Header.OnEventCount, 2);
        rig.Advance(3500);
        setrlimit(RLIMIT_FSIZE, &old);

        QVERIFY(!rig.Daq->Recording());
        QCOMPARE(CountContaining(rig.Notices, "Cannot write data file"), 1);
        const QString message = rig.Notices.filter("Cannot write data file").value(0);
        QCOMPARE(message, QString("Cannot write data files Subject1-20261212.ODF, Subject2-20261212.ODF, "
                                  "Subject3-20261212.ODF, Subject4-20261212.ODF, Subject5-20261212.ODF, "
                                  "Subject6-20261212.ODF, Subject7-20261212.ODF and Subject8-20261212.ODF in %1: File "
                                  "too large. Their recordings stopped after 2 blocks.\nEvery block written before is "
                                  "kept.")
                              .arg(QString::fromStdString(rig.Dir.Path())));
        // Nothing finished: the failure is what is told.
        QVERIFY(!rig.Notices.contains("Recording has finished."));
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(BlocksOf(rig.DataFile(i)), 2);
            QCOMPARE(rig.StatusLine(i), QString("Subject%1 Stopped (write failed)   0 day 0:0:20").arg(i + 1));
            const std::vector<TEvent> events = EventsOf(rig, i);
            QVERIFY2((events == std::vector<TEvent>{{1, 1}, {20, 0}}), qPrintable(EventsText(events)));
            QVERIFY(!rig.Engine().Stimulation()[static_cast<std::size_t>(i)].Header.OutputStateCopy);
        }
        QCOMPARE(rig.Daq->SimulatedBoard()->PortBits(0, 10) & 0xffu, 0u);
    }

    // "N Off" at 15 s and "Stop" at 36 s: each says what is not saved, and
    // each subject's line and log end with its last whole block.
    void StoppingInsideASegmentSaysWhatIsNotSaved() {
        TRecordRig rig(2);
        RunWakeStimulation(rig, 60);
        rig.Advance(15500);
        const int off = rig.Setup().Subjects()[0].SecondsRecorded;
        QVERIFY(off > 10 && off < 20);
        rig.Daq->OffButtonClick(0);
        QVERIFY(rig.Prompt.WasAsked(kTurnOffQuestion));
        QCOMPARE(LastNotice(rig), QString("Only whole save segments of 10 s are saved. Subject1 keeps 0 day 0:0:10: "
                                             "its last %1 s were not saved.")
                                         .arg(off - 10));
        QCOMPARE(rig.StatusLine(0), QString("Subject1 Stopped   0 day 0:0:10"));
        rig.Advance(21000);
        const int stop = rig.Setup().Subjects()[1].SecondsRecorded;
        QVERIFY(stop > 30 && stop < 40);
        rig.Prompt.Answers = {TPromptAnswer::Ok};
        rig.Daq->StopButtonClick();
        QVERIFY(!rig.Daq->Recording());
        QCOMPARE(LastNotice(rig), QString("Only whole save segments of 10 s are saved. Subject2 keeps 0 day 0:0:30: "
                                             "its last %1 s were not saved.")
                                         .arg(stop - 30));
        QCOMPARE(rig.StatusLine(0), QString("Subject1 Off   0 day 0:0:10"));
        QCOMPARE(rig.StatusLine(1), QString("Subject2 Off   0 day 0:0:30"));
        QCOMPARE(BlocksOf(rig.DataFile(0)), 1);
        QCOMPARE(BlocksOf(rig.DataFile(1)), 3);
        QVERIFY2((EventsOf(rig, 0) == std::vector<TEvent>{{1, 1}, {10, 0}}), qPrintable(EventsText(EventsOf(rig, 0))));
        QVERIFY2((EventsOf(rig, 1) == std::vector<TEvent>{{1, 1}, {30, 0}}), qPrintable(EventsText(EventsOf(rig, 1))));
    }

    // Several subjects stopped together: one sentence tells them all.
    void StoppedTogetherTheyAreNamedOnce() {
        TRecordRig rig(3);
        rig.Prepare(60, TRecordRig::kInstant);
        rig.Daq->RunButtonClick();
        rig.Advance(26000);
        const int stop = rig.Setup().Subjects()[0].SecondsRecorded;
        QVERIFY(stop > 20 && stop < 30);
        rig.Daq->StopButtonClick();
        QCOMPARE(LastNotice(rig), QString("Only whole save segments of 10 s are saved. All 3 subjects keep 0 day "
                                          "0:0:20: their last %1 s were not saved.")
                                      .arg(stop - 20));
        // On a block's end nothing is lost and nothing is said.
        const int before = static_cast<int>(rig.Notices.size());
        rig.Prompt.Answers = {TPromptAnswer::Ok};  // overwrite
        rig.Daq->RunButtonClick();
        QVERIFY(rig.Daq->Recording());
        while (rig.Setup().Subjects()[0].SecondsRecorded < 20) rig.Advance(100);
        rig.Daq->StopButtonClick();
        QCOMPARE(static_cast<int>(rig.Notices.size()), before);
        QCOMPARE(rig.StatusLine(2), QString("Subject3 Off   0 day 0:0:20"));
    }

    // The Experiment grid's "Status" column tells the files of the run
    // shown, and a new set-up has none open.
    void TheExperimentGridTellsTheFilesOfTheSetUpShown() {
        TRecordRig rig(2);
        QTableWidget* grid = rig.Daq->ExperimentPage()->SubjectSG();
        rig.Prepare(20, TRecordRig::kInstant);
        rig.Daq->RunButtonClick();
        QCOMPARE(GridText(grid, 0, 9), QString("Opened"));
        rig.Advance(25000);  // ended by itself
        QVERIFY(!rig.Daq->Recording());
        QCOMPARE(GridText(grid, 0, 9), QString("Closed"));
        QCOMPARE(GridText(grid, 1, 9), QString("Closed"));
        const std::string config = rig.Dir.File("two.cfg");
        QVERIFY(rig.Daq->SaveConfigFile(config));
        QVERIFY(rig.Daq->LoadConfigFile(config));
        QVERIFY(grid->horizontalHeaderItem(9) == nullptr || grid->horizontalHeaderItem(9)->text().isEmpty());
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c = 9; c < 12; ++c) QCOMPARE(GridText(grid, r, c), QString());
    }

    // Deleting a subject after a run: the lines show the set-up, not the
    // time of the run before.
    void StatusLinesForgetTheLastRunWhenTheSubjectsChange() {
        TRecordRig rig(3);
        rig.Prepare(20, TRecordRig::kInstant);
        rig.Daq->RunButtonClick();
        rig.Advance(25000);
        QCOMPARE(rig.StatusLine(0), QString("Subject1 Finished   0 day 0:0:20"));
        rig.Daq->ConfigurationPage()->DeleteSubjectClick();
        QCOMPARE(rig.Setup().SubjectCount(), 2);
        QCOMPARE(rig.StatusLine(0), QString("Subject1 Off   0 day 0:0:0"));
        QCOMPARE(rig.StatusLine(1), QString("Subject2 Off   0 day 0:0:0"));
    }

    // A display page scrolled down, then "Set 24": the new set is shown from
    // its first panels.
    void ANewSubjectSetIsShownFromTheTop() {
        TRecordRig rig(32);
        rig.Main->resize(1024, 700);
        rig.Daq->PageControl()->setCurrentIndex(2);
        QCoreApplication::processEvents();
        auto* scroll = qobject_cast<QScrollArea*>(rig.Daq->LiveDisplay()->DisplayTab(0));
        QVERIFY(scroll);
        QScrollBar* bar = scroll->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        rig.Daq->ConfigurationPage()->SetSubjects(24);
        QCoreApplication::processEvents();
        QCOMPARE(rig.Setup().SubjectCount(), 24);
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), 0);
    }

    // An edited set-up (a name typed) asks before the Record window, or the
    // program with it, closes; Cancel keeps it.
    void ClosingAnEditedSetUpAsksFirst() {
        TRecordRig rig(2);
        QMdiSubWindow* sub = rig.Main->MdiArea()->subWindowList().first();
        const std::string question = TRecordSetup::CloseQuestion;
        sub->close();  // nothing edited: closed without a word
        QVERIFY(!rig.Main->RecordOpen());
        QVERIFY(!rig.Prompt.WasAsked(question));

        rig.Main->RecordClick();
        rig.Daq = rig.Main->RecordWindow();
        QVERIFY(rig.Daq->ExperimentPage()->EditGridName(0, "Rat1"));
        sub = rig.Main->MdiArea()->subWindowList().first();
        rig.Prompt.Answers = {TPromptAnswer::Cancel};
        sub->close();
        QVERIFY(rig.Prompt.WasAsked(question));
        QVERIFY(rig.Main->RecordOpen());
        rig.Prompt.Answers = {TPromptAnswer::Cancel};
        QVERIFY(!rig.Main->close());  // the program stays with it
        QVERIFY(rig.Main->RecordOpen());
        QCOMPARE(rig.CountAsked(question), 2);
        // Saved, it closes without the question.
        QVERIFY(rig.Daq->SaveConfigFile(rig.Dir.File("rats.cfg")));
        sub->close();
        QVERIFY(!rig.Main->RecordOpen());
        QCOMPARE(rig.CountAsked(question), 2);
    }
};

QTEST_MAIN(RecordWindowRunEndTest)
#include "RecordWindowRunEndTest.moc"
