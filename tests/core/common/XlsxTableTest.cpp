// Spreadsheet tables written with libxlsxwriter and read back by Python's
// zipfile and ElementTree.
#include "common/XlsxTable.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "TempDir.h"
#include "XlsxReader.h"

using namespace korvalin;
using namespace korvalin::test;

namespace {

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Files of a folder other than `keep`: what a save left behind.
std::vector<std::string> OtherFiles(const std::string& dir, const std::string& keep) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename() != keep) names.push_back(e.path().filename().string());
    return names;
}

}  // namespace

TEST(XlsxTable, CellsComeBackAsTextsAndNumbers) {
    TTempDir dir;
    const std::string path = dir.File("table.xlsx");
    TXlsxTable t("Hourly");
    t.AddTextRow({"Hour", "Wake", "", "Grüße ± µV", "tab\there"});
    auto& row = t.AddRow();
    row.push_back(TXlsxCell::FromNumber(1));
    row.push_back(TXlsxCell::FromNumber(30.0, "0.00"));
    row.push_back(TXlsxCell::Empty());
    row.push_back(TXlsxCell::FromNumber(-1.5));
    row.push_back(TXlsxCell::FromNumber(3600));
    row.push_back(TXlsxCell::FromNumber(1e-300));
    row.push_back(TXlsxCell::FromText("  30.00"));
    t.ColumnWidths = {8, 0, 12};
    const TResult r = t.Save(path);
    ASSERT_TRUE(r.Ok) << r.Message;

    const TXlsxReadBack back = ReadXlsxBack(path);
    if (!back.Ran) GTEST_SKIP() << "/usr/bin/python3 is missing";
    ASSERT_TRUE(back.Ok) << back.Error;
    ASSERT_EQ(back.Sheets, std::vector<std::string>{"Hourly"});
    struct TWant {
        const char* Ref;
        const char* Kind;
        const char* Value;
        const char* Format;
    };
    // Python prints floats with repr: 1.0, 30.0, -1.5, 3600.0, 1e-300.
    const TWant want[] = {
        {"A1", "s", "Hour", "General"},   {"B1", "s", "Wake", "General"},  {"D1", "s", "Grüße ± µV", "General"},
        {"E1", "s", "tab\there", "General"}, {"A2", "n", "1.0", "General"}, {"B2", "n", "30.0", "0.00"},
        {"D2", "n", "-1.5", "General"},   {"E2", "n", "3600.0", "General"}, {"F2", "n", "1e-300", "General"},
        {"G2", "s", "  30.00", "General"},
    };
    for (const auto& w : want) {
        const TXlsxReadCell* c = back.Find("Hourly", w.Ref);
        ASSERT_NE(c, nullptr) << w.Ref;
        EXPECT_EQ(c->Kind, w.Kind) << w.Ref;
        EXPECT_EQ(c->Value, w.Value) << w.Ref;
        EXPECT_EQ(c->Format, w.Format) << w.Ref;
    }
    // Empty cells are left out.
    EXPECT_EQ(back.CountIn("Hourly"), std::size(want));
    EXPECT_EQ(back.Find("Hourly", "C1"), nullptr);
    EXPECT_EQ(back.Find("Hourly", "C2"), nullptr);
    EXPECT_TRUE(OtherFiles(dir.Path(), "table.xlsx").empty());
}

TEST(XlsxTable, SheetsKeepTheirOrderAndNonFiniteNumbersBecomeTexts) {
    TTempDir dir;
    const std::string path = dir.File("book.xlsx");
    std::vector<TXlsxTable> tables(3);
    tables[0].SheetName = "Zeta";
    tables[1].SheetName = "Alpha";
    tables[2].SheetName = "Mid";
    const double inf = std::numeric_limits<double>::infinity();
    tables[1].AddRow() = {TXlsxCell::FromNumber(std::nan("")), TXlsxCell::FromNumber(inf),
                          TXlsxCell::FromNumber(-inf, "0.00")};
    tables[2].AddTextRow({"x"});
    const TResult r = TXlsxTable::SaveWorkbook(path, tables);
    ASSERT_TRUE(r.Ok) << r.Message;
    const TXlsxReadBack back = ReadXlsxBack(path);
    if (!back.Ran) GTEST_SKIP() << "/usr/bin/python3 is missing";
    ASSERT_TRUE(back.Ok) << back.Error;
    EXPECT_EQ(back.Sheets, (std::vector<std::string>{"Zeta", "Alpha", "Mid"}));
    EXPECT_EQ(back.CountIn("Zeta"), 0u);
    const char* texts[] = {"nan", "inf", "-inf"};
    const char* refs[] = {"A1", "B1", "C1"};
    for (int i = 0; i < 3; ++i) {
        const TXlsxReadCell* c = back.Find("Alpha", refs[i]);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->Kind, "s");
        EXPECT_EQ(c->Value, texts[i]);
    }
    ASSERT_NE(back.Find("Mid", "A1"), nullptr);
}

TEST(XlsxTable, RefusedTablesWriteNothingAndKeepAnEarlierFile) {
    TTempDir dir;
    const std::string path = dir.File("keep.xlsx");
    {
        std::ofstream out(path);
        out << "earlier";
    }
    struct TCase {
        const char* What;
        std::vector<TXlsxTable> Tables;
        const char* Reason;
    };
    auto named = [](const std::string& name) { return TXlsxTable(name); };
    TXlsxTable wide("Wide");
    wide.AddRow().resize(TXlsxTable::kMaxColumns + 1, TXlsxCell::FromNumber(1));
    TXlsxTable longText("Long");
    longText.AddTextRow({std::string(TXlsxTable::kMaxTextBytes + 1, 'a')});
    TXlsxTable badText("Bad");
    badText.AddTextRow({"a\xC3"});
    const std::vector<TCase> cases = {
        {"no table", {}, "no table to write"},
        {"empty name", {named("")}, "the sheet name is empty"},
        {"long name", {named(std::string(32, 'n'))}, "longer than 31 characters"},
        {"bad character", {named("a/b")}, "holds one of"},
        {"apostrophe", {named("'x")}, "apostrophe"},
        {"repeated name", {named("Sheet"), named("SHEET")}, "is used twice"},
        {"too wide", {wide}, "more columns"},
        {"long text", {longText}, "longer than a cell holds"},
        {"broken UTF-8", {badText}, "not valid UTF-8"},
    };
    for (const auto& c : cases) {
        const TResult r = TXlsxTable::SaveWorkbook(path, c.Tables);
        EXPECT_FALSE(r.Ok) << c.What;
        EXPECT_NE(r.Message.find("Cannot save spreadsheet file " + path + ": "), std::string::npos) << r.Message;
        EXPECT_NE(r.Message.find(c.Reason), std::string::npos) << c.What << ": " << r.Message;
        EXPECT_EQ(FileText(path), "earlier") << c.What;
    }
    // 31 characters is still a name; a sound table replaces the earlier file.
    TXlsxTable ok(std::string(31, 'n'));
    ok.AddTextRow({"new"});
    ASSERT_TRUE(ok.Save(path).Ok);
    EXPECT_EQ(FileText(path).substr(0, 2), "PK");
    EXPECT_TRUE(OtherFiles(dir.Path(), "keep.xlsx").empty());
}

TEST(XlsxTable, UnwritablePlacesAreReported) {
    TTempDir dir;
    TXlsxTable t;
    t.AddTextRow({"a"});
    const std::string missingFolder = dir.File("no/such/folder/t.xlsx");
    const std::string places[] = {missingFolder, dir.Path(), "/proc/korvalin-test.xlsx", ""};
    for (const std::string& place : places) {
        const TResult r = t.Save(place);
        EXPECT_FALSE(r.Ok) << place;
        EXPECT_EQ(r.Message.rfind("Cannot save spreadsheet file " + place + ": ", 0), 0u) << r.Message;
        EXPECT_GT(r.Message.size(), std::string("Cannot save spreadsheet file " + place + ": ").size()) << r.Message;
    }
    EXPECT_FALSE(std::filesystem::exists(missingFolder));
    EXPECT_TRUE(OtherFiles(dir.Path(), "").empty());
}

namespace {

// `sheets` sheets of `rows` rows of random-looking numbers: workbooks that
// compress badly.
std::vector<TXlsxTable> LargeTables(int sheets, int rows) {
    std::vector<TXlsxTable> tables;
    std::uint32_t x = 12345;
    for (int k = 0; k < sheets; ++k) {
        tables.emplace_back("Sheet" + std::to_string(k + 1));
        for (int r = 0; r < rows; ++r) {
            auto& row = tables.back().AddRow();
            for (int c = 0; c < 8; ++c) {
                x = x * 1664525u + 1013904223u;
                row.push_back(TXlsxCell::FromNumber(static_cast<double>(x) / 7.0));
            }
        }
    }
    return tables;
}

// What a save of `tables` into `folder` says when the system refuses its
// writes, checked in a child process (the limits stay there): an earlier
// file of that name is kept, nothing else is left, and the message gives
// the system's reason, not the spreadsheet library's error code.
void ExpectReasonNamed(const std::string& folder, const std::vector<TXlsxTable>& tables,
                       const std::function<void()>& limit, const std::string& reason) {
    const std::string path = folder + "/Summary.xlsx";
    {
        std::ofstream out(path);
        out << "earlier";
    }
    TTempDir answer;
    const std::string said = answer.File("said.txt");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        limit();
        const TResult r = TXlsxTable::SaveWorkbook(path, tables);
        std::ofstream(said) << (r.Ok ? std::string("saved") : r.Message);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    const std::string message = FileText(said);
    EXPECT_EQ(message, "Cannot save spreadsheet file " + path + ": " + reason);
    EXPECT_EQ(message.find("ZIP"), std::string::npos) << message;
    EXPECT_EQ(FileText(path), "earlier");
    EXPECT_TRUE(OtherFiles(folder, "Summary.xlsx").empty());
}

// A limit on the size of every file the process writes (past it the system
// refuses the write: "File too large").
void SmallFiles() {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit small{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &small);
}

}  // namespace

TEST(XlsxTable, AWriteTheSystemRefusesIsNamedWithItsReason) {
    TTempDir dir;
    // Twenty sheets, each part well under the limit, the workbook over it:
    // the write of the workbook is refused.
    ExpectReasonNamed(dir.Path(), LargeTables(20, 100), SmallFiles, "File too large");
    // One sheet whose part is over the limit: the library's scratch file
    // of it is cut short; a workbook with that part is never saved.
    ExpectReasonNamed(dir.Path(), LargeTables(1, 4000), SmallFiles,
                      std::string("its part xl/worksheets/sheet1.xml could not be written whole in the temporary "
                                  "folder ") +
                          P_tmpdir + ": File too large");
    // Without the limit both save.
    ASSERT_TRUE(TXlsxTable::SaveWorkbook(dir.File("Summary.xlsx"), LargeTables(1, 4000)).Ok);
    ASSERT_TRUE(TXlsxTable::SaveWorkbook(dir.File("Summary.xlsx"), LargeTables(20, 100)).Ok);
    // A full disk, where a small file system can be mounted.
    TTempDir mountDir;
    const std::string full = mountDir.File("full");
    std::filesystem::create_directory(full);
    if (std::system(("mount -t tmpfs -o size=128k tmpfs '" + full + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "a tmpfs cannot be mounted here; the full disk is not tried";
    ExpectReasonNamed(full, LargeTables(1, 4000), [] {}, "No space left on device");
    EXPECT_EQ(std::system(("umount '" + full + "'").c_str()), 0);
}
