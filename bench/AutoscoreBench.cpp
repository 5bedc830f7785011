// "Auto EMG" over a recorded day (EEG and EMG at 128 Hz, 10-s epochs, pages
// of 180 epochs): the whole run as the dialog starts it (scoring started,
// three passes, the score file saved, the first page reloaded), in seconds
// per recorded day, against a plain read of the recording file in the same
// run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "DayRecording.h"
#include "RatioReporter.h"
#include "scoring/AutoScorer.h"

using namespace korvalin;

namespace {

bench::TDayRecording& Day() {
    static bench::TDayRecording day;
    return day;
}

class TQuietPrompt : public IPrompt {
public:
    TPromptAnswer Ask(const std::string&, const std::string&, TPromptButtons) override { return TPromptAnswer::Ok; }
};

void BM_AutoscoreDay(benchmark::State& state) {
    TQuietPrompt prompt;
    const std::string slp = Day().Folder + "/Day.slp";
    std::int64_t wake = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(slp);
        state.ResumeTiming();
        TScoringSession session(prompt, 1400);
        if (!session.OpenRecording(Day().Path)) {
            state.SkipWithError("cannot open the recording");
            return;
        }
        TAutoScorer scorer;
        const TAutoScoreOutcome out = scorer.Start(session, ctEMG, 0, session.RecordingSeconds(), prompt);
        if (!out.Complete() || out.End != 8640) {
            state.SkipWithError("the run failed");
            return;
        }
        wake = out.Wake;
        session.Close();
    }
    state.counters["wake"] = static_cast<double>(wake);
}

void BM_ReadDay(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(bench::ReadWholeFile(Day().Path));
}

BENCHMARK(BM_AutoscoreDay)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_ReadDay)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Day();  // written before any timing
    bench::TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.Time("BM_AutoscoreDay/iterations:3/repeats:3") * 1e-9;
    const double read = reporter.Time("BM_ReadDay/iterations:5/repeats:3") * 1e-9;
    std::printf("\nAuto EMG of a recorded day (8640 epochs): %.3f s per recorded day (%.0f x real time)\n", ours,
                ours > 0 ? 86400.0 / ours : 0.0);
    std::printf("plain read of the recording file:         %.3f s (ratio %.1f)\n", read, read > 0 ? ours / read : 0.0);
    benchmark::Shutdown();
    return 0;
}
