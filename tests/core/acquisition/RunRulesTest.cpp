// What a run promises a researcher: every header tells when its recording
// truly began, a Run that would record nothing says so, a folder that takes
// no files stops the Run with one message, and the end of a recording is
// told once whatever started it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "EngineRig.h"
#include "common/FolderAccess.h"
#include "recording/ConfigurationFile.h"

using namespace korvalin;
using namespace korvalin::test;

namespace {

// 2026-12-12 as days since 1899-12-30 (Python: (date(2026,12,12) - date(1899,12,30)).days).
constexpr double kRunDate = 46368;
// 9·3600 + 59·60 + 50 = 35990 s of the day, the Instant start every header must hold.
constexpr std::int32_t kRunSecond = 9 * 3600 + 59 * 60 + 50;  // the rig's clock starts at 09:59:50

// Keeps only texts; unlike a substring search, Count here counts notices whose text equals the
// given one exactly.
class TNotices : public IAcquisitionListener {
public:
    void Notice(const std::string&, const std::string& text) override { List.push_back(text); }
    int Count(const std::string& text) const {
        int n = 0;
        for (const auto& s : List) n += s == text;
        return n;
    }
    std::vector<std::string> List;
};

struct TRun : TEngineRig {
    explicit TRun(int subjects = 2, std::int32_t seconds = 20) : TEngineRig(subjects, seconds, 10) {
        Engine->SetListener(&Notices);
    }
    // Stores the start as a day number plus a fraction of a day; for example, second 36005 is
    // stored as 36005/86400.
    void Schedule(int subject, std::int32_t second) {
        Subjects[static_cast<std::size_t>(subject)].Info.StartDate = kRunDate;
        Subjects[static_cast<std::size_t>(subject)].Info.StartTime = second / 86400.0;
    }
    TNotices Notices;
};

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

// The start a recording's header holds, as date and second of the day.
std::pair<double, std::int64_t> StartInFile(const std::string& path) {
    // The header holds the start as a fraction of a day; multiplying by 86400 and rounding turns
    // it back into a whole second despite floating-point error.
    TRecordingConfig config;
    TFileConfig file;
    const TResult r = OpenRecording(path, config, file);
    EXPECT_TRUE(r.Ok) << r.Message;
    return {file.Info.StartDate, std::llround(file.Info.StartTime * 86400.0)};
}

// Runs `work` in a child process as an ordinary user (root may write anywhere)
// and returns the text it gives back.
std::string AsOrdinaryUser(const std::function<std::string()>& work) {
    // Forks a child that drops root, if it has it, runs work and writes the result into a pipe.
    // Exit code 3 means the drop failed and 4 a short write; either makes the parent return "child
    // failed", which matches no expected text.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        // The group is set before the user, because once the user is no longer root the group can
        // no longer be changed.
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        const std::string text = work();
        const ssize_t n = write(pipeEnds[1], text.data(), text.size());
        // _exit leaves the forked copy without running exit handlers or flushing the parent's
        // buffered output a second time.
        _exit(n == static_cast<ssize_t>(text.size()) ? 0 : 4);
    }
    // The parent closes its write end so that read returns 0 once the child has exited, ending the
    // loop.
    close(pipeEnds[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
    return text;
}

}  // namespace

// ------------------------------------------------------------------ start stamps

TEST(RunRules, EveryHeaderHoldsTheMomentItsRecordingBegan) {
    struct TCase {
        const char* Name;
        TTimingMode Mode;
        std::function<void(TRun&)> Before;  // before Run
        std::function<void(TRun&)> During;  // after Run
        std::int64_t Expected[2];           // second of the day each subject began
    };
    // Instant starts at Run, 35990. Synchronized and Cascade start at their scheduled seconds. In
    // No Timing each subject starts at its On, 2.5 s and 6.5 s after Run; the expected +2 and +6
    // show the header keeps whole seconds. The last case checks that saving and reloading the
    // set-up leaves the Instant stamp unchanged.
    const TCase cases[] = {
        {"Instant", TTimingMode::Instant, nullptr, nullptr, {kRunSecond, kRunSecond}},
        {"Synchronized at 10:00:05", TTimingMode::Synchronized,
         [](TRun& r) { r.Schedule(0, 36005), r.Schedule(1, 36005); }, nullptr, {36005, 36005}},
        {"Cascade at 10:00:03 and 10:00:07", TTimingMode::Cascade,
         [](TRun& r) { r.Schedule(0, 36003), r.Schedule(1, 36007); }, nullptr, {36003, 36007}},
        {"No Timing, On at 09:59:52.5 and 09:59:56.5", TTimingMode::NoTiming, nullptr,
         [](TRun& r) {
             r.RunFor(2500);
             r.Engine->StartSubject(0);
             r.RunFor(4000);
             r.Engine->StartSubject(1);
         },
         {kRunSecond + 2, kRunSecond + 6}},
        {"loaded configuration, Instant", TTimingMode::Instant,
         [](TRun& r) {
             const std::string cfg = r.Dir.File("set-up.cfg");
             ASSERT_TRUE(SaveConfiguration(cfg, r.Config, r.Subjects).Ok);
             ASSERT_TRUE(LoadConfiguration(cfg, r.Config, r.Subjects).Ok);
             std::filesystem::remove(cfg);
         },
         nullptr, {kRunSecond, kRunSecond}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRun run(2, 20);
        run.Settings.Timing = c.Mode;
        // Schedules are set before StartRecording, because Run reads them then.
        if (c.Before) c.Before(run);
        // Captured before Run, to show afterwards that the run's real start did not overwrite the
        // planned one.
        const auto planned = run.Subjects[0].Info.StartTime;
        ASSERT_TRUE(run.Engine->StartRecording(run.Settings).Ok);
        EXPECT_TRUE(run.Prompt.Asked.empty());
        if (c.During) c.During(run);
        // 40 s covers the latest start, 10:00:07, which is 17 s after Run, plus 20 s of recording:
        // 37 s.
        run.RunFor(40000);
        for (int s = 0; s < 2; ++s) ASSERT_EQ(run.Engine->Phase(s), TSubjectPhase::Finished) << s;
        run.Engine->Stop();
        for (int s = 0; s < 2; ++s) {
            const auto [date, second] = StartInFile(run.Dir.File("Subject" + std::to_string(s + 1) + ".ODF"));
            EXPECT_EQ(date, kRunDate);
            EXPECT_EQ(second, c.Expected[s]);
        }
        // The set-up keeps its schedule for the next Run.
        EXPECT_EQ(run.Subjects[0].Info.StartTime, planned);
    }
}

// ------------------------------------------------------------------ starts already past

TEST(RunRules, AStartAlreadyPastIsAskedOnceAtRun) {
    struct TCase {
        const char* Name;
        TTimingMode Mode;
        std::function<void(TRun&)> Set;
        const char* Question;  // empty: nothing asked
    };
    // A time before the clock's 09:59:50 is already past. Synchronized subjects share one time in
    // the sentence, while Cascade times are listed per subject. A missing schedule is its own
    // text. Instant ignores schedules and asks nothing.
    const TCase cases[] = {
        {"Synchronized at 09:00", TTimingMode::Synchronized, [](TRun& r) { r.Schedule(0, 32400), r.Schedule(1, 32400); },
         "The scheduled start 2026-12-12 09:00:00 has already passed for Subject1 and Subject2. They record nothing "
         "until started with the \"On\" buttons of their panels. Run anyway?"},
        {"Synchronized at 10:00", TTimingMode::Synchronized, [](TRun& r) { r.Schedule(0, 36000), r.Schedule(1, 36000); },
         ""},
        {"Cascade, one subject scheduled", TTimingMode::Cascade, [](TRun& r) { r.Schedule(0, 36000); },
         "No start is scheduled for Subject2. It records nothing until started with the \"On\" button of its panel. "
         "Run anyway?"},
        {"Cascade, starts of their own", TTimingMode::Cascade, [](TRun& r) { r.Schedule(0, 32400), r.Schedule(1, 32460); },
         "The scheduled start has already passed for Subject1 (2026-12-12 09:00:00) and Subject2 (2026-12-12 "
         "09:01:00). They record nothing until started with the \"On\" buttons of their panels. Run anyway?"},
        {"Instant", TTimingMode::Instant, [](TRun& r) { r.Schedule(0, 32400), r.Schedule(1, 32400); }, ""},
    };
    for (const auto& c : cases) {
        // Each case is run with both answers, each on a fresh rig.
        for (TPromptAnswer answer : {TPromptAnswer::Cancel, TPromptAnswer::Ok}) {
            SCOPED_TRACE(std::string(c.Name) + (answer == TPromptAnswer::Ok ? ", OK" : ", Cancel"));
            TRun run(2, 20);
            run.Settings.Timing = c.Mode;
            c.Set(run);
            run.Prompt.Answers = {answer};
            const TResult r = run.Engine->StartRecording(run.Settings);
            // When no question is expected, Run must succeed without any prompt.
            if (std::string(c.Question).empty()) {
                EXPECT_TRUE(r.Ok) << r.Message;
                EXPECT_TRUE(run.Prompt.Asked.empty());
                run.Engine->Stop();
                continue;
            }
            ASSERT_EQ(run.Prompt.Asked.size(), 1u);
            EXPECT_EQ(run.Prompt.Asked[0].Title, "Message");
            EXPECT_EQ(run.Prompt.Asked[0].Text, c.Question);
            EXPECT_EQ(run.Prompt.Asked[0].Buttons, TPromptButtons::OkCancel);
            // After Cancel, Run fails before any board call or data file.
            if (answer == TPromptAnswer::Cancel) {
                // Back to the set-up: no scan, no file.
                EXPECT_FALSE(r.Ok);
                EXPECT_EQ(run.Engine->State(), TEngineState::Idle);
                EXPECT_TRUE(run.Board.Calls.empty());
                EXPECT_FALSE(FileExists(run.Dir.File("Subject2.ODF")));
            } else {
                // As it stands: the scan runs and Subject2 waits for its "On".
                ASSERT_TRUE(r.Ok);
                // After OK the run proceeds; 3 s later Subject2 is still waiting for its On.
                run.RunFor(3000);
                EXPECT_EQ(run.Engine->Phase(1), TSubjectPhase::Waiting);
                EXPECT_EQ(run.Engine->StatusLine(1), "Subject2 Waiting for On");
                run.Engine->Stop();
            }
        }
    }
}

// Subject1 starts 10 s after Run. Subject2 is scheduled for the next day, so its line shows the
// date as well. Subject3's start is past, so it waits for On.
TEST(RunRules, TheStatusLineTellsWaitingRecordingAndFinishedApart) {
    TRun run(3, 10);
    run.Settings.Timing = TTimingMode::Cascade;
    run.Schedule(0, 36000);  // 10:00:00, ten seconds after Run
    run.Subjects[1].Info.StartDate = kRunDate + 1;
    run.Subjects[1].Info.StartTime = 36000 / 86400.0;
    run.Schedule(2, 32400);  // past
    EXPECT_EQ(run.Engine->StatusLine(0), "Subject1 Off   0 day 0:0:0");  // no scan
    ASSERT_TRUE(run.Engine->StartRecording(run.Settings).Ok);
    EXPECT_EQ(run.Engine->StatusLine(0), "Subject1 Waiting for 10:00:00");
    EXPECT_EQ(run.Engine->StatusLine(1), "Subject2 Waiting for 2026-12-13 10:00:00");
    EXPECT_EQ(run.Engine->StatusLine(2), "Subject3 Waiting for On");
    // 15 s after Run, Subject1 has recorded 15 − 10 = 5 s.
    run.RunFor(15000);
    EXPECT_EQ(run.Engine->StatusLine(0), "Subject1 On   0 day 0:0:5");  // began at 10:00:00
    // After 25 s, its 10 s recording is complete and reads Finished.
    run.RunFor(10000);
    EXPECT_EQ(run.Engine->StatusLine(0), "Subject1 Finished   0 day 0:0:10");
    run.Engine->StartSubject(2);
    run.RunFor(2000);
    // Only 2 s recorded, less than one 10 s block, so the line reads Stopped with zero time.
    run.Engine->CloseSubjectFiles(2);  // "Off" two seconds after its "On", before its end
    // Its line tells what its data file holds: no whole block.
    EXPECT_EQ(run.Engine->StatusLine(2), "Subject3 Stopped   0 day 0:0:0");
    run.Engine->Stop();
}

// ------------------------------------------------------------------ folders

TEST(RunRules, AFolderThatTakesNoFilesStopsTheRunWithOneMessage) {
    struct TCase {
        const char* Name;
        std::function<std::string(const TTempDir&)> Folder;  // made by the case
        const char* Reason;
    };
    // Three folders that cannot hold files: a missing path, a plain file, and a path beneath a
    // plain file, whose reason is the system's ENOTDIR text.
    const TCase cases[] = {
        {"missing", [](const TTempDir& d) { return d.File("missing"); }, "does not exist"},
        {"a file", [](const TTempDir& d) {
             std::ofstream(d.File("plain")) << "x";
             return d.File("plain");
         }, "it is not a folder"},
        {"under a file", [](const TTempDir& d) {
             std::ofstream(d.File("plain")) << "x";
             return d.File("plain/sub");
         }, std::strerror(ENOTDIR)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRun run(2, 20);
        run.Settings.Folder = c.Folder(run.Dir);
        const TResult r = run.Engine->StartRecording(run.Settings);
        EXPECT_FALSE(r.Ok);
        EXPECT_NE(r.Message.find("The folder " + run.Settings.Folder + " "), std::string::npos) << r.Message;
        EXPECT_NE(r.Message.find(c.Reason), std::string::npos) << r.Message;
        // The engine returns the message without prompting; the caller shows it.
        EXPECT_TRUE(run.Prompt.Asked.empty());  // said once, by the caller
        EXPECT_TRUE(run.Board.Calls.empty());
        EXPECT_EQ(run.Engine->State(), TEngineState::Idle);
    }

    // A folder an ordinary user may not write: checked as one (root writes anywhere).
    TTempDir dir;
    // The temporary folder must be traversable by the unprivileged child. The 0555 folder inside
    // it can be read and entered but not written.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    const std::string readOnly = dir.File("read-only");
    ASSERT_EQ(mkdir(readOnly.c_str(), 0555), 0);
    // The child reports the message, or "started". The suffix reveals any board call or data file
    // that appeared despite the refusal.
    const std::string text = AsOrdinaryUser([&] {
        TRun run(2, 20);
        run.Settings.Folder = readOnly;
        const TResult r = run.Engine->StartRecording(run.Settings);
        const bool nothing = run.Board.Calls.empty() && !FileExists(readOnly + "/Subject1.ODF");
        return std::string(r.Ok ? "started" : r.Message) + (nothing ? "" : " (something happened)");
    });
    EXPECT_EQ(text, "The folder " + readOnly + " cannot be written: " + std::strerror(EACCES) + ".");
    // The folder chooser refuses it the same way.
    const std::string chosen = AsOrdinaryUser([&] { return CheckFolderWritable(readOnly).Message; });
    EXPECT_EQ(chosen, text);
}

TEST(RunRules, ARunInWhichNoSubjectCanRecordStopsAtOnce) {
    TRun run(2, 20);
    // Each recording's name is taken by a folder: no file can be made.
    for (const char* name : {"Subject1.ODF", "Subject2.ODF"}) ASSERT_EQ(mkdir(run.Dir.File(name).c_str(), 0755), 0);
    // The existing names trigger the overwrite question; answering OK lets Run reach the open
    // step.
    run.Prompt.Answers = {TPromptAnswer::Ok};  // "Overwrite?"
    const TResult r = run.Engine->StartRecording(run.Settings);
    EXPECT_FALSE(r.Ok);
    // Each recording named with the reason, in the words of the Record window.
    EXPECT_EQ(r.Message.find("Cannot open data file " + run.Dir.File("Subject1.ODF") + ": "), 0u) << r.Message;
    EXPECT_NE(r.Message.find("\nCannot open data file " + run.Dir.File("Subject2.ODF") + ": "), std::string::npos)
        << r.Message;
    EXPECT_NE(r.Message.find("No subject can record"), std::string::npos);
    EXPECT_EQ(run.Prompt.Asked.size(), 1u);  // the overwrite question only
    EXPECT_EQ(run.Engine->State(), TEngineState::Idle);
    // The scan buffer was taken and is released as the last board call.
    EXPECT_EQ(run.Board.Calls.back(), "ReleaseScanBuffer");
    // No temporary file is left behind.
    int entries = 0;
    // Only the two blocking folders should remain, so any non-folder entry is a leftover file.
    for (const auto& e : std::filesystem::directory_iterator(run.Dir.Path())) entries += !e.is_directory();
    EXPECT_EQ(entries, 0);
}

// ------------------------------------------------------------------ the end of a recording

TEST(RunRules, TheEndIsToldOnceWhateverStartedTheSubjects) {
    struct TCase {
        const char* Name;
        TTimingMode Mode;
        std::function<void(TRun&)> Start;
    };
    const TCase cases[] = {
        {"Instant", TTimingMode::Instant, [](TRun&) {}},
        {"Synchronized", TTimingMode::Synchronized, [](TRun& r) { r.Schedule(0, 36000), r.Schedule(1, 36000); }},
        {"No Timing with On", TTimingMode::NoTiming,
         [](TRun& r) {
             r.RunFor(1000);
             r.Engine->StartSubject(0);
             r.Engine->StartSubject(1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRun run(2, 20);
        run.Settings.Timing = c.Mode;
        // Synchronized schedules must exist at Run. The other modes act after Run, since On only
        // works on a running engine.
        if (c.Mode == TTimingMode::Synchronized) c.Start(run);
        ASSERT_TRUE(run.Engine->StartRecording(run.Settings).Ok);
        if (c.Mode != TTimingMode::Synchronized) c.Start(run);
        run.RunFor(15000);
        ASSERT_TRUE(run.Engine->AnySubjectRecording());
        // Stop while a subject records: asked, and Cancel keeps it.
        const std::size_t asked = run.Prompt.Asked.size();
        run.Prompt.Answers = {TPromptAnswer::Cancel};
        // Cancel makes Stop return false and leaves the recording running.
        EXPECT_FALSE(run.Engine->Stop());
        ASSERT_EQ(run.Prompt.Asked.size(), asked + 1);
        EXPECT_EQ(run.Prompt.Asked.back().Text, "Recording has not finished. Turn Off?");
        // The longest case starts 10 s after Run, so 35 s covers its 20 s recording. The finished
        // notice appears once and is not repeated 5 s later.
        run.RunFor(20000);
        EXPECT_EQ(run.Notices.Count("Recording has finished."), 1);
        run.RunFor(5000);
        EXPECT_EQ(run.Notices.Count("Recording has finished."), 1);
        // Nothing records any more: Stop and closing ask nothing.
        EXPECT_TRUE(run.Engine->RequestClose());
        EXPECT_EQ(run.Prompt.Asked.size(), asked + 1);
        EXPECT_EQ(run.Engine->State(), TEngineState::Idle);
    }
}

TEST(RunRules, OnArmsTheEndNoticeEveryTime) {
    TRun run(2, 20);
    run.Settings.Timing = TTimingMode::NoTiming;
    // Subject2 cannot open its file, but Subject1 can, so after OK to the overwrite question Run
    // still succeeds.
    ASSERT_EQ(mkdir(run.Dir.File("Subject2.ODF").c_str(), 0755), 0);  // Subject2 cannot record
    run.Prompt.Answers = {TPromptAnswer::Ok};
    ASSERT_TRUE(run.Engine->StartRecording(run.Settings).Ok);
    // No start has been armed yet in No Timing until some On is pressed.
    EXPECT_FALSE(run.Engine->ScheduleStarted());
    run.Engine->StartSubject(1);  // answered OK: nothing can start, the notice is armed all the same
    EXPECT_EQ(run.Engine->Phase(1), TSubjectPhase::Waiting);
    EXPECT_TRUE(run.Engine->ScheduleStarted());
    run.Engine->Stop();
}
