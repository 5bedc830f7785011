// A recording run from Run to Stop: files, subjects' lifecycle, scheduled
// starts, the driver's calls and the faults a board or a disk can bring.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <fstream>

#include "EngineRig.h"

using namespace korvalin;
using namespace korvalin::test;

namespace {

// Keeps each listener notice as "title: text" so that a test can count how many notices mention a
// phrase.
class TNotices : public IAcquisitionListener {
public:
    void Notice(const std::string& title, const std::string& text) override { List.push_back(title + ": " + text); }
    // Counts entries, not occurrences: an entry that holds the phrase twice still adds one.
    int Count(const std::string& part) const {
        int n = 0;
        for (const auto& s : List) n += s.find(part) != std::string::npos;
        return n;
    }
    std::vector<std::string> List;
};

// Wires the listener in the constructor body, where the Notices member already exists, so notices
// raised from StartRecording on are caught. Defaults: two subjects, 60 s recordings, 10 s blocks.
struct TRun : TEngineRig {
    explicit TRun(int subjects = 2, std::int32_t seconds = 60, std::int32_t saveSeg = 10)
        : TEngineRig(subjects, seconds, saveSeg) {
        Engine->SetListener(&Notices);
    }
    TNotices Notices;
};

// False both for a missing file and for one that cannot be opened for reading.
bool FileExists(const std::string& path) { return std::ifstream(path).good(); }

// Asks only board 0 and ignores the count and index it reports.
bool ScanRunning(TBoardDriver& board) {
    std::int16_t status = 0;
    std::int64_t count = 0, index = 0;
    board.ScanStatus(0, status, count, index);
    return status == kScanRunning;
}

}  // namespace

TEST(RecordingRun, InstantRecordingWritesEveryBlockThenClosesTheFiles) {
    TRun run(2, 60, 10);
    ASSERT_TRUE(run.Engine->StartRecording(run.Settings).Ok);
    // 60 s recorded in 10 s blocks gives 6 blocks.
    EXPECT_EQ(run.Config.SaveSegCount, 6);
    EXPECT_EQ(run.Engine->Phase(0), TSubjectPhase::Recording);
    // The 200 ms of margin lets the tick that completes the first 10 s block run.
    run.RunFor(10000 + 200);  // ten seconds recorded: the first block
    EXPECT_EQ(run.Subjects[0].BlocksWritten, 1);
    // 61.2 s in all: the sixth block is written, and the subject waits for its files to close.
    run.RunFor(51000);
    EXPECT_EQ(run.Subjects[0].BlocksWritten, 6);
    EXPECT_EQ(run.Engine->Phase(0), TSubjectPhase::Stopping);
    run.RunFor(3000);  // three more seconds, then the files close
    EXPECT_EQ(run.Engine->Phase(0), TSubjectPhase::Finished);
    EXPECT_FALSE(run.Subjects[0].DataFile.IsOpen());
    // Instant timing ends with the end-of-recording message too, once.
    EXPECT_EQ(run.Notices.Count("Recording has finished."), 1);

    // Reads the second subject's file back, so the header that was written is checked, not the
    // engine's memory.
    TRecordingConfig config;
    TFileConfig file;
    ASSERT_TRUE(OpenRecording(run.Dir.File("Subject2.ODF"), config, file).Ok);
    EXPECT_EQ(file.Info.BlockCount, 6);
    EXPECT_EQ(file.Info.BlockSeconds, 10);
    // 60 seconds give 1 minute.
    EXPECT_EQ(file.Info.Minutes, 1);
    EXPECT_FLOAT_EQ(config.Version, 2.2f);
    EXPECT_EQ(file.Info.ADCount, 2);
    EXPECT_EQ(file.Info.DOCount, 0);
    EXPECT_TRUE(run.Engine->Stop());
}

TEST(RecordingRun, ScheduledStartBeginsAtTheFirstTickAtOrAfterItsTime) {
    // Three subjects, 30 s each, so one can start on time, one late and one on the next day.
    TRun run(3, 30, 10);
    run.Settings.Timing = TTimingMode::Synchronized;
    const double today = EncodeDate(2026, 12, 12);
    run.Subjects[0].Info.StartDate = today;
    run.Subjects[0].Info.StartTime = EncodeTime(10, 0, 0);
    run.Subjects[1].Info.StartDate = today;
    run.Subjects[1].Info.StartTime = EncodeTime(9, 0, 0);  // already past at Run: never starts
    run.Subjects[2].Info.StartDate = today + 1;             // tomorrow
    run.Subjects[2].Info.StartTime = EncodeTime(10, 0, 0);
    ASSERT_TRUE(run.Engine->StartRecording(run.Settings).Ok);
    // The rig's clock starts ten seconds before 10:00, so this stops just short of subject 1's
    // start.
    run.RunFor(9900);  // 09:59:59.9
    EXPECT_EQ(run.Engine->Phase(0), TSubjectPhase::Waiting);
    // Ticks may miss the exact second: a tick 250 ms late still starts it.
    run.Clock.Advance(350);
    run.Engine->Tick();
    EXPECT_EQ(run.Engine->Phase(0), TSubjectPhase::Recording);
    EXPECT_TRUE(run.Engine->ScheduleStarted());
    // 30 s of recording plus the three seconds before closing fit in these 40 s.
    run.RunFor(40000);
    EXPECT_EQ(run.Engine->Phase(0), TSubjectPhase::Finished);
    EXPECT_EQ(run.Engine->Phase(1), TSubjectPhase::Waiting);
    EXPECT_EQ(run.Engine->Phase(2), TSubjectPhase::Waiting);
    // Waiting subjects keep their files open: they are not closed three seconds after Run.
    EXPECT_TRUE(run.Subjects[1].DataFile.IsOpen());
    // No finished notice, because subjects are still waiting.
    EXPECT_EQ(run.Notices.Count("Recording has finished."), 0);
    EXPECT_TRUE(run.Engine->Stop());
}

TEST(RecordingRun, FinishedIsShownOnceWhenEveryStartedSubjectIsDone) {
    TRun run(2, 20, 10);
    // With NoTiming no subject starts on its own, so each needs StartSubject.
    run.Settings.Timing = TTimingMode::NoTiming;
    ASSERT_TRUE(run.Engine->StartRecording(run.Settings).Ok);
    run.RunFor(2000);
    EXPECT_EQ(run.Engine->Phase(0), TSubjectPhase::Waiting);
    // The first start asks about overwriting the timing.
    run.Engine->StartSubject(0);  // "N On", answered OK
    EXPECT_TRUE(run.Prompt.WasAsked("Over write recording timing?"));
    // Answers are set for the second start's question.
    run.Prompt.Answers = {TPromptAnswer::Ok};
    run.Engine->StartSubject(1);
    // 20 s of recording plus closing fit in 30 s, so both subjects finish.
    run.RunFor(30000);
    EXPECT_EQ(run.Engine->Phase(0), TSubjectPhase::Finished);
    EXPECT_EQ(run.Engine->Phase(1), TSubjectPhase::Finished);
    EXPECT_EQ(run.Notices.Count("Recording has finished."), 1);
    // Five more seconds of ticks must not repeat the notice.
    run.RunFor(5000);
    EXPECT_EQ(run.Notices.Count("Recording has finished."), 1);
    run.Engine->Stop();
}

TEST(RecordingRun, WhenEverySubjectHasFinishedTheScanStopsAndRunStartsAgain) {
    TRun run(2, 20, 10);
    ASSERT_TRUE(run.Engine->StartRecording(run.Settings).Ok);
    // At 20.2 s every block is on disk, but the engine stays in Recording until the files close.
    run.RunFor(20000 + 200);  // every block written; the files close three seconds later
    EXPECT_TRUE(run.Engine->Recording());
    run.RunFor(3000);
    EXPECT_EQ(run.Notices.Count("Recording has finished."), 1);
    EXPECT_EQ(run.Engine->State(), TEngineState::Idle);
    EXPECT_FALSE(ScanRunning(run.Board));
    ASSERT_GE(run.Board.Calls.size(), 2u);
    // Stopping the background scan must come before the buffer is released, and both come last.
    EXPECT_EQ(run.Board.Calls[run.Board.Calls.size() - 2], "StopBackground");
    EXPECT_EQ(run.Board.Calls.back(), "ReleaseScanBuffer");
    for (const auto& s : run.Subjects) EXPECT_FALSE(s.DataFile.IsOpen());
    EXPECT_TRUE(run.Engine->Stop());  // nothing left to stop, nothing asked
    EXPECT_TRUE(run.Prompt.Asked.empty());

    // Run again: asked before the recordings are overwritten, then recording.
    ASSERT_TRUE(run.Engine->StartRecording(run.Settings).Ok);
    // The files of the first run now exist, so exactly one question comes before they are
    // overwritten.
    EXPECT_EQ(run.Prompt.Asked.size(), 1u);
    EXPECT_TRUE(run.Engine->Recording());
    EXPECT_EQ(run.Engine->Phase(1), TSubjectPhase::Recording);
    // 20 s of recording plus 3 s of closing, then the engine goes idle again and a second finished
    // notice follows.
    run.RunFor(24000);
    EXPECT_EQ(run.Engine->State(), TEngineState::Idle);
    EXPECT_EQ(run.Notices.Count("Recording has finished."), 2);
}

TEST(RecordingRun, TheScanRunsOnWhileASubjectCanStillRecord) {
    // Subject 1 records 20 s at once; subject 2 waits for what each case gives it.
    struct TCase {
        const char* Name;
        TTimingMode Timing;
        // One value holds date and time: the whole part is the date and the fraction is the time,
        // and 0 leaves both at zero.
        double Start2;        // subject 2's scheduled start (0: none)
        bool TurnOff2;        // its "Off" once subject 1 has finished
    } cases[] = {
        {"a start still to come", TTimingMode::Synchronized, EncodeDate(2026, 12, 12) + EncodeTime(11, 0, 0), false},
        {"waiting for its On", TTimingMode::NoTiming, 0, false},
        {"turned off while waiting", TTimingMode::NoTiming, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRun run(2, 20, 10);
        run.Settings.Timing = c.Timing;
        run.Subjects[0].Info.StartDate = EncodeDate(2026, 12, 12);
        run.Subjects[0].Info.StartTime = EncodeTime(10, 0, 0);
        // Splits the combined value into the date and time fields that the subject info holds.
        run.Subjects[1].Info.StartDate = std::floor(c.Start2);
        run.Subjects[1].Info.StartTime = c.Start2 - std::floor(c.Start2);
        ASSERT_TRUE(run.Engine->StartRecording(run.Settings).Ok);
        // Only the NoTiming case needs subject 1 started by hand; Synchronized starts it at 10:00.
        if (c.Timing == TTimingMode::NoTiming) run.Engine->StartSubject(0);
        run.RunFor(40000);
        EXPECT_EQ(run.Engine->Phase(0), TSubjectPhase::Finished);
        // Subject 1 is done, yet the scan goes on because subject 2 could still start.
        EXPECT_TRUE(run.Engine->Recording());
        // Turning subject 2 off leaves no subject that can record, so the engine should go idle
        // within the next 2 s.
        if (c.TurnOff2) run.Engine->CloseSubjectFiles(1);
        run.RunFor(2000);
        EXPECT_EQ(run.Engine->State(), c.TurnOff2 ? TEngineState::Idle : TEngineState::Recording);
        EXPECT_EQ(ScanRunning(run.Board), !c.TurnOff2);
        run.Engine->Stop();
    }
}

TEST(RecordingRun, StopAsksAndCancelKeepsRecording) {
    TRun run(1, 600, 10);
    ASSERT_TRUE(run.Engine->StartRecording(run.Settings).Ok);
    run.RunFor(12000);
    // Answers are used in order: OK to the quit question, then Cancel to the turn-off question,
    // which keeps the run going.
    run.Prompt.Answers = {TPromptAnswer::Ok, TPromptAnswer::Cancel};  // Quit? OK, Turn Off? Cancel
    EXPECT_FALSE(run.Engine->RequestClose());
    EXPECT_TRUE(run.Prompt.WasAsked("Recording has not finished. Quit?"));
    EXPECT_TRUE(run.Prompt.WasAsked("Recording has not finished. Turn Off?"));
    EXPECT_TRUE(run.Engine->Recording());
    run.RunFor(10000);
    // 12 s plus 10 s is 22 s, so two whole blocks.
    EXPECT_EQ(run.Subjects[0].BlocksWritten, 2);
    // OK to both questions ends the run and closes the file, which must then hold exactly those
    // two blocks.
    run.Prompt.Answers = {TPromptAnswer::Ok, TPromptAnswer::Ok};
    EXPECT_TRUE(run.Engine->RequestClose());
    EXPECT_EQ(run.Engine->State(), TEngineState::Idle);
    EXPECT_FALSE(run.Subjects[0].DataFile.IsOpen());
    TRecordingConfig config;
    TFileConfig file;
    ASSERT_TRUE(OpenRecording(run.Dir.File("Subject1.ODF"), config, file).Ok);
    EXPECT_EQ(file.Info.BlockCount, 2);
}

TEST(RecordingRun, DriverCallsForRunAndStop) {
    // Runs the same Run and Stop with and without stimulation, because the port set-up differs
    // between them.
    for (bool stimulation : {false, true}) {
        SCOPED_TRACE(stimulation ? "with stimulation" : "without stimulation");
        TRun run(3, 60, 10);
        run.Settings.StimulationOn = stimulation;
        // Gives subject 2's first channel its own range, so the gain table shows that ranges are
        // set per input.
        run.Subjects[1].ADChannels[0].AIRange = 2000000;
        ASSERT_TRUE(run.Engine->StartRecording(run.Settings).Ok);
        run.RunFor(1000);
        run.Engine->Stop();
        // The full driver call sequence for one Run and Stop, in order.
        std::vector<std::string> expected = {"AllocateScanBuffer", "DeclareRevision"};
        if (stimulation) {
            expected.push_back("ConfigurePort 0 10 1");
            expected.push_back("ConfigurePort 0 11 1");
        } else {
            expected.push_back("ConfigurePort 0 10 2");
        }
        for (const char* c : {"SetupCounter", "StartBackgroundScan", "StopBackground", "ReleaseScanBuffer"})
            expected.push_back(c);
        EXPECT_EQ(run.Board.Calls, expected);
        // Each input carries the range of the channel on it: subject 2's EEG is on input 2.
        EXPECT_EQ(run.Board.Gains[2], 14);
        // Input 0 keeps the rig's default range.
        EXPECT_EQ(run.Board.Gains[0], 0);
        if (stimulation) {
            // Every subject's output bit is cleared at the start and at the stop.
            int cleared = 0;
            // Three subjects each have bits 0 to 2 on port A, cleared at start and at stop, which
            // gives 6 writes.
            for (const auto& b : run.Board.Bits) cleared += (b.Port == kPortA && b.Value == 0 && b.Bit < 3);
            EXPECT_EQ(cleared, 6);
            // Index 64 is the first entry after the analog inputs.
            EXPECT_EQ(run.Board.Channels[64], 0);  // the port entries keep channel 0
            EXPECT_EQ(run.Board.Gains[64], 0);
        } else {
            // With no output lines, no bit is written.
            EXPECT_TRUE(run.Board.Bits.empty());
            EXPECT_EQ(run.Board.Channels[64], kPortA);
            EXPECT_EQ(run.Board.Types[64], 2);
            EXPECT_EQ(run.Board.Types[65], 1);
            EXPECT_EQ(run.Board.Gains[65], -1);
        }
    }
}

TEST(RecordingRun, StimulationGivesExactlyOneClearedStimChannel) {
    TRun run(1, 20, 10);
    // Two output channels, one of them fully on, are left from an earlier set-up. StartRecording
    // must cut them to one cleared channel.
    run.Subjects[0].SetDONumber(2);  // left over from an earlier set-up
    run.Subjects[0].DOChannels[0].SetHistoryLength(60);
    run.Subjects[0].DOChannels[0].History.assign(60, kOutputOn);
    run.Settings.StimulationOn = true;
    ASSERT_TRUE(run.Engine->StartRecording(run.Settings).Ok);
    ASSERT_EQ(run.Subjects[0].DOChannels.size(), 1u);
    EXPECT_EQ(run.Subjects[0].DOChannels[0].Name.Str(), "Stim");
    // Every history value of the remaining channel is cleared.
    for (auto v : run.Subjects[0].DOChannels[0].History) EXPECT_EQ(v, 0);
    // The event file exists as soon as Run succeeds.
    EXPECT_TRUE(FileExists(run.Dir.File("Subject1.EVE")));
    // 20 s of recording and the closing fit in 25 s, so the file holds two 10 s blocks.
    run.RunFor(25000);
    run.Engine->Stop();
    TRecordingConfig config;
    TFileConfig file;
    ASSERT_TRUE(OpenRecording(run.Dir.File("Subject1.ODF"), config, file).Ok);
    EXPECT_EQ(file.Info.DOCount, 1);
    EXPECT_EQ(file.Info.BlockCount, 2);

    // Without stimulation the next recording has no output channel.
    TRun plain(1, 20, 10);
    // An output channel is set, but without stimulation the recording still gets none.
    plain.Subjects[0].SetDONumber(1);
    ASSERT_TRUE(plain.Engine->StartRecording(plain.Settings).Ok);
    EXPECT_EQ(plain.Subjects[0].Info.DOCount, 0);
    plain.Engine->Stop();
}

TEST(RecordingRun, RefusesUnusableSetUpsBeforeCreatingAnything) {
    struct TCase {
        const char* Name;
        // Each case breaks one thing in a fresh rig, and the start must then fail before any board
        // call or file is made.
        void (*Break)(TRun&);
        const char* Message;
    };
    const TCase cases[] = {
        {"duplicate names", [](TRun& r) { r.Subjects[1].Info.FileName = "subject1"; }, "file name"},
        {"duplicate ports", [](TRun& r) { r.Subjects[1].ADChannels[0].ADPort = 0; }, "Board input 0"},
        {"port out of range", [](TRun& r) { r.Subjects[1].ADChannels[0].ADPort = 64; }, "board input"},
        {"rate not dividing the base", [](TRun& r) { r.Subjects[0].ADChannels[1].Rate = 15; }, "rate"},
        {"name with a folder", [](TRun& r) { r.Subjects[0].Info.FileName = "../x"; }, "file name"},
        {"missing folder", [](TRun& r) { r.Settings.Folder += "/missing"; }, "does not exist"},
        {"no length", [](TRun& r) { r.Config.LengthMinutes = r.Config.LengthSeconds = 0; }, "shorter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRun run(2, 60, 10);
        // Applies the case's fault before Run.
        c.Break(run);
        const TResult r = run.Engine->StartRecording(run.Settings);
        EXPECT_FALSE(r.Ok);
        EXPECT_NE(r.Message.find(c.Message), std::string::npos) << r.Message;
        EXPECT_EQ(run.Engine->State(), TEngineState::Idle);
        EXPECT_TRUE(run.Board.Calls.empty());
        EXPECT_FALSE(FileExists(run.Dir.File("Subject1.ODF")));
    }
}

TEST(RecordingRun, AsksBeforeOverwritingARecording) {
    TRun run(2, 60, 10);
    { std::ofstream(run.Dir.File("Subject2.ODF")) << "an earlier recording"; }
    // Cancel to the overwrite question must stop the run before anything is created or any board
    // call is made.
    run.Prompt.Answers = {TPromptAnswer::Cancel};
    EXPECT_FALSE(run.Engine->StartRecording(run.Settings).Ok);
    ASSERT_EQ(run.Prompt.Asked.size(), 1u);
    EXPECT_NE(run.Prompt.Asked[0].Text.find("Subject2.ODF"), std::string::npos);
    EXPECT_EQ(FileLength(run.Dir.File("Subject2.ODF")), 20);
    EXPECT_FALSE(FileExists(run.Dir.File("Subject1.ODF")));
    EXPECT_TRUE(run.Board.Calls.empty());
    run.Prompt.Answers = {TPromptAnswer::Ok};
    EXPECT_TRUE(run.Engine->StartRecording(run.Settings).Ok);
    // OK lets the new recording replace the file, so it grows past the 20 bytes.
    EXPECT_GT(FileLength(run.Dir.File("Subject2.ODF")), 20);
    run.Engine->Stop();
}

TEST(RecordingRun, BoardFaultsStopTheStartBeforeAnyFileIsCreated) {
    struct TCase {
        const char* Name;
        void (*Inject)(TPatternBoard&);
        const char* Message;
    };
    const TCase cases[] = {
        {"allocation", [](TPatternBoard& b) { b.FailAllocation = true; }, "scan buffer"},
        {"start error", [](TPatternBoard& b) { b.StartError = 7; }, "error 7"},
        {"adjusted rate", [](TPatternBoard& b) { b.AdjustRateTo = 1000; }, "changed the scan rate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRun run(1, 60, 10);
        c.Inject(run.Board);
        const TResult r = run.Engine->StartRecording(run.Settings);
        EXPECT_FALSE(r.Ok);
        EXPECT_NE(r.Message.find(c.Message), std::string::npos) << r.Message;
        EXPECT_EQ(run.Engine->State(), TEngineState::Idle);
        EXPECT_FALSE(FileExists(run.Dir.File("Subject1.ODF")));
        // A failed allocation leaves no buffer to release; every other fault must end by releasing
        // it.
        if (!run.Board.FailAllocation) {
            EXPECT_EQ(run.Board.Calls.back(), "ReleaseScanBuffer");
        }
    }
}

TEST(RecordingRun, AScanThatStopsIsReportedOnce) {
    TRun run(1, 600, 10);
    // The board stops after 5 × 1024 scans, which is five seconds at 1024 scans a second.
    run.Board.StopAfterScans = 5 * 1024;
    ASSERT_TRUE(run.Engine->StartRecording(run.Settings).Ok);
    run.RunFor(10000);
    EXPECT_EQ(run.Notices.Count("stopped scanning"), 1);
    // The engine keeps a second of margin, so five seconds scanned yield four processed.
    EXPECT_EQ(run.Engine->SecondsProcessedTotal(), 4);
    run.Engine->Stop();
}

TEST(RecordingRun, AFullDiskStopsTheSubjectAndKeepsEveryWholeBlock) {
    TRun run(1, 600, 10);
    ASSERT_TRUE(run.Engine->StartRecording(run.Settings).Ok);
    // Let the file grow by two blocks and a half, then no further.
    const std::int64_t limit = 1224 + 2520 + 5120 * 2 + 2560;
    // Ignores SIGXFSZ, so a write past the size limit fails with "File too large" instead of
    // ending the test process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // The limit is 16544 bytes: the header parts, two 5120-byte blocks and half a third block.
    small.rlim_cur = static_cast<rlim_t>(limit);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    run.RunFor(45000);
    // Restores the limit before the checks, so a failed assertion cannot leave it set for later
    // tests.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(run.Notices.Count("Cannot write data file"), 1);
    EXPECT_EQ(run.Notices.Count("Cannot write data file " + run.Dir.File("Subject1.ODF") + ": File too large."), 1)
        << "the path and the system's reason";
    EXPECT_NE(run.Engine->Phase(0), TSubjectPhase::Recording);
    // The half-written third block is gone: 13984 bytes, which is the header parts and two whole
    // blocks.
    EXPECT_EQ(FileLength(run.Dir.File("Subject1.ODF")), 1224 + 2520 + 5120 * 2);
    TRecordingConfig config;
    TFileConfig file;
    ASSERT_TRUE(OpenRecording(run.Dir.File("Subject1.ODF"), config, file).Ok);
    EXPECT_EQ(file.Info.BlockCount, 2);
    run.Engine->Stop();
}

TEST(RecordingRun, CalibrationConvertsAtEachChannelsRange) {
    // 2 s blocks, so the calibration can be checked after two seconds.
    TRun run(1, 60, 2);
    auto& ch = run.Subjects[0].ADChannels[1];  // on input 1
    ch.AIRange = 200000;
    run.Subjects[0].ADChannels[0].CalibrationSkip = 1;
    // 64 samples a second, each taken every 16th scan of a 1024-scan second.
    ASSERT_TRUE(run.Engine->StartCalibration(64).Ok);
    run.RunFor(2500);  // seconds 0 and 1 taken
    ASSERT_EQ(run.Engine->SecondsProcessedTotal(), 2);
    // Room for 60 seconds of 64 samples each.
    ASSERT_EQ(ch.History.size(), 64u * 60u);
    // The newest value: scan-second 1, sample 63, taken from scan 1024 + 63 x 16.
    const double counts = PatternValue(1024 + 63 * 16, 1) - 32768.0;
    // Counts are centred on 32768, and the full 65536-count span maps to twice the 200000 range.
    EXPECT_FLOAT_EQ(ch.History.back(), static_cast<float>(counts * 400000.0 / 65536.0));
    // A skipped channel is left alone.
    for (float v : run.Subjects[0].ADChannels[0].History) ASSERT_EQ(v, 0.0f);
    EXPECT_TRUE(run.Engine->Stop());
    EXPECT_EQ(run.Engine->State(), TEngineState::Idle);
}

TEST(RecordingRun, DeprivationHistoryCoversEverySecondThatCanBeRecorded) {
    // A whole day: its last second is second 86400, which lies in day 1.
    TRun run(1, 60, 10);
    run.Config.LengthMinutes = 0;
    run.Config.LengthSeconds = 0;
    run.Config.LengthDays = 1;
    // 86400 / 5400 gives 16 blocks for each day.
    run.Subjects[0].Info.SDBlockSeconds = 5400;  // 16 blocks a day, not the 12 of SDBlocksPerDay
    ASSERT_TRUE(run.Engine->StartRecording(run.Settings).Ok);
    const auto& days = run.Subjects[0].Days;
    // Two days, because the last recordable second, 86400, falls on day 1.
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].Blocks.size(), 16u);
    EXPECT_EQ(days[1].Blocks.size(), 16u);
    run.Engine->Stop();
}

TEST(RecordingRun, StimButtonSwitchesTheOutputAndLogsEachChange) {
    TRun run(2, 600, 10);
    run.Settings.StimulationOn = true;
    ASSERT_TRUE(run.Engine->StartRecording(run.Settings).Ok);
    run.RunFor(5000);
    run.Board.Bits.clear();
    // Subject index 1 drives bit 1 on port A. The repeated "on" must write nothing and log
    // nothing.
    run.Engine->ToggleStimulation(1, true);
    run.Engine->ToggleStimulation(1, true);  // already on: nothing more
    run.RunFor(2000);
    run.Engine->ToggleStimulation(1, false);
    // Only two writes remain after the clear: on, then off.
    ASSERT_EQ(run.Board.Bits.size(), 2u);
    EXPECT_EQ(run.Board.Bits[0].Port, kPortA);
    EXPECT_EQ(run.Board.Bits[0].Bit, 1);
    EXPECT_EQ(run.Board.Bits[0].Value, 1);
    EXPECT_EQ(run.Board.Bits[1].Value, 0);
    const auto& header = run.Engine->Stimulation()[1].Header;
    EXPECT_EQ(header.OnEventCount, 1);
    EXPECT_EQ(header.OffEventCount, 1);
    EXPECT_EQ(header.EventCount, 2);
    run.RunFor(5000);  // the first block holds both switches
    run.Engine->Stop();
    TStimulationData log;
    ASSERT_TRUE(log.LoadEventFile(run.Dir.File("Subject2.EVE")));
    ASSERT_EQ(log.Events.size(), 2u);
    EXPECT_EQ(log.Events[0].State, 1);
    // The event is logged against the newest second taken.
    EXPECT_EQ(log.Events[0].Second, 4);  // seconds 0..3 taken after 5 s (one second of margin)
    EXPECT_EQ(log.Events[1].State, 0);
    // Switched off 2 s later, at second 6.
    EXPECT_EQ(log.Events[1].Second, 6);
    EXPECT_EQ(log.Events[1].Millisecond - log.Events[0].Millisecond, 2000);
    // Without stimulation the button does nothing.
    TRun plain(1, 600, 10);
    ASSERT_TRUE(plain.Engine->StartRecording(plain.Settings).Ok);
    plain.Engine->ToggleStimulation(0, true);
    EXPECT_TRUE(plain.Board.Bits.empty());
    plain.Engine->Stop();
}

// The "Stim" button of a subject whose click could not be held in its
// event file switches nothing and logs nothing: a subject without an output
// line, one stopped by its "Off" (its event file closed), one waiting for
// its start; and a write the board refuses is not logged as done.
TEST(RecordingRun, StimButtonSwitchesOnlyWhatItsEventFileHolds) {
    TRun run(17, 600, 10);
    run.Settings.StimulationOn = true;
    run.Board.FailingLines = {{0, 2}};
    ASSERT_TRUE(run.Engine->StartRecording(run.Settings).Ok);
    run.RunFor(5000);
    // Subject 2 is turned off, which closes its event file.
    run.Engine->CloseSubjectFiles(1);  // "2 Off"
    run.RunFor(1000);
    run.Board.Bits.clear();
    struct TCase {
        int Subject;
        const char* Reason;
    };
    const TCase cases[] = {
        {16, "Subject17 has no stimulation output: outputs exist for subjects 1 to 16 only."},
        {1, "Subject2 is not recording"},
        {2, "The stimulation output of Subject3 could not be switched on at second "},
        {2, "(board 0, port 10, bit 2: pattern line 2 is broken)."},
    };
    for (const TCase& c : cases) {
        const TResult r = run.Engine->ToggleStimulation(c.Subject, true);
        EXPECT_FALSE(r) << c.Subject;
        EXPECT_NE(r.Message.find(c.Reason), std::string::npos) << r.Message;
        // A refused click must leave no event, no recorded output state and a stored reason.
        EXPECT_EQ(run.Engine->Stimulation()[static_cast<std::size_t>(c.Subject)].Header.EventCount, 0) << c.Subject;
        EXPECT_EQ(run.Engine->Stimulation()[static_cast<std::size_t>(c.Subject)].Header.OutputStateCopy, 0) << c.Subject;
        EXPECT_NE(run.Engine->StimulationRefusal(c.Subject), "") << c.Subject;
    }
    EXPECT_TRUE(run.Board.Bits.empty());
    EXPECT_EQ(run.Engine->StimulationRefusal(0), "");
    // Subject 1 is not refused and switches on.
    ASSERT_TRUE(run.Engine->ToggleStimulation(0, true));
    run.RunFor(10000);  // past the first whole block, which the recording keeps
    run.Engine->Stop();
    // Only subject 1's log holds events.
    for (const int subject : {16, 1, 2, 0}) {
        TStimulationData log;
        ASSERT_TRUE(log.LoadEventFile(run.Dir.File("Subject" + std::to_string(subject + 1) + ".EVE")));
        // Subject 1: on by the button, off where its data end.
        EXPECT_EQ(log.Events.size(), subject == 0 ? 2u : 0u) << subject;
    }

    // Before its scheduled start, a subject records nothing its button could be logged against.
    TRun waiting(1, 600, 10);
    waiting.Settings.StimulationOn = true;
    // NoTiming with no StartSubject, so the subject stays waiting.
    waiting.Settings.Timing = TTimingMode::NoTiming;
    ASSERT_TRUE(waiting.Engine->StartRecording(waiting.Settings).Ok);
    waiting.RunFor(2000);
    waiting.Board.Bits.clear();
    // Refused with no bit written.
    EXPECT_FALSE(waiting.Engine->ToggleStimulation(0, true));
    EXPECT_TRUE(waiting.Board.Bits.empty());
    waiting.Engine->Stop();
}

TEST(RecordingRun, CalibrationRefusesInputsOutsideTheScan) {
    TRun run(1, 60, 2);
    // Input 70 is past the scanned inputs, so calibration must refuse it before any board call.
    run.Subjects[0].ADChannels[1].ADPort = 70;
    const TResult r = run.Engine->StartCalibration(64);
    EXPECT_FALSE(r.Ok);
    EXPECT_NE(r.Message.find("board input 70"), std::string::npos) << r.Message;
    EXPECT_EQ(run.Engine->State(), TEngineState::Idle);
    EXPECT_TRUE(run.Board.Calls.empty());
}
