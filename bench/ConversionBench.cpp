// ConvertBlock for one second of one channel at 1024 Hz and 20000 Hz,
// reported as the multiple of real time at which 64 such channels are
// converted, and the share of it that the shift of the two 60-second
// histories takes (measured alone in the same run): the histories keep
// their oldest-first layout, which every reader of them relies on.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "RatioReporter.h"
#include "signal/Conversion.h"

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
BENCHMARK(BM_ShiftOnly)->Arg(1024)->Arg(20000);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    korvalin::bench::TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%6s %16s %16s %22s %12s\n", "Hz", "ConvertBlock us", "shift only us", "64 channels x real time",
                "shift share");
    for (int rate : {1024, 20000}) {
        const std::string s = "/" + std::to_string(rate);
        const double convert = reporter.Time("BM_ConvertBlock" + s);
        std::printf("%6d %16.2f %16.2f %22.1f %11.0f%%\n", rate, convert / 1e3, reporter.Time("BM_ShiftOnly" + s) / 1e3,
                    convert > 0 ? 1e9 / (64 * convert) : 0.0, 100 * reporter.Ratio("BM_ShiftOnly" + s, "BM_ConvertBlock" + s));
    }
    benchmark::Shutdown();
    return 0;
}
