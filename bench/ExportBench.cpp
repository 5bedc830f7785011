// The EDF export of a recorded day (EEG and EMG at 128 Hz, 24 hours) from
// the Original Data window's core, against a plain copy of the recording
// file (read and written in 1 MB pieces) in the same run. The day is
// written once into a fresh temporary folder of this run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "DayRecording.h"
#include "RatioReporter.h"
#include "exports/OriginalDataExport.h"

using namespace korvalin;

namespace {

bench::TDayRecording& Day() {
    static bench::TDayRecording day;
    return day;
}

// A plain copy: 1 MB reads and writes, closed and checked.
bool CopyFile(const std::string& from, const std::string& to) {
    static std::vector<char> buffer(1 << 20);
    std::FILE* in = std::fopen(from.c_str(), "rb");
    std::FILE* out = std::fopen(to.c_str(), "wb");
    bool ok = in && out;
    for (std::size_t n; ok && (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;)
        ok = std::fwrite(buffer.data(), 1, n, out) == n;
    if (in) std::fclose(in);
    if (out) ok = std::fclose(out) == 0 && ok;
    return ok;
}

void BM_EdfExportDay(benchmark::State& state) {
    const std::string out = Day().Folder + "/Day.EDF";
    std::int64_t records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(out);
        state.ResumeTiming();
        TOriginalDataExport data;
        if (!data.Open(Day().Path)) {
            state.SkipWithError("cannot open the recording");
            return;
        }
        const TExportResult r = data.ExtractToEdf(out, {}, data.RecordedLength(), {0, 1});
        if (!r.Ok) {
            state.SkipWithError(r.Message.c_str());
            return;
        }
        records = r.Blocks;
    }
    state.counters["records"] = static_cast<double>(records);
}

void BM_CopyDay(benchmark::State& state) {
    const std::string out = Day().Folder + "/Copy.ODF";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(out);
        state.ResumeTiming();
        if (!CopyFile(Day().Path, out)) {
            state.SkipWithError("the copy failed");
            return;
        }
    }
}

BENCHMARK(BM_EdfExportDay)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_CopyDay)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Day();  // written before any timing
    bench::TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double edf = reporter.Time("BM_EdfExportDay/iterations:3/repeats:3") * 1e-9;
    const double copy = reporter.Time("BM_CopyDay/iterations:3/repeats:3") * 1e-9;
    std::printf("\nEDF export of a recorded day (2 channels, 86400 records): %.3f s\n", edf);
    std::printf("plain copy of the recording file:                        %.3f s (ratio %.2f)\n", copy,
                copy > 0 ? edf / copy : 0.0);
    benchmark::Shutdown();
    return 0;
}
