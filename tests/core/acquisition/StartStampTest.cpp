// Every recording carries the moment it started: scheduled starts keep
// their schedule, the others are stamped when the subject starts recording,
// in memory and in the file's header.
#include <gtest/gtest.h>

#include "EngineRig.h"

using namespace korvalin;
using namespace korvalin::test;

namespace {

struct TStampCase {
    const char* Name;
    TTimingMode Timing;
    bool Scheduled;          // the subject has a start date and time
    std::int64_t OnAfterMs;  // "On" pressed this long after Run (NoTiming)
    int Hour, Minute, Second;  // the start the file must carry
};

}  // namespace

TEST(StartStamp, EveryTimingModeLeavesTheStartInTheFile) {
    const TStampCase cases[] = {
        {"instant", TTimingMode::Instant, false, 0, 9, 59, 50},
        {"manual On", TTimingMode::NoTiming, false, 2000, 9, 59, 52},
        {"synchronized", TTimingMode::Synchronized, true, 0, 10, 0, 0},
        {"cascade", TTimingMode::Cascade, true, 0, 10, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TEngineRig rig(1, 30, 10);
        rig.Settings.Timing = c.Timing;
        if (c.Scheduled) {
            rig.Subjects[0].Info.StartDate = EncodeDate(2026, 12, 12);
            rig.Subjects[0].Info.StartTime = EncodeTime(10, 0, 0);
        }
        ASSERT_TRUE(rig.Engine->StartRecording(rig.Settings).Ok);
        if (c.OnAfterMs > 0) {
            rig.RunFor(c.OnAfterMs);
            rig.Engine->StartSubject(0);
        }
        rig.RunFor(45000);
        EXPECT_EQ(rig.Engine->Phase(0), TSubjectPhase::Finished);
        TRecordingConfig config;
        TFileConfig file;
        ASSERT_TRUE(OpenRecording(rig.Dir.File("Subject1.ODF"), config, file).Ok);
        EXPECT_EQ(file.Info.BlockCount, 3);
        EXPECT_DOUBLE_EQ(file.Info.StartDate, EncodeDate(2026, 12, 12));
        EXPECT_EQ(SecondOfDay(file.Info.StartTime), c.Hour * 3600 + c.Minute * 60 + c.Second);
        rig.Engine->Stop();
    }
}
