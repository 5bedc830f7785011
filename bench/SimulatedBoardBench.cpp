// The simulated board: simulated seconds rendered per second of CPU for a
// full board (64 inputs) of EEG and EMG at 1024 scans per second, and of a
// breathing set-up (EEG, EMG, ECG, RSP, BLP, PZA per subject). The
// reference is real time itself: the board must render far faster than the
// recording it feeds runs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "acquisition/BoardDriver.h"
#include "recording/TypeNameTable.h"
#include "simulation/SimulatedBoard.h"
#include "RatioReporter.h"

using namespace korvalin;

namespace {

void Run(benchmark::State& state, const std::vector<int>& types, int subjects, std::int32_t rate) {
    TManualClock clock;
    TSimulatedBoard board(clock, 11);
    int port = 0;
    for (int s = 0; s < subjects; ++s)
        for (const int t : types) board.ConnectInput(port++, s, t, 0, 0, 2000, 5000000);
    const std::int64_t points = static_cast<std::int64_t>(rate) * kScanEntries * 2;
    std::uint16_t* buffer = board.AllocateScanBuffer(points);
    TScanList channels{}, kinds{}, gains{};
    for (int i = 0; i < 64; ++i) channels[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i);
    std::int32_t r = rate, pre = 0;
    std::int64_t p = points;
    board.StartBackgroundScan(0, channels, kinds, gains, kScanEntries, r, pre, p, buffer, 11);
    std::int16_t status = 0;
    std::int64_t count = 0, index = 0;
    for (auto _ : state) {
        for (int t = 0; t < 10; ++t) {  // one simulated second in 100-ms polls
            clock.Advance(100);
            board.ScanStatus(0, status, count, index);
        }
    }
    benchmark::DoNotOptimize(count);
    state.counters["simulated_s_per_cpu_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SimulatedBoard_32Subjects_EEG_EMG_1024Hz(benchmark::State& state) {
    Run(state, {ctEEG, ctEMG}, 32, 1024);
}
void BM_SimulatedBoard_10Subjects_Breathing_1024Hz(benchmark::State& state) {
    Run(state, {ctEEG, ctEMG, ctECG, ctRSP, ctBLP, ctPZA}, 10, 1024);
}

}  // namespace

BENCHMARK(BM_SimulatedBoard_32Subjects_EEG_EMG_1024Hz)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_SimulatedBoard_10Subjects_Breathing_1024Hz)->Unit(benchmark::kMillisecond)->Repetitions(3);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    korvalin::bench::TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // One iteration is one simulated second.
    const double eeg = reporter.Time("BM_SimulatedBoard_32Subjects_EEG_EMG_1024Hz/repeats:3");
    const double breathing = reporter.Time("BM_SimulatedBoard_10Subjects_Breathing_1024Hz/repeats:3");
    std::printf("\n64 inputs of EEG and EMG at 1024 scans/s:                     %.0f x real time\n", eeg > 0 ? 1e9 / eeg : 0.0);
    std::printf("10 subjects of EEG, EMG, ECG, RSP, BLP, PZA at 1024 scans/s: %.0f x real time\n",
                breathing > 0 ? 1e9 / breathing : 0.0);
    benchmark::Shutdown();
    return 0;
}
