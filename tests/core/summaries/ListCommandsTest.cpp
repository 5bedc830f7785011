/*
 * Runs the command-line program through the shell as a user would, sending stdout and stderr to
 * files in a temporary directory. The tests check the exit code, that stderr names the failing
 * file or option, and the listing and summary text. Failures must also leave stdout empty.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "../common/TempDir.h"
#include "SummaryFixtures.h"

namespace korvalin::test {
namespace {

struct TCliRun {
    int Exit = -1;
    std::string Out, Err;
};

// Single quotes make the shell pass each argument as is; an embedded quote closes the string, adds
// an escaped quote and reopens it, so it's becomes 'it'\''s'.
std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

TCliRun Cli(const TTempDir& dir, const std::vector<std::string>& args) {
    std::string command = Quoted(KORVALIN_CLI);
    for (const auto& a : args) command += " " + Quoted(a);
    command += " >" + Quoted(dir.File("out.txt")) + " 2>" + Quoted(dir.File("err.txt"));
    const int status = std::system(command.c_str());
    TCliRun r;
    // A run ended by a signal has no exit status and is recorded as 128.
    r.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    // The redirections overwrite out.txt and err.txt, so runs in one directory never see each
    // other's output.
    const auto o = ReadBytes(dir.File("out.txt")), e = ReadBytes(dir.File("err.txt"));
    r.Out.assign(o.begin(), o.end());
    r.Err.assign(e.begin(), e.end());
    return r;
}

// One hour in 20-minute blocks makes three blocks. The bands 2-9 and 10-40 are labelled 0.5-4Hz
// and 4.5-19.5Hz.
const std::vector<std::string> kFFTArgs{"fft-summary", "--hours", "1", "--block-minutes", "20", "--bands", "2-9,10-40"};

// a is taken by value, so the shared argument list stays as it is.
std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& more) {
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

TEST(ListCommands, FailuresExitNonZeroNamingTheFile) {
    TTempDir dir;
    std::filesystem::copy_file(SummaryFixture("two.PDD"), dir.File("lonely.PDD"));
    WriteBytes(dir.File("rec.slp"), ScoreFileBytes({1, 2, 3}));
    // A file given before any --group has no group, and an --out path in a missing directory fails
    // with that path in the message.
    struct Case { std::vector<std::string> args; std::string err; } cases[] = {
        {{"score-list", dir.File("none.slp")}, "none.slp"},
        {{"sef-list", SummaryFixture("cut.FFT")}, "cut.FFT"},
        {{"stim-summary", dir.File("rec.ODF"), "--block-minutes", "20"}, "no stimulation events"},
        {{"stim-summary", dir.File("rec.ODF"), "--block-minutes", "0"}, "--block-minutes"},
        {With(kFFTArgs, {"--group", "A", dir.File("lonely.PDD")}), "Can't open score file."},
        {With(kFFTArgs, {"--group", "A", SummaryFixture("rat1.FFT")}), "Can't open"},
        {With(kFFTArgs, {"--channel", "2", "--group", "A", SummaryFixture("two.PDD")}), "channel 2 has no spectra"},
        {{"fft-summary", "--hours", "1", "--block-minutes", "0", "--bands", "2-9", "--group", "A", SummaryFixture("two.PDD")}, "--block-minutes"},
        {{"fft-summary", "--hours", "1", "--block-minutes", "20", "--bands", "9-2", "--group", "A", SummaryFixture("two.PDD")}, "band 9-2"},
        {With(kFFTArgs, {SummaryFixture("two.PDD")}), "after --group"},
        {{"fft-summary", "--hours", "10000000", "--block-minutes", "1", "--bands", "2-9", "--group", "A", SummaryFixture("two.PDD")}, "--hours"},
        {With(kFFTArgs, {"--group", "A", SummaryFixture("two.PDD"), "--out", dir.File("no/such/out.txt")}), "no/such/out.txt"},
    };
    for (const auto& c : cases) {
        const TCliRun r = Cli(dir, c.args);
        EXPECT_EQ(r.Exit, 1) << c.args[0] << " " << r.Err;
        EXPECT_NE(r.Err.find(c.err), std::string::npos) << r.Err;
        EXPECT_EQ(r.Out, "") << c.args[0];
    }
}

TEST(ListCommands, FFTSummaryJsonHasNullWhereNoSubjectHasData) {
    TTempDir dir;
    // Partners found whatever the case of their names.
    std::filesystem::copy_file(SummaryFixture("base.PDD"), dir.File("Rat.pdd"));
    std::filesystem::copy_file(SummaryFixture("base.slp"), dir.File("RAT.SLP"));
    const TCliRun r = Cli(dir, With(kFFTArgs, {"--json", "--group", "A", dir.File("Rat.pdd")}));
    ASSERT_EQ(r.Exit, 0) << r.Err;
    // 5 minutes of data in a 1-h analysis: the end is told; base.slp has no REMS.
    EXPECT_NE(r.Err.find("the data end after 0 h 5 min"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Out.rfind("{\"groups\":[{\"name\":\"A\",\"subjects\":[{\"file\":\"" + dir.File("Rat.pdd") + "\"", 0), 0u) << r.Out;
    // With 5 minutes of data only the first of the three 20-minute blocks holds epochs. REMS, the
    // third state, has none at all.
    EXPECT_NE(r.Out.find("\"valid\":[[1,0,0],[1,0,0],[0,0,0]]"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("[[null,null],[null,null],[null,null]]]"), std::string::npos);
}

TEST(ListCommands, FFTSummaryTextAndOutFile) {
    TTempDir dir;
    const auto args = With(kFFTArgs, {"--group", "A", SummaryFixture("two.PDD"), "--group", "B", SummaryFixture("base.PDD")});
    const TCliRun r = Cli(dir, args);
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const auto lines = Lines(r.Out);
    // Results heading and 18 rows (3 states × 2 groups × 3 blocks), a blank line, then the stat
    // sheet's heading and its 18 rows.
    ASSERT_EQ(lines.size(), 1u + 18 + 1 + 1 + 18);
    EXPECT_EQ(lines[0], "State,Group,Block,0.5-4Hz,,4.5-19.5Hz,,");
    EXPECT_EQ(lines[19], "");
    EXPECT_EQ(lines[20], "Row,State,FileName,Sub ID,Treatmnet,Treat No,Sub No,Block,Hour,0.5-4Hz,4.5-19.5Hz,");
    const TCliRun saved = Cli(dir, With(args, {"--out", dir.File("fft.txt")}));
    ASSERT_EQ(saved.Exit, 0);
    const auto bytes = ReadBytes(dir.File("fft.txt"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), r.Out);
}

TEST(ListCommands, ScoreAndSEFListsWriteTheSavedText) {
    TTempDir dir;
    const TCliRun scores = Cli(dir, {"score-list", SummaryFixture("rat1.SCR")});
    ASSERT_EQ(scores.Exit, 0) << scores.Err;
    const auto lines = Lines(scores.Out);
    // A heading line followed by 8640 score rows.
    ASSERT_EQ(lines.size(), 8641u);
    EXPECT_EQ(lines[0], "Segments,Hour,n,State (d1),Temp (d1),");
    EXPECT_EQ(lines[1], "1,1,1,3,   36.2,");
    const TCliRun sefs = Cli(dir, {"sef-list", SummaryFixture("rat1.FFT")});
    ASSERT_EQ(sefs.Exit, 0) << sefs.Err;
    EXPECT_EQ(Lines(sefs.Out)[1], "1,1,1,3,5,5,5,5,");
}

}  // namespace
}  // namespace korvalin::test
