/*
 * Tests of TFFTFileTable, which holds an FFT summary's bands, one treatment per group and rows
 * pairing a spectrum file with a score file. Update reshapes bands and treatments from Options and
 * copies each treatment's settings into the rows that name it. Prepare turns the table into the
 * parameter, treatments and file rows a summary run takes, or fails with a message naming the row.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "../common/TempDir.h"
#include "SummaryFixtures.h"
#include "summaries/FFTFileTable.h"

namespace korvalin::test {
namespace {

// The ten default bands are eight bins wide from bin 2, so band 9 starts at 2 + 9 × 8 = 74 and
// ends at 81.
TEST(FFTFileTable, DefaultAndGeneratedBands) {
    TFFTFileTable t;
    ASSERT_EQ(t.Bands.size(), 10u);
    EXPECT_EQ(t.Bands[0].Low, "2");
    EXPECT_EQ(t.Bands[0].High, "9");
    EXPECT_EQ(t.Bands[9].Low, "74");
    EXPECT_EQ(t.Bands[9].High, "81");
    // 101 bins, low bin 2, 81 bands of 8: span 100 < 648, 81 bands stay, width 100 / 81 = 1.
    t.Options.BandCount = 81;
    t.Update();
    EXPECT_EQ(t.Options.BandCount, 81);
    EXPECT_EQ(t.Options.BinsPerBand, 1);
    // With one bin per band, band 80 starts and ends at bin 2 + 80 = 82.
    EXPECT_EQ(t.Bands[80].High, "82");
    // A span shorter than the band count: as many bands as bins.
    t.Options.HighBin = 11;
    t.Options.BandCount = 20;
    t.Options.BinsPerBand = 2;
    t.Update();
    // Bins 2 to 11 span only 10, so 20 bands shrink to 10 and the asked width of 2 drops to 1.
    EXPECT_EQ(t.Options.BandCount, 10);
    EXPECT_EQ(t.Options.BinsPerBand, 1);
}

// Shrinking the group count drops treatments and growing it adds defaults, so "Old" at index 3 is
// gone after 6, 3, 4 groups; 12 groups stop at 8.
TEST(FFTFileTable, TreatmentCountChanges) {
    TFFTFileTable t;
    t.Treatments[3].Treatment = "Old";
    t.Options.Groups = 6;
    t.Update();
    ASSERT_EQ(t.Treatments.size(), 6u);
    EXPECT_EQ(t.Treatments[5].SelectedCh, "1");
    t.Options.Groups = 3;
    t.Update();
    EXPECT_EQ(t.Treatments.size(), 3u);
    t.Options.Groups = 4;
    t.Update();
    EXPECT_EQ(t.Treatments[3].Treatment, "");  // fresh defaults
    t.Options.Groups = 12;
    t.Update();
    EXPECT_EQ(t.Treatments.size(), 8u);
    // A block longer than the 60-minute total is cut to the total.
    t.Options.TotalHours = 1;
    t.Options.BlockMinutes = 120;
    t.Update();
    EXPECT_EQ(t.Options.BlockMinutes, 60);
}

// Index is a 1-based treatment number: "2" takes Treatments[1]'s settings, "9" is out of range and
// is emptied with a violation message, and only row 0 is counted as a subject.
TEST(FFTFileTable, UpdateAppliesTreatmentsAndRefusesBadIndexes) {
    TFFTFileTable t;
    t.Treatments[1].Baseline = true;
    t.Treatments[1].SelectedCh = "3";
    t.Treatments[1].DelayMinutes = "30";
    t.Rows[0] = {"a.PDD", "/d", "", "a.slp", "/d", "", "2", "1"};
    t.Rows[2] = {"b.PDD", "/d", "", "b.slp", "/d", "", "9", "1"};
    t.Rows[3] = {"c.PDD", "/d", "", "c.slp", "/d", "", "x", "1"};
    const auto messages = t.Update();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Group Number Assignment Violation");
    EXPECT_EQ(t.Rows[2].Index, "");
    EXPECT_EQ(t.Rows[0].Baseline, "Yes");
    EXPECT_EQ(t.Rows[0].SelectedCh, "3");
    EXPECT_EQ(t.Rows[0].DelayMinutes, "30");
    EXPECT_EQ(t.Treatments[1].SubjectCount, "1");
    EXPECT_EQ(t.Treatments[0].SubjectCount, "0");
}

TEST(FFTFileTable, PrepareTakesEveryFileRowAndChecksEachCell) {
    TFFTFileTable t;
    t.Rows[0] = {"a.PDD", "/d", "", "a.slp", "/d", "", "1", "1"};
    t.Rows[5] = {"b.PDD", "/e/", "", "b.slp", "/e", "", "2", "1"};  // after blank rows
    t.Rows[7] = {"c.PDD", "/d", "", "c.slp", "/d", "", "2", "2"};
    t.Update();
    TFFTParameter p;
    std::vector<TFFTTreatment> ts;
    std::vector<TFFTFileRow> rows;
    ASSERT_TRUE(t.Prepare(p, ts, rows));
    ASSERT_EQ(rows.size(), 3u);
    // "/e/" keeps one slash, Group "2" becomes group 1, and band limit "2" becomes FirstBin 1.
    EXPECT_EQ(rows[1].SpectrumPath, "/e/b.PDD");
    EXPECT_EQ(rows[1].ScorePath, "/e/b.slp");
    EXPECT_EQ(rows[2].Group, 1);
    EXPECT_EQ(p.BandCount(), 10);
    EXPECT_EQ(p.Bands[0].FirstBin, 1);
    EXPECT_EQ(ts.size(), 4u);
    struct Case { int column; std::string text; std::string message; } cases[] = {
        {0, "", "both an FFT file and a score file"}, {1, "", "\"Subject ID\""}, {2, "0", "\"Selected Ch\""},
        {3, "-1", "delays"}, {4, "5", "\"Index\""}};
    for (const auto& c : cases) {
        // Each case breaks one cell of the row at index 7 in a copy of the good table; messages
        // count rows from 1, hence "Row 8: ".
        TFFTFileTable bad = t;
        TFFTFileTableRow& row = bad.Rows[7];
        std::string* cells[] = {&row.ScoreFile, &row.SubjectID, &row.SelectedCh, &row.DelayHours, &row.Index};
        *cells[c.column] = c.text;
        const TResult r = bad.Prepare(p, ts, rows);
        EXPECT_FALSE(r) << c.message;
        EXPECT_EQ(r.Message.rfind("Row 8: ", 0), 0u) << r.Message;
        EXPECT_NE(r.Message.find(c.message), std::string::npos) << r.Message;
    }
    TFFTFileTable badBand = t;
    // A high bin of "1" lies below the band's low bin.
    badBand.Bands[2].High = "1";
    EXPECT_FALSE(badBand.Prepare(p, ts, rows));
}

TEST(FFTFileTable, AddAndMatchReplaceOnlyTheLastSuffix) {
    TTempDir dir;
    for (const char* n : {"rat.1.PDD", "rat.1.SLP", "b.PDD", "B.slp"}) WriteBytes(dir.File(n), {1, 2, 3});
    TFFTFileTable t;
    std::vector<std::string> unreadable;
    // gone.PDD does not exist, so it is listed as unreadable yet still takes row 2, with an empty
    // size.
    t.AddFiles(true, dir.Path(), {"rat.1.PDD", "b.PDD", "gone.PDD"}, unreadable);
    ASSERT_EQ(unreadable.size(), 1u);
    EXPECT_EQ(t.Rows[0].SpectrumSize, "3");
    EXPECT_EQ(t.Rows[2].SpectrumSize, "");
    // Partners come from swapping only the last suffix, whatever its case: rat.1.PDD finds
    // rat.1.SLP and b.PDD finds B.slp.
    EXPECT_EQ(t.Match(), 2);
    EXPECT_EQ(t.Rows[0].ScoreFile, "rat.1.SLP");
    EXPECT_EQ(t.Rows[1].ScoreFile, "B.slp");
    EXPECT_EQ(t.Rows[2].ScoreFile, "");
    EXPECT_EQ(t.Heading(), "Selected FFT Files (n=3) and Selected Score Files (n=2)");
    // Equal counts: nothing is matched.
    t.DeleteRow(2);
    EXPECT_EQ(t.Match(), 0);
    t.Clear();
    EXPECT_EQ(t.FileCount(), 0);
}

}  // namespace
}  // namespace korvalin::test
