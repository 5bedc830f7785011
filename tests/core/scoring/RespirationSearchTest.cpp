#include "scoring/RespirationSearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace korvalin {
namespace {

// A recording of one respiration channel held whole in memory, paged as
// the Score window pages it: previous, current and next page, zeros
// before the recording and at or past the end of the range.
class TTracePages : public IRespirationPages {
public:
    TTracePages(std::vector<std::int16_t> trace, std::vector<std::uint8_t> states, std::int32_t pageSegments,
                std::int64_t epochSamples, std::int64_t endSegment)
        : Trace(std::move(trace)), States(std::move(states)), P(pageSegments), N(epochSamples), End(endSegment),
          Buffer(static_cast<std::size_t>(3 * P * N)) {}
    bool LoadPage(std::int32_t page) override {
        ++Loads;
        for (std::int64_t slot = 0; slot < 3 * P; ++slot) {
            const std::int64_t epoch = static_cast<std::int64_t>(page) * P - P + slot;
            for (std::int64_t j = 0; j < N; ++j)
                Buffer[slot * N + j] = epoch >= 0 && epoch < End && (epoch + 1) * N <= static_cast<std::int64_t>(Trace.size())
                                           ? Trace[epoch * N + j]
                                           : 0;
        }
        return true;
    }
    std::span<const std::int16_t> Samples() const override { return Buffer; }
    std::uint8_t State(std::int64_t epoch) const override {
        return epoch >= 0 && epoch < static_cast<std::int64_t>(States.size()) ? States[epoch] : 0;
    }
    std::vector<std::int16_t> Trace;
    std::vector<std::uint8_t> States;
    std::int32_t P;
    std::int64_t N, End;
    std::vector<std::int16_t> Buffer;
    int Loads = 0;
};

constexpr std::int32_t kRate = 100;
constexpr std::int64_t kEpoch = 1000;  // 10-s epochs at 100 Hz
constexpr double kOffset = 300.0;

// Breathing at 2 Hz, amplitude 1000 around 300; a stretch [from, from +
// length) (absolute samples) scaled by `gain` (0: breathing gone).
void Reduce(std::vector<std::int16_t>& x, std::int64_t from, std::int64_t length, double gain) {
    for (std::int64_t i = from; i < from + length; ++i)
        x[i] = static_cast<std::int16_t>(std::trunc(kOffset + gain * (x[i] - kOffset)));
}

std::vector<std::int16_t> Breathing(std::int64_t epochs) {
    std::vector<std::int16_t> x(static_cast<std::size_t>(epochs * kEpoch));
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<std::int16_t>(std::trunc(kOffset + 1000.0 * std::sin(2 * std::numbers::pi * 2.0 * i / kRate)));
    return x;
}

TRespirationSettings Settings(std::int64_t count, std::int64_t end) {
    TRespirationSettings s;
    s.PageSegments = 4;
    s.RecordSeconds = 10;
    s.Rate = kRate;
    s.RecordCount = count;
    s.EndSegment = end;
    s.ApneaLength = 1000;
    s.HypopneaLength = 1000;
    s.ApneaFraction = 0.25;
    s.HypopneaFraction = 0.7;
    return s;
}

struct TExpected {
    std::int32_t Segment;
    std::int32_t StartMs, EndMs;  // the true event
};

// The reported event covers the true one, widened by at most the part of
// the one-second window that may still see breathing (here under 0.3 s on
// each side).
void ExpectCovers(const TApnea& e, const TExpected& x) {
    SCOPED_TRACE("event in epoch " + std::to_string(x.Segment) + " at " + std::to_string(x.StartMs));
    EXPECT_EQ(e.Segment, x.Segment);
    EXPECT_LE(e.StartMs, x.StartMs + 10);
    EXPECT_GE(e.StartMs, x.StartMs - 300);
    EXPECT_GE(e.EndMs, x.EndMs - 10);
    EXPECT_LE(e.EndMs, x.EndMs + 300);
    EXPECT_EQ(e.DurationMs, e.EndMs - e.StartMs);
}

// Ten epochs, four-epoch pages; NREMS but for a wake epoch (3), an epoch
// scored 8 (6) and an epoch past the end of the range (9), each with an
// apnea that must not be found.
TEST(RespirationSearch, FindsApneasAndHypopneasOfKnownPositionAndLength) {
    const std::int64_t count = 10, end = 9;
    auto x = Breathing(count);
    std::vector<std::uint8_t> states(count, 2);
    states[3] = 1;
    states[6] = 8;
    states[9] = 2;
    Reduce(x, 1 * kEpoch + 300, 300, 0.0);   // apnea, epoch 1, 3.0-6.0 s
    Reduce(x, 7 * kEpoch + 850, 300, 0.0);   // apnea, epoch 7 8.5 s into epoch 8 (next page)
    Reduce(x, 2 * kEpoch + 400, 500, 0.4);   // hypopnea, epoch 2, 4.0-9.0 s
    Reduce(x, 4 * kEpoch + 100, 400, 0.45);  // hypopnea, epoch 4, 1.0-5.0 s (first slot of a page)
    Reduce(x, 3 * kEpoch + 300, 300, 0.0);   // wake: not searched
    Reduce(x, 6 * kEpoch + 300, 300, 0.0);   // scored 8: not searched
    Reduce(x, 9 * kEpoch + 300, 300, 0.0);   // past the range: not searched
    // Reduced breathing that dips to nothing for 0.6 s: no hypopnea.
    Reduce(x, 5 * kEpoch + 200, 500, 0.4);
    Reduce(x, 5 * kEpoch + 400, 60, 0.0);

    // Baseline and reference worked apart: NREMS epochs of the range.
    double sum = 0;
    std::int64_t c = 0;
    for (std::int64_t e = 0; e < end; ++e)
        if (states[e] == 2)
            for (std::int64_t i = e * kEpoch; i < (e + 1) * kEpoch; ++i, ++c) sum += x[i];
    const double B = sum / c - 0.5;
    double A = 0;
    for (std::int64_t e = 0; e < end; ++e)
        if (states[e] == 2)
            for (std::int64_t i = e * kEpoch; i < (e + 1) * kEpoch; ++i) A += std::trunc(std::fabs(x[i] - B));

    TTracePages pages(x, states, 4, kEpoch, end);
    TRespirationSearch search;
    std::int32_t breaths = 0;
    search.AnalyzeBreaths = [&](std::span<const std::int16_t> s, std::int32_t rate, std::int64_t, std::uint8_t,
                                std::int32_t n) {
        EXPECT_EQ(s.size(), static_cast<std::size_t>(kEpoch));
        EXPECT_EQ(rate, kRate);
        EXPECT_EQ(n, kEpoch);
        ++breaths;
    };
    TREvent ev;
    ASSERT_TRUE(search.Run(pages, Settings(count, end), ev));
    EXPECT_EQ(breaths, 9);  // every epoch of the range
    EXPECT_NEAR(ev.Baseline, B, 1e-9);
    EXPECT_EQ(ev.NREMSSegments, 7);
    // The minimum length of 1000 ms at 100 Hz is 100 samples.
    EXPECT_NEAR(ev.ApneaReference, A / c * 100, 1e-6);
    EXPECT_NEAR(ev.HypopneaReference, A / c * 100, 1e-6);
    EXPECT_NEAR(search.ApneaThreshold, A / c * 100 * 0.25, 1e-6);
    EXPECT_NEAR(search.HypopneaThreshold, A / c * 100 * 0.7, 1e-6);

    ASSERT_EQ(ev.ApneaCount, 3);
    ASSERT_EQ(ev.Apneas.size(), 3u);
    ExpectCovers(ev.Apneas[0], {1, 3000, 6000});
    // The dip inside the reduced breathing is an apnea of the apnea pass.
    EXPECT_EQ(ev.Apneas[1].Segment, 5);
    // Counted once, though it runs on into the next page's first epoch.
    ExpectCovers(ev.Apneas[2], {7, 8500, 11500});
    EXPECT_LT(ev.Apneas[0].AmplitudePercent, 25.0f);
    EXPECT_GE(ev.Apneas[0].AmplitudePercent, 0.0f);

    ASSERT_EQ(ev.HypopneaCount, 2);
    ASSERT_EQ(ev.Hypopneas.size(), 2u);
    ExpectCovers(ev.Hypopneas[0], {2, 4000, 9000});
    ExpectCovers(ev.Hypopneas[1], {4, 1000, 5000});
    EXPECT_GT(ev.Hypopneas[0].AmplitudePercent, 35.0f);
    EXPECT_LT(ev.Hypopneas[0].AmplitudePercent, 70.0f);
}

// Around the thresholds: breathing reduced to a fraction just below or
// just above the hypopnea fraction, and just below or above the apnea one.
TEST(RespirationSearch, ReducedBreathingAroundTheThresholds) {
    struct TCase {
        double Gain;
        int Apneas, Hypopneas;
    } cases[] = {{0.60, 0, 1}, {0.85, 0, 0}, {0.15, 1, 0}, {0.35, 0, 1}};
    for (const auto& k : cases) {
        SCOPED_TRACE("gain " + std::to_string(k.Gain));
        auto x = Breathing(4);
        Reduce(x, 1 * kEpoch + 200, 400, k.Gain);
        TTracePages pages(x, std::vector<std::uint8_t>(4, 2), 4, kEpoch, 4);
        TRespirationSearch search;
        TREvent ev;
        ASSERT_TRUE(search.Run(pages, Settings(4, 4), ev));
        EXPECT_EQ(ev.ApneaCount, k.Apneas);
        EXPECT_EQ(ev.HypopneaCount, k.Hypopneas);
    }
}

// An apnea that runs to the end of the range stops there: the zeros past
// the range are not read as breathing or as its absence.
TEST(RespirationSearch, RunsEndAtTheRangeAndThePagesHeld) {
    auto x = Breathing(8);
    Reduce(x, 3 * kEpoch + 700, 300, 0.0);  // to the end of epoch 3 = end of range
    TTracePages pages(x, std::vector<std::uint8_t>(8, 2), 4, kEpoch, 4);
    TRespirationSearch search;
    TREvent ev;
    ASSERT_TRUE(search.Run(pages, Settings(8, 4), ev));
    ASSERT_EQ(ev.ApneaCount, 1);
    EXPECT_EQ(ev.Apneas[0].Segment, 3);
    EXPECT_LE(ev.Apneas[0].EndMs, 10000);
    EXPECT_GE(ev.Apneas[0].StartMs, 7000 - 300);
}

TEST(RespirationSearch, NoNremsFindsNothing) {
    auto x = Breathing(4);
    Reduce(x, 1 * kEpoch + 200, 400, 0.0);
    TTracePages pages(x, std::vector<std::uint8_t>(4, 1), 4, kEpoch, 4);
    TRespirationSearch search;
    TREvent ev;
    ASSERT_TRUE(search.Run(pages, Settings(4, 4), ev));
    EXPECT_DOUBLE_EQ(ev.Baseline, -0.5);
    EXPECT_EQ(ev.NREMSSegments, 0);
    EXPECT_EQ(ev.ApneaCount, 0);
    EXPECT_EQ(ev.HypopneaCount, 0);
    EXPECT_TRUE(std::isnan(ev.ApneaReference));
}

TEST(RespirationSearch, UnusableSettingsAreRefused) {
    TTracePages pages(Breathing(1), {2}, 4, kEpoch, 1);
    TRespirationSearch search;
    TREvent ev;
    auto s = Settings(1, 1);
    s.Rate = 0;
    EXPECT_FALSE(search.Run(pages, s, ev));
    s = Settings(0, 0);
    EXPECT_FALSE(search.Run(pages, s, ev));
}

}  // namespace
}  // namespace korvalin
