/*
 * Rectifies EMG samples and cuts them into equal microsegments. It computes statistics per
 * microsegment and then the same statistics across them. The mean of means plus two standard
 * deviations sets the threshold that counts active microsegments.
 */
#include "analyses/MicroSegmentStats.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "signal/Statistics.h"

namespace korvalin {

std::vector<std::int16_t> RectifyMicroSegmentSamples(const std::int16_t* x, std::int32_t n) {
    std::vector<std::int16_t> out;
    if (x == nullptr || n <= 0) return out;
    // Example of the 0.5 offset with trunc: a mean of 10.2 gives a = 10.7, so 12 becomes
    // |trunc(1.3)| = 1 and 9 becomes |trunc(-1.7)| = 1.
    const double a = MeanShort(x, n) + 0.5;
    out.resize(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        const double v = std::fabs(std::trunc(x[i] - a));
        // The magnitude can exceed 32767 for samples far below the mean, so it is capped before
        // the narrowing cast.
        out[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::min(v, 32767.0));
    }
    return out;
}

bool ComputeMicroSegmentStatistics(const std::int16_t* x, std::int32_t n, std::int32_t m, TMicroSegment& out) {
    // The summaries are zeroed before the input check, so a false return still leaves defined
    // values. The per-microsegment vectors are written below at indexes 0 .. m - 1.
    out.SetParameters(m > 0 ? m : 0, m > 0 ? m : 0);
    out.MaxOfMax = out.MinOfMax = out.MeanOfMax = out.SDOfMax = 0;
    out.MaxOfMin = out.MinOfMin = out.MeanOfMin = out.SDOfMin = 0;
    out.MaxOfMean = out.MinOfMean = out.MeanOfMean = out.SDOfMean = 0;
    out.Threshold = 0;
    out.ActiveCount = 0;
    out.ActivePercent = 0;
    if (x == nullptr || m < 1 || m > n) return false;
    // Example: n = 1000 and m = 30 give 33 samples each, and the last 10 samples go unused.
    const std::int32_t length = n / m;
    for (std::int32_t p = 0; p < m; ++p) {
        const std::int16_t* s = x + static_cast<std::ptrdiff_t>(p) * length;
        const auto k = static_cast<std::size_t>(p);
        out.Mean[k] = MeanShort(s, length);
        // A single-sample microsegment, possible when m is close to n, gets SD 0.
        out.SD[k] = length < 2 ? 0.0 : StdDevShort(s, length);
        out.Max[k] = MaxShort(s, length);
        out.Min[k] = MinShort(s, length);
    }
    auto summarise = [m](const std::vector<double>& v, double& mean, double& sd, double& mx, double& mn) {
        mean = MeanDouble(v.data(), m);
        sd = StdDevDouble(v.data(), m);
        mx = MaxDouble(v.data(), m);
        mn = MinDouble(v.data(), m);
    };
    summarise(out.Max, out.MeanOfMax, out.SDOfMax, out.MaxOfMax, out.MinOfMax);
    summarise(out.Min, out.MeanOfMin, out.SDOfMin, out.MaxOfMin, out.MinOfMin);
    summarise(out.Mean, out.MeanOfMean, out.SDOfMean, out.MaxOfMean, out.MinOfMean);
    out.Threshold = out.MeanOfMean + 2.0 * out.SDOfMean;
    for (double v : out.Mean)
        if (v > out.Threshold) ++out.ActiveCount;
    out.ActivePercent = 100.0 * out.ActiveCount / m;
    return true;
}

}  // namespace korvalin
