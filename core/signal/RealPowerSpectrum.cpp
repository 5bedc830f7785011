#include "signal/RealPowerSpectrum.h"

#include <bit>
#include <cmath>
#include <new>

#include "signal/VectorClones.h"

namespace korvalin {

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;

// Passes of the half-length transform of 2^m lines, largest first: a
// radix-2 pass first when m is odd, then radix-4 passes down to 4 lines.
// Each radix-4 pass does the work of two radix-2 passes and keeps their
// output positions, so the result is in bit-reversed order.

// One radix-4 pass over blocks of `len` lines (len >= 16), twiddles of the
// pass at w: w1 re, w1 im, w2 re, w2 im, w3 re, w3 im, q = len / 4 each.
[[gnu::always_inline]] inline void Radix4Pass(double* re, double* im, std::size_t lines, std::size_t len,
                                              const double* w) {
    // Quarter 0 takes outputs k = 0 mod 4 untwiddled, and quarter 1 takes k = 2 mod 4 times w2.
    // Quarters 2 and 3 take k = 1 and 3 mod 4 times w1 and w3. This order is what keeps the
    // positions of two radix-2 passes.
    const std::size_t q = len / 4;
    const double* __restrict w1r = w;
    const double* __restrict w1i = w + q;
    const double* __restrict w2r = w + 2 * q;
    const double* __restrict w2i = w + 3 * q;
    const double* __restrict w3r = w + 4 * q;
    const double* __restrict w3i = w + 5 * q;
    for (std::size_t b = 0; b < lines; b += len) {
        // Eight quarters that never overlap.
        double* __restrict r0 = re + b;
        double* __restrict r1 = re + b + q;
        double* __restrict r2 = re + b + 2 * q;
        double* __restrict r3 = re + b + 3 * q;
        double* __restrict i0 = im + b;
        double* __restrict i1 = im + b + q;
        double* __restrict i2 = im + b + 2 * q;
        double* __restrict i3 = im + b + 3 * q;
#pragma GCC ivdep
        for (std::size_t j = 0; j < q; ++j) {
            const double t0r = r0[j] + r2[j], t0i = i0[j] + i2[j];
            const double t1r = r0[j] - r2[j], t1i = i0[j] - i2[j];
            const double t2r = r1[j] + r3[j], t2i = i1[j] + i3[j];
            const double ur = r1[j] - r3[j], ui = i1[j] - i3[j];
            r0[j] = t0r + t2r;
            i0[j] = t0i + t2i;
            const double c1r = t0r - t2r, c1i = t0i - t2i;
            r1[j] = c1r * w2r[j] - c1i * w2i[j];
            i1[j] = c1r * w2i[j] + c1i * w2r[j];
            // t1 + i u and t1 - i u
            const double c2r = t1r - ui, c2i = t1i + ur;
            const double c3r = t1r + ui, c3i = t1i - ur;
            r2[j] = c2r * w1r[j] - c2i * w1i[j];
            i2[j] = c2r * w1i[j] + c2i * w1r[j];
            r3[j] = c3r * w3r[j] - c3i * w3i[j];
            i3[j] = c3r * w3i[j] + c3i * w3r[j];
        }
    }
}

// The last radix-4 pass: blocks of 4 lines, every twiddle 1.
[[gnu::always_inline]] inline void Radix4Last(double* re, double* im, std::size_t lines) {
    // Outputs 0, 2, 1, 3 of each 4-line block land in positions 0..3, the bit-reversed order.
    for (std::size_t b = 0; b < lines; b += 4) {
        double* r = re + b;
        double* i = im + b;
        const double t0r = r[0] + r[2], t0i = i[0] + i[2];
        const double t1r = r[0] - r[2], t1i = i[0] - i[2];
        const double t2r = r[1] + r[3], t2i = i[1] + i[3];
        const double ur = r[1] - r[3], ui = i[1] - i[3];
        r[0] = t0r + t2r;
        i[0] = t0i + t2i;
        r[1] = t0r - t2r;
        i[1] = t0i - t2i;
        r[2] = t1r - ui;
        i[2] = t1i + ur;
        r[3] = t1r + ui;
        i[3] = t1i - ur;
    }
}

// Blocks of 8 lines: one radix-4 step with the twiddles of 8 lines, then
// the last pass.
[[gnu::always_inline]] inline void Radix4Eight(double* re, double* im, std::size_t lines, const double* w) {
    for (std::size_t b = 0; b < lines; b += 8) {
        double* r = re + b;
        double* i = im + b;
        for (std::size_t j = 0; j < 2; ++j) {
            const double t0r = r[j] + r[j + 4], t0i = i[j] + i[j + 4];
            const double t1r = r[j] - r[j + 4], t1i = i[j] - i[j + 4];
            const double t2r = r[j + 2] + r[j + 6], t2i = i[j + 2] + i[j + 6];
            const double ur = r[j + 2] - r[j + 6], ui = i[j + 2] - i[j + 6];
            r[j] = t0r + t2r;
            i[j] = t0i + t2i;
            const double c1r = t0r - t2r, c1i = t0i - t2i;
            const double c2r = t1r - ui, c2i = t1i + ur;
            const double c3r = t1r + ui, c3i = t1i - ur;
            // w = e^(+2 pi i j / 8): w^2 = i^j, so the second product is exact.
            const double w1r = w[j], w1i = w[2 + j], w3r = w[8 + j], w3i = w[10 + j];
            if (j == 0) {
                r[j + 2] = c1r;
                i[j + 2] = c1i;
            } else {
                r[j + 2] = -c1i;
                i[j + 2] = c1r;
            }
            r[j + 4] = c2r * w1r - c2i * w1i;
            i[j + 4] = c2r * w1i + c2i * w1r;
            r[j + 6] = c3r * w3r - c3i * w3i;
            i[j + 6] = c3r * w3i + c3i * w3r;
        }
    }
    Radix4Last(re, im, lines);
}

// The first pass, which also weights and packs the samples: line j of the
// half-length block is x[2j] fe[j] + i x[2j+1] fo[j].
template <class T>
[[gnu::always_inline]] inline void FirstPass(const T* __restrict x, const double* __restrict fe,
                                             const double* __restrict fo, double* __restrict re, double* __restrict im,
                                             std::size_t lines, const double* w, bool radix2) {
    // For an odd log2 of the line count, a radix-2 pass is fused with the packing. Lines j and j +
    // h are summed, and their difference is multiplied by e^(+2 pi i j / lines), leaving an even
    // power of two for the radix-4 passes.
    if (radix2) {
        const std::size_t h = lines / 2;
        const double* __restrict wr = w;
        const double* __restrict wi = w + h;
#pragma GCC ivdep
        for (std::size_t j = 0; j < h; ++j) {
            const double ar = static_cast<double>(x[2 * j]) * fe[j];
            const double ai = static_cast<double>(x[2 * j + 1]) * fo[j];
            const double br = static_cast<double>(x[2 * (j + h)]) * fe[j + h];
            const double bi = static_cast<double>(x[2 * (j + h) + 1]) * fo[j + h];
            re[j] = ar + br;
            im[j] = ai + bi;
            const double dr = ar - br, di = ai - bi;
            re[j + h] = dr * wr[j] - di * wi[j];
            im[j + h] = dr * wi[j] + di * wr[j];
        }
        return;
    }
    for (std::size_t j = 0; j < lines; ++j) {
        re[j] = static_cast<double>(x[2 * j]) * fe[j];
        im[j] = static_cast<double>(x[2 * j + 1]) * fo[j];
    }
}

// Lines 0 .. N/2 of the full spectrum from the half-length one (bit
// reversed in re, im) and their powers.
[[gnu::always_inline]] inline void SplitPowers(const double* re, const double* im, const std::uint32_t* rev,
                                               const double* split, std::size_t lines, double* power) {
    const double n = static_cast<double>(2 * lines);
    // pk is |2 X_k|^2 / (2N) = 2 |X_k|^2 / N, the scale TFastFourier uses for a line plus its
    // mirror.
    const double scale = 1.0 / (2.0 * n);
    const double r0 = re[0], i0 = im[0];
    // Z_0 is the sum of even plus i times the sum of odd samples, so X_0 = r0 + i0 and X_(N/2) =
    // r0 - i0.
    power[0] = (r0 + i0) * (r0 + i0) / n;
    power[lines] = 2.0 * ((r0 - i0) * (r0 - i0)) / n;
    const std::size_t half = lines / 2;
    // Lines k and N/2 - k from the same pair of half-length lines; the
    // line N/4, its own partner, last.
    auto pair = [&](std::size_t k, double& pk, double& pm) {
        // rev maps a natural line index to the bit-reversed position where the passes left it.
        const std::size_t a = rev[k], b = rev[lines - k];
        const double zkr = re[a], zki = im[a], zmr = re[b], zmi = im[b];
        // Twice the even and the odd samples' spectra at k.
        const double er = zkr + zmr, ei = zki - zmi;
        const double orr = zki + zmi, oi = zmr - zkr;
        const double c = split[2 * k], s = split[2 * k + 1];
        const double tr = c * orr - s * oi, ti = c * oi + s * orr;
        // X_k = E_k + e^(+2 pi i k / N) O_k and X_(k+N/2) = E_k - e^(+2 pi i k / N) O_k. For real
        // input the latter has the magnitude of X_(N/2-k), whose power q gives.
        const double pr = er + tr, pi = ei + ti;
        const double qr = er - tr, qi = ei - ti;
        pk = (pr * pr + pi * pi) * scale;
        pm = (qr * qr + qi * qi) * scale;
    };
    for (std::size_t k = 1; k < half; ++k) pair(k, power[k], power[lines - k]);
    if (half >= 1) {
        double same = 0;
        pair(half, power[half], same);
    }
}

template <class T>
[[gnu::always_inline]] inline void Transform(const T* x, const double* factors, const TRealPowerSpectrum::TPlan& plan,
                                             double* re, double* im, double* power) {
    // w walks the table in the order Prepare filled it. For N = 64 there are 32 lines and m = 5:
    // the radix-2 pass takes 32 values, one radix-4 pass on 16 takes 24, then come 4-line blocks.
    const std::size_t lines = static_cast<std::size_t>(plan.N) / 2;
    const double* fe = factors;
    const double* fo = factors + lines;
    const int m = std::countr_zero(lines);
    const double* w = plan.Twiddles.data();
    FirstPass(x, fe, fo, re, im, lines, w, m % 2 == 1);
    std::size_t len = lines;
    if (m % 2 == 1) {
        w += lines;  // the radix-2 pass's twiddles
        len /= 2;
    }
    while (len >= 16) {
        Radix4Pass(re, im, lines, len, w);
        w += 6 * (len / 4);
        len /= 4;
    }
    if (len == 8) Radix4Eight(re, im, lines, w);
    else if (len == 4) Radix4Last(re, im, lines);
    SplitPowers(re, im, plan.Reverse.data(), plan.Split.data(), lines, power);
}

KORVALIN_VECTOR_CLONES void TransformInt16(const std::int16_t* x, const double* f, const TRealPowerSpectrum::TPlan& plan,
                                    double* re, double* im, double* power) {
    Transform(x, f, plan, re, im, power);
}
KORVALIN_VECTOR_CLONES void TransformFloat(const float* x, const double* f, const TRealPowerSpectrum::TPlan& plan, double* re,
                                    double* im, double* power) {
    Transform(x, f, plan, re, im, power);
}
KORVALIN_VECTOR_CLONES void TransformDouble(const double* x, const double* f, const TRealPowerSpectrum::TPlan& plan,
                                     double* re, double* im, double* power) {
    Transform(x, f, plan, re, im, power);
}

// Each sample type reaches its own non-template entry point.
void Dispatch(const std::int16_t* x, const double* f, const TRealPowerSpectrum::TPlan& p, double* re, double* im,
              double* power) {
    TransformInt16(x, f, p, re, im, power);
}
void Dispatch(const float* x, const double* f, const TRealPowerSpectrum::TPlan& p, double* re, double* im,
              double* power) {
    TransformFloat(x, f, p, re, im, power);
}
void Dispatch(const double* x, const double* f, const TRealPowerSpectrum::TPlan& p, double* re, double* im,
              double* power) {
    TransformDouble(x, f, p, re, im, power);
}

}  // namespace

void TRealPowerSpectrum::Prepare(std::int32_t n, TFastFourierWgtWin window) {
    if (!TFastFourier::IsValidLength(n)) throw TFastFourierError("FFT data length must be power of 2");
    // A slot is per log2 length, so plan.N is 0 or n and the tables are built once per length. n =
    // 1 needs none, and n = 2 has one line and no passes.
    TPlan& plan = Plans[static_cast<std::size_t>(std::countr_zero(static_cast<std::uint32_t>(n)))];
    try {
        if (plan.N != n && n >= 2) {
            const std::size_t lines = static_cast<std::size_t>(n) / 2;
            const int m = std::countr_zero(lines);
            std::vector<double> twiddles;
            auto add = [&](std::size_t len, std::size_t count, std::size_t power) {
                // e^(+2 pi i power j / len), j < count: the real parts, then the imaginary parts.
                for (int part = 0; part < 2; ++part)
                    for (std::size_t j = 0; j < count; ++j) {
                        const long double a = 2 * kPi * static_cast<long double>(power * j) / static_cast<long double>(len);
                        twiddles.push_back(static_cast<double>(part == 0 ? std::cos(a) : std::sin(a)));
                    }
            };
            std::size_t len = lines;
            // Odd m: the radix-2 pass over all lines takes lines/2 factors e^(+2 pi i j / lines).
            if (m % 2 == 1) {
                add(len, len / 2, 1);
                len /= 2;
            }
            // Each radix-4 pass stores w1, w2 and w3, each as len/4 real then len/4 imaginary
            // parts, in the order Radix4Pass reads them.
            for (; len >= 8; len /= 4)
                for (std::size_t p = 1; p <= 3; ++p) add(len, len / 4, p);
            std::vector<std::uint32_t> reverse(lines);
            for (std::size_t k = 0; k < lines; ++k) {
                std::uint32_t r = 0;
                for (int b = 0; b < m; ++b) r |= static_cast<std::uint32_t>((k >> b) & 1u) << (m - 1 - b);
                reverse[k] = r;
            }
            // e^(+2 pi i k / N) for k = 0 .. N/4, the range SplitPowers uses.
            std::vector<double> split(2 * (lines / 2 + 1));
            for (std::size_t k = 0; k <= lines / 2; ++k) {
                const long double a = 2 * kPi * static_cast<long double>(k) / static_cast<long double>(n);
                split[2 * k] = static_cast<double>(std::cos(a));
                split[2 * k + 1] = static_cast<double>(std::sin(a));
            }
            plan.Twiddles = std::move(twiddles);
            plan.Reverse = std::move(reverse);
            plan.Split = std::move(split);
            for (auto& f : plan.Factors) f.clear();
        }
        plan.N = n;
        FactorsFor(plan, window);
        // Re and Im only grow, so one instance serves lengths in any order.
        if (Re.size() < static_cast<std::size_t>(n / 2)) {
            Re.resize(static_cast<std::size_t>(n / 2));
            Im.resize(static_cast<std::size_t>(n / 2));
        }
    } catch (const std::bad_alloc&) {
        throw TFastFourierError("not enough memory on heap");
    } catch (const std::length_error&) {
        throw TFastFourierError("not enough memory on heap");
    }
}

const double* TRealPowerSpectrum::FactorsFor(TPlan& plan, TFastFourierWgtWin window) {
    // Unknown codes transform unweighted, as fwRectangle.
    const auto slot = static_cast<std::size_t>(window <= fwBlackman ? window : fwRectangle);
    std::vector<double>& f = plan.Factors[slot];
    // A window's factors are computed on first use and kept in the plan.
    if (f.empty()) {
        const std::int32_t n = plan.N;
        f.resize(static_cast<std::size_t>(n));
        const std::size_t lines = static_cast<std::size_t>(n) / 2;
        for (std::int32_t j = 0; j < n; ++j) {
            const double v = TFastFourier::WindowFactor(static_cast<TFastFourierWgtWin>(slot), j, n);
            // Even samples first, then the odd ones; one sample (n = 1) stays where it is.
            f[n == 1 ? 0 : (j % 2 == 0 ? static_cast<std::size_t>(j / 2) : lines + static_cast<std::size_t>(j / 2))] = v;
        }
    }
    return f.data();
}

template <class T>
void TRealPowerSpectrum::Run(const T* x, std::int32_t n, TFastFourierWgtWin window, double* power) {
    // May throw TFastFourierError for a length that is no power of two or on memory shortage. x
    // must hold n samples and power N/2 + 1 values.
    Prepare(n, window);
    TPlan& plan = Plans[static_cast<std::size_t>(std::countr_zero(static_cast<std::uint32_t>(n)))];
    const double* f = FactorsFor(plan, window);
    // One sample has no transform: its power is the weighted square, |X_0|^2 / 1.
    if (n == 1) {
        const double v = static_cast<double>(x[0]) * f[0];
        power[0] = v * v;
        return;
    }
    Dispatch(x, f, plan, Re.data(), Im.data(), power);
}

void TRealPowerSpectrum::Compute(const std::int16_t* x, std::int32_t n, TFastFourierWgtWin window, double* power) {
    Run(x, n, window, power);
}
void TRealPowerSpectrum::Compute(const float* x, std::int32_t n, TFastFourierWgtWin window, double* power) {
    Run(x, n, window, power);
}
void TRealPowerSpectrum::Compute(const double* x, std::int32_t n, TFastFourierWgtWin window, double* power) {
    Run(x, n, window, power);
}

}  // namespace korvalin
