// Windowed-sinc FIR design with a Hamming window (low-pass, high-pass,
// band-pass, band-stop), the FIR step on a circular delay line, and the
// filter designer's two test signals.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvalin {

enum class TFirKind { LowPass, HighPass, BandPass, BandStop, None };

struct TFirOutcome {
    std::int32_t Length = 0;  // coefficients designed (the requested length, made odd)
    TFirKind Kind = TFirKind::None;
    bool Ok = true;           // false: the cut-offs give no filter (Message says why)
    std::string Message;
};

class TFirDesign {
public:
    // The constants the design has always used; its coefficient tables
    // depend on them.
    static constexpr double kPi = 3.1415926535;
    static constexpr double kTwoPi = 6.283185307;

    // The filter kind of cut-offs l and h given as fractions of the
    // Nyquist frequency: low-pass for l = 0 and h < 1, high-pass for
    // l > 0 and h = 1, band-pass for l < h, band-stop for l > h (both
    // inside (0, 1)); None otherwise.
    static TFirKind KindOf(double l, double h);

    // Designs into `c` (resized to m = length, or length + 1 when even).
    // A pair of cut-offs that gives no kind leaves the coefficients as they
    // were (only the size changes). A low-pass or high-pass whose gain to
    // normalise by is zero (a cut-off at 0 Hz) designs no filter: `c` is
    // emptied and the outcome says why.
    static TFirOutcome Design(std::int32_t length, double l, double h, std::vector<double>& c);

    // Cut-offs in Hz at sampling rate `rate`, as the window reads them.
    static TFirOutcome DesignHz(std::int32_t length, double rate, double lowHz, double highHz, std::vector<double>& c);

    // Text of the refusal of a zero-gain design.
    static const char* ZeroGainText();

    // 1000 samples of three sines at a quarter, an eighth and a
    // thirty-second of the sampling rate.
    static std::vector<double> WaveTestInput();
    // 200 samples, all 0 but x[100] = 1.
    static std::vector<double> PulseTestInput();
};

// The FIR step: c[0] weights the oldest input of the delay line and c[n-1]
// the newest (inputs before the first are 0).
class TFirFilter {
public:
    explicit TFirFilter(const std::vector<double>& coefficients) : Coefficients(coefficients) {}
    void ResetDelayLine(std::int32_t n);
    double FilterSample(double x);
    // Resets to the coefficient count and filters every sample in order.
    std::vector<double> Run(const std::vector<double>& input);

private:
    const std::vector<double>& Coefficients;
    std::vector<double> DelayLine;
    std::int32_t DelayIndex = 0;
};

}  // namespace korvalin
