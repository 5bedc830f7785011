// No output lands on a file its run read, however the file was found: the
// summaries and lists open the recording beside a score or spectral file to
// check them against it, so that recording is one of their inputs, named
// or not, in any spelling (the same path, "./", a symbolic link, a hard
// link, or a new name that differs from it in case alone, which the readers
// would take for it). One simulated recording of 30 minutes, scored and
// with spectra.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "../common/CliRun.h"
#include "../common/TempDir.h"
#include "ScoredRecordings.h"
#include "common/BinaryFile.h"
#include "common/InputLog.h"
#include "common/OutputGuard.h"
#include "recording/CompanionFiles.h"
#include "summaries/FFTSummary.h"
#include "summaries/ScoreList.h"
#include "summaries/SleepSummary.h"
#include "summaries/StimSummary.h"

using namespace korvalin;
using namespace korvalin::test;

namespace {

namespace fs = std::filesystem;

const std::string kCli = KORVALIN_CLI;

TCliRun Cli(const TTempDir& dir, const std::string& args) { return RunProgram(kCli, args, dir.Path()); }

// R/Subject1.ODF (1,800 s) with its .slp, .PDD and an event log; C/ holds
// the same with the recording named in lower case (c/subject1.odf beside
// Subject1.slp and Subject1.PDD).
class OutputsOverReadFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Dir = new TTempDir;
        ASSERT_NO_FATAL_FAILURE(RecordScoredSubjects(*Dir, {{"R", 1800}}));
        ASSERT_NO_FATAL_FAILURE(WriteEvents(Dir->File("R/Subject1.EVE"), {5, 8}));  // on at 5 s, off at 8 s
        fs::create_directory(Dir->File("C"));
        fs::copy_file(Dir->File("R/Subject1.ODF"), Dir->File("C/subject1.odf"));
        for (const char* e : {".slp", ".PDD"}) fs::copy_file(Dir->File(std::string("R/Subject1") + e), Dir->File(std::string("C/Subject1") + e));
    }
    static void TearDownTestSuite() {
        delete Dir;
        Dir = nullptr;
    }
    static TTempDir* Dir;
};

TTempDir* OutputsOverReadFiles::Dir = nullptr;

TEST_F(OutputsOverReadFiles, TheSummariesNeverWriteOverTheRecordingTheyChecked) {
    const std::string r = Dir->File("R"), c = Dir->File("C");
    const std::string recording = r + "/Subject1.ODF";
    fs::create_symlink(recording, r + "/link.ODF");
    fs::create_hard_link(recording, r + "/hard.ODF");
    const auto sleep = [](const std::string& folder) {
        return "sleep-summary --length-minutes 30 --block-minutes 10 --group " + ShellQuote(folder + "/Subject1.slp");
    };
    const auto fft = [](const std::string& folder) {
        return "fft-summary --hours 1 --block-minutes 10 --bands 1-8 --group G " + ShellQuote(folder + "/Subject1.PDD");
    };
    struct TCase {
        std::string Name, Args, Out, Input;  // Input: the file named in the refusal
    };
    const TCase cases[] = {
        {"sleep-summary, the recording", sleep(r), recording, recording},
        {"sleep-summary, ./", sleep(r), r + "/./Subject1.ODF", recording},
        {"sleep-summary, a link", sleep(r), r + "/link.ODF", recording},
        {"sleep-summary, a hard link", sleep(r), r + "/hard.ODF", recording},
        {"sleep-summary, other case", sleep(c), c + "/Subject1.ODF", c + "/subject1.odf"},
        {"fft-summary, ./", fft(r), r + "/./Subject1.ODF", recording},
        {"fft-summary, a hard link", fft(r), r + "/hard.ODF", recording},
        {"fft-summary, other case", fft(c), c + "/SUBJECT1.ODF", c + "/subject1.odf"},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Name);
        const auto before = FolderFiles(r), beforeC = FolderFiles(c);
        const TCliRun run = Cli(*Dir, k.Args + " --out " + ShellQuote(k.Out));
        EXPECT_EQ(run.Exit, 1) << run.Err;
        EXPECT_NE(run.Err.find(" " + k.Out + ": it is " + k.Input + ", one of the files this run reads."),
                  std::string::npos)
            << run.Err;
        // Every file whole and under its name; nothing new beside them.
        EXPECT_EQ(FolderFiles(r), before);
        EXPECT_EQ(FolderFiles(c), beforeC);
        EXPECT_TRUE(fs::is_symlink(r + "/link.ODF"));
    }
    // Another name is written as before.
    const TCliRun ok = Cli(*Dir, sleep(r) + " --out " + ShellQuote(r + "/table.txt"));
    EXPECT_EQ(ok.Exit, 0) << ok.Err;
    EXPECT_TRUE(fs::exists(r + "/table.txt"));
    fs::remove(r + "/table.txt");
    fs::remove(r + "/link.ODF");
    fs::remove(r + "/hard.ODF");
}

TEST_F(OutputsOverReadFiles, TheEnginesAndListsKeepEveryFileTheirReadersOpened) {
    const std::string r = Dir->File("R");
    const std::string recording = r + "/Subject1.ODF", score = r + "/Subject1.slp", spectra = r + "/Subject1.PDD",
                      events = r + "/Subject1.EVE";

    // The sleep summary: the score named, the recording found beside it.
    TSleepSummaryParameters sleep;
    sleep.AnalysisMinutes = 30;
    sleep.BlockMinutes = 10;
    sleep.Treatments = {""};
    sleep.Subjects.push_back(sleep.MakeRecord("", score, 0, 1, 0, 0, 0));
    ASSERT_TRUE(sleep.Check());
    const TSummary summary = TSummary::Calculate(sleep);
    ASSERT_TRUE(summary.Problems.empty());
    EXPECT_EQ(summary.Inputs.InputAt(recording), recording);
    EXPECT_EQ(summary.Inputs.InputAt(score), score);

    // The FFT summary: the spectra named, the score and the recording found.
    TFFTParameter p;
    p.Bands = {TFFTBand::FromLimits(1, 8)};
    p.HighBin = p.TotalEndBin = 101;
    p.TotalMinutes = 60;
    p.BlockMinutes = 10;
    TFFTFileRow row;
    row.SpectrumPath = spectra;
    row.ScorePath = score;
    row.SubjectID = 1;
    TFFTSummary fft;
    ASSERT_TRUE(fft.Run(p, {{"G", {}, false}}, {row}, nullptr));
    EXPECT_EQ(fft.Inputs.InputAt(recording), recording);
    EXPECT_EQ(fft.Inputs.InputAt(r + "/./Subject1.ODF"), recording);

    // The score list and the SEF list: "Save As" never writes over the recording.
    const std::string before = FileText(recording);
    TScoreList list;
    ASSERT_TRUE(list.OpenScoreFile(score));
    EXPECT_EQ(list.Inputs().InputAt(recording), recording);
    const TResult saved = list.SaveList(recording);
    EXPECT_FALSE(saved.Ok);
    EXPECT_NE(saved.Message.find("it is " + recording + ", one of the files this run reads"), std::string::npos)
        << saved.Message;
    std::string notice;
    ASSERT_TRUE(list.OpenSEFFile(spectra, notice));
    EXPECT_EQ(list.Inputs().InputAt(recording), recording);
    EXPECT_FALSE(list.SaveList(r + "/./Subject1.ODF").Ok);
    EXPECT_EQ(FileText(recording), before);

    // The stimulation summary: the recording and the event log beside the score.
    TStimSummary stim;
    std::vector<std::string> notices;
    ASSERT_TRUE(stim.Open(score, notices));
    EXPECT_EQ(stim.Inputs().InputAt(recording), recording);
    EXPECT_EQ(stim.Inputs().InputAt(events), events);
}

TEST(InputLog, NotesEveryFileOpenedForReadingWhileItIsOpen) {
    TTempDir dir;
    for (const char* name : {"a.slp", "b.slp", "c.slp"}) std::fclose(std::fopen(dir.File(name).c_str(), "wb"));
    TBinaryFile before;
    ASSERT_TRUE(before.Open(dir.File("a.slp"), "rb"));  // before any log: not noted
    TInputLog outer;
    {
        TBinaryFile f;
        ASSERT_TRUE(f.Open(dir.File("b.slp"), "rb"));
        ASSERT_TRUE(f.Open(dir.File("b.slp"), "rb"));  // once
        TInputLog inner;
        ASSERT_TRUE(f.Open(dir.File("c.slp"), "rb"));
        ASSERT_TRUE(f.Open(dir.File("a.slp"), "r+b"));  // opened to be changed: an output
        ASSERT_TRUE(f.Open(dir.File("new.txt"), "wb"));
        EXPECT_FALSE(f.Open(dir.File("missing.slp"), "rb"));
        EXPECT_EQ(inner.Files(), std::vector<std::string>{dir.File("c.slp")});
    }
    EXPECT_EQ(outer.Files(), (std::vector<std::string>{dir.File("b.slp"), dir.File("c.slp")}));
    TOutputGuard guard;
    guard.Add(outer);
    EXPECT_EQ(guard.InputAt(dir.File("c.slp")), dir.File("c.slp"));
    EXPECT_EQ(guard.InputAt(dir.File("a.slp")), "");
}

TEST(OutputGuard, ANameLookedForAndFoundInOtherCaseIsAnInputInAnyCase) {
    TTempDir dir;
    for (const char* name : {"rat1.odf", "src.slp"}) std::fclose(std::fopen(dir.File(name).c_str(), "wb"));
    fs::create_directory(dir.File("sub"));
    TInputLog log;
    // A reader looks for Rat1.ODF and takes rat1.odf.
    EXPECT_EQ(TCompanionFiles::FindInFolder(dir.Path(), "Rat1.ODF"), dir.File("rat1.odf"));
    // One found as it was looked for is no such lookup.
    EXPECT_EQ(TCompanionFiles::FindInFolder(dir.Path(), "src.slp"), dir.File("src.slp"));
    ASSERT_EQ(log.Lookups().size(), 1u);
    TOutputGuard inputs{dir.File("src.slp")};
    inputs.Add(log);
    struct TCase {
        std::string Out, Input;
    } const cases[] = {
        {dir.File("Rat1.ODF"), dir.File("rat1.odf")},         // it would be found in its place
        {dir.File("RAT1.ODF"), dir.File("rat1.odf")},         // in any case (a lookup takes the first in name order)
        {dir.File("sub/../Rat1.ODF"), dir.File("rat1.odf")},  // in any spelling
        {dir.File("sub/Rat1.ODF"), ""},                       // another folder
        {dir.File("Rat1.ODF.txt"), ""},                       // another name
        {dir.File("SRC.SLP"), ""},                            // named as it is: never found in its place
    };
    for (const TCase& c : cases) EXPECT_EQ(inputs.InputAt(c.Out), c.Input) << c.Out;
}

}  // namespace
