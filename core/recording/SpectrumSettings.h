// What a channel's spectrum settings mean to the transform: the sizes a
// spectrum may have and the weighting window of each window id.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "recording/FastFourier.h"
#include "recording/TypeNameTable.h"

namespace korvalin {

// Spectrum sizes: powers of two from 2 to 1024 (a channel's Spectrum holds
// 1024 values).
inline constexpr std::int32_t kMinSpectrumSize = 2;
inline constexpr std::int32_t kMaxSpectrumSize = 1024;

constexpr bool IsValidSpectrumSize(std::int32_t n) {
    return n >= kMinSpectrumSize && n <= kMaxSpectrumSize && std::has_single_bit(static_cast<std::uint32_t>(n));
}

// The transform's window for each FFTWindow id of a channel. The two
// numberings differ (a plain cast would turn Hanning into Triangle):
//   id 0 Blackman  -> fwBlackman     id 4 Rectangle -> fwRectangle
//   id 1 Hanning   -> fwCos2         id 5 Triangle  -> fwTriangle
//   id 2 Gauss     -> fwGauss        id 6 None      -> fwRectangle
//   id 3 Hamming   -> fwHamming
inline constexpr std::array<TFastFourierWgtWin, kFFTWindowIdCount> kWeightingWindowOfId{
    fwBlackman, fwCos2, fwGauss, fwHamming, fwRectangle, fwTriangle, fwRectangle};
static_assert(kWeightingWindowOfId[fwiBlackman] == fwBlackman && kWeightingWindowOfId[fwiHanning] == fwCos2 &&
              kWeightingWindowOfId[fwiGauss] == fwGauss && kWeightingWindowOfId[fwiHamming] == fwHamming &&
              kWeightingWindowOfId[fwiRectangle] == fwRectangle && kWeightingWindowOfId[fwiTriangle] == fwTriangle &&
              kWeightingWindowOfId[fwiNone] == fwRectangle);

// The window of an id; an id outside the table transforms unweighted.
constexpr TFastFourierWgtWin WeightingWindowOf(std::int32_t fftWindowId) {
    return fftWindowId >= 0 && fftWindowId < kFFTWindowIdCount ? kWeightingWindowOfId[fftWindowId] : fwRectangle;
}

}  // namespace korvalin
