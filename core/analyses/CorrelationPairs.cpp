/*
 * Fills the pair table and correlates each pair from the spans the caller put in Channels.
 * SetChannelNum sizes Channels and Results and numbers the pairs, so it must come before Compute.
 * The spans are not owned and must stay valid through Compute. Compute leaves each pair Skipped,
 * Undefined or Computed.
 */
#include "analyses/CorrelationPairs.h"

#include <algorithm>
#include <functional>

#include "signal/Statistics.h"

namespace korvalin {

namespace {

// True when no two neighbouring values differ, which also holds for an empty or one-value span.
template <class T>
bool Constant(std::span<const T> x) {
    return std::adjacent_find(x.begin(), x.end(), std::not_equal_to<T>()) == x.end();
}

}  // namespace

void TCorrelationPairs::SetChannelNum(std::int32_t n) {
    ChannelCount = std::max(n, 0);
    Channels.resize(static_cast<std::size_t>(ChannelCount));
    // There are n(n - 1)/2 pairs, so 4 channels give 6.
    PairCount = ChannelCount * (ChannelCount - 1) / 2;
    Results.assign(static_cast<std::size_t>(PairCount), TCorrelation{});
    InitPairs();
}

void TCorrelationPairs::InitPairs() {
    std::int32_t k = 0;
    Results.resize(static_cast<std::size_t>(PairCount));
    for (std::int32_t i = 0; i < ChannelCount; ++i)
        for (std::int32_t j = i + 1; j < ChannelCount; ++j, ++k) {
            TCorrelation& p = Results[static_cast<std::size_t>(k)];
            p = TCorrelation{};
            p.Index = k;
            p.Channel1 = i;
            p.Channel2 = j;
            p.Enabled = Channels[static_cast<std::size_t>(i)].Enabled && Channels[static_cast<std::size_t>(j)].Enabled;
        }
}

void TCorrelationPairs::Compute() {
    for (TCorrelation& p : Results) {
        const TChVector& a = Channels[static_cast<std::size_t>(p.Channel1)];
        const TChVector& b = Channels[static_cast<std::size_t>(p.Channel2)];
        p.R = p.T = p.Z = 0;
        p.SampleCount = 0;
        // A 16-bit channel is compared with a float channel as floats.
        std::vector<float> wa, wb;
        // wa and wb live through this pair's iteration, so the span returned for a converted
        // 16-bit channel stays valid while it is used.
        auto asFloats = [](const TChVector& c, std::vector<float>& w) -> std::span<const float> {
            if (!c.DataFloat.empty()) return c.DataFloat;
            w.assign(c.Data16.begin(), c.Data16.end());
            return w;
        };
        const bool shorts = !a.Data16.empty() && !b.Data16.empty();
        std::span<const float> fa, fb;
        if (!shorts) {
            fa = asFloats(a, wa);
            fb = asFloats(b, wb);
        }
        if (a.Rate != b.Rate || a.Rate <= 0 || (!shorts && (fa.empty() || fb.empty()))) {
            p.State = TPairState::Skipped;
            continue;
        }
        std::size_t n = shorts ? std::min(a.Data16.size(), b.Data16.size()) : std::min(fa.size(), fb.size());
        // Example: with 500 and 480 samples and SampleCount 256, 256 samples are compared; with
        // SampleCount 0, 480.
        if (SampleCount > 0) n = std::min(n, static_cast<std::size_t>(SampleCount));
        if (n < 3) {
            p.State = TPairState::Skipped;
            continue;
        }
        p.SampleCount = static_cast<std::int32_t>(n);
        // A constant channel has zero variance, and r would divide by it.
        const bool flat = shorts ? Constant(a.Data16.first(n)) || Constant(b.Data16.first(n))
                                 : Constant(fa.first(n)) || Constant(fb.first(n));
        if (flat) {
            p.State = TPairState::Undefined;
            continue;
        }
        p.R = shorts ? PearsonCorrelation(a.Data16.data(), b.Data16.data(), p.SampleCount, p.T, p.Z)
                     : PearsonCorrelationFloat(fa.data(), fb.data(), p.SampleCount, p.T, p.Z);
        p.State = TPairState::Computed;
    }
}

}  // namespace korvalin
