// The protocol in force and the subject set: default pairs for every count
// (the last of an odd count has no partner, and the window says what that
// means), kept pairs whose partner was deleted, a new subject set taking the
// protocol, the protocol locked under a running recording, the control
// window's "NA" from an allowance of exactly 100 %, and the relay start
// following the Auto Run tab's choice rather than the schedule's stored mode.
#include <gtest/gtest.h>

#include <cmath>

#include "../acquisition/PatternBoard.h"
#include "../common/TempDir.h"
#include "acquisition/SubjectSetup.h"
#include "common/Clock.h"
#include "deprivation/HistoryCondition.h"
#include "deprivation/OnlineControl.h"
#include "deprivation/ProtocolCommands.h"
#include "deprivation/ProtocolFile.h"
#include "deprivation/ProtocolSettings.h"
#include "deprivation/RelayPanel.h"
#include "recording/ConfigurationFile.h"

namespace korvalin {
namespace {

struct TSet {
    TRecordingConfig Config;
    std::vector<TFileConfig> Subjects;
    TManualClock Clock{EncodeDate(2026, 12, 12) + EncodeTime(10, 0, 0)};
    test::TPatternBoard Board{Clock};
    TSeededRandom Random{1};
    TRelayPanel Relay{Board, Random};
    std::vector<TStimulationData> Stimulation;
    TProtocolSettings Protocol;
    TProtocolCommands Commands{Protocol, Config, Subjects, Relay, Stimulation};
    explicit TSet(int n) { Resize(n); }
    // As "Set n" rebuilds the subjects: n new default subjects.
    void Resize(int n) {
        Config.SubjectCount = n;
        Subjects = BuildSubjects(Config);
        Stimulation = std::vector<TStimulationData>(static_cast<std::size_t>(n));
    }
};

TEST(SubjectSetProtocol, DefaultPairsNeverNameAMissingSubject) {
    // Worked by hand: 1 SD with 2, 3 SD with 4, ...; the last of an odd count
    // is an SD animal with no partner (-1).
    struct TCase {
        int N;
        std::vector<int> Roles, Partners;
    };
    const TCase cases[] = {
        {1, {1}, {-1}},
        {2, {1, 0}, {1, 0}},
        {3, {1, 0, 1}, {1, 0, -1}},
        {5, {1, 0, 1, 0, 1}, {1, 0, 3, 2, -1}},
        {8, {1, 0, 1, 0, 1, 0, 1, 0}, {1, 0, 3, 2, 5, 4, 7, 6}},
    };
    for (const TCase& c : cases) {
        TSet set(c.N);
        set.Protocol.Type = TProtocolType::TSD;
        set.Protocol.RefreshPairs(c.N);
        ASSERT_TRUE(set.Protocol.Validate(c.N)) << c.N;
        ASSERT_TRUE(set.Protocol.Update(set.Config, set.Subjects)) << c.N;
        for (int i = 0; i < c.N; ++i) {
            EXPECT_EQ(set.Subjects[static_cast<std::size_t>(i)].Info.SDRole, c.Roles[static_cast<std::size_t>(i)]) << c.N << "/" << i;
            EXPECT_EQ(set.Subjects[static_cast<std::size_t>(i)].Info.PairedSubject, c.Partners[static_cast<std::size_t>(i)])
                << c.N << "/" << i;
        }
        EXPECT_EQ(set.Config.SDMode, 1) << c.N;
    }
}

TEST(SubjectSetProtocol, AKeptPairWhoseSubjectWasDeletedHasNoPartner) {
    TProtocolSettings p;
    p.Type = TProtocolType::TSD;
    p.DefaultPairs = false;
    p.RefreshPairs(4);
    p.Pairs = {{1, 3}, {1, 2}, {0, 1}, {0, 0}};  // 1 with 4, 2 with 3
    p.SizeSubjects(3);                          // subject 4 deleted
    ASSERT_EQ(p.Pairs.size(), 3u);
    EXPECT_EQ(p.Pairs[0].Partner, kNoPartner);
    EXPECT_EQ(p.Pairs[1].Partner, 2);
    EXPECT_EQ(p.Pairs[2].Partner, 1);
    EXPECT_TRUE(p.Validate(3));
}

TEST(SubjectSetProtocol, ASavedConfigurationKeepsItsUnpairedSubject) {
    // Subject 1 deprived alone, 2 deprived with 3 as its control.
    TSet set(3);
    set.Protocol.Type = TProtocolType::TSD;
    set.Protocol.DefaultPairs = false;
    set.Protocol.SizeSubjects(3);
    set.Protocol.Pairs = {{1, kNoPartner}, {1, 2}, {0, 1}};
    ASSERT_TRUE(set.Protocol.Update(set.Config, set.Subjects));
    test::TTempDir dir;
    const std::string path = dir.File("three.cfg");
    ASSERT_TRUE(SaveConfiguration(path, set.Config, set.Subjects));
    TRecordingConfig config;
    std::vector<TFileConfig> subjects;
    ASSERT_TRUE(LoadConfiguration(path, config, subjects));
    EXPECT_EQ(subjects[0].Info.PairedSubject, kNoPartner);
    TProtocolFile loaded;
    ASSERT_TRUE(ReadProtocol(path, config, subjects, loaded));
    EXPECT_FALSE(loaded.Settings.DefaultPairs);
    const int roles[] = {1, 1, 0}, partners[] = {kNoPartner, 2, 1};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(loaded.Settings.Pairs[i].Role, roles[i]) << i;
        EXPECT_EQ(loaded.Settings.Pairs[i].Partner, partners[i]) << i;
    }
}

TEST(SubjectSetProtocol, TheNoteSaysWhatBecomesOfAnUnpairedSubject) {
    TSet set(3);
    TProtocolSettings& p = set.Protocol;
    p.RefreshPairs(3);
    EXPECT_EQ(p.UnpairedNote(set.Subjects), "");  // no deprivation chosen
    p.Type = TProtocolType::RSD;
    EXPECT_EQ(p.UnpairedNote(set.Subjects),
              "Subject3 has no partner: it is deprived as an SD animal, and no control follows its rotations.");
    p.Pairs[2].Role = 0;
    p.Pairs[0] = {1, kNoPartner};
    EXPECT_EQ(p.UnpairedNote(set.Subjects),
              "Subject1 has no partner: it is deprived as an SD animal, and no control follows its rotations.\n"
              "Subject3 has no partner: as a control with no SD animal to follow, it is never rotated.");
    p.RefreshPairs(4);
    set.Resize(4);
    EXPECT_EQ(p.UnpairedNote(set.Subjects), "");
}

// The relay board drives eight motors: a window that shows nine or more
// subjects under TSD or RSD says which are never rotated, and does not call
// an unpaired subject past the eighth deprived.
TEST(SubjectSetProtocol, TheNoteNamesTheSubjectsWithoutAMotor) {
    struct TCase {
        int N;
        TProtocolType Type;
        const char* Note;
    };
    const TCase cases[] = {
        {8, TProtocolType::TSD, ""},
        {9, TProtocolType::TSD,
         "Subject9 has no partner.\nMotors exist for subjects 1 to 8 only: subject 9 is not rotated."},
        {10, TProtocolType::RSD, "Motors exist for subjects 1 to 8 only: subjects 9 to 10 are not rotated."},
        {32, TProtocolType::TSD, "Motors exist for subjects 1 to 8 only: subjects 9 to 32 are not rotated."},
        {9, TProtocolType::NoSD, ""},
        {16, TProtocolType::NREMSStim, ""},
    };
    for (const TCase& c : cases) {
        TSet set(c.N);
        set.Protocol.RefreshPairs(c.N);
        set.Protocol.Type = c.Type;
        EXPECT_EQ(set.Protocol.UnpairedNote(set.Subjects), c.Note) << c.N;
    }
    EXPECT_EQ(TProtocolSettings::MotorlessNote(8), "");
    EXPECT_EQ(TProtocolSettings::MotorlessNote(9), "Motors exist for subjects 1 to 8 only: subject 9 is not rotated.");
}

TEST(SubjectSetProtocol, ANewSubjectSetTakesTheProtocolInForce) {
    TSet set(4);
    TProtocolSettings& p = set.Protocol;
    ASSERT_TRUE(p.SetBlockMinutes(60));
    p.ControlWindowMinutes = 60;
    for (auto& row : p.Allowance) row.Percent = 0;
    p.LatencyDay = 0;
    p.DurationDay = 0;
    p.DurationMinute = 5;
    ASSERT_TRUE(set.Commands.Choose(TProtocolType::TSD));
    // "Set 8": eight new subjects, as a new set-up builds them.
    set.Resize(8);
    EXPECT_EQ(set.Subjects[0].Info.SDBlockSeconds, 7200);  // not yet: the defaults of a new subject
    ASSERT_TRUE(set.Commands.ApplyToNewSubjects());
    EXPECT_EQ(set.Config.SDMode, 1);
    for (int i = 0; i < 8; ++i) {
        const TFileConfig& s = set.Subjects[static_cast<std::size_t>(i)];
        EXPECT_EQ(s.Info.SDRole, i % 2 == 0 ? 1 : 0) << i;
        EXPECT_EQ(s.Info.PairedSubject, i % 2 == 0 ? i + 1 : i - 1) << i;
        EXPECT_EQ(s.Info.SDBlockSeconds, 3600) << i;
        EXPECT_EQ(s.Info.ControlWindowSeconds, 3600) << i;
        EXPECT_EQ(s.SDWindowStart, 0) << i;
        EXPECT_EQ(s.SDWindowSeconds, 300) << i;
        EXPECT_EQ(s.Info.SleepAllowanceMode, 1) << i;
        for (int b = 0; b < 24; ++b) EXPECT_EQ(s.Info.SleepAllowance[static_cast<std::size_t>(b)], 0.0f) << i << "/" << b;
        EXPECT_EQ(s.Info.Reserved504, 16) << i;
        EXPECT_EQ(s.Info.StimulationFlag, 0) << i;
    }
    // Stimulation in force reaches new subjects too.
    ASSERT_TRUE(set.Commands.Choose(TProtocolType::REMSStim));
    set.Resize(3);
    ASSERT_TRUE(set.Commands.ApplyToNewSubjects());
    EXPECT_EQ(set.Config.SDMode, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(set.Subjects[static_cast<std::size_t>(i)].Info.StimulationFlag, 1) << i;
        EXPECT_EQ(set.Stimulation[static_cast<std::size_t>(i)].Header.StimulationType, 3) << i;
    }
    EXPECT_TRUE(set.Commands.StimulationOn);
}

TEST(SubjectSetProtocol, NothingSwitchesTheProtocolUnderARun) {
    TSet set(4);
    ASSERT_TRUE(set.Commands.Choose(TProtocolType::TSD));
    set.Protocol.Recording = true;  // as the run's preparation sets it
    for (TProtocolType t : {TProtocolType::NoSD, TProtocolType::RSD, TProtocolType::NREMSStim, TProtocolType::Fragmentation,
                            TProtocolType::TSD}) {
        const TResult r = set.Commands.Choose(t);
        EXPECT_FALSE(r) << static_cast<int>(t);
        EXPECT_EQ(r.Message, "The protocol cannot change while recording.");
        EXPECT_EQ(set.Protocol.Type, TProtocolType::TSD);
        EXPECT_EQ(set.Config.SDMode, 1);
        EXPECT_EQ(set.Relay.Mode, TRelayMode::SDTrigger);
        EXPECT_FALSE(set.Commands.StimulationOn);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(set.Subjects[i].Info.StimulationFlag, 0);
    }
    // "OK" with another choice gathered is refused as well; the same choice is not.
    TProtocolSettings other = set.Protocol;
    other.Type = TProtocolType::NREMSStim;
    EXPECT_FALSE(other.Update(set.Config, set.Subjects));
    other.Type = TProtocolType::NoSD;
    EXPECT_FALSE(other.Update(set.Config, set.Subjects));
    EXPECT_EQ(set.Config.SDMode, 1);
    EXPECT_TRUE(set.Protocol.Update(set.Config, set.Subjects));
    set.Protocol.Recording = false;  // stopped
    EXPECT_TRUE(set.Commands.Choose(TProtocolType::NoSD));
    EXPECT_EQ(set.Config.SDMode, 0);
}

TEST(SubjectSetProtocol, TheControlWindowReadsNAFromAHundredPercent) {
    // "NA" when the allowance is 100 or more, the control window otherwise.
    struct TCase {
        float Allowance;
        const char* ControlWindow;
    };
    const TCase cases[] = {{0.0f, "12 min"}, {99.9f, "12 min"}, {99.99f, "12 min"}, {100.0f, "NA"}};
    for (const TCase& c : cases) {
        TSet set(2);
        set.Config.LengthDays = 1;
        set.Protocol.LatencyDay = 0;
        for (auto& row : set.Protocol.Allowance) row.Percent = c.Allowance;
        ASSERT_TRUE(set.Commands.Choose(TProtocolType::TSD));
        const THistoryConditionCells cells = HistoryConditionCells(set.Subjects[0], 0, 0);
        EXPECT_EQ(cells.Condition, "SD") << c.Allowance;
        EXPECT_EQ(cells.ControlWindow, c.ControlWindow) << c.Allowance;
        const auto frame = set.Commands.StateHistoryFrame();
        ASSERT_EQ(frame.size(), 13u) << c.Allowance;  // one day of 12 blocks
        EXPECT_EQ(frame[1][5], c.ControlWindow) << c.Allowance;
    }
}

struct TFixedRandom : IRandomSource {
    int Next = 0;
    int Random(int) override { return Next++; }
};

TEST(SubjectSetProtocol, TheRelayStartFollowsTheTabsChoiceNotTheStoredMode) {
    // The schedule was applied with one start choice; the Auto Run tab shows
    // another at Run. Run at 10:00:00.600, steps every 992 ms; the schedule's
    // start 5 s after 10:00:00 is first met at step 5.
    struct TCase {
        TStartMode Stored, Tab;
        int StartOffsetSeconds;
        int StartsAtStep;  // -1: not within 40 steps
    };
    const TCase cases[] = {
        {TStartMode::Synchronized, TStartMode::Instant, 5, 0},
        {TStartMode::Cascade, TStartMode::Instant, -3600, 0},
        {TStartMode::Instant, TStartMode::Synchronized, 5, 5},
        {TStartMode::Instant, TStartMode::Cascade, -1, -1},
    };
    for (const TCase& k : cases) {
        TManualClock clock{EncodeDate(2026, 12, 12) + EncodeTime(10, 0, 0)};
        test::TPatternBoard board{clock};
        TFixedRandom random;
        TRelayPanel panel{board, random};
        TScheduleControls c;
        c.StartMode = k.Stored;
        const double start = EncodeDate(2026, 12, 12) + EncodeTime(10, 0, 0) + k.StartOffsetSeconds / 86400.0;
        c.StartDate = std::floor(start);
        c.StartTime = start - std::floor(start);
        c.DurationDays = 1;
        c.Steady = false;
        c.OnSeconds = 2;
        c.OffSeconds = 2;
        c.DirLeft = true;
        c.DirSemiRandom = false;
        ASSERT_TRUE(panel.ApplySettings(c, 0));
        ASSERT_EQ(panel.MotorSchedules[0].StartMode, k.Stored);
        panel.StartChoice = k.Tab;
        panel.Mode = TRelayMode::AutoRun;
        clock.Advance(600);
        panel.Run(clock.NowDateTime());
        int startedAt = panel.MotorSchedules[0].Started ? 0 : -1;
        for (int step = 1; step <= 40 && startedAt < 0; ++step) {
            clock.Advance(TRelayPanel::kStepMs);
            panel.AutoRunStep(clock.NowDateTime());
            if (panel.MotorSchedules[0].Started) startedAt = step;
        }
        EXPECT_EQ(startedAt, k.StartsAtStep) << static_cast<int>(k.Stored) << " stored, " << static_cast<int>(k.Tab) << " shown";
    }
}

}  // namespace
}  // namespace korvalin
