// The acquisition step: seconds of recording processed per second of CPU,
// that is the multiple of real time the step keeps up with (the reference
// is real time itself). The board is a replay of one prefilled ring whose
// scan position follows a manual clock, so that only the engine's own work
// is timed. Each run writes into its own temporary folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "common/Clock.h"
#include "acquisition/AcquisitionEngine.h"
#include "acquisition/SubjectSetup.h"
#include "InstantRecording.h"
#include "RatioReporter.h"

using namespace korvalin;

namespace {

// Board driver whose control calls all report success and whose scan is the prefilled ring, with
// progress computed from the manual clock.
class TReplayBoard : public TBoardDriver {
public:
    explicit TReplayBoard(IClock& clock) : Clock(clock) {}
    std::int32_t BoardName(int, std::string& n) override { n = "Replay"; return 0; }
    std::int32_t DeclareRevision(float) override { return 0; }
    std::int32_t ConfigurePort(int, int, int) override { return 0; }
    std::int32_t SetBit(int, int, int, int) override { return 0; }
    std::int32_t WritePort(int, int, int) override { return 0; }
    std::int32_t SetupCounter(int) override { return 0; }
    // Fills the ring once with fixed-seed normal noise around 32768, so every run replays the same
    // data. The returned pointer stays valid only while Ring is not resized.
    std::uint16_t* AllocateScanBuffer(std::int64_t points) override {
        Ring.resize(static_cast<std::size_t>(points));
        std::mt19937 gen(7);
        std::normal_distribution<float> noise(32768.0f, 800.0f);
        for (auto& v : Ring) v = static_cast<std::uint16_t>(noise(gen));
        return Ring.data();
    }
    std::int32_t ReleaseScanBuffer(std::uint16_t*) override { return 0; }
    std::int32_t StartBackgroundScan(int, const TScanList&, const TScanList&, const TScanList&, int count,
                                     std::int32_t& rate, std::int32_t&, std::int64_t& points, std::uint16_t*,
                                     int) override {
        // Keeps what the engine asked for; ScanStatus derives all progress from these and the
        // clock reading taken here.
        Rate = rate;
        Entries = count;
        Points = points;
        Start = Clock.MonotonicMs();
        return 0;
    }
    std::int32_t ScanStatus(int, std::int16_t& status, std::int64_t& count, std::int64_t& index) override {
        status = kScanRunning;
        // Counts whole scans since the start, times the entries per scan. The division comes
        // before the multiplication by Entries, so part-scans are dropped. For example, 1500 ms at
        // rate 128 gives 1500*128/1000 = 192 scans, then 192*Entries points.
        count = (Clock.MonotonicMs() - Start) * Rate / 1000 * Entries;
        // Ring position of the newest point, wrapping at Points; -1 until the first point exists.
        index = count > 0 ? (count - 1) % Points : -1;
        return 0;
    }
    std::int32_t StopBackground(int) override { return 0; }

private:
    // The clock must outlive the board; the board only holds a reference.
    IClock& Clock;
    std::vector<std::uint16_t> Ring;
    std::int64_t Start = 0, Points = 0;
    std::int32_t Rate = 0;
    int Entries = 0;
};

struct TBenchRun {
    // Board(Clock) relies on Clock being declared before Board, so the clock is built first.
    // Recording is declared last, so it is destroyed first and stops the engine while the board
    // still exists.
    TBenchRun(int subjects, std::int32_t base, std::int32_t rate, bool spectra) : Board(Clock) {
        Config.SetSubjectNumber(subjects);
        Config.FrequencyBase = base;
        Config.SaveSegSeconds = 10;
        Config.LengthDays = 1;
        Subjects = BuildSubjects(Config);
        for (auto& s : Subjects)
            for (auto& ch : s.ADChannels) {
                ch.Rate = rate;
                ch.OnlineAnalysis = spectra ? 1 : 0;
                // At rate 128 a 256-point window spans 2 s; at 20000 a 1024-point window spans
                // about 51 ms.
                if (spectra) ch.FFTSize = rate >= 512 ? 1024 : 256;  // windows within two seconds
            }
        Recording = std::make_unique<korvalin::bench::TInstantRecording>(Config, Subjects, Board, Clock, spectra);
    }
    TManualClock Clock;
    TReplayBoard Board;
    TRecordingConfig Config;
    std::vector<TFileConfig> Subjects;
    std::unique_ptr<korvalin::bench::TInstantRecording> Recording;
};

// One iteration = one second of recording arrives and is processed.
void Run(benchmark::State& state, int subjects, std::int32_t base, std::int32_t rate, bool spectra) {
    TBenchRun run(subjects, base, rate, spectra);
    // The first 1.5 s are ticked outside the timed loop, so timing starts with the engine already
    // running on board data.
    run.Clock.Advance(1500);
    run.Recording->Tick();
    korvalin::bench::RecordSeconds(state, run.Clock, *run.Recording);
}

void BM_Acquisition_32Subjects_EEG_EMG_128Hz(benchmark::State& state) { Run(state, 32, 1024, 128, true); }
void BM_Acquisition_64Channels_20000Hz(benchmark::State& state) { Run(state, 32, 20000, 20000, true); }

}  // namespace

BENCHMARK(BM_Acquisition_32Subjects_EEG_EMG_128Hz)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_Acquisition_64Channels_20000Hz)->Unit(benchmark::kMillisecond)->Repetitions(3);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    korvalin::bench::TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // One iteration is one recorded second.
    const double small = reporter.Time("BM_Acquisition_32Subjects_EEG_EMG_128Hz/repeats:3");
    const double large = reporter.Time("BM_Acquisition_64Channels_20000Hz/repeats:3");
    std::printf("\n32 subjects, EEG and EMG at 128 Hz, 256-point online spectra: %.0f x real time\n",
                small > 0 ? 1e9 / small : 0.0);
    std::printf("64 channels at 20 kHz, 1024-point online spectra:              %.1f x real time\n",
                large > 0 ? 1e9 / large : 0.0);
    benchmark::Shutdown();
    return 0;
}
