// The event list: a recording's stimulation events as on/off pairs (the
// log's events alternate on, off), with their seconds, duration and
// 1-based epoch (every epoch counting as 10 s), and where a row takes the
// Score window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recording/StimulationData.h"

namespace korvalin {

struct TEventRow {
    std::int32_t Number = 0;   // 1-based
    std::int64_t On = 0;       // seconds
    bool HasOff = false;       // the log holds the matching off-event
    std::int64_t Off = 0;
    std::int64_t Segment = 0;  // on / 10 + 1
};

// Where a row takes the Score window: the epoch (0-based) and the event
// box within it in milliseconds from the epoch's start.
struct TEventJump {
    bool Valid = false;
    std::int64_t Segment = 0;
    bool Box = false;          // false when the event lies past the recording
    std::int32_t StartMs = 0;
    std::int32_t EndMs = 0;
};

class TEventPairs {
public:
    // Table headings.
    static const std::vector<std::string>& Headings();

    // N = OnEventCount rows (as many as the loaded events hold).
    static std::vector<TEventRow> Pair(const TStimulationData& events);
    // The five cells of a row; the Off and DT cells of a pair without an
    // off-event are empty.
    static std::vector<std::string> Cells(const TEventRow& row);

    // The jump of `row` in a recording of `epochs` epochs: epoch on / 10,
    // bounded by the recording; the box from (on mod 10) s for the
    // duration, or to the end of that epoch without an off-event.
    static TEventJump Jump(const TEventRow& row, std::int64_t epochs);
};

}  // namespace korvalin
