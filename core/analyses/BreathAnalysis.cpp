#include "analyses/BreathAnalysis.h"

#include <algorithm>
#include <limits>

#include "signal/Statistics.h"

namespace korvalin {

namespace {

constexpr std::int32_t kWakeSpacing = 8;
constexpr std::int32_t kNremsSpacing = 16;
// The spacing counters start far enough back that the first crossing of
// each direction is always accepted.
constexpr std::int32_t kUpStart = 64;
constexpr std::int32_t kDownStart = 32;

}  // namespace

void TBreathAnalysis::Prepare(std::int64_t segmentCount) {
    Segments.assign(static_cast<std::size_t>(std::max<std::int64_t>(segmentCount, 0)), TSegmentRSP{});
    Analyzed = false;
}

void TBreathAnalysis::Reset() {
    Segments.clear();
    Segments.shrink_to_fit();
    Analyzed = false;
}

std::int32_t TBreathAnalysis::MinimumSpacing(std::int32_t state) {
    // The alternate codes count as their state: 7 as Wake, 8 as NREMS.
    return (state == 2 || state == 8) ? kNremsSpacing : kWakeSpacing;
}

void TBreathAnalysis::AnalyzeBreaths(std::span<const std::int16_t> x, std::int32_t rate, std::int64_t segment,
                                     std::int32_t state) {
    if (segment < 0 || segment >= static_cast<std::int64_t>(Segments.size())) return;
    const std::int64_t n = static_cast<std::int64_t>(x.size());
    const std::int32_t m = MinimumSpacing(state & 0x0F);

    // Up to kMaxBreaths complete breaths: one more start closes the last.
    constexpr std::int32_t kStarts = TSegmentRSP::kMaxBreaths + 1;
    std::array<std::int64_t, kStarts> start{};
    std::array<std::int64_t, kStarts> down{};
    down.fill(-1);
    std::int32_t j = 0;  // breaths started
    std::int32_t i = 0;  // downward crossings paired with a started breath
    std::int64_t u = kUpStart, d = kDownStart;
    for (std::int64_t k = 1; k < n; ++k) {
        if (x[k] >= 0 && x[k - 1] < 0 && u > m && j < kStarts) {
            start[j++] = k;
            u = 0;
        }
        ++u;
        if (x[k - 1] >= 0 && x[k] < 0 && d > m && j > i && i < kStarts) {
            down[i++] = k;
            d = 0;
        }
        ++d;
    }

    TSegmentRSP r;
    r.State = state & 0x0F;
    // A breath is complete when the next one starts.
    const std::int32_t complete = rate > 0 ? std::max(j - 1, 0) : 0;
    std::array<double, TSegmentRSP::kMaxBreaths> durations{}, rates{};
    std::array<std::int16_t, TSegmentRSP::kMaxBreaths> peaks{}, valleys{};
    for (std::int32_t b = 0; b < complete; ++b) {
        const std::int64_t first = start[b], next = start[b + 1];
        durations[b] = static_cast<double>(next - first) / rate;
        rates[b] = 1.0 / durations[b];
        const auto len = static_cast<std::int32_t>(next - first);
        peaks[b] = MaxShort(x.data() + first, len);
        // The valley lies between the breath's own downward crossing and
        // the next breath; a downward crossing outside the breath (one
        // that was paired late) is not the breath's, so its whole span is
        // searched then.
        const std::int64_t from = (down[b] >= first && down[b] < next) ? down[b] : first;
        const auto span = static_cast<std::int32_t>(next - from);
        const std::int64_t at = from + MinIndexShort(x.data() + from, span);
        valleys[b] = x[at];
        r.MarkerValues[b] = valleys[b];
        r.MarkerPositions[b] = static_cast<std::int16_t>(at);  // low 16 bits
    }
    r.CycleCount = complete;
    r.MarkerCount = std::max(complete - 1, 0);
    if (complete >= 1) {
        r.MeanDuration = MeanDouble(durations.data(), complete);
        r.MeanRate = MeanDouble(rates.data(), complete);
        r.MeanPeak = MeanShort(peaks.data(), complete);
        r.MeanValley = MeanShort(valleys.data(), complete);
        r.DurationSD = StdDevDouble(durations.data(), complete);
        r.RateSD = StdDevDouble(rates.data(), complete);
        r.PeakSD = StdDevShort(peaks.data(), complete);
        r.ValleySD = StdDevShort(valleys.data(), complete);
    }
    Segments[static_cast<std::size_t>(segment)] = r;
    Analyzed = true;
}

}  // namespace korvalin
