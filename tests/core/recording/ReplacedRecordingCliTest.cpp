// korvalin-cli record over an earlier recording: without --yes every file of
// the names it writes, in any case, stops it untouched; with --yes the
// earlier scores and spectra are moved aside (kept byte for byte, named in
// the question and the notice) and are no longer read with the new one.
#include <map>

#include "../common/CliRun.h"
#include "RecordingFileHelpers.h"

using namespace korvalin;
using namespace korvalin::testing;
using korvalin::test::FolderFiles;
using korvalin::test::RunProgram;
using korvalin::test::ShellQuote;
using korvalin::test::TCliRun;

namespace {

const std::string kCli = KORVALIN_CLI;

TCliRun Cli(const TTempDir& dir, const std::vector<std::string>& args) {
    std::string words;
    for (const auto& a : args) words += " " + ShellQuote(a);
    return RunProgram(kCli, words, dir.Path(""));
}

std::map<std::string, TBytes> Folder(const std::string& folder) {
    std::map<std::string, TBytes> files;
    for (const auto& [name, text] : FolderFiles(folder)) files[name] = TBytes(text.begin(), text.end());
    return files;
}

// The name a file gets when it is moved aside: NAME.replaced-YYYYMMDD-HHMMSS.
std::string AsideOf(const std::map<std::string, TBytes>& files, const std::string& name) {
    for (const auto& [n, bytes] : files)
        if (n.rfind(name + ".replaced-", 0) == 0 && n.size() == name.size() + 25) return n;
    return {};
}

}  // namespace

TEST(CliReplacedRecording, ANewRecordingIsNotReadWithTheEarlierScoresAndSpectra) {
    TTempDir dir;
    const std::string cfg = dir.Path("one.cfg"), out = dir.Path("o");
    std::filesystem::create_directory(out);
    ASSERT_EQ(Cli(dir, {"new-config", "--subjects", "1", cfg}).Exit, 0);
    ASSERT_EQ(Cli(dir, {"record", cfg, "--seconds", "600", "--out", out, "--seed", "5"}).Exit, 0);
    ASSERT_EQ(Cli(dir, {"autoscore", out + "/Subject1.ODF"}).Exit, 0);
    ASSERT_EQ(Cli(dir, {"spectra", out + "/Subject1.ODF"}).Exit, 0);
    const auto before = Folder(out);
    ASSERT_EQ(before.at("Subject1.slp").size(), 520u + 60);  // 60 scored epochs of 10 s

    const TCliRun r = Cli(dir, {"record", cfg, "--seconds", "300", "--out", out, "--seed", "11", "--yes"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const auto after = Folder(out);
    for (const std::string name :
         {"Subject1.slp", "Subject1.PDD", "Subject1.truth.txt", "Subject1.online.txt", "outputs.txt"}) {
        SCOPED_TRACE(name);
        const std::string aside = AsideOf(after, name);
        ASSERT_FALSE(aside.empty());
        EXPECT_EQ(after.at(aside), before.at(name));  // kept byte for byte
        // Named in the question before and in the notice after.
        EXPECT_NE(r.Err.find(out + "/" + name + " becomes " + out + "/" + aside), std::string::npos) << r.Err;
        EXPECT_NE(r.Err.find(out + "/" + name + " is now " + out + "/" + aside), std::string::npos) << r.Err;
    }
    EXPECT_EQ(after.count("Subject1.slp"), 0u);
    EXPECT_EQ(after.count("Subject1.PDD"), 0u);
    // The readers of the new recording find no score of it.
    const TCliRun hourly = Cli(dir, {"hourly", out + "/Subject1.slp"});
    EXPECT_NE(hourly.Exit, 0);
    EXPECT_EQ(hourly.Out, "");
    const TCliRun sef = Cli(dir, {"sef-list", out + "/Subject1.PDD"});
    EXPECT_NE(sef.Exit, 0);
}

TEST(CliReplacedRecording, FilesOfTheNamesInAnyCaseStopTheRunWithoutYes) {
    struct TCase {
        const char* Name;
        std::vector<std::string> Rename;  // from, to pairs in the earlier run's folder
        std::vector<std::string> Remove;
        std::string Head;
    };
    const TCase cases[] = {
        {"the recording in lower case", {"Subject1.ODF", "Subject1.odf"}, {}, "The recording @/Subject1.odf exists."},
        {"only the event log and the truth file",
         {},
         {"Subject1.ODF", "Subject1.online.txt", "Subject1.rotations.txt", "Subject1.breathing.txt"},
         "Files of an earlier recording exist."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        const std::string cfg = dir.Path("one.cfg"), out = dir.Path("o");
        std::filesystem::create_directory(out);
        ASSERT_EQ(Cli(dir, {"new-config", "--subjects", "1", cfg}).Exit, 0);
        ASSERT_EQ(Cli(dir, {"record", cfg, "--seconds", "60", "--out", out}).Exit, 0);
        // An event log of 9 events beside it (as a stimulation run leaves).
        TBytes eve(512 + 9 * 16, 0);
        PutI32(eve, 0, 2);
        WriteAll(out + "/Subject1.EVE", eve);
        for (std::size_t i = 0; i + 1 < c.Rename.size(); i += 2)
            std::filesystem::rename(out + "/" + c.Rename[i], out + "/" + c.Rename[i + 1]);
        for (const std::string& f : c.Remove) std::filesystem::remove(out + "/" + f);
        const auto before = Folder(out);

        const TCliRun refused = Cli(dir, {"record", cfg, "--seconds", "30", "--out", out});
        EXPECT_EQ(refused.Exit, 1);
        std::string head = c.Head;
        if (head.find('@') != std::string::npos) head.replace(head.find('@'), 1, out);
        EXPECT_NE(refused.Err.find(head + " Overwrite?"), std::string::npos) << refused.Err;
        EXPECT_NE(refused.Err.find(out + "/Subject1.EVE becomes " + out + "/Subject1.EVE.replaced-"),
                  std::string::npos)
            << refused.Err;
        EXPECT_NE(refused.Err.find("--yes"), std::string::npos);
        EXPECT_EQ(Folder(out), before);  // nothing touched

        const TCliRun replaced = Cli(dir, {"record", cfg, "--seconds", "30", "--out", out, "--yes"});
        ASSERT_EQ(replaced.Exit, 0) << replaced.Err;
        const auto after = Folder(out);
        const std::string aside = AsideOf(after, "Subject1.EVE");
        ASSERT_FALSE(aside.empty());
        EXPECT_EQ(after.at(aside), eve);
        EXPECT_EQ(after.count("Subject1.EVE"), 0u);  // no stimulation in this run: no event log
        EXPECT_EQ(after.at("Subject1.ODF").size(), 3744u + 30 * 512);
        for (const auto& [name, bytes] : before) {
            if (name == "Subject1.ODF") continue;
            EXPECT_FALSE(AsideOf(after, name).empty()) << name;  // every earlier file kept
        }
    }
}
