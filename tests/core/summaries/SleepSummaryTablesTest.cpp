// The summary window's tables: the layout of the summary and the work sheet
// as the Save commands write them, the spreadsheet read back by openpyxl,
// and numbers with "." under a locale whose decimal point is a comma.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <map>
#include <sstream>

#include "summaries/SleepSummary.h"
#include "summaries/SleepSummaryTables.h"
#include "summaries/TableOutput.h"
#include "../common/CommaLocale.h"
#include "../common/TempDir.h"

namespace korvalin {
namespace {

const std::string kFixtures = std::string(KORVALIN_FIXTURES) + "/summaries";

TSleepSummaryParameters FixtureParameters() {
    TSleepSummaryParameters p;
    p.AnalysisMinutes = 360;
    p.BlockMinutes = 120;
    p.Treatments = {"Control", "Treated"};
    const std::vector<std::vector<std::string>> groups = {{"a1.slp", "a2.slp", "a3.slp"},
                                                          {"b1.slp", "b2.slp", "b3.slp", "bad.slp"}};
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (std::size_t k = 0; k < groups[g].size(); ++k)
            p.Subjects.push_back(p.MakeRecord(kFixtures, groups[g][k], static_cast<std::int32_t>(g),
                                              static_cast<std::int32_t>(k + 1), 0, 0, 30));
    return p;
}

std::vector<std::vector<std::string>> SplitCommaText(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::size_t start = 0;
        for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
            cells.push_back(line.substr(start, comma - start));
        EXPECT_EQ(start, line.size()) << "every cell ends with a comma: " << line;
        rows.push_back(cells);
    }
    return rows;
}

std::string RunCapture(const std::string& command, int& status) {
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    if (!pipe) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    status = pclose(pipe);
    return out;
}

TEST(SleepSummaryTables, SummaryLayoutFromTheSavedText) {
    const TSummary summary = TSummary::Calculate(FixtureParameters());
    const TTextGrid grid = TSleepSummaryTables::SummaryGrid(summary);
    const auto rows = SplitCommaText(CommaText(grid, TSleepSummaryTables::SummaryTextRange(grid)));
    // G = 2, B = 3: 4 x G x (B + 1) + G x B + 3 rows, columns 1 to 28.
    ASSERT_EQ(rows.size(), 41u);
    for (const auto& r : rows) ASSERT_EQ(r.size(), 28u);
    const std::vector<std::string> head = {"Group", "Treatment", "n",     "Block", "Wake",   "",      "NREMS",
                                           "",      "REMS",      "",      "Undef", "",       "nWake", "",
                                           "nNREMS", "",         "nREMS", "",      "nUndef", "",      "dWake",
                                           "",      "dNREMS",    "",      "dREMS", "",       "dUndef", ""};
    EXPECT_EQ(rows[0], head);
    EXPECT_EQ(rows[2][0], "Regular");
    EXPECT_EQ(rows[2][4], "Mean (min)");
    EXPECT_EQ(rows[2][5], "SE (min)");
    EXPECT_EQ(rows[2][12], "Mean");
    EXPECT_EQ(rows[2][20], "Mean (sec)");
    EXPECT_EQ(rows[2][25], "SE (sec)");
    // "Out-Cluster" at row 10, its first data row at row 11.
    EXPECT_EQ(rows[10][0], "Out-Cluster");
    EXPECT_EQ(rows[18][0], "Cluster");
    EXPECT_EQ(rows[26][0], "In-Cluster");
    EXPECT_EQ(std::vector<std::string>(rows[11].begin(), rows[11].begin() + 4),
              (std::vector<std::string>{"1", "Control", "3", "1"}));
    // Group 2 (4 files, one of them unreadable, one ending in block 1),
    // block 3 of the per-cent section: "n" counts the two subjects whose
    // values are in the row, not the files given.
    EXPECT_EQ(std::vector<std::string>(rows[40].begin(), rows[40].begin() + 4),
              (std::vector<std::string>{"2", "Treated", "2", "3"}));
    // Every row's "n" against the independent analysis: the subjects with a
    // time in the state in that block (the same for every state shown).
    {
        std::ifstream reference(kFixtures + "/sleep_reference.txt");
        ASSERT_TRUE(reference);
        int compared = 0;
        for (std::string line; std::getline(reference, line);) {
            std::istringstream w(line);
            std::string tag;
            int c = 0, g = 0, f = 0, m = 0, n = 0;
            if (!(w >> tag >> c >> g >> f >> m >> n) || tag != "S" || g != 1 || m % 3 != 0) continue;
            const int row = TSleepSummaryTables::SummaryRow(m, c, f, 2, 3);
            EXPECT_EQ(rows[row][2], std::to_string(n)) << line;
            ++compared;
        }
        EXPECT_EQ(compared, 2 * 3 * 5);
    }
    for (const int r : {1, 9, 17, 25, 33, 34}) EXPECT_EQ(rows[r][0], "") << r;

    // Values where the layout puts them: measure m of state g of group c in
    // block f at SummaryRow, column (m mod 3) x 8 + 2g + 3 (mean) and + 1
    // (SEM), as "%7.2f"; a mean over no valid subject is empty.
    for (int m = 0; m < kSleepMeasures; ++m)
        for (int c = 0; c < 2; ++c)
            for (int f = 0; f < 3; ++f)
                for (int g = 1; g <= 4; ++g) {
                    const auto& block = summary.Groups[c].States[g].Blocks[f];
                    const int row = TSleepSummaryTables::SummaryRow(m, c, f, 2, 3);
                    const int column = (m % 3) * 8 + 2 * g + 3;
                    const std::string mean = rows[row][column - 1], sem = rows[row][column];
                    if (block.ValidCount[m] == 0) {
                        EXPECT_EQ(mean, "");
                        EXPECT_EQ(sem, "");
                        continue;
                    }
                    ASSERT_EQ(mean.size(), 7u) << "'" << mean << "'";
                    EXPECT_NEAR(std::stod(mean), block.Mean.Values[m], 0.005001) << m << c << f << g;
                    EXPECT_NEAR(std::stod(sem), block.SEM.Values[m], 0.005001) << m << c << f << g;
                }
}

TEST(SleepSummaryTables, WorkSheetLayout) {
    const TSummary summary = TSummary::Calculate(FixtureParameters());
    const TTextGrid grid = TSleepSummaryTables::StatListGrid(summary);
    const auto rows = SplitCommaText(CommaText(grid, TSleepSummaryTables::StatListTextRange(grid)));
    // 7 files x 3 blocks = 21 rows per section, a title row each, one empty
    // row between sections.
    ASSERT_EQ(rows.size(), 2u + 4 * 22 + 3);
    EXPECT_EQ(rows[0][0], "No.");
    EXPECT_EQ(rows[0][17], "dUNDEF");
    for (int q = 0; q < 4; ++q) EXPECT_EQ(rows[static_cast<std::size_t>(2 + q * 23)][0], TSleepSummaryTables::SectionTitle(q));
    // First data row: file a1.slp, subject 1, group "Control", block 1 at hour 0.
    EXPECT_EQ(std::vector<std::string>(rows[3].begin(), rows[3].begin() + 6),
              (std::vector<std::string>{"1", "a1.slp", "1", "Control", "1", "0"}));
    EXPECT_EQ(rows[4][5], "2");  // block 2 starts at hour 2
    EXPECT_EQ(rows[23][0], "21");
    EXPECT_EQ(rows[23][1], "bad.slp");
    EXPECT_EQ(rows[23][6], "");  // an unreadable file has no values
    // Out-Cluster section, a2.slp block 2, NREMS episodes out of clusters.
    const auto& subject = summary.Groups[0].States[2].Blocks[1].Subjects[1];
    EXPECT_EQ(rows[25 + 1 + 4][2 + 10 - 1], FormatFixed(subject.Values[4]));
}

TEST(SleepSummaryTables, BlockStartHours) {
    EXPECT_EQ(TSleepSummaryTables::BlockStartHour(1, 30), "0");
    EXPECT_EQ(TSleepSummaryTables::BlockStartHour(2, 30), "0.50");
    EXPECT_EQ(TSleepSummaryTables::BlockStartHour(3, 420), "14");
    EXPECT_EQ(TSleepSummaryTables::BlockStartHour(25, 60), "24");
}

// The work sheet's "Hour": the whole hour in which each block starts
// (worked by hand: block b of D minutes starts at (b - 1) x D minutes).
TEST(SleepSummaryTables, WorkSheetHourIsTheWholeHourTheBlockStartsIn) {
    struct TCase {
        std::int32_t BlockMinutes;
        std::vector<std::string> Hours;  // blocks 1, 2, ... of the 6-h analysis
    } const cases[] = {
        {120, {"0", "2", "4"}},
        {90, {"0", "1", "3", "4"}},                                                // starts 0, 1.5, 3, 4.5 h
        {30, {"0", "0", "1", "1", "2", "2", "3", "3", "4", "4", "5", "5"}},       // starts every half hour
        {100, {"0", "1", "3"}},                                                    // starts 0, 1.67, 3.33 h
    };
    for (const TCase& c : cases) {
        TSleepSummaryParameters p = FixtureParameters();
        p.BlockMinutes = c.BlockMinutes;
        const TSummary summary = TSummary::Calculate(p);
        const auto rows = SplitCommaText(
            CommaText(TSleepSummaryTables::StatListGrid(summary),
                      TSleepSummaryTables::StatListTextRange(TSleepSummaryTables::StatListGrid(summary))));
        ASSERT_GE(rows.size(), 3 + c.Hours.size()) << c.BlockMinutes;
        for (std::size_t b = 0; b < c.Hours.size(); ++b) {
            EXPECT_EQ(rows[3 + b][4], std::to_string(b + 1)) << c.BlockMinutes;  // "Block"
            EXPECT_EQ(rows[3 + b][5], c.Hours[b]) << c.BlockMinutes << "-min block " << b + 1;
        }
    }
}

TEST(SleepSummaryTables, DataListAndSubjectView) {
    const TSummary summary = TSummary::Calculate(FixtureParameters());
    const TTextGrid list = TSleepSummaryTables::DataListGrid(summary);
    EXPECT_EQ(list.At(0, 5), "Source");
    EXPECT_EQ(list.At(4, 0), "4");
    EXPECT_EQ(list.At(4, 1), "2");
    EXPECT_EQ(list.At(4, 2), "Treated");
    EXPECT_EQ(list.At(4, 3), "1");
    EXPECT_EQ(list.At(4, 4), "b1.slp");
    EXPECT_EQ(list.LastUsedRow(), 7);

    std::string name;
    const TTextGrid view = TSleepSummaryTables::SubjectGrid(summary, 4, &name);
    EXPECT_EQ(name, "b1.slp");
    const int B = 3;
    const auto& nrems = summary.Groups[1].States[2].Blocks;
    for (int b = 0; b < B; ++b) {
        const auto& s = nrems[b].Subjects[0];
        EXPECT_EQ(view.At(b + 2, 3), FormatFixed(s.Values[0]));           // Regular time
        EXPECT_EQ(view.At(b + B + 4, 7), FormatFixed(s.Values[4]));       // out-cluster episodes
        EXPECT_EQ(view.At(b + 2 * B + 6, 3), FormatFixed(s.Values[6]));   // cluster time
        EXPECT_EQ(view.At(b + 3 * B + 8, 7), FormatFixed(s.Values[10]));  // in-cluster episodes
        EXPECT_EQ(view.At(b + 4 * B + 10, 3), "");                         // second series: not valid
    }
    EXPECT_EQ(view.At(1, 0), "Regular");
    EXPECT_EQ(view.At(B + 3, 0), "Out-Cluster");
    EXPECT_EQ(view.At(3 * B + 7, 0), "In-Cluster");
    EXPECT_EQ(view.At(B + 5, 0), "2");
    EXPECT_EQ(view.At(B + 5, 1), "2");  // block 2 of 2 h starts at hour 2
    std::string none = "x";
    EXPECT_EQ(TSleepSummaryTables::SubjectGrid(summary, 8, &none).LastUsedRow(), 0);
    EXPECT_EQ(none, "");
}

TEST(SleepSummaryTables, DataSummaryHoldsTimeInStateMeans) {
    const TSummary summary = TSummary::Calculate(FixtureParameters());
    const TTextGrid grid = TSleepSummaryTables::DataSummaryGrid(summary);
    EXPECT_EQ(grid.At(0, 0), "Block");
    EXPECT_EQ(grid.At(1, 1), "Wake");
    EXPECT_EQ(grid.At(1, 3), "Wake");
    EXPECT_EQ(grid.At(5, 1), "NREMS");
    EXPECT_EQ(grid.At(9, 3), "REMS");
    EXPECT_EQ(grid.At(13, 1), "");  // Undef has no label
    EXPECT_EQ(grid.At(7, 0), "2");
    EXPECT_EQ(grid.At(7, 3), FormatFixed(summary.Groups[1].States[2].Blocks[1].Mean.Values[0]));
    EXPECT_EQ(grid.At(7, 4), FormatFixed(summary.Groups[1].States[2].Blocks[1].SEM.Values[0]));
}

TEST(SleepSummaryTables, SpreadsheetReadBackByOpenpyxl) {
    const TSummary summary = TSummary::Calculate(FixtureParameters());
    const TTextGrid grid = TSleepSummaryTables::SummaryGrid(summary);
    TGridRange range = TSleepSummaryTables::SummaryTextRange(grid);
    range.FirstColumn = 0;
    test::TTempDir dir;
    const std::string path = dir.File("Summary.xlsx");
    ASSERT_TRUE(SpreadsheetTable(grid, range, "Summary").Save(path).Ok);

    int status = 0;
    const std::string out = RunCapture("/usr/bin/python3 " + std::string(KORVALIN_TOOLS) +
                                           "/read_xlsx_openpyxl.py '" + path + "' 2>&1",
                                       status);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3) GTEST_SKIP() << "python3-openpyxl is not installed";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    std::map<std::string, std::vector<std::string>> cells;  // "B11" -> kind, value, format
    std::istringstream lines(out);
    std::string line, sheetLine;
    std::getline(lines, sheetLine);
    EXPECT_EQ(sheetLine, "SHEET\tSummary\t41\t29");
    while (std::getline(lines, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
        ASSERT_EQ(f.size(), 5u) << line;
        cells[f[1]] = {f[2], f[3], f[4]};
    }
    EXPECT_EQ(cells["B11"], (std::vector<std::string>{"s", "Out-Cluster", "General"}));
    EXPECT_EQ(cells["B1"][1], "Group");
    EXPECT_EQ(cells["A12"], (std::vector<std::string>{"n", "11.0", "General"}));  // the row number
    EXPECT_EQ(cells["C12"], (std::vector<std::string>{"s", "Control", "General"}));
    // Every value cell is a number of two decimals equal to the text shown.
    int numbers = 0;
    for (int r = 3; r < grid.RowCount(); ++r)
        for (int c = 5; c < 29; ++c) {
            const std::string& text = grid.At(r, c);
            const std::string ref = std::string(1, static_cast<char>('A' + c % 26)).insert(0, c >= 26 ? "A" : "") +
                                    std::to_string(r + 1);
            if (text.empty()) {
                EXPECT_EQ(cells.count(ref), 0u) << ref;
                continue;
            }
            ASSERT_EQ(cells.count(ref), 1u) << ref;
            EXPECT_EQ(cells[ref][0], "n") << ref;
            EXPECT_EQ(cells[ref][2], "0.00") << ref;
            EXPECT_DOUBLE_EQ(std::stod(cells[ref][1]), std::stod(text)) << ref;
            ++numbers;
        }
    EXPECT_GT(numbers, 300);
}

using test::TCommaLocale;

TEST(SleepSummaryTables, NumbersKeepTheDecimalPointUnderACommaLocale) {
    const TSummary summary = TSummary::Calculate(FixtureParameters());
    const TTextGrid before = TSleepSummaryTables::SummaryGrid(summary);
    const std::string textBefore = CommaText(before, TSleepSummaryTables::SummaryTextRange(before));
    TCommaLocale locale;
    if (!locale.Active()) GTEST_SKIP() << "no locale with a decimal comma can be made here";
    char printed[32];
    std::snprintf(printed, sizeof printed, "%7.2f", 1.5);
    ASSERT_STREQ(printed, "   1,50") << "the locale is in force";

    EXPECT_EQ(FormatFixed(1.5), "   1.50");
    const TTextGrid grid = TSleepSummaryTables::SummaryGrid(summary);
    const std::string text = CommaText(grid, TSleepSummaryTables::SummaryTextRange(grid));
    EXPECT_EQ(text, textBefore);
    const TTextGrid sheet = TSleepSummaryTables::StatListGrid(summary);
    EXPECT_EQ(sheet.At(3, 7), FormatFixed(summary.Groups[0].States[1].Blocks[0].Subjects[0].Values[0]));
    EXPECT_NE(sheet.At(3, 7).find('.'), std::string::npos);
    double v = 0;
    int d = 0;
    EXPECT_TRUE(ParseCellNumber("   1.50", v, d));
    EXPECT_EQ(v, 1.5);
    EXPECT_FALSE(ParseCellNumber("   1,50", v, d));
}

}  // namespace
}  // namespace korvalin
