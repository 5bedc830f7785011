// The hourly summary: counts per hour, minutes and percent texts, sizing,
// and the korvalin-cli hourly command on a score file written here.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "ScoringFixtures.h"
#include "scoring/HourlySummary.h"
#include "../common/Shell.h"

using namespace korvalin;
using namespace korvalin::testing;
using korvalin::test::Shell;

namespace {

std::vector<TScoreSegment> Epochs(std::initializer_list<std::pair<int, std::uint8_t>> runs) {
    std::vector<TScoreSegment> out;
    for (const auto& [count, code] : runs) out.insert(out.end(), static_cast<std::size_t>(count), TScoreSegment{code});
    return out;
}

}  // namespace

TEST(HourlySummary, HalfAnHourOfWakeAndOfNREMS) {
    // 180 epochs of 10 s scored 1 and 180 scored 2: 30 minutes each.
    const auto score = Epochs({{180, 1}, {180, 2}});
    THourlySummary s;
    s.Count(score, 360, 10);
    ASSERT_EQ(s.HourCount, 1);
    const auto minutes = s.Grid(false);
    ASSERT_EQ(minutes.size(), 2u);
    EXPECT_EQ(minutes[0], (std::vector<std::string>{"Hour", "Wake", "NREMS", "REMS", "Scored Seconds", "", ""}));
    EXPECT_EQ(minutes[1], (std::vector<std::string>{"1", "  30.00", "  30.00", "   0.00", "3600", "", ""}));
    const auto percent = s.Grid(true);
    EXPECT_EQ(percent[1], (std::vector<std::string>{"1", "  50.00", "  50.00", "   0.00", "3600", "", ""}));
    EXPECT_EQ(s.GridText(false), "Hour\tWake\tNREMS\tREMS\tScored Seconds\n1\t  30.00\t  30.00\t   0.00\t3600\n");
}

TEST(HourlySummary, AlternativeCodesFoldIntoTheirStates) {
    // Hour 1: 7 counts as Wake, 8 as NREMS, 9 as REMS; 0, 4 and 5 are
    // counted but not shown. Hour 2 is partial: 4-s epochs, 900 per hour.
    const auto score = Epochs({{450, 7}, {225, 8}, {90, 9}, {45, 3}, {30, 0}, {30, 4}, {30, 5}, {45, 1}});
    THourlySummary s;
    s.Count(score, 945, 4);
    ASSERT_EQ(s.HourCount, 2);
    const auto g = s.Grid(false);
    // 450 x 4 s = 30 min; 225 x 4 = 15 min; (90 + 45) x 4 = 9 min.
    EXPECT_EQ(g[1], (std::vector<std::string>{"1", "  30.00", "  15.00", "   9.00", "3240", "", ""}));
    EXPECT_EQ(g[2], (std::vector<std::string>{"2", "   3.00", "   0.00", "   0.00", "180", "", ""}));
    // Percent of a full hour, also for the partial one: 3 min = 5 %.
    EXPECT_EQ(s.Grid(true)[2][1], "   5.00");
    EXPECT_EQ(s.Blocks[0].StateCounts[5], 30.0f);
}

TEST(HourlySummary, ItCoversEveryEpochItCounts) {
    // Sized for one hour, counting three: the epochs past the score are unscored.
    THourlySummary s;
    s.Resize(1, 4);
    const auto score = Epochs({{10, 2}});
    s.Count(score, 1080, 10);
    ASSERT_EQ(s.HourCount, 3);
    EXPECT_EQ(s.Blocks[2].StateCounts[0], 360.0f);
    EXPECT_EQ(s.Blocks[2].ChannelData.size(), 4u);
    EXPECT_EQ(s.Grid(false).size(), 4u);
    s.Count(score, 0, 10);
    EXPECT_EQ(s.HourCount, 0);
    EXPECT_EQ(s.GridText(false), "Hour\tWake\tNREMS\tREMS\tScored Seconds\n");
    EXPECT_EQ(THourlySummary::HoursFor(361, 10), 2);
    EXPECT_EQ(THourlySummary::HoursFor(8640, 10), 24);
}

TEST(HourlySummary, CommandLinePrintsTheGrid) {
    TTempDir dir;
    const std::string path = dir.Path("Rat.slp");
    TBytes epochs(360 + 90, 0);
    for (int e = 0; e < 180; ++e) epochs[e] = 0x21;   // Wake, automatic NREMS
    for (int e = 180; e < 360; ++e) epochs[e] = 0x08; // NREMS alternative
    for (int e = 360; e < 450; ++e) epochs[e] = 0x03; // REMS in the second hour
    WriteAll(path, ScoreFileBytes(10, epochs));
    int status = -1;
    const std::string cli = KORVALIN_CLI;
    EXPECT_EQ(Shell(cli + " hourly " + path, status),
              "Hour\tWake\tNREMS\tREMS\tScored Seconds\n"
              "1\t  30.00\t  30.00\t   0.00\t3600\n"
              "2\t   0.00\t   0.00\t  15.00\t900\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Shell(cli + " hourly --percent " + path, status),
              "Hour\tWake\tNREMS\tREMS\tScored Seconds\n"
              "1\t  50.00\t  50.00\t   0.00\t3600\n"
              "2\t   0.00\t   0.00\t  25.00\t900\n");
    EXPECT_EQ(status, 0);
    // A file with a bad epoch length is refused.
    WriteAll(path, ScoreFileBytes(7, epochs));
    EXPECT_EQ(Shell(cli + " hourly " + path + " 2>/dev/null", status), "");
    EXPECT_NE(status, 0);
}

TEST(HourlySummary, TheSavedWorkbookHoldsTheShownValuesHeadersUnitAndProperties) {
    // Read back by openpyxl (Debian's python3-openpyxl), not by our code.
    int status = -1;
    Shell("/usr/bin/python3 -c 'import openpyxl' 2>/dev/null", status);
    if (status != 0) GTEST_SKIP() << "python3-openpyxl is missing";
    struct TCase {
        bool Percent;
        std::uint32_t Seconds;
        std::vector<TScoreSegment> Score;
        const char* Row2;  // by hand: the shown values, as openpyxl gives them
    };
    const TCase cases[] = {
        // 4-s epochs, one Wake epoch: 4 / 60 = 0.0667 minutes, shown 0.07.
        {false, 4, Epochs({{1, 1}, {899, 0}}), "1|0.07|0|0|4|None|None"},
        // 10-s epochs, two NREMS epochs: 20 / 3600 = 0.5556 %, shown 0.56.
        {true, 10, Epochs({{2, 2}, {358, 0}}), "1|0|0.56|0|20|None|None"},
    };
    const char* script =
        "import sys, openpyxl\n"
        "wb = openpyxl.load_workbook(sys.argv[1])\n"
        "ws = wb['Summary']\n"
        "for row in ws.iter_rows(min_row=1, max_row=2, max_col=7): print('|'.join(repr(c.value) for c in row))\n"
        "p = wb.properties\n"
        "print(p.title); print(p.creator); print(p.description)\n";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Percent ? "percent" : "minutes");
        TTempDir dir;
        std::ofstream(dir.Path("read.py")) << script;
        THourlySummary s;
        s.Count(c.Score, static_cast<std::int64_t>(c.Score.size()), static_cast<std::int32_t>(c.Seconds));
        const std::string xlsx = dir.Path("hours.xlsx");
        ASSERT_TRUE(s.Table(c.Percent, "/data/RAT1.ODF").Save(xlsx).Ok);
        const std::string out = Shell("/usr/bin/python3 " + dir.Path("read.py") + " " + xlsx + " 2>&1", status);
        ASSERT_EQ(status, 0) << out;
        const std::string unit = c.Percent ? "in percent of the hour" : "in minutes";
        EXPECT_EQ(out, "'Hour'|'Wake'|'NREMS'|'REMS'|'Scored Seconds'|None|'Wake, NREMS and REMS " + unit + "'\n" +
                           c.Row2 + "\n" + "Hourly summary of /data/RAT1.ODF\nKorvalin\n" +
                           "Hourly Wake, NREMS and REMS of the recording /data/RAT1.ODF, written by Korvalin's Score "
                           "window. Wake, NREMS and REMS " + unit + ".\n");
    }
}
