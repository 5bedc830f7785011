// What the scoring asks before it replaces scores, and what it refuses:
// automatic scoring over epochs scored by hand, a new epoch length (the
// score file rewritten over exactly the recording's epochs, read back by
// the hourly summary and by korvalin-cli hourly), and recordings without
// one whole epoch. The same rules through korvalin-cli spectra and
// autoscore, whose --yes answers the questions OK.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <numbers>

#include "AnalysisFixtures.h"
#include "scoring/AnalysisTexts.h"
#include "scoring/AutoScorer.h"
#include "scoring/ScoreFile.h"
#include "scoring/ScoringSession.h"
#include "scoring/SpectraRun.h"
#include "scoring/SpectraSettings.h"
#include "scoring/SpectralFile.h"
#include "../common/Shell.h"

using namespace korvalin;
using namespace korvalin::testing;
using korvalin::test::Shell;
using korvalin::test::TScriptedPrompt;

namespace {

// ScoreLayoutTest expects a width of 1400 to be the narrowest that gives 180-epoch pages.
constexpr int kWideScreen = 1400;
// The command-line tool's path comes from the KORVALIN_CLI macro and is run through Shell.
const std::string kCli = KORVALIN_CLI;

// EEG with spectra and an EMG that is quiet in even minutes.
std::string Recording(const TTempDir& dir, std::int64_t seconds) {
    TSignalRecording r;
    r.Seconds = seconds;
    TSignalChannel eeg;
    eeg.Type = ctEEG;
    eeg.Spectra = true;
    // The EEG is a 5-cycle sine with amplitude 100, taken over each 128 samples.
    eeg.Sample = [](std::int64_t i) { return 100.0 * std::sin(2 * std::numbers::pi * 5.0 * static_cast<double>(i) / 128.0); };
    TSignalChannel emg;
    emg.Sample = [](std::int64_t i) {
        // A minute counts as active when i / (128 x 60) is odd. In active minutes, every fifth
        // block of 32 samples is 2000 and the rest is 20. The sign flips on each sample.
        const bool active = (i / (128 * 60)) % 2 == 1;
        return (active && (i / 32) % 5 == 0 ? 2000.0 : 20.0) * ((i % 2) ? 1.0 : -1.0);
    };
    r.Channels = {eeg, emg};
    return WriteSignalRecording(dir, "Rat.ODF", r);
}

// A score file of `epochs` bytes made by `byte(e)`.
void WriteScore(const TTempDir& dir, std::uint32_t seconds, std::int64_t epochs,
                const std::function<std::uint8_t(std::int64_t)>& byte) {
    // The file is a zeroed 520-byte header followed by one byte per epoch. The epoch length in
    // seconds is an int32 written at offset 472.
    TBytes b(520 + static_cast<std::size_t>(epochs), 0);
    PutI32(b, 472, static_cast<std::int32_t>(seconds));
    for (std::int64_t e = 0; e < epochs; ++e) b[520 + static_cast<std::size_t>(e)] = byte(e);
    WriteAll(dir.Path("Rat.slp"), b);
}

}  // namespace

// Each case writes 360 epochs and then autoscores seconds [0, EndSecond) with ctEMG. A question is
// expected only when the range holds hand-scored epochs.
TEST(ScoreQuestions, AutomaticScoringAsksBeforeReplacingHandScores) {
    // 1 h at 10 s: 360 epochs. Hand scores are states the last automatic
    // run did not give (low nibble != high nibble, not 0).
    struct TCase {
        const char* Name;
        std::function<std::uint8_t(std::int64_t)> Byte;
        std::int64_t EndSecond;
        TPromptAnswer Answer;
        // Worked counts: e % 60 == 7 hits epochs 7, 67, ..., 307, which makes 6. e < 5 makes 5.
        // Only epoch 9 holds code 8, which makes 1. With EndSecond 1800 the range is epochs
        // 0..179, so bytes from epoch 200 on are never asked about.
        std::int64_t Hand;  // by hand: epochs of [0, end) the byte makes hand-scored; 0: not asked
    };
    const TCase cases[] = {
        {"unscored", [](std::int64_t) { return std::uint8_t(0); }, 3600, TPromptAnswer::Cancel, 0},
        {"automatic states only", [](std::int64_t e) { return std::uint8_t(e % 2 ? 0x11 : 0x22); }, 3600,
         TPromptAnswer::Cancel, 0},
        {"REMS by hand, Cancel", [](std::int64_t e) { return std::uint8_t(e % 60 == 7 ? 0x03 : 0x00); }, 3600,
         TPromptAnswer::Cancel, 6},
        {"automatic NREMS changed to Wake by hand, OK", [](std::int64_t e) { return std::uint8_t(e < 5 ? 0x21 : 0x22); },
         3600, TPromptAnswer::Ok, 5},
        {"code 8 over automatic NREMS counts as by hand", [](std::int64_t e) { return std::uint8_t(e == 9 ? 0x28 : 0x22); },
         3600, TPromptAnswer::Cancel, 1},
        {"hand scores beyond the range", [](std::int64_t e) { return std::uint8_t(e >= 200 ? 0x03 : 0x00); }, 1800,
         TPromptAnswer::Cancel, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets a fresh directory, recording and score file.
        TTempDir dir;
        const std::string odf = Recording(dir, 3600);
        WriteScore(dir, 10, 360, c.Byte);
        // This snapshot is compared with the file after a Cancel.
        const TBytes before = ReadAll(dir.Path("Rat.slp"));
        TScriptedPrompt prompt;
        TScoringSession session(prompt, kWideScreen);
        ASSERT_TRUE(session.OpenRecording(odf).Ok);
        // The answer is scripted only after the recording is open, so it is waiting for the
        // scorer's question.
        prompt.Answers = {c.Answer};
        TAutoScorer scorer;
        const TAutoScoreOutcome out = scorer.Start(session, ctEMG, 0, c.EndSecond, prompt);
        int handQuestions = 0;
        // Questions are counted by text, so a case that asked twice would fail even if the wording
        // matched.
        for (const auto& q : prompt.Asked) handQuestions += q.Text.find("scored by hand") != std::string::npos;
        EXPECT_EQ(handQuestions, c.Hand > 0 ? 1 : 0);
        if (c.Hand > 0) {
            // The expected wording embeds the count of hand-scored epochs, so a wrong count fails
            // here.
            EXPECT_TRUE(prompt.WasAsked(HandScoredQuestionText(c.Hand)));
        }
        // The run goes ahead when nothing was asked or when OK was answered.
        const bool runs = c.Hand == 0 || c.Answer == TPromptAnswer::Ok;
        EXPECT_EQ(out.Complete(), runs) << out.Result.Message;
        if (!runs) {
            EXPECT_TRUE(out.Cancelled);
            EXPECT_FALSE(session.AutoRun) << "Cancel changes nothing";
            EXPECT_FALSE(session.ScoringActive());
            session.Close();
            EXPECT_EQ(ReadAll(dir.Path("Rat.slp")), before) << "the score file is as it was";
            continue;
        }
        // For example, 3600 / 10 gives epochs 0..359.
        const std::int64_t end = c.EndSecond / 10;
        for (std::int64_t e = 0; e < end; ++e) {
            // After a run every epoch in range carries its automatic state and is no longer
            // hand-scored, including the ones that were hand-scored before OK was answered.
            ASSERT_EQ(session.EpochScore(e).State(), session.EpochScore(e).AutoState()) << e;
            ASSERT_FALSE(session.EpochScore(e).HandScored()) << e;
        }
    }
}

TEST(ScoreQuestions, ANewEpochLengthRewritesTheScoreOverTheRecordingsEpochs) {
    // Each new epoch takes the byte of the old epoch it begins in: new
    // epoch j begins at second j x new, in old epoch j x new / old.
    struct TCase {
        const char* Name;
        std::uint32_t Stored, Chosen;
        std::int64_t Seconds, FileEpochs;  // recording length, epochs the old file holds
        std::int64_t Epochs;               // by hand: Seconds / Chosen
        // Captureless lambdas convert to this function pointer, and it gives the old epoch that
        // new epoch j begins in.
        std::int64_t (*Old)(std::int64_t);
    };
    // 20 s to 30 s: new epoch 3 begins at 90 s, in old epoch 90 / 20 = 4 = 3 x 3 / 2. Phantom
    // case: 360 old epochs cover 3600 s, but only the 40 new epochs of the 1200-s recording are
    // kept. Shorter file: 50 old epochs end at 500 s, so new epochs 25..59 map to old epochs 50
    // and above and must read 0.
    const TCase cases[] = {
        {"10 s to 30 s", 10, 30, 1200, 120, 40, [](std::int64_t j) { return 3 * j; }},
        {"10 s to 30 s with phantom epochs past the end", 10, 30, 1200, 360, 40, [](std::int64_t j) { return 3 * j; }},
        {"30 s to 10 s", 30, 10, 1200, 40, 120, [](std::int64_t j) { return j / 3; }},
        {"20 s to 30 s", 20, 30, 1200, 60, 40, [](std::int64_t j) { return 3 * j / 2; }},
        {"10 s to 20 s, the old file shorter", 10, 20, 1200, 50, 60, [](std::int64_t j) { return 2 * j; }},
    };
    // Bytes run from 1 to 4 and are never 0, so a 0 in the rewritten file can only come from an
    // epoch past the old file's end.
    auto byte = [](std::int64_t e) { return static_cast<std::uint8_t>(1 + e % 4); };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        const std::string odf = Recording(dir, c.Seconds);
        WriteScore(dir, c.Stored, c.FileEpochs, byte);
        TScriptedPrompt prompt;
        TScoringSession session(prompt, kWideScreen);
        ASSERT_TRUE(session.OpenRecording(odf).Ok);
        ASSERT_TRUE(session.StartScoring(0, c.Seconds).Ok);

        TSpectraSettings settings;
        // The grid is filled at the stored length and then the epoch length is changed, so the run
        // sees a new length and asks before rewriting.
        settings.FillChannelGrid(session.FileConfig, static_cast<std::int32_t>(c.Stored));
        settings.SetEpochSeconds(static_cast<std::int32_t>(c.Chosen));
        TSpectralFile spectral;
        TSpectraRun run;
        prompt.Answers = {TPromptAnswer::Ok};
        const TSpectraOutcome out = run.Run(session, settings, spectral, prompt);
        ASSERT_TRUE(out.Complete()) << out.Result.Message;
        EXPECT_TRUE(prompt.WasAsked(EpochLengthQuestionText(c.Stored, c.Chosen)));

        const TBytes file = ReadAll(dir.Path("Rat.slp"));
        // The new size is the 520-byte header plus Seconds / Chosen epochs, whatever the old file
        // held.
        ASSERT_EQ(file.size(), 520u + static_cast<std::size_t>(c.Epochs)) << "exactly the recording's epochs";
        // The header now records the chosen epoch length.
        EXPECT_EQ(GetI32(file, 472), static_cast<std::int32_t>(c.Chosen));
        for (std::int64_t j = 0; j < c.Epochs; ++j) {
            const std::int64_t old = c.Old(j);
            const std::uint8_t want = old < c.FileEpochs ? byte(old) : 0;
            ASSERT_EQ(file[520 + static_cast<std::size_t>(j)], want) << "epoch " << j;
        }
        // The session's range follows the rewritten epoch count.
        EXPECT_EQ(session.EndSegment(), c.Epochs);

        // The hourly summary of the window and of korvalin-cli agree.
        const std::string window = session.Summary.GridText(false);
        int status = -1;
        // The tool reads the rewritten score file, and its exit status lands in status.
        const std::string cli = Shell(kCli + " hourly '" + dir.Path("Rat.slp") + "'", status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(cli, window);
        // Hours round up, so 1200 s gives 0 + 1 = 1.
        EXPECT_EQ(session.Summary.HourCount, static_cast<std::int32_t>(c.Seconds / 3600 + (c.Seconds % 3600 != 0)));
    }
}

TEST(ScoreQuestions, TheCommandLineAnswersOnlyWithYesAndRefusesRecordingsWithoutAWholeEpoch) {
    struct TCase {
        const char* Name;
        // A recording of 0 s is written at 600 s and cut afterwards.
        std::int64_t Seconds;          // recording length (0: cut to its header)
        std::int64_t ScoreEpochs;      // 10-s epochs of the score file (-1: none)
        std::uint8_t Byte;             // every epoch's byte
        const char* Args;
        bool Ok;
        const char* Says;              // part of the output
        std::int64_t ScoreBytes;       // size of the score file afterwards (-1: unchanged)
    };
    const TCase cases[] = {
        {"spectra on a recording cut to its header", 0, 360, 0x03, "spectra", false, "holds no whole epoch", -1},
        {"spectra at 30 s on 20 s", 20, -1, 0, "spectra --epoch-seconds 30", false, "holds no whole epoch", -1},
        {"autoscore on a recording cut to its header", 0, 360, 0x00, "autoscore", false, "holds no whole epoch", -1},
        {"autoscore over hand scores", 3600, 360, 0x03, "autoscore", false, "scored by hand", -1},
        {"autoscore over hand scores, --yes", 3600, 360, 0x03, "autoscore --yes", true, "\"epochs\":360", 520 + 360},
        {"autoscore over automatic scores", 3600, 360, 0x22, "autoscore", true, "\"epochs\":360", 520 + 360},
        {"spectra at a new length over states", 3600, 720, 0x22, "spectra --epoch-seconds 30", false,
         "Not answered: run again with --yes", -1},
        {"spectra at a new length over states, --yes", 3600, 720, 0x22, "spectra --epoch-seconds 30 --yes", true,
         "\"epochs\":120", 520 + 120},
        {"autoscore at a new length over states, --yes", 3600, 720, 0x11, "autoscore --epoch-seconds 20 --yes", true,
         "\"epochs\":180", 520 + 180},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        // A 600-s recording stands in for the cut cases until its samples are removed below.
        const std::string odf = Recording(dir, c.Seconds > 0 ? c.Seconds : 600);
        if (c.ScoreEpochs >= 0) WriteScore(dir, 10, c.ScoreEpochs, [&](std::int64_t) { return c.Byte; });
        // A good spectral file beside it.
        int status = -1;
        // The spectral file is made before any cut, with stderr merged, so a failure shows its
        // message.
        if (c.ScoreEpochs >= 0) {
            std::string made = Shell(kCli + " spectra '" + odf + "' 2>&1", status);
            ASSERT_EQ(status, 0) << made;
        }
        if (c.Seconds == 0) {
            const TBytes whole = ReadAll(odf);
            // The cut keeps 1224 bytes plus the int32 stored at 1224 + 460, so the recording is
            // left with no whole epoch.
            const std::size_t header = 1224 + static_cast<std::size_t>(GetI32(whole, 1224 + 460));
            std::filesystem::resize_file(odf, header);
        }
        // These snapshots show that a refused run leaves both files byte for byte.
        const TBytes pdd = c.ScoreEpochs >= 0 ? ReadAll(dir.Path("Rat.PDD")) : TBytes{};
        const TBytes slp = c.ScoreEpochs >= 0 ? ReadAll(dir.Path("Rat.slp")) : TBytes{};

        // stderr is merged so that refusal messages are searched as well.
        const std::string out = Shell(kCli + " " + c.Args + " '" + odf + "' 2>&1", status);
        EXPECT_EQ(status == 0, c.Ok) << out;
        EXPECT_NE(out.find(c.Says), std::string::npos) << out;
        // No case may reach the message about the start time.
        EXPECT_EQ(out.find("Start time is greater"), std::string::npos) << out;
        if (!c.Ok) {
            if (std::string(c.Says) == "holds no whole epoch") {
                // The no-whole-epoch refusal must name the recording's path.
                EXPECT_NE(out.find(odf), std::string::npos) << out;
            }
            if (c.ScoreEpochs >= 0) {
                EXPECT_EQ(ReadAll(dir.Path("Rat.PDD")), pdd) << "the spectral file is left alone";
                EXPECT_EQ(ReadAll(dir.Path("Rat.slp")), slp) << "the score file is left alone";
            } else {
                // Without a score file, a refused run must create neither file.
                EXPECT_FALSE(std::filesystem::exists(dir.Path("Rat.PDD")));
                EXPECT_FALSE(std::filesystem::exists(dir.Path("Rat.slp")));
            }
        } else if (c.ScoreBytes >= 0) {
            // For example, 3600 s at 30 s gives 520 + 120 bytes and 3600 s at 20 s gives 520 +
            // 180.
            EXPECT_EQ(static_cast<std::int64_t>(ReadAll(dir.Path("Rat.slp")).size()), c.ScoreBytes);
        }
    }
}
