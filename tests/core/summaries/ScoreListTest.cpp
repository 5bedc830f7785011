/*
 * Tests the readers of old .SCR score files and plain spectrum files, and TScoreList, which lists
 * one source at a time: a score file's states in day columns, or spectral edge frequencies with
 * the states of a score file found beside the spectra. Each Open* call replaces the list only when
 * it succeeds; a failed one leaves the previous source, grid and paths as they were. ExtractScores
 * and AppendScores copy an epoch range of the listed score file, so they work only while an .slp
 * is the source. ScoreFileBytes builds a 520-byte header followed by one byte per epoch, which is
 * why the sizes checked below are 520 plus the epoch count.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "../common/TempDir.h"
#include "SummaryFixtures.h"
#include "common/BinaryFile.h"
#include "scoring/EpochSpectra.h"
#include "summaries/OldScoreFile.h"
#include "summaries/ScoreList.h"

namespace korvalin::test {
namespace {

TEST(OldScoreFile, RecordsAgainstIndependentWriter) {
    std::vector<TSCR> records;
    ASSERT_TRUE(ReadOldScoreFile(SummaryFixture("rat1.SCR"), records));
    ASSERT_EQ(records.size(), 5u);  // 33 bytes: 5 records and a partial one
    // In .SCR records the state is the high nibble, folded mod 6; the .slp listings further down
    // take the low nibble as the manual score.
    const int states[] = {3, 2, 1, 3, 4};  // 0x31, 0x21, 0x11, 0x91 (9 mod 6), 0x45
    const float temps[] = {36.2f, 33.9f, 37.1f, 34.0f, 37.0f};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(records[i].State(), states[i]) << i;
        EXPECT_FLOAT_EQ(records[i].Temperature, temps[i]) << i;
    }
}

TEST(OldScoreFile, RefusesEmptyAndMissingKeepingRecords) {
    TTempDir dir;
    // 33 bytes gave five whole records, so five bytes hold none and the file counts as empty.
    WriteBytes(dir.File("empty.SCR"), {1, 2, 3, 4, 5});
    std::vector<TSCR> records(2);
    EXPECT_FALSE(ReadOldScoreFile(dir.File("empty.SCR"), records));
    EXPECT_FALSE(ReadOldScoreFile(dir.File("none.SCR"), records));
    // Neither refusal clears or shrinks the caller's vector.
    EXPECT_EQ(records.size(), 2u);
}

TEST(PlainSpectrumFile, ReadsRecordsAndRefusesACutFile) {
    std::vector<std::array<float, kFFTFileBins>> records;
    ASSERT_TRUE(ReadPlainSpectrumFile(SummaryFixture("rat1.FFT"), records));
    ASSERT_EQ(records.size(), 6u);
    EXPECT_FLOAT_EQ(records[0][10], 123.0f);
    EXPECT_FLOAT_EQ(records[1][0], 1e6f);
    const TResult r = ReadPlainSpectrumFile(SummaryFixture("cut.FFT"), records);
    // The result converts to false on failure and its message names the file that was cut.
    EXPECT_FALSE(r);
    EXPECT_NE(r.Message.find("cut.FFT"), std::string::npos);
    // The six records from the earlier good read are kept.
    EXPECT_EQ(records.size(), 6u);
}

TEST(ScoreList, ScoreFileOf20000EpochsInDayColumns) {
    TTempDir dir;
    std::vector<std::uint8_t> epochs(20000, 0x21);
    // 8,640 epochs of 10 s make one day, so this is the first epoch of day 2 and 0x09 folds to 3.
    epochs[8640] = 0x09;
    epochs[19999] = 0x03;
    WriteBytes(dir.File("long.slp"), ScoreFileBytes(epochs));
    TScoreList list;
    ASSERT_TRUE(list.OpenScoreFile(dir.File("long.slp")));
    const TTextGrid& g = list.Grid();
    // Row 0 is the header; columns 3 onward hold one day each, and only three days exist, so
    // column 6 stays empty.
    EXPECT_EQ(g.At(0, 3), "State (d1)");
    EXPECT_EQ(g.At(0, 5), "State (d3)");
    EXPECT_EQ(g.At(0, 6), "");
    EXPECT_EQ(g.At(1, 4), "3");     // epoch 8,640: row 1 of day 2, 9 mod 6
    // 19,999 − 2 × 8,640 = 2,719, and rows start at 1, so it lands in row 2,720.
    EXPECT_EQ(g.At(2720, 5), "3");  // epoch 19,999: row 2,720 of day 3
    EXPECT_EQ(g.At(2721, 5), "");
    EXPECT_EQ(g.At(1, 3), "1");     // manual nibble of 0x21
    list.AutoScore = true;
    list.Relist();
    // Relist rebuilds the grid from the high nibble once AutoScore is set: 0x21 lists 2.
    EXPECT_EQ(list.Grid().At(1, 3), "2");
    EXPECT_EQ(list.Caption(), "Score List [" + dir.File("long.slp") + "]");
    // The list's name drops the source's extension and adds "-score list.txt".
    EXPECT_EQ(list.ListPath(), dir.File("long") + "-score list.txt");
    EXPECT_EQ(list.TotalSeconds(), 200000);

    // The saved text holds every row and every day column.
    const auto lines = Lines(list.ListText());
    // The header plus 8,640 rows, because the longest day column (day 1) is full.
    ASSERT_EQ(lines.size(), 8641u);
    EXPECT_EQ(lines[0], "Segments,Hour,n,State (d1),State (d2),State (d3),");
    // Hour: 2,719 / 360 = 7, plus 1 gives 8; n: 2,719 mod 360 + 1 gives 200; day 3 reads 0 because
    // 0x03 has an automatic nibble of 0.
    EXPECT_EQ(lines[2720], "2720,8,200,2,2,0,");  // automatic nibbles now
    EXPECT_EQ(lines[2721], "2721,8,201,2,2,,");
    ASSERT_TRUE(list.SaveList(dir.File("list.txt")));
    // The saved file is byte for byte as long as ListText.
    EXPECT_EQ(ReadBytes(dir.File("list.txt")).size(), list.ListText().size());
}

TEST(ScoreList, OldScoreFileWithCorrect) {
    TScoreList list;
    ASSERT_TRUE(list.OpenScoreFile(SummaryFixture("rat1.SCR")));
    // An .SCR source has no .slp header to copy, so nothing can be extracted from it.
    EXPECT_EQ(list.Source(), TScoreList::TSource::OldScore);
    EXPECT_FALSE(list.CanExtract());
    const TTextGrid& g = list.Grid();
    EXPECT_EQ(g.At(0, 4), "Temp (d1)");
    EXPECT_EQ(g.At(1, 3), "3");
    EXPECT_EQ(g.At(1, 4), "   36.2");
    // Relist(true) adds column 5, which repeats a temperature only when it lies within the limits.
    list.Relist(true);
    // 36.2 (within 34.0..37.0) twice; 33.9 and 37.1 once; the limits themselves count.
    struct Case { int row; const char* copy; } cases[] = {{1, "   36.2"}, {2, ""}, {3, ""}, {4, "   34.0"}, {5, "   37.0"}};
    for (const auto& c : cases) EXPECT_EQ(list.Grid().At(c.row, 5), c.copy) << c.row;
    // The spectrum path is the .SCR's base name with .FFT, in the same folder.
    EXPECT_EQ(list.SpectrumPath(), std::string(KORVALIN_FIXTURES) + "/summaries/rat1.FFT");
}

TEST(ScoreList, SEFsOfPlainSpectrumFileAgainstNumpy) {
    TScoreList list;
    std::string notice;
    // The notice stays empty only when a score file is found beside the spectra.
    ASSERT_TRUE(list.OpenSEFFile(SummaryFixture("rat1.FFT"), notice));
    // rat1.SCR beside it gives the states of the first five epochs.
    EXPECT_TRUE(notice.empty()) << notice;
    const auto& sefs = list.SEFList();
    ASSERT_EQ(sefs.size(), 6u);
    int checked = 0;
    for (const auto& line : ReferenceLines(SummaryFixture("sef.txt"))) {
        if (line[0] != "FFT") continue;
        // Each "FFT" reference row gives the epoch index, then SEF50, SEF75, SEF90 and SEF95.
        const auto& s = sefs[std::stoul(line[1])];
        EXPECT_FLOAT_EQ(s.SEF50, std::stof(line[2])) << line[1];
        EXPECT_FLOAT_EQ(s.SEF75, std::stof(line[3])) << line[1];
        EXPECT_FLOAT_EQ(s.SEF90, std::stof(line[4])) << line[1];
        EXPECT_FLOAT_EQ(s.SEF95, std::stof(line[5])) << line[1];
        ++checked;
    }
    EXPECT_EQ(checked, 6);
    // All power in bin 10: every edge at 5.0 Hz.
    EXPECT_EQ(list.Grid().At(1, 4), "5");
    EXPECT_EQ(list.Grid().At(1, 7), "5");
    EXPECT_EQ(list.Grid().At(1, 3), "3");   // state of rat1.SCR's first record
    // Rows past the score file's records leave State empty rather than failing the list.
    EXPECT_EQ(list.Grid().At(6, 3), "");    // the .SCR has five records
}

TEST(ScoreList, SEFsOfSpectralFileUseItsOwnChannelsAndResolution) {
    TScoreList list;
    std::string notice;
    // A .PDD carries its own channel count and frequency resolution, unlike the fixed bins of a
    // plain .FFT.
    ASSERT_TRUE(list.OpenSEFFile(SummaryFixture("two.PDD"), notice));
    EXPECT_TRUE(notice.empty()) << notice;
    ASSERT_EQ(list.SEFList().size(), 40u);
    int checked = 0;
    for (const auto& line : ReferenceLines(SummaryFixture("sef.txt"))) {
        if (line[0] != "PDD") continue;
        const auto& s = list.SEFList()[std::stoul(line[1])];
        EXPECT_FLOAT_EQ(s.SEF50, std::stof(line[2])) << line[1];
        EXPECT_FLOAT_EQ(s.SEF95, std::stof(line[5])) << line[1];
        ++checked;
    }
    EXPECT_EQ(checked, 40);
    EXPECT_EQ(list.Grid().At(4, 3), "0");  // two.slp: epoch 3 unscored
    EXPECT_EQ(list.Grid().At(10, 3), "3"); // code 9 folds to 3
    // 40 epochs plus the header row.
    EXPECT_EQ(list.Grid().RowCount(), 41);
}

TEST(ScoreList, SpectrumFileWithoutScoreFileListsSEFsAndTellsWhy) {
    TTempDir dir;
    std::filesystem::copy_file(SummaryFixture("rat1.FFT"), dir.File("alone.fft"));
    TScoreList list;
    std::string notice;
    ASSERT_TRUE(list.OpenSEFFile(dir.File("alone.fft"), notice));
    // A missing score file is not fatal for an SEF list: the edges are listed, and the notice says
    // why State is empty.
    EXPECT_EQ(notice.rfind("Cannot open Score file", 0), 0u) << notice;
    EXPECT_EQ(list.SEFList().size(), 6u);
    EXPECT_FALSE(list.CanExtract());
}

TEST(ScoreList, SiblingFoundWhateverItsCase) {
    TTempDir dir;
    std::filesystem::copy_file(SummaryFixture("rat1.FFT"), dir.File("Rat.1.fft"));
    std::filesystem::copy_file(SummaryFixture("rat1.SCR"), dir.File("RAT.1.scr"));
    TScoreList list;
    std::string notice;
    // The score file beside the spectra is matched by base name regardless of case: Rat.1.fft
    // finds RAT.1.scr.
    ASSERT_TRUE(list.OpenSEFFile(dir.File("Rat.1.fft"), notice));
    EXPECT_TRUE(notice.empty()) << notice;
    EXPECT_EQ(list.ScorePath(), dir.File("RAT.1.scr"));
    EXPECT_EQ(list.Grid().At(1, 3), "3");
}

TEST(ScoreList, BadFilesLeaveTheListAsItWas) {
    TTempDir dir;
    WriteBytes(dir.File("a.slp"), ScoreFileBytes({1, 2, 3}));
    WriteBytes(dir.File("bad.slp"), ScoreFileBytes({1, 2, 3}, 7));  // 7-s epochs
    TScoreList list;
    ASSERT_TRUE(list.OpenScoreFile(dir.File("a.slp")));
    std::string notice;
    struct Case { std::string path; bool sef; } cases[] = {
        {dir.File("bad.slp"), false}, {dir.File("none.slp"), false}, {dir.File("a.txt"), false},
        {SummaryFixture("cut.FFT"), true}, {dir.File("a.slp"), true}};
    for (const auto& c : cases) {
        const TResult r = c.sef ? list.OpenSEFFile(c.path, notice) : list.OpenScoreFile(c.path);
        EXPECT_FALSE(r) << c.path;
        // The message prefix depends on which open was asked for, not on what the file turned out
        // to hold.
        EXPECT_EQ(r.Message.rfind(c.sef ? "Cannot open FFT file" : "Cannot open score file", 0), 0u) << r.Message;
        EXPECT_EQ(list.ScorePath(), dir.File("a.slp"));
        EXPECT_TRUE(list.CanExtract());
        EXPECT_EQ(list.Grid().At(3, 3), "3");
    }
}

TEST(ScoreList, ExtractOneToTwoHoursOfATenSecondFile) {
    TTempDir dir;
    std::vector<std::uint8_t> epochs(1000);
    for (int i = 0; i < 1000; ++i) epochs[i] = static_cast<std::uint8_t>(i % 5);
    auto bytes = ScoreFileBytes(epochs);
    // The header is copied from the source byte for byte, so a changed first byte must reach the
    // output.
    bytes[0] = 'X';  // header text is copied as read
    WriteBytes(dir.File("src.slp"), bytes);
    TScoreList list;
    ASSERT_TRUE(list.OpenScoreFile(dir.File("src.slp")));
    // One to two hours at 10 s per epoch is epochs 360 to 719: 360 bytes after the 520-byte
    // header, 880 in all.
    ASSERT_TRUE(list.ExtractScores(dir.File("cut"), TScoreList::ToSeconds(0, 1, 0, 0), TScoreList::ToSeconds(0, 2, 0, 0)));
    // A name without .slp gets ".SLP" appended.
    EXPECT_EQ(list.ExtractPath(), dir.File("cut.SLP"));
    const auto out = ReadBytes(dir.File("cut.SLP"));
    ASSERT_EQ(out.size(), 880u);
    EXPECT_EQ(out[0], 'X');
    EXPECT_EQ(out[520], epochs[360]);
    EXPECT_EQ(out[879], epochs[719]);
    // A name ending in .slp keeps it.
    ASSERT_TRUE(list.ExtractScores(dir.File("two.slp"), 0, 100));
    // 0 to 100 s is ten epochs: 520 + 10 = 530.
    EXPECT_EQ(ReadBytes(dir.File("two.slp")).size(), 530u);
}

TEST(ScoreList, ExtractRefusesItsSourceAndBadRanges) {
    TTempDir dir;
    WriteBytes(dir.File("src.slp"), ScoreFileBytes(std::vector<std::uint8_t>(100, 1)));
    TScoreList list;
    ASSERT_TRUE(list.OpenScoreFile(dir.File("src.slp")));
    // Writing over the listed file itself is refused.
    EXPECT_FALSE(list.ExtractScores(dir.File("src.slp"), 0, 100));
    EXPECT_TRUE(list.ExtractScores(dir.File("src"), 0, 100));  // src + .SLP is another file here
    std::filesystem::remove(dir.File("src.SLP"));
    // These are an empty range, a reversed range, an end past the 1,000 s the file holds (100
    // epochs × 10 s), and a negative start.
    struct Range { std::int64_t a, b; } bad[] = {{0, 0}, {500, 400}, {0, 1010}, {-10, 100}};
    for (const auto& r : bad) EXPECT_FALSE(list.ExtractScores(dir.File("x"), r.a, r.b)) << r.a << " " << r.b;
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.SLP")));
    // 520 + 100: no refusal touched the source.
    EXPECT_EQ(ReadBytes(dir.File("src.slp")).size(), 620u);
}

TEST(ScoreList, ExtractIntoAFolderThatCannotBeWrittenLeavesNothing) {
    TTempDir dir;
    WriteBytes(dir.File("src.slp"), ScoreFileBytes(std::vector<std::uint8_t>(10, 1)));
    TScoreList list;
    ASSERT_TRUE(list.OpenScoreFile(dir.File("src.slp")));
    const TResult r = list.ExtractScores(dir.File("no/such/folder/x"), 0, 100);
    EXPECT_FALSE(r);
    EXPECT_EQ(r.Message.rfind("Cannot open new score file", 0), 0u);
    // ExtractPath is set only by an extract that succeeded.
    EXPECT_EQ(list.ExtractPath(), "");
}

TEST(ScoreList, AppendChecksTheTarget) {
    TTempDir dir;
    WriteBytes(dir.File("src.slp"), ScoreFileBytes({1, 2, 3, 1, 2, 3}));
    WriteBytes(dir.File("target.slp"), ScoreFileBytes({4, 4}));
    WriteBytes(dir.File("other.slp"), ScoreFileBytes({4, 4}, 30));
    WriteBytes(dir.File("short.slp"), {1, 2, 3});
    TScoreList list;
    ASSERT_TRUE(list.OpenScoreFile(dir.File("src.slp")));
    // 10 to 40 s takes epochs 1 to 3 of the source (2, 3, 1) and puts them after the target's own
    // 4, 4.
    ASSERT_TRUE(list.AppendScores(dir.File("target.slp"), 10, 40));
    const auto out = ReadBytes(dir.File("target.slp"));
    ASSERT_EQ(out.size(), 525u);
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 520, out.end()), (std::vector<std::uint8_t>{4, 4, 2, 3, 1}));
    // A missing target is created as Extract makes one: the header as read, then the range.
    ASSERT_TRUE(list.AppendScores(dir.File("missing.slp"), 10, 40));
    EXPECT_EQ(list.ExtractPath(), dir.File("missing.slp"));
    const auto created = ReadBytes(dir.File("missing.slp"));
    ASSERT_EQ(created.size(), 523u);
    // Offset 472 of the header holds the epoch length, copied from the source.
    EXPECT_EQ(created[472], 10);  // the epoch length
    EXPECT_EQ(std::vector<std::uint8_t>(created.begin() + 520, created.end()), (std::vector<std::uint8_t>{2, 3, 1}));
    ASSERT_TRUE(list.ExtractScores(dir.File("cut.slp"), 10, 40));
    // Appending to a missing file and extracting the same range give the same bytes.
    EXPECT_EQ(ReadBytes(dir.File("cut.slp")), created);
    // The listed file itself is refused, by any name; so are one of another epoch length and one without a header.
    for (const std::string& self : {dir.File("src.slp"), dir.File("./src.slp")}) {
        const TResult r = list.AppendScores(self, 0, 60);
        EXPECT_FALSE(r);
        EXPECT_NE(r.Message.find("it is " + dir.File("src.slp") + ", one of the files this run reads"), std::string::npos)
            << r.Message;
    }
    EXPECT_EQ(ReadBytes(dir.File("src.slp")), ScoreFileBytes({1, 2, 3, 1, 2, 3}));
    // The target's 30-s epochs differ from the source's 10 s, so the append is refused and the
    // file stays at 522 bytes.
    EXPECT_FALSE(list.AppendScores(dir.File("other.slp"), 0, 60));
    EXPECT_EQ(ReadBytes(dir.File("other.slp")).size(), 522u);
    // Three bytes are shorter than a header, so the append is refused without writing.
    EXPECT_FALSE(list.AppendScores(dir.File("short.slp"), 0, 60));
    EXPECT_EQ(ReadBytes(dir.File("short.slp")).size(), 3u);
}

// The question before an append to a file that exists says which epochs go
// to the end of which file; beside a recording the longer score would no
// longer fit (the exports' plain.ODF: 6 blocks of 10 s, six 10-s epochs) it
// says that every reader would then refuse the score.
TEST(ScoreList, AppendQuestionSaysWhatItAddsAndWhetherTheScoreStillFits) {
    TTempDir dir;
    WriteBytes(dir.File("src.slp"), ScoreFileBytes({1, 2, 3, 1, 2, 3}));
    WriteBytes(dir.File("Rat8.slp"), ScoreFileBytes({4, 4, 4, 4}));
    WriteBytes(dir.File("loose.slp"), ScoreFileBytes({4, 4, 4, 4}));
    // Rat8.ODF sits beside Rat8.slp and has six 10-s epochs; loose.slp has no recording beside it,
    // so no fit is checked for it.
    std::filesystem::copy_file(std::string(KORVALIN_FIXTURES) + "/exports/plain.ODF", dir.File("Rat8.ODF"));
    TScoreList list;
    ASSERT_TRUE(list.OpenScoreFile(dir.File("src.slp")));
    const struct {
        const char* Target;
        std::int64_t Start, End;
        const char* Says;  // empty: no question
        bool Misfit;
    } cases[] = {
        {"Rat8.slp", 0, 20, "The 2 epochs of 10 s from 0 d 0 h 0 min 0 s to 0 d 0 h 0 min 20 s of ", false},
        {"Rat8.slp", 10, 40, "The 3 epochs of 10 s from 0 d 0 h 0 min 10 s to 0 d 0 h 0 min 40 s of ", true},
        {"loose.slp", 0, 60, "The 6 epochs of 10 s from 0 d 0 h 0 min 0 s to 0 d 0 h 1 min 0 s of ", false},
        {"missing.slp", 0, 20, "", false},  // created as Extract creates one
        {"Rat8.slp", 40, 20, "", false},    // refused by the append itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Target) + " " + std::to_string(c.Start) + ".." + std::to_string(c.End));
        const std::string target = dir.File(c.Target);
        const std::string q = list.AppendQuestion(target, c.Start, c.End);
        // An empty Says means AppendQuestion returns an empty string: the target is missing or the
        // range is invalid.
        if (*c.Says == 0) {
            EXPECT_EQ(q, "");
            continue;
        }
        EXPECT_EQ(q.rfind(c.Says + dir.File("src.slp") + " will be added at the end of " + target + ", after its 4 epochs "
                          "(nothing in it is replaced).", 0),
                  0u)
            << q;
        const std::string misfit = target + " is the score of the recording " + dir.File("Rat8.ODF") +
                                   ", which has 6 epochs of 10 s. With 7 epochs it would no longer fit it";
        EXPECT_EQ(q.find(misfit) != std::string::npos, c.Misfit) << q;
        EXPECT_TRUE(q.ends_with(c.Misfit ? "refuse the score. Append anyway?" : "replaced). Append?")) << q;
    }
    // Asking writes nothing.
    EXPECT_EQ(ReadBytes(dir.File("Rat8.slp")), ScoreFileBytes({4, 4, 4, 4}));
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing.slp")));
}

// An append that fails names the reason and says that no new file was
// made: the target is as it was.
TEST(ScoreList, AppendFailureNamesTheReason) {
    TTempDir dir;
    WriteBytes(dir.File("src.slp"), ScoreFileBytes({1, 2, 3, 1, 2, 3}));
    WriteBytes(dir.File("target.slp"), ScoreFileBytes({4, 4}));
    TScoreList list;
    ASSERT_TRUE(list.OpenScoreFile(dir.File("src.slp")));
    // The injected fault makes the append's write fail; it is set back to -1 right after the one
    // call, before the checks.
    TBinaryFile::InjectWriteFault(1);
    const TResult r = list.AppendScores(dir.File("target.slp"), 0, 60);
    TBinaryFile::InjectWriteFault(-1);
    EXPECT_FALSE(r);
    EXPECT_EQ(r.Message, "Cannot append to score file\n" + dir.File("target.slp") +
                             ": No space left on device; the file is as it was");
    // The target keeps its bytes even though the write failed partway.
    EXPECT_EQ(ReadBytes(dir.File("target.slp")), ScoreFileBytes({4, 4}));
    // Refusals of the target say the same words.
    WriteBytes(dir.File("other.slp"), ScoreFileBytes({4, 4}, 30));
    const TResult other = list.AppendScores(dir.File("other.slp"), 0, 60);
    // A target with another epoch length is refused under the same opening words as the write
    // failure.
    EXPECT_EQ(other.Message.rfind("Cannot append to score file\n", 0), 0u) << other.Message;
}

TEST(ScoreList, ExtractOnlyWhileAScoreFileIsListed) {
    TTempDir dir;
    WriteBytes(dir.File("src.slp"), ScoreFileBytes({1, 2, 3}));
    TScoreList list;
    EXPECT_FALSE(list.CanExtract());
    ASSERT_TRUE(list.OpenScoreFile(dir.File("src.slp")));
    EXPECT_TRUE(list.CanExtract());
    ASSERT_TRUE(list.OpenScoreFile(SummaryFixture("rat1.SCR")));
    // Opening an .SCR replaces the listed .slp, so extraction stops being possible.
    EXPECT_FALSE(list.CanExtract());
    EXPECT_FALSE(list.ExtractScores(dir.File("x"), 0, 30));
    // A refused extract creates no file.
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.SLP")));
}

TEST(ScoreList, SEFListTextHoldsEveryEpoch) {
    TTempDir dir;
    // 9,000 spectra of 81 bins, all power in bin 4 (2 Hz).
    std::vector<std::uint8_t> bytes(9000 * 324, 0);
    const float power = 1.0f;
    // Each record is 81 floats (324 bytes); offset 16 is bin 4, and at 0.5 Hz per bin that is 2
    // Hz.
    for (int e = 0; e < 9000; ++e) std::memcpy(&bytes[e * 324 + 16], &power, 4);
    WriteBytes(dir.File("long.FFT"), bytes);
    TScoreList list;
    std::string notice;
    ASSERT_TRUE(list.OpenSEFFile(dir.File("long.FFT"), notice));
    const auto lines = Lines(list.ListText());
    ASSERT_EQ(lines.size(), 9001u);
    // Epoch index 8,999: 8,999 / 360 = 24, and 24 mod 24 + 1 gives hour 1; 8,999 mod 360 + 1 gives
    // n 360.
    EXPECT_EQ(lines[9000], "9000,1,360,,2,2,2,2,");  // (8999 / 360) mod 24 + 1 = 1
}

TEST(ScoreList, SmallScoreFileListsNothing) {
    TTempDir dir;
    WriteBytes(dir.File("head.slp"), ScoreFileBytes({}));
    TScoreList list;
    // A header with no epochs opens successfully but lists nothing, not even the header row.
    ASSERT_TRUE(list.OpenScoreFile(dir.File("head.slp")));
    EXPECT_EQ(list.RecordCount(), 0);
    EXPECT_EQ(list.Grid().At(1, 0), "");
    EXPECT_EQ(list.Grid().At(0, 3), "");
}

// An "Auto FFT" run of 250 epochs of 30 s with two channels: a row per
// epoch numbered within the hour (120 epochs an hour: epoch 120 is hour 2,
// n 1), the last channel's edges, "State" left empty. A cancelled run lists
// nothing.
TEST(ScoreList, ComputedSEFsListTheLastChannelOfTheRun) {
    TSpectraOutcome run;
    run.Path = "/data/RAT1.PDD";
    run.EpochSeconds = 30;
    run.Epochs = 250;
    run.Channels.resize(2);
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t k = 0; k < 4; ++k) run.Channels[c].Edges[k].assign(250, 0.0f);
    run.Channels[0].Edges[0][120] = 9.0f;
    run.Channels[1].Edges[0][120] = 2.5f;
    run.Channels[1].Edges[3][249] = 20.25f;

    TScoreList list;
    TSpectraOutcome cancelled = run;
    cancelled.Cancelled = true;
    // A cancelled run is ignored: the list keeps no source and an empty grid.
    list.ShowComputedSEF(cancelled);
    EXPECT_EQ(list.Source(), TScoreList::TSource::None);
    EXPECT_EQ(list.Grid().At(0, 4), "");

    list.ShowComputedSEF(run);
    EXPECT_EQ(list.Source(), TScoreList::TSource::Spectrum);
    // The caption and list name come from run.Path, not from an opened file.
    EXPECT_EQ(list.Caption(), "SEF List [/data/RAT1.PDD]");
    EXPECT_EQ(list.ListPath(), "/data/RAT1-score list.txt");
    const TTextGrid& g = list.Grid();
    ASSERT_EQ(g.RowCount(), 251);
    const char* heads[] = {"Segments", "Hour", "n", "State", "SEF50", "SEF75", "SEF90", "SEF95"};
    for (int c = 0; c < 8; ++c) EXPECT_EQ(g.At(0, c), heads[c]);
    const struct {
        int Row;
        const char *Segment, *Hour, *N, *SEF50, *SEF95;
    } rows[] = {{1, "1", "1", "1", "0", "0"},
                {120, "120", "1", "120", "0", "0"},
                {121, "121", "2", "1", "2.5", "0"},
                {250, "250", "3", "10", "0", "20.25"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Row);
        EXPECT_EQ(g.At(r.Row, 0), r.Segment);
        EXPECT_EQ(g.At(r.Row, 1), r.Hour);
        EXPECT_EQ(g.At(r.Row, 2), r.N);
        EXPECT_EQ(g.At(r.Row, 3), "");
        EXPECT_EQ(g.At(r.Row, 4), r.SEF50);
        EXPECT_EQ(g.At(r.Row, 7), r.SEF95);
    }
    // Nothing to extract: no score file is listed.
    EXPECT_FALSE(list.CanExtract());
}

}  // namespace
}  // namespace korvalin::test
