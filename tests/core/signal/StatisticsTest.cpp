// Extremes, mean, standard deviation, moving average and Pearson r.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "NumericFixtures.h"
#include "signal/Statistics.h"

using namespace korvalin;
using korvalin::test::ReadFixture;

namespace {

// Converts each double to a 16-bit sample through the vector's range constructor.
std::vector<std::int16_t> Shorts(const std::vector<double>& v) { return {v.begin(), v.end()}; }

}  // namespace

// On ties, the first index wins: a has 7 at indices 1 and 2, giving 1, and d has -8 at indices 1
// and 3, giving 1. A single element gives index 0.
TEST(Statistics, ExtremesTakeTheFirstOfEqualValues) {
    const std::int16_t a[] = {3, 7, 7, 1};
    const std::int16_t b[] = {5, 2, 2};
    EXPECT_EQ(MaxShort(a, 4), 7);
    EXPECT_EQ(MaxIndexShort(a, 4), 1);
    EXPECT_EQ(MinShort(a, 4), 1);
    EXPECT_EQ(MinIndexShort(a, 4), 3);
    EXPECT_EQ(MinIndexShort(b, 3), 1);
    const float f[] = {-1.5f, 4.0f, 4.0f, -1.5f};
    EXPECT_EQ(MaxIndexFloat(f, 4), 1);
    EXPECT_EQ(MinIndexFloat(f, 4), 0);
    EXPECT_EQ(MaxFloat(f, 4), 4.0f);
    EXPECT_EQ(MinFloat(f, 4), -1.5f);
    const double d[] = {2.0, -8.0, 9.0, -8.0, 9.0};
    EXPECT_EQ(MaxIndexDouble(d, 5), 2);
    EXPECT_EQ(MinIndexDouble(d, 5), 1);
    EXPECT_EQ(MaxDouble(d, 5), 9.0);
    EXPECT_EQ(MinDouble(d, 5), -8.0);
    EXPECT_EQ(MaxIndexShort(a, 1), 0);
}

// Null pointers, a count of 0 and negative counts all give 0. The standard deviation of one sample
// is 0 rather than a division by n - 1 = 0.
TEST(Statistics, OutsideTheirPreconditionsResultsAreDefined) {
    const std::int16_t one[] = {42};
    EXPECT_EQ(MaxShort(nullptr, 0), 0);
    EXPECT_EQ(MinIndexShort(one, 0), 0);
    EXPECT_EQ(MaxIndexFloat(nullptr, -3), 0);
    EXPECT_EQ(MinDouble(nullptr, 0), 0.0);
    EXPECT_EQ(MeanShort(one, 0), 0.0);
    EXPECT_EQ(MeanFloat(nullptr, -1), 0.0);
    const double x[] = {3.5};
    EXPECT_EQ(StdDevDouble(x, 1), 0.0);
    EXPECT_EQ(StdDevShort(one, 0), 0.0);
}

TEST(Statistics, MeanAndSampleStandardDeviation) {
    const std::int16_t x[] = {1, 2, 3, 4};
    EXPECT_DOUBLE_EQ(MeanShort(x, 4), 2.5);
    // For 1, 2, 3 and 4, the squared deviations from 2.5 sum to 2.25 + 0.25 + 0.25 + 2.25 = 5,
    // which is divided by n - 1 = 3.
    EXPECT_DOUBLE_EQ(StdDevShort(x, 4), std::sqrt(5.0 / 3.0));
    const float f[] = {1, 2, 3, 4};
    EXPECT_DOUBLE_EQ(StdDevFloat(f, 4), std::sqrt(5.0 / 3.0));

    // Against numpy's mean and std(ddof=1).
    const auto lines = ReadFixture("statistics.txt");
    int checked = 0;
    // Each "series" line is followed by a line with numpy's mean and standard deviation. The
    // 16-bit and double versions must both match, for exactly 4 series.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].Tag != "series") continue;
        const auto v = Shorts(lines[i].Numbers(1));
        const std::vector<double> dv(v.begin(), v.end());
        const auto n = static_cast<std::int32_t>(v.size());
        EXPECT_NEAR(MeanShort(v.data(), n), lines[i + 1].Num(0), 1e-9);
        EXPECT_NEAR(StdDevShort(v.data(), n), lines[i + 1].Num(1), 1e-9);
        EXPECT_NEAR(StdDevDouble(dv.data(), n), lines[i + 1].Num(1), 1e-9);
        ++checked;
    }
    EXPECT_EQ(checked, 4);
}

// Each output is the mean of the inputs from i - k to i + k that lie inside the data. For {1, 2,
// 3, 4} with k = 2, index 0 averages 1 .. 3 to 2 and index 1 averages all four to 2.5. The output
// is prefilled with -99, so every entry must be written. The double version must give the same
// values.
TEST(Statistics, MovingAverageShrinksItsWindowsAtBothEnds) {
    struct TCase {
        std::vector<float> In;
        std::int32_t K;
        std::vector<float> Out;
    };
    const TCase cases[] = {
        {{1, 2, 3, 4, 5, 6, 7}, 1, {1.5f, 2, 3, 4, 5, 6, 6.5f}},
        {{4, -2, 9, 1}, 0, {4, -2, 9, 1}},                        // k = 0 copies
        {{1, 2, 3, 4, 5}, 2, {2, 2.5f, 3, 3.5f, 4}},              // n = 2k + 1 exactly
        {{1, 2, 3}, 5, {2, 2, 2}},                                // windows wider than the data
        {{1, 2, 3, 4}, 2, {2, 2.5f, 2.5f, 3}},                    // n < 2k + 1: cut windows
        {{5, 6}, -3, {5, 6}},                                     // negative k acts as 0
    };
    for (const auto& c : cases) {
        std::vector<float> y(c.In.size(), -99.0f);
        MovingAverageFloat(c.In.data(), y.data(), static_cast<std::int32_t>(c.In.size()), c.K);
        EXPECT_EQ(y, c.Out) << "k = " << c.K;
        std::vector<double> in(c.In.begin(), c.In.end()), yd(c.In.size());
        MovingAverageDouble(in.data(), yd.data(), static_cast<std::int32_t>(in.size()), c.K);
        for (std::size_t i = 0; i < yd.size(); ++i) EXPECT_DOUBLE_EQ(yd[i], c.Out[i]);
    }
}

TEST(Statistics, MovingAverageMatchesFloat32StepsAndNumpy) {
    const auto lines = ReadFixture("statistics.txt");
    int checked = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Each "ma_short" line is followed by a float32 reference and a float64 reference. The
        // 16-bit version must equal the float32 steps exactly and stay within 1e-6 · 32768 of the
        // float64 values. The float version on the same samples must equal the 16-bit result.
        if (lines[i].Tag == "ma_short") {
            const std::int32_t n = lines[i].Int(0), k = lines[i].Int(1);
            const auto x = Shorts(lines[i].Numbers(2));
            const auto f32 = lines[i + 1].Numbers();
            const auto f64 = lines[i + 2].Numbers();
            std::vector<float> y(static_cast<std::size_t>(n));
            MovingAverageShort(x.data(), y.data(), n, k);
            for (std::int32_t j = 0; j < n; ++j) {
                ASSERT_EQ(y[j], static_cast<float>(f32[j])) << "n " << n << " k " << k << " at " << j;
                EXPECT_NEAR(y[j], f64[j], 1e-6 * 32768) << "at " << j;
            }
            const std::vector<float> xf(x.begin(), x.end());
            std::vector<float> yf(static_cast<std::size_t>(n));
            MovingAverageFloat(xf.data(), yf.data(), n, k);
            EXPECT_EQ(yf, y);
            ++checked;
        } else if (lines[i].Tag == "ma_double") {
            const std::int32_t n = lines[i].Int(0), k = lines[i].Int(1);
            const auto x = lines[i].Numbers(2);
            const auto f64 = lines[i + 1].Numbers();
            std::vector<double> y(static_cast<std::size_t>(n));
            MovingAverageDouble(x.data(), y.data(), n, k);
            for (std::int32_t j = 0; j < n; ++j) EXPECT_NEAR(y[j], f64[j], 1e-9) << "at " << j;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 8);
}

TEST(Statistics, PearsonCorrelationOfTheHandCases) {
    double t = -7, z = -7;
    const std::int16_t a[] = {1, 2, 3, 4}, b[] = {1, 3, 2, 4};
    // The deviations from 2.5 are (-1.5, -0.5, 0.5, 1.5) and (-1.5, 0.5, -0.5, 1.5). Their
    // products sum to 4 and each sum of squares is 5, so r = 0.8. Then t = r / √((1 - r²) / (n -
    // 2)) and z = ½ ln((1 + r) / (1 - r)) = ½ ln 9.
    EXPECT_NEAR(PearsonCorrelation(a, b, 4, t, z), 0.8, 1e-15);
    EXPECT_NEAR(t, 0.8 / std::sqrt(0.36 / 2), 1e-12);
    EXPECT_NEAR(z, 0.5 * std::log(9.0), 1e-12);

    t = z = -7;  // r = 1 and r = -1 leave t and z as they were
    const std::int16_t s[] = {4, -9, 12, 0, 3};
    EXPECT_DOUBLE_EQ(PearsonCorrelation(s, s, 5, t, z), 1.0);
    const std::int16_t up[] = {1, 2, 3}, down[] = {3, 2, 1};
    EXPECT_DOUBLE_EQ(PearsonCorrelation(up, down, 3, t, z), -1.0);
    EXPECT_EQ(t, -7);
    EXPECT_EQ(z, -7);

    // A constant series or fewer than three pairs: r = t = z = 0.
    const std::int16_t flat[] = {5, 5, 5, 5};
    // A constant series sets r, t and z to 0. With two pairs, t and z are first reset to -7, so
    // the zero in t shows that it was written.
    EXPECT_EQ(PearsonCorrelation(flat, a, 4, t, z), 0.0);
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(z, 0.0);
    t = z = -7;
    EXPECT_EQ(PearsonCorrelation(a, b, 2, t, z), 0.0);
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(PearsonCorrelation(nullptr, nullptr, 0, t, z), 0.0);
    // Extreme samples: the 32-bit products do not overflow.
    const std::int16_t big[] = {-32768, 32767, -32768, 32767}, big2[] = {-32768, 32767, 32767, -32768};
    // Around the mean of -0.5, the products of the deviations are +, +, -, - and cancel, so r is
    // 0.
    EXPECT_NEAR(PearsonCorrelation(big, big2, 4, t, z), 0.0, 1e-12);
}

// Each "pearson" line gives n followed by n x values and n y values. The next line holds r, t and
// z. For t, the tolerance grows with the size of t once its magnitude passes 1.
TEST(Statistics, PearsonCorrelationMatchesScipy) {
    const auto lines = ReadFixture("statistics.txt");
    int checked = 0;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].Tag != "pearson") continue;
        const std::int32_t n = lines[i].Int(0);
        const auto x = Shorts(lines[i].Numbers(1, n));
        const auto y = Shorts(lines[i].Numbers(1 + static_cast<std::size_t>(n), n));
        double t = 0, z = 0;
        EXPECT_NEAR(PearsonCorrelation(x.data(), y.data(), n, t, z), lines[i + 1].Num(0), 1e-12);
        EXPECT_NEAR(t, lines[i + 1].Num(1), 1e-9 * std::max(1.0, std::fabs(lines[i + 1].Num(1))));
        EXPECT_NEAR(z, lines[i + 1].Num(2), 1e-10);
        ++checked;
    }
    EXPECT_EQ(checked, 4);
}
