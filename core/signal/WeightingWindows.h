// The transform's weighting window for each spectrum window id of a channel.
#pragma once

#include <array>
#include <cstdint>

#include "recording/TypeNameTable.h"
#include "signal/FastFourier.h"

namespace korvalin {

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
