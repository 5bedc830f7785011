// The range of an extraction in whole blocks and the progress bar's rule.
#include <gtest/gtest.h>

#include "exports/ExportRange.h"
#include "exports/ExportTexts.h"

using namespace korvalin;

TEST(ExportRange, WholeBlocksFromTheStartBlockUpToTheEndBlock) {
    struct TCase {
        std::int64_t S, E;
        std::int32_t BlockSeconds;
        std::int64_t Blocks;  // in the file
        bool Ok;
        std::int64_t First, Count;
        bool Cut;
    };
    // The first block is floor(S / BlockSeconds) and the count is floor(E / BlockSeconds) minus
    // that. For 15-45 with 10-second blocks this gives 4 − 1 = 3 blocks, 1 to 3. A count of zero
    // is refused, and a count past the file's blocks is cut to them: 0-3600 gives 360 blocks, held
    // to 6.
    const TCase cases[] = {
        {10, 25, 10, 100, true, 1, 1, false},      // seconds 10-19: block 1
        {0, 60, 10, 6, true, 0, 6, false},         // the whole recording
        {15, 45, 10, 6, true, 1, 3, false},        // blocks 1, 2, 3
        {12, 18, 10, 6, false, 0, 0, false},       // inside one block: nothing
        {0, 9, 10, 6, false, 0, 0, false},
        {30, 20, 10, 6, false, 0, 0, false},       // end before start
        {20, 20, 10, 6, false, 0, 0, false},
        {0, 3600, 10, 6, true, 0, 6, true},        // past the end: cut there
        {50, 3600, 10, 6, true, 5, 1, true},
        {60, 3600, 10, 6, false, 0, 0, false},     // starts after the end
        {0, 86400 * 100, 1, 86400, true, 0, 86400, true},
        {0, 10, 0, 6, false, 0, 0, false},         // 0-second blocks
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.S) + "-" + std::to_string(c.E) + " / " + std::to_string(c.BlockSeconds));
        TBlockRange r;
        const TResult result = ComputeBlockRange(c.S, c.E, c.BlockSeconds, c.Blocks, r);
        EXPECT_EQ(result.Ok, c.Ok) << result.Message;
        // When the range is refused, the output range is not checked.
        if (!c.Ok) continue;
        EXPECT_EQ(r.FirstBlock, c.First);
        EXPECT_EQ(r.BlockCount, c.Count);
        EXPECT_EQ(r.CutAtEnd, c.Cut);
        // The notice is filled in exactly when the range was cut at the file's end.
        EXPECT_EQ(r.Notice.empty(), !c.Cut);
    }
    TBlockRange r;
    EXPECT_EQ(ComputeBlockRange(30, 20, 10, 6, r).Message, kEndBeforeStart);
    EXPECT_EQ(ComputeBlockRange(12, 18, 10, 6, r).Message, kNoWholeBlock);
    ASSERT_TRUE(ComputeBlockRange(0, 3600, 10, 6, r).Ok);
    // The cut end is printed as 6 blocks × 10 s = 60 s, in the Days:HH:MM:SS form that
    // TExportTime::Text produces.
    EXPECT_EQ(r.Notice, "The range ends after the recording: it was cut at its end (0:00:01:00).");
}

TEST(ExportRange, TimesAndTheirTexts) {
    // TotalSeconds sums days, hours, minutes and seconds. FromSeconds splits them back, and Text
    // writes the days unpadded and the other three as two digits.
    EXPECT_EQ((TExportTime{1, 2, 3, 4}.TotalSeconds()), 86400 + 7200 + 180 + 4);
    const TExportTime t = TExportTime::FromSeconds(2 * 86400 + 23 * 3600 + 59 * 60 + 58);
    EXPECT_EQ(t.Days, 2);
    EXPECT_EQ(t.Hours, 23);
    EXPECT_EQ(t.Minutes, 59);
    EXPECT_EQ(t.Seconds, 58);
    EXPECT_EQ(t.Text(), "2:23:59:58");
}

TEST(ExportRange, ProgressMovesInWholePercentSteps) {
    struct TCase {
        std::int64_t Done, Total;
        int Percent;
    };
    // A percentage is returned only when done × 100 divides evenly by total. For example, 4/8
    // gives 50, while 7/8 (87.5) and 1/3 give −1, so the bar moves in whole steps. A total of zero
    // also gives −1.
    const TCase cases[] = {{1, 100, 1}, {50, 100, 50}, {100, 100, 100}, {1, 3, -1}, {3, 3, 100},
                           {1, 1000, -1}, {10, 1000, 1}, {7, 8, -1}, {4, 8, 50}, {0, 0, -1}};
    for (const auto& c : cases) EXPECT_EQ(ExportProgressPercent(c.Done, c.Total), c.Percent) << c.Done << "/" << c.Total;
}
