// EMG microsegment activity per vigilance state. Every epoch is cut into
// MS equal microsegments of L = N / MS samples (N samples per epoch; the
// N - MS x L samples left at an epoch's end are not used). Each
// microsegment's rectified samples give its mean, SD, maximum and minimum;
// the microsegments are grouped by their epoch's state (Wake 1 or 7,
// NREMS 2 or 8, REMS 3 or 9) and a microsegment is active when its mean
// lies strictly above its state's mean + 2 SD of microsegment means.
//
// The results fill the EMG channel's five microsegment records: the
// current epoch, all epochs, Wake, NREMS and REMS.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "recording/ChannelParts.h"

namespace korvalin {

class TEmgMicrosegments {
public:
    enum { kCurrent = 0, kAll = 1, kWake = 2, kNREMS = 3, kREMS = 4 };
    using TRecords = std::array<TMicroSegment, 5>;

    // Items of the microsegment count box; the default is 20.
    static constexpr std::array<std::int32_t, 5> kCounts = {2, 5, 10, 20, 40};

    // State index 0 (Wake), 1 (NREMS), 2 (REMS) of a score state code; -1
    // for codes that enter no state.
    static int StateOf(std::uint8_t code);

    // Counts the states of `states` (one score state code per epoch of the
    // recording) and sizes the records. segmentSamples = channel rate x
    // epoch seconds. Clears the computed flag.
    void Prepare(TRecords& records, std::int32_t microSegments, std::span<const std::uint8_t> states,
                 std::int32_t segmentSamples);

    // The samples of epoch `epoch` (at least segmentSamples values; fewer
    // are used as far as they go, the rest of the epoch counting as 0).
    // Epochs are added in order from 0.
    void AddEpoch(TRecords& records, std::int64_t epoch, std::span<const std::int16_t> samples);
    void AddEpoch(TRecords& records, std::int64_t epoch, std::span<const float> samples);
    // The state summaries; Computed() is true afterwards.
    void Finish(TRecords& records);

    // Copies the microsegments of epoch `epoch` into the current-epoch
    // record with their summary (mean, SD, maximum, minimum of the means).
    void ShowSegment(TRecords& records, std::int64_t epoch) const;

    // Forgets the results (another recording, or none).
    void Reset() {
        Ready = false;
        Filled = {};
        Next = 0;
    }

    bool Computed() const { return Ready; }
    std::int32_t MicroSegments() const { return MS; }
    std::int32_t SegmentTotal() const { return static_cast<std::int32_t>(States.size()); }
    std::int32_t SegmentSamples() const { return N; }
    std::int32_t MicroSegmentSamples() const { return L; }
    const std::array<std::int32_t, 3>& StateSegments() const { return Segments; }
    std::array<std::int32_t, 3> StateMicroSegments() const {
        return {Segments[0] * MS, Segments[1] * MS, Segments[2] * MS};
    }
    // Epochs / 6: every epoch counts as 10 s.
    std::array<double, 3> StateMinutes() const;
    double TotalMinutes() const;
    // Minutes / total minutes x 100 (0 when nothing is scored in a state).
    std::array<double, 3> StatePercent() const;

private:
    void AddValues(TRecords& records, std::int64_t epoch, const std::vector<std::int32_t>& rectified);

    std::vector<std::uint8_t> States;
    std::array<std::int32_t, 3> Segments{};
    std::array<std::int32_t, 3> Filled{};
    std::int64_t Next = 0;
    std::int32_t MS = 20;
    std::int32_t N = 0;
    std::int32_t L = 0;
    bool Ready = false;
    std::vector<std::int32_t> Work;
};

}  // namespace korvalin
