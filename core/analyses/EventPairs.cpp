/*
 * Turns the stimulation log into rows of on/off pairs and into jumps for the Score window, mapping
 * each event's second onto epochs of kReviewEpochSeconds.
 */
#include "analyses/EventPairs.h"

#include <algorithm>

#include "analyses/ReviewEpochSeconds.h"

namespace korvalin {

const std::vector<std::string>& TEventPairs::Headings() {
    static const std::vector<std::string> h = {"Event", "On (S)", "Off (S)", "DT (S)", "Segment"};
    return h;
}

std::vector<TEventRow> TEventPairs::Pair(const TStimulationData& events) {
    std::vector<TEventRow> rows;
    const std::int64_t loaded = static_cast<std::int64_t>(events.Events.size());
    // Only events both counted in the header and loaded are used; 5 of them give (5 + 1) / 2 = 3
    // rows (at most OnEventCount), the third without an off-event.
    const std::int64_t count = std::min<std::int64_t>(std::max(events.Header.EventCount, 0), loaded);
    const std::int64_t n = std::min<std::int64_t>(events.Header.OnEventCount, (count + 1) / 2);
    for (std::int64_t i = 0; i < n; ++i) {
        TEventRow r;
        r.Number = static_cast<std::int32_t>(i + 1);
        r.On = events.Events[static_cast<std::size_t>(2 * i)].Second;
        r.HasOff = count >= 2 * i + 2;
        if (r.HasOff) r.Off = events.Events[static_cast<std::size_t>(2 * i + 1)].Second;
        r.Segment = r.On / kReviewEpochSeconds + 1;
        rows.push_back(r);
    }
    return rows;
}

std::vector<std::string> TEventPairs::Cells(const TEventRow& row) {
    return {std::to_string(row.Number), std::to_string(row.On), row.HasOff ? std::to_string(row.Off) : std::string(),
            row.HasOff ? std::to_string(row.Off - row.On) : std::string(), std::to_string(row.Segment)};
}

TEventJump TEventPairs::Jump(const TEventRow& row, std::int64_t epochs) {
    TEventJump j;
    if (epochs <= 0 || row.On < 0) return j;
    j.Valid = true;
    // With 10 s epochs, On 25 and Off 28 give epoch 2 and a box from 5000 to 8000 ms; an event
    // past the last epoch jumps to that epoch without a box.
    const std::int64_t target = row.On / kReviewEpochSeconds;
    j.Segment = std::min(target, epochs - 1);
    j.Box = target < epochs;
    if (!j.Box) return j;
    const std::int64_t start = (row.On % kReviewEpochSeconds) * 1000;
    const std::int64_t end = row.HasOff ? start + (row.Off - row.On) * 1000 : std::int64_t{kReviewEpochSeconds} * 1000;
    j.StartMs = static_cast<std::int32_t>(start);
    // A long event can push the end past 32 bits, so it is clamped; the start stays below one
    // epoch in milliseconds.
    j.EndMs = static_cast<std::int32_t>(std::clamp<std::int64_t>(end, -2147483647, 2147483647));
    return j;
}

}  // namespace korvalin
