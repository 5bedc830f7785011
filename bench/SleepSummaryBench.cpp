// The group sleep summary of 16 day-long score files (10-s epochs, 8640 each,
// two groups of eight, 1-h blocks): reading, episodes, clusters, statistics
// and the summary and work-sheet tables, against a plain read of the same
// 16 files in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "summaries/SleepSummary.h"
#include "summaries/SleepSummaryTables.h"
#include "summaries/TableOutput.h"

using namespace korvalin;

namespace {

// Sixteen subjects, alternating between the two treatments in Parameters, so eight per group.
constexpr int kFiles = 16;
// Epochs per file: each body holds one state byte per epoch after the 520-byte header, so every
// file is 520 + 8640 = 9160 bytes long.
constexpr int kEpochs = 8640;

struct TFolder {
    std::string Path;
    TFolder() {
        // The process id in the folder name keeps two runs at the same time from writing into, or
        // removing, each other's files.
        Path = (std::filesystem::temp_directory_path() / ("korvalin-sleep-bench-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(Path);
        // A fixed seed makes every run write the same scores, so timings of separate runs read the
        // same input.
        std::mt19937 gen(11);
        for (int f = 0; f < kFiles; ++f) {
            std::vector<char> bytes(520, 0);
            bytes[472] = 10;
            // Runs of 1 to 40 equal states (values 1, 2 or 3) are appended until the body is full;
            // the last run can overshoot, e.g. to 8665 epochs.
            while (static_cast<int>(bytes.size()) < 520 + kEpochs) {
                const char state = static_cast<char>(1 + gen() % 3);
                bytes.insert(bytes.end(), 1 + gen() % 40, state);
            }
            // Trims any overshoot of the last run back to exactly kEpochs state bytes.
            bytes.resize(520 + kEpochs);
            std::ofstream(File(f), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
    }
    // Errors land in ec instead of being thrown, since this runs at static destruction, after main
    // has returned.
    ~TFolder() {
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
    std::string File(int f) const { return Path + "/rat" + std::to_string(f + 1) + ".slp"; }
};

// The files are written once, on the first call; main calls it before any timing so the writing is
// never timed.
TFolder& Folder() {
    static TFolder folder;
    return folder;
}

TSleepSummaryParameters Parameters() {
    TSleepSummaryParameters p;
    p.AnalysisMinutes = 1440;
    p.BlockMinutes = 60;
    p.Treatments = {"Control", "Treated"};
    // Subject f gets treatment f % 2 and number f + 1, so rat1 is Control, rat2 Treated, and so
    // on.
    for (int f = 0; f < kFiles; ++f)
        p.Subjects.push_back(p.MakeRecord(Folder().Path, "rat" + std::to_string(f + 1) + ".slp", f % 2, f + 1, 0, 0, 0));
    return p;
}

void BM_SleepSummary16Days(benchmark::State& state) {
    const TSleepSummaryParameters p = Parameters();
    std::size_t bytes = 0;
    for (auto _ : state) {
        // The whole summary is computed again from the files in each iteration, reading included.
        const TSummary summary = TSummary::Calculate(p);
        // A problem ends the benchmark with the first one as its error, so a partial summary is
        // never timed.
        if (!summary.Problems.empty()) {
            state.SkipWithError(summary.Problems.front().c_str());
            return;
        }
        const TTextGrid grid = TSleepSummaryTables::SummaryGrid(summary);
        const TTextGrid sheet = TSleepSummaryTables::StatListGrid(summary);
        bytes = CommaText(grid, TSleepSummaryTables::SummaryTextRange(grid)).size() +
                CommaText(sheet, TSleepSummaryTables::StatListTextRange(sheet)).size();
        benchmark::DoNotOptimize(bytes);
    }
    // Reports the text length of the last iteration only.
    state.counters["text_bytes"] = static_cast<double>(bytes);
}

void BM_Read16Files(benchmark::State& state) {
    // Sized to one whole file, so each file is taken in a single read call.
    std::vector<char> buffer(520 + kEpochs);
    for (auto _ : state)
        for (int f = 0; f < kFiles; ++f) {
            std::ifstream in(Folder().File(f), std::ios::binary);
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            benchmark::DoNotOptimize(buffer.data());
        }
}

BENCHMARK(BM_SleepSummary16Days)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);
BENCHMARK(BM_Read16Files)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Folder();  // written before any timing
    bench::TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // These names must match the ones the library gives the benchmarks from their Iterations and
    // Repetitions settings above.
    const double ours = reporter.Time("BM_SleepSummary16Days/iterations:10/repeats:3") * 1e-9;
    const double read = reporter.Time("BM_Read16Files/iterations:10/repeats:3") * 1e-9;
    std::printf("\nsleep summary of %d day-long score files (1-h blocks, with its tables): %.2f ms\n", kFiles, ours * 1e3);
    // The ratio is printed as 0 when the read time is not positive, so there is no division by
    // zero.
    std::printf("plain read of the same files:                                      %.3f ms (ratio %.1f)\n", read * 1e3,
                read > 0 ? ours / read : 0.0);
    benchmark::Shutdown();
    return 0;
}
