// The relay and motor panel without its window: 16 relays or 8 two-wire
// motors on the digital lines of the relay board (board 1, or board 0 after
// "Start from Board 0"), all addressed through port 10: relay n is bit n,
// motor m bits 2m and 2m + 1 ((1, 0) one way, (0, 1) the other, (0, 0)
// stopped). Hand switching, the SD control's motors, and the timed
// schedules of the Auto Run tab, stepped by the owner's 992 ms timer with
// the time of an injected clock.
//
// A write the board refuses switches nothing: the indicator keeps what the
// line last did, and the call fails with where and why. While a recording
// deprives its subjects, the control claims their motors: the mode stays
// "SD Trigger", and neither the hand switches nor the schedules touch the
// claimed lines until the recording ends.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "acquisition/BoardDriver.h"
#include "common/Result.h"
#include "deprivation/RandomSource.h"
#include "deprivation/RelaySchedule.h"

namespace korvalin {

enum class TRelayMode { ManualTest, AutoRun, SDTrigger };

class TRelayPanel {
public:
    static constexpr int kRelays = 16;
    static constexpr int kMotors = 8;
    static constexpr int kStepMs = 992;

    TRelayPanel(TBoardDriver& board, IRandomSource& random);

    // Construction: board 1, ports 10 and 11 as outputs, all motors off.
    void Construct();

    std::int32_t BoardNumber = 1;
    TRelayMode Mode = TRelayMode::ManualTest;
    bool MotorControl = true;   // "Control:" Motor (else Relay)
    // The start radio checked on the Auto Run tab when a step runs: it, not
    // the start mode stored in each schedule, decides how schedules start
    // (the tab shows the shown schedule's own mode).
    TStartMode StartChoice = TStartMode::Instant;
    std::int32_t ShownNumber = 1;
    std::array<std::uint8_t, kRelays> RelayLit{};
    std::array<std::uint8_t, kMotors> MotorLit{};
    std::string StatusLabel = "Manual Control";
    std::string DirLabel;
    std::string AutoRunTimeLabel;
    std::array<TRelaySchedule, kRelays> RelaySchedules;
    std::array<TRelaySchedule, kMotors> MotorSchedules;

    // ---- lines (numbers outside the panel are refused, nothing written). A
    // write the board refuses fails with the line and the driver's reason;
    // the indicator then keeps its colour (a motor that could not be started
    // is tried off and shown off).
    TResult RelayOn(int n);
    TResult RelayOff(int n);
    TResult MotorOn(int m, int direction);
    TResult MotorOff(int m);
    // Every line off but those claimed by a running deprivation; the first
    // write refused, if any, is told after all were tried.
    TResult AllRelaysOff();
    TResult AllMotorsOff();
    // "Manual Test" radios: relay on/off (no drawing), port-wide "All", and
    // motor "L" (+1), "R" (-1) and "Off" (0). Refused on claimed lines.
    TResult SetRelayLine(int n, bool on);
    TResult SetRelayPort(int port, bool on);
    TResult ManualMotor(int m, int direction);
    // "Start from Board 0": later writes go to board 0 (not while motors are claimed).
    void StartFromBoard0() {
        if (Claimed == 0) BoardNumber = 0;
    }

    // ---- modes: leaving "Auto Run Mode" stops the schedule. Refused while a
    // deprivation holds the motors.
    TResult SetMode(TRelayMode mode);

    // ---- the motors of a running deprivation. ClaimMotors (at its start):
    // "SD Trigger Mode" (a running schedule stops, its lines off) and the
    // first `count` motors switched off, theirs until ReleaseMotors (at its end).
    void ClaimMotors(int count);
    void ReleaseMotors() { Claimed = 0; }
    int ClaimedMotors() const { return Claimed; }
    bool RelayClaimed(int n) const { return n >= 0 && n < 2 * Claimed; }
    bool MotorClaimed(int m) const { return m >= 0 && m < Claimed; }
    // Port 10 (lines 1-8) or 11 (lines 9-16) holds a claimed line.
    bool PortClaimed(int port) const { return port == kPortA ? Claimed > 0 : port == kPortB && Claimed > 4; }
    // Why the claimed lines and the mode cannot be switched ("" when none is claimed).
    std::string ClaimedReason() const;

    // ---- schedules
    // "OK": the controls into one schedule (index from 0) or, with index -1,
    // every relay or every motor by the Relay/Motor choice. Checked first.
    TResult ApplySettings(const TScheduleControls& controls, int index);
    // "Run" at date-time `now`: resets the chosen schedules; in Auto Run
    // mode the timer runs; one step at once (in another mode that step is
    // all, and the status keeps the mode's caption). Refused while a deprivation
    // holds the motors (no schedule may drive their lines, and no timer
    // would switch off what a single step switched on).
    TResult Run(double now);
    // "Stop": timer off, all relays or motors off (claimed ones excepted),
    // "Idle" (the mode's caption while a deprivation holds the motors).
    TResult Stop();
    bool TimerRunning() const { return Timer; }
    // One timer step at date-time `now`. When every schedule in use has run
    // its duration (its lines held off), the run has ended: the timer stops,
    // "Idle", and the shown schedule's labels say so. A write the board
    // refuses stops the run as "Stop" does, with FailureNotice telling why.
    void AutoRunStep(double now);
    // The failure that stopped the last run, once ("" when none).
    std::string TakeFailureNotice();
    // The start rule, at a step at `nowSecond` (whole seconds of the
    // date-time) of a run pressed at RunSecond: "Instant" starts at once;
    // "Synchronized" and "Cascade" wait for the schedule's start date and
    // time and start at the first step at or after it, so that a step
    // skipping a second does not miss it; a start already past when "Run"
    // was pressed never comes.
    bool StartReached(const TRelaySchedule& schedule, double nowSecond) const;

    // Called whenever an indicator changes colour (a line switched on or
    // off), from whichever caller switched it.
    std::function<void()> IndicatorsChanged;

private:
    void RunRelaySchedule(int n);
    void RunMotorSchedule(int m);
    int Direction(TRelaySchedule& s);
    void ShowElapsed(int number, std::int32_t e, const std::string& text);
    // Writes one line of `what` being switched on or off; the failure names
    // the line and the driver's reason.
    TResult SetLine(int bit, int value, const std::string& what, bool on);
    void Lit(std::uint8_t& indicator, std::uint8_t value);
    // The shown schedule's label while it waits for its start.
    void ShowWaiting(int number, const TRelaySchedule& s);
    // The status caption of the mode ("Manual Control", "Idle", "SD Trigger").
    std::string ModeCaption() const;
    // The shown schedule's labels once every schedule has ended.
    void ShowEnded(int number, const TRelaySchedule& s);
    // A schedule's switch: its failure (the first of the step) is kept.
    void Scheduled(const TResult& switched);

    TBoardDriver& Board;
    IRandomSource& Rng;
    bool Timer = false;
    double RunSecond = 0;  // whole seconds of the Run press
    int Claimed = 0;       // motors held by a running deprivation
    std::string StepFailure;    // the first write refused in the current step
    std::string FailureNotice;  // what stopped the last run
};

}  // namespace korvalin
