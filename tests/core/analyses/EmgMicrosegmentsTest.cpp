/*
 * Checks the EMG microsegment analysis against reference values computed with numpy and against
 * small hand-worked cases. Each test calls the analysis in the order it needs: Prepare with the
 * records, the microsegment count, the per-epoch state codes and the epoch length, then one
 * AddEpoch per epoch, then Finish. Only after that are the per-state records and counts read.
 */
#include "analyses/EmgMicrosegments.h"

#include <gtest/gtest.h>

#include "AnalysesFixture.h"

namespace korvalin {
namespace {

// The test channel of make_reference.py: small values with full-range
// bursts, -32768 among them.
std::int16_t Sample(std::int64_t e, std::int64_t j) {
    // The value depends only on the epoch and sample index, so the numpy reference can rebuild the
    // same channel. For the non-negative indexes used here, h stays within 0..65535.
    const std::int64_t h = (e * 7919 + j * 104729 + (e * j) % 977) % 65536;
    // Where the condition holds, h - 32768 spans the full int16 range, reaching -32768 when h is
    // 0. Elsewhere the samples stay within -1000..1000.
    if ((e * 31 + j / 37) % 17 == 0) return static_cast<std::int16_t>(h - 32768);
    return static_cast<std::int16_t>(h % 2001 - 1000);
}

// RunAll gives epoch e the code at index e % 12. Codes 0 and 4 sit at positions 6 and 7, which are
// the epochs a later test calls unscored and undefined.
const std::uint8_t kCodes[] = {1, 2, 3, 7, 8, 9, 0, 4, 2, 2, 1, 3};

void RunAll(TEmgMicrosegments& a, TEmgMicrosegments::TRecords& r, std::int32_t epochs, std::int32_t n, std::int32_t ms) {
    std::vector<std::uint8_t> states;
    for (std::int32_t e = 0; e < epochs; ++e) states.push_back(kCodes[e % 12]);
    a.Prepare(r, ms, states, n);
    std::vector<std::int16_t> x(static_cast<std::size_t>(n));
    for (std::int32_t e = 0; e < epochs; ++e) {
        for (std::int32_t j = 0; j < n; ++j) x[j] = Sample(e, j);
        a.AddEpoch(r, e, std::span<const std::int16_t>(x));
    }
    a.Finish(r);
}

// Per state against numpy, including counts that do not divide the epoch
// (1000 / 7, 500 / 3): each epoch's microsegments start at the epoch's
// own start.
TEST(EmgMicrosegments, StatesMatchNumpy) {
    const auto rows = test::ReadAnalysesFixture("microsegments.txt", "ms");
    ASSERT_EQ(rows.size(), 12u);
    for (const auto& row : rows) {
        const auto epochs = static_cast<std::int32_t>(row[0]);
        const auto n = static_cast<std::int32_t>(row[1]);
        const auto ms = static_cast<std::int32_t>(row[2]);
        const int state = static_cast<int>(row[3]);
        SCOPED_TRACE(std::to_string(epochs) + " epochs of " + std::to_string(n) + ", MS " + std::to_string(ms) +
                     ", state " + std::to_string(state));
        TEmgMicrosegments a;
        TEmgMicrosegments::TRecords r;
        RunAll(a, r, epochs, n, ms);
        // States 1, 2 and 3 map to consecutive records starting at kWake.
        const TMicroSegment& s = r[TEmgMicrosegments::kWake + state - 1];
        EXPECT_EQ(static_cast<double>(s.Mean.size()), row[4]);
        EXPECT_NEAR(s.MeanOfMean, row[5], 1e-9 * row[5]);
        EXPECT_NEAR(s.SDOfMean, row[6], 1e-9 * row[6]);
        EXPECT_NEAR(s.MaxOfMean, row[7], 1e-9);
        EXPECT_NEAR(s.MinOfMean, row[8], 1e-9);
        EXPECT_NEAR(s.Threshold, row[9], 1e-9 * row[9]);
        EXPECT_EQ(s.ActiveCount, static_cast<std::int32_t>(row[10]));
        EXPECT_NEAR(s.ActivePercent, row[11], 1e-12);
        EXPECT_TRUE(a.Computed());
    }
}

TEST(EmgMicrosegments, CountsMinutesAndTheAllRecord) {
    TEmgMicrosegments a;
    TEmgMicrosegments::TRecords r;
    RunAll(a, r, 12, 1280, 20);
    // Splitting 1280 samples into 20 microsegments gives 64 samples each. With 40 microsegments
    // below, each holds 32.
    EXPECT_EQ(a.MicroSegmentSamples(), 64);
    EXPECT_EQ(a.StateSegments(), (std::array<std::int32_t, 3>{3, 4, 3}));
    // Each state's epoch count is multiplied by 20 microsegments: 3, 4 and 3 epochs give 60, 80
    // and 60.
    EXPECT_EQ(a.StateMicroSegments(), (std::array<std::int32_t, 3>{60, 80, 60}));
    // This state has four of the ten scored epochs. Four epochs are 4/6 minute, so each epoch is
    // 10 s, and four of ten make 40 percent.
    EXPECT_DOUBLE_EQ(a.StateMinutes()[1], 4.0 / 6);
    EXPECT_DOUBLE_EQ(a.StatePercent()[1], 40.0);
    // Unscored and undefined epochs (6 and 7) enter the all-epochs record.
    EXPECT_EQ(r[TEmgMicrosegments::kAll].Mean.size(), 240u);
    EXPECT_GT(r[TEmgMicrosegments::kAll].Mean[6 * 20 + 3], 0.0);
    // A microsegment holding -32768 rectifies to 32768 (epoch 0: the burst
    // covers j / 37 == 0, i.e. the first 37 samples).
    double maxAll = 0;
    for (double v : r[TEmgMicrosegments::kAll].Max) maxAll = std::max(maxAll, v);
    EXPECT_LE(maxAll, 32768.0);
    // ShowSegment copies epoch 6's microsegments into the current record.
    a.ShowSegment(r, 6);
    // Record 1 lays its means out epoch by epoch, so epoch 6's slice starts at 120.
    for (int q = 0; q < 20; ++q) EXPECT_EQ(r[0].Mean[q], r[1].Mean[6 * 20 + q]);
    EXPECT_GE(r[0].MaxOfMean, r[0].MeanOfMean);
    TEmgMicrosegments b;
    TEmgMicrosegments::TRecords r2;
    RunAll(b, r2, 12, 1280, 40);
    EXPECT_EQ(b.MicroSegmentSamples(), 32);
}

TEST(EmgMicrosegments, FullScaleNegativeRectifiesTo32768) {
    TEmgMicrosegments a;
    TEmgMicrosegments::TRecords r;
    const std::vector<std::uint8_t> states = {1};
    a.Prepare(r, 2, states, 4);
    // There are two microsegments of two samples each. {-32768, -32768} rectifies to a mean and
    // max of 32768, and {5, -7} to 5 and 7, giving mean 6 and min 5.
    const std::vector<std::int16_t> x = {-32768, -32768, 5, -7};
    a.AddEpoch(r, 0, std::span<const std::int16_t>(x));
    a.Finish(r);
    EXPECT_EQ(r[TEmgMicrosegments::kAll].Mean[0], 32768.0);
    EXPECT_EQ(r[TEmgMicrosegments::kAll].Max[0], 32768.0);
    EXPECT_EQ(r[TEmgMicrosegments::kAll].Mean[1], 6.0);
    EXPECT_EQ(r[TEmgMicrosegments::kAll].Min[1], 5.0);
}

// No REM epochs: n = 0, and every summary value of that state is 0 (no
// 0/0); no scored epoch at all: every percent 0. Equal means: SD 0, none active.
TEST(EmgMicrosegments, EmptyAndConstantStates) {
    TEmgMicrosegments a;
    TEmgMicrosegments::TRecords r;
    const std::vector<std::uint8_t> states = {1, 1, 0, 4};
    a.Prepare(r, 5, states, 10);
    // Every sample is -3, so every microsegment mean is 3. The two wake epochs of five
    // microsegments each give 10 entries.
    const std::vector<std::int16_t> x(10, -3);
    for (int e = 0; e < 4; ++e) a.AddEpoch(r, e, std::span<const std::int16_t>(x));
    a.Finish(r);
    const TMicroSegment& rem = r[TEmgMicrosegments::kREMS];
    EXPECT_EQ(rem.Mean.size(), 0u);
    EXPECT_EQ(rem.ActiveCount, 0);
    EXPECT_EQ(rem.ActivePercent, 0.0);
    EXPECT_EQ(rem.MeanOfMean, 0.0);
    const TMicroSegment& wake = r[TEmgMicrosegments::kWake];
    EXPECT_EQ(wake.Mean.size(), 10u);
    EXPECT_EQ(wake.SDOfMean, 0.0);
    // With SD 0 the threshold equals the mean of 3, and the test expects that means merely equal
    // to it are not counted as active.
    EXPECT_EQ(wake.Threshold, 3.0);
    EXPECT_EQ(wake.ActiveCount, 0);
    // Wake is the only scored state among the four epochs, so it takes 100 percent.
    EXPECT_EQ(a.StatePercent()[0], 100.0);

    TEmgMicrosegments b;
    const std::vector<std::uint8_t> none = {0, 4};
    // Prepare on b reuses r. Finish then runs without any AddEpoch, and the test expects all
    // percentages and the total minutes to come out as 0.
    b.Prepare(r, 5, none, 10);
    b.Finish(r);
    EXPECT_EQ(b.StatePercent(), (std::array<double, 3>{0, 0, 0}));
    EXPECT_EQ(b.TotalMinutes(), 0.0);
}

}  // namespace
}  // namespace korvalin
