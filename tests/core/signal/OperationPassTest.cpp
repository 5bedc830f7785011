// One-pass work that must give exactly what the step-by-step routines give:
// a difference followed by a running sum in an operation list, and the
// automatic scorer's measures of absolute values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "scoring/AutoScorer.h"
#include "signal/ChannelOperations.h"

using namespace korvalin;

namespace {

// Builds a channel whose 16-bit history holds a copy of the given samples; every other field keeps
// its default.
TADChannelConfig WithSamples(const std::vector<std::int16_t>& x) {
    TADChannelConfig c;
    c.History16 = x;
    return c;
}

}  // namespace

// Runs a difference followed by a running sum through ExecuteOperationList and compares the result
// with Difference and then MovingSum applied to a second copy of the same samples. The cases
// include lag 0, a negative lag, window 0, ranges that start after they end, an empty range (7, 2,
// 3, 3), an end of 501 and ranges reaching the last of the 5000 samples. Both paths must agree on
// every one of these inputs as well.
TEST(OperationPass, DifferenceThenRunningSumEqualsTheTwoOperations) {
    std::mt19937 random(29);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    std::uniform_int_distribution<int> small(-40, 40);
    struct TCase {
        std::int32_t Lag, Window, Start, End;
    };
    const TCase cases[] = {
        {1, 4, 0, 500},   {1, 4, 37, 480},  {2, 3, 1, 500},  {3, 1, 0, 500},   {5, 63, 10, 400},
        {63, 7, 0, 500},  {64, 4, 0, 500},  {1, 64, 0, 500}, {1, 4, 0, 4},     {1, 4, 10, 12},
        {7, 2, 3, 3},     {1, 4, 0, 501},   {0, 4, 0, 500},  {1, 0, 0, 500},   {-1, 4, 0, 500},
        {1, 4, 400, 300}, {10, 10, 5, 500},
        // ranges of several thousand samples
        {1, 4, 20, 4990}, {3, 5, 100, 5000}, {63, 63, 0, 3000}, {2, 9, 1023, 2049},
    };
    // Pass 0 draws samples in -40 .. 40 and pass 1 draws full-scale 16-bit samples, so the two
    // paths must also agree when the running sums grow large. The generator is shared and seeded
    // with 29, so every run sees the same samples in the same order.
    for (int extreme = 0; extreme < 2; ++extreme)
        for (const TCase& c : cases) {
            std::vector<std::int16_t> x(5000);
            for (auto& v : x) v = static_cast<std::int16_t>(extreme ? sample(random) : small(random));
            TADChannelConfig listed = WithSamples(x), stepwise = WithSamples(x);
            TChOperation difference, sum;
            difference.Type = coDerivative;
            difference.Value = c.Lag;
            sum.Type = coIntegral;
            // The stepwise MovingSum gets the plain c.Window, so the list must drop the fraction.
            // For example, 4.7 acts as 4 and 0.7 acts as 0.
            sum.Value = c.Window + 0.7;  // truncated
            listed.Operations = {difference, sum};
            listed.OperationCount = 2;
            // The operation list works on a vector of channels addressed by index, so it reads its
            // result from channels[0] and not from listed, which it copied.
            std::vector<TADChannelConfig> channels{listed};
            ExecuteOperationList(channels, 0, c.Start, c.End);
            Difference(stepwise, kSelectHistory16, c.Start, c.End, c.Lag);
            MovingSum(stepwise, kSelectHistory16, c.Start, c.End, c.Window);
            // The whole history is compared, so samples outside Start .. End must come out the
            // same from both paths too.
            ASSERT_EQ(channels[0].History16, stepwise.History16)
                << "lag " << c.Lag << " window " << c.Window << " range " << c.Start << ".." << c.End
                << (extreme ? " full-scale samples" : "");
        }
}

// MeasureAbsoluteEpoch on the raw samples must give exactly what MeasureEpoch gives on samples
// already turned into absolute values. The per-part arrays are sized at two entries per second of
// the epoch.
TEST(OperationPass, MeasuresOfAbsoluteValuesEqualThoseOfTheAbsoluteSamples) {
    std::mt19937 random(31);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    for (std::int32_t rate : {1, 2, 3, 5, 7, 128, 129}) {
        for (std::int32_t seconds : {1, 4, 10}) {
            const std::int32_t n = rate * seconds;
            std::vector<std::int16_t> x(static_cast<std::size_t>(n)), a(x.size());
            for (std::size_t i = 0; i < x.size(); ++i) {
                // Every eleventh sample is -32768, whose absolute value does not fit in 16 bits.
                // The reference clamps it to 32767, so the one-pass routine must treat it as 32767
                // too.
                x[i] = static_cast<std::int16_t>(i % 11 == 0 ? -32768 : sample(random));
                a[i] = static_cast<std::int16_t>(std::min(std::abs(static_cast<int>(x[i])), 32767));
            }
            const auto m = static_cast<std::size_t>(2 * seconds);
            std::vector<float> means1(m), maxima1(m), means2(m), maxima2(m);
            // The two sets of outputs start from different values (-1 and -2), so equality cannot
            // come from both calls leaving their outputs untouched.
            float mean1 = -1, max1 = -1, min1 = -1, mean2 = -2, max2 = -2, min2 = -2;
            TAutoScorer::MeasureAbsoluteEpoch(x.data(), rate, seconds, means1.data(), maxima1.data(), mean1, max1, min1);
            TAutoScorer::MeasureEpoch(a.data(), rate, seconds, means2.data(), maxima2.data(), mean2, max2, min2);
            // The float vectors are compared exactly, so each mean and maximum must agree to the
            // last bit.
            EXPECT_EQ(means1, means2) << rate << " Hz, " << seconds << " s";
            EXPECT_EQ(maxima1, maxima2) << rate << " Hz, " << seconds << " s";
            EXPECT_EQ(mean1, mean2);
            EXPECT_EQ(max1, max2);
            EXPECT_EQ(min1, min2);
        }
    }
}
