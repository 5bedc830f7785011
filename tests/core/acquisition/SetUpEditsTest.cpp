// What the Record window's set-up does with the user's work: "Set N" and a
// configuration load ask before they replace an edited set-up, the start the
// pickers show is the one a run waits for, and the grid's start day is a date.
#include <gtest/gtest.h>

#include <functional>

#include "../common/ScriptedPrompt.h"
#include "../common/TempDir.h"
#include "acquisition/RecordSetup.h"
#include "common/Clock.h"

using namespace korvalin;
using korvalin::test::TScriptedPrompt;
using korvalin::test::TTempDir;

namespace {

// 12 December 2026, 02:46 (a Saturday, day 46368: Python's datetime).
const double kToday = EncodeDate(2026, 12, 12);

class SetUpEdits : public ::testing::Test {
protected:
    TScriptedPrompt Prompt;
    TManualClock Clock{kToday + EncodeTime(2, 46, 0)};
    TRecordSetup Setup{Prompt, Clock};
    TTempDir Dir;

    std::string SavedFourSubjects() {
        TScriptedPrompt prompt;
        TRecordSetup other(prompt, Clock);
        other.SetSubjects(4);
        const std::string path = Dir.File("four.cfg");
        EXPECT_TRUE(other.SaveConfig(path).Ok);
        return path;
    }
};

}  // namespace

TEST_F(SetUpEdits, SetAndOpenAskBeforeTheyReplaceAnEditedSetUp) {
    const std::string four = SavedFourSubjects();
    const std::string setQuestion = "The set-up has been changed and not saved. Replace it with 8 new subjects?";
    const std::string openQuestion =
        "The set-up has been changed and not saved. Replace it with the configuration " + four + "?";
    struct TCase {
        const char* Name;
        bool Edit;
        TPromptAnswer Answer;
        bool Open;  // File Open, else "Set 8"
        bool Replaced;
    } cases[] = {
        {"Set 8, nothing edited", false, TPromptAnswer::Ok, false, true},
        {"Set 8, edited, Cancel", true, TPromptAnswer::Cancel, false, false},
        {"Set 8, edited, OK", true, TPromptAnswer::Ok, false, true},
        {"Open, nothing edited", false, TPromptAnswer::Ok, true, true},
        {"Open, edited, Cancel", true, TPromptAnswer::Cancel, true, false},
        {"Open, edited, OK", true, TPromptAnswer::Ok, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedPrompt prompt;
        TRecordSetup setup(prompt, Clock);
        if (c.Edit) {
            ASSERT_TRUE(setup.Timing.SetGridName(0, "Rat7").Ok);
            ASSERT_TRUE(setup.Edited());
        }
        prompt.Answers = {c.Answer};
        const bool done = c.Open ? setup.LoadConfig(four, false).Ok : setup.SetSubjects(8);
        EXPECT_EQ(done, c.Replaced);
        EXPECT_EQ(setup.SubjectCount(), c.Replaced ? (c.Open ? 4 : 8) : 32);
        EXPECT_EQ(setup.Timing.GridRows()[0].Name, c.Edit && !c.Replaced ? "Rat7" : "Subject1");
        if (!c.Edit) {
            EXPECT_TRUE(prompt.Asked.empty());
            continue;
        }
        ASSERT_EQ(prompt.Asked.size(), 1u);  // a declined load says nothing more
        EXPECT_EQ(prompt.Asked[0].Title, "Message");
        EXPECT_EQ(prompt.Asked[0].Text, c.Open ? openQuestion : setQuestion);
        EXPECT_EQ(prompt.Asked[0].Buttons, TPromptButtons::OkCancel);
        EXPECT_EQ(setup.Edited(), !c.Replaced);
    }
}

TEST_F(SetUpEdits, EveryKindOfEditCountsAndSelectingOrSavingDoesNot) {
    EXPECT_FALSE(Setup.Edited());
    // Looking around is no edit.
    ASSERT_TRUE(Setup.SelectChannel(5, 1));
    Setup.Timing.ScheduleOk();  // the schedule the subjects have already
    Setup.Timing.SetTimingMode(TTimingMode::Cascade);
    EXPECT_FALSE(Setup.Edited());

    struct TCase {
        const char* Name;
        std::function<bool(TRecordSetup&)> Edit;
    } cases[] = {
        {"a channel set", [](TRecordSetup& s) {
             s.Editor.Name = "Cortex";
             return s.SetThisChannel().Ok;
         }},
        {"a subject deleted", [](TRecordSetup& s) { return s.DeleteSubject(); }},
        {"a treatment typed", [](TRecordSetup& s) { return s.Timing.SetGridTreatment(3, "saline").Ok; }},
        {"a longer recording", [](TRecordSetup& s) { return s.Timing.SetLengthHours(5); }},
        {"another save segment", [](TRecordSetup& s) { return s.Timing.SetSaveItem(2); }},
        {"the schedule applied", [](TRecordSetup& s) {
             s.Timing.SetStartTime(EncodeTime(3, 0, 0));
             s.Timing.ScheduleOk();
             return true;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedPrompt prompt;
        TRecordSetup setup(prompt, Clock);
        ASSERT_TRUE(c.Edit(setup));
        EXPECT_TRUE(setup.Edited());
        // Saved, the set-up is the file's: nothing to lose.
        ASSERT_TRUE(setup.SaveConfig(Dir.File("saved.cfg")).Ok);
        EXPECT_FALSE(setup.Edited());
        EXPECT_TRUE(setup.SetSubjects(16));
        EXPECT_TRUE(prompt.Asked.empty());
    }
}

TEST_F(SetUpEdits, RunWaitsForTheStartThePickersShow) {
    Setup.SetSubjects(6);
    TRecordTiming& t = Setup.Timing;
    // "Synchronized": the picker set to 03:00:00 without "OK" is every subject's start.
    t.SetStartTime(EncodeTime(3, 0, 0));
    EXPECT_TRUE(t.PickersChanged());
    EXPECT_EQ(Setup.Subjects()[0].Info.StartTime, EncodeTime(8, 0, 0));
    t.ApplyPickersAtRun();
    EXPECT_FALSE(t.PickersChanged());
    for (const auto& s : Setup.Subjects()) {
        EXPECT_EQ(s.Info.StartDate, kToday);
        EXPECT_EQ(s.Info.StartTime, EncodeTime(3, 0, 0));
    }

    // "Cascade": subject 3 set with "OK" at 04:00, then the picker moved to 05:00 without it.
    t.SetTimingMode(TTimingMode::Cascade);
    ASSERT_TRUE(t.SetScheduleSubject(3));
    t.SetStartTime(EncodeTime(4, 0, 0));
    t.ScheduleOk();
    t.SetStartTime(EncodeTime(5, 0, 0));
    t.ApplyPickersAtRun();
    EXPECT_EQ(Setup.Subjects()[2].Info.StartTime, EncodeTime(5, 0, 0));
    // The spinner moved on, the pickers untouched since: subject 4 keeps its own start.
    ASSERT_TRUE(t.SetScheduleSubject(4));
    t.ApplyPickersAtRun();
    EXPECT_EQ(Setup.Subjects()[3].Info.StartTime, EncodeTime(3, 0, 0));
    EXPECT_EQ(Setup.Subjects()[2].Info.StartTime, EncodeTime(5, 0, 0));
    // A picker set back to what it showed is no change.
    t.SetStartTime(EncodeTime(5, 0, 0));
    EXPECT_FALSE(t.PickersChanged());
}

TEST_F(SetUpEdits, TheStartDayIsShownAsADate) {
    // Weekdays from Python's datetime.
    const struct {
        int Y, M, D;
        const char* Text;
    } cases[] = {{2026, 12, 12, "Sat 2026-12-12"},
                 {2026, 12, 14, "Mon 2026-12-14"},
                 {2024, 2, 29, "Thu 2024-02-29"},
                 {1900, 3, 1, "Thu 1900-03-01"}};
    for (const auto& c : cases) {
        Setup.Timing.SetStartDate(EncodeDate(c.Y, c.M, c.D));
        Setup.Timing.ScheduleOk();
        EXPECT_EQ(Setup.Timing.GridRows()[5].StartDay, c.Text);
        EXPECT_EQ(Setup.Timing.GridRows()[5].StartDate, std::string(c.Text).substr(4));
    }
}
