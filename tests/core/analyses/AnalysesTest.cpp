// The review analyses' numerics against figures that reference_values.py
// computes with numpy from the same test signal, and hand-worked figures.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "analyses/CorrelationPairs.h"
#include "analyses/EpochAnalysis.h"
#include "analyses/EpochMeasurements.h"
#include "analyses/Fractal.h"
#include "analyses/MicroSegmentStats.h"
#include "recording/TypeNameTable.h"

using namespace korvalin;

namespace {

// The test signal of reference_values.py.
std::vector<std::int16_t> Signal(int n, double a, double f1, double f2, int mod) {
    // Each sample is a sine of amplitude a at f1 cycles per 128 samples, plus a quarter-amplitude
    // sine at f2, plus an offset from the index of (i * 7919) % mod - mod / 2. The division is
    // integer, so mod 101 gives offsets from -50 to 50. The sum is truncated toward zero before
    // the cast, and every figure compared below depends on that exact rounding.
    std::vector<std::int16_t> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(
            std::trunc(a * std::sin(2 * M_PI * f1 * i / 128.0) + 0.25 * a * std::sin(2 * M_PI * f2 * i / 128.0) +
                       static_cast<double>((static_cast<long>(i) * 7919) % mod) - mod / 2));
    return v;
}

// Widens the 16-bit samples through the iterator-range constructor; every 16-bit value is exact in
// float.
std::vector<float> Floats(const std::vector<std::int16_t>& v) { return {v.begin(), v.end()}; }

TEST(Fractal, SevcikHandFigures) {
    const double a[] = {0, 1}, b[] = {0, 1, 2};
    // The expected figures carry four decimals, hence the tolerance of half a unit in the last
    // place.
    EXPECT_NEAR(ComputeSevcikDimension(a, 2), 1.1610, 5e-5);
    EXPECT_NEAR(ComputeSevcikDimension(b, 3), 1.1326, 5e-5);
    // Scaled and shifted samples give the same dimension.
    const float c[] = {3, 7, -2, 5, 5, 1}, d[] = {16, 24, 6, 20, 20, 12};
    // d is 2c + 10, element by element: 3 -> 16, 7 -> 24, -2 -> 6, 5 -> 20, 1 -> 12. Equal results
    // within 1e-12 show that the dimension ignores both the scale and the offset.
    EXPECT_NEAR(ComputeSevcikDimension(c, 6), ComputeSevcikDimension(d, 6), 1e-12);
}

TEST(Fractal, SevcikRampTendsToOne) {
    // Starting at 2.0 only asks the first ramp to lie below 2. After that, each longer ramp must
    // give a strictly smaller dimension that stays above 1.
    double previous = 2.0;
    for (int n : {10, 100, 1000, 10000}) {
        std::vector<double> ramp(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) ramp[static_cast<std::size_t>(i)] = i;
        const double d = ComputeSevcikDimension(ramp.data(), n);
        EXPECT_LT(d, previous);
        EXPECT_GT(d, 1.0);
        previous = d;
    }
    EXPECT_LT(previous, 1.04);
}

TEST(Fractal, UndefinedIsNaN) {
    const double flat[] = {4, 4, 4, 4};
    const double one[] = {1};
    // A constant series and a single sample both have no dimension; the result is NaN rather than
    // a number.
    EXPECT_TRUE(std::isnan(ComputeSevcikDimension(flat, 4)));
    EXPECT_TRUE(std::isnan(ComputeSevcikDimension(one, 1)));
    THiguchi h;
    std::vector<double> zeros(100, 0.0);
    // An all-zero series has no length to fit, so Higuchi's dimension is NaN too.
    h.Compute(zeros.data(), 100, 16);
    EXPECT_TRUE(std::isnan(h.Dimension));
    // Too short for two scales with complete sub-series: N = 5 has only k = 2.
    const double shortSeries[] = {1, 3, 2, 5, 4};
    h.Compute(shortSeries, 5, 16);
    // Lengths holds one entry per scale kept; with a single entry no slope can be fitted.
    EXPECT_EQ(h.Lengths.size(), 1u);
    EXPECT_TRUE(std::isnan(h.Dimension));
}

TEST(Fractal, HiguchiRampNoiseAndScales) {
    std::vector<double> ramp(20);
    for (int i = 0; i < 20; ++i) ramp[static_cast<std::size_t>(i)] = i;
    THiguchi h;
    // A THiguchi that has never computed reports a dimension of 0.
    EXPECT_EQ(h.Dimension, 0.0);
    h.Compute(ramp.data(), 20, 4);
    // A straight line has dimension 1 at every scale, so the fit is exact to 1e-9.
    EXPECT_NEAR(h.Dimension, 1.0, 1e-9);
    std::vector<double> parabola(200);
    for (int i = 0; i < 200; ++i) parabola[static_cast<std::size_t>(i)] = 0.01 * i * i;
    h.Compute(parabola.data(), 200, 8);
    EXPECT_NEAR(h.Dimension, 1.0, 1e-6);

    // The fixed seed makes the noise, and so the mean below, the same on every run.
    std::mt19937 gen(11);
    std::normal_distribution<double> normal;
    double sum = 0;
    for (int run = 0; run < 20; ++run) {
        std::vector<double> noise(1280);
        for (double& v : noise) v = normal(gen);
        h.Compute(noise.data(), 1280, 16);
        // LogInverseK[0] being log(1/2) means the first scale kept is k = 2, so the 15 entries
        // cover k = 2 to 16.
        EXPECT_EQ(h.Lengths.size(), 15u);
        EXPECT_NEAR(h.LogInverseK[0], std::log(0.5), 1e-15);
        sum += h.Dimension;
    }
    EXPECT_NEAR(sum / 20, 2.0, 0.03);  // numpy: 1.9994 over 20 runs
}

TEST(EpochMeasurements, AgainstNumpy) {
    const auto x = Floats(Signal(1280, 300, 3.7, 17, 101));
    std::vector<float> dev;
    const TEpochMeasurements m = MeasureEpoch(x.data(), 1280, 128, 10, 0.5, &dev);
    EXPECT_EQ(m.Maximum, 412.0);
    EXPECT_EQ(m.Minimum, -421.0);
    // The difference is 412 - (-421) = 833.
    EXPECT_EQ(m.Difference, 833.0);
    EXPECT_EQ(m.MaxPos, 702);
    EXPECT_EQ(m.MinPos, 510);
    // MinToMax is MaxPos - MinPos: 702 - 510 = 192 samples.
    EXPECT_EQ(m.MinToMax, 192);
    EXPECT_NEAR(m.MaxMs, 5488.663017982799, 1e-9);
    // 0.00546875 * 1280 = 7, so the samples sum to 7.
    EXPECT_NEAR(m.Mean, 0.00546875, 1e-12);
    EXPECT_NEAR(m.MAmp, 194.33518188476563, 1e-3);  // summed in single precision
    EXPECT_NEAR(m.AmpSD, 103.3008178717888, 1e-3);
    EXPECT_NEAR(m.FD, 1.660971403506669, 1e-6);
    EXPECT_NEAR(m.HFD, 1.3079060787545118, 1e-9);
    // dev receives one value per sample.
    EXPECT_EQ(dev.size(), 1280u);
    const auto cells = MeasurementCells(m);
    // Cells are formatted per row: the maximum as an integer, MaxMs with two decimals, the mean in
    // a field of width 7 with two decimals, and FD and HFD in width 7 with four decimals.
    EXPECT_EQ(cells[3], "412");
    EXPECT_EQ(cells[9], "5488.66");
    EXPECT_EQ(cells[12], "");  // marker rows stay empty
    EXPECT_EQ(cells[15], "   0.01");
    EXPECT_EQ(cells[19], " 1.6610");
    EXPECT_EQ(cells[20], " 1.3079");
    // The title table's HFD entry sits one index past the HFD cell (20).
    EXPECT_EQ(std::string(kMeasurementRowTitles[21]), "HFD");
}

TEST(EpochMeasurements, EdgesAndFlatEpoch) {
    std::vector<float> x(1280, 0.0f);
    x[5] = 9;
    x[1279] = 9;
    TEpochMeasurements m = MeasureEpoch(x.data(), 1280, 128, 10, 1, nullptr);
    // With 9 at both sample 5 and sample 1279, the earlier position wins.
    EXPECT_EQ(m.MaxPos, 5);  // the first of equal maxima
    x[5] = 0;
    m = MeasureEpoch(x.data(), 1280, 128, 10, 1, nullptr);
    EXPECT_EQ(MeasurementCells(m)[9], "10000.00");
    std::vector<float> flat(640, 3.0f);
    m = MeasureEpoch(flat.data(), 640, 64, 10, 1, nullptr);
    EXPECT_TRUE(std::isnan(m.FD));
    EXPECT_TRUE(std::isnan(m.HFD));
    // Undefined dimensions print as empty cells rather than as "nan".
    EXPECT_EQ(MeasurementCells(m)[19], "");
    EXPECT_EQ(MeasurementCells(m)[20], "");
    const float one = 2.0f;
    m = MeasureEpoch(&one, 1, 1, 1, 1, nullptr);
    EXPECT_EQ(MeasurementCells(m)[9], "");
    // A null pointer with zero samples is accepted and leaves the mean at 0.
    m = MeasureEpoch(nullptr, 0, 0, 10, 1, nullptr);
    EXPECT_EQ(m.Mean, 0.0);
}

// N samples split into M microsegments, the statistics numpy gives for them, and the number of
// active segments.
struct TMicroCase {
    int N, M;
    double MeanOfMean, SDOfMean, MaxOfMean, MinOfMean, MeanOfMax, SDOfMax, MeanOfMin, SD0;
    int Active;
};

TEST(MicroSegments, AgainstNumpy) {
    const TMicroCase cases[] = {
        {1280, 2, 239.45234375, 12.439555077155212, 248.2484375, 230.65625, 1605.5, 45.96194077712559, 0.0, 199.45311918528287, 0},
        {1280, 5, 239.45234375, 102.90747767972132, 423.5, 191.171875, 654.4, 549.8784411122152, 0.2, 104.05892820520344, 0},
        {1280, 10, 239.45234375, 99.52265325208771, 469.359375, 186.296875, 640.4, 508.98159757172624, 1.1, 104.20225166458019, 1},
        {1290, 20, 239.43515625, 147.43369150957744, 753.5625, 184.78125, 510.4, 374.8973754312814, 4.2, 107.44688494934351, 2},
        {1280, 40, 239.45234375, 156.87793215213264, 821.1875, 175.71875, 479.525, 329.2220034628648, 13.3, 93.45992219369549, 3},
    };
    for (const TMicroCase& c : cases) {
        SCOPED_TRACE(c.M);
        auto y = Signal(c.N, 300, 3.7, 17, 101);
        // Quadrupling samples 600 to 699 makes a burst, which is what gives the nonzero active
        // counts. 4 times the signal's peak of 425 still fits in 16 bits.
        for (int i = 600; i < 700; ++i) y[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(y[static_cast<std::size_t>(i)] * 4);
        const auto r = RectifyMicroSegmentSamples(y.data(), c.N);
        TMicroSegment s;
        ASSERT_TRUE(ComputeMicroSegmentStatistics(r.data(), c.N, c.M, s));
        // Mean holds one entry per microsegment.
        ASSERT_EQ(s.Mean.size(), static_cast<std::size_t>(c.M));
        EXPECT_NEAR(s.MeanOfMean, c.MeanOfMean, 1e-9);
        EXPECT_NEAR(s.SDOfMean, c.SDOfMean, 1e-9);
        EXPECT_NEAR(s.MaxOfMean, c.MaxOfMean, 1e-9);
        EXPECT_NEAR(s.MinOfMean, c.MinOfMean, 1e-9);
        EXPECT_NEAR(s.MeanOfMax, c.MeanOfMax, 1e-9);
        EXPECT_NEAR(s.SDOfMax, c.SDOfMax, 1e-9);
        EXPECT_NEAR(s.MeanOfMin, c.MeanOfMin, 1e-9);
        EXPECT_NEAR(s.SD[0], c.SD0, 1e-9);
        EXPECT_EQ(s.ActiveCount, c.Active);
    }
}

TEST(MicroSegments, RectificationAndRefusedCounts) {
    // Mean 10.2: 12 -> |trunc(12 - 10.7)| = 1, 9 -> |trunc(9 - 10.7)| = 1.
    const std::int16_t x[] = {12, 9, 10, 10, 10};
    const auto r = RectifyMicroSegmentSamples(x, 5);
    EXPECT_EQ(r[0], 1);
    EXPECT_EQ(r[1], 1);
    EXPECT_EQ(r[2], 0);
    TMicroSegment s;
    // Zero microsegments and more microsegments (6) than samples (5) are both refused, and
    // ActiveCount stays 0.
    EXPECT_FALSE(ComputeMicroSegmentStatistics(r.data(), 5, 0, s));
    EXPECT_FALSE(ComputeMicroSegmentStatistics(r.data(), 5, 6, s));
    EXPECT_EQ(s.ActiveCount, 0);
    EXPECT_TRUE(ComputeMicroSegmentStatistics(r.data(), 5, 5, s));  // one sample each: SD 0
    EXPECT_EQ(s.SD[0], 0.0);
}

TEST(CorrelationPairs, HandFiguresOrderAndSkips) {
    const std::int16_t a[] = {1, 2, 3, 4}, b[] = {1, 3, 2, 4}, flat[] = {5, 5, 5, 5};
    const float bf[] = {1, 3, 2, 4};
    TCorrelationPairs p;
    p.SetChannelNum(5);
    // Five channels give 5 * 4 / 2 = 10 pairs, and each stays Empty until Compute.
    EXPECT_EQ(p.PairCount, 10);
    for (const TCorrelation& c : p.Results) EXPECT_EQ(c.State, TPairState::Empty);
    p.Channels[0] = {1, 128, a, {}};
    p.Channels[1] = {1, 128, b, {}};
    p.Channels[2] = {1, 256, b, {}};   // another rate
    p.Channels[3] = {1, 128, flat, {}};
    p.Channels[4] = {1, 128, {}, bf};  // stored as floats
    p.InitPairs();
    p.Compute();
    // Pairs run in lexicographic order of (first, second) with first < second.
    const int order[][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(p.Results[static_cast<std::size_t>(k)].Channel1, order[k][0]);
        EXPECT_EQ(p.Results[static_cast<std::size_t>(k)].Channel2, order[k][1]);
    }
    const TCorrelation& r01 = p.Results[0];
    EXPECT_EQ(r01.State, TPairState::Computed);
    // Both series have mean 2.5 and deviations (-1.5, -0.5, 0.5, 1.5) and (-1.5, 0.5, -0.5, 1.5).
    // Their cross sum is 4 and each sum of squares is 5, so r = 0.8.
    EXPECT_NEAR(r01.R, 0.8, 1e-12);
    // The expected figures fit t = r sqrt(n - 2) / sqrt(1 - r^2) = 0.8 * 1.4142 / 0.6 = 1.8856,
    // and z = 0.5 ln(1.8 / 0.2) = 1.0986.
    EXPECT_NEAR(r01.T, 1.8856, 5e-5);
    EXPECT_NEAR(r01.Z, 1.0986, 5e-5);
    EXPECT_EQ(p.Results[1].State, TPairState::Skipped);    // 128 against 256 per second
    EXPECT_EQ(p.Results[2].State, TPairState::Undefined);  // constant channel
    EXPECT_EQ(p.Results[3].State, TPairState::Computed);   // 16-bit against floats
    EXPECT_NEAR(p.Results[3].R, 0.8, 1e-12);
    EXPECT_EQ(p.Results[6].State, TPairState::Computed);   // the same samples: r = 1
    EXPECT_EQ(p.Results[6].R, 1.0);
    // When r is 1, 1 - r^2 is zero and neither t nor z exists, so HasTZ is false.
    EXPECT_FALSE(p.Results[6].HasTZ());
}

TEST(CorrelationPairs, AgainstNumpyAndSampleLimit) {
    const auto x = Signal(1280, 300, 3.7, 17, 101);
    const auto y = Signal(1280, 200, 3.7, 11, 37);
    TCorrelationPairs p;
    p.SetChannelNum(2);
    p.Channels[0] = {1, 128, x, {}};
    p.Channels[1] = {1, 128, y, {}};
    p.InitPairs();
    p.Compute();
    // Without a limit, every one of the 1280 samples is used.
    EXPECT_EQ(p.Results[0].SampleCount, 1280);
    EXPECT_NEAR(p.Results[0].R, 0.9302704978137285, 1e-12);
    EXPECT_NEAR(p.Results[0].T, 90.64780790758536, 1e-8);
    EXPECT_NEAR(p.Results[0].Z, 1.6603959621699442, 1e-10);
    // A sample limit of 100 takes effect on the next Compute.
    p.SampleCount = 100;
    p.Compute();
    EXPECT_EQ(p.Results[0].SampleCount, 100);
}

// The correlation window takes 1,280 samples from the start of the epoch
// shown, whatever the rate: two epochs at 64 per second, one at 128, half
// of one at 256; never past the scoring range (end slot). Figures from
// reference_values.py.
TEST(EpochCorrelation, TwelveHundredEightySamplesFromTheEpochStart) {
    TFileConfig f;
    f.SetADNumber(6);
    const std::int32_t rates[] = {64, 64, 128, 128, 256, 256};
    for (std::size_t c = 0; c < 6; ++c) {
        SetChannelType(f.ADChannels[c], ctEEG).Rate = rates[c];
        // Three epochs of 10 s in the buffers.
        f.ADChannels[c].History16 = c % 2 == 0 ? Signal(30 * rates[c], 300, 3.7, 17, 101) : Signal(30 * rates[c], 200, 3.7, 11, 37);
    }
    const struct {
        // Among 15 pairs, channel 0 heads indices 0 to 4, channel 1 indices 5 to 8, channel 2
        // indices 9 to 11, channel 3 indices 12 and 13, and channel 4 index 14. So (0,1) is 0,
        // (2,3) is 9 and (4,5) is 14.
        std::size_t Pair;  // (0,1), (2,3), (4,5)
        std::int32_t EndSlot;
        std::int32_t Samples;
        double R, T, Z;
    } cases[] = {
        {0, 3, 1280, 0.9303480198036961, 90.70397571279341, 1.6609722281455908},
        {0, 2, 640, 0.9296419721984679, 63.72808459355074, 1.655746434345002},
        {9, 3, 1280, 0.9306287271403506, 90.90811814695898, 1.6630640740644118},
        {9, 2, 1280, 0.9306287271403506, 90.90811814695898, 1.6630640740644118},
        {14, 3, 1280, 0.9296186411548416, 90.17905583891324, 1.6555746140739829},
        {14, 2, 1280, 0.9296186411548416, 90.17905583891324, 1.6555746140739829},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pair " << c.Pair << ", end slot " << c.EndSlot);
        TCorrelationPairs pairs;
        TEpochAnalysis::Correlate(f, 1, 10, c.EndSlot, pairs);
        ASSERT_EQ(pairs.PairCount, 15);
        const TCorrelation& p = pairs.Results[c.Pair];
        EXPECT_EQ(p.Channel1 + 1, p.Channel2);
        EXPECT_EQ(p.State, TPairState::Computed);
        EXPECT_EQ(p.SampleCount, c.Samples);
        EXPECT_NEAR(p.R, c.R, 1e-12);
        EXPECT_NEAR(p.T, c.T, 1e-8);
        EXPECT_NEAR(p.Z, c.Z, 1e-10);
        // Pair 1 is (0,2), which puts 64 per second against 128.
        EXPECT_EQ(pairs.Results[1].State, TPairState::Skipped);  // 64 against 128 per second
    }
    // Nothing of the range left from the slot: no samples, no r.
    TCorrelationPairs pairs;
    // An end slot equal to the start slot leaves no samples to correlate.
    TEpochAnalysis::Correlate(f, 1, 10, 1, pairs);
    EXPECT_EQ(pairs.Results[0].State, TPairState::Skipped);
    // The end slot of the range from the slot of an epoch.
    EXPECT_EQ(TEpochAnalysis::RangeEndSlot(130, 250, 300, 360), 180);
    EXPECT_EQ(TEpochAnalysis::RangeEndSlot(130, 250, 1000, 360), 360);
    EXPECT_EQ(TEpochAnalysis::RangeEndSlot(130, 250, 100, 360), 0);
}

}  // namespace
