// Whether a score, spectra or event log fits the recording beside it, at
// the edges: one epoch short of the recording's whole epochs, exactly
// them, one past them, over recordings in blocks of 10, 1 and 9 seconds
// (so that a length off by one block or one epoch shows). Whole epochs are
// worked out by hand: 60 s hold six 10-s epochs, 45 s four (and 5 s over).
#include <gtest/gtest.h>

#include "ScoringFixtures.h"
#include "scoring/RecordingFit.h"

using namespace korvalin;
using namespace korvalin::testing;

namespace {

struct TFitCase {
    const char* Name;
    std::int32_t BlockSeconds;
    std::int64_t Seconds;       // recorded, whole blocks
    std::int64_t EpochSeconds;
    std::int64_t Whole;         // whole epochs, by hand
};

const TFitCase kFitCases[] = {
    {"10-s blocks, 60 s", 10, 60, 10, 6},
    {"1-s blocks, 60 s", 1, 60, 10, 6},
    {"9-s blocks, 45 s", 9, 45, 10, 4},
    {"9-s blocks, 45 s, 5-s epochs", 9, 45, 5, 9},
    {"1-s blocks, 61 s, 30-s epochs", 1, 61, 30, 2},
};

TEST(RecordingFit, ScoresAndSpectraAtTheRecordingsLastWholeEpoch) {
    for (const TFitCase& c : kFitCases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        TTestRecording setup;
        setup.Seconds = c.Seconds;
        setup.BlockSeconds = c.BlockSeconds;
        setup.Stim = false;
        const std::string recording = WriteTestRecording(dir, "Rat.ODF", setup);
        std::string found;
        std::int64_t seconds = 0;
        ASSERT_TRUE(RecordingBeside(dir.Path("Rat.slp"), found, seconds));
        EXPECT_EQ(found, recording);
        EXPECT_EQ(seconds, c.Seconds);
        EXPECT_EQ(WholeEpochs(seconds, c.EpochSeconds), c.Whole);
        for (const std::int64_t epochs : {c.Whole - 1, c.Whole, c.Whole + 1}) {
            SCOPED_TRACE("epochs " + std::to_string(epochs));
            // A score holds at most the whole epochs; spectra exactly them.
            const bool scoreFits = epochs <= c.Whole, spectraFit = epochs == c.Whole;
            const TResult score = CheckScoreBeside(dir.Path("Rat.slp"), epochs, c.EpochSeconds);
            EXPECT_EQ(score.Ok, scoreFits) << score.Message;
            const TResult spectra = CheckSpectraBeside(dir.Path("Rat.PDD"), epochs, c.EpochSeconds);
            EXPECT_EQ(spectra.Ok, spectraFit) << spectra.Message;
            const TResult both =
                CheckScoreAndSpectraBeside(dir.Path("Rat.slp"), epochs, dir.Path("Rat.PDD"), c.Whole, c.EpochSeconds);
            EXPECT_EQ(both.Ok, scoreFits) << both.Message;
            if (!scoreFits) {
                EXPECT_EQ(score.Message, "The Score file " + dir.Path("Rat.slp") + " holds " + std::to_string(epochs) +
                                             " epochs of " + std::to_string(c.EpochSeconds) +
                                             " s, more than the recording " + recording + " has (" +
                                             std::to_string(c.Whole) +
                                             "): it was made from another recording. Move it aside to score this "
                                             "recording anew.");
            }
            if (!spectraFit) { EXPECT_NE(spectra.Message.find("it was made from another recording"), std::string::npos); }
        }
    }
}

// Events are logged up to the end of the block being recorded when the
// recording ended (a stop within a block, a write that failed), no later.
TEST(RecordingFit, EventLogsUpToTheEndOfTheBlockInHand) {
    struct TCase {
        std::int64_t Recorded, Block, LastEvent;
        bool Fits;
    };
    const TCase cases[] = {
        {60, 10, 0, true},   {60, 10, 60, true},  {60, 10, 69, true}, {60, 10, 70, true},
        {60, 10, 71, false}, {45, 9, 54, true},   {45, 9, 55, false}, {60, 1, 61, true},
        {60, 1, 62, false},  {0, 10, 10, true},   {0, 10, 11, false}, {600, 10, 7200, false},
    };
    for (const TCase& c : cases) {
        const std::string why = EventsMisfitText("/d/Rat.EVE", c.LastEvent, "/d/Rat.ODF", c.Recorded, c.Block);
        EXPECT_EQ(why.empty(), c.Fits) << c.Recorded << " s, " << c.Block << "-s blocks, event at " << c.LastEvent;
        if (!c.Fits) {
            EXPECT_EQ(why, "The event file /d/Rat.EVE holds an event at second " + std::to_string(c.LastEvent) +
                               ", past the end of the recording /d/Rat.ODF (" + std::to_string(c.Recorded) +
                               " s): it was made from another recording.");
        }
    }
}

}  // namespace
