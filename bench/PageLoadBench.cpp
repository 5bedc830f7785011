// The Score window's page change: four channels at 128 Hz, 10-s epochs,
// pages of 180 epochs, the automatic scorer's operation list on the EMG.
// One iteration moves to the next page of a recorded day (wrapping to the
// first after the last) and loads it as a page change does (the pages that
// stay loaded slide, the new one is read, derived channels and operation
// lists applied). Reported in ms per page change, beside a plain
// sequential read of one page's bytes of the same file in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DayRecording.h"
#include "RatioReporter.h"
#include "scoring/AutoScorer.h"
#include "scoring/PageData.h"

using namespace korvalin;

namespace {

constexpr std::int32_t kPageSegments = 180;
constexpr std::int32_t kEpochSeconds = 10;
constexpr std::int32_t kEpochs = 8640;

bench::TDayRecording& Day() {
    static bench::TDayRecording day(4);
    return day;
}

void BM_PageChange(benchmark::State& state) {
    TRecordingConfig config;
    TFileConfig file;
    if (!OpenRecording(Day().Path, config, file)) {
        state.SkipWithError("cannot open the recording");
        return;
    }
    TAutoScorer::SetOperationList(file.ADChannels[1]);
    TPageData pages(file);
    pages.Configure(kPageSegments, kEpochSeconds);
    pages.SizeBuffers();
    std::int32_t page = 0;
    pages.Load(0, kEpochs);
    for (auto _ : state) {
        page = (page + 1) % (kEpochs / kPageSegments);
        if (!pages.Load(page * kPageSegments, kEpochs)) {
            state.SkipWithError("the page did not load");
            return;
        }
        benchmark::DoNotOptimize(file.ADChannels[0].History16.data());
    }
}

// Reading one page's bytes (1800 blocks) of the file in one sequential read.
void BM_ReadPageBytes(benchmark::State& state) {
    TRecordingConfig config;
    TFileConfig file;
    if (!OpenRecording(Day().Path, config, file)) {
        state.SkipWithError("cannot open the recording");
        return;
    }
    const std::int64_t pageBytes = static_cast<std::int64_t>(kPageSegments) * kEpochSeconds * file.Info.BlockBytes;
    const std::int64_t dataStart = file.BlockOffset(0);
    std::vector<char> buffer(static_cast<std::size_t>(pageBytes));
    std::FILE* f = std::fopen(Day().Path.c_str(), "rb");
    if (!f) {
        state.SkipWithError("cannot open the recording");
        return;
    }
    std::int64_t page = 0;
    for (auto _ : state) {
        page = (page + 1) % (kEpochs / kPageSegments);
        std::fseek(f, static_cast<long>(dataStart + page * pageBytes), SEEK_SET);
        benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), f));
    }
    std::fclose(f);
}

BENCHMARK(BM_PageChange)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_ReadPageBytes)->Unit(benchmark::kMicrosecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Day();  // written before any timing
    bench::TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double change = reporter.Time("BM_PageChange/repeats:5") * 1e-6;
    const double read = reporter.Time("BM_ReadPageBytes/repeats:5") * 1e-6;
    std::printf("\nPage change, 180 epochs x 4 channels at 128 Hz: %.3f ms\n", change);
    std::printf("plain read of one page's bytes:                 %.3f ms (page change / read %.1f)\n", read,
                read > 0 ? change / read : 0.0);
    benchmark::Shutdown();
    return 0;
}
