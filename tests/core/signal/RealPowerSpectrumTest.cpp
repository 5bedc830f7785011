// The real-input power spectrum against numpy and the complex transform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <random>
#include <vector>

#include "NumericFixtures.h"
#include "signal/FastFourier.h"
#include "signal/RealPowerSpectrum.h"
#include "signal/WindowedSpectrum.h"

using namespace korvalin;
using korvalin::test::MaxAbs;
using korvalin::test::ReadFixture;

namespace {

std::vector<double> ComplexPowers(const std::vector<double>& x, TFastFourierWgtWin window) {
    TFastFourier f;
    const auto n = static_cast<std::int32_t>(x.size());
    f.SetNumData(n);
    f.SetWgtWin(window);
    // The transform's sample positions are 1-based, so sample j goes to position j + 1.
    for (std::int32_t j = 0; j < n; ++j) f.SetRealVal(j + 1, x[static_cast<std::size_t>(j)]);
    f.Transform();
    std::vector<double> p;
    for (std::int32_t i = 0; i <= n / 2; ++i) p.push_back(f.GetPowerSpec(i));
    return p;
}

}  // namespace

TEST(RealPowerSpectrum, HandCasesOfFourLines) {
    TRealPowerSpectrum r;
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
        // The output is filled with -1 first, so any line left unwritten fails the check.
        std::vector<double> p(3, -1);
        r.Compute(c.In.data(), 4, fwRectangle, p.data());
        for (std::size_t i = 0; i < p.size(); ++i) EXPECT_NEAR(p[i], c.Power[i], 1e-15) << i;
    }
    const double one[] = {3};
    double p1 = 0;
    r.Compute(one, 1, fwRectangle, &p1);
    EXPECT_EQ(p1, 9.0);
    const double two[] = {3, 1};
    double p2[2] = {};
    r.Compute(two, 2, fwRectangle, p2);
    EXPECT_EQ(p2[0], 8.0);   // (3 + 1)^2 / 2
    EXPECT_EQ(p2[1], 4.0);   // 2 (3 - 1)^2 / 2
}

// Each "input" line holds samples from token 1 on. Every later line gives a length, a window code
// and the expected powers for the most recent input. The sample count must equal that length.
TEST(RealPowerSpectrum, MatchesNumpyForEveryWindow) {
    TRealPowerSpectrum r;
    std::vector<double> input;
    int checked = 0;
    for (const auto& l : ReadFixture("fft_power.txt")) {
        if (l.Tag == "input") {
            input = l.Numbers(1);
            continue;
        }
        const std::int32_t n = l.Int(0);
        const auto window = static_cast<TFastFourierWgtWin>(l.Int(1));
        ASSERT_EQ(input.size(), static_cast<std::size_t>(n));
        const auto expected = l.Numbers(2);
        std::vector<double> p(static_cast<std::size_t>(n / 2 + 1));
        r.Compute(input.data(), n, window, p.data());
        const double peak = MaxAbs(expected);
        // The tolerance scales with the largest expected power, so small lines of a large spectrum
        // are held only to that absolute margin.
        for (std::int32_t i = 0; i <= n / 2; ++i)
            ASSERT_NEAR(p[i], expected[i], 1e-12 * peak) << "n " << n << " window " << int(window) << " bin " << i;
        ++checked;
    }
    // The count of checked lines must be exactly 54, so skipped or unread lines fail the test.
    EXPECT_EQ(checked, 9 * 6);
}

// Compares 16-bit, float and double samples with the complex transform for lengths 1 .. 4096 and
// window codes 0 .. 6. The samples lie within ±30000, so float and double hold them exactly, and
// all three sample types must give identical lines. One instance serves every length and window
// twice over, so whatever it keeps between calls must follow each change of length and window.
TEST(RealPowerSpectrum, AgreesWithTheComplexTransformForEveryLengthWindowAndSampleType) {
    std::mt19937 random(17);
    std::uniform_int_distribution<int> counts(-30000, 30000);
    TRealPowerSpectrum r;  // one instance, lengths alternating
    for (int pass = 0; pass < 2; ++pass)
        for (std::int32_t n = 1; n <= 4096; n *= 2)
            for (int w = 0; w <= 6; ++w) {  // 6: an unknown code, unweighted
                const auto window = static_cast<TFastFourierWgtWin>(w);
                std::vector<std::int16_t> x16(static_cast<std::size_t>(n));
                for (auto& v : x16) v = static_cast<std::int16_t>(counts(random));
                std::vector<float> xf(x16.begin(), x16.end());
                std::vector<double> xd(x16.begin(), x16.end());
                const auto want = ComplexPowers(xd, window);
                const double peak = MaxAbs(want);
                std::vector<double> a(static_cast<std::size_t>(n / 2 + 1)), b(a.size()), c(a.size());
                r.Compute(x16.data(), n, window, a.data());
                r.Compute(xf.data(), n, window, b.data());
                r.Compute(xd.data(), n, window, c.data());
                for (std::int32_t i = 0; i <= n / 2; ++i) {
                    ASSERT_NEAR(a[i], want[i], 1e-12 * peak) << "n " << n << " window " << w << " bin " << i;
                    ASSERT_EQ(a[i], b[i]) << "the sample type changes nothing";
                    ASSERT_EQ(a[i], c[i]) << "the sample type changes nothing";
                }
            }
}

// Prepare must throw TFastFourierError with the transform's own message for zero, for lengths that
// are not powers of two, for a negative length and even for the power of two 1 << 24.
TEST(RealPowerSpectrum, InvalidLengthsAreRefusedAsByTheTransform) {
    TRealPowerSpectrum r;
    for (const std::int32_t bad : {0, 3, 100, -4, 1 << 24}) {
        try {
            r.Prepare(bad, fwCos2);
            ADD_FAILURE() << bad;
        } catch (const TFastFourierError& e) {
            EXPECT_STREQ(e.what(), "FFT data length must be power of 2");
        }
    }
}

// Loading windows and then calling PowerSpectra must give exactly the same window data as
// PowerSpectraOf taken straight from the samples. The lengths 40000 and 1000 are not multiples of
// their window sizes. Only the loaded layout's window count is checked; the direct layout is set
// up with the same arguments.
TEST(RealPowerSpectrum, WindowsTransformedFromTheirSamplesEqualLoadedWindows) {
    std::mt19937 random(19);
    std::uniform_int_distribution<int> counts(-32768, 32767);
    TFastFourier fft;
    fft.SetWgtWin(fwCos2);
    for (const auto& [length, size] : {std::pair{256, 256}, {512, 256}, {40000, 1024}, {1000, 64}}) {
        std::vector<std::int16_t> x(static_cast<std::size_t>(length));
        for (auto& v : x) v = static_cast<std::int16_t>(counts(random));
        TFFT loaded, direct;
        ASSERT_GT(loaded.Setup(length, size), 0);
        direct.Setup(length, size);
        loaded.LoadWindows(x.data(), length);
        ASSERT_TRUE(loaded.PowerSpectra(fft, size / 2));
        ASSERT_TRUE(direct.PowerSpectraOf(x.data(), length, fft, size / 2));
        for (std::size_t w = 0; w < loaded.Windows.size(); ++w)
            ASSERT_TRUE(std::equal(loaded.Windows[w].Data.begin(), loaded.Windows[w].Data.end(),
                                   direct.Windows[w].Data.begin()))
                << length << "/" << size << " window " << w;
    }
}
