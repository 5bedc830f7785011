// The relay and motor panel without its window: 16 relays or 8 two-wire
// motors on the digital lines of the relay board (board 1, or board 0 after
// "Start from Board 0"), all addressed through port 10: relay n is bit n,
// motor m bits 2m and 2m + 1 ((1, 0) one way, (0, 1) the other, (0, 0)
// stopped). Hand switching, the SD control's motors, and the timed
// schedules of the Auto Run tab, stepped by the owner's 992 ms timer with
// the time of an injected clock.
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

    // ---- lines (numbers outside the panel are refused: false, nothing written)
    bool RelayOn(int n);
    bool RelayOff(int n);
    bool MotorOn(int m, int direction);
    bool MotorOff(int m);
    void AllRelaysOff();
    void AllMotorsOff();
    // "Manual Test" radios: relay on/off (no drawing), port-wide "All".
    bool SetRelayLine(int n, bool on);
    void SetRelayPort(int port, bool on);
    void StartFromBoard0() { BoardNumber = 0; }

    // ---- modes: leaving "Auto Run Mode" stops the schedule.
    void SetMode(TRelayMode mode);

    // ---- schedules
    // "OK": the controls into one schedule (index from 0) or, with index -1,
    // every relay or every motor by the Relay/Motor choice. Checked first.
    TResult ApplySettings(const TScheduleControls& controls, int index);
    // "Run" at date-time `now`: resets the chosen schedules; in Auto Run
    // mode the timer runs; one step at once.
    void Run(double now);
    // "Stop": timer off, all relays or motors off, "Idle".
    void Stop();
    bool TimerRunning() const { return Timer; }
    // One timer step at date-time `now`.
    void AutoRunStep(double now);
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
    void SetLine(int bit, int value);
    void Lit(std::uint8_t& indicator, std::uint8_t value);
    // The shown schedule's label while it waits for its start.
    void ShowWaiting(int number, const TRelaySchedule& s);

    TBoardDriver& Board;
    IRandomSource& Rng;
    bool Timer = false;
    double RunSecond = 0;  // whole seconds of the Run press
};

}  // namespace korvalin
