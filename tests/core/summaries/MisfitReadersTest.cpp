// Every reader that pairs a score or spectral file with a recording refuses
// (or, where it goes on, says) one that does not fit it: a score with epochs
// past the recording's end, spectra of more or fewer epochs than it has.
// Two simulated recordings, A of 600 s (60 epochs of 10 s) and B of 1800 s
// (180 epochs), each scored and with spectra; then each one's files are put
// beside the other (what a replaced recording used to leave behind).
#include <gtest/gtest.h>

#include <filesystem>

#include "../common/CliRun.h"
#include "../common/ScriptedPrompt.h"
#include "../common/TempDir.h"
#include "scoring/ScoringSession.h"
#include "scoring/SpectralFile.h"
#include "scoring/CompanionFiles.h"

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
        const std::string cfg = Dir->File("one.cfg");
        ASSERT_EQ(Cli(*Dir, "new-config --subjects 1 " + Quote(cfg)).Exit, 0);
        for (const auto& [folder, seconds] : {std::pair<std::string, int>{"A", 600}, {"B", 1800}}) {
            std::filesystem::create_directory(Dir->File(folder));
            const std::string odf = Quote(Dir->File(folder + "/Subject1.ODF"));
            ASSERT_EQ(Cli(*Dir, "record " + Quote(cfg) + " --seconds " + std::to_string(seconds) + " --out " +
                                    Quote(Dir->File(folder)))
                          .Exit,
                      0);
            ASSERT_EQ(Cli(*Dir, "autoscore " + odf).Exit, 0);
            ASSERT_EQ(Cli(*Dir, "spectra " + odf).Exit, 0);
        }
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
    for (const std::string& f : {fits, longer, shorter}) {
        std::string eve(512 + 2 * 16, '\0');
        eve[0] = 2;
        eve[512] = 5, eve[520] = 1, eve[528] = 8;  // on at 5 s, off at 8 s
        std::FILE* out = std::fopen((f + "/Subject1.EVE").c_str(), "wb");
        ASSERT_TRUE(out);
        std::fwrite(eve.data(), 1, eve.size(), out);
        std::fclose(out);
    }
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
        // ... or, where the reader goes on, said.
        {"stim-summary, longer score", "stim-summary " + odf(longer) + " --block-minutes 10", 0, scoreLong},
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
            EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
        }
    }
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
