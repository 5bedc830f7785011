/*
 * Holds N complex lines, stored re, im in Lines, and transforms them in place with a radix-2 FFT.
 * The bit-reversal pairs and twiddle factors of each length are built once in Plans and kept.
 * SetNumData must succeed before lines are set or transformed, since it fixes Size and PlanLog2,
 * which DoFFT reads unchecked. Transform weights the lines with factors cached per size and
 * window, then runs the forward passes, and the queries read the transformed lines directly. Every
 * write to Lines clears ExtremesCurrent, so the six extremes are recomputed together on the next
 * read.
 */
#include "signal/FastFourier.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>

namespace korvalin {

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;

}  // namespace

TFastFourier::TFastFourier() { SetNumData(kDefaultSize); }

bool TFastFourier::IsValidLength(std::int32_t n) {
    return n >= 1 && n <= kMaxSize && std::has_single_bit(static_cast<std::uint32_t>(n));
}

// Plans is indexed by log2 of the length, and a plan that already has twiddles is returned as it
// is. Length 1 needs no tables, so its empty plan is returned at once.
const TFastFourier::TPlan& TFastFourier::PlanFor(std::int32_t n) {
    const int bits = std::countr_zero(static_cast<std::uint32_t>(n));
    TPlan& plan = Plans[bits];
    if (!plan.Twiddles.empty() || n == 1) return plan;
    const auto count = static_cast<std::uint32_t>(n);
    std::vector<std::uint32_t> swaps;
    // r is i with its bits reversed. Only pairs with i < r are stored, so each exchange happens
    // once and self-reversed lines stay put; with 8 lines the pairs are 1 and 4, and 3 and 6.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t r = 0;
        for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1u) << (bits - 1 - b);
        if (i < r) {
            swaps.push_back(i);
            swaps.push_back(r);
        }
    }
    // Pass d has d factors from offset d - 1, so passes 1 .. N/2 take N - 1 complex entries; with
    // 8 lines pass 4 starts at entry 3. Each factor is computed in long double and rounded once.
    std::vector<double> twiddles(2 * static_cast<std::size_t>(count - 1));
    for (std::uint32_t d = 1; d < count; d *= 2)
        for (std::uint32_t k = 0; k < d; ++k) {
            const long double angle = kPi * static_cast<long double>(k) / static_cast<long double>(d);
            twiddles[2 * (d - 1 + k)] = static_cast<double>(std::cos(angle));
            twiddles[2 * (d - 1 + k) + 1] = static_cast<double>(std::sin(angle));
        }
    plan.Swaps = std::move(swaps);
    plan.Twiddles = std::move(twiddles);
    return plan;
}

void TFastFourier::SetNumData(std::int32_t n) {
    // An invalid length throws before anything changes. Size and PlanLog2 are set only after the
    // allocations succeed, so on a memory error they still name the previous length.
    if (!IsValidLength(n)) throw TFastFourierError("FFT data length must be power of 2");
    try {
        PlanFor(n);
        // Reserving here lets Weight resize Factors without allocating. Weight fills the factors
        // once FactorsSize or FactorsWindow no longer match.
        Factors.reserve(static_cast<std::size_t>(n));
        // assign zeroes every line, and a shorter length keeps the larger capacity.
        Lines.assign(2 * static_cast<std::size_t>(n), 0.0);
    } catch (const std::bad_alloc&) {
        throw TFastFourierError("not enough memory on heap");
    } catch (const std::length_error&) {
        throw TFastFourierError("not enough memory on heap");
    }
    Size = n;
    PlanLog2 = std::countr_zero(static_cast<std::uint32_t>(n));
    ExtremesCurrent = false;
}

void TFastFourier::Clear() {
    std::fill(Lines.begin(), Lines.end(), 0.0);
    ExtremesCurrent = false;
}

void TFastFourier::ClearReal() {
    for (std::size_t i = 0; i < Lines.size(); i += 2) Lines[i] = 0.0;
    ExtremesCurrent = false;
}

void TFastFourier::ClearImag() {
    for (std::size_t i = 1; i < Lines.size(); i += 2) Lines[i] = 0.0;
    ExtremesCurrent = false;
}

void TFastFourier::SetRealVal(std::int32_t ix, double value) {
    if (ix < 1 || ix > Size) return;
    Lines[2 * static_cast<std::size_t>(ix - 1)] = value;
    ExtremesCurrent = false;
}

void TFastFourier::SetImagVal(std::int32_t ix, double value) {
    if (ix < 1 || ix > Size) return;
    Lines[2 * static_cast<std::size_t>(ix - 1) + 1] = value;
    ExtremesCurrent = false;
}

double TFastFourier::GetRealVal(std::int32_t ix) const { return ix < 1 || ix > Size ? 0.0 : Re(ix - 1); }

double TFastFourier::GetImagVal(std::int32_t ix) const { return ix < 1 || ix > Size ? 0.0 : Im(ix - 1); }

void TFastFourier::LoadReal(const double* values, std::int32_t count) {
    Clear();
    if (values == nullptr) return;
    // count is clamped to 0 .. Size, so a longer array is cut and a negative count loads nothing.
    const std::int32_t n = std::clamp(count, 0, Size);
    for (std::int32_t j = 0; j < n; ++j) Lines[2 * static_cast<std::size_t>(j)] = values[j];
}

double TFastFourier::WindowFactor(TFastFourierWgtWin w, std::int32_t j, std::int32_t n) {
    if (n < 1) return 1.0;
    // x is 0 at 0-based line n/2 - 1 and runs from (1 - n/2)/n at the first line to 0.5 at the
    // last, e.g. -3/8 to 1/2 for n = 8.
    const long double x = static_cast<long double>(j + 1 - n / 2) / static_cast<long double>(n);
    switch (w) {
        case fwTriangle: {
            const std::int32_t c = j < n / 2 ? j : n - 1 - j;
            return c >= 0 && c < n / 2 ? static_cast<double>(2.0L * (c + 1) / n) : 1.0;
        }
        case fwCos2: {
            const long double c = std::cos(kPi * x);
            return static_cast<double>(c * c);
        }
        case fwGauss: {
            const long double s = 6.0L * x;
            return static_cast<double>(std::exp(-0.5L * s * s));
        }
        case fwHamming: return static_cast<double>(0.543478261L + 0.456521739L * std::cos(2.0L * kPi * x));
        case fwBlackman:
            return static_cast<double>(0.42659L + 0.49656L * std::cos(2.0L * kPi * x) +
                                       0.076848L * std::cos(4.0L * kPi * x));
        default: return 1.0;
    }
}

void TFastFourier::Weight() {
    if (Window < fwTriangle || Window > fwBlackman) return;  // fwRectangle and unknown codes: unweighted
    // Factors are recomputed only when the length or window changed since the last weighting, and
    // both parts of a line get the same factor.
    if (FactorsSize != Size || FactorsWindow != Window) {
        Factors.resize(static_cast<std::size_t>(Size));
        for (std::int32_t j = 0; j < Size; ++j) Factors[j] = WindowFactor(Window, j, Size);
        FactorsSize = Size;
        FactorsWindow = Window;
    }
    for (std::int32_t j = 0; j < Size; ++j) {
        Lines[2 * static_cast<std::size_t>(j)] *= Factors[j];
        Lines[2 * static_cast<std::size_t>(j) + 1] *= Factors[j];
    }
}

template <bool Forward>
void TFastFourier::DoFFT() {
    const TPlan& plan = Plans[PlanLog2];
    double* x = Lines.data();
    const std::size_t n = static_cast<std::size_t>(Size);

    // Bit reversal first, so the passes below combine lines in place and leave the result in
    // natural order.
    for (std::size_t s = 0; s + 1 < plan.Swaps.size(); s += 2) {
        const std::size_t a = 2 * static_cast<std::size_t>(plan.Swaps[s]);
        const std::size_t b = 2 * static_cast<std::size_t>(plan.Swaps[s + 1]);
        std::swap(x[a], x[b]);
        std::swap(x[a + 1], x[b + 1]);
    }

    // Pass d = 1: the twiddle factor is 1.
    for (std::size_t a = 0; a + 1 < n; a += 2) {
        double* p = x + 2 * a;
        const double tr = p[2], ti = p[3];
        p[2] = p[0] - tr;
        p[3] = p[1] - ti;
        p[0] += tr;
        p[1] += ti;
    }
    // Pass d = 2: the twiddle factors are 1 and +i (forward) or -i.
    if (n >= 4)
        for (std::size_t g = 0; g < n; g += 4) {
            double* p = x + 2 * g;
            double tr = p[4], ti = p[5];
            p[4] = p[0] - tr;
            p[5] = p[1] - ti;
            p[0] += tr;
            p[1] += ti;
            // Forward multiplies line g + 3 by +i, since (br + i bi) i = -bi + i br; the inverse
            // multiplies by -i.
            tr = Forward ? -p[7] : p[7];
            ti = Forward ? p[6] : -p[6];
            p[6] = p[2] - tr;
            p[7] = p[3] - ti;
            p[2] += tr;
            p[3] += ti;
        }
    // Passes 4 .. N/2 take twiddles from offset d - 1, and the inverse conjugates them to e^(-i pi
    // k / d).
    for (std::size_t d = 4; d < n; d *= 2) {
        const double* w = plan.Twiddles.data() + 2 * (d - 1);
        for (std::size_t g = 0; g < n; g += 2 * d) {
            double* a = x + 2 * g;
            double* b = a + 2 * d;
            for (std::size_t i = 0; i < d; ++i) {
                const double wr = w[2 * i];
                const double wi = Forward ? w[2 * i + 1] : -w[2 * i + 1];
                const double br = b[2 * i], bi = b[2 * i + 1];
                const double tr = wr * br - wi * bi;
                const double ti = wr * bi + wi * br;
                b[2 * i] = a[2 * i] - tr;
                b[2 * i + 1] = a[2 * i + 1] - ti;
                a[2 * i] += tr;
                a[2 * i + 1] += ti;
            }
        }
    }
    // Only the inverse is scaled, so Transform followed by InverseTransform returns the weighted
    // lines.
    if (!Forward) {
        const double scale = static_cast<double>(n);
        for (std::size_t i = 0; i < 2 * n; ++i) x[i] /= scale;
    }
    ExtremesCurrent = false;
}

void TFastFourier::Transform() {
    Weight();
    DoFFT<true>();
}

void TFastFourier::InverseTransform() { DoFFT<false>(); }

double TFastFourier::PairPower(std::int32_t i) const {
    // Callers handle i = 0 themselves, since line N - 0 lies past the end. At i = N/2 both terms
    // are the same line, which is why that line counts twice.
    const std::int32_t m = Size - i;
    return Re(i) * Re(i) + Im(i) * Im(i) + Re(m) * Re(m) + Im(m) * Im(m);
}

double TFastFourier::GetPowerSpec(std::int32_t i) const {
    if (i < 0 || i > Size / 2 || Size < 1) return 0.0;
    if (i == 0) return (Re(0) * Re(0) + Im(0) * Im(0)) / Size;
    return PairPower(i) / Size;
}

double TFastFourier::FreqOfLine(std::int32_t i, double dt) const {
    // e.g. dt = 0.01 s, N = 256, i = 10 gives 10 / 0.01 / 256 = 3.90625 Hz.
    return i >= 1 && i <= Size / 2 ? i / dt / Size : 0.0;
}

double TFastFourier::GetMagnitude(std::int32_t i) const {
    if (i < 0 || i > Size / 2 || Size < 1) return 0.0;
    if (i == 0) return std::sqrt(Re(0) * Re(0) + Im(0) * Im(0)) / Size;
    // For real input X_(N-i) is the conjugate of X_i, so c and s are twice its parts. A cos(2 pi f
    // j / N) with 0 < f < N/2 gives X_f = X_(N-f) = A N / 2, so c = A N and the magnitude is A.
    const double c = Re(i) + Re(Size - i);
    const double s = Im(i) - Im(Size - i);
    return std::sqrt(c * c + s * s) / Size;
}

double TFastFourier::GetFSerCos(std::int32_t i) const {
    if (i < 0 || i > Size / 2 || Size < 1) return 0.0;
    if (i == 0) return Re(0) / Size;
    return (Re(i) + Re(Size - i)) / Size;
}

double TFastFourier::GetFSerSin(std::int32_t i) const {
    if (i < 1 || i > Size / 2) return 0.0;
    // Under the e^(+...) convention, B sin(2 pi f j / N) gives Im X_f = B N / 2 and Im X_(N-f) =
    // -B N / 2, so the result is B.
    return (Im(i) - Im(Size - i)) / Size;
}

double TFastFourier::GetPhase(std::int32_t i) const {
    if (i < 1 || i > Size / 2) return 0.0;
    // atan of line i alone keeps the result within -pi/2 .. pi/2. With a zero real part the sign
    // of Im chooses, and Im 0 gives -pi/2.
    if (Re(i) != 0.0) return std::atan(Im(i) / Re(i));
    return Im(i) > 0.0 ? static_cast<double>(kPi / 2) : -static_cast<double>(kPi / 2);
}

double TFastFourier::RMS(std::int32_t i1, std::int32_t i2) const {
    if (Size < 1) return 0.0;
    i1 = std::clamp(i1, 0, Size / 2);
    i2 = std::clamp(i2, 0, Size / 2);
    if (i1 > i2) std::swap(i1, i2);
    double sum = 0.0;
    // The sum holds unscaled powers and is divided by N after the root. A cosine of amplitude A at
    // one line adds 2 (A N / 2)^2, giving A / sqrt 2.
    for (std::int32_t i = i1; i <= i2; ++i) sum += i == 0 ? Re(0) * Re(0) + Im(0) * Im(0) : PairPower(i);
    return std::sqrt(sum) / Size;
}

const TFastFourier::TExtremes& TFastFourier::Extremes() const {
    if (ExtremesCurrent) return Cached;
    TExtremes e;
    if (Size >= 1) {
        e.MaxReal = e.MinReal = Re(0);
        e.MaxImag = e.MinImag = Im(0);
        for (std::int32_t i = 1; i < Size; ++i) {
            e.MaxReal = std::max(e.MaxReal, Re(i));
            e.MinReal = std::min(e.MinReal, Re(i));
            e.MaxImag = std::max(e.MaxImag, Im(i));
            e.MinImag = std::min(e.MinImag, Im(i));
        }
        for (std::int32_t i = 1; i <= Size / 2 - 1; ++i) e.MaxPower = std::max(e.MaxPower, PairPower(i) / Size);
        for (std::int32_t i = 1; i <= Size / 2; ++i) e.MaxMagni = std::max(e.MaxMagni, GetMagnitude(i));
    }
    Cached = e;
    ExtremesCurrent = true;
    return Cached;
}

double TFastFourier::GetMaxReal() const { return Extremes().MaxReal; }
double TFastFourier::GetMaxImag() const { return Extremes().MaxImag; }
double TFastFourier::GetMinReal() const { return Extremes().MinReal; }
double TFastFourier::GetMinImag() const { return Extremes().MinImag; }
double TFastFourier::GetMaxPower() const { return Extremes().MaxPower; }
double TFastFourier::GetMaxMagni() const { return Extremes().MaxMagni; }

}  // namespace korvalin
