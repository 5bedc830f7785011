// When a recording on a board that runs on its own clock is over: once
// every subject has finished, or once the board has delivered no second for
// a while (it stopped without a word). Never on the clock alone: a board
// that runs slow still delivers every block, later. A recording that holds
// fewer seconds than asked is a failure, told by name.
#pragma once

#include <cstdint>
#include <string>

#include "acquisition/AcquisitionEngine.h"
#include "common/Clock.h"

namespace korvalin {

class TRunWatch {
public:
    static constexpr std::int64_t kStallSeconds = 10;

    TRunWatch(const TAcquisitionEngine& engine, int subjects, IClock& clock, std::int64_t stallSeconds = kStallSeconds);

    // After each tick: true once the run is over.
    bool Over();
    // The board delivered nothing for the stall time.
    bool Stalled() const { return StalledFlag; }
    // "The board delivered no data for 10 s after second 27 of the scan."
    std::string StallText() const;

private:
    const TAcquisitionEngine& Engine;
    int Subjects;
    IClock& Clock;
    std::int64_t StallMs;
    std::int64_t LastSeconds = -1;  // seconds processed at the last change
    std::int64_t LastChangeMs = 0;
    bool StalledFlag = false;
};

// Every subject has finished (or never recorded).
bool EverySubjectDone(const TAcquisitionEngine& engine, int subjects);

// "<path>: 20 s recorded of the 30 s asked." when a recording of `blocks`
// blocks of `blockSeconds` holds fewer whole blocks than `askedSeconds`
// gives; empty when it holds them all.
std::string ShortRecordingText(const std::string& path, std::int64_t blocks, std::int32_t blockSeconds,
                               std::int64_t askedSeconds);

}  // namespace korvalin
