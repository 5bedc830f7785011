// EMG microsegment statistics: an epoch's rectified samples cut into m
// microsegments of L = N / m samples each (trailing samples ignored), the
// mean, standard deviation, largest and smallest sample of each, the
// mean, standard deviation, largest and smallest of those per-microsegment
// values, and the count of active microsegments (mean strictly above
// MeanOfMean + 2 SDOfMean). Shared by the detail view and the EMG window.
#pragma once

#include <cstdint>
#include <vector>

#include "recording/ChannelParts.h"

namespace korvalin {

// The detail view's rectification: a = mean + 0.5, each sample becomes
// |trunc(x - a)| (kept within 16 bits).
std::vector<std::int16_t> RectifyMicroSegmentSamples(const std::int16_t* x, std::int32_t n);

// Fills `out` (sized to m microsegments) from n samples. False, and `out`
// cleared to m zero microsegments, when m < 1 or m > n (no whole
// microsegment).
bool ComputeMicroSegmentStatistics(const std::int16_t* x, std::int32_t n, std::int32_t m, TMicroSegment& out);

}  // namespace korvalin
