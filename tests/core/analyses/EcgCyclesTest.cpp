// The detail view's ECG cycle analysis on a synthetic ECG whose beats are
// known: 1000 samples per second, one beat every 150 samples (400 per
// minute, a mouse's rate) with R at 75 + 150 k, P 40 ms before and T 40 ms
// after it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analyses/EcgCycles.h"
#include "analyses/EpochMeasurements.h"

using namespace korvalin;

namespace {

std::vector<float> SyntheticEcg(int n, int period, int first) {
    std::vector<float> s(static_cast<std::size_t>(n), 0.0f);
    for (int c = first; c < n + period; c += period)
        for (int i = std::max(c - 80, 0); i < std::min(c + 80, n); ++i) {
            const double d = i - c;
            s[static_cast<std::size_t>(i)] += static_cast<float>(2000 * std::exp(-std::pow(d / 4, 2)) +
                                                                 400 * std::exp(-std::pow((d + 40) / 4, 2)) +
                                                                 600 * std::exp(-std::pow((d - 40) / 6, 2)));
        }
    return s;
}

// The working samples as the measurements leave them: the epoch's absolute
// deviations, then the next epoch unchanged.
std::vector<float> Working(const std::vector<float>& s, int n) {
    std::vector<float> dev;
    MeasureEpoch(s.data(), n, 1000, 10, 1.0, &dev);
    dev.insert(dev.end(), s.begin() + n, s.end());
    return dev;
}

TEST(EcgCycles, WindowLengths) {
    struct {
        int Rate;
        int W[6];
    } cases[] = {{1000, {14, 29, 49, 59, 99, 209}}, {512, {7, 15, 25, 30, 51, 107}}, {128, {1, 3, 6, 7, 12, 26}}};
    const int ms[] = {15, 30, 50, 60, 100, 210};
    for (const auto& c : cases)
        for (int k = 0; k < 6; ++k) EXPECT_EQ(TEcgCycles::WindowSamples(c.Rate, ms[k]), c.W[k]) << c.Rate << " " << ms[k];
#if defined(__x86_64__) || defined(__i386__)
    // The rule against the extended-precision product itself.
    for (int rate = 1; rate <= 20000; ++rate)
        for (int m : ms) {
            const long double v = static_cast<long double>(rate) * m * 0.001L;
            ASSERT_EQ(TEcgCycles::WindowSamples(rate, m), static_cast<int>(std::trunc(v))) << rate << " " << m;
        }
#endif
}

TEST(EcgCycles, KnownBeats) {
    const int n = 10000;
    const auto s = SyntheticEcg(2 * n, 150, 75);
    const auto x = Working(s, n);
    TEcgCycles e;
    e.Analyze(x.data(), x.size(), n, 1000);
    // R peaks at 75, 225, ..., 9975: the first and 66 following beats.
    ASSERT_EQ(e.Beats.size(), 67u);
    EXPECT_NEAR(e.Beats[0].R, 75.0, 1e-9);
    for (std::size_t k = 1; k < e.Beats.size(); ++k) {
        SCOPED_TRACE(k);
        const TEcgBeat& b = e.Beats[k];
        EXPECT_EQ(b.Number, static_cast<int>(k));
        EXPECT_NEAR(b.R, 75.0 + 150.0 * k, 1e-9);
        EXPECT_NEAR(b.RR, 150.0, 1e-9);
        EXPECT_NEAR(b.Rate, 1000.0 / 150.0, 1e-12);
        EXPECT_NEAR(b.PR, 40.0, 1e-9);
        EXPECT_NEAR(b.T - b.R, 40.0, 1e-9);
        EXPECT_NEAR(b.RT, 50.0, 1e-9);
        EXPECT_GT(b.QT, 40.0);  // from the QRS onset, before R
        EXPECT_LT(b.QT, 70.0);
    }
    EXPECT_NEAR(e.MeanRR, 150.0, 1e-9);
    EXPECT_NEAR(e.HeartRate, 66 * 1000.0 / 9900.0, 1e-12);
    EXPECT_EQ(e.HeartRateText(), "   6.67/Sec,  400.00/Min");
    EXPECT_EQ(e.RMarkers.size(), 67u);
    ASSERT_EQ(e.PMarkers.size(), 67u);
    EXPECT_EQ(e.PMarkers[1], 185);
    ASSERT_GE(e.TMarkers.size(), 2u);
    EXPECT_EQ(e.TMarkers[1], 265);
    // The mean PR includes the first beat's; the mean QT its QT from R + 10.
    EXPECT_NEAR(e.MeanPR, 40.0, 1e-9);
}

// The beat scan ends at 10,000 ms from the epoch's start whatever the
// epoch's length: R peaks at 75 + 150 k ms (hand-worked from the signal);
// a short epoch takes the beat just past its end, within 10 s.
TEST(EcgCycles, ScanEndsAtTenSeconds) {
    const struct {
        int N;  // samples of the epoch at 1000 per second
        std::size_t Beats;
        double Last;
    } cases[] = {
        {4000, 27, 3975},   // 75 + 150 x 26
        {5000, 34, 5025},   // the beat at 5025 lies past the 5-s epoch
        {10000, 67, 9975},  // 75 + 150 x 66; the next, 10125, is past 10 s
        {20000, 67, 9975},
        {30000, 67, 9975},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.N);
        const auto s = SyntheticEcg(2 * c.N, 150, 75);
        const auto x = Working(s, c.N);
        TEcgCycles e;
        e.Analyze(x.data(), x.size(), c.N, 1000);
        ASSERT_EQ(e.Beats.size(), c.Beats);
        EXPECT_NEAR(e.Beats.back().R, c.Last, 1e-9);
        EXPECT_EQ(e.RMarkers.size(), c.Beats);
        for (std::size_t k = 1; k < e.Beats.size(); ++k) EXPECT_NEAR(e.Beats[k].RR, 150.0, 1e-9) << k;
        EXPECT_NEAR(e.HeartRate, (c.Beats - 1) * 1000.0 / (c.Last - 75.0), 1e-12);
    }
}

TEST(EcgCycles, NoFollowingBeat) {
    TEcgCycles e;
    // An epoch of 190 samples whose beat lies at 100: no beat follows
    // within it, heart rate 0, no RR or rate means.
    const auto one = SyntheticEcg(400, 5000, 100);
    const auto y = Working(one, 190);
    e.Analyze(y.data(), y.size(), 190, 1000);
    ASSERT_EQ(e.Beats.size(), 1u);
    EXPECT_NEAR(e.Beats[0].R, 100.0, 1e-9);
    EXPECT_EQ(e.HeartRate, 0.0);
    EXPECT_TRUE(std::isnan(e.MeanRR));
    EXPECT_EQ(e.HeartRateText(), "   0.00/Sec,    0.00/Min");
    // Too slow a channel and an empty epoch analyse nothing and never hang.
    e.Analyze(y.data(), y.size(), 50, 5);
    EXPECT_TRUE(e.Beats.empty());
    e.Analyze(nullptr, 0, 0, 1000);
    EXPECT_TRUE(e.Beats.empty());
}

}  // namespace
