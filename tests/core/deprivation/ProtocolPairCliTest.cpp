// korvalin-cli protocol and record, run as separate programs, with the
// criteria file a configuration names and with a protocol save killed
// part-way: `record` scores with the criteria file the configuration names
// (found beside it when the folder moves, refused by name when it is gone),
// and a configuration whose protocol file was not saved with it is refused
// by `record` and `protocol`, never run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "../common/CliRun.h"
#include "../common/TempDir.h"
#include "deprivation/CriteriaEditor.h"
#include "deprivation/CriteriaFile.h"
#include "deprivation/ProtocolFile.h"
#include "recording/ConfigurationFile.h"

namespace korvalin {
namespace {

namespace fs = std::filesystem;

using test::FileText;
using test::ShellQuote;
using test::TCliRun;

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string Words(const std::vector<std::string>& args) {
    std::string words;
    for (const auto& a : args) words += " " + ShellQuote(a);
    return words;
}

TCliRun Cli(const test::TTempDir& dir, const std::vector<std::string>& args) {
    return test::RunProgram(KORVALIN_CLI, Words(args), dir.Path());
}

std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// A criteria file under which one state wins every second: every range
// empty but that state's in column 0, which takes any value.
void WriteOneStateCriteria(const std::string& cfg, const std::string& path, int state) {
    TRecordingConfig config;
    std::vector<TFileConfig> subjects;
    ASSERT_TRUE(LoadConfiguration(cfg, config, subjects));
    TProtocolSettings protocol;
    TCriteriaEditor editor;
    ASSERT_TRUE(editor.SetDefaultCriteria(subjects, protocol, config));
    for (auto& s : subjects)
        for (int i = 0; i < kParameterCount; ++i)
            for (int k = 0; k < kOnlineStateCount; ++k) {
                auto& range = s.AutoScores[static_cast<std::size_t>(i)].States[static_cast<std::size_t>(k)];
                range.Low = 0.0f;
                range.High = i == 0 && k == state ? 1.0e9f : 0.0f;
            }
    ASSERT_TRUE(TCriteriaFile::Save(path, subjects));
}

// The states of a recorded subject's online file, one per second.
std::vector<int> States(const std::string& path) {
    std::vector<int> states;
    for (const auto& line : Lines(path)) states.push_back(std::stoi(line.substr(line.find(' ') + 1)));
    return states;
}

TEST(ProtocolCriteriaCli, RecordScoresWithTheCriteriaFileTheConfigurationNames) {
    test::TTempDir dir;
    fs::create_directories(dir.File("exp"));
    const std::string cfg = dir.File("exp/c.cfg");
    ASSERT_EQ(Cli(dir, {"new-config", "--subjects", "2", cfg}).Exit, 0);
    // The built-in criteria score the simulated animal awake, then asleep.
    {
        ASSERT_EQ(Cli(dir, {"protocol", cfg, "--latency", "0:0:0"}).Exit, 0);
        fs::create_directories(dir.File("plain"));
        const TCliRun r = Cli(dir, {"record", cfg, "--seconds", "120", "--out", dir.File("plain"), "--seed", "9"});
        ASSERT_EQ(r.Exit, 0) << r.Err;
        const auto states = States(dir.File("plain/Subject1.online.txt"));
        ASSERT_EQ(states.size(), 120u);
        EXPECT_GT(std::count(states.begin(), states.end(), 1), 0);
        EXPECT_GT(std::count(states.begin(), states.end(), 2), 0);
    }
    // A file beside the configuration that makes every second Wake, then
    // one that makes it NREMS: the file named is the file used, from any folder.
    for (const int state : {1, 2}) {
        SCOPED_TRACE(state);
        const std::string criteria = dir.File("exp/K" + std::to_string(state) + ".ASC");
        WriteOneStateCriteria(cfg, criteria, state);
        const TCliRun p = Cli(dir, {"protocol", cfg, "--criteria", criteria});
        ASSERT_EQ(p.Exit, 0) << p.Err;
        EXPECT_NE(FileText(cfg + ".protocol").find("\ncriteria = K" + std::to_string(state) + ".ASC\n"), std::string::npos);
        const std::string out = dir.File("out" + std::to_string(state));
        fs::create_directories(out);
        const TCliRun r = Cli(dir, {"record", cfg, "--seconds", "60", "--out", out, "--seed", "9"});
        ASSERT_EQ(r.Exit, 0) << r.Err;
        for (const char* subject : {"Subject1", "Subject2"})
            EXPECT_EQ(States(out + "/" + subject + ".online.txt"), std::vector<int>(60, state)) << subject;
    }
    // The folder moved as a whole: the criteria file is found beside the configuration.
    fs::rename(dir.File("exp"), dir.File("moved"));
    const std::string moved = dir.File("moved/c.cfg");
    fs::create_directories(dir.File("out3"));
    TCliRun r = Cli(dir, {"record", moved, "--seconds", "30", "--out", dir.File("out3"), "--seed", "9"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(States(dir.File("out3/Subject1.online.txt")), std::vector<int>(30, 2));
    // The criteria file gone: refused by name, nothing recorded; `protocol` says so too.
    fs::remove(dir.File("moved/K2.ASC"));
    fs::create_directories(dir.File("out4"));
    r = Cli(dir, {"record", moved, "--seconds", "30", "--out", dir.File("out4"), "--seed", "9"});
    EXPECT_EQ(r.Exit, 1);
    const std::string fault = moved + ".protocol names a criteria file that cannot be used: Cannot open score criteria file " +
                              dir.File("moved/K2.ASC") + ": No such file or directory.";
    EXPECT_NE(r.Err.find(fault), std::string::npos) << r.Err;
    EXPECT_TRUE(fs::is_empty(dir.File("out4")));
    r = Cli(dir, {"protocol", moved, "--motor-length", "30"});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_NE(r.Err.find(fault + " `record` refuses the configuration until --criteria names one that can."), std::string::npos)
        << r.Err;
}

// The pair on disk is told by the readers: the old pair or the new one is
// used, a mixed one is refused naming both files.
enum class TPair { Old, New, Refused, Other };

struct TPairs {
    std::string OldConfig, OldText, NewConfig, NewText;
    TPair Read(const std::string& cfg, std::string* message = nullptr) const {
        TRecordingConfig config;
        std::vector<TFileConfig> subjects;
        if (!LoadConfiguration(cfg, config, subjects)) return TPair::Other;
        TProtocolFile protocol;
        const TResult r = ReadProtocol(cfg, config, subjects, protocol);
        const std::string c = FileText(cfg), t = FileText(cfg + ".protocol");
        if (message) *message = r.Message;
        if (r) return c == OldConfig && t == OldText ? TPair::Old : c == NewConfig && t == NewText ? TPair::New : TPair::Other;
        return r.Message.find(cfg + " and " + cfg + ".protocol were not saved together") != std::string::npos
                   ? TPair::Refused
                   : TPair::Other;
    }
};

// The protocol and stimulation a run of `protocol` changes, before and after.
TPairs MakePairs(const test::TTempDir& dir, const std::string& cfg, const std::vector<std::string>& change) {
    TPairs p;
    EXPECT_EQ(Cli(dir, {"new-config", "--subjects", "2", cfg}).Exit, 0);
    EXPECT_EQ(Cli(dir, {"protocol", cfg, "--motor-length", "30"}).Exit, 0);
    p.OldConfig = FileText(cfg), p.OldText = FileText(cfg + ".protocol");
    std::vector<std::string> args = {"protocol", cfg};
    args.insert(args.end(), change.begin(), change.end());
    EXPECT_EQ(Cli(dir, args).Exit, 0);
    p.NewConfig = FileText(cfg), p.NewText = FileText(cfg + ".protocol");
    EXPECT_NE(p.OldConfig, p.NewConfig);
    EXPECT_NE(p.OldText, p.NewText);
    WriteText(cfg, p.OldConfig);
    WriteText(cfg + ".protocol", p.OldText);
    return p;
}

const std::vector<std::string> kChange = {"--type", "nrems-stim", "--latency", "0:0:0"};

// The report's command: strace kills `protocol` at its second rename.
TEST(ProtocolPairCli, APairCutBetweenItsRenamesIsRefusedByRecordAndProtocol) {
    if (std::system("strace -f -o /dev/null true >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace cannot run here";
    test::TTempDir dir;
    const std::string cfg = dir.File("c.cfg");
    const TPairs pairs = MakePairs(dir, cfg, kChange);
    for (const int when : {1, 2, 3}) {
        SCOPED_TRACE(when);
        WriteText(cfg, pairs.OldConfig);
        WriteText(cfg + ".protocol", pairs.OldText);
        std::vector<std::string> args = {"protocol", cfg};
        args.insert(args.end(), kChange.begin(), kChange.end());
        // (The leak checker of a sanitized build cannot run under strace.)
        const TCliRun killed = test::RunProgram(
            "env",
            "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" strace -f -o /dev/null -e "
            "inject=rename,renameat,renameat2:signal=SIGKILL:when=" + std::to_string(when) + " " + ShellQuote(KORVALIN_CLI) +
                Words(args),
            dir.Path());
        std::string message;
        const TPair pair = pairs.Read(cfg, &message);
        const std::string out = dir.File("out" + std::to_string(when));
        fs::create_directories(out);
        const TCliRun record = Cli(dir, {"record", cfg, "--seconds", "60", "--out", out, "--seed", "9"});
        if (when == 3) {  // no third rename: the command completes
            EXPECT_EQ(killed.Exit, 0) << killed.Err;
            EXPECT_EQ(pair, TPair::New) << message;
            ASSERT_EQ(record.Exit, 0) << record.Err;
            EXPECT_TRUE(fs::exists(out + "/Subject1.EVE"));
            continue;
        }
        EXPECT_NE(killed.Exit, 0);
        if (when == 1) {
            EXPECT_EQ(pair, TPair::Old) << message;
            EXPECT_EQ(record.Exit, 0) << record.Err;
            continue;
        }
        EXPECT_EQ(pair, TPair::Refused) << message;
        EXPECT_EQ(record.Exit, 1);
        EXPECT_NE(record.Err.find(cfg + " and " + cfg + ".protocol were not saved together"), std::string::npos) << record.Err;
        EXPECT_TRUE(fs::is_empty(out));
        const TCliRun again = Cli(dir, {"protocol", cfg});
        EXPECT_EQ(again.Exit, 1);
        EXPECT_NE(again.Err.find(cfg + " and " + cfg + ".protocol were not saved together"), std::string::npos) << again.Err;
    }
}

// Kills at random moments of `protocol`: every pair left is the old one,
// the new one, or one the readers refuse; none is run mixed.
TEST(ProtocolPairCli, RandomKillsNeverLeaveAPairThatRunsMixed) {
    test::TTempDir dir;
    const std::string cfg = dir.File("c.cfg");
    const TPairs pairs = MakePairs(dir, cfg, kChange);
    std::vector<std::string> args = {KORVALIN_CLI, "protocol", cfg};
    args.insert(args.end(), kChange.begin(), kChange.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto runFor = [&](std::chrono::microseconds delay) {
        const pid_t child = fork();
        if (child == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execv(argv[0], argv.data());
            _exit(127);
        }
        if (delay.count() >= 0) {
            std::this_thread::sleep_for(delay);
            ::kill(child, SIGKILL);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
    };
    // How long one whole run takes here.
    const auto start = std::chrono::steady_clock::now();
    runFor(std::chrono::microseconds(-1));
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    ASSERT_EQ(pairs.Read(cfg), TPair::New);
    std::mt19937 random(389);
    std::uniform_int_distribution<long> moment(0, whole.count() * 6 / 5);
    int counts[4] = {};
    for (int k = 0; k < 150; ++k) {
        WriteText(cfg, pairs.OldConfig);
        WriteText(cfg + ".protocol", pairs.OldText);
        runFor(std::chrono::microseconds(moment(random)));
        std::string message;
        const TPair pair = pairs.Read(cfg, &message);
        ++counts[static_cast<int>(pair)];
        ASSERT_NE(pair, TPair::Other) << k << ": " << message;
    }
    std::printf("old %d, new %d, refused %d of 150 kills (a whole run: %ld us)\n", counts[0], counts[1], counts[2],
                static_cast<long>(whole.count()));
}

}  // namespace
}  // namespace korvalin
