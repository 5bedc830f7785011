// One timed programme of a relay or a motor: start, total duration, steady
// or pulsatile run, motor direction rule and circadian window blocks.
// Elapsed counts schedule steps (one per 992 ms timer tick).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/Result.h"
#include "deprivation/WindowBlocks.h"

namespace korvalin {

enum class TStartMode : std::int32_t { Instant = 1, Synchronized = 2, Cascade = 3 };

// The Auto Run tab's controls, as "OK" copies them into schedules.
struct TScheduleControls {
    std::int32_t DurationDays = 1, DurationHours = 0, DurationMinutes = 0, DurationSeconds = 0;
    double StartDate = 0;   // date-time (days since 1899-12-30), date part used
    double StartTime = 8.0 / 24.0;  // time of day part used
    TStartMode StartMode = TStartMode::Instant;
    bool Steady = false;    // run style: steady, else pulsatile
    std::int32_t OnMinutes = 0, OnSeconds = 2;
    std::int32_t OffMinutes = 0, OffSeconds = 2;
    bool DirLeft = false, DirRight = false, DirRandom = false, DirSemiRandom = true;
    std::int32_t BlockCount = 12;
    std::int32_t BlockHours = 2, BlockMinutes = 0;
    std::array<std::int32_t, TWindowBlocks::kMaxBlocks> Latency{};  // grid "Latency (min)"
    std::array<float, TWindowBlocks::kMaxBlocks> OnWindow{};        // grid "On (min)"
    bool Use = true;

    TScheduleControls();
    // Releasing the blocks up-down: block size 1440 / blocks minutes, grid latency 0 and on = the block size.
    void SetBlockCount(std::int32_t blocks);
    // Every control within its range; a block of 0 h 0 min is refused.
    TResult Validate() const;
    // What these controls (the tab as shown at "Run") set otherwise than
    // `applied` (what "OK" last applied, or what the shown schedule holds),
    // in words: "the total duration, the pulse times"; "" when none. Left
    // out: the start radio (it decides at "Run" as shown), and what the
    // shown choices do not use: the start date and time under "Instant",
    // the pulse times of a steady run, the direction of relays.
    std::string ChangesFrom(const TScheduleControls& applied, bool motor) const;
};

class TRelaySchedule {
public:
    std::int32_t Elapsed = 0;
    std::int32_t OnCounter = 0;
    std::int32_t OffCounter = 0;
    std::int32_t SemiCounter = 3;
    std::int32_t ShownBlock = 0;
    std::int32_t LastDirection = 1;
    std::int32_t OnSeconds = 2;
    std::int32_t OffSeconds = 2;
    TStartMode StartMode = TStartMode::Instant;
    std::int32_t DurationDays = 1, DurationHours = 0, DurationMinutes = 0, DurationSeconds = 0;
    std::int32_t TotalSeconds = 86400;
    double StartDate = 0;
    double StartTime = 0;
    std::uint8_t Started = 0;
    std::uint8_t Use = 0;
    std::uint8_t Steady = 0;
    std::uint8_t Pulsatile = 1;
    std::uint8_t OnPhase = 0;
    std::uint8_t DirLeft = 0, DirRight = 0, DirRandom = 0, DirSemiRandom = 1;
    std::uint8_t WasActive = 0;  // the previous step lay inside an on window
    std::uint8_t SwitchedOn = 0; // the line is on (steady motors keep their direction)
    // Where the off count starts after a reset: the off-seconds position
    // applied by "OK", so that a 0:02 off time switches on at the first step.
    std::int32_t OffStart = 0;
    TWindowBlocks Window;

    TRelaySchedule() { Reset(); }
    void Reset();
    // "OK": copies the (checked) controls in.
    void Apply(const TScheduleControls& controls, bool motor);
    // The start date-time (date of StartDate, time of StartTime), in whole seconds.
    double StartSecond() const;
};

}  // namespace korvalin
