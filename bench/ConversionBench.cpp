// ConvertBlock for one second of one channel at 1024 Hz and 20000 Hz,
// against two references measured in the same run: the conversion that
// rounds the whole 60-second history again every second, and the bare
// shift of both histories that any conversion has to make.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "RatioReporter.h"
#include "signal/Conversion.h"
#include "signal/SampleRounding.h"

using namespace korvalin;

namespace {

TADChannelConfig Channel(std::int32_t rate) {
    TADChannelConfig c;
    SetChannelType(c, ctEEG);
    c.Rate = rate;
    c.Raw.resize(static_cast<std::size_t>(rate));
    std::mt19937 random(5);
    std::uniform_int_distribution<int> counts(20000, 45000);
    for (auto& r : c.Raw) r = static_cast<std::uint16_t>(counts(random));
    c.Work.assign(c.Raw.size(), 0.0f);
    c.History.assign(static_cast<std::size_t>(rate) * kHistorySeconds, 0.0f);
    c.History16.assign(c.History.size(), 0);
    return c;
}

void BM_ConvertBlock(benchmark::State& state) {
    TADChannelConfig c = Channel(static_cast<std::int32_t>(state.range(0)));
    for (auto _ : state) {
        ConvertBlock(c, 0, 1, c.AIRange, true);
        benchmark::DoNotOptimize(c.History16.data());
    }
}

// The same second with the whole int16 history rounded again.
void BM_ConvertBlockFullRefresh(benchmark::State& state) {
    TADChannelConfig c = Channel(static_cast<std::int32_t>(state.range(0)));
    for (auto _ : state) {
        ConvertBlock(c, 0, 1, c.AIRange, true);
        for (std::size_t i = 0; i < c.History.size(); ++i) c.History16[i] = RoundToInt16(c.History[i]);
        benchmark::DoNotOptimize(c.History16.data());
    }
}

// Only the shift of both histories by one second.
void BM_ShiftOnly(benchmark::State& state) {
    TADChannelConfig c = Channel(static_cast<std::int32_t>(state.range(0)));
    const std::size_t n = c.Raw.size(), h = c.History.size();
    for (auto _ : state) {
        std::memmove(c.History.data(), c.History.data() + n, (h - n) * sizeof(float));
        std::memmove(c.History16.data(), c.History16.data() + n, (h - n) * sizeof(std::int16_t));
        benchmark::DoNotOptimize(c.History16.data());
    }
}

BENCHMARK(BM_ConvertBlock)->Arg(1024)->Arg(20000);
BENCHMARK(BM_ConvertBlockFullRefresh)->Arg(1024)->Arg(20000);
BENCHMARK(BM_ShiftOnly)->Arg(1024)->Arg(20000);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    korvalin::bench::TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%6s %16s %16s %16s %14s %14s\n", "Hz", "ConvertBlock us", "full refresh us", "shift only us",
                "vs refresh", "vs shift");
    for (int rate : {1024, 20000}) {
        const std::string s = "/" + std::to_string(rate);
        std::printf("%6d %16.2f %16.2f %16.2f %14.2f %14.2f\n", rate, reporter.Time("BM_ConvertBlock" + s) / 1e3,
                    reporter.Time("BM_ConvertBlockFullRefresh" + s) / 1e3, reporter.Time("BM_ShiftOnly" + s) / 1e3,
                    reporter.Ratio("BM_ConvertBlock" + s, "BM_ConvertBlockFullRefresh" + s),
                    reporter.Ratio("BM_ConvertBlock" + s, "BM_ShiftOnly" + s));
    }
    benchmark::Shutdown();
    return 0;
}
