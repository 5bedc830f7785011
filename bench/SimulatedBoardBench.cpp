// The simulated board: simulated seconds rendered per second of CPU for a
// full board (64 inputs) of EEG and EMG at 1024 and at 20000 scans per
// second, and of a breathing set-up (EEG, EMG, ECG, RSP, BLP, PZA per
// subject), each taken at every scan; and a recording as `korvalin-cli
// record` makes it: 2 and 32 subjects of the default set-up (EEG and EMG
// recorded at 128 Hz on 1024 scans per second), and 32 subjects with EEG
// and EMG recorded at 20000 Hz on 20000 scans per second, scanned by the
// simulated board and processed and written by the acquisition step. The reference is real time itself: the
// board must render far faster than the recording it feeds runs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "acquisition/BoardDriver.h"
#include "acquisition/SubjectSetup.h"
#include "recording/TypeNameTable.h"
#include "simulation/SimulatedBoard.h"
#include "InstantRecording.h"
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
void BM_SimulatedBoard_32Subjects_EEG_EMG_20000Hz(benchmark::State& state) {
    Run(state, {ctEEG, ctEMG}, 32, 20000);
}
void BM_SimulatedBoard_10Subjects_Breathing_1024Hz(benchmark::State& state) {
    Run(state, {ctEEG, ctEMG, ctECG, ctRSP, ctBLP, ctPZA}, 10, 1024);
}

// The default set-up of `subjects` subjects recorded from the simulated
// board, wired as `korvalin-cli record` wires it.
struct TSimulatedRecording {
    // At `base` scans per second (0: the default's), every channel recorded at that rate.
    explicit TSimulatedRecording(int subjects, std::int32_t base = 0) : Board(Clock, 1) {
        Config.SetSubjectNumber(subjects);
        Config.LengthDays = 1;
        if (base > 0) Config.FrequencyBase = base;
        Subjects = BuildSubjects(Config);
        if (base > 0)
            for (auto& s : Subjects)
                for (auto& ch : s.ADChannels) {
                    ch.Rate = base;
                    ch.FFTSize = 1024;  // windows within two seconds
                }
        for (std::size_t s = 0; s < Subjects.size(); ++s)
            for (const auto& ch : Subjects[s].ADChannels)
                if (!Board.ConnectChannel(static_cast<int>(s), ch)) std::abort();
        Recording = std::make_unique<korvalin::bench::TInstantRecording>(Config, Subjects, Board, Clock);
    }
    TManualClock Clock;
    TSimulatedBoard Board;
    TRecordingConfig Config;
    std::vector<TFileConfig> Subjects;
    std::unique_ptr<korvalin::bench::TInstantRecording> Recording;
};

void Record(benchmark::State& state, int subjects, std::int32_t base = 0) {
    TSimulatedRecording run(subjects, base);
    korvalin::bench::RecordSeconds(state, run.Clock, *run.Recording);
}

void BM_SimulatedRecording_2Subjects(benchmark::State& state) { Record(state, 2); }
void BM_SimulatedRecording_32Subjects(benchmark::State& state) { Record(state, 32); }
void BM_SimulatedRecording_32Subjects_20000Hz(benchmark::State& state) { Record(state, 32, 20000); }

}  // namespace

BENCHMARK(BM_SimulatedBoard_32Subjects_EEG_EMG_1024Hz)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_SimulatedBoard_32Subjects_EEG_EMG_20000Hz)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_SimulatedBoard_10Subjects_Breathing_1024Hz)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_SimulatedRecording_2Subjects)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_SimulatedRecording_32Subjects)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_SimulatedRecording_32Subjects_20000Hz)->Unit(benchmark::kMillisecond)->Repetitions(3);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    korvalin::bench::TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // One iteration is one simulated second.
    auto times = [&](const char* name) {
        const double ns = reporter.Time(name);
        return ns > 0 ? 1e9 / ns : 0.0;
    };
    std::printf("\n64 inputs of EEG and EMG at 1024 scans/s, every scan:                     %.0f x real time\n",
                times("BM_SimulatedBoard_32Subjects_EEG_EMG_1024Hz/repeats:3"));
    std::printf("64 inputs of EEG and EMG at 20000 scans/s, every scan:                    %.1f x real time\n",
                times("BM_SimulatedBoard_32Subjects_EEG_EMG_20000Hz/repeats:3"));
    std::printf("10 subjects of EEG, EMG, ECG, RSP, BLP, PZA at 1024 scans/s, every scan: %.0f x real time\n",
                times("BM_SimulatedBoard_10Subjects_Breathing_1024Hz/repeats:3"));
    std::printf("Recording of 2 subjects, EEG and EMG at 128 Hz (board and acquisition):  %.0f x real time\n",
                times("BM_SimulatedRecording_2Subjects/repeats:3"));
    std::printf("Recording of 32 subjects, EEG and EMG at 128 Hz (board and acquisition): %.0f x real time\n",
                times("BM_SimulatedRecording_32Subjects/repeats:3"));
    std::printf("Recording of 32 subjects, EEG and EMG at 20000 Hz (board and acquisition): %.1f x real time\n",
                times("BM_SimulatedRecording_32Subjects_20000Hz/repeats:3"));
    benchmark::Shutdown();
    return 0;
}
