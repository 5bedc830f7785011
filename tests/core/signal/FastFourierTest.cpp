// The transform, its windows, its power scaling and its other queries.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "NumericFixtures.h"
#include "signal/FastFourier.h"

using namespace korvalin;
using korvalin::test::MaxAbs;
using korvalin::test::ReadFixture;

namespace {

// Returns the message of the TFastFourierError thrown by SetNumData, or an empty string when the
// length is accepted.
std::string ErrorOf(TFastFourier& f, std::int32_t n) {
    try {
        f.SetNumData(n);
    } catch (const TFastFourierError& e) {
        return e.what();
    }
    return {};
}

// Clears first so imaginary parts and values from an earlier transform do not leak in; data
// indices are 1-based.
void Load(TFastFourier& f, const std::vector<double>& x) {
    f.Clear();
    for (std::size_t j = 0; j < x.size(); ++j) f.SetRealVal(static_cast<std::int32_t>(j + 1), x[j]);
}

std::vector<double> Powers(TFastFourier& f) {
    std::vector<double> p;
    for (std::int32_t i = 0; i <= f.SpectrumSize() / 2; ++i) p.push_back(f.GetPowerSpec(i));
    return p;
}

// The transform written out step by step as the system defines it: window
// factors in extended precision, bit reversal with a running reversed
// index, butterflies whose twiddle factor advances by the recurrence
// w = w + w (-2 sin^2(theta/2), sin theta).
std::vector<double> LiteralPowers(const std::vector<double>& input, int window) {
    const int n = static_cast<int>(input.size());
    std::vector<double> d(2 * input.size(), 0.0);
    const long double pi = 3.141592653589793238462643383279502884L;
    for (int j = 0; j < n; ++j) {
        // x is 0 at j = n/2 - 1, so the symmetric windows peak one place left of centre; e.g. cos²
        // at j = 127 of 256 is exactly 1.
        const long double x = static_cast<long double>(j + 1 - n / 2) / n;
        long double f = 1;
        switch (window) {
            // Triangle rises as 2(min(j, n-1-j) + 1)/n: at n = 8, j = 0 gives 0.25 and j = 3 and j
            // = 4 give 1.
            case 1: f = 2.0L * ((j < n / 2 ? j : n - 1 - j) + 1) / n; break;
            case 2: f = std::cos(pi * x) * std::cos(pi * x); break;
            case 3: f = std::exp(-0.5L * (6 * x) * (6 * x)); break;
            case 4: f = 0.543478261L + 0.456521739L * std::cos(2 * pi * x); break;
            case 5: f = 0.42659L + 0.49656L * std::cos(2 * pi * x) + 0.076848L * std::cos(4 * pi * x); break;
            // Code 0 and unknown codes leave the factor at 1, the unweighted transform.
            default: break;
        }
        // The product is formed in long double and only then rounded to double.
        d[2 * j] = static_cast<double>(input[j] * f);
    }
    // Bit reversal on the interleaved array: r is a 1-based position among 2n slots, advanced by
    // the carry loop; swapping only while 2i + 1 < r exchanges each pair once.
    long double r = 1;
    for (int i = 0; i < n; ++i) {
        if (2 * i + 1 < r) {
            const int k = static_cast<int>((r - 1) / 2);
            std::swap(d[2 * i], d[2 * k]);
            std::swap(d[2 * i + 1], d[2 * k + 1]);
        }
        long double m = n;
        while (m > 1 && m < r) {
            r -= m;
            m /= 2;
        }
        r += m;
    }
    for (int dist = 1; dist < n; dist *= 2) {
        // Positive angles give e^{+iθ} twiddles, the conjugate of numpy's forward transform (see
        // the complex test).
        const long double theta = pi / dist;
        const long double s = std::sin(theta / 2);
        const long double wpr = -2 * s * s, wpi = std::sin(theta);
        long double wr = 1, wi = 0;
        for (int i = 0; i < dist; ++i) {
            for (int a = i; a < n; a += 2 * dist) {
                const int b = a + dist;
                const double tr = static_cast<double>(wr * d[2 * b] - wi * d[2 * b + 1]);
                const double ti = static_cast<double>(wr * d[2 * b + 1] + wi * d[2 * b]);
                d[2 * b] = d[2 * a] - tr;
                d[2 * b + 1] = d[2 * a + 1] - ti;
                d[2 * a] += tr;
                d[2 * a + 1] += ti;
            }
            const long double t = wr;
            // Advances the twiddle by the recurrence in long double instead of calling sin and cos
            // for each i, matching the routine's accumulated rounding.
            wr = wr + (wr * wpr - wi * wpi);
            wi = wi + (wi * wpr + t * wpi);
        }
    }
    // Power of line i is (|X_i|² + |X_{n-i}|²)/n; at i = n/2 both terms are the same bin, so it
    // counts twice: {1, -1, 1, -1} has X_2 = 4, giving 2 × 16/4 = 8.
    std::vector<double> p(static_cast<std::size_t>(n / 2 + 1));
    p[0] = (d[0] * d[0] + d[1] * d[1]) / n;
    for (int i = 1; i <= n / 2; ++i)
        p[i] = (d[2 * i] * d[2 * i] + d[2 * i + 1] * d[2 * i + 1] + d[2 * (n - i)] * d[2 * (n - i)] +
                d[2 * (n - i) + 1] * d[2 * (n - i) + 1]) /
               n;
    return p;
}

}  // namespace

TEST(FastFourier, LengthsArePowersOfTwo) {
    TFastFourier f;
    // A fresh transform has 256 points and no weighting.
    EXPECT_EQ(f.SpectrumSize(), 256);
    EXPECT_EQ(f.WeightingWindow(), fwRectangle);
    f.SetRealVal(3, 7.5);
    // Rejects non-powers, zero, negatives, and 1 << 24; 1 << 23 is the largest accepted.
    for (const std::int32_t bad : {100, 0, -4, 3, (1 << 24), (1 << 24) + 4, -2147483647 - 1}) {
        EXPECT_EQ(ErrorOf(f, bad), "FFT data length must be power of 2") << bad;
        EXPECT_EQ(f.SpectrumSize(), 256);
        EXPECT_EQ(f.GetRealVal(3), 7.5);  // the buffer stays
    }
    EXPECT_EQ(ErrorOf(f, 128), "");
    EXPECT_EQ(f.SpectrumSize(), 128);
    // After a successful resize every point reads zero.
    for (std::int32_t ix = 1; ix <= 128; ++ix) ASSERT_EQ(f.GetRealVal(ix) + f.GetImagVal(ix), 0.0);
    EXPECT_TRUE(TFastFourier::IsValidLength(1));
    EXPECT_TRUE(TFastFourier::IsValidLength(1 << 23));
}

TEST(FastFourier, PowerScalingOfTheHandCases) {
    TFastFourier f;
    f.SetNumData(4);
    struct TCase {
        std::vector<double> In;
        std::vector<double> Power;
    };
    const TCase cases[] = {
        {{1, 1, 1, 1}, {4, 0, 0}},
        {{1, 0, -1, 0}, {0, 2, 0}},
        {{1, -1, 1, -1}, {0, 0, 8}},  // the line N/2 counts twice
    };
    for (const auto& c : cases) {
        Load(f, c.In);
        f.Transform();
        const auto p = Powers(f);
        for (std::size_t i = 0; i < p.size(); ++i) EXPECT_NEAR(p[i], c.Power[i], 1e-15) << i;
        // Lines outside 0 .. N/2 have power 0.
        EXPECT_EQ(f.GetPowerSpec(3), 0.0);
        EXPECT_EQ(f.GetPowerSpec(-1), 0.0);
    }
    Load(f, {1, 2, 3, 4});
    // Writes to indices outside 1 .. N are ignored, and reads there return 0, so the sum stays 1 +
    // 2 + 3 + 4.
    f.SetRealVal(0, 99);
    f.SetRealVal(5, 99);
    f.SetImagVal(-1, 99);
    EXPECT_EQ(f.GetRealVal(1) + f.GetRealVal(2) + f.GetRealVal(3) + f.GetRealVal(4), 10.0);
    EXPECT_EQ(f.GetImagVal(0) + f.GetRealVal(5), 0.0);
}

TEST(FastFourier, WindowsMatchRolledScipyWindows) {
    EXPECT_EQ(TFastFourier::WindowFactor(fwCos2, 127, 256), 1.0);
    EXPECT_NEAR(TFastFourier::WindowFactor(fwCos2, 255, 256), 0.0, 1e-30);
    EXPECT_GT(TFastFourier::WindowFactor(fwCos2, 0, 256), 0.0);
    EXPECT_EQ(TFastFourier::WindowFactor(fwTriangle, 0, 8), 0.25);
    EXPECT_EQ(TFastFourier::WindowFactor(fwTriangle, 3, 8), 1.0);
    EXPECT_EQ(TFastFourier::WindowFactor(fwTriangle, 4, 8), 1.0);
    // An unknown window code weights every point by 1.
    EXPECT_EQ(TFastFourier::WindowFactor(static_cast<TFastFourierWgtWin>(9), 0, 8), 1.0);
    int checked = 0;
    for (const auto& l : ReadFixture("fft_windows.txt")) {
        const std::int32_t n = l.Int(0);
        const auto w = static_cast<TFastFourierWgtWin>(l.Int(1));
        const auto expected = l.Numbers(2);
        for (std::int32_t j = 0; j < n; ++j)
            EXPECT_NEAR(TFastFourier::WindowFactor(w, j, n), expected[j], 2e-15) << "window " << int(w) << " n " << n;
        ++checked;
    }
    // Pins the fixture row count.
    EXPECT_EQ(checked, 12);
}

TEST(FastFourier, PowersMatchNumpyAndTheLiteralRoutineForEveryWindow) {
    TFastFourier f;
    std::vector<double> input;
    int checked = 0;
    for (const auto& l : ReadFixture("fft_power.txt")) {
        // An input record sets the data for the power rows that follow it.
        if (l.Tag == "input") {
            input = l.Numbers(1);
            continue;
        }
        const std::int32_t n = l.Int(0);
        const int window = l.Int(1);
        ASSERT_EQ(input.size(), static_cast<std::size_t>(n));
        const auto expected = l.Numbers(2);
        f.SetNumData(n);
        f.SetWgtWin(static_cast<TFastFourierWgtWin>(window));
        Load(f, input);
        f.Transform();
        const auto p = Powers(f);
        const double peak = MaxAbs(expected);
        const auto literal = LiteralPowers(input, window);
        for (std::int32_t i = 0; i <= n / 2; ++i) {
            // Tolerance is relative to the largest expected power, so bins near zero are not held
            // to a tighter absolute error.
            ASSERT_NEAR(p[i], expected[i], 1e-12 * peak) << "n " << n << " window " << window << " bin " << i;
            ASSERT_NEAR(p[i], literal[i], 1e-12 * peak) << "n " << n << " window " << window << " bin " << i;
        }
        ++checked;
    }
    // 54 power rows, written as nine times six.
    EXPECT_EQ(checked, 9 * 6);
}

TEST(FastFourier, TransformIsTheConjugateOfNumpysAndInvertsExactly) {
    TFastFourier f;
    int checked = 0;
    for (const auto& l : ReadFixture("fft_complex.txt")) {
        const std::int32_t n = l.Int(0);
        // A row holds 4n numbers: input real, input imaginary, expected real, expected imaginary.
        const auto v = l.Numbers(1);
        f.SetNumData(n);
        for (std::int32_t j = 0; j < n; ++j) {
            f.SetRealVal(j + 1, v[j]);
            f.SetImagVal(j + 1, v[n + j]);
        }
        f.Transform();
        double peak = 0;
        for (std::int32_t j = 0; j < n; ++j) peak = std::max(peak, std::hypot(v[2 * n + j], v[3 * n + j]));
        for (std::int32_t j = 0; j < n; ++j) {
            EXPECT_NEAR(f.GetRealVal(j + 1), v[2 * n + j], 1e-13 * peak);
            EXPECT_NEAR(f.GetImagVal(j + 1), v[3 * n + j], 1e-13 * peak);
        }
        // The inverse must include the 1/n scaling, since the input comes back to within 1e-14
        // absolutely.
        f.InverseTransform();
        for (std::int32_t j = 0; j < n; ++j) {
            EXPECT_NEAR(f.GetRealVal(j + 1), v[j], 1e-14);
            EXPECT_NEAR(f.GetImagVal(j + 1), v[n + j], 1e-14);
        }
        ++checked;
    }
    EXPECT_EQ(checked, 2);
}

TEST(FastFourier, MagnitudePhaseSeriesRmsAndExtremes) {
    TFastFourier f;
    f.SetNumData(8);
    const double pi = std::acos(-1.0);
    std::vector<double> x(8);
    // The mean is 3, the first line has cosine amplitude 2, and the second has sine amplitude 0.5.
    for (int j = 0; j < 8; ++j) x[j] = 3 + 2 * std::cos(2 * pi * j / 8) + 0.5 * std::sin(2 * pi * 2 * j / 8);
    Load(f, x);
    f.Transform();
    EXPECT_NEAR(f.GetFSerCos(0), 3, 1e-14);
    EXPECT_NEAR(f.GetFSerCos(1), 2, 1e-14);
    EXPECT_NEAR(f.GetFSerSin(2), 0.5, 1e-14);
    EXPECT_NEAR(f.GetMagnitude(0), 3, 1e-14);
    EXPECT_NEAR(f.GetMagnitude(1), 2, 1e-14);
    EXPECT_NEAR(f.GetMagnitude(2), 0.5, 1e-14);
    EXPECT_EQ(f.GetFSerSin(0) + f.GetPhase(0) + f.GetMagnitude(5) + f.GetFSerCos(-1), 0.0);
    // RMS over lines 0 .. N/2 is the root mean square of the block (no line N/2 here).
    double ms = 0;
    for (double v : x) ms += v * v;
    EXPECT_NEAR(f.RMS(0, 4), std::sqrt(ms / 8), 1e-13);
    // Reversed bounds are swapped, and bounds outside 0 .. N/2 are clamped.
    EXPECT_EQ(f.RMS(4, 0), f.RMS(0, 4));
    EXPECT_EQ(f.RMS(-3, 100), f.RMS(0, 4));
    // Frequency is line / (N × interval): 1 / (8 / 128) = 16.
    EXPECT_NEAR(f.FreqOfLine(1, 1.0 / 128), 16.0, 1e-12);
    EXPECT_EQ(f.FreqOfLine(0, 1.0) + f.FreqOfLine(5, 1.0), 0.0);
    // Extremes: X0 = 24, X1 = X7 = 8, X2 = 2i, X6 = -2i.
    EXPECT_NEAR(f.GetMaxReal(), 24, 1e-13);
    EXPECT_NEAR(f.GetMinReal(), 0, 1e-13);
    EXPECT_NEAR(f.GetMaxImag(), 2, 1e-13);
    EXPECT_NEAR(f.GetMinImag(), -2, 1e-13);
    EXPECT_NEAR(f.GetMaxPower(), (64 + 64) / 8.0, 1e-12);
    EXPECT_NEAR(f.GetMaxMagni(), 2, 1e-14);
    // Phase: arctan(Im / Re), +-pi/2 where Re is 0.
    f.SetRealVal(2, 0);
    f.SetImagVal(2, 2);
    f.SetRealVal(3, 0);
    f.SetImagVal(3, -2);
    f.SetRealVal(4, -1);
    f.SetImagVal(4, 1);
    EXPECT_EQ(f.GetPhase(1), pi / 2);
    EXPECT_EQ(f.GetPhase(2), -pi / 2);
    // Re = -1, Im = 1 gives arctan(-1) = -π/4, not the quadrant-aware 3π/4.
    EXPECT_NEAR(f.GetPhase(3), -pi / 4, 1e-15);
    f.SetRealVal(4, 100);  // a change is seen at once
    // Extremes are computed on each query, not stored by Transform.
    EXPECT_EQ(f.GetMaxReal(), 100);
    f.ClearReal();
    EXPECT_EQ(f.GetMaxReal(), 0);
    // ClearReal leaves the imaginary parts untouched.
    EXPECT_NEAR(f.GetMaxImag(), 2, 1e-13);
    f.ClearImag();
    EXPECT_EQ(f.GetMaxImag(), 0);
}

TEST(FastFourier, UnknownWindowCodesTransformUnweightedAndLengthsCanChange) {
    TFastFourier f;
    std::vector<double> x(64);
    for (std::size_t j = 0; j < x.size(); ++j) x[j] = std::sin(0.3 * static_cast<double>(j * j));
    f.SetNumData(64);
    Load(f, x);
    f.Transform();
    const auto rectangle = Powers(f);
    // Code 17 is unknown and must transform unweighted; resizing to 256 and back to 64 must leave
    // no trace.
    f.SetWgtWin(static_cast<TFastFourierWgtWin>(17));
    f.SetNumData(256);
    f.SetNumData(64);
    Load(f, x);
    f.Transform();
    EXPECT_EQ(Powers(f), rectangle);
    std::vector<double> y(x);
    // The powers must match exactly, so LoadReal must not keep the imaginary parts left by the
    // previous Transform.
    f.LoadReal(y.data(), 64);
    f.Transform();
    EXPECT_EQ(Powers(f), rectangle);
}
