#include <gtest/gtest.h>

#include <vector>

#include "acquisition/SubjectSetup.h"
#include "common/Clock.h"
#include "simulation/SimulatedBoard.h"

namespace korvalin {
namespace {

// A turning motor wakes its subject from the turn until a seeded while after it stops.
TEST(SimulatedArousal, MotorWakesTheSubject) {
    TManualClock clock;
    TSimulatedBoard board(clock, 7);  // a seed whose subject 0 sleeps early while subject 1 is turned
    TRecordingConfig config;
    config.SubjectCount = 2;
    auto subjects = BuildSubjects(config);
    for (int s = 0; s < 2; ++s)
        for (const auto& ch : subjects[static_cast<std::size_t>(s)].ADChannels) board.ConnectChannel(s, ch);
    // The first NREM bout of subject 1 lasting five minutes or more, from its
    // script, while subject 0 sleeps too.
    auto asleep = [&](int subject, std::int64_t a, std::int64_t b) {
        for (std::int64_t t = a; t < b; ++t)
            if (board.StateAt(subject, t) == 1) return false;
        return true;
    };
    std::int64_t from = -1;
    for (std::int64_t t = 0, bout = 0; t < 20000 && from < 0; ++t) {
        if (board.StateAt(1, t) != 2) {
            bout = t + 1;  // the NREM bout begins after t at the earliest
            continue;
        }
        if (t - bout >= 300 && asleep(0, t - 300 + 10, t - 300 + 22)) from = t - 300;
    }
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
    // The other subject's states around the turn, before the motor runs.
    auto othersAround = [&] {
        std::vector<int> states;
        for (std::int64_t t = from; t < from + 300; ++t) states.push_back(board.StateAt(0, t));
        return states;
    };
    const std::vector<int> before = othersAround();
    // Subject 0 sleeps while subject 1 is woken: a wake of the wrong subject would show.
    ASSERT_TRUE(asleep(0, from + 10, from + 22));
    board.SetBit(1, kPortA, 3, 1);  // motor 1, one way
    clock.Advance(2000);
    board.SetBit(1, kPortA, 3, 0);
    clock.Advance(1000);
    board.ScanStatus(0, status, count, index);
    EXPECT_EQ(othersAround(), before);  // other subjects untouched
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
