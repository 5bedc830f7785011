/*
 * Tests that TProtocolSettings turns a protocol into the recording configuration and each
 * subject's record and history days, and that TProtocolCommands, built over the caller's own
 * settings, configuration, subjects, relay panel and stimulation data, turns a chosen type into
 * modes, labels, frames and grids. Update either writes the whole protocol or, on any bad cell,
 * nothing at all, so each refusal case compares the encoded records before and after.
 * SetBlockMinutes resizes the allowance rows and relabels them Light or Dark. Choose reads the
 * settings the caller still holds, so an edit made to them afterwards is seen by the next Choose.
 * ChangesFrom names, in words, the edited groups that differ from the protocol in force.
 */
#include <gtest/gtest.h>

#include "acquisition/SubjectSetup.h"
#include "deprivation/ProtocolSettings.h"

namespace korvalin {
namespace {

// A fresh configuration of n subjects built by BuildSubjects, with the recording length left at
// its defaults.
struct TRig {
    TRecordingConfig Config;
    std::vector<TFileConfig> Subjects;
    explicit TRig(int n) {
        Config.SubjectCount = n;
        Subjects = BuildSubjects(Config);
    }
};

// RefreshPairs and SizeSubjects size the pair table and the per-subject rows to n before any
// Update; every other field keeps its default, which gives 120-minute blocks and so 12 allowance
// rows.
TProtocolSettings Tsd(int n) {
    TProtocolSettings p;
    p.Type = TProtocolType::TSD;
    p.RefreshPairs(n);
    p.SizeSubjects(n);
    return p;
}

// Default pairs join subjects 1 and 2, then 3 and 4, with the first of each pair in role 1 and
// partners as 0-based indexes. The default 120-minute block gives 7200 s and 12 blocks a day, the
// control window is 720 s, and the allowance is 60 in the first half of the day and 20 in the
// second.
TEST(ProtocolSettings, DefaultPairsPairFirstWithSecond) {
    TRig rig(4);
    TProtocolSettings p = Tsd(4);
    ASSERT_TRUE(p.Update(rig.Config, rig.Subjects));
    const int roles[] = {1, 0, 1, 0}, partners[] = {1, 0, 3, 2};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rig.Subjects[i].Info.SDRole, roles[i]) << i;
        EXPECT_EQ(rig.Subjects[i].Info.PairedSubject, partners[i]) << i;
        EXPECT_EQ(rig.Subjects[i].Info.ScoreByteFlag, 1);
        EXPECT_EQ(rig.Subjects[i].Info.SDBlockSeconds, 7200);
        EXPECT_EQ(rig.Subjects[i].Info.ControlWindowSeconds, 720);
        EXPECT_EQ(rig.Subjects[i].Info.SDBlocksPerDay, 12);
        EXPECT_FLOAT_EQ(rig.Subjects[i].Info.SleepAllowance[0], 60.0f);
        EXPECT_FLOAT_EQ(rig.Subjects[i].Info.SleepAllowance[11], 20.0f);
    }
    // TSD records deprivation mode 1, and the history's blocks per day follow the block length.
    EXPECT_EQ(rig.Config.SDMode, 1);
    EXPECT_EQ(rig.Config.HistoryBlocksPerDay, 12);
}

// A latency of 10 minutes is 600 s and a duration of 1 hour is 3600 s, so the window ends at 600 +
// 3600 = 4200 s, in the runtime fields and in the recorded record alike.
TEST(ProtocolSettings, LatencyAndDurationInSeconds) {
    TRig rig(2);
    TProtocolSettings p = Tsd(2);
    p.LatencyDay = 0, p.LatencyHour = 0, p.LatencyMinute = 10;
    p.DurationDay = 0, p.DurationHour = 1, p.DurationMinute = 0;
    ASSERT_TRUE(p.Update(rig.Config, rig.Subjects));
    for (const auto& s : rig.Subjects) {
        EXPECT_EQ(s.SDWindowStart, 600);
        EXPECT_EQ(s.SDWindowSeconds, 3600);
        EXPECT_EQ(s.Info.SDStartSecond, 600);
        EXPECT_EQ(s.Info.SDEndSecond, 4200);
    }
}

// RecordingDays counts any part of a day as a whole day: 2 d 5 h, 2 d 30 min and 2 d 1 s each give
// 3, exactly 2 d gives 2, and 1 minute gives 1.
TEST(ProtocolSettings, DayConditionsCoverEveryDayOfTheRecording) {
    struct TCase {
        int Days, Hours, Minutes, Seconds, Expected;
    };
    const TCase cases[] = {{2, 5, 0, 0, 3}, {2, 0, 30, 0, 3}, {2, 0, 0, 1, 3}, {2, 0, 0, 0, 2}, {0, 0, 1, 0, 1}};
    for (const TCase& c : cases) {
        TRig rig(2);
        rig.Config.LengthDays = c.Days, rig.Config.LengthHours = c.Hours;
        rig.Config.LengthMinutes = c.Minutes, rig.Config.LengthSeconds = c.Seconds;
        EXPECT_EQ(TProtocolSettings::RecordingDays(rig.Config), c.Expected);
        TProtocolSettings p = Tsd(2);
        // A latency of one day with a duration of one day makes day 1 Baseline, day 2 SD and any
        // later day Recovery, each with 12 blocks at the default block length.
        p.LatencyDay = 1, p.DurationDay = 1;
        ASSERT_TRUE(p.Update(rig.Config, rig.Subjects));
        ASSERT_EQ(static_cast<int>(rig.Subjects[0].Days.size()), c.Expected);
        for (int j = 0; j < c.Expected; ++j) {
            const THistoryDay& d = rig.Subjects[1].Days[j];
            EXPECT_EQ(d.IsBaselineDay, j == 0 ? 1 : 0);
            EXPECT_EQ(d.IsSDDay, j == 1 ? 1 : 0);
            EXPECT_EQ(d.IsRecoveryDay, j >= 2 ? 1 : 0);
            EXPECT_EQ(d.Blocks.size(), 12u);
        }
    }
}

// Each case spoils one cell; Update must then fail with a message and leave the configuration and
// every subject exactly as they were.
TEST(ProtocolSettings, BadCellChangesNothing) {
    struct TCase {
        const char* Name;
        void (*Spoil)(TProtocolSettings&);
    };
    const TCase cases[] = {
        {"partner is itself", [](TProtocolSettings& p) { p.Pairs[2].Partner = 2; }},
        {"partner beyond the subjects", [](TProtocolSettings& p) { p.Pairs[3].Partner = 4; }},
        // -1 is "none" (kNoPartner): any other negative partner is refused.
        {"partner -2", [](TProtocolSettings& p) { p.Pairs[0].Partner = -2; }},
        {"role 2", [](TProtocolSettings& p) { p.Pairs[1].Role = 2; }},
        {"allowance 101", [](TProtocolSettings& p) { p.Allowance[11].Percent = 101.0f; }},
        {"block 70", [](TProtocolSettings& p) { p.BlockMinutes = 70; }},
        {"control window 4", [](TProtocolSettings& p) { p.ControlWindowMinutes = 4; }},
        {"motor length 4", [](TProtocolSettings& p) { p.MotorLength = 4; }},
        {"latency hour 24", [](TProtocolSettings& p) { p.LatencyHour = 24; }},
    };
    for (const TCase& c : cases) {
        TRig rig(4);
        TProtocolSettings p = Tsd(4);
        // A five-minute latency means any window written would start at 300 s, so the check that
        // SDWindowStart stays 0 catches a partial write.
        p.LatencyMinute = 5;
        c.Spoil(p);
        // Comparing encoded records checks every field of the configuration and of each subject's
        // record byte for byte.
        const auto config = EncodeRecord(rig.Config);
        std::vector<std::array<std::uint8_t, TFileInfor::Size>> infos;
        for (const auto& s : rig.Subjects) infos.push_back(EncodeRecord(s.Info));
        const TResult r = p.Update(rig.Config, rig.Subjects);
        EXPECT_FALSE(r) << c.Name;
        EXPECT_FALSE(r.Message.empty()) << c.Name;
        EXPECT_EQ(EncodeRecord(rig.Config), config) << c.Name;
        for (std::size_t i = 0; i < infos.size(); ++i) {
            EXPECT_EQ(EncodeRecord(rig.Subjects[i].Info), infos[i]) << c.Name;
            EXPECT_EQ(rig.Subjects[i].SDWindowStart, 0) << c.Name;
            EXPECT_TRUE(rig.Subjects[i].Days.empty()) << c.Name;
        }
    }
}

// Values entered at 120-minute blocks must survive a change of block length, while the added rows
// take their label's default.
TEST(ProtocolSettings, BlockLengthsDivideTheDayAndRowsFollow) {
    TProtocolSettings p;
    p.Allowance[0].Percent = 33.0f;
    p.Allowance[11].Percent = 44.0f;
    // At 60 minutes the day holds 24 rows: rows 1 to 12 are Light and rows 13 to 24 Dark, and the
    // rows that did not exist before (13 to 24) take Dark's 20 %.
    ASSERT_TRUE(p.SetBlockMinutes(60));
    ASSERT_EQ(p.Allowance.size(), 24u);
    EXPECT_FLOAT_EQ(p.Allowance[0].Percent, 33.0f);
    EXPECT_FLOAT_EQ(p.Allowance[11].Percent, 44.0f);  // entered values stay
    EXPECT_EQ(p.Allowance[11].LightDark, "Light");
    EXPECT_EQ(p.Allowance[12].LightDark, "Dark");
    EXPECT_FLOAT_EQ(p.Allowance[12].Percent, 20.0f);
    EXPECT_FLOAT_EQ(p.Allowance[23].Percent, 20.0f);
    TRig rig(2);
    p.Type = TProtocolType::TSD;
    p.RefreshPairs(2);
    ASSERT_TRUE(p.Update(rig.Config, rig.Subjects));  // all 24 rows written
    EXPECT_FLOAT_EQ(rig.Subjects[0].Info.SleepAllowance[23], 20.0f);
    EXPECT_EQ(rig.Subjects[0].Info.SDBlocksPerDay, 24);
    // None of these divides the 1440-minute day, 1450 being longer than a day, so each is refused.
    for (int m : {70, 100, 130, 1000, 50, 1450}) EXPECT_FALSE(p.SetBlockMinutes(m)) << m;
    for (int m : kBlockMinuteChoices) EXPECT_EQ(1440 % m, 0);
    // At 1440 minutes a single row is left, and it keeps the 33 % entered in row 1.
    ASSERT_TRUE(p.SetBlockMinutes(1440));
    ASSERT_EQ(p.Allowance.size(), 1u);
    EXPECT_FLOAT_EQ(p.Allowance[0].Percent, 33.0f);
    // While Recording is set the block length is refused and stays as it was.
    p.Recording = true;
    EXPECT_FALSE(p.SetBlockMinutes(120));
    EXPECT_EQ(p.BlockMinutes, 1440);
}

// Each size is reached both fresh from the defaults and from the previous size, so a default
// carried over from an earlier row count would show.
TEST(ProtocolSettings, AllowanceDefaultsFollowTheirLabelsForEveryBlockSize) {
    // From the designed 120-minute block with its defaults, to each block
    // size, then on to the next: the first half of the day is "Light" at
    // 60 %, the rest "Dark" at 20 %, whatever the rows held as defaults.
    struct TCase {
        // LightRows is the number of rows in the first half of the day, with a single row counting
        // as Light: at 160 minutes, 9 rows and the first 4 Light.
        int Minutes, Rows, LightRows;
    } cases[] = {{60, 24, 12}, {80, 18, 9}, {90, 16, 8}, {120, 12, 6}, {160, 9, 4}, {180, 8, 4},
                 {240, 6, 3},  {360, 4, 2}, {480, 3, 1}, {720, 2, 1},  {1440, 1, 1}, {60, 24, 12}};
    TProtocolSettings chain;
    for (const TCase& c : cases) {
        TProtocolSettings fresh;
        // Both paths must give the same labels and percentages.
        for (TProtocolSettings* p : {&fresh, &chain}) {
            ASSERT_TRUE(p->SetBlockMinutes(c.Minutes)) << c.Minutes;
            ASSERT_EQ(p->Allowance.size(), static_cast<std::size_t>(c.Rows)) << c.Minutes;
            for (int b = 0; b < c.Rows; ++b) {
                const bool light = b < c.LightRows;
                EXPECT_EQ(p->Allowance[b].LightDark, light ? "Light" : "Dark") << c.Minutes << " row " << b + 1;
                EXPECT_FLOAT_EQ(p->Allowance[b].Percent, light ? 60.0f : 20.0f) << c.Minutes << " row " << b + 1;
            }
        }
    }
    // A TSD "OK" after choosing 60-minute blocks writes what the labels say.
    TRig rig(2);
    TProtocolSettings p = Tsd(2);
    ASSERT_TRUE(p.SetBlockMinutes(60));
    // Update copies all 24 rows, so rows 1 to 12 are recorded at 60 and rows 13 to 24 at 20.
    ASSERT_TRUE(p.Update(rig.Config, rig.Subjects));
    for (int b = 0; b < 24; ++b) EXPECT_FLOAT_EQ(rig.Subjects[0].Info.SleepAllowance[b], b < 12 ? 60.0f : 20.0f) << b;
}

// RSD records mode 2; Fragmentation chosen next keeps that 2, since it keeps whatever deprivation
// mode was in force.
TEST(ProtocolSettings, ChoicesSetTheDeprivationMode) {
    TRig rig(2);
    TProtocolSettings p = Tsd(2);
    p.Type = TProtocolType::RSD;
    ASSERT_TRUE(p.Update(rig.Config, rig.Subjects));
    EXPECT_EQ(rig.Config.SDMode, 2);
    p.Type = TProtocolType::Fragmentation;
    ASSERT_TRUE(p.Update(rig.Config, rig.Subjects));
    EXPECT_EQ(rig.Config.SDMode, 2);
    // A REM-less stimulation records mode 0, raises the stimulation flag on the subjects, and
    // StimulationTarget gives 2; No SD lowers the flag again.
    p.Type = TProtocolType::NREMSStim;
    ASSERT_TRUE(p.Update(rig.Config, rig.Subjects));
    EXPECT_EQ(rig.Config.SDMode, 0);
    EXPECT_EQ(rig.Subjects[1].Info.StimulationFlag, 1);
    EXPECT_EQ(p.StimulationTarget(), 2);
    p.Type = TProtocolType::NoSD;
    ASSERT_TRUE(p.Update(rig.Config, rig.Subjects));
    EXPECT_EQ(rig.Subjects[1].Info.StimulationFlag, 0);
}

// Twelve subjects; Subject2 (a control) paired with Subject11 by hand.
TEST(ProtocolSettings, SubjectsWithoutAMotorAreRecordedUndeprived) {
    // Pairs entries are {Role, Partner} with 0-based partners: Subject2, a control, is paired with
    // index 10 (Subject11), and Subject11, in role 1, is paired with Subject2.
    TRig rig(12);
    TProtocolSettings p = Tsd(12);
    p.Pairs[1] = {0, 10};
    p.Pairs[10] = {1, 1};
    // Subject11 has no motor, so Subject2 is recorded with no partner (-1) and subjects 9 to 12
    // are recorded in role 0.
    ASSERT_TRUE(p.Update(rig.Config, rig.Subjects));
    // Subjects 1 to 12 (0-based partners; -1 none).
    const int roles[] = {1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0};
    const int partners[] = {1, -1, 3, 2, 5, 4, 7, 6, -1, -1, -1, -1};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(rig.Subjects[static_cast<std::size_t>(i)].Info.SDRole, roles[i]) << "Subject" << i + 1;
        EXPECT_EQ(rig.Subjects[static_cast<std::size_t>(i)].Info.PairedSubject, partners[i]) << "Subject" << i + 1;
    }
    // The pair table itself keeps what the user entered.
    EXPECT_EQ(p.Pairs[1].Partner, 10);
    // Subject9's default role stays 1 in the table even though it is recorded in role 0.
    EXPECT_EQ(p.Pairs[8].Role, 1);
    // The note names the hand-made pair to a motorless subject first, then the range of subjects
    // that have no motor.
    EXPECT_EQ(p.UnpairedNote(rig.Subjects),
              "Subject2 is paired with Subject11, which has no motor: as a control with no SD animal to follow, it is "
              "never rotated.\nMotors exist for subjects 1 to 8 only: subjects 9 to 12 are not rotated.");
}

// After TSD, each other choice: "No SD" and the stimulations record no
// role, partner, allowance or score byte (the record defaults), "No SD" no
// window either; "Fragmentation" keeps the deprivation it runs with.
TEST(ProtocolSettings, ARunWithoutDeprivationRecordsNoneOfAnEarlierOne) {
    // Deprivation says roles, pairs, allowances and the score byte are kept; Window says the SD
    // window is kept.
    struct TCase {
        TProtocolType Type;
        bool Deprivation;  // roles, pairs and allowances kept
        bool Window;
    };
    const TCase cases[] = {{TProtocolType::NoSD, false, false},
                           {TProtocolType::WakeStim, false, true},
                           {TProtocolType::SleepStim, false, true},
                           {TProtocolType::Fragmentation, true, true}};
    // A TSD Update first writes a role, a one-day window and 10 % allowances, so the second Update
    // has something to clear.
    for (const auto& c : cases) {
        TRig rig(4);
        rig.Config.LengthDays = 1;
        TProtocolSettings p = Tsd(4);
        p.LatencyDay = 0, p.DurationDay = 1;
        // 10 differs from the 60 % default, so SleepAllowance[0] shows whether the allowances were
        // kept or cleared.
        for (auto& a : p.Allowance) a.Percent = 10;
        ASSERT_TRUE(p.Update(rig.Config, rig.Subjects));
        ASSERT_EQ(rig.Subjects[0].Info.SDRole, 1);
        ASSERT_EQ(rig.Subjects[0].Info.SDEndSecond, 86400);
        p.Type = c.Type;
        ASSERT_TRUE(p.Update(rig.Config, rig.Subjects));
        for (int i = 0; i < 4; ++i) {
            const TFileConfig& s = rig.Subjects[static_cast<std::size_t>(i)];
            SCOPED_TRACE("type " + std::to_string(static_cast<int>(c.Type)) + ", Subject" + std::to_string(i + 1));
            // Without deprivation: a new subject's 0 and 0.
            EXPECT_EQ(s.Info.SDRole, c.Deprivation ? (i + 1) % 2 : 0);
            // With deprivation the default pairs remain: an even index is paired with the next
            // one, an odd index with the one before.
            EXPECT_EQ(s.Info.PairedSubject, c.Deprivation ? (i % 2 == 0 ? i + 1 : i - 1) : 0);
            EXPECT_EQ(s.Info.ScoreByteFlag, c.Deprivation ? 1 : 0);
            EXPECT_EQ(s.Info.SleepAllowanceMode, c.Deprivation ? 1 : 0);
            EXPECT_FLOAT_EQ(s.Info.SleepAllowance[0], c.Deprivation ? 10.0f : 0.0f);
            EXPECT_EQ(s.Info.SDStartSecond, 0);
            // A window at latency 0 lasting one day ends at 86400 s.
            EXPECT_EQ(s.Info.SDEndSecond, c.Window ? 86400 : 0);
            EXPECT_EQ(s.SDWindowSeconds, c.Window ? 86400 : 0);
        }
        EXPECT_EQ(rig.Config.SDDurationDays, c.Window ? 1 : 0);
        // Fragmentation chosen after TSD keeps TSD's mode 1, just as it keeps RSD's mode 2.
        EXPECT_EQ(rig.Config.SDMode, c.Type == TProtocolType::Fragmentation ? 1 : 0);
    }
}

}  // namespace
}  // namespace korvalin

#include "../acquisition/PatternBoard.h"
#include "deprivation/ProtocolCommands.h"

namespace korvalin {
namespace {

// Each block takes its condition from where it lies against the window, in the subject's seconds.
// With 0 d 22 h for 4 h in 720-minute blocks the window runs from 79200 to 93600 s: block 1 of day
// 1 is Baseline, and the blocks from 43200 to 86400 and from 86400 to 129600 both overlap the
// window and are SD.
TEST(ProtocolCommands, StateHistoryShowsTheConditionOfEachBlock) {
    // The SD window in the subject's own seconds decides each block's
    // condition; days that hold only part of the window are not all one.
    struct TCase {
        const char* Name;
        int LatencyDay, LatencyHour, LatencyMinute, DurationDay, DurationHour, BlockMinutes;
        std::vector<const char*> Conditions;  // first blocks of day 1, then of day 2
    } cases[] = {
        {"0 d 0 h for 1 h, 2 h blocks", 0, 0, 0, 0, 1, 120, {"SD", "Recovery", "Recovery"}},
        {"0 d 0 h 10 min for 1 h, 1 h blocks", 0, 0, 10, 0, 1, 60, {"SD", "SD", "Recovery"}},
        {"0 d 2 h for 2 h, 1 h blocks", 0, 2, 0, 0, 2, 60, {"Baseline", "Baseline", "SD", "SD", "Recovery"}},
        {"1 d 0 h for 1 d, 12 h blocks", 1, 0, 0, 1, 0, 720, {"Baseline", "Baseline", "SD", "SD"}},
        {"0 d 22 h for 4 h, 12 h blocks", 0, 22, 0, 0, 4, 720, {"Baseline", "SD", "SD", "Recovery"}},
    };
    for (const TCase& c : cases) {
        TRecordingConfig config;
        config.SubjectCount = 2;
        config.LengthDays = 2;
        auto subjects = BuildSubjects(config);
        TManualClock clock;
        test::TPatternBoard board(clock);
        TSeededRandom random(1);
        TRelayPanel relay(board, random);
        std::vector<TStimulationData> stim(2);
        TProtocolSettings p;
        ASSERT_TRUE(p.SetBlockMinutes(c.BlockMinutes));
        p.LatencyDay = c.LatencyDay, p.LatencyHour = c.LatencyHour, p.LatencyMinute = c.LatencyMinute;
        p.DurationDay = c.DurationDay, p.DurationHour = c.DurationHour, p.DurationMinute = 0;
        TProtocolCommands commands(p, config, subjects, relay, stim);
        ASSERT_TRUE(commands.Choose(TProtocolType::TSD)) << c.Name;
        const auto frame = commands.StateHistoryFrame();
        // The frame is one heading row followed by perDay rows for each of the two recording days,
        // so row 1 + k is the k-th block counted across days.
        const std::size_t perDay = static_cast<std::size_t>(1440 / c.BlockMinutes);
        ASSERT_EQ(frame.size(), 1 + 2 * perDay) << c.Name;
        for (std::size_t k = 0; k < c.Conditions.size(); ++k) {
            // Blocks listed past a day's end continue on the next day.
            const auto& row = frame[1 + k];
            EXPECT_EQ(row[1], c.Conditions[k]) << c.Name << " block " << k + 1;
            const bool sd = std::string(c.Conditions[k]) == "SD";
            // The expected allowance is 60 for the first half of a day's rows and 20 for the rest,
            // and 60 for a single row; only SD blocks show it and the 12-minute control window,
            // while other blocks show 100 and NA.
            const float allowance = k % perDay < perDay / 2 || perDay == 1 ? 60.0f : 20.0f;
            EXPECT_EQ(row[4], sd ? (allowance == 60.0f ? "60" : "20") : "100") << c.Name << " block " << k + 1;
            EXPECT_EQ(row[5], sd ? "12 min" : "NA") << c.Name << " block " << k + 1;
        }
    }
}

// The grid is one heading row followed by one row per subject; columns 3 to 5 come from that
// subject's stimulation data.
TEST(ProtocolCommands, DigitalOutCellsStandUnderTheirHeadings) {
    TRecordingConfig config;
    config.SubjectCount = 2;
    auto subjects = BuildSubjects(config);
    TManualClock clock;
    test::TPatternBoard board(clock);
    TSeededRandom random(1);
    TRelayPanel relay(board, random);
    std::vector<TStimulationData> stim(2);
    // Only Subject2's data is set, so a shifted row or column cannot match "75", "4", "3".
    stim[1].CurrentEvent.Second = 75;
    stim[1].Header.OnEventCount = 4;
    stim[1].Header.OffEventCount = 3;
    TProtocolSettings p;
    TProtocolCommands commands(p, config, subjects, relay, stim);
    ASSERT_TRUE(commands.Choose(TProtocolType::NREMSStim));
    const auto grid = commands.DigitalOutGrid();
    ASSERT_EQ(grid.size(), 3u);
    const std::vector<std::string> headings = {"Seconds", "Pulse On", "Pulse Off"};
    EXPECT_EQ(std::vector<std::string>(grid[0].begin() + 3, grid[0].begin() + 6), headings);
    EXPECT_EQ(std::vector<std::string>(grid[1].begin() + 3, grid[1].begin() + 6), (std::vector<std::string>{"0", "0", "0"}));
    EXPECT_EQ(std::vector<std::string>(grid[2].begin() + 3, grid[2].begin() + 6), (std::vector<std::string>{"75", "4", "3"}));
}

TEST(ProtocolCommands, ChoicesResetLabelsAndFrames) {
    TRecordingConfig config;
    config.SubjectCount = 4;
    config.LengthDays = 2;
    config.LengthHours = 5;
    auto subjects = BuildSubjects(config);
    TManualClock clock;
    test::TPatternBoard board(clock);
    TSeededRandom random(1);
    TRelayPanel relay(board, random);
    std::vector<TStimulationData> stim(4);
    TProtocolSettings p;
    TProtocolCommands commands(p, config, subjects, relay, stim);
    // The motor state is changed before RSD is chosen, so the reset that Choose performs shows as
    // 0 rotations and direction 1.
    subjects[2].RotationsSinceTurn = 5;
    subjects[2].MotorDirection = -1;
    ASSERT_TRUE(commands.Choose(TProtocolType::RSD));
    EXPECT_EQ(config.SDMode, 2);
    // RSD switches the relay panel to SD triggering.
    EXPECT_EQ(relay.Mode, TRelayMode::SDTrigger);
    EXPECT_EQ(subjects[2].RotationsSinceTurn, 0);
    EXPECT_EQ(subjects[2].MotorDirection, 1);
    EXPECT_EQ(subjects[3].Info.Reserved504, 16);
    ASSERT_TRUE(commands.Choose(TProtocolType::Fragmentation));
    EXPECT_EQ(config.SDMode, 2);  // left as it was
    const auto frame = commands.StateHistoryFrame();
    // With the defaults, rows 1, 13 and 25 begin days 1, 2 and 3: Baseline, then SD at 60 % with a
    // 12-minute window, then Recovery.
    ASSERT_EQ(frame.size(), 1u + 3 * 12);  // 2 days 5 hours: 3 days of 12 blocks
    EXPECT_EQ(frame[0][9], "MotorOn");
    EXPECT_EQ(frame[1][1], "Baseline");
    EXPECT_EQ(frame[13][1], "SD");
    EXPECT_EQ(frame[13][4], "60");
    EXPECT_EQ(frame[13][5], "12 min");
    EXPECT_EQ(frame[25][1], "Recovery");
    EXPECT_EQ(frame[25][5], "NA");
    // A REM stimulation turns stimulation on, sets the label, writes the stimulation type into
    // each subject's stimulation header and raises the record's stimulation flag.
    ASSERT_TRUE(commands.Choose(TProtocolType::REMSStim));
    EXPECT_TRUE(commands.StimulationOn);
    EXPECT_EQ(commands.StimulationTypeLabel(), "Stimulation Type: On during REM Sleep");
    EXPECT_EQ(stim[3].Header.StimulationType2, 3);
    EXPECT_EQ(subjects[3].Info.StimulationFlag, 1);
    // ApplyDigitalOut writes the output mode and timeout into the stimulation headers.
    commands.ApplyDigitalOut(board);
    EXPECT_EQ(stim[0].Header.DOMode, 2);
    EXPECT_EQ(stim[0].Header.TimeOut, 2);
    const auto grid = commands.DigitalOutGrid();
    ASSERT_EQ(grid.size(), 5u);
    EXPECT_EQ(grid[2][1], "Subject2");
    EXPECT_EQ(grid[2][2], "1");
    // No SD turns stimulation off and puts the relay panel back in manual test.
    ASSERT_TRUE(commands.Choose(TProtocolType::NoSD));
    EXPECT_EQ(config.SDMode, 0);
    EXPECT_FALSE(commands.StimulationOn);
    EXPECT_EQ(relay.Mode, TRelayMode::ManualTest);
    // A bad cell: the choice is refused and nothing is written.
    ASSERT_TRUE(commands.Choose(TProtocolType::TSD));
    // Partner 1 makes Subject2 its own partner; a write of this bad cell would record 1, so the 0
    // set here must stay.
    p.Pairs[1].Partner = 1;
    subjects[1].Info.PairedSubject = 0;
    EXPECT_FALSE(commands.Choose(TProtocolType::TSD));
    EXPECT_EQ(subjects[1].Info.PairedSubject, 0);
}

// What the protocol window names as entered but not applied: each edited
// group compared with the protocol in force, in words (texts worked by hand).
TEST(ProtocolSettings, ChangesFromNamesEditedGroupsOnly) {
    // Timing, Pairs and Allowance say which groups were edited, and only those are compared; the
    // names of the differing parts are joined with "; ".
    struct TCase {
        const char* Name;
        void (*Edit)(TProtocolSettings& shown, TProtocolSettings& applied);
        bool Timing, Pairs, Allowance;
        std::string Changes;
    };
    const TCase cases[] = {
        {"nothing differs", [](TProtocolSettings&, TProtocolSettings&) {}, true, true, true, ""},
        {"control window", [](TProtocolSettings& s, TProtocolSettings&) { s.ControlWindowMinutes = 20; }, true, true, true,
         "the control window"},
        {"control window, timing not edited", [](TProtocolSettings& s, TProtocolSettings&) { s.ControlWindowMinutes = 20; },
         false, true, true, ""},
        {"allowance mode", [](TProtocolSettings& s, TProtocolSettings&) { s.AllowanceMode = 2; }, true, false, false,
         "\"% of Time\" or \"% of Baseline\""},
        {"both timing controls",
         [](TProtocolSettings& s, TProtocolSettings&) { s.ControlWindowMinutes = 6; s.AllowanceMode = 2; }, true, false,
         false, "the control window; \"% of Time\" or \"% of Baseline\""},
        {"roles of the first pair swapped",
         [](TProtocolSettings& s, TProtocolSettings&) { s.Pairs[0].Role = 0; s.Pairs[1].Role = 1; }, false, true, false,
         "the pairing of Rat A, Rat B"},
        {"third subject given a partner", [](TProtocolSettings& s, TProtocolSettings&) { s.Pairs[2].Partner = 0; }, false,
         true, false, "the pairing of Rat C"},
        {"pairs not edited", [](TProtocolSettings& s, TProtocolSettings&) { s.Pairs[2].Partner = 0; }, true, false, true,
         ""},
        {"a subject the applied protocol has no row for",
         [](TProtocolSettings&, TProtocolSettings& a) { a.Pairs.resize(2); }, false, true, false, "the pairing of Rat C"},
        {"first and last block",
         [](TProtocolSettings& s, TProtocolSettings&) { s.Allowance[0].Percent = 50; s.Allowance[11].Percent = 25; },
         false, false, true, "the % of time to sleep of block 1, 12"},
        {"allowance not edited", [](TProtocolSettings& s, TProtocolSettings&) { s.Allowance[0].Percent = 50; }, true, true,
         false, ""},
        {"a block the applied protocol has no row for",
         [](TProtocolSettings&, TProtocolSettings& a) { a.Allowance.resize(10); }, false, false, true,
         "the % of time to sleep of block 11, 12"},
        {"everything",
         [](TProtocolSettings& s, TProtocolSettings&) {
             s.ControlWindowMinutes = 20;
             s.AllowanceMode = 2;
             // Removing Subject2's partner is named as a change to Rat B's pairing alone.
             s.Pairs[1].Partner = kNoPartner;
             s.Allowance[5].Percent = 61;
         },
         true, true, true,
         "the control window; \"% of Time\" or \"% of Baseline\"; the pairing of Rat B; the % of time to sleep of "
         "block 6"},
    };
    // ChangesFrom names subjects by Info.SubjectName, so the pairing texts read Rat A to Rat C.
    TRig rig(3);
    const char* names[] = {"Rat A", "Rat B", "Rat C"};
    for (int i = 0; i < 3; ++i) rig.Subjects[i].Info.SubjectName = names[i];
    for (const TCase& t : cases) {
        // Shown starts as a copy of applied, and each case edits one side; a row that applied
        // lacks counts as changed, so resizing it to 10 rows names blocks 11 and 12.
        TProtocolSettings applied = Tsd(3);
        TProtocolSettings shown = applied;
        t.Edit(shown, applied);
        EXPECT_EQ(shown.ChangesFrom(applied, rig.Subjects, t.Timing, t.Pairs, t.Allowance), t.Changes) << t.Name;
    }
}

}  // namespace
}  // namespace korvalin
