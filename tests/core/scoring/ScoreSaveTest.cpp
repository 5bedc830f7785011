// A score save writes back only the epochs scored since the last read or
// save, and a save that fails leaves the score file as it stood: the
// session says its scores are unsaved (caption, observers, a question
// before they are given up) and saves them at the next chance. The full
// disk is a small tmpfs where the test may mount one, else the write-fault
// seam.
#include <gtest/gtest.h>

#include <filesystem>

#include "../common/SmallDisk.h"
#include "AnalysisFixtures.h"
#include "ScoringFixtures.h"
#include "common/BinaryFile.h"
#include "scoring/AutoScorer.h"
#include "scoring/ScoreKeys.h"
#include "scoring/ScoringSession.h"
#include "scoring/ScoringTexts.h"

using namespace korvalin;
using namespace korvalin::testing;
using korvalin::test::TScriptedPrompt;

namespace {

namespace fs = std::filesystem;

constexpr int kNarrowScreen = 1366;  // 120-epoch pages

struct TSaves : IScoringObserver {
    int Saved = 0, NotSaved = 0;
    void ScoreSaved(TScoringSession&) override { ++Saved; }
    void ScoreNotSaved(TScoringSession&) override { ++NotSaved; }
};

void Press(TScoringSession& s, int key, int times = 1) {
    for (int i = 0; i < times; ++i) s.KeyDown(key, 0);
}

// The names in a folder other than `keep`.
std::vector<std::string> Others(const std::string& folder, const std::vector<std::string>& keep) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (std::find(keep.begin(), keep.end(), name) == keep.end()) names.push_back(name);
    }
    return names;
}

// Writes bytes at an offset of an existing file, in place (as a writer
// that knows nothing of the lock would).
void Poke(const std::string& path, std::int64_t at, const TBytes& bytes) {
    TBinaryFile f;
    ASSERT_TRUE(f.Open(path, "r+b"));
    ASSERT_TRUE(f.Seek(at));
    ASSERT_TRUE(f.Write(bytes.data(), bytes.size()));
    ASSERT_TRUE(f.Close());
}

class ScoreSave : public ::testing::Test {
protected:
    TTempDir Dir;
    TScriptedPrompt Prompt;
    std::string Recording = WriteTestRecording(Dir, "Rat.ODF", TTestRecording{});  // 3600 s: 360 epochs
    std::string ScorePath = Dir.Path("Rat.slp");
    void TearDown() override { TBinaryFile::InjectWriteFault(-1); }
};

}  // namespace

TEST_F(ScoreSave, OnlyTheEpochsScoredHereAreWrittenBack) {
    TScoringSession s(Prompt, kNarrowScreen);
    ASSERT_TRUE(s.OpenRecording(Recording).Ok);
    ASSERT_TRUE(s.StartScoring(0, 3600).Ok);
    Press(s, '3', 3);
    Press(s, keys::kPageDown);
    TBytes b = ReadAll(ScorePath);
    ASSERT_EQ(b.size(), 520u + 3);  // the scored extent
    for (int e = 0; e < 3; ++e) EXPECT_EQ(b[520 + e], 3) << e;

    // Another writer puts 4 4 4 over epochs 0-2 and Wake at epoch 300.
    Poke(ScorePath, 520, {4, 4, 4});
    Poke(ScorePath, 520 + 300, {0x11});
    // The session scores epoch 120 and moves back a page: that epoch is
    // written, the others keep what the file holds, and the session shows it.
    Press(s, '2');
    Press(s, keys::kPageUp);
    b = ReadAll(ScorePath);
    ASSERT_EQ(b.size(), 520u + 301);
    for (int e = 0; e < 3; ++e) EXPECT_EQ(b[520 + e], 4) << e;
    EXPECT_EQ(b[520 + 120], 2);
    EXPECT_EQ(b[520 + 300], 0x11);
    EXPECT_EQ(s.EpochScore(0).Byte, 4);
    EXPECT_EQ(s.ScoreFile.EpochsInFile(), 301);
    s.Close();
    EXPECT_EQ(ReadAll(ScorePath), b);  // nothing left unsaved
}

TEST_F(ScoreSave, AFailedSaveLeavesTheFileAndSavesAtTheNextChance) {
    TBytes epochs(360, 0x22);
    epochs[5] = 0x23;
    const TBytes before = ScoreFileBytes(10, epochs);
    WriteAll(ScorePath, before);
    TSaves saves;
    TScoringSession s(Prompt, kNarrowScreen);
    s.AddObserver(saves);
    ASSERT_TRUE(s.OpenRecording(Recording).Ok);
    ASSERT_TRUE(s.StartScoring(0, 3600).Ok);
    Press(s, '1', 3);

    // A full disk after 100 bytes: the whole new file cannot be written.
    TBinaryFile::InjectWriteFault(100);
    Prompt.Asked.clear();
    Press(s, keys::kPageDown);
    TBinaryFile::InjectWriteFault(-1);
    EXPECT_EQ(ReadAll(ScorePath), before);
    EXPECT_TRUE(Others(Dir.Path(""), {"Rat.ODF", "Rat.slp"}).empty()) << "no temporary file is left";
    ASSERT_EQ(Prompt.Asked.size(), 1u);
    EXPECT_EQ(Prompt.Asked[0].Title, "Error message");
    EXPECT_EQ(Prompt.Asked[0].Text, "Cannot save Score file " + ScorePath + ": No space left on device");
    EXPECT_TRUE(s.ScoresUnsaved());
    EXPECT_EQ(s.Caption(), "Score -- " + Recording + " (scores not saved)");
    EXPECT_EQ(saves.NotSaved, 1);
    EXPECT_EQ(s.EpochScore(0).State(), 1);  // still shown as scored
    // What the file holds is what it says.
    EXPECT_EQ(s.ScoreFile.EpochsInFile(), 360);

    // The next page change saves them.
    Press(s, keys::kPageUp);
    const TBytes after = ReadAll(ScorePath);
    ASSERT_EQ(after.size(), before.size());
    for (int e = 0; e < 3; ++e) EXPECT_EQ(after[520 + e], 0x21) << e;
    EXPECT_EQ(after[520 + 5], 0x23);
    EXPECT_FALSE(s.ScoresUnsaved());
    EXPECT_EQ(s.Caption(), "Score -- " + Recording);
    EXPECT_GE(saves.Saved, 1);
}

TEST_F(ScoreSave, UnsavedScoresAreGivenUpOnlyWithTheUsersOK) {
    const TBytes before = ScoreFileBytes(10, TBytes(360, 0x22));
    const std::string other = WriteTestRecording(Dir, "Other.ODF", TTestRecording{});
    for (const TPromptAnswer answer : {TPromptAnswer::Cancel, TPromptAnswer::Ok}) {
        SCOPED_TRACE(answer == TPromptAnswer::Ok ? "OK" : "Cancel");
        WriteAll(ScorePath, before);
        TScoringSession s(Prompt, kNarrowScreen);
        ASSERT_TRUE(s.OpenRecording(Recording).Ok);
        ASSERT_TRUE(s.StartScoring(0, 3600).Ok);
        Press(s, '3');
        Prompt.Asked.clear();
        Prompt.Answers = {answer};
        TBinaryFile::InjectWriteFault(0);
        const bool left = s.LeaveRecording();
        // Opening another recording asks the same.
        Prompt.Answers = {answer};
        const bool opened = s.OpenRecording(other).Ok;
        TBinaryFile::InjectWriteFault(-1);
        ASSERT_GE(Prompt.Asked.size(), 1u);
        EXPECT_EQ(Prompt.Asked[0].Title, "Message");
        EXPECT_EQ(Prompt.Asked[0].Text, "Cannot save Score file " + ScorePath +
                                             ": No space left on device. The scores changed since the last save are "
                                             "not in the Score file. Close the recording without them?");
        EXPECT_EQ(left, answer == TPromptAnswer::Ok);
        EXPECT_EQ(opened, answer == TPromptAnswer::Ok);
        EXPECT_EQ(s.RecordingPath(), answer == TPromptAnswer::Ok ? other : Recording);
        EXPECT_EQ(ReadAll(ScorePath), before);
        s.Close();
    }
}

// A recording made again under the same name moves its companions aside:
// the window's scores belong to the file it opened, not to the new one.
TEST_F(ScoreSave, AScoreFileMovedAsideIsNotSavedUnderItsOldName) {
    const TBytes before = ScoreFileBytes(10, TBytes(360, 0x22));
    WriteAll(ScorePath, before);
    TScoringSession s(Prompt, kNarrowScreen);
    ASSERT_TRUE(s.OpenRecording(Recording).Ok);
    ASSERT_TRUE(s.StartScoring(0, 3600).Ok);
    Press(s, '3');
    const std::string aside = ScorePath + ".replaced-20260101-000000";
    fs::rename(ScorePath, aside);
    const TBytes other = ScoreFileBytes(10, TBytes(100, 0x11));
    WriteAll(ScorePath, other);
    Prompt.Asked.clear();
    Press(s, keys::kPageDown);
    ASSERT_EQ(Prompt.Asked.size(), 1u);
    EXPECT_EQ(Prompt.Asked[0].Text,
              "Cannot save Score file " + ScorePath + ": it was moved, replaced or removed after it was opened");
    EXPECT_EQ(ReadAll(ScorePath), other);
    EXPECT_EQ(ReadAll(aside), before);
    EXPECT_TRUE(s.ScoresUnsaved());
    s.ForgetUnsavedScores();
}

// The 12-hour recording on a nearly full disk: a new score file, "Auto EMG",
// and a save that finds no room.
TEST(ScoreSaveOnAFullDisk, AutoScoringLeavesTheNewScoreFileWholeAndSavesOnceThereIsRoom) {
    TTempDir dir;
    // 12 h, one EMG channel at 8 samples per second (690 kB).
    TSignalRecording r;
    r.Seconds = 12 * 3600;
    r.BlockSeconds = 10;
    r.FrequencyBase = 1024;
    TSignalChannel emg{.Type = ctEMG, .Rate = 8};
    emg.Sample = [](std::int64_t i) { return (i / 2) % 2 == 0 ? 100.0 : 0.0; };
    r.Channels = {emg};
    test::TMount disk(dir.Path("disk"), 1024, false, false);
    const bool real = disk.Ok();
    if (!real) std::printf("  (a tmpfs cannot be mounted here: the full disk is the write-fault seam)\n");
    const std::string recording = WriteSignalRecording(dir, "disk/Night.ODF", r);
    const std::string score = dir.Path("disk/Night.slp");

    TScriptedPrompt prompt;
    TSaves saves;
    TScoringSession s(prompt, kNarrowScreen);
    s.AddObserver(saves);
    ASSERT_TRUE(s.OpenRecording(recording).Ok);
    ASSERT_TRUE(prompt.WasAsked(kCreatingScoreFileText));
    const TBytes created = ReadAll(score);
    ASSERT_EQ(created.size(), 520u);
    if (real)
        ASSERT_TRUE(disk.Fill("fill"));
    else
        TBinaryFile::InjectWriteFault(4096 - 520);  // the page the file had, then no room

    prompt.Asked.clear();
    TAutoScorer scorer;
    const TAutoScoreOutcome out = scorer.Start(s, ctEMG, 0, s.RecordingSeconds(), prompt);
    TBinaryFile::InjectWriteFault(-1);
    EXPECT_FALSE(out.Complete());
    EXPECT_EQ(out.Result.Message, "Cannot save Score file " + score + ": No space left on device");
    EXPECT_TRUE(prompt.WasAsked("Cannot save Score file " + score + ": No space left on device"));
    EXPECT_EQ(ReadAll(score), created);
    EXPECT_TRUE(Others(dir.Path("disk"), {"Night.ODF", "Night.slp", "fill"}).empty());
    EXPECT_TRUE(s.ScoresUnsaved());
    EXPECT_EQ(s.Caption(), "Score -- " + recording + " (scores not saved)");
    EXPECT_EQ(s.ScoreFile.EpochsInFile(), 0);
    EXPECT_EQ(s.ScoreFile.HeldLengthText(), "0 day 0 hour 0 min 0 sec ");

    // Room again: the next page change saves the whole night.
    fs::remove(dir.Path("disk/fill"));
    Press(s, keys::kPageDown);
    EXPECT_FALSE(s.ScoresUnsaved());
    TScoreFile back;
    ASSERT_TRUE(back.Read(score).Ok);
    ASSERT_EQ(back.EpochsInFile(), 4320);
    EXPECT_EQ(back.Header.RecordCount, 4320);
    for (int e = 0; e < 4320; ++e) {
        const TScoreSegment seg = back.Score[static_cast<std::size_t>(e)];
        ASSERT_TRUE(seg.State() == 1 || seg.State() == 2) << e;
        ASSERT_EQ(seg.State(), seg.AutoState()) << e;
    }
    EXPECT_EQ(s.Caption(), "Score -- " + recording);
    s.Close();
}
