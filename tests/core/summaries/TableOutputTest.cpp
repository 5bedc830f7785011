// The shared table output: fixed-point numbers with "." in any locale, the
// comma text of the Save commands, the tab text of the clipboard, the
// spreadsheet table and the all-or-nothing text file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "summaries/TableOutput.h"
#include "../common/TempDir.h"

namespace korvalin {
namespace {

// Checks the table output helpers against hand-worked expectations: FormatFixed against printf
// rounding, ParseCellNumber against which strings count as numbers, CommaText, TabText and
// SpreadsheetTable over ranges of one shared sample grid, and SaveTextFile against folders,
// missing paths, read-only folders and pipes. A range is given as first row, last row, first
// column, last column, all inclusive. ReadAll reads a saved file back in binary, so line ends are
// compared byte for byte.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Width is only a minimum: 123456.789 at width 7 still gives all nine characters. Negative zero
// keeps its sign, and nan and inf are padded like numbers.
TEST(TableOutput, FormatFixedAsPrintfInTheCLocale) {
    struct TCase {
        double Value;
        int Decimals, Width;
        const char* Text;
    };
    // Hand-worked: "%7.2f" and friends in the C locale.
    const TCase cases[] = {
        {0.5, 2, 7, "   0.50"},     {-1.234, 2, 7, "  -1.23"}, {123456.789, 2, 7, "123456.79"},
        {0.125, 2, 7, "   0.12"},   // 0.125 is exact: ties round to even, as printf does
        {2.675, 2, 7, "   2.67"},   // 2.675 is 2.67499999... in binary
        {1e6, 0, 3, "1000000"},     {0, 3, 0, "0.000"},        {-0.0, 2, 7, "  -0.00"},
        {NAN, 2, 7, "    nan"},     {INFINITY, 2, 7, "    inf"}, {-INFINITY, 2, 2, "-inf"},
    };
    for (const TCase& c : cases) EXPECT_EQ(FormatFixed(c.Value, c.Decimals, c.Width), c.Text) << c.Value;
}

TEST(TableOutput, ParseCellNumberTakesOnlyPlainDecimals) {
    struct TCase {
        const char* Text;
        bool Ok;
        double Value;
        int Decimals;
    };
    // Only an optional minus, digits, and a dot followed by at least one digit are accepted, with
    // blanks allowed around them. Decimals counts the digits after the dot, so "-3.125 " gives 3.
    const TCase cases[] = {
        {"   0.50", true, 0.5, 2}, {"12", true, 12, 0},   {"-3.125 ", true, -3.125, 3}, {"", false, 0, 0},
        {"   ", false, 0, 0},      {"1e5", false, 0, 0},  {"1,5", false, 0, 0},         {"nan", false, 0, 0},
        {"-", false, 0, 0},        {"1.", false, 0, 0},   {".5", false, 0, 0},          {"Block", false, 0, 0},
        {"+1", false, 0, 0},       {"1 2", false, 0, 0},
    };
    for (const TCase& c : cases) {
        // These sentinels are compared only when the call reports success.
        double v = -99;
        int d = -1;
        EXPECT_EQ(ParseCellNumber(c.Text, v, d), c.Ok) << c.Text;
        if (c.Ok) {
            EXPECT_EQ(v, c.Value) << c.Text;
            EXPECT_EQ(d, c.Decimals) << c.Text;
        }
    }
}

// A 4 by 5 grid: cell (0,0) is empty, row 2 holds "2" in column 0 and "x" in column 3, and row 3
// is blank.
TTextGrid SampleGrid() {
    TTextGrid g(4, 5);
    g.Set(0, 1, "Group");
    g.Set(0, 2, "Mean");
    g.Set(1, 0, "1");
    g.Set(1, 1, "A");
    g.Set(1, 2, "   1.50");
    g.Set(2, 0, "2");
    g.Set(2, 3, "x");
    return g;
}

TEST(TableOutput, CommaTextWritesEveryCellOfTheRange) {
    const TTextGrid g = SampleGrid();
    // Every cell is followed by a comma, so columns 1 to 3 give three commas per line, as in
    // ",,x,". A last row below the first row gives no text at all.
    EXPECT_EQ(CommaText(g, {0, 2, 1, 3}), "Group,Mean,,\nA,   1.50,,\n,,x,\n");
    EXPECT_EQ(CommaText(g, {0, -1, 0, 3}), "");
}

TEST(TableOutput, TabTextLeavesOutEmptyCellsAtARowsEnd) {
    const TTextGrid g = SampleGrid();
    // Row 3 lies wholly in the range but is empty, so it yields a bare newline. Row 2 keeps the
    // tabs before "x".
    EXPECT_EQ(TabText(g, {0, 3, 1, 4}), "Group\tMean\nA\t   1.50\n\t\tx\n\n");
}

TEST(TableOutput, GridGrowsAndKeepsCells) {
    TTextGrid g = SampleGrid();
    // Setting past the edge grows the grid to 10 rows and 8 columns. At returns empty text outside
    // the grid, on either side.
    g.Set(9, 7, "far");
    EXPECT_EQ(g.RowCount(), 10);
    EXPECT_EQ(g.ColumnCount(), 8);
    EXPECT_EQ(g.At(1, 2), "   1.50");
    EXPECT_EQ(g.At(9, 7), "far");
    EXPECT_EQ(g.At(-1, 0), "");
    EXPECT_EQ(g.At(100, 100), "");
    EXPECT_EQ(g.LastUsedRow(), 9);
    EXPECT_EQ(g.LastUsedColumn(), 7);
    // Shrinking drops the cells beyond 3 by 3 and keeps those inside. Clear empties every cell but
    // keeps the size.
    g.Resize(3, 3);
    EXPECT_EQ(g.At(1, 2), "   1.50");
    EXPECT_EQ(g.LastUsedColumn(), 2);
    g.Clear();
    EXPECT_EQ(g.LastUsedRow(), -1);
    EXPECT_EQ(g.RowCount(), 3);
}

TEST(TableOutput, SpreadsheetTableHoldsNumbersAsNumbers) {
    // Row 0 has three cells because its empty fourth cell is dropped. "1" becomes a number with no
    // format, and "   1.50" becomes a number whose format comes from its two decimals.
    const TXlsxTable t = SpreadsheetTable(SampleGrid(), {0, 2, 0, 3}, "Summary");
    EXPECT_EQ(t.SheetName, "Summary");
    ASSERT_EQ(t.Rows.size(), 3u);
    ASSERT_EQ(t.Rows[0].size(), 3u);  // the empty cells at the end are left out
    EXPECT_EQ(t.Rows[0][0].Kind, TXlsxCell::TKind::Empty);
    EXPECT_EQ(t.Rows[0][1].Text, "Group");
    EXPECT_EQ(t.Rows[1][0].Kind, TXlsxCell::TKind::Number);
    EXPECT_EQ(t.Rows[1][0].Number, 1);
    EXPECT_EQ(t.Rows[1][0].NumberFormat, "");
    EXPECT_EQ(t.Rows[1][2].Kind, TXlsxCell::TKind::Number);
    EXPECT_EQ(t.Rows[1][2].Number, 1.5);
    EXPECT_EQ(t.Rows[1][2].NumberFormat, "0.00");
    EXPECT_EQ(t.Rows[2][3].Kind, TXlsxCell::TKind::Text);
}

TEST(TableOutput, SaveTextFileReplacesWholeOrNotAtAll) {
    test::TTempDir dir;
    const std::string path = dir.File("Results.txt");
    ASSERT_TRUE(SaveTextFile(path, "first\n").Ok);
    EXPECT_EQ(ReadAll(path), "first\n");
    ASSERT_TRUE(SaveTextFile(path, "second,\n").Ok);
    EXPECT_EQ(ReadAll(path), "second,\n");

    // A folder of that name, a missing folder, an unwritable folder.
    const TResult folder = SaveTextFile(dir.Path(), "x");
    EXPECT_FALSE(folder.Ok);
    EXPECT_NE(folder.Message.find(dir.Path()), std::string::npos);
    const TResult missing = SaveTextFile(dir.File("no/such/Results.txt"), "x");
    EXPECT_FALSE(missing.Ok);
    EXPECT_NE(missing.Message.find("no/such/Results.txt"), std::string::npos);
    // Root ignores folder permissions, so this case runs only for other users.
    if (geteuid() != 0) {
        // A read-only folder blocks the new file, and the old content must still be there.
        chmod(dir.Path().c_str(), 0500);
        EXPECT_FALSE(SaveTextFile(path, "third").Ok);
        chmod(dir.Path().c_str(), 0700);
        EXPECT_EQ(ReadAll(path), "second,\n");
    }
    // No temporary file is left behind.
    int files = 0;
    // Only Results.txt may remain in the folder.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++files;
    EXPECT_EQ(files, 1);
}

TEST(TableOutput, SaveTextFileNeverReplacesADeviceOrPipe) {
    test::TTempDir dir;
    const std::string fifo = dir.File("pipe.txt");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO at the path must be refused by name and left as a FIFO.
    const TResult r = SaveTextFile(fifo, "x");
    EXPECT_FALSE(r.Ok);
    EXPECT_NE(r.Message.find("not a plain file"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
}  // namespace korvalin
