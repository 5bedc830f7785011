// Spectral edge frequencies: the frequencies below which 50, 75, 90 and 95
// percent of a power spectrum's power lie (bin 0 left out).
#pragma once

#include <array>
#include <cstdint>

namespace korvalin {

struct TSpectralEdges {
    static constexpr std::array<float, 4> Percents{50.0f, 75.0f, 90.0f, 95.0f};
    std::array<float, 4> Values{};  // Hz; 0 where not reached
    std::array<bool, 4> Reached{};
    bool HasPower = false;          // the bins used hold a positive, finite total
};

// Edges of spectrum bins 1 .. last at binWidth Hz per bin, in single
// precision: total and cumulative sums are floats (each bin added as the
// double it is, the sum stored as a float), the percentage is
// cum / total x 100 stored as a float, and an edge takes k x binWidth of
// the first bin k whose percentage reaches it.
TSpectralEdges FindSpectralEdges(const double* spectrum, std::int32_t last, float binWidth);

}  // namespace korvalin
