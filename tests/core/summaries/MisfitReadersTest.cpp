// Every reader that pairs a score or spectral file with a recording refuses
// (or, where it goes on, says) one that does not fit it: a score with epochs
// past the recording's end, spectra of more or fewer epochs than it has.
// Two simulated recordings, A of 600 s (60 epochs of 10 s) and B of 1800 s
// (180 epochs), each scored and with spectra; then each one's files are put
// beside the other (what a replaced recording used to leave behind). Event
// logs of another recording, texts under a score's name and the sleep
// summary's n over the subjects analysed as well.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "../common/CliRun.h"
#include "../common/ScriptedPrompt.h"
#include "../common/TempDir.h"
#include "ScoredRecordings.h"
#include "scoring/ScoringSession.h"
#include "scoring/SpectralFile.h"
#include "recording/CompanionFiles.h"

using namespace korvalin;
using namespace korvalin::test;

namespace {

const std::string kCli = KORVALIN_CLI;

std::string Quote(const std::string& s) { return ShellQuote(s); }

TCliRun Cli(const TTempDir& dir, const std::string& args) { return RunProgram(kCli, args, dir.Path()); }

// Folders A (600 s) and B (1800 s), each with Subject1.ODF, .slp, .PDD.
class MisfitReaders : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Dir = new TTempDir;
        ASSERT_NO_FATAL_FAILURE(RecordScoredSubjects(*Dir, {{"A", 600}, {"B", 1800}}));
    }
    static void TearDownTestSuite() {
        delete Dir;
        Dir = nullptr;
    }
    // A folder holding `recording`'s ODF with the score and spectra of `scores`.
    static std::string Pair(const std::string& name, const std::string& recording, const std::string& scores) {
        const std::string folder = Dir->File(name);
        std::filesystem::create_directory(folder);
        namespace fs = std::filesystem;
        fs::copy_file(Dir->File(recording + "/Subject1.ODF"), folder + "/Subject1.ODF", fs::copy_options::overwrite_existing);
        for (const char* e : {".slp", ".PDD"})
            fs::copy_file(Dir->File(scores + "/Subject1" + e), folder + "/Subject1" + e, fs::copy_options::overwrite_existing);
        return folder;
    }
    static TTempDir* Dir;
};

TTempDir* MisfitReaders::Dir = nullptr;

TEST_F(MisfitReaders, EachCommandRefusesOrSaysSo) {
    const std::string fits = Pair("fits", "A", "A");      // 60 / 60 / 60
    const std::string longer = Pair("longer", "A", "B");  // recording 60, score and spectra 180
    const std::string shorter = Pair("shorter", "B", "A");  // recording 180, score and spectra 60
    // An event log of two events beside each, for the stimulation summary.
    for (const std::string& f : {fits, longer, shorter})
        ASSERT_NO_FATAL_FAILURE(WriteEvents(f + "/Subject1.EVE", {5, 8}));  // on at 5 s, off at 8 s
    const std::string scoreLong = "The Score file " + longer + "/Subject1.slp holds 180 epochs of 10 s, more than the recording " +
                                  longer + "/Subject1.ODF has (60): it was made from another recording.";
    const std::string spectraLong = "The FFT file " + longer + "/Subject1.PDD holds 180 epochs of 10 s, the recording " +
                                    longer + "/Subject1.ODF 60";
    const std::string spectraShort = "The FFT file " + shorter + "/Subject1.PDD holds 60 epochs of 10 s, the recording " +
                                     shorter + "/Subject1.ODF 180";
    auto odf = [](const std::string& f) { return Quote(f + "/Subject1.ODF"); };
    auto slp = [](const std::string& f) { return Quote(f + "/Subject1.slp"); };
    auto pdd = [](const std::string& f) { return Quote(f + "/Subject1.PDD"); };
    auto sleep = [&](const std::string& f) {
        return "sleep-summary --length-minutes 10 --block-minutes 10 --group " + slp(f);
    };
    auto fft = [&](const std::string& f) {
        return "fft-summary --hours 1 --block-minutes 10 --bands 1-8 --group G " + pdd(f);
    };
    struct TCase {
        std::string Name, Args;
        int Exit;           // -1: any but 0
        std::string Says;   // on standard error ("" : nothing of a misfit)
    };
    const TCase cases[] = {
        // Files that fit: every reader reads them.
        {"hourly, fitting", "hourly " + slp(fits), 0, ""},
        {"score-list, fitting", "score-list " + slp(fits), 0, ""},
        {"sef-list, fitting", "sef-list " + pdd(fits), 0, ""},
        {"emg-microsegments, fitting", "emg-microsegments " + odf(fits), 0, ""},
        {"measure, fitting", "measure " + odf(fits) + " --epoch 3", 0, ""},
        {"sleep-summary, fitting", sleep(fits), 0, ""},
        {"fft-summary, fitting", fft(fits), 0, ""},
        {"stim-summary, fitting", "stim-summary " + odf(fits) + " --block-minutes 10", 0, ""},
        // A longer score and spectra beside the recording: refused...
        {"hourly, longer score", "hourly " + slp(longer), 1, scoreLong},
        {"score-list, longer score", "score-list " + slp(longer), 1, scoreLong},
        {"sef-list, longer spectra", "sef-list " + pdd(longer), 1, spectraLong},
        {"emg-microsegments, longer score", "emg-microsegments " + odf(longer), 1, scoreLong},
        {"measure, longer score", "measure " + odf(longer) + " --epoch 3", 1, scoreLong},
        {"sleep-summary, longer score", sleep(longer), 1, scoreLong},
        {"fft-summary, longer score and spectra", fft(longer), -1, scoreLong},
        {"stim-summary, longer score", "stim-summary " + odf(longer) + " --block-minutes 10", 1,
         "korvalin-cli: Cannot open score file: " + scoreLong},
        // Shorter spectra do not fit either; a shorter score is one scored so far.
        {"sef-list, shorter spectra", "sef-list " + pdd(shorter), 1, spectraShort},
        {"fft-summary, shorter spectra", fft(shorter), -1, spectraShort},
        {"hourly, shorter score", "hourly " + slp(shorter), 0, ""},
        {"emg-microsegments, shorter score", "emg-microsegments " + odf(shorter), 0, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TCliRun r = Cli(*Dir, c.Args);
        if (c.Exit >= 0)
            EXPECT_EQ(r.Exit, c.Exit) << r.Err;
        else
            EXPECT_NE(r.Exit, 0) << r.Err;
        if (c.Says.empty()) {
            EXPECT_EQ(r.Err.find("made from another recording"), std::string::npos) << r.Err;
        } else {
            // Said once.
            const std::size_t at = r.Err.find(c.Says);
            EXPECT_NE(at, std::string::npos) << r.Err;
            EXPECT_EQ(r.Err.find(c.Says, at + 1), std::string::npos) << "said once: " << r.Err;
        }
    }
}

// The readers that pair a recording with its score, event log or spectra
// refuse those of another recording, naming the files: the stimulation
// summary with an event log whose events lie past the recording's end, the
// SEF list with spectra that fit and a score that does not; and a text
// saved under the score's name is no score at all.
TEST_F(MisfitReaders, ScoresEventLogsAndTextsOfAnotherRecordingAreRefused) {
    namespace fs = std::filesystem;
    auto folder = [&](const std::string& name) {
        const std::string f = Dir->File(name);
        fs::create_directory(f);
        return f;
    };
    auto copy = [&](const std::string& from, const std::string& to) {
        fs::copy_file(Dir->File(from), to, fs::copy_options::overwrite_existing);
    };
    // Recording A (600 s) and its own score, with an event log of a longer
    // recording: on at 100 s, off at 1700 s.
    const std::string events = folder("events");
    copy("A/Subject1.ODF", events + "/Subject1.ODF");
    copy("A/Subject1.slp", events + "/Subject1.slp");
    ASSERT_NO_FATAL_FAILURE(WriteEvents(events + "/Subject1.EVE", {100, 1700}));
    // The same recording (in 1-s blocks) with a log whose last event ends
    // the block after its last one (a recording stopped within it): read.
    const std::string stopped = folder("stopped");
    for (const char* e : {".ODF", ".slp"}) copy(std::string("A/Subject1") + e, stopped + "/Subject1" + e);
    ASSERT_NO_FATAL_FAILURE(WriteEvents(stopped + "/Subject1.EVE", {100, 601}));
    // Recording A with its own spectra and B's longer score.
    const std::string sef = folder("sef");
    copy("A/Subject1.ODF", sef + "/Subject1.ODF");
    copy("A/Subject1.PDD", sef + "/Subject1.PDD");
    copy("B/Subject1.slp", sef + "/Subject1.slp");
    // A text saved as a score file.
    const std::string text = folder("text");
    copy("A/Subject1.ODF", text + "/Subject1.ODF");
    {
        std::FILE* out = std::fopen((text + "/Subject1.slp").c_str(), "wb");
        ASSERT_TRUE(out);
        std::fputs("Subject 1: scored by hand, see the lab book\n", out);
        std::fclose(out);
    }
    const std::string sefScore = "korvalin-cli: Cannot open Score file: The Score file " + sef +
                                 "/Subject1.slp holds 180 epochs of 10 s, more than the recording " + sef +
                                 "/Subject1.ODF has (60): it was made from another recording.";
    const std::string notScore = "Cannot open Score file " + text +
                                 "/Subject1.slp: it cannot be a score file: it is 44 bytes long, less than a score "
                                 "header's 520, and does not hold the start of one";
    struct TCase {
        std::string Name, Args;
        int Exit;
        std::string Says;  // once on standard error
    };
    const TCase cases[] = {
        {"stim-summary, a longer recording's events", "stim-summary " + Quote(events + "/Subject1.ODF") +
                                                          " --block-minutes 10",
         1,
         "korvalin-cli: Cannot open event file: The event file " + events +
             "/Subject1.EVE holds an event at second 1700, past the end of the recording " + events +
             "/Subject1.ODF (600 s): it was made from another recording.\n"},
        {"stim-summary, events into the block after the last", "stim-summary " + Quote(stopped + "/Subject1.ODF") +
                                                                   " --block-minutes 10",
         0, ""},
        {"sef-list, a longer score beside fitting spectra", "sef-list " + Quote(sef + "/Subject1.PDD"), 1, sefScore},
        {"hourly, a text as the score", "hourly " + Quote(text + "/Subject1.slp"), 1, "korvalin-cli: " + notScore},
        {"score-list, a text as the score", "score-list " + Quote(text + "/Subject1.slp"), 1,
         "korvalin-cli: Cannot open score file " + text + "/Subject1.slp: it cannot be a score file: it is 44 bytes"},
        {"sleep-summary, a text as the score",
         "sleep-summary --length-minutes 10 --block-minutes 10 --group " + Quote(text + "/Subject1.slp"), 1,
         "it cannot be a score file: it is 44 bytes"},
        {"emg-microsegments, a text as the score", "emg-microsegments " + Quote(text + "/Subject1.ODF"), 1,
         notScore},
        {"autoscore, a text as the score", "autoscore " + Quote(text + "/Subject1.ODF") + " --yes", 1, notScore},
        {"stim-summary, a text as the score", "stim-summary " + Quote(text + "/Subject1.ODF") + " --block-minutes 10",
         1, "korvalin-cli: Cannot open score file " + text + "/Subject1.slp: it cannot be a score file: it is 44 bytes"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TCliRun r = Cli(*Dir, c.Args);
        EXPECT_EQ(r.Exit, c.Exit) << r.Err;
        if (c.Says.empty()) {
            EXPECT_EQ(r.Err.find("another recording"), std::string::npos) << r.Err;
            continue;
        }
        const std::size_t at = r.Err.find(c.Says);
        ASSERT_NE(at, std::string::npos) << r.Err;
        EXPECT_EQ(r.Err.find(c.Says, at + 1), std::string::npos) << "said once: " << r.Err;
        if (c.Args.rfind("sleep-summary", 0) != 0) { EXPECT_EQ(r.Out, "") << "nothing listed"; }
    }
    // Nothing was written over the text.
    std::FILE* in = std::fopen((text + "/Subject1.slp").c_str(), "rb");
    ASSERT_TRUE(in);
    char line[64] = {};
    EXPECT_TRUE(std::fgets(line, sizeof line, in));
    std::fclose(in);
    EXPECT_EQ(std::string(line), "Subject 1: scored by hand, see the lab book\n");
}

TEST_F(MisfitReaders, TheScoreWindowSaysSoAndRefusesTheSpectra) {
    struct TCase {
        std::string Name, Recording, Scores;
        bool ScoreTold;         // the score's misfit told at the open
        std::string Spectra;    // "" : the spectra open; else part of the refusal
    };
    const TCase cases[] = {
        {"fitting", "A", "A", false, ""},
        {"longer score and spectra", "A", "B", true, "it holds 180 epochs, the recording 60"},
        {"shorter score and spectra", "B", "A", false, "it holds 60 epochs, the recording 180"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string folder = Pair("window-" + c.Recording + c.Scores, c.Recording, c.Scores);
        TScriptedPrompt prompt;
        TScoringSession session(prompt, 1024);
        ASSERT_TRUE(session.OpenRecording(folder + "/Subject1.ODF").Ok);
        const std::string told = "The Score file " + folder + "/Subject1.slp holds 180 epochs of 10 s, more than the recording " +
                                 folder + "/Subject1.ODF has (60): it was made from another recording. "
                                 "Move it aside to score this recording anew.";
        EXPECT_EQ(prompt.WasAsked(told), c.ScoreTold);
        EXPECT_EQ(session.ScoreMisfit().empty(), !c.ScoreTold);
        TSpectralFile spectra;
        const TResult r = spectra.Open(session.Companions().Find(kSpectraExtension), session.FileConfig,
                                       session.RecordSeconds());
        if (c.Spectra.empty()) {
            EXPECT_TRUE(r.Ok) << r.Message;
        } else {
            EXPECT_FALSE(r.Ok);
            EXPECT_NE(r.Message.find(c.Spectra), std::string::npos) << r.Message;
            EXPECT_FALSE(spectra.IsOpen());
        }
    }
}

}  // namespace

namespace {

// Time in a state (minutes) over the first `epochs` 10-s epochs of a score
// file, from its bytes: the low nibble, 7, 8, 9 counting as 1, 2, 3.
double MinutesIn(const std::string& path, int state, int epochs) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    EXPECT_TRUE(in) << path;
    if (!in) return 0;
    std::vector<unsigned char> bytes(520 + static_cast<std::size_t>(epochs));
    const std::size_t n = std::fread(bytes.data(), 1, bytes.size(), in);
    std::fclose(in);
    EXPECT_EQ(n, bytes.size()) << path;
    int count = 0;
    for (std::size_t i = 520; i < n; ++i) count += (bytes[i] & 0x0F) % 6 == state;
    return count * 10.0 / 60.0;
}

std::vector<std::string> CommaCells(const std::string& line) {
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
        cells.push_back(line.substr(start, comma - start));
    return cells;
}

}  // namespace

// Three score files in one group, one of them made from another recording:
// it is named on standard error (exit 1), and the table's "n", mean and
// standard error are those of the two subjects analysed.
TEST_F(MisfitReaders, TheSleepSummarysNCountsTheSubjectsAnalysed) {
    const std::string longer = Pair("n-longer", "A", "B");
    const std::string a = Dir->File("A/Subject1.slp"), b = Dir->File("B/Subject1.slp");
    const TCliRun r = Cli(*Dir, "sleep-summary --length-minutes 10 --block-minutes 10 --group " + Quote(a) + " " +
                                    Quote(b) + " " + Quote(longer + "/Subject1.slp"));
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Err.find("The Score file " + longer + "/Subject1.slp holds 180 epochs"), std::string::npos) << r.Err;
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = r.Out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(r.Out.substr(start, end - start));
    ASSERT_GT(lines.size(), 3u) << r.Out;
    const std::vector<std::string> row = CommaCells(lines[3]);  // Regular, group 1, block 1
    ASSERT_GE(row.size(), 8u) << lines[3];
    EXPECT_EQ(row[0], "1");
    EXPECT_EQ(row[2], "2") << "n: the subjects whose values are in the row";
    EXPECT_EQ(row[3], "1");
    for (const int state : {1, 2}) {
        const double x = MinutesIn(a, state, 60), y = MinutesIn(b, state, 60);
        const double mean = (x + y) / 2, se = std::fabs(x - y) / 2;  // sd of two values / sqrt(2)
        const std::size_t column = 4 + 2 * static_cast<std::size_t>(state - 1);
        EXPECT_NEAR(std::stod(row[column]), mean, 0.0051) << "state " << state;
        EXPECT_NEAR(std::stod(row[column + 1]), se, 0.0051) << "state " << state;
    }
}
