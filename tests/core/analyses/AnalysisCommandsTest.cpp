// korvalin-cli measure and correlate on recordings of chosen signals (an
// EEG and an EMG at 128 per second, an ECG at 512 with beats every 75
// samples, a temperature stored as floats, a flat channel and an EEG at
// 256) and on a simulated recording, checked by an independent numpy
// reader; the ECG beats read from the page buffers; refused requests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "../scoring/AnalysisFixtures.h"
#include "analyses/EpochAnalysis.h"
#include "scoring/PageData.h"
#include "../common/Shell.h"

using namespace korvalin;
using namespace korvalin::testing;
using korvalin::test::Shell;
using korvalin::test::PythonWithNumpy;

namespace {

// Both paths come from compile definitions of the test build.
const std::string kCli = KORVALIN_CLI;
const std::string kChecker = std::string(KORVALIN_FIXTURES) + "/../tools/check_measure_correlate.py";

double Ecg(std::int64_t i) {
    // The remainder modulo 75 repeats every 75 samples. At phase 30, d is 0 and the peak of 1500
    // is reached; smaller bumps lie 12 samples before it and 15 after.
    const double d = static_cast<double>(i % 75) - 30.0;  // R at 30 + 75 k
    return 1500 * std::exp(-d * d / 4.0) + 300 * std::exp(-(d + 12) * (d + 12) / 4.0) +
           400 * std::exp(-(d - 15) * (d - 15) / 9.0);
}

// Channels are listed as type, rate, two flags, and a generator of sample i. The temperature is
// the one channel with its first flag set, which makes it the channel stored as floats.
TSignalRecording Signals() {
    TSignalRecording r;
    r.Seconds = 120;
    r.Channels = {
        {ctEEG, 128, false, false, [](std::int64_t i) { return 300 * std::sin(0.21 * i) + (i * 7919 % 101) - 50; }},
        {ctEMG, 128, false, false, [](std::int64_t i) { return (i % 1280 < 200 ? 4 : 1) * ((i * 7907 % 211) - 105.0); }},
        {ctECG, 512, false, false, Ecg},
        {ctTMP, 128, true, false, [](std::int64_t i) { return 37.0 + 0.001 * i + 0.01 * std::sin(0.3 * i); }},
        {ctEEG, 128, false, false, [](std::int64_t) { return 12.0; }},
        {ctEEG, 256, false, false, [](std::int64_t i) { return 200 * std::sin(0.1 * i); }},
    };
    return r;
}

TEST(AnalysisCommands, MeasureAndCorrelateAgreeWithNumpy) {
    // The checker runs numpy, so without it the test skips instead of failing.
    if (!PythonWithNumpy()) GTEST_SKIP() << "/usr/bin/python3 with numpy is needed";
    TTempDir dir;
    const std::string odf = WriteSignalRecording(dir, "Rat.ODF", Signals());
    const struct {
        int Epoch, Seconds, Micro;
    } cases[] = {{0, 10, 20}, {5, 10, 40}, {11, 10, 2}, {29, 4, 5}, {3, 30, 10}, {7, 15, 20}};
    for (const auto& c : cases) {
        int status = -1;
        const std::string out = Shell("/usr/bin/python3 " + kChecker + " " + kCli + " '" + odf + "' " +
                                          std::to_string(c.Epoch) + " " + std::to_string(c.Seconds) + " " +
                                          std::to_string(c.Micro) + " 2>&1",
                                      status);
        EXPECT_EQ(status, 0) << out;
        // Six channels give 6 * 5 / 2 = 15 pairs.
        EXPECT_NE(out.find("6 channels, 15 pairs"), std::string::npos) << out;
    }
    int status = -1;
    const std::string out = Shell("/usr/bin/python3 " + kChecker + " " + kCli + " --simulate 2>&1", status);
    EXPECT_EQ(status, 0) << out;
}

TEST(AnalysisCommands, CyclesAndSkipsFromThePageBuffers) {
    TTempDir dir;
    const std::string odf = WriteSignalRecording(dir, "Rat.ODF", Signals());
    TRecordingConfig config;
    TFileConfig reader;
    ASSERT_TRUE(OpenRecording(odf, config, reader).Ok);
    TPageData pages(reader);
    pages.Configure(120, 10);
    pages.SizeBuffers();
    ASSERT_TRUE(pages.Load(4, 12));
    const auto channels = TEpochAnalysis::Analyze(reader, pages.SlotOf(4), 10, 20);
    ASSERT_EQ(channels.size(), 6u);
    const TEcgCycles& c = channels[2].Cycles;
    ASSERT_TRUE(channels[2].HasCycles);
    // 5120 samples from 20480 on: R at 30 + 75 k, every 146.48 ms.
    ASSERT_GE(c.Beats.size(), 60u);
    // Beats 75 samples apart at 512 per second are 75 * 1000 / 512 = 146.484 ms apart.
    for (std::size_t k = 1; k < c.Beats.size(); ++k) EXPECT_NEAR(c.Beats[k].RR, 75 * 1000.0 / 512, 1e-9) << k;
    // 512 / 75 beats per second times 60 is 409.6 per minute.
    EXPECT_NEAR(c.HeartRate * 60, 409.6, 1e-6);
    EXPECT_TRUE(channels[1].HasMicroSegments);
    EXPECT_TRUE(channels[3].Float);
    EXPECT_TRUE(std::isfinite(channels[3].Measures.HFD));  // computed from the floats
    EXPECT_TRUE(std::isnan(channels[4].Measures.FD));      // flat: undefined

    TCorrelationPairs pairs;
    TEpochAnalysis::Correlate(reader, pages.SlotOf(4), 10, TEpochAnalysis::RangeEndSlot(pages.SlotOf(4), 4, 12, 360),
                              pairs);
    ASSERT_EQ(pairs.PairCount, 15);
    // Pair 1 is (0,2): the EEG at 128 per second against the ECG at 512.
    EXPECT_EQ(pairs.Results[1].State, TPairState::Skipped);    // 128 against 512
    EXPECT_EQ(pairs.Results[3].State, TPairState::Undefined);  // the flat channel
    EXPECT_EQ(pairs.Results[2].State, TPairState::Computed);   // 16 bits against floats
    // The EEG at 128 per second gives 1280 samples.
    EXPECT_EQ(pairs.Results[0].SampleCount, 1280);
}

// 120 seconds hold 12 ten-second epochs (0 to 11) or 4 thirty-second ones (0 to 3). An epoch at
// 128 per second holds 1280 samples at 10 seconds and 512 at 4 seconds, which bounds the
// microsegment count.
TEST(AnalysisCommands, RefusedRequests) {
    TTempDir dir;
    const std::string odf = WriteSignalRecording(dir, "Rat.ODF", Signals());
    const struct {
        std::string Args;
        std::string Message;
    } cases[] = {
        {"measure '" + odf + "' --epoch 12", "epoch 12 is past the last whole epoch 11"},
        {"correlate '" + odf + "' --epoch 4 --epoch-seconds 30", "epoch 4 is past the last whole epoch 3"},
        {"measure '" + odf + "' --epoch 1 --epoch-seconds 7", "--epoch-seconds must be"},
        {"measure '" + odf + "' --epoch -1", "--epoch needs a whole number from 0"},
        {"measure '" + odf + "' --epoch 1 --microsegments 0", "--microsegments needs a whole number above 0"},
        // More microsegments than the EMG's 1280 samples of an epoch.
        {"measure '" + odf + "' --epoch 0 --microsegments 2000",
         "--microsegments 2000 is more than the 1280 samples of an epoch of channel 2 (EMG)"},
        {"measure '" + odf + "' --epoch 3 --microsegments 1281", "--microsegments 1281 is more than the 1280 samples"},
        {"measure '" + odf + "' --epoch 3 --epoch-seconds 4 --microsegments 513", "is more than the 512 samples"},
        {"measure '" + dir.Path("missing.ODF") + "' --epoch 0", "missing.ODF"},
        {"correlate '" + odf + "'", "usage:"},
    };
    for (const auto& c : cases) {
        int status = -1;
        const std::string out = Shell(kCli + " " + c.Args + " 2>&1", status);
        EXPECT_NE(status, 0) << c.Args;
        EXPECT_NE(out.find(c.Message), std::string::npos) << c.Args << "\n" << out;
    }
    // One sample per microsegment is still a table.
    int status = -1;
    // 1280 microsegments of one sample each equals the limit, so the command is accepted and exits
    // with 0.
    const std::string out = Shell(kCli + " measure '" + odf + "' --epoch 0 --microsegments 1280", status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("\"count\":1280,\"length\":1"), std::string::npos) << out.substr(0, 2000);
}

}  // namespace
