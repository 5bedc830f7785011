/*
 * Designs FIR coefficients from normalised cut-offs and applies them sample by sample. Design
 * builds the ideal response around a centre tap and applies a Hamming window. For high-pass and
 * band-stop it negates the response and adds a unit impulse. It then divides by the filter's gain.
 * TFirFilter runs the result on a circular delay line, which Run resets first.
 */
#include "analyses/FirDesign.h"

#include <cmath>

namespace korvalin {

TFirKind TFirDesign::KindOf(double l, double h) {
    if (l == 0 && h < 1) return TFirKind::LowPass;
    if (l > 0 && h == 1) return TFirKind::HighPass;
    if (l > 0 && h < 1 && l < h) return TFirKind::BandPass;
    if (l > 0 && h < 1 && l > h) return TFirKind::BandStop;
    return TFirKind::None;
}

const char* TFirDesign::ZeroGainText() {
    return "The cut-off frequencies give a filter without gain: choose cut-offs above 0 Hz.";
}

TFirOutcome TFirDesign::Design(std::int32_t length, double l, double h, std::vector<double>& c) {
    TFirOutcome out;
    if (length < 1) length = 1;
    // An even length gains a tap so there is a centre: 10 gives m = 11 and t = 5; lengths below 1
    // become 1.
    const std::int32_t m = length % 2 == 1 ? length : length + 1;
    const std::int32_t t = (m - 1) / 2;
    out.Length = m;
    out.Kind = KindOf(l, h);
    c.resize(static_cast<std::size_t>(m));
    if (out.Kind == TFirKind::None) return out;

    std::vector<double> w(static_cast<std::size_t>(m), 1.0);
    // A single tap keeps weight 1, avoiding the division by m - 1 = 0.
    if (m > 1)
        for (std::int32_t n = 0; n < m; ++n) w[n] = 0.54 - 0.46 * std::cos(n * kTwoPi / (m - 1));

    // The ideal response at the centre and at t +/- k.
    double centre = 0;
    auto ideal = [&](double a) -> double {
        switch (out.Kind) {
            case TFirKind::LowPass: return std::sin(h * a) / a;
            case TFirKind::HighPass: return std::sin(l * a) / a;
            case TFirKind::BandPass: return 2 * std::sin((h - l) / 2 * a) * std::cos((h + l) / 2 * a) / a;
            case TFirKind::BandStop: return 2 * std::sin((l - h) / 2 * a) * std::cos((h + l) / 2 * a) / a;
            default: return 0;
        }
    };
    switch (out.Kind) {
        case TFirKind::LowPass: centre = h; break;
        case TFirKind::HighPass: centre = l; break;
        case TFirKind::BandPass: centre = h - l; break;
        case TFirKind::BandStop: centre = l - h; break;
        default: break;
    }
    std::vector<double> d(static_cast<std::size_t>(m));
    // The centre holds the limit of the ideal response at a = 0, where the formulas would divide
    // by zero.
    d[t] = centre;
    for (std::int32_t k = 1; k <= t; ++k) {
        const double v = ideal(k * kPi);
        d[t + k] = v;
        d[t - k] = v;
    }
    // Negating here and adding 1 at the centre below gives the complement of the pass band.
    const bool negate = out.Kind == TFirKind::HighPass || out.Kind == TFirKind::BandStop;
    for (std::int32_t n = 0; n < m; ++n) d[n] = (negate ? -w[n] : w[n]) * d[n];

    double gain = 1;  // the gain the filter is normalised to 1 by
    // Low-pass is normalised at DC (the sum of taps), high-pass at Nyquist and band-stop at DC;
    // band-pass keeps gain 1, so its taps are not rescaled.
    if (out.Kind == TFirKind::LowPass) {
        gain = 0;
        for (double v : d) gain += v;
    } else if (out.Kind == TFirKind::HighPass) {
        // Gain at Nyquist of the finished filter: sum of (-1)^n c[n], the
        // unit impulse added at the centre counting (-1)^t.
        double a = 0;
        for (std::int32_t n = 0; n < m; ++n) a += n % 2 == 0 ? d[n] : -d[n];
        d[t] += 1;
        gain = a + (t % 2 == 0 ? 1.0 : -1.0);
    } else if (out.Kind == TFirKind::BandStop) {
        double s = 0;
        for (double v : d) s += v;
        d[t] += 1;
        gain = s + 1;
    }
    gain = std::fabs(gain);
    // Zero, NaN or infinite gain refuses the design: a low-pass with h = 0 has all taps 0.
    if (!(gain > 1e-12) || !std::isfinite(gain)) {
        c.clear();
        out.Ok = false;
        out.Message = ZeroGainText();
        return out;
    }
    for (std::int32_t n = 0; n < m; ++n) c[n] = d[n] / gain;
    return out;
}

TFirOutcome TFirDesign::DesignHz(std::int32_t length, double rate, double lowHz, double highHz, std::vector<double>& c) {
    if (!(rate > 0)) {
        TFirOutcome out;
        out.Ok = false;
        out.Message = "The sampling rate must be above 0 Hz.";
        c.clear();
        return out;
    }
    // Hz become fractions of Nyquist: 32 Hz at a rate of 256 Hz gives 0.25.
    return Design(length, 2 * lowHz / rate, 2 * highHz / rate, c);
}

std::vector<double> TFirDesign::WaveTestInput() {
    std::vector<double> x(1000);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double n = static_cast<double>(i);
        x[i] = std::sin(n * 0.25 * kTwoPi + 0.8) + std::sin(n * 0.125 * kTwoPi + 0.7) +
               std::sin(n * 0.03125 * kTwoPi + 0.5);
    }
    return x;
}

std::vector<double> TFirDesign::PulseTestInput() {
    std::vector<double> x(200, 0.0);
    x[100] = 1;
    return x;
}

void TFirFilter::ResetDelayLine(std::int32_t n) {
    DelayLine.assign(static_cast<std::size_t>(n > 0 ? n : 0), 0.0);
    DelayIndex = 0;
}

double TFirFilter::FilterSample(double x) {
    const auto n = static_cast<std::int32_t>(DelayLine.size());
    if (n == 0) return 0;
    DelayLine[DelayIndex] = x;
    double y = 0;
    const auto nc = static_cast<std::int32_t>(Coefficients.size());
    // The newest input sits at DelayIndex, so k = 0 reads the oldest slot after it and k = n - 1
    // the newest; designed taps are symmetric, so this order does not change their output.
    for (std::int32_t k = 0; k < n && k < nc; ++k) y += Coefficients[k] * DelayLine[(DelayIndex + k + 1) % n];
    DelayIndex = (DelayIndex + 1) % n;
    return y;
}

std::vector<double> TFirFilter::Run(const std::vector<double>& input) {
    ResetDelayLine(static_cast<std::int32_t>(Coefficients.size()));
    std::vector<double> y(input.size());
    // Coefficients is held by reference, so that vector must outlive the filter; an impulse at
    // input 100 yields the taps reversed from output 100, centred at 100 + t.
    for (std::size_t i = 0; i < input.size(); ++i) y[i] = FilterSample(input[i]);
    return y;
}

}  // namespace korvalin
