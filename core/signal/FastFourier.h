// TFastFourier: the spectrum engine of the system. It holds one block of N
// complex lines (N a power of two), weights it by a window, transforms it in
// place with a radix-2 FFT and answers power, magnitude, phase and
// Fourier-series queries per line.
//
// Conventions that fix every spectrum of the system:
//   - the forward transform is X_k = sum_j x_j e^(+2 pi i j k / N), unscaled
//     (the complex conjugate of the usual e^(-...) transform for real
//     data); the inverse divides by N;
//   - power of line 0 is |X_0|^2 / N, of line 0 < i <= N/2 it is
//     (|X_i|^2 + |X_(N-i)|^2) / N, so the line N/2 counts twice;
//   - the windows peak at line N/2 - 1 and are not symmetric about the
//     middle of the block (see WindowFactor);
//   - input setters and getters count lines from 1 to N, spectral queries
//     from 0 to N/2; indexes out of range are ignored by setters and give 0
//     from getters.
//
// Only SetNumData allocates, and only when the length grows beyond what was
// allocated before; twiddle and bit-reversal tables are built once per
// length and kept, so one instance serves channels of different lengths.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace korvalin {

enum TFastFourierWgtWin : std::uint8_t {
    fwRectangle = 0, fwTriangle = 1, fwCos2 = 2, fwGauss = 3, fwHamming = 4, fwBlackman = 5
};

// Raised by SetNumData (and the constructor) with the texts
// "FFT data length must be power of 2" and "not enough memory on heap".
class TFastFourierError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TFastFourier {
public:
    static constexpr std::int32_t kDefaultSize = 256;
    // Largest length: the 24 lowest bits of a length hold its single set bit.
    static constexpr std::int32_t kMaxSize = 1 << 23;

    TFastFourier();

    // A power of two from 1 to kMaxSize.
    static bool IsValidLength(std::int32_t n);

    std::int32_t SpectrumSize() const { return Size; }
    // Sets the length and zeroes all lines. Throws TFastFourierError when n
    // is no power of two (nothing changes) or memory runs out.
    void SetNumData(std::int32_t n);
    TFastFourierWgtWin WeightingWindow() const { return Window; }
    void SetWgtWin(TFastFourierWgtWin w) { Window = w; }

    void Clear();
    void ClearReal();
    void ClearImag();
    // Line ix, 1 <= ix <= N.
    void SetRealVal(std::int32_t ix, double value);
    void SetImagVal(std::int32_t ix, double value);
    double GetRealVal(std::int32_t ix) const;
    double GetImagVal(std::int32_t ix) const;
    // Clears every line, then sets the real parts of lines 1 .. count
    // (count <= N) to values[0 .. count-1].
    void LoadReal(const double* values, std::int32_t count);

    // Weights the lines by WeightingWindow, then the forward transform.
    void Transform();
    // The inverse transform, every part divided by N; no window.
    void InverseTransform();

    // Queries over lines 0 .. N/2.
    double GetPowerSpec(std::int32_t i) const;
    double FreqOfLine(std::int32_t i, double dt) const;
    double GetMagnitude(std::int32_t i) const;
    double GetFSerCos(std::int32_t i) const;
    double GetFSerSin(std::int32_t i) const;
    double GetPhase(std::int32_t i) const;
    double RMS(std::int32_t i1, std::int32_t i2) const;

    // Extremes over the lines, computed together once per change.
    double GetMaxReal() const;
    double GetMaxImag() const;
    double GetMinReal() const;
    double GetMinImag() const;
    double GetMaxPower() const;
    double GetMaxMagni() const;

    // The factor of window w at 0-based line j of n lines, evaluated in
    // extended precision: with x = (j + 1 - n/2) / n,
    //   fwTriangle  2(c + 1) / n on lines c and n - 1 - c, c < n/2
    //   fwCos2      cos(pi x)^2
    //   fwGauss     exp(-0.5 (6x)^2)
    //   fwHamming   0.543478261 + 0.456521739 cos(2 pi x)
    //   fwBlackman  0.42659 + 0.49656 cos(2 pi x) + 0.076848 cos(4 pi x)
    // and 1 for fwRectangle and any other code.
    static double WindowFactor(TFastFourierWgtWin w, std::int32_t j, std::int32_t n);

private:
    // Tables of one length: the line pairs the bit reversal exchanges and
    // the twiddle factors e^(+i pi k / d) of every pass d, stored pass
    // after pass (pass d from offset d - 1).
    struct TPlan {
        std::vector<std::uint32_t> Swaps;  // pairs i < r
        std::vector<double> Twiddles;      // re, im
    };
    struct TExtremes {
        double MaxReal = 0, MaxImag = 0, MinReal = 0, MinImag = 0, MaxPower = 0, MaxMagni = 0;
    };

    const TPlan& PlanFor(std::int32_t n);
    void Weight();
    template <bool Forward>
    void DoFFT();
    double Re(std::int32_t line) const { return Lines[2 * static_cast<std::size_t>(line)]; }
    double Im(std::int32_t line) const { return Lines[2 * static_cast<std::size_t>(line) + 1]; }
    double PairPower(std::int32_t i) const;
    const TExtremes& Extremes() const;

    std::int32_t Size = 0;
    std::vector<double> Lines;  // N complex lines: re, im
    TFastFourierWgtWin Window = fwRectangle;
    mutable bool ExtremesCurrent = false;
    mutable TExtremes Cached;
    std::array<TPlan, 24> Plans;  // by log2 of the length
    int PlanLog2 = 0;  // Plans[PlanLog2] belongs to Size
    // Factors of the window last applied.
    std::vector<double> Factors;
    std::int32_t FactorsSize = 0;
    int FactorsWindow = -1;
};

}  // namespace korvalin
