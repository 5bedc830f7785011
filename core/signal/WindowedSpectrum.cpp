/*
 * Cuts a sample array into overlapping windows of one size, fills them, turns each into its power
 * spectrum in place and averages them bin by bin. Setup fixes the layout and must come first,
 * because the loaders and transforms skip or fall back when the length differs from DataLength.
 * Every window's Data is a span into the one shared Store, so a later Setup invalidates earlier
 * spans. Reserve sizes the buffers and prepares Real's tables ahead, so that later calls for that
 * layout need not allocate.
 */
#include "signal/WindowedSpectrum.h"

#include <algorithm>

namespace korvalin {

// A length of 1024 with a size of 256 divides evenly, giving 2 x 4 - 1 = 7 half-overlapping
// windows. A length of 1000 gives 3 whole windows with a remainder, so 6 windows.
std::int32_t TFFT::CountWindows(std::int32_t length, std::int32_t windowSize) {
    if (windowSize < 1 || length < windowSize) return 0;
    const std::int32_t whole = length / windowSize;
    return length % windowSize == 0 ? 2 * whole - 1 : 2 * whole;
}

std::int32_t TFFT::Setup(std::int32_t length, std::int32_t windowSize) {
    DataLength = length;
    WindowSize = windowSize;
    WindowCount = CountWindows(length, windowSize);
    Windows.clear();
    if (WindowCount == 0) return 0;

    const auto count = static_cast<std::size_t>(WindowCount);
    const auto size = static_cast<std::size_t>(windowSize);
    Store.assign(count * size, 0.0);
    Windows.resize(count);
    // Step is the float quotient truncated, for example 1024 / 7 gives 146. It is only reported
    // and does not place the windows.
    const auto step = static_cast<std::int32_t>(static_cast<float>(length) / static_cast<float>(WindowCount));
    const std::int64_t span = static_cast<std::int64_t>(length) - windowSize;
    for (std::int32_t i = 0; i < WindowCount; ++i) {
        TWindowNumber& w = Windows[i];
        w.Index = i;
        w.Size = windowSize;
        w.Step = step;
        w.Overlap = windowSize - step;
        // The starts spread evenly from 0 to length - windowSize, so the last window ends exactly
        // at length. With 1024 and 256 this gives 0, 128, ..., 768. The product is formed in 64
        // bits.
        w.Start = WindowCount == 1 ? 0 : static_cast<std::int32_t>(i * span / (WindowCount - 1));
        w.End = w.Start + windowSize;
        w.Data = std::span<double>(Store.data() + i * size, size);
    }
    Average.resize(size);
    return WindowCount;
}

template <class T>
void TFFT::Load(const T* samples, std::int32_t length) {
    // A length other than the one Setup saw leaves the windows unchanged.
    if (samples == nullptr || length != DataLength) return;
    for (const TWindowNumber& w : Windows)
        for (std::int32_t j = 0; j < w.Size; ++j) w.Data[j] = static_cast<double>(samples[w.Start + j]);
}

void TFFT::LoadWindows(const std::int16_t* samples, std::int32_t length) { Load(samples, length); }
void TFFT::LoadWindows(const double* samples, std::int32_t length) { Load(samples, length); }

bool TFFT::PowerSpectra(TFastFourier& fft, std::int32_t bins) {
    if (!TFastFourier::IsValidLength(WindowSize)) return false;
    if (fft.SpectrumSize() != WindowSize) fft.SetNumData(WindowSize);
    const std::int32_t kept = std::clamp(bins, 0, WindowSize);
    // Bins above WindowSize / 2 have no power.
    const std::int32_t powered = std::min(kept, WindowSize / 2 + 1);
    if (Powers.size() < static_cast<std::size_t>(WindowSize / 2 + 1)) Powers.resize(static_cast<std::size_t>(WindowSize / 2 + 1));
    for (TWindowNumber& w : Windows) {
        Real.Compute(w.Data.data(), w.Size, fft.WeightingWindow(), Powers.data());
        std::copy_n(Powers.begin(), powered, w.Data.begin());
        std::fill(w.Data.begin() + powered, w.Data.end(), 0.0);
    }
    return true;
}

bool TFFT::PowerSpectraOf(const std::int16_t* samples, std::int32_t length, TFastFourier& fft, std::int32_t bins) {
    // Without usable samples it transforms whatever is already loaded.
    if (samples == nullptr || length != DataLength) return PowerSpectra(fft, bins);  // nothing to load
    if (!TFastFourier::IsValidLength(WindowSize)) {
        // For a window size the transform rejects, the raw samples are still loaded, but no
        // spectrum is formed.
        LoadWindows(samples, length);
        return false;
    }
    if (fft.SpectrumSize() != WindowSize) fft.SetNumData(WindowSize);
    const std::int32_t kept = std::clamp(bins, 0, WindowSize);
    const std::int32_t powered = std::min(kept, WindowSize / 2 + 1);
    if (Powers.size() < static_cast<std::size_t>(WindowSize / 2 + 1)) Powers.resize(static_cast<std::size_t>(WindowSize / 2 + 1));
    for (TWindowNumber& w : Windows) {
        // The spectrum is read straight from the samples, so Data only ever receives powers.
        Real.Compute(samples + w.Start, w.Size, fft.WeightingWindow(), Powers.data());
        std::copy_n(Powers.begin(), powered, w.Data.begin());
        std::fill(w.Data.begin() + powered, w.Data.end(), 0.0);
    }
    return true;
}

TFFT& TFFT::AverageWindows() {
    if (WindowCount <= 0) return *this;
    // Average is resized to WindowSize and cleared on each call, so it holds the mean of the
    // current windows only.
    Average.assign(static_cast<std::size_t>(WindowSize), 0.0);
    for (const TWindowNumber& w : Windows)
        for (std::int32_t j = 0; j < WindowSize; ++j) Average[j] += w.Data[j];
    for (double& a : Average) a /= WindowCount;
    return *this;
}

void TFFT::Reserve(std::int32_t length, std::int32_t windowSize, TFastFourierWgtWin window) {
    const std::int32_t count = CountWindows(length, windowSize);
    if (count == 0) return;
    if (TFastFourier::IsValidLength(windowSize)) {
        Real.Prepare(windowSize, window);
        if (Powers.size() < static_cast<std::size_t>(windowSize / 2 + 1))
            Powers.resize(static_cast<std::size_t>(windowSize / 2 + 1));
    }
    Store.reserve(static_cast<std::size_t>(count) * static_cast<std::size_t>(windowSize));
    Windows.reserve(static_cast<std::size_t>(count));
    Average.reserve(static_cast<std::size_t>(windowSize));
}

}  // namespace korvalin
