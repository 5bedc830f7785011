// The texts of the respiration event list, its saved table and the "RSP
// Data" table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../common/TempDir.h"
#include "analyses/RespirationTables.h"

using namespace korvalin;

namespace {

// DurationMs is set to end minus start, so the event 120 to 1630 has a length of 1510.
TApnea Event(std::int32_t segment, std::int32_t start, std::int32_t end) {
    TApnea e;
    e.Segment = segment;
    e.StartMs = start;
    e.EndMs = end;
    e.DurationMs = end - start;
    return e;
}

// Read in binary so that the saved text, with its line ends, is compared byte for byte.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// An epoch's time is its number times 10 s, taken modulo 24 h, with hours, minutes and seconds
// padded to two places. For example, 367 gives 3670 s, which is 1:01:10. Epoch 8640 is exactly 24
// h and wraps to 0. Epoch 9011 gives 90110 − 86400 = 3710 s, which is 1:01:50.
TEST(RespirationTables, EpochTimesCountTenSecondsAnEpoch) {
    const struct {
        std::int64_t Segment;
        const char* Text;
    } cases[] = {{0, " 0: 0: 0"}, {1, " 0: 0:10"}, {367, " 1: 1:10"}, {6, " 0: 1: 0"},
                 {360 * 24 - 1, "23:59:50"}, {360 * 24, " 0: 0: 0"}, {360 * 25 + 6 * 1 + 5, " 1: 1:50"}};
    for (const auto& c : cases) EXPECT_EQ(RespirationEpochTime(c.Segment), c.Text) << c.Segment;
}

TEST(RespirationTables, EventListWithoutEvents) {
    TREvent events;
    // With no events only the two heading rows remain; the default thresholds print as 0.2, 0.4
    // and 1000.
    const TTextRows rows = RespirationEventRows(events, TRespirationKind::Apnea, TRespirationThresholds{}, {});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Apnea", "n = 0", "ATh = 0.2", "HTh = 0.4", "MS = 1000"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"No.", "Segment", "Start (ms)", "End (ms)", "Length (ms)", "Notes"}));
}

TEST(RespirationTables, EventListRowsAndSavedText) {
    TREvent events;
    events.Hypopneas = {Event(0, 120, 1630), Event(41, 9000, 10250), Event(7, 0, 0)};
    // HypopneaCount, not the size of the list, decides how many rows are written, so the third
    // entry is left out.
    events.HypopneaCount = 2;  // the third entry is not valid
    TRespirationThresholds t;
    t.ApneaLength = 1250;
    t.ApneaFraction = 0.15;
    t.HypopneaFraction = 0.35;
    const TTextRows rows = RespirationEventRows(events, TRespirationKind::Hypopnea, t, {"snore", ""});
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Hypopnea", "n = 2", "ATh = 0.15", "HTh = 0.35", "MS = 1250"}));
    // The segment number counts from 1 (0 becomes 1, 41 becomes 42), and Length is DurationMs.
    EXPECT_EQ(rows[2], (std::vector<std::string>{"1", "1", "120", "1630", "1510", "snore"}));
    EXPECT_EQ(rows[3], (std::vector<std::string>{"2", "42", "9000", "10250", "1250", ""}));
    // Notes shorter than the list leave the rest empty.
    EXPECT_EQ(RespirationEventRows(events, TRespirationKind::Hypopnea, t, {})[2][5], "");
    // A count above the list is held to it.
    events.HypopneaCount = 9;
    // The count of 9 is held to the 3 entries in the list: 2 heading rows plus 3 event rows make
    // 5.
    EXPECT_EQ(RespirationEventRows(events, TRespirationKind::Hypopnea, t, {}).size(), 5u);

    // Cells are joined by tabs, and every row ends with a newline, the last row included.
    const std::string text = RespirationTableText(rows);
    EXPECT_EQ(text,
              "Hypopnea\tn = 2\tATh = 0.15\tHTh = 0.35\tMS = 1250\n"
              "No.\tSegment\tStart (ms)\tEnd (ms)\tLength (ms)\tNotes\n"
              "1\t1\t120\t1630\t1510\tsnore\n"
              "2\t42\t9000\t10250\t1250\t\n");

    korvalin::test::TTempDir dir;
    const std::string path = RespirationTablePath(dir.File("Rat"));
    EXPECT_EQ(path, dir.File("Rat.Txt"));
    { std::ofstream(path) << "older table"; }
    // An existing file at the path is overwritten.
    ASSERT_TRUE(SaveRespirationTable(path, rows).Ok);
    EXPECT_EQ(ReadAll(path), text);
    // No temporary file is left beside it.
    int files = 0;
    // The directory must hold only the table, so the save leaves no other regular file behind.
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

TEST(RespirationTables, FailedSaveNamesTheFileAndKeepsTheOldOne) {
    korvalin::test::TTempDir dir;
    // A folder that cannot take the file: its name is a plain file.
    { std::ofstream(dir.File("plain")) << "x"; }
    // The path cannot be created, because its parent is a regular file; the message must hold the
    // whole path.
    const std::string inside = dir.File("plain") + "/Rat.Txt";
    const TResult r = SaveRespirationTable(inside, {{"a"}});
    EXPECT_FALSE(r.Ok);
    EXPECT_NE(r.Message.find(inside), std::string::npos) << r.Message;
    // A folder of the table's name is never replaced.
    std::filesystem::create_directory(dir.File("Rat.Txt"));
    // Saving onto a folder fails, names the file, and leaves the folder in place.
    const TResult folder = SaveRespirationTable(dir.File("Rat.Txt"), {{"a"}});
    EXPECT_FALSE(folder.Ok);
    EXPECT_NE(folder.Message.find("Rat.Txt"), std::string::npos) << folder.Message;
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("Rat.Txt")));
}

TEST(RespirationTables, DataRowsForAllEpochs) {
    std::vector<TSegmentRSP> s(368);
    s[0].State = 2;
    s[0].MeanRate = 1.5;
    s[0].RateSD = 0.125;
    s[0].MeanDuration = 0.6666666;
    s[0].DurationSD = 0.005;
    s[0].MarkerCount = 7;
    s[0].MeanPeak = 1234.567;
    s[0].PeakSD = 12.3;
    s[0].MeanValley = -987.654;
    s[0].ValleySD = 0.0;
    s[367].State = 1;
    s[367].MeanRate = 12.345;
    s[367].MarkerCount = 99;
    s[367].MeanPeak = -32768.0;
    // State 0 selects every epoch, so 368 epochs give 368 rows under one heading row, which also
    // carries the count.
    const TTextRows rows = RespirationDataRows(s, 0);
    ASSERT_EQ(rows.size(), 369u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Segment= 368", "State", "HH:MM:SS", "Mean Rate", "Rate SD", "Duration",
                                                 "Duration SD", "Peak Num", "Mean Peak", "Peak SD", "Mean Valley",
                                                 "Valley SD"}));
    // printf of "%5.2f", "%3d" and "%7.2f" in the C locale.
    EXPECT_EQ(rows[1], (std::vector<std::string>{"1", "2", " 0: 0: 0", " 1.50", " 0.12", " 0.67", " 0.01", "  7",
                                                 "1234.57", "  12.30", "-987.65", "   0.00"}));
    // The last epoch, 367, shows as segment 368 at 1:01:10. A field wider than its format, such as
    // -32768.00, simply grows.
    EXPECT_EQ(rows[368], (std::vector<std::string>{"368", "1", " 1: 1:10", "12.35", " 0.00", " 0.00", " 0.00", " 99",
                                                   "-32768.00", "   0.00", "   0.00", "   0.00"}));
    // An epoch never analysed shows zeros.
    EXPECT_EQ(rows[2], (std::vector<std::string>{"2", "0", " 0: 0:10", " 0.00", " 0.00", " 0.00", " 0.00", "  0",
                                                 "   0.00", "   0.00", "   0.00", "   0.00"}));
}

TEST(RespirationTables, DataRowsOfOneState) {
    std::vector<TSegmentRSP> s(10);
    for (int i : {1, 4, 9}) s[i].State = 2;
    s[3].State = 8;  // the alternate codes are not included
    s[5].State = 1;
    s[4].MeanRate = 2.0;
    s[4].MarkerCount = 12;
    // State 2 keeps epochs 1, 4 and 9; epoch 3, with code 8, is left out. Each kept row begins
    // with the epoch number counted from 1, twice: epoch 4 gives 5 and 5.
    const TTextRows nrems = RespirationDataRows(s, 2);
    ASSERT_EQ(nrems.size(), 4u);
    EXPECT_EQ(nrems[0], (std::vector<std::string>{"n=   3", "Segment", "State", "HH:MM:SS", "Mean Rate", "Rate SD",
                                                  "Duration", "Duration SD", "Peak Num", "Mean Peak", "Peak SD",
                                                  "Mean Valley", "Valley SD"}));
    EXPECT_EQ(nrems[1][0], "2");
    EXPECT_EQ(nrems[1][1], "2");
    EXPECT_EQ(nrems[2], (std::vector<std::string>{"5", "5", "2", " 0: 0:40", " 2.00", " 0.00", " 0.00", " 0.00", " 12",
                                                  "   0.00", "   0.00", "   0.00", "   0.00"}));
    EXPECT_EQ(nrems[3][0], "10");
    // Only epoch 5 is Wake, so its one row starts with 6.
    const TTextRows wake = RespirationDataRows(s, 1);
    ASSERT_EQ(wake.size(), 2u);
    EXPECT_EQ(wake[1][0], "6");
    // No epoch of the state: the heading row only.
    const TTextRows rems = RespirationDataRows(s, 3);
    // Even with no rows, the heading keeps all 13 columns, with the count 0 in its first cell.
    ASSERT_EQ(rems.size(), 1u);
    EXPECT_EQ(rems[0][0], "n=   0");
    EXPECT_EQ(rems[0].size(), 13u);
}
