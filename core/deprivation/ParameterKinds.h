// The criteria columns' parameter kinds per channel type, as the editor's
// parameter lists show them, and the spectral bins of the band kinds.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korvalin {

// EEG kinds.
inline constexpr std::int32_t kEEGAmp = 0;
inline constexpr std::int32_t kDCPower = 1;
inline constexpr std::int32_t kFirstBand = 2;
inline constexpr std::int32_t kLastBand = 8;
// EMG kinds.
inline constexpr std::int32_t kEMGAmp = 0;
inline constexpr std::int32_t kSDMean = 1;

// Bins [first, last] of the band kinds 2 to 8 (fixed, whatever the rate or FFT size).
inline constexpr std::array<std::array<int, 2>, 7> kBandBins = {{{1, 9}, {10, 17}, {18, 24}, {25, 30}, {31, 40}, {41, 60}, {61, 100}}};
inline constexpr int kBandTopBin = 100;

// The parameter list of a channel type ("EEG Amp", "DC Power", ...); empty for unknown types.
const std::vector<std::string>& ParameterNames(std::int32_t channelType);
// The text of one choice ("" outside the list).
std::string ParameterName(std::int32_t channelType, std::int32_t kind);

}  // namespace korvalin
