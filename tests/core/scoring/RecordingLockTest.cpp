// A recording's score and spectra have one writer at a time: the lock on the
// recording, held by a scoring session for as long as it has the recording
// open, refuses a second session of this process, a lock of another
// process (a fork) and every korvalin-cli command that writes a score or
// spectra, by name and before anything is written; the holder's death
// releases it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "../common/CliRun.h"
#include "AnalysisFixtures.h"
#include "ScoringFixtures.h"
#include "recording/RecordingLock.h"
#include "scoring/ScoringSession.h"
#include "scoring/SessionRegistry.h"
#include "summaries/ScoreList.h"

using namespace korvalin;
using namespace korvalin::testing;
using korvalin::test::TScriptedPrompt;

namespace {

namespace fs = std::filesystem;

constexpr int kWideScreen = 1400;

// A child process that takes the lock of `path` (exit 3 when refused),
// says so through a pipe and then waits to be killed. Returns its pid
// once it holds the lock; -1 when it could not.
pid_t HoldInChild(const std::string& path) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        TRecordingLock lock;
        const char answer = lock.Acquire(path).Ok ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        if (answer != 'y') ::_exit(3);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char answer = 'n';
    const bool told = ::read(ready[0], &answer, 1) == 1;
    ::close(ready[0]);
    if (pid > 0 && (!told || answer != 'y')) {
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

// Whether a fresh process could take the lock of `path` (its exit code 0).
bool OtherProcessTakes(const std::string& path) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        TRecordingLock lock;
        ::_exit(lock.Acquire(path).Ok ? 0 : 3);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TEST(RecordingLock, ASecondHolderIsRefusedByNameUntilTheFirstLetsGo) {
    TTempDir dir;
    const std::string recording = WriteTestRecording(dir, "Rat1.ODF", TTestRecording{.Seconds = 600});
    TRecordingLock first, second;
    ASSERT_TRUE(first.Acquire(recording).Ok);
    EXPECT_TRUE(first.Held());
    // Other names of the same file: a link beside it, and a relative path;
    // the message names the recording and its files as given.
    fs::create_symlink(recording, dir.Path("link.ODF"));
    for (const std::string& base : {dir.Path("Rat1"), dir.Path("link"), dir.Path("./Rat1")}) {
        const std::string name = base + ".ODF";
        const TResult r = second.Acquire(name);
        ASSERT_FALSE(r.Ok) << name;
        EXPECT_EQ(r.Message, name + " is open in another Score window or command, the one writer of its Score file " +
                                 base + ".slp and FFT file " + base + ".PDD. Close it there first; nothing was changed.");
        EXPECT_FALSE(second.Held());
        EXPECT_FALSE(TRecordingLock::Check(name).Ok);
    }
    EXPECT_TRUE(first.Holds(dir.Path("link.ODF")));
    EXPECT_FALSE(OtherProcessTakes(recording));
    first.Release();
    EXPECT_TRUE(TRecordingLock::Check(recording).Ok);
    EXPECT_TRUE(OtherProcessTakes(recording));
    EXPECT_TRUE(second.Acquire(recording).Ok);
}

TEST(RecordingLock, TheSameHolderKeepsItAndMovesToAnotherRecordingOnlyOnceItHasIt) {
    TTempDir dir;
    const std::string a = WriteTestRecording(dir, "A.ODF", TTestRecording{.Seconds = 600});
    const std::string b = WriteTestRecording(dir, "B.ODF", TTestRecording{.Seconds = 600});
    TRecordingLock lock, other;
    ASSERT_TRUE(lock.Acquire(a).Ok);
    EXPECT_TRUE(lock.Acquire(a).Ok);  // kept, not refused by itself
    EXPECT_TRUE(lock.Held());
    // B is held elsewhere: the move is refused and A stays held.
    ASSERT_TRUE(other.Acquire(b).Ok);
    EXPECT_FALSE(lock.Acquire(b).Ok);
    EXPECT_TRUE(lock.Holds(a));
    EXPECT_FALSE(TRecordingLock::Check(a).Ok);
    other.Release();
    ASSERT_TRUE(lock.Acquire(b).Ok);
    EXPECT_TRUE(TRecordingLock::Check(a).Ok);  // A was let go
    EXPECT_FALSE(TRecordingLock::Check(b).Ok);
    // A moved lock stays one lock.
    TRecordingLock moved(std::move(lock));
    EXPECT_FALSE(lock.Held());
    EXPECT_TRUE(moved.Held());
    EXPECT_FALSE(TRecordingLock::Check(b).Ok);
}

TEST(RecordingLock, AnotherProcessHoldsItUntilItIsKilled) {
    TTempDir dir;
    const std::string recording = WriteTestRecording(dir, "Rat1.ODF", TTestRecording{.Seconds = 600});
    const pid_t holder = HoldInChild(recording);
    ASSERT_GT(holder, 0);
    TRecordingLock lock;
    EXPECT_FALSE(lock.Acquire(recording).Ok);
    // Killed as kill -9 kills: the system lets the lock go.
    ASSERT_EQ(::kill(holder, SIGKILL), 0);
    ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
    EXPECT_TRUE(lock.Acquire(recording).Ok);
    // And now this process holds it against the next one.
    EXPECT_FALSE(OtherProcessTakes(recording));
}

TEST(RecordingLock, ASessionHoldsItsRecordingWhileItHasItOpen) {
    TTempDir dir;
    const std::string a = WriteTestRecording(dir, "A.ODF", TTestRecording{.Seconds = 600});
    const std::string b = WriteTestRecording(dir, "B.ODF", TTestRecording{.Seconds = 600});
    TScriptedPrompt prompt;
    TSessionRegistry registry;
    TScoringSession first(prompt, kWideScreen, &registry), second(prompt, kWideScreen, &registry);
    ASSERT_TRUE(first.OpenRecording(a).Ok);
    EXPECT_EQ(SessionHolding(registry, dir.Path("./A.ODF")), &first);
    EXPECT_FALSE(OtherProcessTakes(a));

    // The second session is refused, says why, and opens nothing: no
    // second score file is made or written.
    prompt.Asked.clear();
    const TResult refused = second.OpenRecording(a);
    EXPECT_FALSE(refused.Ok);
    EXPECT_FALSE(second.HasRecording());
    ASSERT_EQ(prompt.Asked.size(), 1u);
    EXPECT_EQ(prompt.Asked[0].Title, "Error message");
    EXPECT_EQ(prompt.Asked[0].Text, TRecordingLock::RefusalText(a));

    // The same recording opened again in the first session keeps its lock.
    ASSERT_TRUE(first.OpenRecording(a).Ok);
    EXPECT_FALSE(TRecordingLock::Check(a).Ok);
    // Another recording in the first session lets A go.
    ASSERT_TRUE(first.OpenRecording(b).Ok);
    EXPECT_EQ(SessionHolding(registry, a), nullptr);
    EXPECT_TRUE(OtherProcessTakes(a));
    ASSERT_TRUE(second.OpenRecording(a).Ok);
    EXPECT_FALSE(TRecordingLock::Check(b).Ok);
    // A closed session lets its recording go.
    first.Close();
    EXPECT_TRUE(TRecordingLock::Check(b).Ok);
    EXPECT_EQ(SessionHolding(registry, b), nullptr);
}

// ------------------------------------------------------------ korvalin-cli

namespace {

// 20 minutes: an EEG with spectra, an EMG the automatic scorer reads and a
// respiration channel breathing once a second.
std::string WriteWriterRecording(const TTempDir& dir, const std::string& name) {
    TSignalRecording r;
    r.Seconds = 1200;
    r.BlockSeconds = 10;
    r.FrequencyBase = 10000;
    TSignalChannel eeg{.Type = ctEEG, .Rate = 100, .Spectra = true};
    eeg.Sample = [](std::int64_t i) { return static_cast<double>((i * 37) % 400) - 200.0; };
    TSignalChannel emg{.Type = ctEMG, .Rate = 100};
    emg.Sample = [](std::int64_t i) {
        const std::int64_t e = i / 1000, d = (i % 1000) / 50;
        const double a = e % 7 == 3 && (d == 3 || d == 12) ? 600.0 : 100.0;
        return (i / 4) % 2 == 0 ? a : 0.0;
    };
    TSignalChannel rsp{.Type = ctRSP, .Rate = 100};
    rsp.Sample = [](std::int64_t i) { return 1000.0 * std::sin(2 * M_PI * (static_cast<double>(i) + 0.25) / 100.0); };
    r.Channels = {eeg, emg, rsp};
    return WriteSignalRecording(dir, name, r);
}

struct TWriterCommand {
    const char* Name;
    std::string Args;  // after the recording's path
    bool WithScore;    // the recording has a score file before the run
};

const TWriterCommand kWriters[] = {
    {"autoscore", "--type EMG", true},
    {"autoscore, new score", "--type EMG", false},
    {"spectra", "", true},
    {"spectra --yes at a new epoch length", "--epoch-seconds 5 --yes", true},
    {"respiration --save", "--type EMG --save apnea", true},
    {"emg-microsegments, new score", "", false},
};

std::string Command(const TWriterCommand& c) {
    const std::string name = c.Name;
    return name.substr(0, name.find_first_of(" ,"));
}

}  // namespace

TEST(RecordingLock, EveryCliWriterRefusesARecordingOpenInAScoreWindow) {
    for (const TWriterCommand& c : kWriters) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        const std::string recording = WriteWriterRecording(dir, "Subject2.ODF");
        if (c.WithScore) WriteAll(dir.Path("Subject2.slp"), ScoreFileBytes(10, TBytes(120, 0x22)));
        TTempDir scratch;
        const std::string args = Command(c) + " " + test::ShellQuote(recording) + " " + c.Args;
        const auto before = test::FolderFiles(dir.Path(""));
        {
            // The window's session holds the recording, as a Score window does.
            TScriptedPrompt prompt;
            TScoringSession window(prompt, kWideScreen);
            ASSERT_TRUE(window.OpenRecording(recording).Ok);
            const auto held = test::FolderFiles(dir.Path(""));
            const test::TCliRun run = test::RunProgram(KORVALIN_CLI, args, scratch.Path(""));
            EXPECT_EQ(run.Exit, 1) << run.Err;
            EXPECT_NE(run.Err.find(TRecordingLock::RefusalText(recording)), std::string::npos) << run.Err;
            EXPECT_TRUE(run.Out.empty()) << run.Out;
            EXPECT_TRUE(test::FolderFiles(dir.Path("")) == held) << "nothing was written";
        }
        // Once the window has closed the same command does its work.
        if (!c.WithScore) fs::remove(dir.Path("Subject2.slp"));
        EXPECT_EQ(test::FolderFiles(dir.Path("")).size(), before.size());
        const test::TCliRun run = test::RunProgram(KORVALIN_CLI, args, scratch.Path(""));
        EXPECT_EQ(run.Exit, 0) << run.Err;
        EXPECT_TRUE(test::FolderFiles(dir.Path("")) != before);
    }
}

// A recording open in a Score window is not replaced or changed under it: a
// re-record (`record --yes`), a new recording extracted to its name
// (`extract --yes`), an append to it or a repair of it, an export or a
// summary written under its name or its score's or spectra's, and a score
// list extracted or appended to its score are refused by name, and nothing
// in its folder changes.
TEST(RecordingLock, NoNewRecordingOrScoreListTakesTheNameOfAHeldOne) {
    TTempDir dir, source, scratch;
    const std::string config = source.Path("set-up.cfg");
    ASSERT_EQ(test::RunProgram(KORVALIN_CLI, "new-config --subjects 2 " + test::ShellQuote(config), scratch.Path("")).Exit, 0);
    const std::string out = dir.Path("");
    ASSERT_EQ(test::RunProgram(KORVALIN_CLI, "record " + test::ShellQuote(config) + " --seconds 60 --out " +
                                                 test::ShellQuote(out), scratch.Path("")).Exit, 0);
    const std::string held = dir.Path("Subject2.ODF");
    for (const std::string name : {"Subject1.ODF", "Subject2.ODF"})
        ASSERT_EQ(test::RunProgram(KORVALIN_CLI, "autoscore " + test::ShellQuote(dir.Path(name)), scratch.Path("")).Exit, 0);
    const std::string other = source.Path("Other.ODF");
    fs::copy_file(dir.Path("Subject1.ODF"), other);
    const std::string commands[] = {
        "record " + test::ShellQuote(config) + " --seconds 60 --out " + test::ShellQuote(out) + " --yes",
        "extract " + test::ShellQuote(other) + " --format odf --out " + test::ShellQuote(held) + " --yes",
        "extract " + test::ShellQuote(other) + " --format header --out " + test::ShellQuote(held) + " --yes",
        // Nor is anything added to it or cut from it under the window.
        "append " + test::ShellQuote(other) + " --to " + test::ShellQuote(held),
        "append " + test::ShellQuote(other) + " --to " + test::ShellQuote(held) + " --yes",
        "repair " + test::ShellQuote(held),
        // Nor is an export or a summary written over it, its score or its spectra.
        "extract " + test::ShellQuote(other) + " --format txt --out " + test::ShellQuote(dir.Path("Subject2.slp")),
        "extract " + test::ShellQuote(other) + " --format dat --out " + test::ShellQuote(dir.Path("subject2.pdd")),
        "extract " + test::ShellQuote(other) + " --format edf --out " + test::ShellQuote(held),
        "sleep-summary --length-minutes 1 --block-minutes 1 --group " + test::ShellQuote(dir.Path("Subject1.slp")) +
            " --out " + test::ShellQuote(dir.Path("Subject2.slp")),
    };
    TScriptedPrompt prompt;
    TScoringSession window(prompt, kWideScreen);
    ASSERT_TRUE(window.OpenRecording(held).Ok);
    const auto before = test::FolderFiles(out);
    for (const std::string& args : commands) {
        SCOPED_TRACE(args);
        const test::TCliRun run = test::RunProgram(KORVALIN_CLI, args, scratch.Path(""));
        EXPECT_EQ(run.Exit, 1) << run.Err;
        EXPECT_NE(run.Err.find("Subject2.ODF is open in"), std::string::npos) << run.Err;
        EXPECT_NE(run.Err.find("Score window or command"), std::string::npos) << run.Err;
        EXPECT_TRUE(test::FolderFiles(out) == before) << "nothing was moved or written";
    }
    // The score list of another recording, extracted or appended to the held score.
    TScoreList list;
    ASSERT_TRUE(list.OpenScoreFile(dir.Path("Subject1.slp")).Ok);
    const TResult extracted = list.ExtractScores(dir.Path("Subject2.slp"), 0, 30);
    EXPECT_FALSE(extracted.Ok);
    EXPECT_NE(extracted.Message.find(TRecordingLock::RefusalText(held)), std::string::npos) << extracted.Message;
    const TResult appended = list.AppendScores(dir.Path("Subject2.slp"), 0, 30);
    EXPECT_FALSE(appended.Ok);
    EXPECT_NE(appended.Message.find(TRecordingLock::RefusalText(held)), std::string::npos) << appended.Message;
    EXPECT_TRUE(test::FolderFiles(out) == before);
    // Once the window has let it go, the re-record runs.
    window.Close();
    EXPECT_EQ(test::RunProgram(KORVALIN_CLI, commands[0], scratch.Path("")).Exit, 0);
}
