#include "analyses/FirDesign.h"

#include <gtest/gtest.h>

#include <cmath>

#include "AnalysesFixture.h"

namespace korvalin {
namespace {

// Every case of the fixture against scipy.signal.firwin (Hamming; the
// low-pass and high-pass and band-stop scaled to unit gain in their pass
// band, the band-pass unscaled), the odd-centre high-passes (19 and 23
// taps) included.
TEST(FirDesign, MatchesScipyFirwin) {
    const auto rows = test::ReadAnalysesFixture("fir.txt", "fir");
    ASSERT_GE(rows.size(), 10u);
    for (const auto& r : rows) {
        const auto length = static_cast<std::int32_t>(r[0]);
        std::vector<double> c;
        const TFirOutcome out = TFirDesign::DesignHz(length, r[1], r[2], r[3], c);
        SCOPED_TRACE("length " + std::to_string(length) + " rate " + std::to_string(r[1]) + " low " +
                     std::to_string(r[2]) + " high " + std::to_string(r[3]));
        ASSERT_TRUE(out.Ok);
        ASSERT_EQ(c.size(), r.size() - 4);
        EXPECT_EQ(out.Length, static_cast<std::int32_t>(c.size()));
        for (std::size_t i = 0; i < c.size(); ++i) EXPECT_NEAR(c[i], r[4 + i], 1e-8) << "coefficient " << i;
    }
}

double GainAtNyquist(const std::vector<double>& c) {
    double a = 0;
    for (std::size_t n = 0; n < c.size(); ++n) a += n % 2 == 0 ? c[n] : -c[n];
    return a;
}

TEST(FirDesign, HighPassHasUnitGainAtNyquistForEveryLength) {
    for (std::int32_t length : {3, 19, 21, 23, 41, 43}) {
        std::vector<double> c;
        ASSERT_TRUE(TFirDesign::Design(length, 20.0 / 64, 1.0, c).Ok);
        EXPECT_NEAR(std::fabs(GainAtNyquist(c)), 1.0, 1e-12) << length;
    }
}

TEST(FirDesign, DefaultsAndEdgeCases) {
    std::vector<double> c;
    // Defaults: fs 128, low 0, high 32, length 21: a low-pass summing to 1.
    TFirOutcome out = TFirDesign::DesignHz(21, 128, 0, 32, c);
    EXPECT_EQ(out.Kind, TFirKind::LowPass);
    double s = 0;
    for (double v : c) s += v;
    EXPECT_NEAR(s, 1.0, 1e-12);
    // A requested length of 20 designs 21.
    EXPECT_EQ(TFirDesign::DesignHz(20, 128, 0, 32, c).Length, 21);
    // Band-pass 10-20 Hz at 128: c[10] = 0.15625 (window 1 at the centre).
    out = TFirDesign::DesignHz(21, 128, 10, 20, c);
    EXPECT_EQ(out.Kind, TFirKind::BandPass);
    EXPECT_NEAR(c[10], 0.15625, 1e-15);
    EXPECT_EQ(TFirDesign::DesignHz(21, 128, 20, 10, c).Kind, TFirKind::BandStop);
    EXPECT_EQ(TFirDesign::DesignHz(21, 128, 20, 64, c).Kind, TFirKind::HighPass);
    // Low 0 and high 64: no kind, the coefficients stay as they were.
    std::vector<double> kept = {1, 2, 3};
    out = TFirDesign::DesignHz(5, 128, 0, 64, kept);
    EXPECT_EQ(out.Kind, TFirKind::None);
    EXPECT_TRUE(out.Ok);
    EXPECT_EQ(kept, (std::vector<double>{1, 2, 3, 0, 0}));
    // Length 3: t = 1 and the window 0.08, 1, 0.08 (band-pass: unscaled).
    ASSERT_TRUE(TFirDesign::Design(3, 0.25, 0.5, c).Ok);
    const double a = TFirDesign::kPi;
    const double ideal = 2 * std::sin(0.125 * a) * std::cos(0.375 * a) / a;
    EXPECT_NEAR(c[0], 0.08 * ideal, 1e-12);
    EXPECT_NEAR(c[1], 0.25, 1e-15);
    EXPECT_NEAR(c[2], 0.08 * ideal, 1e-12);
}

// A high cut-off of 0 (low 0) has zero gain: no filter and a message, never NaN.
TEST(FirDesign, ZeroGainDesignsNoFilter) {
    std::vector<double> c = {1, 2};
    const TFirOutcome out = TFirDesign::DesignHz(21, 128, 0, 0, c);
    EXPECT_FALSE(out.Ok);
    EXPECT_EQ(out.Message, TFirDesign::ZeroGainText());
    EXPECT_TRUE(c.empty());
    EXPECT_FALSE(TFirDesign::DesignHz(21, 0, 0, 10, c).Ok);
}

// The pulse test shows the coefficients in reverse order from sample 100
// (symmetric filters: in order); the wave test's low-pass keeps the slow sine.
TEST(FirDesign, FilterSampleAndTests) {
    std::vector<double> c;
    TFirDesign::DesignHz(21, 128, 10, 20, c);
    c[0] = 0.5;  // make it asymmetric to see the order
    TFirFilter f(c);
    const auto y = f.Run(TFirDesign::PulseTestInput());
    ASSERT_EQ(y.size(), 200u);
    for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(y[i], 0.0);
    for (std::size_t k = 0; k < c.size(); ++k) EXPECT_DOUBLE_EQ(y[100 + k], c[c.size() - 1 - k]);
    for (std::size_t i = 100 + c.size(); i < 200; ++i) EXPECT_EQ(y[i], 0.0);

    const auto x = TFirDesign::WaveTestInput();
    ASSERT_EQ(x.size(), 1000u);
    EXPECT_NEAR(x[0], std::sin(0.8) + std::sin(0.7) + std::sin(0.5), 1e-15);
    std::vector<double> lp;
    TFirDesign::DesignHz(101, 128, 0, 8, lp);  // keeps 4 Hz (1/32 of 128), removes 16 and 32
    TFirFilter g(lp);
    const auto out = g.Run(x);
    for (std::size_t i = 200; i < 1000; ++i)
        EXPECT_NEAR(out[i], std::sin((i - 50.0) * 0.03125 * TFirDesign::kTwoPi + 0.5), 0.02) << i;
}

}  // namespace
}  // namespace korvalin
