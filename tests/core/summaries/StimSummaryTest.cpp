/*
 * Tests the stimulation summary of one recording: its score file is read with the event log found
 * beside it, turned into stimulated seconds per second and per epoch, and shown as an event list,
 * a per-epoch score list and block sums by state. TStimRig writes a score file, and optionally an
 * event file, into a temporary folder and opens them through OpenRecording. Later Open or
 * OpenRecording calls on the same summary check what a new file replaces and what a refusal keeps.
 * Block sums depend on BlockSeconds and AnalysisStartSeconds being set before UpdateBlocks,
 * ScoreList or Summarize are called.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "../common/TempDir.h"
#include "../scoring/ScoringFixtures.h"
#include "SummaryFixtures.h"
#include "acquisition/SubjectSetup.h"
#include "recording/FileConfig.h"
#include "recording/RecordingConfig.h"
#include "summaries/StimSummary.h"

namespace korvalin::test {
namespace {

struct TStimRig {
    // Holds the score and event paths that Open writes, the summary under test, and the notices
    // that OpenRecording appends to.
    TTempDir Dir;
    TStimSummary Summary;
    std::vector<std::string> Notices;
    // Writes rec.slp with the given epoch length and, unless events is null, REC.eve, then opens
    // through rec.ODF. No rec.ODF is written here, so every open through the rig gets a notice
    // that the recording header is missing.
    TResult Open(const std::vector<std::uint8_t>& epochs, const std::vector<std::int32_t>* events,
                 std::uint32_t seconds = 10) {
        // The default of 10 s matters: the stimulation columns are only filled for 10-second
        // epochs, as OtherEpochLengthsListWithoutStimulation shows.
        WriteBytes(Dir.File("rec.slp"), ScoreFileBytes(epochs, seconds));
        if (events) WriteBytes(Dir.File("REC.eve"), EventBytes(*events));  // found whatever its case
        return Summary.OpenRecording(Dir.File("rec.ODF"), Notices);
    }
};

// Events alternate on and off. 100 on and 130 off stimulate seconds 100 to 129, and 200 on and 250
// off stimulate seconds 200 to 249. With 10-s epochs, epochs 10 to 12 and 20 to 24 each get 10
// stimulated seconds.
TEST(StimSummaryList, EventsPerSecondAndPerEpoch) {
    TStimRig rig;
    const std::vector<std::int32_t> events{100, 130, 200, 250};
    ASSERT_TRUE(rig.Open(std::vector<std::uint8_t>(60, 2), &events));
    ASSERT_TRUE(rig.Summary.EventsLoaded());
    EXPECT_FALSE(rig.Summary.OpenEnded());
    const auto& perEpoch = rig.Summary.EpochStim();
    ASSERT_EQ(perEpoch.size(), 60u);
    for (int i = 0; i < 60; ++i) {
        const bool on = (i >= 10 && i <= 12) || (i >= 20 && i <= 24);
        EXPECT_EQ(perEpoch[i], on ? 10 : 0) << i;
    }
    const TTextGrid ev = rig.Summary.EventList();
    // Each event row shows its number, the hour, the second and 1 for on or 0 for off. The four
    // events here are on, off, on, off.
    const char* rows[][4] = {{"No.", "Hour", "Sec", "Event"}, {"1", "0", "100", "1"}, {"2", "0", "130", "0"},
                             {"3", "0", "200", "1"}, {"4", "0", "250", "0"}};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(ev.At(r, c), rows[r][c]) << r << "," << c;
    const TTextGrid list = rig.Summary.ScoreList();
    // Row r of the score list is epoch r - 1. Columns 5 to 14 are seconds 0 to 9 of that epoch, 1
    // where stimulated, so column 14 is headed "9". Row 10, column 14 is second 99, just before
    // the first event.
    EXPECT_EQ(list.At(0, 4), "Stim(Sec)");
    EXPECT_EQ(list.At(0, 14), "9");
    EXPECT_EQ(list.At(11, 4), "10");   // epoch 10
    EXPECT_EQ(list.At(11, 5), "1");
    EXPECT_EQ(list.At(10, 14), "0");   // second 99
    EXPECT_EQ(Lines(ListCommaText(list))[14], "1,1,14,2,0,0,0,0,0,0,0,0,0,0,0,");  // epoch 13
}

// An odd number of events leaves the last one on. Stimulation then runs from second 200 to the end
// of the 30 epochs, so epochs 20 to 29 each show 10 seconds.
TEST(StimSummaryList, LastOnEventCountsToTheEndAndIsReported) {
    TStimRig rig;
    const std::vector<std::int32_t> events{100, 130, 200};
    ASSERT_TRUE(rig.Open(std::vector<std::uint8_t>(30, 2), &events));
    EXPECT_TRUE(rig.Summary.OpenEnded());
    ASSERT_EQ(rig.Notices.size(), 2u);  // no recording header, and the open end
    EXPECT_NE(rig.Notices[1].find("not switched off"), std::string::npos);
    for (int i = 20; i < 30; ++i) EXPECT_EQ(rig.Summary.EpochStim()[i], 10) << i;
}

// These checks pin which of these out-of-range and out-of-order events reach the 30 seconds of
// data: seconds 0 to 14 are on, and seconds 15 to 29 are off.
TEST(StimSummaryList, EventsOutsideTheDataAreBounded) {
    TStimRig rig;
    const std::vector<std::int32_t> events{-50, 15, 250, 2000000000, 5};
    ASSERT_TRUE(rig.Open(std::vector<std::uint8_t>(3, 5), &events));  // 30 s, state 5
    const auto& s = rig.Summary.SecondStim();
    ASSERT_EQ(s.size(), 30u);
    EXPECT_EQ(s[0], 1);
    EXPECT_EQ(s[14], 1);
    EXPECT_EQ(s[15], 0);
    EXPECT_EQ(s[29], 0);
    TTextGrid sum;
    // One 7200-s block covers the whole 30 s. All epochs are in state 5, which has no column, so
    // the sums stay at 0.
    rig.Summary.BlockSeconds = 7200;
    ASSERT_TRUE(rig.Summary.Summarize(sum));
    EXPECT_EQ(sum.At(2, 1), "   0.00");  // state 5 is in no column
}

// 9000 epochs of 10 s make 90000 s, or 25 h. In 2-h blocks that is 12.5 blocks, and the part block
// counts, giving 13.
TEST(StimSummaryList, AnalysisStartAndBlocks) {
    TStimRig rig;
    const std::vector<std::int32_t> events{};
    ASSERT_TRUE(rig.Open(std::vector<std::uint8_t>(9000, 1), &events));  // 25 h
    rig.Summary.BlockSeconds = 2 * 3600;
    ASSERT_TRUE(rig.Summary.UpdateBlocks());
    EXPECT_EQ(rig.Summary.BlockCount(), 13);
    // Starting at 3600 s is epoch 360 of 10 s. That leaves 24 h, or 8640 epochs, listed in rows 1
    // to 8640, and 12 whole blocks. The list starts with block 1 again.
    rig.Summary.AnalysisStartSeconds = 3600;
    const TTextGrid list = rig.Summary.ScoreList();
    EXPECT_EQ(rig.Summary.AnalysisStartEpoch(), 360);
    EXPECT_EQ(list.At(1, 0), "1");
    EXPECT_EQ(list.At(1, 1), "1");
    EXPECT_EQ(list.At(1, 2), "1");
    EXPECT_EQ(list.At(8640, 0), "1");
    EXPECT_EQ(list.At(8641, 0), "");
    EXPECT_EQ(rig.Summary.BlockCount(), 12);
    // A start at second 90000 leaves no epoch to analyse. UpdateBlocks and Summarize then both
    // fail.
    rig.Summary.AnalysisStartSeconds = 90000;  // the end of the data
    EXPECT_FALSE(rig.Summary.UpdateBlocks());
    TTextGrid sum;
    EXPECT_FALSE(rig.Summary.Summarize(sum));
}

TEST(StimSummaryList, BlockSumsByHand) {
    TStimRig rig;
    // 2 blocks of 10 minutes (60 epochs each): block 1 Wake, block 2 NREMS then REMS.
    std::vector<std::uint8_t> epochs(120, 1);
    for (int i = 60; i < 90; ++i) epochs[i] = 2;
    for (int i = 90; i < 120; ++i) epochs[i] = 3;
    // Seconds 0 to 59 are on in Wake epochs 0 to 5, and seconds 900 to 959 are on in REMS epochs
    // 90 to 95. Each % is stim over time x 100: REMS 1/5 = 20. Sleep adds NREMS and REMS: 1/10 =
    // 10.
    const std::vector<std::int32_t> events{0, 60, 900, 960};  // 1 min of Wake, 1 min of REMS
    ASSERT_TRUE(rig.Open(epochs, &events));
    rig.Summary.BlockSeconds = 600;
    TTextGrid sum;
    ASSERT_TRUE(rig.Summary.Summarize(sum));
    const auto lines = Lines(ListCommaText(sum));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Block,Wake,,,NREMS,,,REMS,,,Sleep,,,");
    EXPECT_EQ(lines[1], ",Time (min),Stim (min),%,Time (min),Stim (min),%,Time (min),Stim (min),%,Time (min),Stim (min),%,");
    EXPECT_EQ(lines[2], "Sum,  10.00,   1.00,  10.00,   5.00,   0.00,   0.00,   5.00,   1.00,  20.00,  10.00,   1.00,  10.00,");
    EXPECT_EQ(lines[3], ",,,,,,,,,,,,,");
    EXPECT_EQ(lines[4], "1,  10.00,   1.00,  10.00,   0.00,   0.00,   0.00,   0.00,   0.00,   0.00,   0.00,   0.00,   0.00,");
    EXPECT_EQ(lines[5], "2,   0.00,   0.00,   0.00,   5.00,   0.00,   0.00,   5.00,   1.00,  20.00,  10.00,   1.00,  10.00,");
}

TEST(StimSummaryList, SumOnlyWhileTheFilesEventsAreLoaded) {
    TStimRig rig;
    const std::vector<std::int32_t> events{10, 20};
    ASSERT_TRUE(rig.Open(std::vector<std::uint8_t>(30, 1), &events));
    // Summarize needs the events to belong to the score currently open. Opening a different score
    // with Open, rather than OpenRecording, drops the events.
    EXPECT_TRUE(rig.Summary.CanSummarize());
    WriteBytes(rig.Dir.File("other.slp"), ScoreFileBytes(std::vector<std::uint8_t>(30, 1)));
    ASSERT_TRUE(rig.Summary.Open(rig.Dir.File("other.slp"), rig.Notices));
    EXPECT_FALSE(rig.Summary.EventsLoaded());
    EXPECT_FALSE(rig.Summary.CanSummarize());
    TTextGrid sum;
    EXPECT_FALSE(rig.Summary.Summarize(sum));
    EXPECT_EQ(rig.Summary.ScoreList().At(0, 4), "");  // no stimulation columns
}

TEST(StimSummaryList, OtherEpochLengthsListWithoutStimulation) {
    TStimRig rig;
    const std::vector<std::int32_t> events{10, 20};
    // With 4-s epochs the events are not loaded. The reason shows up only as a notice, not as a
    // failure.
    ASSERT_TRUE(rig.Open(std::vector<std::uint8_t>(30, 1), &events, 4));
    EXPECT_FALSE(rig.Summary.EventsLoaded());
    bool told = false;
    for (const auto& n : rig.Notices) told |= n.find("10-second epochs") != std::string::npos;
    EXPECT_TRUE(told);
}

TEST(StimSummaryList, MissingScoreFileChangesNothing) {
    TStimRig rig;
    const std::vector<std::int32_t> events{10, 20};
    ASSERT_TRUE(rig.Open(std::vector<std::uint8_t>(30, 1), &events));
    // A failed Open leaves the previous score and events in place, so summarizing stays possible.
    const TResult r = rig.Summary.Open(rig.Dir.File("none.slp"), rig.Notices);
    EXPECT_FALSE(r);
    EXPECT_EQ(r.Message.rfind("Cannot open score file", 0), 0u);
    EXPECT_TRUE(rig.Summary.CanSummarize());
}

// The start line gives the date and time the recording's header holds
// (day 46369 is 2026-12-13, counted from 1899-12-30), never 1899-12-30 for
// the date part that StartTime leaves at 0.
TEST(StimSummaryList, StartLineGivesTheRecordingsDateAndTime) {
    // StartDate counts days and StartTime is a fraction of a day. For example, 0.5 is 12:00:00.
    struct TCase {
        double StartDate, StartTime;
        const char* Line;
    } cases[] = {
        {46369.0, 0.5, "Data Start Time: 2026-12-13 12:00:00"},
        {46369.0, (5 * 3600 + 40 * 60 + 49) / 86400.0, "Data Start Time: 2026-12-13 05:40:49"},
        {0.0, 0.25, "Data Start Time: 06:00:00"},  // a header from before starts were stamped
    };
    for (const TCase& c : cases) {
        TStimRig rig;
        TRecordingConfig config;
        config.SetSubjectNumber(1);
        std::vector<TFileConfig> subjects = BuildSubjects(config);
        subjects[0].Info.StartDate = c.StartDate;
        subjects[0].Info.StartTime = c.StartTime;
        ASSERT_TRUE(CreateRecordingFile(rig.Dir.File("rec.ODF"), config, subjects[0]));
        // The recording file is closed before OpenRecording reads its header from disk.
        subjects[0].CloseFile();
        // The recording holds no block: a score of no epoch fits it.
        ASSERT_TRUE(rig.Open({}, nullptr));
        EXPECT_EQ(rig.Summary.StartTimeText(), c.Line);
    }
}

// A score or an event log of another recording than the one beside it is
// refused by name, and the summary keeps what it held: a score holding
// epochs past the recording's last, events past the end of the block in
// hand when the recording ended. A recording of 60 s in 10-s blocks.
TEST(StimSummaryList, ScoresAndEventsOfAnotherRecordingAreRefused) {
    // Epochs and Events describe the Rat.slp and Rat.EVE written beside a 60-s recording, which
    // has 6 epochs of 10 s. The accepted cases show that events up to second 70, one block past
    // the end, are read, while second 71 is refused.
    struct TCase {
        const char* Name;
        std::size_t Epochs;
        std::vector<std::int32_t> Events;
        std::string Refusal;  // empty: read
    };
    const TCase cases[] = {
        {"its own score and events", 6, {10, 30}, ""},
        {"a score scored so far", 3, {10, 30}, ""},
        {"an output switched off at the end", 6, {10, 60}, ""},
        {"a stop within the block after the last", 6, {10, 70}, ""},
        {"a score one epoch longer", 7, {10, 30},
         "Cannot open score file\nThe Score file @/Rat.slp holds 7 epochs of 10 s, more than the recording "
         "@/Rat.ODF has (6): it was made from another recording. Move it aside to score this recording anew."},
        {"events past the block after the last", 6, {10, 71},
         "Cannot open event file\nThe event file @/Rat.EVE holds an event at second 71, past the end of the "
         "recording @/Rat.ODF (60 s): it was made from another recording."},
        {"a longer recording's events", 6, {30, 7200, 7300, 7400},
         "Cannot open event file\nThe event file @/Rat.EVE holds an event at second 7400"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        testing::TTempDir dir;
        testing::TTestRecording setup;
        setup.Seconds = 60;
        setup.Stim = false;
        WriteTestRecording(dir, "Rat.ODF", setup);
        const std::string folder = dir.Path("");
        // The folder path loses its trailing separator so that replacing each '@' in the expected
        // text gives full file paths.
        const std::string at = folder.substr(0, folder.size() - 1);
        // First a summary of a recording of its own, which a refusal keeps.
        TStimRig rig;
        const std::vector<std::int32_t> kept{100, 130};
        // The rig's own summary of 30 epochs, with events 100 and 130, is what a refusal must
        // leave untouched. The checks below look for its path, its 30 epochs and the 10 s of
        // stimulation in epoch 10.
        ASSERT_TRUE(rig.Open(std::vector<std::uint8_t>(30, 1), &kept));
        WriteBytes(dir.Path("Rat.slp"), ScoreFileBytes(std::vector<std::uint8_t>(c.Epochs, 2)));
        WriteBytes(dir.Path("Rat.EVE"), EventBytes(c.Events));
        std::vector<std::string> notices;
        const TResult r = rig.Summary.OpenRecording(dir.Path("Rat.ODF"), notices);
        if (c.Refusal.empty()) {
            ASSERT_TRUE(r) << r.Message;
            EXPECT_TRUE(rig.Summary.EventsLoaded());
            EXPECT_EQ(rig.Summary.ScorePath(), dir.Path("Rat.slp"));
            continue;
        }
        ASSERT_FALSE(r);
        std::string refusal = c.Refusal;
        for (std::size_t p; (p = refusal.find('@')) != std::string::npos;) refusal.replace(p, 1, at);
        EXPECT_EQ(r.Message.rfind(refusal, 0), 0u) << r.Message;
        EXPECT_EQ(rig.Summary.ScorePath(), rig.Dir.File("rec.slp"));
        EXPECT_EQ(rig.Summary.EpochStim().size(), 30u);
        EXPECT_EQ(rig.Summary.EpochStim()[10], 10);
        EXPECT_TRUE(rig.Summary.CanSummarize());
    }
}

// A score file that cannot be read is named once with the reason.
TEST(StimSummaryList, AScoreThatCannotBeReadIsNamedOnce) {
    TStimRig rig;
    // A folder named rec.slp makes the score unreadable. The message names it once with "Is a
    // folder", and there is no second line about the missing header.
    std::filesystem::create_directory(rig.Dir.File("rec.slp"));
    const TResult r = rig.Summary.OpenRecording(rig.Dir.File("rec.ODF"), rig.Notices);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.Message, "Cannot open score file\n" + rig.Dir.File("rec.slp") + ": Is a folder");
}

}  // namespace
}  // namespace korvalin::test
