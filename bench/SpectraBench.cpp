// The "Auto FFT" run over a recorded day (EEG and EMG at 128 Hz, spectra
// of both at 10-s epochs, 256-point Hanning windows, bins 0 .. 80):
// seconds per recorded day, reading the file, the spectra, the edges and
// writing the spectral file, against references measured in the same run:
// scipy.signal.welch vectorised over all epochs computing the same spectra
// of both channels from the same file, reading included
// (bench/welch_reference.py through Debian's /usr/bin/python3; skipped when
// python3 or scipy is missing), and a plain sequential read of the file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "DayRecording.h"
#include "RatioReporter.h"
#include "scoring/EpochSpectra.h"

using namespace korvalin;

namespace {

bench::TDayRecording& Day() {
    static bench::TDayRecording day;
    return day;
}

void BM_SpectraDay(benchmark::State& state) {
    const std::string pdd = Day().Folder + "/Day.PDD";
    TEpochSpectra spectra;
    for (auto _ : state) {
        TRecordingConfig config;
        TFileConfig reader;
        if (!OpenRecording(Day().Path, config, reader)) {
            state.SkipWithError("cannot open the recording");
            return;
        }
        for (int ch = 0; ch < 2; ++ch) {  // EEG and EMG
            auto& c = reader.ADChannels[static_cast<std::size_t>(ch)];
            c.OnlineAnalysis = 1;
            c.FFTWindow = fwiHanning;
            c.FFTSize = 256;
            c.FFTLow = 0;
            c.FFTHigh = 81;
        }
        const TSpectraOutcome out = spectra.Compute(reader, config, 10, pdd);
        if (!out.Complete() || out.Epochs != 8640) {
            state.SkipWithError("the run failed");
            return;
        }
    }
}

// Reading the whole recording file in 1 MB pieces.
void BM_ReadDay(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(bench::ReadWholeFile(Day().Path));
}

BENCHMARK(BM_SpectraDay)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_ReadDay)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

// Seconds reported by the Python reference, or -1.
std::pair<double, double> WelchReference() {
    // The script's folder as the build knows it (__FILE__ may be relative to the build folder).
    const std::string script = std::string(KORVALIN_BENCH_DIR) + "/welch_reference.py";
    const std::string command = "/usr/bin/python3 '" + script + "' '" + Day().Path + "' '" + Day().Folder +
                                "/welch.bin' 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {-1, -1};
    double welch = -1, total = -1;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        std::sscanf(line, "read_welch_seconds %lf", &welch);
        std::sscanf(line, "total_seconds %lf", &total);
    }
    if (pclose(pipe) != 0) return {-1, -1};
    return {welch, total};
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Day();  // written before any timing
    bench::TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.Time("BM_SpectraDay/iterations:3/repeats:3") * 1e-9;
    const double read = reporter.Time("BM_ReadDay/iterations:5/repeats:3") * 1e-9;
    std::printf("\nAuto FFT of a recorded day, EEG and EMG (8640 epochs): %.3f s per recorded day\n", ours);
    std::printf("plain sequential read of the recording file:          %.3f s (ours / read %.1f)\n", read,
                read > 0 ? ours / read : 0.0);
    const auto [welch, total] = WelchReference();
    if (welch > 0) {
        std::printf("read + scipy.signal.welch of both channels:           %.3f s (welch / ours %.2f)\n", welch,
                    welch / ours);
        std::printf("read + welch + edges + write in Python:               %.3f s (that / ours %.2f)\n", total,
                    total / ours);
    } else {
        std::printf("scipy.signal.welch reference skipped (/usr/bin/python3 with numpy and scipy needed)\n");
    }
    benchmark::Shutdown();
    return 0;
}
