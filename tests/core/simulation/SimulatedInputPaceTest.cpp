// The simulated board's inputs each run at the pace of their own recorded
// rate: an input's samples are the same whatever else its subject has wired
// (same seed), and every recorded sample is a model sample at any scan rate.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "acquisition/BoardDriver.h"
#include "recording/TypeNameTable.h"
#include "simulation/SimulatedSignals.h"

using namespace korvalin;

namespace {

struct TWire {
    int Port = 0;
    int Subject = 0;
    int Type = ctEEG;
    std::int32_t Recorded = 0;
};

TSimulatedInput InputOf(const TWire& w) {
    TSimulatedInput in;
    in.Subject = w.Subject;
    in.ChannelType = w.Type;
    in.Slope = 2000;  // 2 mV per unit: a fine count
    in.Range = 5000000;
    in.InLow = w.Type == ctTMP ? 30 : 0;
    in.Rate = w.Recorded;
    return in;
}

// The samples input `w` is recorded at over `seconds`, rendered beside `others`.
std::vector<std::uint16_t> Recorded(std::int32_t rate, const TWire& w, const std::vector<TWire>& others, int seconds) {
    TSimulatedSignals signals(2024);
    EXPECT_TRUE(signals.Connect(w.Port, InputOf(w)));
    for (const TWire& o : others) EXPECT_TRUE(signals.Connect(o.Port, InputOf(o)));
    signals.Start(rate);
    const std::int64_t stride = w.Recorded > 0 ? rate / w.Recorded : 1;
    std::vector<std::uint16_t> stage(static_cast<std::size_t>(TSimulatedSignals::kBlockScans) * kScanEntries);
    std::vector<std::uint16_t> out;
    const std::int64_t total = static_cast<std::int64_t>(rate) * seconds;
    // Blocks of an odd size, so that block edges fall anywhere in a model step.
    constexpr int kBlock = 333;
    while (signals.ScansRendered() < total) {
        const std::int64_t first = signals.ScansRendered();
        const int scans = static_cast<int>(std::min<std::int64_t>(kBlock, total - first));
        signals.Render(scans, stage.data(), 0, 0);
        for (int s = 0; s < scans; ++s)
            if ((first + s) % stride == 0) out.push_back(stage[static_cast<std::size_t>(s) * kScanEntries + w.Port]);
    }
    return out;
}

}  // namespace

TEST(SimulatedInputPace, AnInputsSamplesAreTheSameWhateverElseItsSubjectHasWired) {
    struct TCase {
        const char* Name;
        std::int32_t Rate;
        TWire Input;
        std::vector<std::vector<TWire>> Neighbours;
        int Seconds;
    };
    const TCase cases[] = {
        {"EEG at 128 Hz on 1024 scans/s",
         1024,
         {0, 0, ctEEG, 128},
         {{{1, 0, ctEMG, 128}},
          {{1, 0, ctEMG, 128}, {2, 0, ctECG, 1024}},  // an ECG beside it needs every scan
          {{1, 0, ctEMG, 1024}, {2, 0, ctRSP, 32}, {3, 0, ctTMP, 1}, {4, 0, ctPZA, 0}},
          {{5, 1, ctECG, 1024}}},
         120},
        {"ECG at 1024 Hz on 1024 scans/s", 1024, {2, 0, ctECG, 1024}, {{{0, 0, ctEEG, 128}}, {{0, 0, ctRSP, 32}}}, 60},
        {"respiration at 32 Hz on 1024 scans/s", 1024, {3, 0, ctRSP, 32}, {{{0, 0, ctBLP, 1024}}}, 60},
        {"EEG at 2500 Hz on 10000 scans/s",
         10000,
         {0, 0, ctEEG, 2500},
         {{{1, 0, ctEMG, 10000}}, {{1, 0, ctECG, 200}, {2, 0, ctEOG, 0}}},
         10},
        {"EMG at 4000 Hz on 20000 scans/s", 20000, {0, 0, ctEMG, 4000}, {{{1, 0, ctEEG, 20000}}}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto alone = Recorded(c.Rate, c.Input, {}, c.Seconds);
        ASSERT_EQ(alone.size(), static_cast<std::size_t>(c.Seconds) *
                                    static_cast<std::size_t>(c.Input.Recorded > 0 ? c.Input.Recorded : c.Rate));
        // Not a flat line: the comparison says something.
        std::size_t changes = 0;
        for (std::size_t i = 1; i < alone.size(); ++i) changes += alone[i] != alone[i - 1];
        EXPECT_GT(changes, alone.size() / 2);
        for (std::size_t k = 0; k < c.Neighbours.size(); ++k) {
            const auto beside = Recorded(c.Rate, c.Input, c.Neighbours[k], c.Seconds);
            ASSERT_EQ(beside.size(), alone.size());
            std::size_t differ = 0;
            for (std::size_t i = 0; i < alone.size(); ++i) differ += beside[i] != alone[i];
            EXPECT_EQ(differ, 0u) << "with neighbours " << k;
        }
    }
}

TEST(SimulatedInputPace, EachInputsModelRunsAtThePaceOfItsOwnRecordedRate) {
    // D, scans per model sample (worked by hand): the largest divisor of the
    // stride (scans per recorded sample) that keeps 64 model samples a second,
    // so that every recorded sample is a model sample; an input recorded at
    // every scan, or at a rate that is no stride, has D = 1. The body runs
    // every floor(rate / 128) scans, whatever is wired.
    struct TCase {
        std::int32_t Rate, Recorded;
        int D, Body;
    } const cases[] = {
        {1024, 128, 8, 8},      {1024, 1024, 1, 8},     {1024, 32, 16, 8},  // stride 32: 16 keeps 64 a second
        {1024, 0, 1, 8},        {1024, 100, 1, 8},      {1024, 2048, 1, 8},
        {1000, 125, 8, 7},      {10000, 200, 50, 78},   {10000, 10000, 1, 78},
        {10000, 2500, 4, 78},   {20000, 4000, 5, 156},  {20000, 2000, 10, 156},
        {20000, 20000, 1, 156}, {20000, 1, 250, 156},  // stride 20000: 250 keeps 80 a second (320 is no divisor)
        {128, 128, 1, 1},       {50, 25, 1, 1},         // below 64 scans a second, every scan
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Rate) + " scans/s, recorded at " + std::to_string(c.Recorded));
        // Beside an input of its subject taken at every scan and one recorded at 1 Hz: no matter.
        for (const bool neighbours : {false, true}) {
            TSimulatedSignals signals(5);
            ASSERT_TRUE(signals.Connect(0, InputOf({0, 0, ctEEG, c.Recorded})));
            if (neighbours) {
                ASSERT_TRUE(signals.Connect(1, InputOf({1, 0, ctECG, 0})));
                ASSERT_TRUE(signals.Connect(2, InputOf({2, 0, ctTMP, 1})));
            }
            signals.Start(c.Rate);
            EXPECT_EQ(signals.InputDecimation(0), c.D);
            EXPECT_EQ(signals.Decimation(0), c.Body);
        }
    }
}
