// The breath-by-breath analysis of the respiration window: per epoch, the
// breaths between upward zero crossings of the respiration trace, their
// durations, rates, peaks and valleys, and the valley markers the Score
// window draws on the respiration trace.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace korvalin {

// The breath analysis of one epoch.
struct TSegmentRSP {
    static constexpr int kMaxBreaths = 100;
    std::int32_t State = 0;        // score byte & 0x0F
    std::int32_t MarkerCount = 0;  // complete breaths - 1 (never below 0)
    std::int32_t CycleCount = 0;   // complete breaths
    std::array<std::int16_t, kMaxBreaths> MarkerValues{};     // valley of each breath
    std::array<std::int16_t, kMaxBreaths> MarkerPositions{};  // its sample index in the epoch
    double MeanDuration = 0, MeanRate = 0, DurationSD = 0, RateSD = 0;
    double MeanPeak = 0, PeakSD = 0, MeanValley = 0, ValleySD = 0;
};

class TBreathAnalysis {
public:
    // One zeroed record per epoch of the recording; Analyzed cleared.
    void Prepare(std::int64_t segmentCount);
    // Forgets everything (no records, not analysed).
    void Reset();

    // The least spacing, in samples, between two accepted crossings of one
    // direction for a state code: 8 for Wake (1, 7), 16 for NREMS (2, 8),
    // and the Wake spacing for every other code.
    static std::int32_t MinimumSpacing(std::int32_t state);

    // Analyses the samples of epoch `segment` (rate per second, state code)
    // into Segments[segment]; an epoch outside the records is ignored. At
    // most kMaxBreaths breaths are taken.
    void AnalyzeBreaths(std::span<const std::int16_t> x, std::int32_t rate, std::int64_t segment, std::int32_t state);

    std::vector<TSegmentRSP> Segments;
    bool Analyzed = false;
};

}  // namespace korvalin
