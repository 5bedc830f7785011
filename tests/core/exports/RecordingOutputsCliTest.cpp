// korvalin-cli's outputs that are recordings: a new recording (extract
// --format odf or header, an append that creates its target) where a
// recording or files of one of that name are is a re-record, refused
// without --yes and, with it, done as record --yes does it; an append is
// all or nothing, whether it is killed or its standard output fails.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "../common/CliRun.h"
#include "../recording/RecordingFileHelpers.h"
#include "exports/AppendJournal.h"

using namespace korvalin;
using namespace korvalin::testing;

namespace {

namespace fs = std::filesystem;
using korvalin::test::FolderFiles;
using korvalin::test::RunProgram;
using korvalin::test::ShellQuote;
using korvalin::test::TCliRun;

const std::string kCli = KORVALIN_CLI;

TCliRun Cli(const TTempDir& dir, const std::string& args) {
    fs::create_directories(dir.Path("scratch"));
    return RunProgram(kCli, args, dir.Path("scratch"));
}

// The words of a command line after the program's name, as shell words.
std::string ShellArgs(const std::vector<std::string>& words) {
    std::string args;
    for (std::size_t i = 1; i < words.size(); ++i) args += " " + ShellQuote(words[i]);
    return args;
}

void Put(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

TEST(RecordingOutputsCli, ANewRecordingWhereOneIsIsRefusedWithoutYes) {
    struct TCase {
        const char* Name;
        std::vector<std::string> Earlier;  // files of B's name in the folder
        std::string Command;               // "extract", "header" or "append"
        std::string Head;                  // the question's first sentence
    } const cases[] = {
        {"odf over a recording and its files", {"B.ODF", "B.slp", "B.PDD", "B.EVE"}, "extract", "The recording @/B.ODF exists."},
        {"header over a recording", {"B.ODF", "b.SLP"}, "header", "The recording @/B.ODF exists."},
        {"odf where only its files are", {"B.slp", "B.VMK"}, "extract", "Files of an earlier recording exist."},
        {"append creating a target where its files are", {"B.slp"}, "append", "Files of an earlier recording exist."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        const std::string a = WriteRecording(dir, "A.ODF", 3, false, 10);
        fs::create_directory(dir.Path("out"));
        const std::string folder = dir.Path("out");
        for (const std::string& f : c.Earlier) {
            if (f == "B.ODF") fs::copy_file(WriteRecording(dir, "Other.ODF", 5, false, 10), folder + "/B.ODF");
            else Put(folder + "/" + f, "earlier " + f);
        }
        const std::string b = folder + "/B.ODF";
        const std::string args = c.Command == "append" ? "append " + ShellQuote(a) + " --to " + ShellQuote(b)
                                                       : "extract " + ShellQuote(a) + " --format " +
                                                             (c.Command == "header" ? "header" : "odf") + " --out " + ShellQuote(b);
        const auto before = FolderFiles(folder);
        const TCliRun refused = Cli(dir, args);
        EXPECT_EQ(refused.Exit, 1) << refused.Err;
        std::string head = c.Head;
        if (head.find('@') != std::string::npos) head.replace(head.find('@'), 1, folder);
        EXPECT_NE(refused.Err.find("korvalin-cli: " + head + " Overwrite?"), std::string::npos) << refused.Err;
        for (const std::string& f : c.Earlier) {
            if (f == "B.ODF") continue;
            EXPECT_NE(refused.Err.find("\n" + folder + "/" + f + " becomes " + folder + "/" + f + ".replaced-"),
                      std::string::npos)
                << refused.Err;
        }
        EXPECT_NE(refused.Err.find("Not answered: run again with --yes to answer OK."), std::string::npos) << refused.Err;
        EXPECT_EQ(refused.Out, "");
        EXPECT_EQ(FolderFiles(folder), before);  // nothing touched

        // With --yes: the new recording, and every other file of its name aside, byte for byte.
        const TCliRun done = Cli(dir, args + " --yes");
        ASSERT_EQ(done.Exit, 0) << done.Err;
        const auto after = FolderFiles(folder);
        ASSERT_EQ(after.count("B.ODF"), 1u);
        if (c.Earlier.front() == "B.ODF") {
            EXPECT_NE(after.at("B.ODF"), before.at("B.ODF"));
        }
        std::size_t aside = 0;
        for (const auto& [name, bytes] : after) {
            const std::size_t at = name.find(".replaced-");
            if (at == std::string::npos) continue;
            ++aside;
            ASSERT_EQ(before.count(name.substr(0, at)), 1u) << name;
            EXPECT_EQ(bytes, before.at(name.substr(0, at))) << name;
            EXPECT_NE(done.Err.find(folder + "/" + name.substr(0, at) + " is now " + folder + "/" + name), std::string::npos)
                << done.Err;
        }
        EXPECT_EQ(aside, c.Earlier.size() - (c.Earlier.front() == "B.ODF" ? 1 : 0));
        EXPECT_EQ(after.size(), 1 + aside);
    }
}

TEST(RecordingOutputsCli, ExportsOfTheSameNameAreNoRecordingOfIt) {
    // Raw samples, text and EDF of a range, then the range as a recording:
    // nothing reads the exports with a recording, so nothing is asked or moved.
    TTempDir dir;
    const std::string a = WriteRecording(dir, "A.ODF", 3, false, 10);
    fs::create_directory(dir.Path("out"));
    const std::string base = dir.Path("out") + "/B";
    for (const char* format : {"dat", "txt", "edf"}) {
        const std::string extension = std::string(".") + (format == std::string("edf") ? "EDF" : format == std::string("dat") ? "DAT" : "TXT");
        ASSERT_EQ(Cli(dir, "extract " + ShellQuote(a) + " --format " + format + " --out " + ShellQuote(base + extension)).Exit, 0);
    }
    const auto before = FolderFiles(dir.Path("out"));
    const TCliRun r = Cli(dir, "extract " + ShellQuote(a) + " --format odf --out " + ShellQuote(base + ".ODF"));
    ASSERT_EQ(r.Exit, 0) << r.Err;
    auto after = FolderFiles(dir.Path("out"));
    EXPECT_EQ(after.erase("B.ODF"), 1u);
    EXPECT_EQ(after, before);
    // The input itself is refused as the input, not asked about.
    const TBytes source = ReadAll(a);
    const TCliRun self = Cli(dir, "extract " + ShellQuote(a) + " --format odf --out " + ShellQuote(a) + " --yes");
    EXPECT_EQ(self.Exit, 1);
    EXPECT_NE(self.Err.find("it is " + a + ", one of the files this run reads"), std::string::npos) << self.Err;
    EXPECT_EQ(ReadAll(a), source);
    const TCliRun asked = Cli(dir, "extract " + ShellQuote(a) + " --format header --out " + ShellQuote(a));
    EXPECT_EQ(asked.Err.find("Overwrite?"), std::string::npos) << asked.Err;
}

TEST(RecordingOutputsCli, AnAppendWhoseStandardOutputFailsAddsNothing) {
    TTempDir dir;
    const std::string a = WriteRecording(dir, "A.ODF", 6, false, 10);
    const std::string target = dir.Path("T.ODF");
    ASSERT_EQ(Cli(dir, "extract " + ShellQuote(a) + " --format odf --to 0:0:0:30 --out " + ShellQuote(target)).Exit, 0);
    const TBytes before = ReadAll(target);
    const std::string err = dir.Path("err.txt");
    const int status = std::system((ShellQuote(kCli) + " append " + ShellQuote(a) + " --to " + ShellQuote(target) +
                                    " --from 0:0:0:30 >/dev/full 2>" + ShellQuote(err))
                                       .c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string said = korvalin::test::FileText(err);
    EXPECT_NE(said.find("Cannot write standard output: No space left on device"), std::string::npos) << said;
    EXPECT_NE(said.find("Nothing was appended to " + target), std::string::npos) << said;
    EXPECT_EQ(ReadAll(target), before);
    EXPECT_FALSE(fs::exists(TAppendJournal::PathOf(target)));
    // With its output written, the same command appends.
    const TCliRun r = Cli(dir, "append " + ShellQuote(a) + " --to " + ShellQuote(target) + " --from 0:0:0:30");
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_NE(r.Out.find("\"blocks\":3"), std::string::npos) << r.Out;
    EXPECT_EQ(ReadAll(target).size(), before.size() + 3 * 2 * 2560);
}

TEST(RecordingOutputsCli, AKilledAppendRunAgainGivesWhatOneUninterruptedRunGives) {
    // Six hours appended to a ten-minute target, the command killed after a
    // few milliseconds, then run again as it was.
    TTempDir dir;
    const std::string a = WriteRecording(dir, "A.ODF", 6 * 360, false, 10);
    const std::string extract = "extract " + ShellQuote(a) + " --format odf --to 0:0:10:0 --out ";
    const auto append = [&](const std::string& target) {
        return std::vector<std::string>{kCli, "append", a, "--to", target, "--from", "0:0:10:0"};
    };
    const std::string once = dir.Path("Once.ODF");
    ASSERT_EQ(Cli(dir, extract + ShellQuote(once)).Exit, 0);
    const TBytes ten = ReadAll(once);
    // How long one uninterrupted run takes: the kills fall across it.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(Cli(dir, ShellArgs(append(once))).Exit, 0);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    const TBytes whole = ReadAll(once);
    int torn = 0, killed = 0;
    // Kills after a delay spread over one run, and kills as soon as the
    // target has grown by some bytes (a delay alone may fall before or after
    // the writing on a slow or loaded machine). A negative delay: the growth
    // in bytes, negated.
    const std::int64_t added = static_cast<std::int64_t>(whole.size() - ten.size());
    std::vector<std::int64_t> delays = {0, 15, -1, -added / 3, -added * 2 / 3};
    for (int k = 1; k < 8; ++k) delays.push_back(took.count() * k / 8);
    for (std::size_t i = 0; i < delays.size(); ++i) {
        const std::int64_t ms = delays[i];
        SCOPED_TRACE(ms);
        // A target of its own for every kill (two delays may be equal).
        const std::string target = dir.Path("T" + std::to_string(i) + ".ODF");
        ASSERT_EQ(Cli(dir, extract + ShellQuote(target)).Exit, 0);
        const std::vector<std::string> words = append(target);
        const pid_t child = fork();
        if (child == 0) {
            std::vector<char*> argv;
            for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
            argv.push_back(nullptr);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execv(kCli.c_str(), argv.data());
            _exit(127);
        }
        if (ms >= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        } else {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            std::error_code ec;
            // Until it has grown so far, or has ended (looked at, not reaped).
            const auto running = [&] {
                siginfo_t info{};
                return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                       info.si_pid == 0;
            };
            while (std::chrono::steady_clock::now() < until && running()) {
                const auto size = fs::file_size(target, ec);
                if (!ec && static_cast<std::int64_t>(size) >= static_cast<std::int64_t>(ten.size()) - ms) break;
            }
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (!WIFSIGNALED(status)) continue;  // it finished first: nothing to mend
        ++killed;
        const TBytes left = ReadAll(target);
        ASSERT_GE(left.size(), ten.size());
        EXPECT_TRUE(std::equal(ten.begin(), ten.end(), left.begin()));
        // Killed after the append took effect (its journal gone, on its way
        // out): it is done, and running it again would append again.
        const bool journal = fs::exists(TAppendJournal::PathOf(target));
        if (!journal && left == whole) continue;
        // Otherwise nothing was added, or the journal says what to undo.
        EXPECT_TRUE(journal || left == ten) << left.size() << " bytes without a journal";
        if (left.size() > ten.size()) ++torn;
        const TCliRun again = Cli(dir, ShellArgs(words));
        ASSERT_EQ(again.Exit, 0) << again.Err;
        if (left.size() > ten.size()) {
            EXPECT_NE(again.Err.find(target + " was cut back to its length before an append to it that was stopped"),
                      std::string::npos)
                << again.Err;
        }
        EXPECT_EQ(ReadAll(target), whole);
        EXPECT_FALSE(fs::exists(TAppendJournal::PathOf(target)));
    }
    std::printf("[          ] %d of %d kills left part of the append behind (one run: %lld ms)\n", torn, killed,
                static_cast<long long>(took.count()));
    EXPECT_GE(torn, 1) << "no kill fell inside the append";
}

}  // namespace
