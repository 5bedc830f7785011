// TRealPowerSpectrum: the power spectrum of one weighted window of real
// samples, the numbers TFastFourier gives after SetRealVal(1 .. N),
// Transform and GetPowerSpec(0 .. N/2), computed the fast way.
//
// The N real samples are weighted and packed pairwise into N/2 complex
// lines (even samples the real parts, odd ones the imaginary parts), which
// a radix-4 decimation-in-frequency transform turns into the half-length
// spectrum in bit-reversed order; the real split then gives the lines
// 0 .. N/2 of the full spectrum and their powers at once. The weighting is
// done while the first pass loads the samples and the powers while the
// split forms the lines, so the samples and the lines are each touched once.
//
// Conventions are TFastFourier's: the same window factors (WindowFactor),
// the transform sign +1, P(0) = |X_0|^2 / N, P(i) = (|X_i|^2 + |X_(N-i)|^2) / N
// for 0 < i <= N/2, which for real input is 2 |X_i|^2 / N (the line N/2
// counted twice). Results agree with TFastFourier to rounding.
//
// Tables (twiddle factors, bit reversal, window factors) are built once per
// length and window and kept, so after Prepare a spectrum allocates nothing,
// whatever lengths an instance alternates between.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "signal/FastFourier.h"

namespace korvalin {

class TRealPowerSpectrum {
public:
    // Builds the tables of a length (a valid TFastFourier length) and a
    // window. Throws TFastFourierError as SetNumData does (an invalid
    // length, no memory).
    void Prepare(std::int32_t n, TFastFourierWgtWin window);

    // The powers of bins 0 .. n/2 of the n samples from x weighted by the
    // window, into power[0 .. n/2]. Prepares the length and window first
    // when needed.
    void Compute(const std::int16_t* x, std::int32_t n, TFastFourierWgtWin window, double* power);
    void Compute(const float* x, std::int32_t n, TFastFourierWgtWin window, double* power);
    void Compute(const double* x, std::int32_t n, TFastFourierWgtWin window, double* power);

    // The tables of one length.
    struct TPlan {
        std::int32_t N = 0;                  // real samples
        std::vector<double> Twiddles;        // per pass: w, w^2, w^3 (re block, im block each)
        std::vector<std::uint32_t> Reverse;  // bit reversal of the half length
        std::vector<double> Split;           // e^(+2 pi i k / N), k = 0 .. N/4: re, im
        std::array<std::vector<double>, 6> Factors;  // per window: even factors, then odd ones
    };

private:
    template <class T>
    void Run(const T* x, std::int32_t n, TFastFourierWgtWin window, double* power);
    const double* FactorsFor(TPlan& plan, TFastFourierWgtWin window);

    std::array<TPlan, 24> Plans;  // by log2 of the length
    std::vector<double> Re, Im;    // the half-length lines
};

}  // namespace korvalin
