// The breath analysis of one epoch: breaths between accepted upward zero
// crossings, the spacing rules per state, the valley of each breath within
// its own span, at most 100 breaths, and epochs without breaths.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "analyses/BreathAnalysis.h"

using namespace korvalin;

namespace {

struct TRun {
    std::int64_t From, To;  // samples [From, To)
    std::int16_t Value;
};

// `n` samples of `base` with the runs written over them.
std::vector<std::int16_t> Trace(std::int64_t n, std::int16_t base, const std::vector<TRun>& runs) {
    std::vector<std::int16_t> x(static_cast<std::size_t>(n), base);
    for (const TRun& r : runs)
        for (std::int64_t k = r.From; k < r.To; ++k) x[static_cast<std::size_t>(k)] = r.Value;
    return x;
}

// 1000 sin(2 pi (k + 0.25) / 50) rounded: a breath every 50 samples, rising
// through zero at k = 50 m and falling through it at k = 50 m + 25.
std::vector<std::int16_t> Sine50(std::int64_t n) {
    std::vector<std::int16_t> x(static_cast<std::size_t>(n));
    for (std::int64_t k = 0; k < n; ++k)
        x[static_cast<std::size_t>(k)] =
            static_cast<std::int16_t>(std::lround(1000.0 * std::sin(2 * std::numbers::pi * (k + 0.25) / 50.0)));
    return x;
}

TSegmentRSP Analyse(const std::vector<std::int16_t>& x, std::int32_t rate, std::int32_t state) {
    TBreathAnalysis a;
    a.Prepare(1);
    a.AnalyzeBreaths(x, rate, 0, state);
    EXPECT_TRUE(a.Analyzed);
    return a.Segments[0];
}

}  // namespace

TEST(BreathAnalysis, SineOfTwoBreathsPerSecond) {
    // 10 s at 100 per second. Upward crossings at 50, 100, ..., 950: 19
    // breaths started, 18 complete, each 0.5 s (2 breaths per second). The
    // downward crossing at 25 comes before the first breath and is not
    // paired. Each breath's peak is round(1000 sin(2 pi 12.25 / 50)) =
    // round(999.507) = 1000 at 50 m + 12; its valley -1000 at 50 m + 37.
    for (std::int32_t state : {1, 2}) {
        const TSegmentRSP r = Analyse(Sine50(1000), 100, state);
        EXPECT_EQ(r.State, state);
        EXPECT_EQ(r.CycleCount, 18);
        EXPECT_EQ(r.MarkerCount, 17);
        EXPECT_DOUBLE_EQ(r.MeanDuration, 0.5);
        EXPECT_DOUBLE_EQ(r.MeanRate, 2.0);
        EXPECT_DOUBLE_EQ(r.DurationSD, 0.0);
        EXPECT_DOUBLE_EQ(r.RateSD, 0.0);
        EXPECT_DOUBLE_EQ(r.MeanPeak, 1000.0);
        EXPECT_DOUBLE_EQ(r.PeakSD, 0.0);
        EXPECT_DOUBLE_EQ(r.MeanValley, -1000.0);
        EXPECT_DOUBLE_EQ(r.ValleySD, 0.0);
        for (int b = 0; b < 18; ++b) {
            EXPECT_EQ(r.MarkerValues[b], -1000) << b;
            EXPECT_EQ(r.MarkerPositions[b], 50 * (b + 1) + 37) << b;
        }
        EXPECT_EQ(r.MarkerPositions[18], 0);  // no further markers
    }
}

TEST(BreathAnalysis, SineOfAnyRate) {
    // 0.37 breaths per second at 20 per second over 30 s, and 1.37 at 100
    // over 10 s: the mean rate is the sine's within the rounding of the
    // crossings to whole samples; peaks and valleys are the amplitude.
    struct {
        double Hz;
        std::int32_t Rate, Seconds, Breaths;
    } cases[] = {{0.37, 20, 30, 10}, {1.37, 100, 10, 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Hz);
        const std::int64_t n = static_cast<std::int64_t>(c.Rate) * c.Seconds;
        std::vector<std::int16_t> x(static_cast<std::size_t>(n));
        for (std::int64_t k = 0; k < n; ++k)
            x[k] = static_cast<std::int16_t>(std::lround(800.0 * std::sin(2 * std::numbers::pi * c.Hz * k / c.Rate - 1.0)));
        const TSegmentRSP r = Analyse(x, c.Rate, 2);
        // Upward crossings at (1 / (2 pi) + m) / Hz seconds (m = 1, 2, ...
        // within the epoch), one breath fewer complete.
        EXPECT_EQ(r.CycleCount, c.Breaths);
        EXPECT_NEAR(r.MeanRate, c.Hz, 0.02 * c.Hz);
        EXPECT_NEAR(r.MeanDuration, 1.0 / c.Hz, 1.5 / c.Rate);
        EXPECT_LE(r.DurationSD, 1.0 / c.Rate);
        EXPECT_NEAR(r.MeanPeak, 800.0, 5.0);
        EXPECT_NEAR(r.MeanValley, -800.0, 5.0);
    }
}

TEST(BreathAnalysis, SpacingOfCrossingsPerState) {
    // Pulses of +1 two samples long on -1, starting every `gap` samples
    // from 10 (three of them): an upward crossing is accepted when more
    // than the state's spacing (Wake 8, NREMS 16) has passed since the last
    // accepted one. Codes 7 and 8 count as Wake and NREMS; every other code
    // takes the Wake spacing.
    struct {
        std::int32_t State, Gap, Complete;
    } cases[] = {
        {1, 9, 2},  {1, 8, 1},  {2, 17, 2}, {2, 16, 1}, {7, 9, 2},  {7, 8, 1},  {8, 17, 2},
        {8, 16, 1}, {0, 9, 2},  {3, 9, 2},  {3, 8, 1},  {9, 9, 2},  {15, 9, 2}, {5, 8, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.State << " gap " << c.Gap);
        std::vector<TRun> runs;
        for (int p = 0; p < 3; ++p) runs.push_back({10 + p * c.Gap, 12 + p * c.Gap, 1});
        const TSegmentRSP r = Analyse(Trace(100, -1, runs), 100, c.State);
        EXPECT_EQ(r.State, c.State);
        EXPECT_EQ(r.CycleCount, c.Complete);
        EXPECT_EQ(r.MarkerCount, c.Complete - 1);
    }
    EXPECT_EQ(TBreathAnalysis::MinimumSpacing(1), 8);
    EXPECT_EQ(TBreathAnalysis::MinimumSpacing(2), 16);
    EXPECT_EQ(TBreathAnalysis::MinimumSpacing(7), 8);
    EXPECT_EQ(TBreathAnalysis::MinimumSpacing(8), 16);
    EXPECT_EQ(TBreathAnalysis::MinimumSpacing(3), 8);
    EXPECT_EQ(TBreathAnalysis::MinimumSpacing(0), 8);
}

TEST(BreathAnalysis, FirstCrossingsAreAlwaysAccepted) {
    // An upward crossing at sample 1 and a downward one at 3 are accepted
    // (the counters start at 64 and 32), the next breath 17 samples on in
    // NREMS: one complete breath [1, 18) whose valley is the -1 at 3.
    const TSegmentRSP r = Analyse(Trace(40, -1, {{1, 3, 5}, {18, 20, 5}}), 100, 2);
    EXPECT_EQ(r.CycleCount, 1);
    EXPECT_EQ(r.MarkerCount, 0);
    EXPECT_DOUBLE_EQ(r.MeanDuration, 0.17);
    EXPECT_DOUBLE_EQ(r.MeanPeak, 5.0);
    EXPECT_EQ(r.MarkerValues[0], -1);
    EXPECT_EQ(r.MarkerPositions[0], 3);
}

TEST(BreathAnalysis, ValleysLieWithinTheirOwnBreath) {
    // Wake (spacing 8), -100 between the runs. Breaths start at 10, 45, 60,
    // 80 and 90 (four complete). Downward crossings at 40 (breath 0), 47 (7
    // after 40: refused), 70 and 85: 70 is paired with breath 1 and 85 with
    // breath 2, both after those breaths end, and breath 3 gets none. Each
    // valley is then searched over its whole breath: breath 1 [45, 60) has
    // -500 at 50, breath 2 [60, 80) -700 at 72, breath 3 [80, 90) -300 at
    // 86; breath 0 from its own crossing at 40.
    const auto x = Trace(100, -100,
                         {{10, 40, 200}, {45, 47, 50}, {50, 51, -500}, {60, 70, 300}, {72, 73, -700}, {80, 85, 100},
                          {86, 87, -300}, {90, 100, 100}});
    // An epoch analysed before whose breaths have their downward crossings
    // elsewhere changes nothing.
    TBreathAnalysis a;
    a.Prepare(2);
    a.AnalyzeBreaths(Trace(100, -100, {{10, 20, 50}, {30, 40, 50}, {50, 60, 50}, {70, 88, 50}, {95, 100, 50}}), 100, 0, 1);
    a.AnalyzeBreaths(x, 100, 1, 1);
    const TSegmentRSP& r = a.Segments[1];
    EXPECT_EQ(r.CycleCount, 4);
    EXPECT_EQ(r.MarkerCount, 3);
    const std::int16_t values[] = {-100, -500, -700, -300};
    const std::int16_t positions[] = {40, 50, 72, 86};
    for (int b = 0; b < 4; ++b) {
        EXPECT_EQ(r.MarkerValues[b], values[b]) << b;
        EXPECT_EQ(r.MarkerPositions[b], positions[b]) << b;
    }
    // numpy: durations [0.35, 0.15, 0.2, 0.1], their inverses, peaks [200,
    // 50, 300, 100], valleys as above: mean and std(ddof=1).
    EXPECT_NEAR(r.MeanDuration, 0.2, 1e-12);
    EXPECT_NEAR(r.DurationSD, 0.10801234497346432, 1e-12);
    EXPECT_NEAR(r.MeanRate, 6.130952380952381, 1e-12);
    EXPECT_NEAR(r.RateSD, 3.0140449764695627, 1e-12);
    EXPECT_NEAR(r.MeanPeak, 162.5, 1e-12);
    EXPECT_NEAR(r.PeakSD, 110.86778913041725, 1e-9);
    EXPECT_NEAR(r.MeanValley, -400.0, 1e-12);
    EXPECT_NEAR(r.ValleySD, 258.19888974716116, 1e-9);
}

TEST(BreathAnalysis, AtMostOneHundredBreaths) {
    // A breath every 9 samples in Wake over 1000 samples: 111 upward
    // crossings; the first 100 breaths are taken.
    std::vector<TRun> runs;
    for (std::int64_t s = 5; s + 2 <= 1000; s += 9) runs.push_back({s, s + 2, 40});
    runs.push_back({7 + 9 * 30, 8 + 9 * 30, -90});  // one deeper valley
    const TSegmentRSP r = Analyse(Trace(1000, -10, runs), 100, 1);
    EXPECT_EQ(r.CycleCount, 100);
    EXPECT_EQ(r.MarkerCount, 99);
    EXPECT_NEAR(r.MeanDuration, 0.09, 1e-12);
    EXPECT_NEAR(r.DurationSD, 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(r.MeanPeak, 40.0);
    EXPECT_EQ(r.MarkerPositions[99], 5 + 9 * 99 + 2);
    EXPECT_EQ(r.MarkerPositions[30], 7 + 9 * 30);
    EXPECT_EQ(r.MarkerValues[30], -90);
    EXPECT_NEAR(r.MeanValley, (99 * -10.0 - 90.0) / 100.0, 1e-12);
}

TEST(BreathAnalysis, NoCompleteBreath) {
    // Nothing crosses, one upward crossing only, an empty epoch, no rate:
    // counts 0 (never negative), statistics 0, no markers.
    const std::vector<std::vector<std::int16_t>> traces = {
        Trace(100, -5, {}), Trace(100, -5, {{30, 100, 5}}), Trace(100, 5, {}), {}, Sine50(1000)};
    const std::int32_t rates[] = {100, 100, 100, 100, 0};
    for (std::size_t t = 0; t < traces.size(); ++t) {
        SCOPED_TRACE(t);
        TBreathAnalysis a;
        a.Prepare(1);
        a.Segments[0].MarkerValues[0] = 7;  // whatever was there before goes
        a.AnalyzeBreaths(traces[t], rates[t], 0, 2);
        const TSegmentRSP& r = a.Segments[0];
        EXPECT_EQ(r.State, 2);
        EXPECT_EQ(r.CycleCount, 0);
        EXPECT_EQ(r.MarkerCount, 0);
        EXPECT_EQ(r.MarkerValues[0], 0);
        for (double v : {r.MeanDuration, r.MeanRate, r.DurationSD, r.RateSD, r.MeanPeak, r.PeakSD, r.MeanValley, r.ValleySD})
            EXPECT_EQ(v, 0.0);
    }
}

TEST(BreathAnalysis, EpochsOutsideTheRecordsAreIgnored) {
    TBreathAnalysis a;
    a.Prepare(3);
    ASSERT_EQ(a.Segments.size(), 3u);
    EXPECT_FALSE(a.Analyzed);
    const auto x = Sine50(1000);
    a.AnalyzeBreaths(x, 100, 3, 2);
    a.AnalyzeBreaths(x, 100, -1, 2);
    EXPECT_FALSE(a.Analyzed);
    for (const auto& s : a.Segments) EXPECT_EQ(s.CycleCount, 0);
    a.AnalyzeBreaths(x, 100, 2, 2);
    EXPECT_TRUE(a.Analyzed);
    EXPECT_EQ(a.Segments[2].CycleCount, 18);
    a.Prepare(2);
    EXPECT_FALSE(a.Analyzed);
    EXPECT_EQ(a.Segments[1].CycleCount, 0);
    a.Reset();
    EXPECT_TRUE(a.Segments.empty());
    EXPECT_FALSE(a.Analyzed);
}

TEST(BreathAnalysis, AnyTraceKeepsItsRecordWhole) {
    // Noise, square waves and extremes of every state code: never more
    // than 100 breaths, markers on samples of their own breath, counts
    // never negative.
    std::mt19937 random(17);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const std::int64_t n = std::uniform_int_distribution<std::int64_t>(0, 3000)(random);
        std::vector<std::int16_t> x(static_cast<std::size_t>(n));
        const int kind = round % 3;
        for (std::int64_t k = 0; k < n; ++k) {
            if (kind == 0) x[k] = static_cast<std::int16_t>(std::uniform_int_distribution<int>(-32768, 32767)(random));
            else if (kind == 1) x[k] = (k / (1 + round % 23)) % 2 ? -32768 : 32767;
            else x[k] = static_cast<std::int16_t>(std::uniform_int_distribution<int>(-3, 2)(random));
        }
        const TSegmentRSP r = Analyse(x, 1 + round % 200, round % 16);
        EXPECT_GE(r.CycleCount, 0);
        EXPECT_LE(r.CycleCount, TSegmentRSP::kMaxBreaths);
        EXPECT_EQ(r.MarkerCount, std::max(r.CycleCount - 1, 0));
        for (int b = 0; b < r.CycleCount; ++b) {
            ASSERT_GE(r.MarkerPositions[b], 0);
            ASSERT_LT(r.MarkerPositions[b], n);
            EXPECT_EQ(r.MarkerValues[b], x[r.MarkerPositions[b]]);
            if (b > 0) { EXPECT_GT(r.MarkerPositions[b], r.MarkerPositions[b - 1]); }
        }
        EXPECT_GE(r.DurationSD, 0.0);
        EXPECT_GE(r.MeanRate, 0.0);
    }
}
