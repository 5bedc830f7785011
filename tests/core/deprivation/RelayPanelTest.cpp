#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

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
        for (const auto& b : Board.Bits) {
            if (b.Board != Panel.BoardNumber) continue;
            if (b.Bit >= 0 && b.Bit < 16) l[static_cast<std::size_t>(b.Bit)] = b.Value;
            if (b.Bit < 0)  // a port write: its 8 lines
                for (int k = 0; k < 8; ++k) l[static_cast<std::size_t>((b.Port - kPortA) * 8 + k)] = b.Value != 0;
        }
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
        if (startedAt < 0) {
            EXPECT_NE(r.Panel.AutoRunTimeLabel.find(k.StartOffsetSeconds < 0 ? "not started" : "Waiting for the start"),
                      std::string::npos)
                << what << ": " << r.Panel.AutoRunTimeLabel;
        }
    }
}

// A write the board refuses switches nothing: the call fails naming the
// line and the driver's reason, and the indicator shows what the lines did.
TEST(RelayPanel, RefusedWritesAreNotShownAsDone) {
    struct TCase {
        const char* Name;
        int FailingLine;                      // relay board line refusing writes
        std::function<TResult(TRelayPanel&)> Act;
        int LitMotor;                         // motor whose indicator is checked (-1: relay 6)
        int Lit;                              // its colour after the call
        const char* Where;                    // the line the message names
    };
    const TCase cases[] = {
        // Motor 4 "L": line 7 cleared first, then line 6 set.
        {"start, other wire refused", 7, [](TRelayPanel& p) { return p.MotorOn(3, 1); }, 3, 0, "bit 7"},
        {"start, own wire refused", 6, [](TRelayPanel& p) { return p.MotorOn(3, 1); }, 3, 0, "bit 6"},
        {"reverse start refused", 7, [](TRelayPanel& p) { return p.MotorOn(3, -1); }, 3, 0, "bit 7"},
        {"stop refused", 6, [](TRelayPanel& p) { return p.MotorOff(3); }, 3, 1, "bit 6"},
        {"relay on refused", 5, [](TRelayPanel& p) { return p.RelayOn(5); }, -1, 0, "bit 5"},
        {"hand relay refused", 5, [](TRelayPanel& p) { return p.SetRelayLine(5, true); }, -1, 0, "bit 5"},
        {"port refused", 5, [](TRelayPanel& p) { return p.SetRelayPort(kPortA, true); }, -1, 0, "port"},
        {"hand motor refused", 6, [](TRelayPanel& p) { return p.ManualMotor(3, 1); }, 3, 0, "bit 6"},
    };
    for (const TCase& c : cases) {
        TPanelRig r;
        r.Panel.Construct();
        // "stop refused" starts from a turning motor.
        if (std::string(c.Name) == "stop refused") { ASSERT_TRUE(r.Panel.MotorOn(3, 1)) << c.Name; }
        r.Board.FailingLines = {{1, c.FailingLine}};
        const std::size_t written = r.Board.Bits.size();
        const TResult result = c.Act(r.Panel);
        EXPECT_FALSE(result) << c.Name;
        const std::string where = std::string("(board 1, port 10") + (c.Where[0] == 'b' ? ", " : "") +
                                  (c.Where[0] == 'b' ? c.Where : "") + ": pattern line " +
                                  std::to_string(c.FailingLine) + " is broken)";
        EXPECT_NE(result.Message.find(where), std::string::npos) << c.Name << ": " << result.Message;
        const int lit = c.LitMotor >= 0 ? r.Panel.MotorLit[static_cast<std::size_t>(c.LitMotor)] : r.Panel.RelayLit[5];
        EXPECT_EQ(lit, c.Lit) << c.Name;
        // The refused line never took a 1.
        for (std::size_t k = written; k < r.Board.Bits.size(); ++k)
            EXPECT_FALSE(r.Board.Bits[k].Bit == c.FailingLine && r.Board.Bits[k].Value == 1) << c.Name;
        if (c.LitMotor >= 0 && c.Lit == 0) { EXPECT_EQ(r.Lines()[6] + r.Lines()[7], 0) << c.Name; }
    }
}

// While a recording deprives, the motors it claims are its own: the mode,
// the hand switches and the schedules cannot reach their lines, and what a
// hand or a schedule left on is off when the deprivation starts.
TEST(RelayPanel, ClaimedMotorsAreTheDeprivationsAlone) {
    TPanelRig r;
    r.Panel.Construct();
    r.Panel.Mode = TRelayMode::AutoRun;
    ASSERT_TRUE(r.Panel.ApplySettings(Pulses(), -1));
    ASSERT_TRUE(r.Panel.Run(r.Clock.NowDateTime()));
    ASSERT_TRUE(r.Panel.TimerRunning());
    ASSERT_EQ(r.Lines()[0], 1);  // every motor "L": lines 0, 2, ... 14
    ASSERT_EQ(r.Lines()[14], 1);
    r.Panel.ClaimMotors(2);
    EXPECT_EQ(r.Panel.Mode, TRelayMode::SDTrigger);
    EXPECT_EQ(r.Panel.StatusLabel, "SD Trigger");
    EXPECT_FALSE(r.Panel.TimerRunning());
    for (int line = 0; line < 16; ++line) EXPECT_EQ(r.Lines()[static_cast<std::size_t>(line)], 0) << line;
    for (auto lit : r.Panel.MotorLit) EXPECT_EQ(lit, 0);

    const std::size_t written = r.Board.Bits.size();
    EXPECT_FALSE(r.Panel.SetMode(TRelayMode::ManualTest));
    EXPECT_FALSE(r.Panel.SetMode(TRelayMode::AutoRun));
    EXPECT_EQ(r.Panel.Mode, TRelayMode::SDTrigger);
    const TResult run = r.Panel.Run(r.Clock.NowDateTime());
    EXPECT_FALSE(run);
    EXPECT_NE(run.Message.find("Motors 1 to 2 are driven by the deprivation protocol"), std::string::npos) << run.Message;
    EXPECT_FALSE(r.Panel.TimerRunning());
    EXPECT_FALSE(r.Panel.ManualMotor(1, 1));
    EXPECT_FALSE(r.Panel.ManualMotor(0, 0));
    EXPECT_FALSE(r.Panel.SetRelayLine(3, true));  // motor 2's second wire
    EXPECT_FALSE(r.Panel.SetRelayPort(kPortA, false));
    r.Panel.StartFromBoard0();
    EXPECT_EQ(r.Panel.BoardNumber, 1);
    EXPECT_EQ(r.Board.Bits.size(), written);  // nothing reached the board
    // Lines of motors it does not claim stay the user's.
    EXPECT_TRUE(r.Panel.ManualMotor(2, 1));
    EXPECT_TRUE(r.Panel.SetRelayLine(15, true));
    EXPECT_TRUE(r.Panel.SetRelayPort(kPortB, false));
    // The deprivation's own calls go through; "Stop" leaves its motors alone.
    EXPECT_TRUE(r.Panel.MotorOn(1, 1));
    EXPECT_TRUE(r.Panel.Stop());
    EXPECT_EQ(r.Lines()[2], 1);
    EXPECT_EQ(r.Lines()[4], 0);  // motor 3 switched off
    EXPECT_EQ(r.Panel.StatusLabel, "SD Trigger");
    r.Panel.ReleaseMotors();
    EXPECT_TRUE(r.Panel.SetMode(TRelayMode::ManualTest));
    EXPECT_TRUE(r.Panel.ManualMotor(1, 0));
    EXPECT_EQ(r.Lines()[2], 0);

    // Motors switched on by hand: the claimed ones stop, the others stay the user's.
    TPanelRig hand;
    hand.Panel.Construct();
    ASSERT_TRUE(hand.Panel.ManualMotor(1, -1));  // line 3
    ASSERT_TRUE(hand.Panel.ManualMotor(3, 1));   // line 6
    hand.Panel.ClaimMotors(2);
    EXPECT_EQ(hand.Lines()[3], 0);
    EXPECT_EQ(hand.Panel.MotorLit[1], 0);
    EXPECT_EQ(hand.Lines()[6], 1);
    EXPECT_EQ(hand.Panel.MotorLit[3], 1);
}

// A schedule whose line does not switch stops the run, its lines tried
// off, and tells why once.
TEST(RelaySchedule, ARefusedWriteStopsTheRun) {
    TPanelRig r;
    r.Panel.MotorControl = false;
    r.Panel.Mode = TRelayMode::AutoRun;
    ASSERT_TRUE(r.Panel.ApplySettings(Pulses(), -1));
    r.Board.FailingLines = {{1, 9}};
    ASSERT_TRUE(r.Panel.Run(r.Clock.NowDateTime()));
    EXPECT_FALSE(r.Panel.TimerRunning());
    EXPECT_EQ(r.Panel.StatusLabel, "Idle");
    const std::string notice = r.Panel.TakeFailureNotice();
    EXPECT_NE(notice.find("Relay 10 could not be switched on (board 1, port 10, bit 9: pattern line 9 is broken)"),
              std::string::npos)
        << notice;
    EXPECT_EQ(r.Panel.TakeFailureNotice(), "");
    for (int line = 0; line < 16; ++line) EXPECT_EQ(r.Lines()[static_cast<std::size_t>(line)], 0) << line;
}

// When every schedule in use has run its duration, the run has ended: its
// lines are off, the timer stops and the labels say so (not "Auto Run",
// "Relay on" with the time standing still).
TEST(RelaySchedule, AnEndedRunIsShownEnded) {
    for (const bool motors : {false, true}) {
        TPanelRig r;
        r.Panel.MotorControl = motors;
        r.Panel.Mode = TRelayMode::AutoRun;
        TScheduleControls c = Pulses();
        c.DurationDays = 0;
        c.DurationSeconds = 5;
        ASSERT_TRUE(r.Panel.ApplySettings(c, 0));
        c.DurationSeconds = 3;
        ASSERT_TRUE(r.Panel.ApplySettings(c, 1));
        c.Use = false;
        for (int k = 2; k < (motors ? 8 : 16); ++k) ASSERT_TRUE(r.Panel.ApplySettings(c, k));
        ASSERT_TRUE(r.Panel.Run(r.Clock.NowDateTime()));  // step with elapsed 0
        r.Steps(4);                                       // elapsed 1 to 4: schedule 2 ended at 3
        EXPECT_TRUE(r.Panel.TimerRunning());
        EXPECT_EQ(r.Panel.StatusLabel, "Auto Run");
        EXPECT_EQ(r.Lines()[0], 1);  // on again at elapsed 4 (2 on, 2 off)
        r.Steps(1);  // elapsed 5: schedule 1 held off, the last one in use
        EXPECT_FALSE(r.Panel.TimerRunning()) << motors;
        EXPECT_EQ(r.Panel.StatusLabel, "Idle") << motors;
        EXPECT_EQ(r.Panel.AutoRunTimeLabel, std::string(motors ? "Motor" : "Relay") + " 1 -- Ended after 0 Day 0:0:5");
        EXPECT_EQ(r.Panel.DirLabel, motors ? "Dir: Stop" : "Relay Off");
        for (int line = 0; line < 16; ++line) EXPECT_EQ(r.Lines()[static_cast<std::size_t>(line)], 0) << line;
    }
}

// Outside "Auto Run Mode", "Run" makes one step and nothing runs on: the
// status does not claim an "Auto Run" that no timer steps.
TEST(RelaySchedule, OutsideAutoRunModeRunIsOneStep) {
    TPanelRig r;
    r.Panel.Construct();
    ASSERT_TRUE(r.Panel.ApplySettings(Pulses(), -1));
    ASSERT_TRUE(r.Panel.Run(r.Clock.NowDateTime()));
    EXPECT_FALSE(r.Panel.TimerRunning());
    EXPECT_EQ(r.Panel.StatusLabel, "Manual Control");
    EXPECT_EQ(r.Lines()[0], 1);  // the step switched motor 1 on; the hand switches it off
    EXPECT_EQ(r.Panel.AutoRunTimeLabel, "Motor 1 -- Elapse time: 0 Day 0:0:0  Window Block: 1");
    r.Panel.Mode = TRelayMode::AutoRun;
    ASSERT_TRUE(r.Panel.Run(r.Clock.NowDateTime()));
    EXPECT_TRUE(r.Panel.TimerRunning());
    EXPECT_EQ(r.Panel.StatusLabel, "Auto Run");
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

// The Auto Run tab's controls against what "OK" applied: each edit is named,
// and what the shown choices leave unused is not.
TEST(RelaySchedule, ControlsEditedSinceOkAreNamed) {
    struct TCase {
        const char* Name;
        std::function<void(TScheduleControls&)> Edit;
        bool Motor;
        std::string Changes;
    };
    const TCase cases[] = {
        {"nothing", [](TScheduleControls&) {}, true, ""},
        {"20 s in place of 1 day", [](TScheduleControls& c) { c.DurationDays = 0; c.DurationSeconds = 20; }, true,
         "the total duration"},
        {"start time, Synchronized", [](TScheduleControls& c) { c.StartMode = TStartMode::Synchronized; c.StartTime += 1.0 / 24; },
         true, "the start date and time"},
        {"start date, Instant (unused)", [](TScheduleControls& c) { c.StartDate += 1; }, true, ""},
        {"the start radio alone (decides at Run)", [](TScheduleControls& c) { c.StartMode = TStartMode::Cascade; }, true, ""},
        {"steady", [](TScheduleControls& c) { c.Steady = true; }, true, "the run style"},
        {"pulse off time", [](TScheduleControls& c) { c.OffSeconds = 5; }, true, "the pulse times"},
        {"pulse on minutes", [](TScheduleControls& c) { c.OnMinutes = 1; }, true, "the pulse times"},
        {"steady with other pulse times (unused)", [](TScheduleControls& c) { c.Steady = true; c.OnSeconds = 9; }, true,
         "the run style"},
        {"direction of a motor", [](TScheduleControls& c) { c.DirSemiRandom = false; c.DirLeft = true; }, true,
         "the rotation direction"},
        {"direction, relays (unused)", [](TScheduleControls& c) { c.DirSemiRandom = false; c.DirLeft = true; }, false, ""},
        {"latency of block 3", [](TScheduleControls& c) { c.Latency[2] = 30; }, true, "the circadian time blocks"},
        {"on minutes of block 12", [](TScheduleControls& c) { c.OnWindow[11] = 60.5f; }, true, "the circadian time blocks"},
        {"a block past the count (unused)", [](TScheduleControls& c) { c.Latency[20] = 5; }, true, ""},
        {"6 blocks", [](TScheduleControls& c) { c.SetBlockCount(6); }, true, "the circadian time blocks"},
        {"Use", [](TScheduleControls& c) { c.Use = false; }, true, "the \"Use\" box"},
        {"duration and Use", [](TScheduleControls& c) { c.DurationHours = 3; c.Use = false; }, true,
         "the total duration, the \"Use\" box"},
    };
    TScheduleControls applied;
    applied.StartDate = EncodeDate(2026, 12, 12);
    for (const TCase& t : cases) {
        TScheduleControls shown = applied;
        t.Edit(shown);
        EXPECT_EQ(shown.ChangesFrom(applied, t.Motor), t.Changes) << t.Name;
    }
}

}  // namespace
}  // namespace korvalin
