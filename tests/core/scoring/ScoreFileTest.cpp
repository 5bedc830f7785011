// The score file: layout, creation, reading, in-place saves and refusals.
// Expected bytes are written out by hand from the published layout.
#include <gtest/gtest.h>

#include <filesystem>

#include "ScoringFixtures.h"
#include "scoring/ScoreFile.h"
#include "scoring/ScoringTexts.h"

using namespace korvalin;
using namespace korvalin::testing;
using korvalin::test::TScriptedPrompt;

// The header is 520 bytes. Four doubles start at 384, int32 fields run from 432 to 460, then 468
// to 476 with 464..467 left unused, and 480..519 are zero.
TEST(ScoreFile, HeaderFieldsLieAtTheirOffsets) {
    TFileHeader h;
    h.Times = {1.0, 2.0, 3.0, 4.0};
    h.Days = 1;
    h.Hours = 2;
    h.Minutes = 3;
    h.Seconds = 4;
    h.FileSize = 5;
    h.HeaderSize = 6;
    h.DataBytes = 7;
    h.RecordBytes = 8;
    h.RecordCount = 9;
    h.RecordSeconds = 30;
    h.TotalSeconds = 11;
    const auto image = EncodeRecord(h);
    const TBytes b(image.begin(), image.end());
    ASSERT_EQ(b.size(), 520u);
    // RecordCount is at 468, not 464: the four bytes at 464 belong to no field set here.
    const std::pair<std::size_t, std::int32_t> ints[] = {{432, 1}, {436, 2}, {440, 3}, {444, 4}, {448, 5}, {452, 6},
                                                         {456, 7}, {460, 8}, {468, 9}, {472, 30}, {476, 11}};
    for (const auto& [offset, value] : ints) EXPECT_EQ(GetI32(b, offset), value) << "offset " << offset;
    // 1.0 as a little-endian double: 00 00 00 00 00 00 F0 3F.
    EXPECT_EQ(b[384 + 6], 0xF0);
    EXPECT_EQ(b[384 + 7], 0x3F);
    // Probes the zero ranges: before the doubles (0..383), from 416 to 431, the 464 gap and the
    // tail 480..519.
    for (std::size_t i : {0u, 383u, 416u, 431u, 464u, 467u, 480u, 519u}) EXPECT_EQ(b[i], 0) << "byte " << i;
}

TEST(ScoreFile, AMissingFileIsCreatedWith520BytesAndTheEpochLength) {
    // Both Ok and Cancel lead to creation. The prompt only informs, and its answer is not checked.
    for (const TPromptAnswer answer : {TPromptAnswer::Ok, TPromptAnswer::Cancel}) {
        TTempDir dir;
        TScriptedPrompt prompt;
        prompt.Answers = {answer};  // created whichever button is pressed
        TScoreFile file;
        const std::string path = dir.Path("RAT1.slp");
        ASSERT_TRUE(file.Open(path, prompt).Ok);
        ASSERT_EQ(prompt.Asked.size(), 1u);
        EXPECT_EQ(prompt.Asked[0].Title, "Message");
        EXPECT_EQ(prompt.Asked[0].Text, "Creating a new Score file");
        EXPECT_EQ(prompt.Asked[0].Buttons, TPromptButtons::OkCancel);
        EXPECT_TRUE(file.IsOpen());
        file.Close();
        TBytes expected(520, 0);
        // 10 as the low byte of the little-endian int32 at 472 is the epoch length. Every other
        // byte of the new header is zero.
        expected[472] = 10;
        EXPECT_EQ(ReadAll(path), expected);
        EXPECT_EQ(file.Header.RecordCount, 0);
        EXPECT_EQ(file.Header.RecordSeconds, 10u);
    }
}

// File length decides the count: 8640 epoch bytes after 520 give 8640 epochs, FileSize 9160 and
// 86400 s, while the stored 5 is ignored. Each epoch byte is 0x12: state 2, auto state 1.
TEST(ScoreFile, LengthDecidesTheEpochCount) {
    // A day of 10-s epochs; the header claims 5 epochs and sizes of nothing.
    TTempDir dir;
    const std::string path = dir.Path("Rat.slp");
    TBytes bytes = ScoreFileBytes(10, TBytes(8640, 0x12));
    PutI32(bytes, 468, 5);
    WriteAll(path, bytes);
    TScriptedPrompt prompt;
    TScoreFile file;
    ASSERT_TRUE(file.Open(path, prompt).Ok);
    EXPECT_TRUE(prompt.Asked.empty());
    EXPECT_EQ(file.Header.RecordCount, 8640);
    EXPECT_EQ(file.Header.DataBytes, 8640);
    EXPECT_EQ(file.Header.FileSize, 9160u);
    EXPECT_EQ(file.Header.HeaderSize, 520);
    EXPECT_EQ(file.Header.TotalSeconds, 86400u);
    // One day exactly; the text ends with a space.
    EXPECT_EQ(file.Header.LengthText(), "1 day 0 hour 0 min 0 sec ");
    EXPECT_EQ(file.EpochsInFile(), 8640);
    ASSERT_EQ(file.Score.size(), 8640u);
    EXPECT_EQ(file.Score[8639].State(), 2);
    EXPECT_EQ(file.Score[8639].AutoState(), 1);
}

// The low nibble is the state and the high nibble the automatic state: 0x21 is wake scored over
// automatic NREMS. Each setter replaces only its own nibble, 0x21 to 0x28 to 0x38.
TEST(ScoreFile, NibblesOfAnEpochByte) {
    TScoreSegment s{0x21};
    EXPECT_EQ(s.State(), vsWake);
    EXPECT_EQ(s.AutoState(), vsNREMS);
    s.SetState(8);
    EXPECT_EQ(s.Byte, 0x28);
    s.SetAutoState(3);
    EXPECT_EQ(s.Byte, 0x38);
    // FoldState maps 7, 8 and 9 to 1, 2 and 3 and leaves the other codes shown unchanged.
    const std::pair<std::uint8_t, std::uint8_t> folds[] = {{0, 0}, {1, 1}, {4, 4}, {5, 5}, {7, 1}, {8, 2}, {9, 3}};
    for (const auto& [code, folded] : folds) EXPECT_EQ(FoldState(code), folded) << int(code);
}

// Save(180) rewrites the header and the first 180 epoch bytes (0x22 to 0x21). The remaining 8460
// bytes and the file length stay as they were.
TEST(ScoreFile, ASaveWritesInPlaceAndKeepsLaterEpochs) {
    TTempDir dir;
    const std::string path = dir.Path("Rat.slp");
    WriteAll(path, ScoreFileBytes(10, TBytes(8640, 0x22)));
    TScriptedPrompt prompt;
    TScoreFile file;
    ASSERT_TRUE(file.Open(path, prompt).Ok);
    for (int e = 0; e < 180; ++e) file.Score[e].SetState(1);
    file.Header.RecordCount = 360;
    ASSERT_TRUE(file.Save(180).Ok);
    const TBytes b = ReadAll(path);
    ASSERT_EQ(b.size(), 520u + 8640);
    // RecordCount is stored as set (360), while FileSize and TotalSeconds still describe all 8640
    // epochs.
    EXPECT_EQ(GetI32(b, 468), 360);
    EXPECT_EQ(GetI32(b, 472), 10);
    EXPECT_EQ(GetI32(b, 448), 9160);
    EXPECT_EQ(GetI32(b, 476), 86400);
    for (int e = 0; e < 8640; ++e) ASSERT_EQ(b[520 + e], e < 180 ? 0x21 : 0x22) << "epoch " << e;
}

// 100000 epochs of 10 s is 1000000 s, past the 864000 s of ten days, and all of them are read.
TEST(ScoreFile, FilesLongerThanTenDaysAreReadWhole) {
    TTempDir dir;
    const std::string path = dir.Path("Rat.slp");
    TBytes epochs(100000, 0x01);
    epochs.back() = 0x03;
    WriteAll(path, ScoreFileBytes(10, epochs));
    TScriptedPrompt prompt;
    TScoreFile file;
    ASSERT_TRUE(file.Open(path, prompt).Ok);
    ASSERT_EQ(file.Score.size(), 100000u);
    EXPECT_EQ(file.Score[99999].State(), 3);
    EXPECT_EQ(file.Header.TotalSeconds, 1000000u);
    // Growing to 120000 epochs adds zero bytes. Saving 120000 extends the file and keeps byte
    // 99999 as 0x03.
    file.EnsureEpochs(120000);
    file.Score[119999].SetState(2);
    ASSERT_TRUE(file.Save(120000).Ok);
    const TBytes b = ReadAll(path);
    ASSERT_EQ(b.size(), 520u + 120000);
    EXPECT_EQ(b[520 + 99999], 0x03);
    EXPECT_EQ(b[520 + 100000], 0x00);
    EXPECT_EQ(b[520 + 119999], 0x02);
}

TEST(ScoreFile, AnEpochLengthOutsideTheListIsRefusedAndNeverWritten) {
    // Refused lengths include 60 and 0xFFFFFFFF. The error prompt must quote the value followed by
    // " seconds".
    for (const std::uint32_t seconds : {0u, 1u, 7u, 60u, 0xFFFFFFFFu}) {
        TTempDir dir;
        const std::string path = dir.Path("Rat.slp");
        const TBytes bytes = ScoreFileBytes(seconds, TBytes(100, 0x01));
        WriteAll(path, bytes);
        TScriptedPrompt prompt;
        TScoreFile file;
        const TResult r = file.Open(path, prompt);
        EXPECT_FALSE(r.Ok) << seconds;
        EXPECT_FALSE(file.IsOpen());
        ASSERT_EQ(prompt.Asked.size(), 1u);
        EXPECT_EQ(prompt.Asked[0].Title, "Error message");
        EXPECT_NE(prompt.Asked[0].Text.find(std::to_string(seconds) + " seconds"), std::string::npos);
        // After a refused open, Save fails and the file keeps every byte.
        EXPECT_FALSE(file.Save(0).Ok);
        EXPECT_EQ(ReadAll(path), bytes);
        TScoreFile reader;
        EXPECT_FALSE(reader.Read(path).Ok);
    }
    // Every length in kEpochLengths reads, and TotalSeconds is 3 epochs times that length.
    for (const std::uint32_t seconds : kEpochLengths) {
        TTempDir dir;
        WriteAll(dir.Path("Rat.slp"), ScoreFileBytes(seconds, TBytes(3, 0x01)));
        TScoreFile reader;
        EXPECT_TRUE(reader.Read(dir.Path("Rat.slp")).Ok) << seconds;
        EXPECT_EQ(reader.Header.TotalSeconds, 3 * seconds);
    }
}

TEST(ScoreFile, ShortFilesReadAsEmptyWithTenSecondEpochs) {
    TTempDir dir;
    const std::string path = dir.Path("Rat.slp");
    // A header cut short as this system writes one: zero up to the epoch
    // length, then the first bytes of a 30-s epoch length.
    TBytes bytes(474, 0);
    // 474 bytes stop inside the int32 at 472, so the partial 30 is not taken as the epoch length.
    // The file reads as empty with 10-s epochs.
    bytes[472] = 30;
    WriteAll(path, bytes);
    TScriptedPrompt prompt;
    TScoreFile file;
    ASSERT_TRUE(file.Open(path, prompt).Ok);
    EXPECT_EQ(file.Header.RecordSeconds, 10u);
    EXPECT_EQ(file.Header.RecordCount, 0);
    EXPECT_TRUE(file.Score.empty());
    EXPECT_EQ(ReadAll(path), bytes);  // opening changed nothing
}

TEST(ScoreFile, AFileThatCannotBeOpenedIsNeitherTruncatedNorReplaced) {
    // Something that exists but will not open for update: never created over.
    TTempDir dir;
    const std::string path = dir.Path("Rat.slp");
    // A folder at the score file's path. Open must report it and must not remove it or replace it
    // with a new file.
    std::filesystem::create_directory(path);
    std::filesystem::path inside = std::filesystem::path(path) / "keep";
    WriteAll(inside.string(), TBytes{1, 2, 3});
    TScriptedPrompt prompt;
    TScoreFile file;
    EXPECT_FALSE(file.Open(path, prompt).Ok);
    EXPECT_FALSE(file.IsOpen());
    ASSERT_EQ(prompt.Asked.size(), 1u);
    EXPECT_EQ(prompt.Asked[0].Title, "Error message");
    EXPECT_EQ(prompt.Asked[0].Text, "Cannot open Score file " + path + ": Is a folder");
    EXPECT_EQ(ReadAll(inside.string()), (TBytes{1, 2, 3}));
}

TEST(ScoreFile, AFileThatCannotBeCreatedLeavesNoStream) {
    TTempDir dir;
    // The parent folder does not exist. The creation notice comes first, then the error, and no
    // file is left behind.
    const std::string path = dir.Path("missing-folder/Rat.slp");
    TScriptedPrompt prompt;
    TScoreFile file;
    EXPECT_FALSE(file.Open(path, prompt).Ok);
    EXPECT_FALSE(file.IsOpen());
    ASSERT_EQ(prompt.Asked.size(), 2u);
    EXPECT_EQ(prompt.Asked[0].Text, "Creating a new Score file");
    EXPECT_EQ(prompt.Asked[1].Title, "Error message");
    EXPECT_EQ(prompt.Asked[1].Text, "Cannot open Score file " + path + ": No such file or directory");
    EXPECT_FALSE(file.Save(0).Ok);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A file under a score file's name that no score header can begin (a text
// saved as REC.slp, another kind of file) is refused by name with the
// reason, by the reader and by the open for update, which writes nothing;
// every header this system or a hand-made fixture writes still reads.
TEST(ScoreFile, AFileThatCannotBeAScoreFileIsRefused) {
    const std::string text = "Rat 7, NREM sleep scored by hand on 12 March\nsee the lab book\n";
    TBytes longText;
    while (longText.size() < 2000) longText.insert(longText.end(), text.begin(), text.end());
    // Builds a well-formed score file, then overwrites the header size at offset 452 with the
    // value under test.
    auto header = [](std::int32_t headerSize, std::uint32_t seconds, std::size_t epochs) {
        TBytes b = ScoreFileBytes(seconds, TBytes(epochs, 0x22));
        PutI32(b, 452, headerSize);
        return b;
    };
    // A name written over the first bytes does not stop the file reading, since the accepted cases
    // show those bytes are not checked.
    TBytes named = header(520, 10, 6);  // a text area holding a name: nothing reads it
    const std::string note = "Rat 7";
    std::copy(note.begin(), note.end(), named.begin());
    // FileSize 524 = 520 + 4 and TotalSeconds 120 = 4 × 30: the sizes after an open of 4 epochs of
    // 30 s.
    TBytes stats = header(520, 30, 4);  // the size fields as an open leaves them
    PutI32(stats, 448, 524);
    PutI32(stats, 456, 4);
    PutI32(stats, 468, 4);
    PutI32(stats, 476, 120);
    struct TCase {
        const char* Name;
        TBytes Bytes;
        std::int32_t Epochs;  // -1: refused
        const char* Reason;
    };
    // Accepted cases have a header size of 0 or 520, or a file under 520 bytes that is empty or
    // all zeros. Any other size (521, 1000, text bytes) is refused, as is a short file with
    // nonzero bytes.
    const TCase cases[] = {
        {"an empty file", {}, 0, ""},
        {"a new file's header", header(0, 10, 0), 0, ""},
        {"a header cut inside its zeros", TBytes(300, 0), 0, ""},
        {"a header of an earlier open, no epochs", header(520, 10, 0), 0, ""},
        {"epochs behind a new file's header", header(0, 10, 6), 6, ""},
        {"epochs behind an opened file's header", stats, 4, ""},
        {"a text area holding a name", named, 6, ""},
        {"a short text", TBytes(text.begin(), text.end()), -1,
         "it cannot be a score file: it is 62 bytes long, less than a score header's 520, and does not hold the start "
         "of one"},
        {"a text of exactly a header", TBytes(longText.begin(), longText.begin() + 520), -1,
         "it cannot be a score file: its header gives a header size of "},
        {"a long text", longText, -1, "it cannot be a score file: its header gives a header size of "},
        {"another header size", header(1000, 10, 6), -1,
         "it cannot be a score file: its header gives a header size of 1000 bytes, where a score header's is 520"},
        {"a header size of one byte more", header(521, 10, 0), -1,
         "it cannot be a score file: its header gives a header size of 521 bytes"},
        {"300 bytes that are no header", TBytes(300, 0xAB), -1, "it cannot be a score file: it is 300 bytes long"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        const std::string path = dir.Path("Rat.slp");
        WriteAll(path, c.Bytes);
        TScoreFile reader;
        const TResult read = reader.Read(path);
        TScriptedPrompt prompt;
        TScoreFile file;
        const TResult open = file.Open(path, prompt);
        if (c.Epochs >= 0) {
            ASSERT_TRUE(read.Ok) << read.Message;
            ASSERT_TRUE(open.Ok) << open.Message;
            EXPECT_EQ(reader.EpochsInFile(), c.Epochs);
            EXPECT_EQ(file.EpochsInFile(), c.Epochs);
            file.Close();
        } else {
            const std::string said = "Cannot open Score file " + path + ": " + c.Reason;
            ASSERT_FALSE(read.Ok);
            // rfind(said, 0) == 0 is a prefix test, so a message may continue past the expected
            // reason.
            EXPECT_EQ(read.Message.rfind(said, 0), 0u) << read.Message;
            ASSERT_FALSE(open.Ok);
            EXPECT_FALSE(file.IsOpen());
            ASSERT_EQ(prompt.Asked.size(), 1u);
            EXPECT_EQ(prompt.Asked[0].Title, "Error message");
            // Open shows the reader's exact message, so both paths refuse with the same words.
            EXPECT_EQ(prompt.Asked[0].Text, read.Message);
            EXPECT_FALSE(file.Save(0).Ok);
        }
        // Read and Open leave the bytes unchanged in every case, whether the file is accepted or
        // refused.
        EXPECT_EQ(ReadAll(path), c.Bytes);  // reading and opening changed nothing
    }
}
