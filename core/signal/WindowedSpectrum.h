// TFFT: a block of samples cut into overlapping windows of one size, the
// power spectrum of every window and their average.
//
// Windows: a block of L samples holds 2(L / w) - 1 windows of w samples
// when w divides L, else 2(L / w) (none when L < w). They are spread evenly
// from the first sample to the last: window i starts at
// floor(i (L - w) / (count - 1)), so the last one ends at sample L and, when
// w divides L, window i starts at i w / 2. Step = trunc(L / count) and
// Overlap = w - Step describe the spacing as stored in channel records.
//
// The window buffers live in one block owned by the TFFT that grows to the
// largest layout seen and is then reused: after Reserve (or one call with
// the largest layout) Setup, LoadWindows, PowerSpectra and AverageWindows
// allocate nothing.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "signal/FastFourier.h"
#include "signal/RealPowerSpectrum.h"

namespace korvalin {

struct TWindowNumber {
    std::int32_t Index = 0;    // position in Windows, from 0
    std::int32_t Size = 0;     // samples per window
    std::int32_t Overlap = 0;  // Size - Step
    std::int32_t Step = 0;     // trunc(DataLength / WindowCount)
    std::int32_t Start = 0;    // first sample of the window in the block
    std::int32_t End = 0;      // Start + Size
    std::span<double> Data;    // Size values: the samples, then the power spectrum
};

class TFFT {
public:
    std::int32_t WindowCount = 0;
    std::int32_t WindowSize = 0;
    std::int32_t DataLength = 0;
    std::vector<double> Average;         // WindowSize entries
    std::vector<TWindowNumber> Windows;  // WindowCount entries

    TFFT() = default;
    TFFT(const TFFT&) = delete;
    TFFT& operator=(const TFFT&) = delete;
    TFFT(TFFT&&) = default;
    TFFT& operator=(TFFT&&) = default;

    // The number of windows of w samples in a block of L samples.
    static std::int32_t CountWindows(std::int32_t length, std::int32_t windowSize);

    // Lays out the windows of a block of length samples; returns WindowCount.
    std::int32_t Setup(std::int32_t length, std::int32_t windowSize);
    // Copies each window's samples out of the block; a block of another
    // length than DataLength changes nothing.
    void LoadWindows(const std::int16_t* samples, std::int32_t length);
    void LoadWindows(const double* samples, std::int32_t length);
    // Replaces each window's Data by the power of its bins 0 .. bins - 1
    // under the transform (set to WindowSize lines; its weighting window is
    // used as set) and clears the entries from bins on. The powers are
    // those of the transform's GetPowerSpec, computed by the real-input
    // transform (TRealPowerSpectrum). False, with nothing changed, when
    // WindowSize is no valid transform length.
    bool PowerSpectra(TFastFourier& fft, std::int32_t bins);
    // LoadWindows(samples, length) then PowerSpectra(fft, bins) in one go:
    // each window's powers come straight from its samples.
    bool PowerSpectraOf(const std::int16_t* samples, std::int32_t length, TFastFourier& fft, std::int32_t bins);
    // Average[j] = the mean over the windows of Data[j], j < WindowSize.
    // Without windows nothing changes.
    TFFT& AverageWindows();
    // Sizes the buffers for blocks of length samples in windows of
    // windowSize weighted by `window`, so that later layouts no larger
    // allocate nothing.
    void Reserve(std::int32_t length, std::int32_t windowSize, TFastFourierWgtWin window = fwRectangle);

private:
    template <class T>
    void Load(const T* samples, std::int32_t length);
    std::vector<double> Store;  // the windows' Data, window after window
    TRealPowerSpectrum Real;
    std::vector<double> Powers;  // bins 0 .. WindowSize / 2 of one window
};

}  // namespace korvalin
