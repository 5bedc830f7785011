// Pearson correlation of every pair of channels over one stretch of
// samples: r with its t and Fisher z per pair, pairs numbered (0,1), (0,2),
// ..., (0,n-1), (1,2), ..., (n-2,n-1).
//
// Each channel gives its own samples (16-bit or float) and its rate. A pair
// is compared only when both channels run at the same rate, over the
// samples both have (a 16-bit channel against a float one as floats);
// otherwise, or without samples, it is skipped.
// A pair of which one channel is constant has no r (undefined). Before the
// first Compute every pair is empty.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace korvalin {

struct TChVector {
    std::uint8_t Enabled = 1;
    std::int32_t Rate = 0;
    std::span<const std::int16_t> Data16;  // one of the two holds the samples
    std::span<const float> DataFloat;
};

enum class TPairState : std::uint8_t {
    Empty,      // not computed yet
    Computed,   // R, T and Z hold the result (T and Z only when |R| < 1)
    Skipped,    // different rates or fewer than 3 samples: "-"
    Undefined,  // a constant channel: no r
};

struct TCorrelation {
    std::uint8_t Enabled = 1;
    std::int32_t Index = 0;
    std::int32_t SampleCount = 0;
    std::int32_t Channel1 = 0;
    std::int32_t Channel2 = 0;
    double R = 0, T = 0, Z = 0;
    TPairState State = TPairState::Empty;
    // T and Z are meaningful (-1 < r < 1).
    bool HasTZ() const { return State == TPairState::Computed && R > -1.0 && R < 1.0; }
};

class TCorrelationPairs {
public:
    std::int32_t ChannelCount = 0;
    std::int32_t PairCount = 0;
    // Largest number of samples compared per pair; 0 compares all.
    std::int32_t SampleCount = 0;
    std::vector<TChVector> Channels;
    std::vector<TCorrelation> Results;

    // n channels (negative counts as 0); every pair becomes empty.
    void SetChannelNum(std::int32_t n);
    // Numbers the pairs and takes the channels' enabled flags; empties them.
    void InitPairs();
    // Correlates every pair from the channels' current samples.
    void Compute();
};

}  // namespace korvalin
