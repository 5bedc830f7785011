// The detail view's per-channel measurements of one epoch: extremes and
// their positions and times, mean, mean absolute deviation and its
// standard deviation, the Sevcik dimension of the absolute deviations and
// the Higuchi dimension (kmax 16) of the samples. Every value is computed
// from the channel's own N samples, whether stored as 16-bit integers or
// floats; a value that is undefined (times of a one-sample epoch, the
// dimensions of a flat epoch) is NaN and shown as an empty cell.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korvalin {

// Row titles of the measurement table, row 0 to 21, as the window shows them.
inline constexpr std::array<const char*, 22> kMeasurementRowTitles = {
    "Parameter", "Rate",    "Seconds",        "Samples", "Maximum", "Minimum", "Difference", "MaxPos",
    "MinPos",    "MinToMax", "Max(ms)",       "Min(ms)", "MinToMax(ms)", "Start(ms)", "End(ms)", "End-Start(ms)",
    "Mean",      "MAmp",    "AmpSD",          "Scale",   "FD",      "HFD"};

struct TEpochMeasurements {
    std::int32_t Rate = 0;
    std::int32_t Seconds = 0;
    std::int32_t Samples = 0;  // N
    double Maximum = 0, Minimum = 0, Difference = 0;
    std::int32_t MaxPos = 0, MinPos = 0, MinToMax = 0;
    double MaxMs = 0, MinMs = 0, MinToMaxMs = 0;  // NaN when N < 2
    double Mean = 0, MAmp = 0, AmpSD = 0;
    double Scale = 0;
    double FD = 0, HFD = 0;  // NaN when undefined
};

// Measures the first n samples of x (n = rate x seconds). When
// `deviations` is given it receives |x[i] - mean| for the n samples, as the
// window keeps them for the ECG analysis.
TEpochMeasurements MeasureEpoch(const float* x, std::int32_t n, std::int32_t rate, std::int32_t seconds, double slope,
                                std::vector<float>* deviations = nullptr);

// Cell texts of rows 1 to 21 (index 0 is row 1) in the table's formats;
// the marker rows 13 to 15 and undefined values are empty.
std::array<std::string, 21> MeasurementCells(const TEpochMeasurements& m);

}  // namespace korvalin
