// The vigilance-state script of one simulated subject: a seeded sequence of
// wake, NREM and REM bouts with rodent-like lengths, generated bout by bout
// as it is read, so that a script of any length needs constant memory.
//
// Bouts: wake lasts 1 minute plus an exponential part (mean 3.5 min), NREM
// 1 minute plus an exponential part (mean 3 min), REM 60 to 120 s. Wake is
// always followed by NREM; NREM by REM (probability 0.45) or wake; REM by
// wake (0.7) or NREM. A homeostatic term keeps the shares of a day close to
// 45 % wake, 47 % NREM and 8 % REM: a wake debt accumulated over the last
// hours (time constant 6 h) shortens the wake bouts and lengthens the NREM
// bouts that follow while the subject has been awake more than 45 % of the
// time, and the reverse.
#pragma once

#include <cstdint>

#include "simulation/SimulatedRandom.h"

namespace korvalin {

inline constexpr int kStateWake = 1;
inline constexpr int kStateNREM = 2;
inline constexpr int kStateREM = 3;

struct TSleepBout {
    std::int64_t Start = 0;   // first second of the bout
    std::int64_t Length = 0;  // seconds, at least 1
    int State = kStateWake;
};

class TSimulatedSleepScript {
public:
    TSimulatedSleepScript() { Reset(0); }
    explicit TSimulatedSleepScript(std::uint64_t seed) { Reset(seed); }

    // Restarts the script of this seed at second 0 (a wake bout).
    void Reset(std::uint64_t seed);
    // The bout that holds the second (seconds below 0 count as second 0).
    // Reading forward is cheap; reading an earlier bout replays the script
    // from its start.
    const TSleepBout& BoutAt(std::int64_t second);
    int StateAt(std::int64_t second) { return BoutAt(second).State; }
    // The bout after the one last returned.
    const TSleepBout& NextBout();

private:
    void Restart();
    void DrawLength();

    std::uint64_t SeedValue = 0;
    TSimulatedRandom Random;
    TSleepBout Current;
    double WakeDebt = 0.0;  // seconds of wake above the target share, fading over hours
};

}  // namespace korvalin
