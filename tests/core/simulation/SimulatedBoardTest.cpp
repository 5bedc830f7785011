// The simulated acquisition board: fill arithmetic of the ring buffer,
// where each input's samples land, the count conversion, determinism,
// the vigilance-state script, the signals per state, faults and logs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "recording/ADChannelConfig.h"
#include "simulation/SimulatedBoard.h"
#include "simulation/SimulatedSleepScript.h"
#include "recording/TypeNameTable.h"

using namespace korvalin;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::int32_t kFiveVolts = 5000000;

// A board on a manual clock whose origin is not 0, with a scan helper.
struct TRig {
    TManualClock Clock;
    TSimulatedBoard Board;
    std::uint16_t* Buffer = nullptr;
    std::int32_t Rate = 0;
    std::int64_t Points = 0;

    explicit TRig(std::uint64_t seed = 1) : Board(Clock, seed) { Clock.Set(5000); }

    // Allocates `points` points and starts at `rate`; returns the driver's result.
    std::int32_t Start(std::int32_t rate, std::int64_t points, int count = kScanEntries) {
        Buffer = Board.AllocateScanBuffer(points);
        TScanList channels{}, types{}, gains{};
        for (int i = 0; i < 64; ++i) channels[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i);
        std::int32_t preTrigger = 0;
        Rate = rate;
        Points = points;
        return Board.StartBackgroundScan(0, channels, types, gains, count, Rate, preTrigger, Points, Buffer, 11);
    }
    struct TStatus {
        std::int16_t Status = -1;
        std::int64_t Count = -2, Index = -2;
    };
    TStatus Poll() {
        TStatus s;
        Board.ScanStatus(0, s.Status, s.Count, s.Index);
        return s;
    }
    // The point of entry `entry` in scan `scan` (still in the ring).
    std::uint16_t At(std::int64_t scan, int entry) const {
        return Buffer[static_cast<std::size_t>((scan * kScanEntries + entry) % Points)];
    }
};

// Physical value of a count on a channel (the inverse of the board's conversion).
double ValueOf(std::uint16_t count, double inLow, double outLow, double slope, std::int32_t range) {
    const double microvolts = (static_cast<double>(count) - 32768.0) * 2.0 * range / 65536.0;
    return inLow + (microvolts - outLow) / slope;
}

// Power of x in the DFT bins [first, last] (plain DFT, one window).
double BandPower(const std::vector<double>& x, int first, int last) {
    const std::size_t n = x.size();
    double mean = 0;
    for (double v : x) mean += v;
    mean /= static_cast<double>(n);
    double power = 0;
    for (int k = first; k <= last; ++k) {
        double re = 0, im = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double a = 2.0 * kPi * k * static_cast<double>(i) / static_cast<double>(n);
            re += (x[i] - mean) * std::cos(a);
            im -= (x[i] - mean) * std::sin(a);
        }
        power += re * re + im * im;
    }
    return power;
}

double Rms(const std::vector<double>& x) {
    double mean = 0, sum = 0;
    for (double v : x) mean += v;
    mean /= static_cast<double>(x.size());
    for (double v : x) sum += (v - mean) * (v - mean);
    return std::sqrt(sum / static_cast<double>(x.size()));
}

}  // namespace

// ---- Fill arithmetic ----

TEST(SimulatedBoard, CountAndIndexFollowTheClock) {
    // scans = floor(ms x rate / 1000); count = 66 x scans; index = (count - 1) mod points.
    struct TCase {
        std::int32_t Rate;
        std::int64_t Points;
        std::int64_t Ms;
        std::int64_t Count, Index;
    };
    const TCase cases[] = {
        {1024, 135168, 0, 0, -1},           {1024, 135168, 1, 66, 65},
        {1024, 135168, 100, 6732, 6731},    {1024, 135168, 999, 67452, 67451},
        {1024, 135168, 1000, 67584, 67583}, {1024, 135168, 2000, 135168, 135167},
        {1024, 135168, 2001, 135234, 65},   {1024, 135168, 3500, 236544, 101375},
        {20000, 2640000, 1, 1320, 1319},    {20000, 2640000, 1999, 2638680, 2638679},
        {20000, 2640000, 2050, 2706000, 65999},
        // A ring that is not a whole number of scans, smaller than a fill.
        {1000, 1000, 1, 66, 65},            {1000, 1000, 15, 990, 989},
        {1000, 1000, 16, 1056, 55},         {1000, 1000, 1234, 81444, 443},
    };
    for (const TCase& c : cases) {
        TRig rig;
        ASSERT_TRUE(rig.Board.ConnectInput(0, 0, ctEEG, 0, 0, 5000, kFiveVolts));
        ASSERT_EQ(rig.Start(c.Rate, c.Points), kBoardNoError);
        // Poll on the way in uneven steps: the result must not depend on them.
        for (std::int64_t t = 0; t < c.Ms; t += 37) {
            rig.Clock.Set(5000 + t);
            rig.Poll();
        }
        rig.Clock.Set(5000 + c.Ms);
        const auto s = rig.Poll();
        EXPECT_EQ(s.Status, kScanRunning);
        EXPECT_EQ(s.Count, c.Count) << c.Rate << " Hz at " << c.Ms << " ms";
        EXPECT_EQ(s.Index, c.Index) << c.Rate << " Hz at " << c.Ms << " ms";
    }
}

TEST(SimulatedBoard, StatusBeforeAnyScanAndAfterStop) {
    TRig rig;
    auto s = rig.Poll();
    EXPECT_EQ(s.Status, 0);
    EXPECT_EQ(s.Count, 0);
    EXPECT_EQ(s.Index, -1);
    ASSERT_EQ(rig.Start(1000, 66000), kBoardNoError);
    rig.Clock.Advance(500);
    EXPECT_EQ(rig.Board.StopBackground(0), kBoardNoError);  // fills up to the stop
    rig.Clock.Advance(500);
    s = rig.Poll();
    EXPECT_EQ(s.Status, 0);
    EXPECT_EQ(s.Count, 500 * 66);
    EXPECT_EQ(s.Index, 500 * 66 - 1);
}

// ---- Where the samples land ----

TEST(SimulatedBoard, EachInputLandsAtItsEntryAndPortsReadTheOutputBits) {
    TRig rig;
    // Inputs 0, 7, 33 and 63 carry constants; the rest are unwired.
    struct TWire {
        int Port;
        double Value;
        std::uint16_t Count;  // 32768 + value x 5000 / 152.587890625 (±5 V: 152.587890625 µV a count)
    };
    const TWire wires[] = {{0, 100.0, 36045}, {7, -25.0, 31949}, {33, 0.5, 32784}, {63, 300.0, 42598}};
    for (const TWire& w : wires) {
        ASSERT_TRUE(rig.Board.ConnectInput(w.Port, w.Port % 4, ctEEG, 0, 0, 5000, kFiveVolts));
        ASSERT_TRUE(rig.Board.SetConstantInput(w.Port, w.Value));
    }
    ASSERT_EQ(rig.Board.ConfigurePort(0, kPortA, kPortOutput), kBoardNoError);
    ASSERT_EQ(rig.Board.ConfigurePort(0, kPortB, kPortOutput), kBoardNoError);
    ASSERT_EQ(rig.Start(1000, 1000 * 66 * 2), kBoardNoError);  // a 2-second ring
    rig.Clock.Advance(1234);
    rig.Board.SetBit(0, kPortA, 3, 1);   // scans from 1234 on carry bit 3
    rig.Board.WritePort(0, kPortB, 255);
    rig.Clock.Advance(2266);             // 3.5 s: the ring has wrapped
    const auto s = rig.Poll();
    ASSERT_EQ(s.Count, 3500 * 66);

    std::vector<std::uint16_t> expected(kScanEntries, kZeroVoltCount);
    for (const TWire& w : wires) expected[static_cast<std::size_t>(w.Port)] = w.Count;
    // The ring holds scans 1500 to 3499; all of them after the output change.
    expected[64] = 8;
    expected[65] = 255;
    for (std::int64_t scan = 1500; scan < 3500; ++scan)
        for (int e = 0; e < kScanEntries; ++e)
            ASSERT_EQ(rig.At(scan, e), expected[static_cast<std::size_t>(e)]) << "scan " << scan << " entry " << e;
}

TEST(SimulatedBoard, OutputChangesTakeEffectAtTheScanOfTheirClockTime) {
    TRig rig;
    ASSERT_EQ(rig.Start(1000, 1000 * 66 * 4), kBoardNoError);
    rig.Board.ConfigurePort(0, kPortA, kPortOutput);
    rig.Clock.Advance(1234);
    rig.Board.SetBit(0, kPortA, 5, 1);
    rig.Clock.Advance(100);
    rig.Board.SetBit(0, kPortA, 5, 0);
    rig.Clock.Advance(666);
    rig.Poll();
    EXPECT_EQ(rig.At(1233, 64), 0);
    EXPECT_EQ(rig.At(1234, 64), 32);
    EXPECT_EQ(rig.At(1333, 64), 32);
    EXPECT_EQ(rig.At(1334, 64), 0);
}

// ---- Conversion ----

TEST(SimulatedBoard, CalibrationAndRangeGiveTheHandComputedCounts) {
    // count = 32768 + (OutLow + (value - InLow) x Slope) / (2 x range / 65536), rounded, saturated.
    struct TCase {
        int Type;
        double InLow, OutLow, Slope;
        std::int32_t Range;
        double Value;
        std::uint16_t Count;
    };
    const TCase cases[] = {
        {ctEEG, 0, 0, 5000, 5000000, 100.0, 36045},            // 32768 + 3276.8
        {ctTMP, 30, 0, 200000.0 / 12.0, 5000000, 37.0, 33533}, // 32768 + 764.587
        {ctEMG, 0, 0, 2000, 1000000, -25.0, 31130},            // 32768 - 1638.4
        {ctBLP, 0, 1000, 400, 2000000, 100.0, 33440},          // 32768 + 41000 / 61.03515625
        {ctEEG, 0, 0, 5000, 1000000, 2000.0, 65535},           // saturates high
        {ctEEG, 0, 0, 5000, 1000000, -2000.0, 0},              // saturates low
        {ctRSP, 0, 0, 2000, 100000, 0.5, 33096},               // 32768 + 327.68
        {ctEEG, 0, 0, 5000, 200000, -0.01, 32760},             // 32768 - 8.192
        {ctPZA, 0, 0, 200, 500000, 12.5, 32932},               // 32768 + 163.84
        {ctACT, 0, 0, 2000, 10000000, 60.0, 33161},            // 32768 + 393.216
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(TSimulatedBoard::CountOf(c.Value, c.InLow, c.OutLow, c.Slope, c.Range), c.Count);
        // The same through a scan: the constant test signal on input 12.
        TRig rig;
        ASSERT_TRUE(rig.Board.ConnectInput(12, 3, c.Type, c.InLow, c.OutLow, c.Slope, c.Range));
        ASSERT_TRUE(rig.Board.SetConstantInput(12, c.Value));
        ASSERT_EQ(rig.Start(10000, 10000 * 66), kBoardNoError);  // interpolated model samples
        rig.Clock.Advance(20);
        ASSERT_EQ(rig.Poll().Count, 200 * 66);
        for (int scan = 0; scan < 200; ++scan) ASSERT_EQ(rig.At(scan, 12), c.Count) << "type " << c.Type << " scan " << scan;
    }
}

TEST(SimulatedBoard, ConnectChannelTakesTheHeadsCalibration) {
    TADChannelConfig channel;
    SetChannelType(channel, ctTMP);  // InLow 30, Slope 200000 / 12, range ±5 V
    channel.ADPort = 40;
    TRig rig;
    ASSERT_TRUE(rig.Board.ConnectChannel(2, channel.Head()));
    ASSERT_TRUE(rig.Board.SetConstantInput(40, 37.0));
    EXPECT_FALSE(rig.Board.SetConstantInput(41, 1.0));  // not wired
    EXPECT_FALSE(rig.Board.ConnectInput(64, 0, ctEEG, 0, 0, 1, kFiveVolts));
    EXPECT_FALSE(rig.Board.ConnectInput(0, 0, 10, 0, 0, 1, kFiveVolts));
    EXPECT_FALSE(rig.Board.ConnectInput(0, 0, ctEEG, 0, 0, 1, 0));
    ASSERT_EQ(rig.Start(1024, 1024 * 66), kBoardNoError);
    EXPECT_FALSE(rig.Board.ConnectInput(1, 0, ctEEG, 0, 0, 1, kFiveVolts));  // not while scanning
    rig.Clock.Advance(10);
    rig.Poll();
    EXPECT_EQ(rig.At(5, 40), 33533);
    EXPECT_EQ(rig.At(5, 41), kZeroVoltCount);
}

TEST(SimulatedBoard, AConstantInputCanChangeWhileTheScanRuns) {
    // A temperature probe put into 37 and then 40 degrees during a calibration scan.
    TADChannelConfig channel;
    SetChannelType(channel, ctTMP);  // InLow 30, OutLow 0, Slope 200000 / 12 µV per degree, range ±5 V
    channel.ADPort = 40;
    TRig rig;
    ASSERT_TRUE(rig.Board.ConnectChannel(2, channel.Head()));
    ASSERT_TRUE(rig.Board.SetConstantInput(40, 37.0));
    ASSERT_EQ(rig.Start(1024, 1024 * 66), kBoardNoError);
    rig.Clock.Advance(10);
    rig.Poll();
    ASSERT_TRUE(rig.Board.SetConstantInput(40, 40.0));
    rig.Clock.Advance(10);
    rig.Poll();
    EXPECT_EQ(rig.At(5, 40), 33533);   // 7 x 16666.67 µV = 764.6 counts over 32768
    EXPECT_EQ(rig.At(15, 40), 33860);  // 10 x 16666.67 µV = 1092.3 counts over 32768
    EXPECT_FALSE(rig.Board.SetConstantInput(41, 1.0));  // still only a wired input
}

TEST(SimulatedBoard, GainListIsCheckedAgainstTheWiredRanges) {
    TRig rig;
    rig.Board.ConnectInput(0, 0, ctEEG, 0, 0, 5000, 5000000);
    rig.Board.ConnectInput(1, 0, ctEMG, 0, 0, 2000, 1000000);
    TScanList channels{}, types{}, gains{};
    gains[0] = GainCode(5000000);
    gains[1] = GainCode(2000000);  // differs from the wiring
    rig.Buffer = rig.Board.AllocateScanBuffer(66000);
    std::int32_t rate = 1000, pre = 5;
    std::int64_t points = 66000;
    ASSERT_EQ(rig.Board.StartBackgroundScan(0, channels, types, gains, 66, rate, pre, points, rig.Buffer, 11), kBoardNoError);
    EXPECT_EQ(pre, 0);
    EXPECT_EQ(rig.Board.GainMismatches(), std::vector<int>{1});
}

// ---- Determinism ----

namespace {
// Ring contents after `ms` of a scan of two subjects with every channel
// type (recorded at `recorded` samples per second, 0: every scan), polled at
// the given steps (cycled), with output changes at 700 and 1400 ms.
std::vector<std::uint16_t> Record(std::uint64_t seed, std::int32_t rate, const std::vector<int>& steps, int ms,
                                  std::int32_t recorded = 0) {
    TRig rig(seed);
    for (int port = 0; port < 20; ++port)
        rig.Board.ConnectInput(port, port / 10, port % 10, port % 10 == ctTMP ? 30 : 0, 0, 2000, kFiveVolts, recorded);
    rig.Board.ConfigurePort(0, kPortA, kPortOutput);
    rig.Start(rate, static_cast<std::int64_t>(rate) * 66 * 4);
    std::size_t step = 0;
    int t = 0;
    bool first = false, second = false;
    while (t < ms) {
        t = std::min(ms, t + steps[step++ % steps.size()]);
        if (!first && t >= 700) {
            rig.Clock.Set(5000 + 700);
            rig.Board.SetBit(0, kPortA, 1, 1);
            first = true;
        }
        if (!second && t >= 1400) {
            rig.Clock.Set(5000 + 1400);
            rig.Board.SetBit(0, kPortA, 1, 0);
            second = true;
        }
        rig.Clock.Set(5000 + t);
        rig.Poll();
    }
    return std::vector<std::uint16_t>(rig.Buffer, rig.Buffer + rig.Points);
}
}  // namespace

TEST(SimulatedBoard, SameSeedAndWiringGiveTheSameSamplesHoweverPolled) {
    // Scan rate and recorded rate: models at every scan (1024 and 10000 a
    // second), at the recorded 128 and 200 Hz.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{1024, 0}, {10000, 0}, {1024, 128}, {10000, 200}};
    for (const auto& [rate, recorded] : cases) {
        const auto even = Record(42, rate, {100}, 2500, recorded);
        const auto uneven = Record(42, rate, {1, 7, 333, 50, 3, 999, 2}, 2500, recorded);
        const auto once = Record(42, rate, {2500}, 2500, recorded);
        EXPECT_TRUE(even == uneven) << rate << " Hz, recorded " << recorded;
        EXPECT_TRUE(even == once) << rate << " Hz, recorded " << recorded;
        const auto other = Record(43, rate, {100}, 2500, recorded);
        std::size_t differ = 0, wired = 0;
        for (std::size_t i = 0; i < even.size(); ++i)
            if (i % kScanEntries < 20) {
                ++wired;
                differ += even[i] != other[i];
            }
        EXPECT_GT(differ, wired / 2) << rate << " Hz, recorded " << recorded;
    }
}

TEST(SimulatedBoard, EachInputsModelRunsNoFasterThanItsOwnRecordedRateNeeds) {
    // Scans per model sample (D) of each input from the scan rate and the
    // rate it is recorded at (0: every scan): the largest divisor of its
    // stride that keeps 64 model samples a second, whatever its subject's
    // other inputs. Subject 1's input, recorded at every scan, has D = 1;
    // each subject's body runs every floor(rate / 128) scans.
    struct TCase {
        std::int32_t Rate;
        std::vector<std::int32_t> Recorded;
        std::vector<int> D;
    };
    const TCase cases[] = {
        {1024, {128, 128}, {8, 8}},      // strides 8: the models at 128 Hz
        {1024, {128, 1024}, {8, 1}},     // an ECG at 1024 Hz needs every scan; the EEG beside it keeps 128 Hz
        {1024, {128, 32}, {8, 16}},      // stride 32: 16, for 64 Hz at least
        {1024, {32, 1}, {16, 16}},       // strides 32 and 1024
        {1024, {0, 128}, {1, 8}},        // an input taken at every scan
        {1024, {100}, {1}},              // 100 Hz is no stride of 1024 scans
        {1024, {2048}, {1}},             // faster than the scan
        {1000, {125}, {8}},
        {10000, {200, 200}, {50, 50}},   // strides 50: 200 Hz
        {10000, {10000}, {1}},           // every recorded sample a model sample, at any rate
        {20000, {2000, 4000}, {10, 5}},  // strides 10 and 5
        {20000, {1}, {250}},             // stride 20000: 250 keeps 80 Hz (320 is no divisor)
        {50, {25}, {1}},                 // below 64 scans a second, every scan
    };
    for (const TCase& c : cases) {
        TRig rig;
        for (std::size_t i = 0; i < c.Recorded.size(); ++i)
            ASSERT_TRUE(rig.Board.ConnectInput(static_cast<int>(i), 0, i % 2 == 0 ? ctEEG : ctEMG, 0, 0, 2000, kFiveVolts,
                                               c.Recorded[i]));
        ASSERT_TRUE(rig.Board.ConnectInput(10, 1, ctEEG, 0, 0, 2000, kFiveVolts, c.Rate));
        ASSERT_EQ(rig.Start(c.Rate, static_cast<std::int64_t>(c.Rate) * 66 * 2), kBoardNoError);
        for (std::size_t i = 0; i < c.D.size(); ++i)
            EXPECT_EQ(rig.Board.InputDecimation(static_cast<int>(i)), c.D[i]) << c.Rate << " scans/s, input " << i;
        EXPECT_EQ(rig.Board.InputDecimation(10), 1) << c.Rate << " scans/s";
        EXPECT_EQ(rig.Board.ModelDecimation(0), std::max(1, c.Rate / 128)) << c.Rate << " scans/s";
        // The scan goes on: a second is rendered whole.
        rig.Clock.Advance(1000);
        EXPECT_EQ(rig.Poll().Count, static_cast<std::int64_t>(c.Rate) * 66);
    }
    // A channel head's rate is its recorded rate; a negative one is refused.
    TRig rig;
    TADChannelConfig channel;
    SetChannelType(channel, ctEEG);
    channel.ADPort = 3;
    channel.Rate = 256;
    ASSERT_TRUE(rig.Board.ConnectChannel(0, channel.Head()));
    EXPECT_FALSE(rig.Board.ConnectInput(4, 0, ctEMG, 0, 0, 2000, kFiveVolts, -128));
    ASSERT_EQ(rig.Start(1024, 1024 * 66 * 2), kBoardNoError);
    EXPECT_EQ(rig.Board.InputDecimation(3), 4);
}

TEST(SimulatedBoard, SmoothSignalsDoNotJumpAtSecondsOrTheRingWrap) {
    TRig rig(9);
    // Temperature at a fine range: 1 count = 6.1 µV = 0.00037 °C.
    rig.Board.ConnectInput(0, 0, ctTMP, 30, 0, 200000.0 / 12.0, 200000);
    rig.Board.ConnectInput(1, 0, ctRSP, 0, 0, 2, 100000);  // breathing in µL: 2 µV a µL, 2000 a mL
    ASSERT_EQ(rig.Start(1000, 1000 * 66 * 2), kBoardNoError);
    std::vector<std::uint16_t> tmp, rsp;
    std::int64_t taken = 0;
    for (int step = 0; step < 50; ++step) {  // 5 s through a 2-s ring, in 100-ms polls
        rig.Clock.Advance(100);
        const auto s = rig.Poll();
        for (; taken < s.Count / 66; ++taken) {
            tmp.push_back(rig.At(taken, 0));
            rsp.push_back(rig.At(taken, 1));
        }
    }
    ASSERT_EQ(tmp.size(), 5000u);
    int largestTmp = 0, largestRsp = 0;
    for (std::size_t i = 1; i < tmp.size(); ++i) {
        largestTmp = std::max(largestTmp, std::abs(tmp[i] - tmp[i - 1]));
        largestRsp = std::max(largestRsp, std::abs(rsp[i] - rsp[i - 1]));
    }
    const double celsius = ValueOf(tmp[2500], 30, 0, 200000.0 / 12.0, 200000);
    EXPECT_GT(celsius, 36.0);
    EXPECT_LT(celsius, 38.5);
    EXPECT_LE(largestTmp, 3);  // 0.03 °C of noise changing over a minute
    // Breathing (1.4 mL at 2.3 Hz, 655 counts a mL) rises by at most ~13 µL
    // (8.3 counts) a millisecond, plus a few counts of noise.
    EXPECT_LE(largestRsp, 16);
    EXPECT_GT(*std::max_element(rsp.begin(), rsp.end()) - *std::min_element(rsp.begin(), rsp.end()), 200);
}

// ---- The state script ----

TEST(SimulatedSleepScript, ADayHasRodentBoutsAndShares) {
    for (const std::uint64_t seed : {1ull, 2ull, 77ull, 1234567ull, 987654321ull}) {
        TSimulatedSleepScript script(seed);
        std::int64_t seconds[4] = {0, 0, 0, 0};
        std::int64_t bouts[4] = {0, 0, 0, 0};
        double longest[4] = {0, 0, 0, 0};
        int previous = 0;
        TSleepBout bout = script.BoutAt(0);
        EXPECT_EQ(bout.State, kStateWake);
        while (bout.Start < 86400) {
            ASSERT_GE(bout.State, kStateWake);
            ASSERT_LE(bout.State, kStateREM);
            ASSERT_NE(bout.State, previous) << "a bout follows one of its own state";
            if (bout.State == kStateREM) {
                ASSERT_EQ(previous, kStateNREM) << "REM sleep only after NREM sleep";
            }
            const std::int64_t inDay = std::min<std::int64_t>(bout.Length, 86400 - bout.Start);
            seconds[bout.State] += inDay;
            ++bouts[bout.State];
            longest[bout.State] = std::max(longest[bout.State], static_cast<double>(bout.Length));
            if (bout.State == kStateREM) {
                EXPECT_GE(bout.Length, 60);
                EXPECT_LE(bout.Length, 120);
            } else {
                EXPECT_GE(bout.Length, 60);
            }
            previous = bout.State;
            bout = script.NextBout();
        }
        const double wake = seconds[1] / 86400.0, nrem = seconds[2] / 86400.0, rem = seconds[3] / 86400.0;
        EXPECT_GE(wake, 0.40) << seed;
        EXPECT_LE(wake, 0.50) << seed;
        EXPECT_GE(nrem, 0.40) << seed;
        EXPECT_LE(nrem, 0.51) << seed;
        EXPECT_GE(rem, 0.045) << seed;
        EXPECT_LE(rem, 0.10) << seed;
        // Bouts of minutes: on average 2 to 8 minutes of wake and NREM sleep.
        EXPECT_GT(seconds[1] / static_cast<double>(bouts[1]), 120.0);
        EXPECT_LT(seconds[1] / static_cast<double>(bouts[1]), 480.0);
        EXPECT_GT(seconds[2] / static_cast<double>(bouts[2]), 120.0);
        EXPECT_LT(seconds[2] / static_cast<double>(bouts[2]), 480.0);
        EXPECT_LT(longest[1], 3600.0);
    }
}

TEST(SimulatedSleepScript, StatesCanBeReadAtAnySecondOfWeeks) {
    TSimulatedSleepScript forward(5), random(5);
    // Sequential reading over three weeks against reading back and forth.
    const std::int64_t weeks = 3 * 7 * 86400;
    std::vector<std::pair<std::int64_t, int>> samples;
    for (std::int64_t s = 0; s < weeks; s += 9973) samples.emplace_back(s, forward.StateAt(s));
    for (std::size_t i = samples.size(); i-- > 0;) ASSERT_EQ(random.StateAt(samples[i].first), samples[i].second);
    EXPECT_EQ(random.StateAt(-5), kStateWake);
}

TEST(SimulatedBoard, StateAtFollowsTheScriptOfEachSubject) {
    TManualClock clock;
    TSimulatedBoard board(clock, 11), again(clock, 11);
    std::set<int> seen;
    int changes = 0;
    for (std::int64_t s = 0; s < 6 * 3600; ++s) {
        const int a = board.StateAt(3, s);
        ASSERT_EQ(a, again.StateAt(3, s));
        seen.insert(a);
        if (s > 0 && a != board.StateAt(3, s - 1)) ++changes;
    }
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
    EXPECT_GT(changes, 20);
    // Subjects have scripts of their own.
    int differ = 0;
    for (std::int64_t s = 0; s < 6 * 3600; s += 60) differ += board.StateAt(3, s) != board.StateAt(4, s);
    EXPECT_GT(differ, 30);
    EXPECT_EQ(board.StateAt(64, 0), 0);
    ASSERT_TRUE(board.HoldState(3, kStateREM));
    EXPECT_EQ(board.StateAt(3, 12345), kStateREM);
}

// ---- Signals per state ----

TEST(SimulatedBoard, EEGAndEMGFollowTheState) {
    // Three subjects held in wake, NREM and REM; EEG on inputs 0-2, EMG on
    // 3-5, taken as the recorder takes a 128-Hz channel: every 4th scan of
    // 512 (the models at every scan), and every 8th of 1024 for inputs
    // recorded at 128 Hz (the models at 128 Hz).
    struct TCase {
        int Rate, Recorded, Stride;
    };
    for (const TCase c : {TCase{512, 0, 4}, TCase{1024, 128, 8}}) {
        SCOPED_TRACE(std::to_string(c.Rate) + " scans/s, recorded at " + std::to_string(c.Recorded));
        TRig rig(2024);
        const int states[3] = {kStateWake, kStateNREM, kStateREM};
        for (int s = 0; s < 3; ++s) {
            ASSERT_TRUE(rig.Board.ConnectInput(s, s, ctEEG, 0, 0, 5000, kFiveVolts, c.Recorded));
            ASSERT_TRUE(rig.Board.ConnectInput(3 + s, s, ctEMG, 0, 0, 2000, kFiveVolts, c.Recorded));
            ASSERT_TRUE(rig.Board.HoldState(s, states[s]));
        }
        const int seconds = 16;
        ASSERT_EQ(rig.Start(c.Rate, static_cast<std::int64_t>(c.Rate) * 66 * seconds), kBoardNoError);
        rig.Clock.Advance(seconds * 1000);
        ASSERT_EQ(rig.Poll().Count, static_cast<std::int64_t>(c.Rate) * 66 * seconds);

        double delta[3], theta[3], eegRms[3], emgRms[3];
        for (int s = 0; s < 3; ++s) {
            std::vector<double> eeg, emg;
            for (std::int64_t scan = 0; scan < static_cast<std::int64_t>(c.Rate) * seconds; scan += c.Stride) {
                eeg.push_back(ValueOf(rig.At(scan, s), 0, 0, 5000, kFiveVolts));
                emg.push_back(ValueOf(rig.At(scan, 3 + s), 0, 0, 2000, kFiveVolts));
            }
            // 4-s windows of 512 samples: bin k is k / 4 Hz.
            delta[s] = theta[s] = 0;
            for (std::size_t w = 0; w + 512 <= eeg.size(); w += 512) {
                const std::vector<double> window(eeg.begin() + static_cast<std::ptrdiff_t>(w), eeg.begin() + static_cast<std::ptrdiff_t>(w + 512));
                delta[s] += BandPower(window, 2, 16);  // 0.5-4 Hz
                theta[s] += BandPower(window, 24, 36); // 6-9 Hz
            }
            eegRms[s] = Rms(eeg);
            emgRms[s] = Rms(emg);
        }
        // NREM: delta far above wake; REM: theta dominates, little delta.
        EXPECT_GT(delta[1], 10.0 * delta[0]);
        EXPECT_GT(theta[2], 5.0 * delta[2]);
        EXPECT_GT(theta[2], 5.0 * theta[0]);
        EXPECT_GT(delta[1], 3.0 * theta[1]);
        // Amplitudes, µV rms.
        EXPECT_GT(eegRms[0], 20.0);
        EXPECT_LT(eegRms[0], 40.0);
        EXPECT_GT(eegRms[1], 90.0);
        EXPECT_LT(eegRms[1], 200.0);
        EXPECT_GT(eegRms[2], 40.0);
        EXPECT_LT(eegRms[2], 70.0);
        // EMG: wake > NREM > REM.
        EXPECT_GT(emgRms[0], 2.0 * emgRms[1]);
        EXPECT_GT(emgRms[1], 1.8 * emgRms[2]);
    }
}

TEST(SimulatedBoard, RisingSubjectBitEvokesAResponseOnItsERPInputs) {
    // Two boards alike but for one output: the ERP difference is the evoked
    // potential. At 1000 scans per second, the ERP input taken at every scan
    // and recorded at 125 Hz (its model at every 8th scan).
    for (const std::int32_t recorded : {0, 125}) {
        SCOPED_TRACE("recorded at " + std::to_string(recorded));
        TRig with(8), without(8);
        for (TRig* rig : {&with, &without}) {
            ASSERT_TRUE(rig->Board.ConnectInput(0, 2, ctERP, 0, 0, 5000, kFiveVolts, recorded));
            ASSERT_TRUE(rig->Board.HoldState(2, kStateWake));
            rig->Board.ConfigurePort(0, kPortA, kPortOutput);
            ASSERT_EQ(rig->Start(1000, 1000 * 66 * 2), kBoardNoError);
            rig->Clock.Advance(1000);
        }
        with.Board.SetBit(0, kPortA, 2, 1);  // subject 2's bit at scan 1000
        for (TRig* rig : {&with, &without}) {
            rig->Clock.Advance(900);
            rig->Poll();
        }
        for (int scan = 0; scan <= 1001; ++scan) ASSERT_EQ(with.At(scan, 0), without.At(scan, 0)) << scan;
        // 55 ms after the onset (one scan after the change) lies the -60 µV
        // trough: 60 x 5000 / 152.587890625 = 1966.08 counts. Scan 1056 is
        // a model sample at 125 Hz too.
        const int trough = with.At(1001 + 55, 0) - without.At(1001 + 55, 0);
        EXPECT_NEAR(trough, -1966, 2);
        // The response is over half a second after its onset.
        for (int scan = 1001 + 500; scan < 1900; ++scan) ASSERT_EQ(with.At(scan, 0), without.At(scan, 0)) << scan;
    }
}

// ---- Faults ----

TEST(SimulatedBoard, AllocationAndStartFaults) {
    TRig rig;
    rig.Board.FailAllocation(true);
    EXPECT_EQ(rig.Board.AllocateScanBuffer(1000), nullptr);
    rig.Board.FailAllocation(false);
    EXPECT_EQ(rig.Board.AllocateScanBuffer(0), nullptr);

    rig.Board.FailStart(42);
    EXPECT_EQ(rig.Start(1000, 66000), 42);
    EXPECT_FALSE(rig.Board.Scanning());
    rig.Clock.Advance(1000);
    auto s = rig.Poll();
    EXPECT_EQ(s.Status, 0);
    EXPECT_EQ(s.Count, 0);
    EXPECT_EQ(s.Index, -1);
    rig.Board.ClearFaults();

    // Arguments the driver refuses.
    TScanList lists{};
    std::int32_t rate = 1000, pre = 0;
    std::int64_t points = 66000;
    std::uint16_t foreign[10] = {};
    std::uint16_t* own = rig.Board.AllocateScanBuffer(66000);
    EXPECT_EQ(rig.Board.StartBackgroundScan(0, lists, lists, lists, 66, rate, pre, points, foreign, 11), TSimulatedBoard::kBadBuffer);
    points = 66001;
    EXPECT_EQ(rig.Board.StartBackgroundScan(0, lists, lists, lists, 66, rate, pre, points, own, 11), TSimulatedBoard::kBadBuffer);
    points = 66000;
    EXPECT_EQ(rig.Board.StartBackgroundScan(0, lists, lists, lists, 64, rate, pre, points, own, 11), TSimulatedBoard::kBadArgument);
    EXPECT_EQ(rig.Board.StartBackgroundScan(1, lists, lists, lists, 66, rate, pre, points, own, 11), TSimulatedBoard::kBadBoard);
    ASSERT_EQ(rig.Board.StartBackgroundScan(0, lists, lists, lists, 66, rate, pre, points, own, 11), kBoardNoError);
    EXPECT_EQ(rig.Board.StartBackgroundScan(0, lists, lists, lists, 66, rate, pre, points, own, 11), TSimulatedBoard::kBusy);
    EXPECT_EQ(rig.Board.ReleaseScanBuffer(foreign), TSimulatedBoard::kBadBuffer);
    // Releasing the buffer of a running scan stops the scan first.
    EXPECT_EQ(rig.Board.ReleaseScanBuffer(own), kBoardNoError);
    EXPECT_FALSE(rig.Board.Scanning());
    rig.Clock.Advance(1000);
    s = rig.Poll();
    EXPECT_EQ(s.Status, 0);
    EXPECT_EQ(rig.Board.ReleaseScanBuffer(nullptr), kBoardNoError);
}

TEST(SimulatedBoard, DriverMayAdjustRateAndPoints) {
    struct TCase {
        std::int32_t AskRate, GiveRate;
        std::int64_t AskPoints, GivePoints, ExpectPoints;
    };
    const TCase cases[] = {
        {1024, 1000, 1024 * 66 * 2, 0, 1024 * 66 * 2},
        {1024, 0, 1024 * 66 * 2, 1000 * 66, 1000 * 66},
        {1024, 500, 1024 * 66 * 2, 1024 * 66 * 4, 1024 * 66 * 2},  // never more than the buffer
    };
    for (const TCase& c : cases) {
        TRig rig;
        rig.Board.AdjustStart(c.GiveRate, c.GivePoints);
        ASSERT_EQ(rig.Start(c.AskRate, c.AskPoints), kBoardNoError);
        const std::int32_t rate = c.GiveRate > 0 ? c.GiveRate : c.AskRate;
        EXPECT_EQ(rig.Rate, rate);
        EXPECT_EQ(rig.Points, c.ExpectPoints);
        rig.Clock.Advance(1500);
        const auto s = rig.Poll();
        const std::int64_t count = static_cast<std::int64_t>(rate) * 3 / 2 * 66;
        EXPECT_EQ(s.Count, count);
        EXPECT_EQ(s.Index, (count - 1) % c.ExpectPoints);
    }
}

TEST(SimulatedBoard, ScanThatStopsByItself) {
    TRig rig;
    rig.Board.StopScanAfterMs(1500);
    ASSERT_EQ(rig.Start(1000, 1000 * 66 * 4), kBoardNoError);
    rig.Clock.Advance(1000);
    auto s = rig.Poll();
    EXPECT_EQ(s.Status, kScanRunning);
    EXPECT_EQ(s.Count, 1000 * 66);
    rig.Clock.Advance(2000);
    s = rig.Poll();
    EXPECT_EQ(s.Status, 0);
    EXPECT_EQ(s.Count, 1500 * 66);
    EXPECT_EQ(s.Index, 1500 * 66 - 1);
    rig.Clock.Advance(5000);
    s = rig.Poll();
    EXPECT_EQ(s.Count, 1500 * 66);
    EXPECT_EQ(s.Index, 1500 * 66 - 1);
}

TEST(SimulatedBoard, StallLosesItsDataButCountsIt) {
    TRig rig;
    rig.Board.ConnectInput(0, 0, ctEEG, 0, 0, 5000, kFiveVolts);
    rig.Board.SetConstantInput(0, 100.0);  // 36045 counts; the fresh buffer holds 0
    ASSERT_TRUE(rig.Board.AddStall(1000, 500));
    ASSERT_EQ(rig.Start(1000, 1000 * 66 * 4), kBoardNoError);
    struct TStep {
        std::int64_t Ms, Count;
    };
    const TStep steps[] = {{900, 900 * 66}, {1000, 1000 * 66}, {1200, 1000 * 66}, {1499, 1000 * 66}, {1500, 1500 * 66}, {2000, 2000 * 66}};
    for (const TStep& step : steps) {
        rig.Clock.Set(5000 + step.Ms);
        const auto s = rig.Poll();
        EXPECT_EQ(s.Status, kScanRunning);
        EXPECT_EQ(s.Count, step.Count) << step.Ms << " ms";
        EXPECT_EQ(s.Index, step.Count - 1) << step.Ms << " ms";
    }
    EXPECT_EQ(rig.Board.LostPoints(), 500 * 66);
    EXPECT_EQ(rig.At(999, 0), 36045);
    for (int scan = 1000; scan < 1500; ++scan) ASSERT_EQ(rig.At(scan, 0), 0) << scan;
    EXPECT_EQ(rig.At(1500, 0), 36045);
    EXPECT_EQ(rig.At(1999, 0), 36045);
}

// ---- Logs ----

TEST(SimulatedBoard, LogsCallsAndOutputs) {
    TRig rig;
    std::string name;
    EXPECT_EQ(rig.Board.BoardName(0, name), kBoardNoError);
    EXPECT_EQ(name, "Simulated board");
    rig.Buffer = rig.Board.AllocateScanBuffer(66000);
    rig.Board.DeclareRevision(5.91f);
    rig.Board.ConfigurePort(0, kPortA, kPortInput);
    rig.Board.SetupCounter(0);
    TScanList lists{};
    std::int32_t rate = 1000, pre = 0;
    std::int64_t points = 66000;
    ASSERT_EQ(rig.Board.StartBackgroundScan(0, lists, lists, lists, 66, rate, pre, points, rig.Buffer, 11), kBoardNoError);
    for (int i = 0; i < 3; ++i) {
        rig.Clock.Advance(100);
        rig.Poll();
    }
    rig.Board.SetBit(0, kPortA, 4, 1);   // port 10 is an input here
    rig.Board.ConfigurePort(1, kPortB, kPortOutput);
    rig.Clock.Advance(50);
    rig.Board.WritePort(1, kPortB, 255);
    rig.Board.SetBit(1, kPortB, 2, 0);
    rig.Board.StopBackground(0);
    rig.Board.ReleaseScanBuffer(rig.Buffer);

    const std::vector<std::string> calls = {"BoardName", "AllocateScanBuffer", "DeclareRevision", "ConfigurePort",
                                            "SetupCounter", "StartBackgroundScan", "ScanStatus", "SetBit",
                                            "ConfigurePort", "WritePort", "SetBit", "StopBackground", "ReleaseScanBuffer"};
    EXPECT_EQ(rig.Board.Calls(), calls);
    EXPECT_EQ(rig.Board.ScanStatusCalls(), 3);
    EXPECT_FLOAT_EQ(rig.Board.Revision(), 5.91f);

    const std::vector<TDigitalOutput> outputs = {
        {0, kPortA, 4, 1, 5300, false},
        {1, kPortB, -1, 255, 5350, true},
        {1, kPortB, 2, 0, 5350, true},
    };
    EXPECT_EQ(rig.Board.Outputs(), outputs);
    EXPECT_EQ(rig.Board.PortDirection(0, kPortA), kPortInput);
    EXPECT_EQ(rig.Board.PortDirection(1, kPortB), kPortOutput);
    EXPECT_EQ(rig.Board.PortDirection(1, kPortA), 0);
    EXPECT_EQ(rig.Board.PortBits(0, kPortA), 16u);
    EXPECT_EQ(rig.Board.PortBits(1, kPortB), 251u);
    EXPECT_EQ(rig.Board.SetBit(0, 12, 0, 1), TSimulatedBoard::kBadPort);
    EXPECT_EQ(rig.Board.SetBit(0, kPortA, 40, 1), TSimulatedBoard::kBadArgument);

    // A bounded log keeps the newest entries.
    rig.Board.SetLogLimit(2);
    EXPECT_EQ(rig.Board.Calls(), (std::vector<std::string>{"SetBit", "SetBit"}));
    rig.Board.SetupCounter(0);
    EXPECT_EQ(rig.Board.Calls(), (std::vector<std::string>{"SetBit", "SetupCounter"}));
    EXPECT_EQ(rig.Board.DroppedCalls(), 14);
    EXPECT_EQ(rig.Board.Outputs().size(), 2u);
    rig.Board.ClearLogs();
    EXPECT_TRUE(rig.Board.Calls().empty());
    EXPECT_TRUE(rig.Board.Outputs().empty());
}
