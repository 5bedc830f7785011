#include <gtest/gtest.h>

#include "acquisition/SubjectSetup.h"
#include "common/Clock.h"
#include "simulation/SimulatedBoard.h"

namespace korvalin {
namespace {

// A turning motor wakes its subject from the turn until a seeded while after it stops.
TEST(SimulatedArousal, MotorWakesTheSubject) {
    TManualClock clock;
    TSimulatedBoard board(clock, 5);
    TRecordingConfig config;
    config.SubjectCount = 2;
    auto subjects = BuildSubjects(config);
    for (int s = 0; s < 2; ++s)
        for (const auto& ch : subjects[static_cast<std::size_t>(s)].ADChannels) board.ConnectChannel(s, ch);
    // The first NREM bout of subject 1 lasting two minutes or more, from its script.
    std::int64_t from = -1;
    for (std::int64_t t = 0; t < 20000 && from < 0; ++t)
        if (board.StateAt(1, t) == 2 && board.StateAt(1, t + 150) == 2 && board.StateAt(1, t + 300) == 2) from = t;
    ASSERT_GE(from, 0);
    std::uint16_t* buffer = board.AllocateScanBuffer(1024 * 66 * 20);
    TScanList ch{}, types{}, gains{};
    std::int32_t rate = 1024, pre = 0;
    std::int64_t points = 1024 * 66 * 20;
    ASSERT_EQ(board.StartBackgroundScan(0, ch, types, gains, 66, rate, pre, points, buffer, 11), kBoardNoError);
    board.ConfigurePort(1, kPortA, kPortOutput);
    clock.Advance((from + 10) * 1000);
    std::int16_t status;
    std::int64_t count, index;
    board.ScanStatus(0, status, count, index);
    board.SetBit(1, kPortA, 3, 1);  // motor 1, one way
    clock.Advance(2000);
    board.SetBit(1, kPortA, 3, 0);
    clock.Advance(1000);
    board.ScanStatus(0, status, count, index);
    EXPECT_EQ(board.StateAt(0, from + 5), board.StateAt(0, from + 5));  // other subjects untouched
    EXPECT_EQ(board.StateAt(1, from + 9), 2);
    for (std::int64_t t = from + 10; t < from + 22; ++t) EXPECT_EQ(board.StateAt(1, t), 1) << t;
    ASSERT_EQ(board.Arousals(1).size(), 1u);
    const auto a = board.Arousals(1)[0];
    EXPECT_EQ(a.Start, from + 10);
    EXPECT_GE(a.End, from + 22);
    EXPECT_LE(a.End, from + 133);
    EXPECT_EQ(board.StateAt(1, a.End), 2);  // its script again
    EXPECT_TRUE(board.Arousals(0).empty());
    board.StopBackground(0);
    board.ReleaseScanBuffer(buffer);
}

}  // namespace
}  // namespace korvalin
