#include "analyses/HrvBeats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace korvalin {
namespace {

// The detector's windows (15, 30, 50, 60, 100, 210 ms) in samples: the
// counts the window has always used, one less where rate x ms is a whole
// multiple of 1000.
TEST(HrvBeats, WindowLengthsInSamples) {
    struct TCase {
        std::int32_t Rate;
        std::int32_t W[6];
    } cases[] = {{1000, {14, 29, 49, 59, 99, 209}},
                 {1024, {15, 30, 51, 61, 102, 215}},
                 {500, {7, 14, 24, 29, 49, 104}},
                 {128, {1, 3, 6, 7, 12, 26}},
                 {100, {1, 2, 5, 5, 10, 20}}};
    const std::int32_t ms[6] = {15, 30, 50, 60, 100, 210};
    for (const auto& c : cases)
        for (int j = 0; j < 6; ++j)
            EXPECT_EQ(TEcgCycles::WindowSamples(c.Rate, ms[j]), c.W[j]) << c.Rate << " per second, " << ms[j] << " ms";
}

// A bump of `height` over [centre - half, centre + half], peaking at centre.
void Bump(std::vector<std::int16_t>& x, std::int64_t centre, std::int64_t half, double height) {
    for (std::int64_t i = centre - half; i <= centre + half; ++i)
        if (i >= 0 && i < static_cast<std::int64_t>(x.size()))
            x[i] = static_cast<std::int16_t>(x[i] + std::trunc(height * (1.0 - std::fabs(double(i - centre)) / (half + 1))));
}

// A synthetic ECG at 1000 per second with known R (triangle of 800), P
// (100, 45 ms before R), Q (a dip of 100 from 12 to 4 ms before R) and T
// (200, 30 ms after R), and varying RR intervals.
TEST(HrvBeats, FindsKnownRPAndTWavesOfASyntheticEcg) {
    const std::int32_t rate = 1000;
    const std::vector<std::int64_t> rr = {150, 162, 141, 175, 158, 149, 166, 153, 170, 145};
    std::vector<std::int64_t> rs = {60};
    for (auto d : rr) rs.push_back(rs.back() + d);
    std::vector<std::int16_t> x(static_cast<std::size_t>(rs.back() + 40), 0);
    for (auto r : rs) {
        Bump(x, r, 5, 800);
        Bump(x, r - 45, 8, 100);
        Bump(x, r + 30, 12, 200);
        Bump(x, r - 8, 3, -100);
    }
    THrvBeats d;
    d.Detect(x, rate);
    ASSERT_EQ(d.BeatCount, static_cast<std::int32_t>(rr.size()));
    ASSERT_EQ(d.Beats.size(), rs.size());
    EXPECT_DOUBLE_EQ(d.Beats[0].R, 60.0);
    // The first beat's P is its P wave (45 ms before R), as for every later
    // beat, not the R upstroke 1 ms before R.
    EXPECT_DOUBLE_EQ(d.Beats[0].P, 15.0);
    EXPECT_DOUBLE_EQ(d.Beats[0].T, 90.0);
    double sumRR = 0, sumRate = 0;
    for (std::size_t k = 1; k < rs.size(); ++k) {
        SCOPED_TRACE("beat " + std::to_string(k));
        const auto& b = d.Beats[k];
        EXPECT_EQ(b.Number, static_cast<std::int32_t>(k));
        EXPECT_DOUBLE_EQ(b.R, double(rs[k]));
        EXPECT_DOUBLE_EQ(b.RR, double(rr[k - 1]));
        EXPECT_NEAR(b.Rate, 1000.0 / rr[k - 1], 1e-12);
        EXPECT_DOUBLE_EQ(b.P, double(rs[k] - 45));
        EXPECT_DOUBLE_EQ(b.PR, 45.0);
        sumRR += rr[k - 1];
        sumRate += 1000.0 / rr[k - 1];
        if (k + 1 < rs.size()) {
            EXPECT_DOUBLE_EQ(b.T, double(rs[k] + 30));
            EXPECT_DOUBLE_EQ(b.RT, 40.0);
            // Q onset: the start of the dip, 11 ms before R.
            EXPECT_DOUBLE_EQ(b.QT, 41.0);
        }
    }
    // The last T window passes the end: the previous beat's T is kept.
    EXPECT_DOUBLE_EQ(d.Beats.back().T, d.Beats[rs.size() - 2].T);
    EXPECT_DOUBLE_EQ(d.Beats.back().QT, 41.0);
    EXPECT_NEAR(d.MeanRR, sumRR / rr.size(), 1e-9);
    EXPECT_NEAR(d.MeanRate, sumRate / rr.size(), 1e-9);
    EXPECT_NEAR(d.MeanPR, 45.0, 1e-9);
    EXPECT_NEAR(d.HeartRate, rr.size() * 1000.0 / (rs.back() - rs.front()), 1e-9);

    // The table: frame, means, the first beat and beat 1 (R 210, RR 150,
    // rate 1000 / 150, P 165, PR 45, T 240, QT 41, T - R + 10 = 40).
    const auto rows = d.TableRows();
    ASSERT_EQ(rows.size(), 6 + rs.size());
    for (const auto& r : rows) ASSERT_EQ(r.size(), 15u);
    EXPECT_EQ(rows[0][0], "Cycle");
    EXPECT_EQ(rows[0][7], "QT(ms)");
    EXPECT_EQ(rows[1][0], "Means");
    EXPECT_EQ(rows[1][2], " 156.90");  // the RR intervals sum to 1569
    EXPECT_EQ(rows[5][0], "Min");
    EXPECT_EQ(rows[5][1], "");
    const std::vector<std::string> first = {"0", "  60.00", "", "", "  15.00", "", "  90.00", "", "", "", "", "", "", "", ""};
    EXPECT_EQ(rows[6], first);
    const std::vector<std::string> one = {"1", " 210.00", " 150.00", "   6.67", " 165.00", "  45.00", " 240.00", "  41.00", "  40.00",
                                          "", "", "", "", "", ""};
    EXPECT_EQ(rows[7], one);
    EXPECT_EQ(d.HeartRateText(), "   6.37/Sec,  382.41/Min");

    // Tachogram: (R s, RR ms) of the later beats; its spline at 16 points
    // per second from 0.1 s, only within the beats' span (0.21 to 1.629 s).
    std::vector<double> ts, tr;
    d.Tachogram(ts, tr);
    ASSERT_EQ(ts.size(), rr.size());
    EXPECT_DOUBLE_EQ(ts[0], 0.21);
    EXPECT_DOUBLE_EQ(tr[0], 150.0);
    std::vector<double> ss, sr;
    d.ResampledTachogram(ss, sr);
    ASSERT_EQ(ss.size(), 23u);  // i / 16 + 0.1 for i = 2 .. 24
    EXPECT_DOUBLE_EQ(ss.front(), 2 / 16.0 + 0.1);
    EXPECT_DOUBLE_EQ(ss.back(), 24 / 16.0 + 0.1);
    for (double v : sr) {
        EXPECT_GT(v, 120.0);
        EXPECT_LT(v, 200.0);
    }
}

// A stretch that ends before a second R could be searched for.
TEST(HrvBeats, ASingleBeatGivesNoIntervalsAndNoRate) {
    std::vector<std::int16_t> x(150, 0);
    Bump(x, 80, 5, 800);
    THrvBeats d;
    d.Detect(x, 1000);
    EXPECT_EQ(d.BeatCount, 0);
    ASSERT_EQ(d.Beats.size(), 1u);
    EXPECT_DOUBLE_EQ(d.Beats[0].R, 80.0);
    EXPECT_TRUE(std::isnan(d.MeanRR));
    EXPECT_DOUBLE_EQ(d.HeartRate, 0.0);
    std::vector<double> ss{1}, sr{1};
    d.ResampledTachogram(ss, sr);
    EXPECT_TRUE(ss.empty());
    EXPECT_TRUE(sr.empty());
    d.Detect({}, 1000);
    EXPECT_TRUE(d.Beats.empty());
}

// The largest sample of the first 210 ms lies more than 100 ms from the
// start: an earlier peak of at least 0.75 of it is the first R.
TEST(HrvBeats, AnEarlierPeakOfThreeQuartersIsTheFirstR) {
    std::vector<std::int16_t> x(400, 0);
    Bump(x, 40, 5, 700);
    Bump(x, 180, 5, 800);
    THrvBeats d;
    d.Detect(x, 1000);
    ASSERT_FALSE(d.Beats.empty());
    EXPECT_DOUBLE_EQ(d.Beats[0].R, 40.0);
    std::vector<std::int16_t> y(400, 0);
    Bump(y, 40, 5, 500);
    Bump(y, 180, 5, 800);
    d.Detect(y, 1000);
    EXPECT_DOUBLE_EQ(d.Beats[0].R, 180.0);
}

}  // namespace
}  // namespace korvalin

namespace korvalin {
namespace {

// More beats than the 5,000 rows the table once had: every beat gets its
// row (a 600-s stretch at 1000 per second with an R every 110 ms).
TEST(HrvBeats, TheTableGrowsPastFiveThousandRows) {
    const std::int64_t every = 110, beats = 5400;
    // The stretch ends 60 ms after the last R: no search window follows it.
    std::vector<std::int16_t> x(static_cast<std::size_t>(40 + (beats - 1) * every + 60), 0);
    for (std::int64_t k = 0; k < beats; ++k) Bump(x, 40 + k * every, 5, 800);
    THrvBeats d;
    d.Detect(x, 1000);
    ASSERT_EQ(d.BeatCount, beats - 1);
    const auto rows = d.TableRows();
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(6 + beats));
    EXPECT_EQ(rows.back()[0], std::to_string(beats - 1));
    EXPECT_EQ(rows.back()[1], "593930.00");  // 40 + 5399 x 110
    EXPECT_EQ(rows.back()[2], " 110.00");
    std::vector<double> ts, tr;
    d.Tachogram(ts, tr);
    EXPECT_EQ(ts.size(), static_cast<std::size_t>(beats - 1));
}

}  // namespace
}  // namespace korvalin
