// The sleep summary window's file and treatment tables: Update, blank rows
// between files, and the check of every cell before Start.
#include <gtest/gtest.h>

#include <functional>

#include "summaries/SleepFileTable.h"

namespace korvalin {
namespace {

// With Directory "/data", the subject Path becomes "/data/" + name.
TSleepFileRow File(const std::string& name, const std::string& index, const std::string& subject = "") {
    TSleepFileRow r;
    r.FileName = name;
    r.Index = index;
    r.Subject = subject;
    r.Directory = "/data";
    return r;
}

// Criteria texts by row, then by state. Row 0 is checked as the episode length and row 2 as the
// cluster interval, in Wake, NREMS, REMS order as the messages below name them.
const TSleepFileTable::TCriteriaTexts kCriteria{{{"3", "3", "3"}, {"3", "3", "3"}, {"18", "18", "18"}}};

TEST(SleepFileTable, UpdateCountsAndAppliesTreatments) {
    TSleepFileTable t;
    t.Rows = {File("a.slp", "1"), File("b.slp", "2"), File("c.slp", "1")};
    // Builds two treatments and counts the files with each Index: "1" appears twice.
    t.Update(2, false);
    ASSERT_EQ(t.Treatments.size(), 2u);
    EXPECT_EQ(t.Treatments[0].Count, "2");
    EXPECT_EQ(t.Treatments[1].Count, "1");

    t.Treatments[0].Treatment = "Saline";
    t.Treatments[0].DelayHour = "2";
    // Update copies each treatment's fields into the rows with its Index. Row 1, with Index 2,
    // takes its delay "0" from the second treatment.
    t.Update(2, false);
    EXPECT_EQ(t.Rows[0].Treatment, "Saline");
    EXPECT_EQ(t.Rows[2].DelayHour, "2");
    EXPECT_EQ(t.Rows[1].DelayHour, "0");

    // Individual delays: every row keeps its own.
    t.Rows[2].DelayHour = "5";
    t.Treatments[0].DelayHour = "3";
    // With individual delays, a new treatment delay of "3" leaves each row's own delay in place.
    t.Update(2, true);
    EXPECT_EQ(t.Rows[0].DelayHour, "2");
    EXPECT_EQ(t.Rows[2].DelayHour, "5");
    // A count of 0 keeps the table.
    t.Update(0, true);
    EXPECT_EQ(t.Treatments.size(), 2u);
}

TEST(SleepFileTable, FilesAfterBlankRowsAreAllTaken) {
    TSleepFileTable t;
    // Blank rows may sit between files. All three files are still selected and counted by Index.
    t.Rows = {File("a.slp", "1"), TSleepFileRow{}, TSleepFileRow{}, File("b.slp", "2", "7"), TSleepFileRow{},
              File("c.slp", "1", "3")};
    t.Update(2, false);
    EXPECT_EQ(t.SelectedFileCount(), 3);
    EXPECT_EQ(t.Treatments[0].Count, "2");
    TSleepSummaryParameters p;
    // Each subject gets GroupIndex as Index minus 1, so c.slp with Index 1 is group 0.
    ASSERT_TRUE(t.Parameters(1440, 60, kCriteria, p).Ok);
    ASSERT_EQ(p.Subjects.size(), 3u);
    EXPECT_EQ(p.Subjects[2].FileName, "c.slp");
    EXPECT_EQ(p.Subjects[2].Path, "/data/c.slp");
    EXPECT_EQ(p.Subjects[2].GroupIndex, 0);
    EXPECT_EQ(p.Subjects[1].Subject, 7);
    EXPECT_EQ(p.Subjects[0].Subject, 0);  // a blank subject cell
    // Taken from the row of "18" texts, parsed to a number.
    EXPECT_EQ(p.ClusterInterval[2], 18);
    EXPECT_TRUE(p.Check().Ok);
}

TEST(SleepFileTable, EveryBadCellIsNamed) {
    struct TCase {
        const char* Name;
        std::function<void(TSleepFileTable&, TSleepFileTable::TCriteriaTexts&)> Change;
        const char* Message;
    };
    // Messages are matched by substring. Row numbers count the blank row too, so b.slp is Row 3.
    const TCase cases[] = {
        {"index 3 of 2", [](auto& t, auto&) { t.Rows[2].Index = "3"; }, "Row 3 (b.slp): the Index \"3\" must be a whole number from 1 to 2"},
        {"index 0", [](auto& t, auto&) { t.Rows[0].Index = "0"; }, "Row 1 (a.slp): the Index \"0\""},
        {"index empty", [](auto& t, auto&) { t.Rows[0].Index = ""; }, "the Index \"\""},
        {"index text", [](auto& t, auto&) { t.Rows[0].Index = "one"; }, "the Index \"one\""},
        {"negative delay", [](auto& t, auto&) { t.Rows[2].DelayMinute = "-10"; }, "Row 3 (b.slp): the Delay (m) \"-10\" must be a whole number, 0 or more"},
        {"delay text", [](auto& t, auto&) { t.Rows[0].DelayDay = "1.5"; }, "the Delay (d) \"1.5\""},
        {"subject text", [](auto& t, auto&) { t.Rows[0].Subject = "rat"; }, "the Subject \"rat\" must be a whole number"},
        {"criteria", [](auto&, auto& c) { c[2][1] = "-1"; }, "The cluster interval of NREMS must be a whole number"},
        {"criteria text", [](auto&, auto& c) { c[0][0] = "x"; }, "The episode length of Wake"},
    };
    for (const TCase& c : cases) {
        TSleepFileTable t;
        t.Rows = {File("a.slp", "1"), TSleepFileRow{}, File("b.slp", "2")};
        t.Update(2, true);
        auto criteria = kCriteria;
        c.Change(t, criteria);
        TSleepSummaryParameters p;
        // A marker value that shows a failed Parameters call leaves p unchanged.
        p.AnalysisMinutes = -7;
        const TResult r = t.Parameters(1440, 60, criteria, p);
        EXPECT_FALSE(r.Ok) << c.Name;
        EXPECT_NE(r.Message.find(c.Message), std::string::npos) << c.Name << ": " << r.Message;
        EXPECT_EQ(p.AnalysisMinutes, -7) << "left as it was: " << c.Name;
    }
}

}  // namespace
}  // namespace korvalin
