// Where a recording ends: with its last whole block. A stop inside a save
// segment says what is not saved; the event log and the subject's seconds
// end where the data end; the data files that cannot be written in one step
// are told in one message.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include "EngineRig.h"
#include "acquisition/RunTexts.h"

using namespace korvalin;
using namespace korvalin::test;

namespace {

// Collects every notice the engine sends, title and text, in arrival order. Count adds one for
// each notice whose text contains the given part anywhere, so a notice is counted once however
// often the part occurs in it.
class TNotices : public IAcquisitionListener {
public:
    void Notice(const std::string& title, const std::string& text) override { List.push_back({title, text}); }
    std::vector<std::pair<std::string, std::string>> List;
    int Count(const std::string& part) const {
        int n = 0;
        for (const auto& [title, text] : List) n += text.find(part) != std::string::npos;
        return n;
    }
};

// The listener is attached in the constructor, before any recording can start, so every notice of
// the run ends up in Notices.
struct TRun : TEngineRig {
    explicit TRun(int subjects, std::int32_t seconds) : TEngineRig(subjects, seconds, 10) { Engine->SetListener(&Notices); }
    TNotices Notices;
};

// Reads an event file and returns (second, state) pairs for the first Header.EventCount events. A
// read failure is reported without aborting, so the caller's comparison then shows what was read.
std::vector<std::pair<int, int>> Events(const std::string& path) {
    TStimulationData log;
    EXPECT_TRUE(log.ReadEventFile(path).Ok) << path;
    std::vector<std::pair<int, int>> events;
    for (int i = 0; i < log.Header.EventCount; ++i)
        events.push_back({log.Events[static_cast<std::size_t>(i)].Second, log.Events[static_cast<std::size_t>(i)].State});
    return events;
}

}  // namespace

// Tails that share the same kept time and unsaved seconds form one sentence, in order of first
// appearance. For example, 90000 s is one day plus 3600 s, so it prints "1 day 1:0:0". One unsaved
// second reads "s was"; more read "s were". An empty list gives an empty text.
TEST(RunEnd, UnsavedTailTextNamesEachGroupOnce) {
    struct TCase {
        std::vector<TUnsavedTail> Tails;
        const char* Text;
    };
    const TCase cases[] = {
        {{{"Rat1", 30, 6}}, "Only whole save segments of 10 s are saved. Rat1 keeps 0 day 0:0:30: its last 6 s were not saved."},
        {{{"Rat1", 30, 1}}, "Only whole save segments of 10 s are saved. Rat1 keeps 0 day 0:0:30: its last 1 s was not saved."},
        {{{"Rat1", 3600, 4}, {"Rat2", 3600, 4}},
         "Only whole save segments of 10 s are saved. Rat1 and Rat2 keep 0 day 1:0:0: their last 4 s were not saved."},
        {{{"Rat1", 20, 5}, {"Rat2", 90000, 9}, {"Rat3", 20, 5}},
         "Only whole save segments of 10 s are saved. Rat1 and Rat3 keep 0 day 0:0:20: their last 5 s were not saved. "
         "Rat2 keeps 1 day 1:0:0: its last 9 s were not saved."},
        {{{"Rat1", 50, 2}, {"Rat2", 50, 2}, {"Rat3", 50, 2}},
         "Only whole save segments of 10 s are saved. All 3 subjects keep 0 day 0:0:50: their last 2 s were not saved."},
        {{}, ""},
    };
    // The last argument is the subject count. With three tails and a count of 3 the group reads
    // "All 3 subjects". With a count of 4 the same three are named one by one.
    for (const auto& c : cases) EXPECT_EQ(UnsavedTailText(c.Tails, 10, 3), c.Text);
    // A part of the subjects is named.
    EXPECT_EQ(UnsavedTailText({{"Rat1", 50, 2}, {"Rat2", 50, 2}, {"Rat3", 50, 2}}, 10, 4),
              "Only whole save segments of 10 s are saved. Rat1, Rat2 and Rat3 keep 0 day 0:0:50: their last 2 s were "
              "not saved.");
}

// A single failure names the full path with one sentence. Several failures are grouped by folder
// and reason, so names are shown without their folder. The closing "Every block written before is
// kept." appears once, after all groups.
TEST(RunEnd, DataWriteFailureTextGroupsTheFilesOfOneFolderAndReason) {
    const std::vector<TDataWriteFailure> one = {{"/d/Rat1.ODF", "No space left on device", "Rat1", 2}};
    EXPECT_EQ(DataWriteFailureText(one),
              "Cannot write data file /d/Rat1.ODF: No space left on device. The recording of Rat1 stopped after 2 "
              "blocks; every block written before is kept.");
    // Rat3 has the same reason but another folder, and Rat4 the same folder but another reason, so
    // each gets a line of its own. Rat5 joins Rat1 and Rat2 even though it is not next to them.
    const std::vector<TDataWriteFailure> several = {{"/d/Rat1.ODF", "No space left on device", "Rat1", 2},
                                                    {"/d/Rat2.ODF", "No space left on device", "Rat2", 2},
                                                    {"/e/Rat3.ODF", "No space left on device", "Rat3", 2},
                                                    {"/d/Rat4.ODF", "Input/output error", "Rat4", 1},
                                                    {"/d/Rat5.ODF", "No space left on device", "Rat5", 2}};
    EXPECT_EQ(DataWriteFailureText(several),
              "Cannot write data files Rat1.ODF, Rat2.ODF and Rat5.ODF in /d: No space left on device. Their "
              "recordings stopped after 2 blocks.\n"
              "Cannot write data file Rat3.ODF in /e: No space left on device. Its recording stopped after 2 blocks.\n"
              "Cannot write data file Rat4.ODF in /d: Input/output error. Its recording stopped after 1 block.\n"
              "Every block written before is kept.");
    EXPECT_EQ(DataWriteFailureText({}), "");
}

// Stimulation switched by the "Stim" button at 5 s (on), 12 s (off) and
// 33 s (on); "Stop" at 36 s. The data end at 30 s: the log keeps the first
// two switches and logs the output off at 30 s; the subject's seconds are 30.
TEST(RunEnd, AStopInsideASegmentEndsTheLogWithTheData) {
    TRun run(2, 600);
    run.Settings.StimulationOn = true;
    ASSERT_TRUE(run.Engine->StartRecording(run.Settings).Ok);
    // Advances in 100-step slices until subject 0 has the given seconds, so a switch lands at the
    // first slice that reaches that second.
    auto runTo = [&run](int second) {
        while (run.Subjects[0].SecondsRecorded < second) run.RunFor(100);
    };
    runTo(5);
    run.Engine->ToggleStimulation(0, true);
    runTo(12);
    run.Engine->ToggleStimulation(0, false);
    runTo(33);
    run.Engine->ToggleStimulation(0, true);
    // Both switches at 33 s fall after the last whole segment at 30 s. Subject2 therefore logs
    // nothing, and Subject1 keeps only the switches at 5 s and 12 s.
    run.Engine->ToggleStimulation(1, true);
    runTo(36);
    // Stop at 36 s with 10 s segments keeps 30 s, so 36 − 30 = 6 s are unsaved.
    ASSERT_TRUE(run.Engine->Stop());
    EXPECT_EQ(Events(run.Dir.File("Subject1.EVE")), (std::vector<std::pair<int, int>>{{5, 1}, {12, 0}}));
    EXPECT_EQ(Events(run.Dir.File("Subject2.EVE")), (std::vector<std::pair<int, int>>{}));
    for (int i = 0; i < 2; ++i) EXPECT_EQ(run.Subjects[static_cast<std::size_t>(i)].SecondsRecorded, 30);
    // Finds the last value written to each port A bit. Both outputs were turned on at 33 s, so the
    // stop must have written them back to 0.
    for (int bit : {0, 1}) {
        int last = -1;
        for (const auto& w : run.Board.Bits)
            if (w.Port == kPortA && w.Bit == bit) last = w.Value;
        EXPECT_EQ(last, 0) << "output " << bit << " is off";
    }
    // Both subjects kept 30 s and lost 6 s, so they share one sentence in the last notice, sent
    // under the message title.
    ASSERT_FALSE(run.Notices.List.empty());
    EXPECT_EQ(run.Notices.List.back().first, kMessageTitle);
    EXPECT_EQ(run.Notices.List.back().second,
              "Only whole save segments of 10 s are saved. Subject1 and Subject2 keep 0 day 0:0:30: their last 6 s "
              "were not saved.");
}

// An output on when the data end is logged off there, not at the stop.
TEST(RunEnd, AnOutputOnAtTheDataEndIsLoggedOffThere) {
    TRun run(1, 600);
    run.Settings.StimulationOn = true;
    ASSERT_TRUE(run.Engine->StartRecording(run.Settings).Ok);
    while (run.Subjects[0].SecondsRecorded < 15) run.RunFor(100);
    run.Engine->ToggleStimulation(0, true);
    while (run.Subjects[0].SecondsRecorded < 27) run.RunFor(100);
    // Closing at 27 s leaves data up to 20 s, the last whole 10 s block. The output that went on
    // at 15 s is therefore logged off at 20 s, and 27 − 20 = 7 s are reported unsaved exactly
    // once.
    run.Engine->CloseSubjectFiles(0);  // "N Off"
    EXPECT_EQ(Events(run.Dir.File("Subject1.EVE")), (std::vector<std::pair<int, int>>{{15, 1}, {20, 0}}));
    EXPECT_EQ(run.Notices.Count("Subject1 keeps 0 day 0:0:20: its last 7 s were not saved."), 1);
    run.Engine->Stop();
}

// Three subjects whose data files can grow by two blocks and no more: one
// message names the three files; nothing "finished".
TEST(RunEnd, DataFilesThatCannotBeWrittenAreToldInOneMessage) {
    TRun run(3, 600);
    ASSERT_TRUE(run.Engine->StartRecording(run.Settings).Ok);
    while (run.Subjects[0].SecondsRecorded < 21) run.RunFor(100);
    const std::int64_t written = FileLength(run.Dir.File("Subject1.ODF"));
    // With SIGXFSZ ignored, a write past the file size limit fails with "File too large" instead
    // of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // The limit applies to every file the process writes. It allows 100 bytes beyond the current
    // length, which the expected text shows is not enough for a third block in any of the three
    // files.
    small.rlim_cur = static_cast<rlim_t>(written + 100);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    run.RunFor(14000);
    // The old limit is restored before any assertion can leave the test, so later tests write
    // freely.
    setrlimit(RLIMIT_FSIZE, &old);
    ASSERT_EQ(run.Notices.Count("Cannot write data file"), 1);
    const std::string expected = "Cannot write data files Subject1.ODF, Subject2.ODF and Subject3.ODF in " +
                                 run.Dir.Path() +
                                 ": File too large. Their recordings stopped after 2 blocks.\n"
                                 "Every block written before is kept.";
    for (const auto& [title, text] : run.Notices.List)
        if (text.find("Cannot write data file") != std::string::npos) {
            EXPECT_EQ(title, kErrorTitle);
            EXPECT_EQ(text, expected);
        }
    // The write failure is the only end notice: there is no "finished" text and no unsaved-tail
    // text, and each subject keeps 20 s, i.e. two blocks.
    EXPECT_EQ(run.Notices.Count("Recording has finished."), 0);
    EXPECT_EQ(run.Notices.Count("not saved"), 0) << "the failure says what was kept";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(run.Subjects[static_cast<std::size_t>(i)].SecondsRecorded, 20);
    EXPECT_EQ(run.Engine->State(), TEngineState::Idle);
}

// An event file that cannot be written is told once per subject and run,
// with the file and the reason, however often the output switches.
TEST(RunEnd, AnEventFileThatCannotBeWrittenIsToldOnce) {
    TRun run(2, 600);
    run.Settings.StimulationOn = true;
    ASSERT_TRUE(run.Engine->StartRecording(run.Settings).Ok);
    run.RunFor(3000);
    // The fault stays in force across all three switches, so each switch meets a failing write
    // while only one notice may result.
    TBinaryFile::InjectWriteFault(0);  // the disk is full from now on
    run.Engine->ToggleStimulation(0, true);
    run.Engine->ToggleStimulation(0, false);
    run.Engine->ToggleStimulation(0, true);
    TBinaryFile::InjectWriteFault(-1);
    ASSERT_EQ(run.Notices.Count("Cannot write event file"), 1);
    EXPECT_EQ(run.Notices.List.back().first, kErrorTitle);
    EXPECT_EQ(run.Notices.List.back().second, "Cannot write event file " + run.Dir.File("Subject1.EVE") +
                                                   ": No space left on device. The output changes of Subject1 are "
                                                   "not all logged.");
    // On, off, on leaves the output state at 1 even though none of the changes reached the event
    // file.
    EXPECT_EQ(run.Engine->Stimulation()[0].Header.OutputStateCopy, 1) << "the output itself switched";
    run.Engine->Stop();
}
