// What the protocol writes into the subjects, and so into a recording's
// header: the roles and partners a run can carry out (the relay board has
// motors for subjects 1 to 8), and nothing of an earlier protocol when the
// run deprives no one.
#include <gtest/gtest.h>

#include "acquisition/SubjectSetup.h"
#include "deprivation/ProtocolSettings.h"

namespace korvalin {
namespace {

struct TRig {
    TRecordingConfig Config;
    std::vector<TFileConfig> Subjects;
    explicit TRig(int n) {
        Config.SubjectCount = n;
        Config.LengthDays = 1;
        Subjects = BuildSubjects(Config);
    }
};

TProtocolSettings Tsd(int n) {
    TProtocolSettings p;
    p.Type = TProtocolType::TSD;
    p.RefreshPairs(n);
    p.SizeSubjects(n);
    p.LatencyDay = 0, p.DurationDay = 1, p.DurationHour = 0;
    for (auto& a : p.Allowance) a.Percent = 10;
    return p;
}

// Twelve subjects; Subject2 (a control) paired with Subject11 by hand.
TEST(ProtocolRecorded, SubjectsWithoutAMotorAreRecordedUndeprived) {
    TRig rig(12);
    TProtocolSettings p = Tsd(12);
    p.Pairs[1] = {0, 10};
    p.Pairs[10] = {1, 1};
    ASSERT_TRUE(p.Update(rig.Config, rig.Subjects));
    //                      1  2   3  4  5  6  7  8   9  10  11  12
    const int roles[] = {1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0};
    const int partners[] = {1, -1, 3, 2, 5, 4, 7, 6, -1, -1, -1, -1};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(rig.Subjects[static_cast<std::size_t>(i)].Info.SDRole, roles[i]) << "Subject" << i + 1;
        EXPECT_EQ(rig.Subjects[static_cast<std::size_t>(i)].Info.PairedSubject, partners[i]) << "Subject" << i + 1;
    }
    // The pair table itself keeps what the user entered.
    EXPECT_EQ(p.Pairs[1].Partner, 10);
    EXPECT_EQ(p.Pairs[8].Role, 1);
    EXPECT_EQ(p.UnpairedNote(rig.Subjects),
              "Subject2 is paired with Subject11, which has no motor: as a control with no SD animal to follow, it is "
              "never rotated.\nMotors exist for subjects 1 to 8 only: subjects 9 to 12 are not rotated.");
}

// After TSD, each other choice: "No SD" and the stimulations record no
// role, partner, allowance or score byte (the record defaults), "No SD" no
// window either; "Fragmentation" keeps the deprivation it runs with.
TEST(ProtocolRecorded, ARunWithoutDeprivationRecordsNoneOfAnEarlierOne) {
    struct TCase {
        TProtocolType Type;
        bool Deprivation;  // roles, pairs and allowances kept
        bool Window;
    };
    const TCase cases[] = {{TProtocolType::NoSD, false, false},
                           {TProtocolType::WakeStim, false, true},
                           {TProtocolType::SleepStim, false, true},
                           {TProtocolType::Fragmentation, true, true}};
    const TFileConfig defaults;
    for (const auto& c : cases) {
        TRig rig(4);
        TProtocolSettings p = Tsd(4);
        ASSERT_TRUE(p.Update(rig.Config, rig.Subjects));
        ASSERT_EQ(rig.Subjects[0].Info.SDRole, 1);
        ASSERT_EQ(rig.Subjects[0].Info.SDEndSecond, 86400);
        p.Type = c.Type;
        ASSERT_TRUE(p.Update(rig.Config, rig.Subjects));
        for (int i = 0; i < 4; ++i) {
            const TFileConfig& s = rig.Subjects[static_cast<std::size_t>(i)];
            SCOPED_TRACE("type " + std::to_string(static_cast<int>(c.Type)) + ", Subject" + std::to_string(i + 1));
            EXPECT_EQ(s.Info.SDRole, c.Deprivation ? (i + 1) % 2 : defaults.Info.SDRole);
            EXPECT_EQ(s.Info.PairedSubject, c.Deprivation ? (i % 2 == 0 ? i + 1 : i - 1) : defaults.Info.PairedSubject);
            EXPECT_EQ(s.Info.ScoreByteFlag, c.Deprivation ? 1 : 0);
            EXPECT_EQ(s.Info.SleepAllowanceMode, c.Deprivation ? 1 : 0);
            EXPECT_FLOAT_EQ(s.Info.SleepAllowance[0], c.Deprivation ? 10.0f : 0.0f);
            EXPECT_EQ(s.Info.SDStartSecond, 0);
            EXPECT_EQ(s.Info.SDEndSecond, c.Window ? 86400 : 0);
            EXPECT_EQ(s.SDWindowSeconds, c.Window ? 86400 : 0);
        }
        EXPECT_EQ(rig.Config.SDDurationDays, c.Window ? 1 : 0);
        EXPECT_EQ(rig.Config.SDMode, c.Type == TProtocolType::Fragmentation ? 1 : 0);
    }
}

}  // namespace
}  // namespace korvalin
