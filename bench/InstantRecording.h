// A recording made by the acquisition step as fast as the machine allows
// (instant timing, the clock advanced by the benchmark), into a temporary
// folder of its own that lives as long as the object: the part the
// benchmarks of the acquisition step and of the simulated board share.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/AcquisitionEngine.h"
#include "common/Clock.h"
#include "common/Prompt.h"

namespace korvalin::bench {

class TInstantRecording {
public:
    // Starts recording the subjects from the board; the configuration, the
    // subjects, the board and the clock outlive the object.
    TInstantRecording(TRecordingConfig& config, std::vector<TFileConfig>& subjects, TBoardDriver& board, IClock& clock,
                      bool showSEF = false) {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvalin-recording-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        Folder = pattern;
        Engine = std::make_unique<TAcquisitionEngine>(config, subjects, board, clock, Prompt);
        TAcquisitionSettings settings;
        settings.Timing = TTimingMode::Instant;
        settings.Folder = Folder.string();
        settings.ShowSEF = showSEF;
        if (!Engine->StartRecording(settings).Ok) std::abort();
    }
    ~TInstantRecording() {
        Engine->Stop();
        std::error_code ec;
        std::filesystem::remove_all(Folder, ec);
    }
    TInstantRecording(const TInstantRecording&) = delete;
    TInstantRecording& operator=(const TInstantRecording&) = delete;

    void Tick() { Engine->Tick(); }

private:
    class TQuietPrompt : public IPrompt {
    public:
        TPromptAnswer Ask(const std::string&, const std::string&, TPromptButtons) override { return TPromptAnswer::Ok; }
    };
    TQuietPrompt Prompt;
    std::filesystem::path Folder;
    std::unique_ptr<TAcquisitionEngine> Engine;
};

// One iteration = one second recorded, in the 100-ms ticks `record` runs;
// reported as recorded seconds per processor second.
inline void RecordSeconds(benchmark::State& state, TManualClock& clock, TInstantRecording& recording) {
    for (auto _ : state) {
        for (int t = 0; t < 10; ++t) {
            clock.Advance(100);
            recording.Tick();
        }
    }
    state.counters["recorded_s_per_cpu_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace korvalin::bench
