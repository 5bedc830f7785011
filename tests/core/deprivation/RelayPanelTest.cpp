#include <gtest/gtest.h>

#include <cmath>

#include "../acquisition/PatternBoard.h"
#include "common/Clock.h"
#include "deprivation/RelayPanel.h"

namespace korvalin {
namespace {

struct TFixedRandom : IRandomSource {
    int Next = 0;
    int Random(int) override { return Next++; }
};

struct TPanelRig {
    TManualClock Clock{EncodeDate(2026, 12, 12) + EncodeTime(10, 0, 0)};
    test::TPatternBoard Board{Clock};
    TFixedRandom Random;
    TRelayPanel Panel{Board, Random};
    // Line state of the relay board, bit n of port 10 counted on.
    std::array<int, 16> Lines() const {
        std::array<int, 16> l{};
        for (const auto& b : Board.Bits)
            if (b.Board == Panel.BoardNumber && b.Bit >= 0 && b.Bit < 16) l[static_cast<std::size_t>(b.Bit)] = b.Value;
        return l;
    }
    void Steps(int n) {
        for (int k = 0; k < n; ++k) {
            Clock.Advance(TRelayPanel::kStepMs);
            Panel.AutoRunStep(Clock.NowDateTime());
        }
    }
};

TEST(RelayPanel, LineMapping) {
    TPanelRig r;
    r.Panel.Construct();
    r.Board.Bits.clear();
    ASSERT_TRUE(r.Panel.MotorOn(3, 1));
    ASSERT_EQ(r.Board.Bits.size(), 2u);
    // The other direction's line is cleared before the new one is set.
    EXPECT_EQ(r.Board.Bits[0].Bit, 7);
    EXPECT_EQ(r.Board.Bits[0].Value, 0);
    EXPECT_EQ(r.Board.Bits[1].Bit, 6);
    EXPECT_EQ(r.Board.Bits[1].Value, 1);
    EXPECT_EQ(r.Board.Bits[1].Board, 1);
    EXPECT_EQ(r.Board.Bits[1].Port, 10);
    r.Board.Bits.clear();
    ASSERT_TRUE(r.Panel.MotorOn(3, 0));  // zero counts as the second direction
    EXPECT_EQ(r.Board.Bits[0].Bit, 6);
    EXPECT_EQ(r.Board.Bits[0].Value, 0);
    EXPECT_EQ(r.Board.Bits[1].Bit, 7);
    EXPECT_EQ(r.Board.Bits[1].Value, 1);
    ASSERT_TRUE(r.Panel.MotorOff(3));
    EXPECT_EQ(r.Lines()[6] + r.Lines()[7], 0);
    r.Board.Bits.clear();
    ASSERT_TRUE(r.Panel.RelayOn(11));  // relay 12
    EXPECT_EQ(r.Board.Bits[0].Bit, 11);
    EXPECT_EQ(r.Board.Bits[0].Port, 10);
    EXPECT_FALSE(r.Panel.MotorOn(8, 1));
    EXPECT_FALSE(r.Panel.RelayOn(16));
    EXPECT_FALSE(r.Panel.RelayOff(-1));
    ASSERT_EQ(r.Board.Bits.size(), 1u);
    r.Panel.StartFromBoard0();
    r.Panel.RelayOff(11);
    EXPECT_EQ(r.Board.Bits.back().Board, 0);
    r.Panel.AllRelaysOff();
    EXPECT_EQ(r.Board.Bits.back().Bit, -1);
    EXPECT_EQ(r.Board.Bits.back().Port, 11);
}

TScheduleControls Pulses() {
    TScheduleControls c;
    c.OnSeconds = 2;
    c.OffSeconds = 2;
    c.DirLeft = true;
    c.DirSemiRandom = false;
    return c;
}

TEST(RelaySchedule, PulsesTwoOnTwoOff) {
    TPanelRig r;
    r.Panel.MotorControl = false;
    r.Panel.Mode = TRelayMode::AutoRun;
    ASSERT_TRUE(r.Panel.ApplySettings(Pulses(), 0));
    r.Panel.Run(r.Clock.NowDateTime());  // the first step switches on
    EXPECT_TRUE(r.Panel.TimerRunning());
    std::vector<int> states{r.Lines()[0]};
    for (int k = 0; k < 8; ++k) {
        r.Steps(1);
        states.push_back(r.Lines()[0]);
    }
    EXPECT_EQ(states, (std::vector<int>{1, 1, 0, 0, 1, 1, 0, 0, 1}));
    EXPECT_EQ(r.Panel.AutoRunTimeLabel, "Motor 1 -- Elapse time: 0 Day 0:0:8  Window Block: 1");
    EXPECT_EQ(r.Panel.DirLabel, "Relay on");
    // Leaving the automatic mode stops the schedule.
    r.Panel.SetMode(TRelayMode::ManualTest);
    EXPECT_FALSE(r.Panel.TimerRunning());
}

TEST(RelaySchedule, OnWindowsAndOffBetweenThem) {
    TPanelRig r;
    r.Panel.MotorControl = false;
    TScheduleControls c;
    c.Steady = true;
    for (int q = 0; q < 12; ++q) c.Latency[q] = 30, c.OnWindow[q] = 60;
    ASSERT_TRUE(r.Panel.ApplySettings(c, 2));
    r.Panel.Run(r.Clock.NowDateTime());
    std::vector<int> minuteOn(240, 0);
    for (int step = 1; step < 240 * 60; ++step) {
        r.Steps(1);
        minuteOn[static_cast<std::size_t>(step / 60)] = r.Lines()[2];
    }
    for (int m = 0; m < 240; ++m) {
        const int inBlock = m % 120;
        EXPECT_EQ(minuteOn[static_cast<std::size_t>(m)], inBlock >= 30 && inBlock < 90 ? 1 : 0) << m;
    }
}

TEST(RelaySchedule, StartsAndEnds) {
    // A synchronised start five seconds ahead is taken at the first step at
    // or after it; one already past never comes.
    TPanelRig r;
    r.Panel.StartChoice = TStartMode::Synchronized;
    TScheduleControls c = Pulses();
    c.StartMode = TStartMode::Synchronized;
    c.StartDate = EncodeDate(2026, 12, 12);
    c.StartTime = EncodeTime(10, 0, 5);
    c.DurationDays = 0;
    c.DurationSeconds = 20;
    ASSERT_TRUE(r.Panel.ApplySettings(c, 0));
    c.StartTime = EncodeTime(9, 0, 0);
    ASSERT_TRUE(r.Panel.ApplySettings(c, 1));
    r.Clock.Advance(600);
    r.Panel.Run(r.Clock.NowDateTime());
    EXPECT_EQ(r.Panel.MotorSchedules[0].Started, 0);
    r.Steps(4);  // 10:00:04.568
    EXPECT_EQ(r.Panel.MotorSchedules[0].Started, 0);
    r.Steps(1);  // 10:00:05.560
    EXPECT_EQ(r.Panel.MotorSchedules[0].Started, 1);
    EXPECT_EQ(r.Lines()[0], 1);  // motor 1 "L"
    r.Steps(40);
    EXPECT_EQ(r.Panel.MotorSchedules[1].Started, 0);
    EXPECT_EQ(r.Lines()[0] + r.Lines()[1], 0);  // held off after its 20 steps
    EXPECT_GE(r.Panel.MotorSchedules[0].Elapsed, 20);
}

TEST(RelaySchedule, StartRuleOfEveryTimingChoice) {
    // Run is pressed at 10:00:00.600 on 2026-12-12; steps follow every 992 ms.
    // Each row: the tab's start choice, the schedule's start (seconds from
    // 10:00:00 that day, or a later day), the step (0 = the one Run makes)
    // at which the schedule starts, -1 for never within 40 steps.
    struct TCase {
        TStartMode Choice;
        int StartOffsetSeconds;
        int StartsAtStep;
    };
    const TCase cases[] = {
        {TStartMode::Instant, 5, 0},            // at once, whatever the time
        {TStartMode::Instant, -3600, 0},
        {TStartMode::Synchronized, 5, 5},       // 10:00:05 is first met at step 5 (10:00:05.560)
        {TStartMode::Synchronized, 0, 0},       // the second of Run itself
        {TStartMode::Synchronized, 20, 20},     // 10:00:20.440 at step 20
        {TStartMode::Synchronized, -1, -1},     // already past at Run: never
        {TStartMode::Synchronized, -21600, -1}, // 04:00 with the clock at 10:00
        {TStartMode::Synchronized, 86400, -1},  // tomorrow: not within the run shown here
        {TStartMode::Cascade, 5, 5},
        {TStartMode::Cascade, -1, -1},
    };
    for (const TCase& k : cases) {
        TPanelRig r;
        r.Panel.StartChoice = k.Choice;
        TScheduleControls c = Pulses();
        c.StartMode = k.Choice;
        const double start = EncodeDate(2026, 12, 12) + EncodeTime(10, 0, 0) + k.StartOffsetSeconds / 86400.0;
        c.StartDate = std::floor(start);
        c.StartTime = start - std::floor(start);
        ASSERT_TRUE(r.Panel.ApplySettings(c, 0));
        r.Panel.Mode = TRelayMode::AutoRun;
        r.Clock.Advance(600);
        r.Panel.Run(r.Clock.NowDateTime());
        int startedAt = r.Panel.MotorSchedules[0].Started ? 0 : -1;
        for (int step = 1; step <= 40 && startedAt < 0; ++step) {
            r.Steps(1);
            if (r.Panel.MotorSchedules[0].Started) startedAt = step;
        }
        const std::string what = std::to_string(static_cast<int>(k.Choice)) + " at " + std::to_string(k.StartOffsetSeconds);
        EXPECT_EQ(startedAt, k.StartsAtStep) << what;
        // Nothing turns before the start: the first step of a started
        // pulsing schedule switches on.
        EXPECT_EQ(r.Lines()[0], startedAt >= 0 ? 1 : 0) << what;
        if (startedAt < 0)
            EXPECT_NE(r.Panel.AutoRunTimeLabel.find(k.StartOffsetSeconds < 0 ? "not started" : "Waiting for the start"),
                      std::string::npos)
                << what << ": " << r.Panel.AutoRunTimeLabel;
    }
}

TEST(RelaySchedule, SettingsAreChecked) {
    TPanelRig r;
    TScheduleControls c;
    c.BlockHours = 0;
    c.BlockMinutes = 0;
    EXPECT_FALSE(r.Panel.ApplySettings(c, -1));
    c = TScheduleControls();
    c.BlockCount = 25;
    EXPECT_FALSE(r.Panel.ApplySettings(c, -1));
    c = TScheduleControls();
    EXPECT_FALSE(r.Panel.ApplySettings(c, 8));  // motors 1 to 8 only
    EXPECT_TRUE(r.Panel.ApplySettings(c, -1));
    c.SetBlockCount(5);
    EXPECT_EQ(c.BlockHours, 4);
    EXPECT_EQ(c.BlockMinutes, 48);
    EXPECT_FLOAT_EQ(c.OnWindow[4], 288.0f);
}

}  // namespace
}  // namespace korvalin
