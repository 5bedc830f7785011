// The scoring session on recordings written by the core writer: opening with
// companions, keyboard scoring with its saves, the range, the texts, and
// the registry of open sessions.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "ScoringFixtures.h"
#include "scoring/ScoringSession.h"
#include "scoring/SessionGuard.h"
#include "scoring/SessionRegistry.h"

using namespace korvalin;
using namespace korvalin::testing;
using korvalin::test::TScriptedPrompt;

namespace {

constexpr int kNarrowScreen = 1366;  // 120-epoch pages
constexpr int kWideScreen = 1400;    // 180-epoch pages
constexpr int kPad = keys::kKeypadModifier;

// Counts each observer call, and keeps every [first, end) range that EpochsChanged reports so a
// test can check the last one.
struct TRecorder : IScoringObserver {
    int Opened = 0, Started = 0, Pages = 0, Summaries = 0, Saves = 0, Finished = 0, Closing = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> Changed;
    void RecordingOpened(TScoringSession&) override { ++Opened; }
    void ScoringStarted(TScoringSession&) override { ++Started; }
    void PageLoaded(TScoringSession&) override { ++Pages; }
    void EpochsChanged(TScoringSession&, std::int64_t first, std::int64_t end) override { Changed.push_back({first, end}); }
    void SummaryChanged(TScoringSession&) override { ++Summaries; }
    void ScoreSaved(TScoringSession&) override { ++Saves; }
    void ScoringFinished(TScoringSession&) override { ++Finished; }
    void SessionClosing(TScoringSession&) override { ++Closing; }
};

// Each press goes through KeyDown with the same modifiers, so a run of presses acts like that key
// struck that many times.
void Press(TScoringSession& s, int key, int times = 1, int modifiers = 0) {
    for (int i = 0; i < times; ++i) s.KeyDown(key, modifiers);
}

// Each test gets its own temporary folder with Rat.ODF, one hour of 10-second epochs, which makes
// 360 epochs. ScorePath names its companion score file, which the fixture itself does not write.
class ScoringSession : public ::testing::Test {
protected:
    TTempDir Dir;
    TScriptedPrompt Prompt;
    std::string Recording = WriteTestRecording(Dir, "Rat.ODF", TTestRecording{});  // 3600 s
    std::string ScorePath = Dir.Path("Rat.slp");
};

}  // namespace

TEST_F(ScoringSession, OpeningFindsOrCreatesEveryCompanion) {
    // The log is written as RAT.eve while the recording is Rat.ODF. The checks below still expect
    // the session to load it with its three events.
    WriteEventLog(Dir.Path("RAT.eve"), 3);
    TRecorder r;  // outlives the session, which tells it when it closes
    TScoringSession s(Prompt, kNarrowScreen);
    s.AddObserver(r);
    ASSERT_TRUE(s.OpenRecording(Recording).Ok);
    EXPECT_EQ(r.Opened, 1);
    EXPECT_EQ(s.Caption(), "Score -- " + Recording);
    EXPECT_EQ(s.BasePath(), Dir.Path("Rat"));
    ASSERT_EQ(Prompt.Asked.size(), 1u);
    EXPECT_EQ(Prompt.Asked[0].Text, "Creating a new Score file");
    // A fresh score file is the 520-byte header alone, zero except for the epoch length 10 at
    // offset 472. This is the same image ScoreFileBytes(10, {}) builds.
    TBytes fresh(520, 0);
    fresh[472] = 10;
    EXPECT_EQ(ReadAll(ScorePath), fresh);
    EXPECT_TRUE(s.CanScore());
    EXPECT_TRUE(s.EventsLoaded);
    EXPECT_EQ(s.Events.Events.size(), 3u);
    EXPECT_FALSE(s.VideoAvailable());
    // The range of the configuration's defaults: the whole hour recorded.
    EXPECT_EQ(s.RecordingSeconds(), 3600);
    EXPECT_EQ(s.StartSegment(), 0);
    EXPECT_EQ(s.EndSegment(), 360);
    EXPECT_EQ(s.Summary.HourCount, 1);
    s.Close();
    EXPECT_EQ(ReadAll(ScorePath), fresh);  // nothing scored, nothing written
}

TEST_F(ScoringSession, TheLastEpochOfAPageSavesAndLoadsTheNext) {
    TRecorder r;  // outlives the session, which tells it when it closes
    TScoringSession s(Prompt, kNarrowScreen);
    s.AddObserver(r);
    ASSERT_TRUE(s.OpenRecording(Recording).Ok);
    ASSERT_TRUE(s.StartScoring(0, 3600).Ok);
    EXPECT_EQ(r.Started, 1);
    EXPECT_EQ(s.PageCount(), 3);
    EXPECT_EQ(s.Pages().LoadedPage(), 0);
    // With 120-epoch pages, epoch 119 is the last one of page 0.
    s.SelectEpochInPage(119);
    EXPECT_EQ(s.CurrentSegment(), 119);
    const int pagesBefore = r.Pages, summariesBefore = r.Summaries;
    // Scoring the page's last epoch steps to 120, past the page end. That single key causes one
    // page load, one summary change and one save.
    EXPECT_TRUE(s.KeyDown('2', 0).Acts);
    EXPECT_EQ(s.CurrentSegment(), 120);
    EXPECT_EQ(s.Pages().LoadedPage(), 1);
    EXPECT_EQ(r.Pages, pagesBefore + 1);
    EXPECT_EQ(r.Summaries, summariesBefore + 1);
    EXPECT_EQ(r.Saves, 1);
    EXPECT_EQ(s.Summary.Blocks[0].ScoredSeconds, 10);
    const TBytes b = ReadAll(ScorePath);
    // The save writes only up to the scored extent, 120 epochs, not all 360. Epoch 118 was never
    // scored and stays zero.
    ASSERT_EQ(b.size(), 520u + 120);
    EXPECT_EQ(GetI32(b, 468), 360);  // the range end
    EXPECT_EQ(b[520 + 119], 2);
    EXPECT_EQ(b[520 + 118], 0);
    // The traces of the new current epoch: second 1200 at 4 samples per second.
    const auto samples = s.Samples16(0, s.SlotOf(120));
    // 40 samples is 4 samples per second times the 10-second epoch.
    ASSERT_EQ(samples.size(), 40u);
    EXPECT_EQ(samples.front(), Int16Value(1200));
    EXPECT_EQ(s.SamplesFloat(1, s.SlotOf(120)).front(), FloatValue(1200));
    // One output state per second gives 10 states per epoch.
    EXPECT_EQ(s.OutputStates(0, s.SlotOf(120)).size(), 10u);
    // Channel 0 holds int16 samples, so asking it for float samples yields none.
    EXPECT_TRUE(s.SamplesFloat(0, s.SlotOf(120)).empty());
}

TEST_F(ScoringSession, KeysSetOnlyTheStateNibbleAndCopyTheFoldedState) {
    // Every epoch starts at 0x20. Each expected byte below keeps that high nibble while the low
    // nibble takes the key's state.
    WriteAll(ScorePath, ScoreFileBytes(10, TBytes(360, 0x20)));
    TScoringSession s(Prompt, kNarrowScreen);
    ASSERT_TRUE(s.OpenRecording(Recording).Ok);
    ASSERT_TRUE(s.StartScoring(0, 3600).Ok);
    Press(s, '1');
    // Keypad 8 stores state 8 on epoch 1, yet the copy after it writes 2. So the copy takes the
    // folded state, not the raw one.
    Press(s, '8', 1, kPad);
    Press(s, 0x01000014);  // Right: epochs 2 .. 13 take NREMS
    EXPECT_EQ(s.CurrentSegment(), 14);
    // '7' scores epoch 14 as 7, and keypad '*' then copies Wake (1) over the next 12 epochs.
    Press(s, '7');
    Press(s, '*', 1, kPad);  // 15 .. 26 take Wake
    EXPECT_EQ(s.CurrentSegment(), 27);
    Press(s, '5');  // not a scoring key
    Press(s, '*');  // not on the keypad
    EXPECT_EQ(s.CurrentSegment(), 27);
    const auto& score = s.ScoreFile.Score;
    EXPECT_EQ(score[0].Byte, 0x21);
    EXPECT_EQ(score[1].Byte, 0x28);
    for (int e = 2; e < 14; ++e) EXPECT_EQ(score[e].Byte, 0x22) << e;
    EXPECT_EQ(score[14].Byte, 0x27);
    for (int e = 15; e < 27; ++e) EXPECT_EQ(score[e].Byte, 0x21) << e;
    // Epoch 27 is the new current epoch, so no copy reached it and it keeps 0x20.
    EXPECT_EQ(score[27].Byte, 0x20);
    s.Close();  // unsaved scores are saved on close, in place
    const TBytes b = ReadAll(ScorePath);
    // The file already held 360 epochs, so the close rewrites them without changing its length.
    ASSERT_EQ(b.size(), 520u + 360);
    EXPECT_EQ(b[520 + 1], 0x28);
    EXPECT_EQ(b[520 + 26], 0x21);
    EXPECT_EQ(b[520 + 27], 0x20);
}

TEST_F(ScoringSession, ScoresChangedElsewhereAreSavedAtTheClose) {
    TRecorder r;
    TScoringSession s(Prompt, kNarrowScreen);
    s.AddObserver(r);
    ASSERT_TRUE(s.OpenRecording(Recording).Ok);
    ASSERT_TRUE(s.StartScoring(0, 3600).Ok);
    // Scores written straight into Score reach observers and the save only through ScoresChanged.
    // That call reports the half-open range and raises the scored extent to its end, 210.
    for (int e = 200; e < 210; ++e) s.ScoreFile.Score[e].Byte = 0x22;
    s.ScoresChanged(200, 210);
    EXPECT_EQ(r.Changed.back(), (std::pair<std::int64_t, std::int64_t>{200, 210}));
    EXPECT_EQ(s.ScoredExtent(), 210);
    s.Close();
    const TBytes b = ReadAll(ScorePath);
    // The close writes up to the extent, 210 epochs. Epoch 199 was never touched and stays zero.
    ASSERT_EQ(b.size(), 520u + 210);
    EXPECT_EQ(b[520 + 199], 0);
    EXPECT_EQ(b[520 + 209], 0x22);
}

TEST_F(ScoringSession, CopyingAtPosition170StopsAtThePageEnd) {
    TScoringSession s(Prompt, kWideScreen);
    ASSERT_TRUE(s.OpenRecording(Recording).Ok);
    ASSERT_TRUE(s.StartScoring(0, 3600).Ok);
    EXPECT_EQ(s.PageSegments(), 180);
    // Scoring 169 steps to 170, so the 12-epoch copy has only 170 to 179 left in this 180-epoch
    // page. It stops at 180 and loads page 1.
    s.SelectEpochInPage(169);
    Press(s, '3');
    Press(s, 0x01000014);
    EXPECT_EQ(s.CurrentSegment(), 180);
    EXPECT_EQ(s.Pages().LoadedPage(), 1);
    const TBytes b = ReadAll(ScorePath);
    ASSERT_EQ(b.size(), 520u + 180);
    for (int e = 169; e < 180; ++e) EXPECT_EQ(b[520 + e], 3) << e;
    // The copy did not spill into the next page.
    EXPECT_EQ(s.ScoreFile.Score[180].Byte, 0);
}

TEST_F(ScoringSession, TheRangeEndStopsEveryCopyAndFinishesOnce) {
    // Range of 3500 s: the last page (240 .. 359) ends at epoch 350.
    TRecorder r;  // outlives the session, which tells it when it closes
    TScoringSession s(Prompt, kNarrowScreen);
    s.AddObserver(r);
    ASSERT_TRUE(s.OpenRecording(Recording).Ok);
    // A 3500-second range ends at epoch 350. Epoch 341 lies on the last 120-epoch page, which
    // starts at 240.
    ASSERT_TRUE(s.StartScoring(0, 3500).Ok);
    ASSERT_TRUE(s.GoToSegment(341));
    EXPECT_EQ(s.Pages().LoadedPage(), 2);
    Press(s, '1');
    // After '1' scores 341, the keypad copy has only 342 to 349 left before the range end. So it
    // changes 8 epochs, not 12.
    Press(s, '+', 1, kPad);
    EXPECT_EQ(s.CurrentSegment(), 350);
    EXPECT_EQ(r.Changed.back(), (std::pair<std::int64_t, std::int64_t>{342, 350}));
    EXPECT_EQ(r.Finished, 1);
    EXPECT_TRUE(Prompt.WasAsked("Congratulations! Score has finished!"));
    EXPECT_EQ(Prompt.Asked.back().Title, "Message");
    const TBytes b = ReadAll(ScorePath);
    ASSERT_EQ(b.size(), 520u + 350);  // no epoch past the range
    for (int e = 341; e < 350; ++e) EXPECT_EQ(b[520 + e], 1) << e;
    // Past the end every key is ignored.
    EXPECT_FALSE(s.KeyDown('2', 0).Acts);
    // The back key 0x01000012 is ignored too once scoring has finished.
    EXPECT_FALSE(s.KeyDown(0x01000012, 0).Acts);
    EXPECT_EQ(r.Finished, 1);
    EXPECT_EQ(s.ScoredExtent(), 350);
}

TEST_F(ScoringSession, MovingBackAcrossAPageLoadsThePreviousPage) {
    TScoringSession s(Prompt, kNarrowScreen);
    ASSERT_TRUE(s.OpenRecording(Recording).Ok);
    ASSERT_TRUE(s.StartScoring(0, 3600).Ok);
    s.SelectPage(1);
    EXPECT_EQ(s.CurrentSegment(), 120);  // forward: the page's first epoch
    // Each space steps one epoch forward without scoring, from 120 to 125.
    Press(s, ' ', 5);
    Press(s, 'B');  // 125 - 12 crosses the page start: the last epoch of page 0
    EXPECT_EQ(s.CurrentSegment(), 119);
    EXPECT_EQ(s.Pages().LoadedPage(), 0);
    Press(s, 'F');
    EXPECT_EQ(s.CurrentSegment(), 120);  // not past the page end
    EXPECT_EQ(s.Pages().LoadedPage(), 1);
    // 0x01000012 steps back one epoch, across the page start again.
    Press(s, 0x01000012);
    EXPECT_EQ(s.CurrentSegment(), 119);
    EXPECT_EQ(s.Pages().LoadedPage(), 0);
    // Reaching page 1 from page 2 comes from above, so it opens at its last epoch.
    s.SelectPage(2);
    s.SelectPage(1);
    EXPECT_EQ(s.CurrentSegment(), 239);  // back: the page's last epoch
    // Moving never scored: the extent is the farthest epoch reached by keys.
    EXPECT_EQ(s.ScoredExtent(), 125);
}

TEST_F(ScoringSession, ASaveNeverShortensTheFile) {
    // A day of scores in the file, an hour of recording: scoring the first
    // page leaves every later epoch on disk as it was.
    WriteAll(ScorePath, ScoreFileBytes(10, TBytes(8640, 0x02)));
    TScoringSession s(Prompt, kNarrowScreen);
    ASSERT_TRUE(s.OpenRecording(Recording).Ok);
    // The session reads all 8640 epochs although the recording spans 360. EpochsInFile counts what
    // the file holds.
    EXPECT_EQ(s.ScoreFile.EpochsInFile(), 8640);
    ASSERT_TRUE(s.StartScoring(0, 3600).Ok);
    // 120 presses score all of page 0 and step onto 120, loading page 1.
    Press(s, '1', 120);
    EXPECT_EQ(s.CurrentSegment(), 120);
    s.Close();
    const TBytes b = ReadAll(ScorePath);
    ASSERT_EQ(b.size(), 520u + 8640);
    for (int e = 0; e < 8640; ++e) ASSERT_EQ(b[520 + e], e < 120 ? 1 : 2) << e;
}

TEST_F(ScoringSession, ScoresSurviveOpeningAnotherRecording) {
    const std::string second = WriteTestRecording(Dir, "Mouse.odf", TTestRecording{});
    TSessionRegistry registry;
    TScoringSession s(Prompt, kNarrowScreen, &registry);
    // newest follows whichever session the registry reports as newest. fixed is tied to s through
    // Follow, and the final checks show it lets go of s once s opens another recording.
    TSessionGuard newest(registry), fixed(registry);
    fixed.Follow(&s);
    int resets = 0;
    newest.OnReset = [&] { ++resets; };
    ASSERT_TRUE(s.OpenRecording(Recording).Ok);
    ASSERT_TRUE(s.StartScoring(0, 3600).Ok);
    Press(s, '3', 3);
    // Opening another recording saves the first one's three scored epochs before its files close.
    ASSERT_TRUE(s.OpenRecording(second).Ok);
    // The first recording's scores were saved before its files closed.
    const TBytes b = ReadAll(ScorePath);
    ASSERT_EQ(b.size(), 520u + 3);
    EXPECT_EQ(b[520 + 2], 3);
    EXPECT_TRUE(std::filesystem::exists(Dir.Path("Mouse.slp")));
    EXPECT_EQ(s.ScoreFile.Path(), Dir.Path("Mouse.slp"));
    // The new recording's score vector is sized for its 360 epochs, all zero, even though its
    // score file was just created empty.
    ASSERT_EQ(s.ScoreFile.Score.size(), 360u);
    EXPECT_EQ(s.ScoreFile.Score[2].Byte, 0);
    // Opening another recording ends scoring, so StartScoring must be called again.
    EXPECT_FALSE(s.ScoringActive());
    // Review windows hear of the change.
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(newest.Get(), &s);
    EXPECT_EQ(fixed.Get(), nullptr);
}

TEST_F(ScoringSession, WithoutAWritableScoreFileNothingIsScored) {
    struct TCase {
        const char* Name;
        std::function<void(const std::string&)> Make;
        std::string Message;
    };
    const TCase cases[] = {
        {"bad epoch length", [](const std::string& p) { WriteAll(p, ScoreFileBytes(7, TBytes(10, 1))); },
         "epoch length of 7 seconds"},
        {"not a file", [](const std::string& p) { std::filesystem::create_directory(p); },
         "Cannot open Score file "},
    };
    for (const auto& c : cases) {
        TTempDir dir;
        const std::string recording = WriteTestRecording(dir, "Rat.ODF", TTestRecording{});
        const std::string score = dir.Path("Rat.slp");
        c.Make(score);
        // Where the score path is a folder there are no bytes to compare, so the file check below
        // is skipped.
        const TBytes before = std::filesystem::is_regular_file(score) ? ReadAll(score) : TBytes{};
        TScriptedPrompt prompt;
        {
            // The session is destroyed inside this block. The prompt count checked after it shows
            // that closing added no second message.
            TScoringSession s(prompt, kNarrowScreen);
            ASSERT_TRUE(s.OpenRecording(recording).Ok) << c.Name;
            EXPECT_FALSE(s.CanScore()) << c.Name;
            EXPECT_FALSE(s.StartScoring(0, 3600).Ok) << c.Name;
            EXPECT_FALSE(s.KeyDown('1', 0).Acts) << c.Name;
        }
        ASSERT_EQ(prompt.Asked.size(), 1u) << c.Name;  // one message, at the open
        EXPECT_EQ(prompt.Asked[0].Title, "Error message");
        EXPECT_NE(prompt.Asked[0].Text.find(c.Message), std::string::npos) << prompt.Asked[0].Text;
        if (!before.empty()) {
            EXPECT_EQ(ReadAll(score), before) << c.Name;
        }
    }
}

TEST_F(ScoringSession, ARangeIsBoundedByTheRecording) {
    // An hour of 10-s epochs: 360 epochs. Ranges in seconds; the answer
    // given to a question; the range read or the message given.
    const std::string start = "Start time is greater than recording length!";
    const std::string startPast = start + " The recording is 0 Day 1 H 0 M 0 S long.";
    const std::string cut = "End time is greater than recording length! Scoring ends with the recording, at 0 Day 1 H 0 M 0 S.";
    struct TCase {
        const char* Name;
        std::int64_t From, To;
        TPromptAnswer Answer;
        bool Starts;
        std::int64_t Start, End;
        std::string Message;  // empty: no question
    };
    // The start checks come before the end check. For example, 5400 to 4000 both starts past the
    // end and ends before it starts, and gets only the past-the-end message. The cut case starts
    // with its end moved to epoch 360.
    const TCase cases[] = {
        {"inside", 1800, 3600, TPromptAnswer::Ok, true, 180, 360, ""},
        {"ends before it starts", 1800, 1800, TPromptAnswer::Ok, false, 0, 0, start},
        {"starts at the recording's end", 3600, 3600, TPromptAnswer::Ok, false, 0, 0, startPast},
        {"starts past the end (hour 99)", 99 * 3600, 2 * 86400, TPromptAnswer::Ok, false, 0, 0, startPast},
        {"starts past the end, ends before", 5400, 4000, TPromptAnswer::Ok, false, 0, 0, startPast},
        {"ends past the end: cut", 1800, 6 * 3600, TPromptAnswer::Ok, true, 180, 360, cut},
        {"ends past the end: Cancel", 0, 2 * 86400, TPromptAnswer::Cancel, false, 0, 0, cut},
    };
    for (const auto& c : cases) {
        TScriptedPrompt prompt;
        TScoringSession s(prompt, kNarrowScreen);
        ASSERT_TRUE(s.OpenRecording(Recording).Ok);
        prompt.Asked.clear();
        prompt.Answers = {c.Answer};
        EXPECT_EQ(s.StartScoring(c.From, c.To).Ok, c.Starts) << c.Name;
        EXPECT_EQ(s.ScoringActive(), c.Starts) << c.Name;
        if (c.Message.empty()) {
            EXPECT_TRUE(prompt.Asked.empty()) << c.Name;
        } else {
            ASSERT_EQ(prompt.Asked.size(), 1u) << c.Name;
            EXPECT_EQ(prompt.Asked[0].Title, "Message") << c.Name;
            EXPECT_EQ(prompt.Asked[0].Text, c.Message) << c.Name;
        }
        if (!c.Starts) continue;
        EXPECT_EQ(s.StartSegment(), c.Start) << c.Name;
        EXPECT_EQ(s.EndSegment(), c.End) << c.Name;
        // RecordCount follows the range end in epochs.
        EXPECT_EQ(s.RecordCount(), c.End) << c.Name;
    }
    // The first argument counts days: 1 day, 0 hours, 0 minutes and 0 seconds gives 86400 seconds.
    EXPECT_EQ(TScoringSession::RangeSeconds(1, 0, 0, 0), 86400);
}

TEST_F(ScoringSession, NoScoreReachesPastTheRecording) {
    // A new score file (no epochs) and a range of two days over an hour of
    // data: the range ends with the recording, and neither the keys nor
    // scores changed elsewhere put an epoch past it into the file.
    TScoringSession s(Prompt, kNarrowScreen);
    ASSERT_TRUE(s.OpenRecording(Recording).Ok);
    ASSERT_TRUE(s.StartScoring(0, 2 * 86400).Ok);
    EXPECT_EQ(s.EndSegment(), 360);
    EXPECT_EQ(s.Summary.HourCount, 1);
    // 17279 is the last epoch of two days of 10-second epochs. The range was cut to the recording,
    // so the session lands on 359.
    ASSERT_TRUE(s.GoToSegment(17279));
    EXPECT_EQ(s.CurrentSegment(), 359);  // the last epoch of the last page
    Press(s, '2');
    EXPECT_EQ(s.ScoreFile.Score[359].State(), 2);
    // Scoring 359 finished the range, so a further key does nothing.
    EXPECT_FALSE(s.KeyDown('2', 0).Acts);
    EXPECT_EQ(ReadAll(ScorePath).size(), 520u + 360);
    EXPECT_EQ(s.Summary.Blocks[0].ScoredSeconds, 10);
    // An analysis that claims epochs past the end: the save stops at 360.
    s.ScoreFile.EnsureEpochs(2160);
    s.ScoresChanged(0, 2160);
    // The extent stays at the range end, 360, although ScoresChanged reported up to 2160.
    EXPECT_EQ(s.ScoredExtent(), 360);
    ASSERT_TRUE(s.SaveScoreFile().Ok);
    s.Close();
    EXPECT_EQ(ReadAll(ScorePath).size(), 520u + 360);
}

TEST_F(ScoringSession, PageKeysMoveOnePageAsTheTrackBarDoes) {
    TScoringSession s(Prompt, kNarrowScreen);
    ASSERT_TRUE(s.OpenRecording(Recording).Ok);
    ASSERT_TRUE(s.StartScoring(0, 3600).Ok);
    Press(s, ' ', 5);
    // From 125, Page Down goes to the next page's first epoch, 120.
    Press(s, 0x01000017);  // Page Down
    EXPECT_EQ(s.CurrentSegment(), 120);
    EXPECT_EQ(s.Pages().LoadedPage(), 1);
    Press(s, 0x01000017, 5);  // no page after the last
    EXPECT_EQ(s.CurrentSegment(), 240);
    EXPECT_EQ(s.Pages().LoadedPage(), 2);
    // Page Up goes to the previous page's last epoch, 239, as SelectPage does when moving back.
    Press(s, 0x01000016);  // Page Up
    EXPECT_EQ(s.CurrentSegment(), 239);
    EXPECT_EQ(s.Pages().LoadedPage(), 1);
    Press(s, 0x01000016, 3);
    EXPECT_EQ(s.CurrentSegment(), 119);
    // Paging is no scoring: the extent stays where the keys left it.
    EXPECT_EQ(s.ScoredExtent(), 5);
}

TEST_F(ScoringSession, TimeTextsAndEpochNumbers) {
    TTestRecording twoHours;
    twoHours.Seconds = 7200;
    TScoringSession s(Prompt, kNarrowScreen);
    ASSERT_TRUE(s.OpenRecording(WriteTestRecording(Dir, "Long.ODF", twoHours)).Ok);
    ASSERT_TRUE(s.StartScoring(0, 7200).Ok);
    // Epoch 361 starts 3610 seconds in, which is 1 hour and 10 seconds.
    ASSERT_TRUE(s.GoToSegment(361));
    EXPECT_EQ(s.ElapsedTimeText(), "0 Day 1 Hour 0 Mim 10 Sec");
    // 90061 seconds is 86400 + 3600 + 60 + 1.
    EXPECT_EQ(TScoringSession::ElapsedTimeText(90061), "1 Day 1 Hour 1 Mim 1 Sec");
    // With epoch 361 current, the absolute numbers are 361 to 363. The other form counts afresh
    // from epoch 360, where both the second hour and the fourth 120-epoch page begin.
    EXPECT_EQ(s.EpochNumbers(true), (std::array<std::int64_t, 3>{1, 2, 3}));
    EXPECT_EQ(s.EpochNumbers(false), (std::array<std::int64_t, 3>{361, 362, 363}));
    // The start date 45000 plus the start time 0.25 day, plus epoch 361's 3610 seconds as a
    // fraction of a day.
    EXPECT_DOUBLE_EQ(s.ClockBase(), 45000.25 + 3610.0 / 86400.0);
}

TEST_F(ScoringSession, FourSecondEpochsPageByTheirLength) {
    // The epoch length comes from the existing file's header. 3600 seconds in 4-second epochs
    // gives 900 epochs, and the 180-epoch wide page covers 720 seconds.
    WriteAll(ScorePath, ScoreFileBytes(4, TBytes(1, 0)));
    TScoringSession s(Prompt, kWideScreen);
    ASSERT_TRUE(s.OpenRecording(Recording).Ok);
    EXPECT_EQ(s.RecordSeconds(), 4u);
    EXPECT_EQ(s.EndSegment(), 900);
    ASSERT_TRUE(s.StartScoring(0, 3600).Ok);
    EXPECT_EQ(s.PageSeconds(), 720);
    ASSERT_TRUE(s.GoToSegment(899));  // last epoch of the range, on page 4
    EXPECT_EQ(s.Pages().LoadedPage(), 4);
    // Page 4 begins at second 4 × 720 = 2880, yet the buffers start a page earlier. The check
    // covers 2160 to 4320, three pages, where every second from 3600 on must be zero.
    EXPECT_EQ(CheckBuffers(s.FileConfig, 3 * 720, 3 * 720, 3600), "");
    // Epoch 899 covers seconds 3596 to 3599, so its first sample encodes second 3596.
    EXPECT_EQ(s.Samples16(0, s.SlotOf(899)).front(), Int16Value(3596));
}

TEST_F(ScoringSession, VideoNeedsItsMarkerFile) {
    TTestRecording setup;
    setup.Video = true;
    const std::string video = WriteTestRecording(Dir, "Cam.ODF", setup);
    {
        TScoringSession s(Prompt, kNarrowScreen);
        ASSERT_TRUE(s.OpenRecording(video).Ok);
        // The missing marker is reported under the recording's base name with the extension VMK.
        EXPECT_TRUE(Prompt.WasAsked("Cannot open VMK file " + Dir.Path("Cam.VMK") + ": No such file or directory"));
        EXPECT_FALSE(s.VideoAvailable());
    }
    // The marker written below as CAM.vmk is then found under that name, and MarkerPath reports it
    // as it lies on disk.
    WriteAll(Dir.Path("CAM.vmk"), TBytes(112, 0));
    Prompt.Asked.clear();
    TScoringSession s(Prompt, kNarrowScreen);
    ASSERT_TRUE(s.OpenRecording(video).Ok);
    EXPECT_TRUE(Prompt.Asked.empty());
    EXPECT_TRUE(s.VideoAvailable());
    EXPECT_EQ(s.MarkerPath(), Dir.Path("CAM.vmk"));
    EXPECT_EQ(s.VideoPath(), Dir.Path("Cam.avi"));
}

TEST_F(ScoringSession, AMissingRecordingChangesNothing) {
    TScoringSession s(Prompt, kNarrowScreen);
    ASSERT_TRUE(s.OpenRecording(Recording).Ok);
    Prompt.Asked.clear();
    // A failed open keeps the previous recording open and ready for scoring.
    EXPECT_FALSE(s.OpenRecording(Dir.Path("None.ODF")).Ok);
    ASSERT_EQ(Prompt.Asked.size(), 1u);
    EXPECT_EQ(Prompt.Asked[0].Title, "Error message");
    EXPECT_EQ(Prompt.Asked[0].Text, "Cannot open data file " + Dir.Path("None.ODF") + ": No such file or directory");
    EXPECT_EQ(s.RecordingPath(), Recording);
    EXPECT_TRUE(s.CanScore());
}

TEST(SessionRegistry, TheNewestOpenSessionServesTheReviewWindows) {
    TScriptedPrompt prompt;
    TSessionRegistry registry;
    TSessionGuard guard(registry);
    int resets = 0;
    guard.OnReset = [&] { ++resets; };
    EXPECT_EQ(guard.Get(), nullptr);
    auto first = std::make_unique<TScoringSession>(prompt, kNarrowScreen, &registry);
    EXPECT_EQ(guard.Get(), first.get());
    auto second = std::make_unique<TScoringSession>(prompt, kNarrowScreen, &registry);
    EXPECT_EQ(registry.Newest(), second.get());
    EXPECT_EQ(guard.Get(), second.get());
    // The guard is reset once for each new newest session: first, then second.
    EXPECT_EQ(resets, 2);
    // The newest closes: the one before it serves again.
    second->Close();
    EXPECT_EQ(registry.Newest(), first.get());
    EXPECT_EQ(guard.Get(), first.get());
    EXPECT_EQ(registry.Count(), 1u);
    second.reset();
    // An older one closing leaves the newest in place.
    auto third = std::make_unique<TScoringSession>(prompt, kNarrowScreen, &registry);
    resets = 0;
    // first was older than third, so the newest does not change and the guard is not reset.
    first.reset();
    EXPECT_EQ(registry.Newest(), third.get());
    EXPECT_EQ(guard.Get(), third.get());
    EXPECT_EQ(resets, 0);
    third.reset();
    EXPECT_EQ(registry.Newest(), nullptr);
    EXPECT_EQ(guard.Get(), nullptr);
}
