// A recorded day for the scoring benchmarks: one subject, EEG and EMG at
// 128 Hz in 1-second blocks (the simulated set-up's save segment), 24 hours
// of alternating wake and sleep stretches, written once into a temporary
// folder that lives as long as the object.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "recording/FileConfig.h"

namespace korvalin::bench {

class TDayRecording {
public:
    static constexpr std::int64_t kSeconds = 86400;
    static constexpr std::int32_t kRate = 128;

    TDayRecording() {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvalin-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        Folder = pattern;
        Path = Folder + "/Day.ODF";
        Write();
    }
    ~TDayRecording() {
        std::error_code ec;
        std::filesystem::remove_all(Folder, ec);
    }
    TDayRecording(const TDayRecording&) = delete;
    TDayRecording& operator=(const TDayRecording&) = delete;

    std::string Folder, Path;

private:
    void Write() {
        TRecordingConfig config;
        config.SubjectCount = 1;
        config.SaveSegSeconds = 1;
        TFileConfig f;
        f.SetVersion(kCurrentVersion);
        f.Info.FileName = "Day";
        f.Info.BlockSeconds = 1;
        f.ADChannels[0].ADPort = 0;
        f.ADChannels[1].ADPort = 1;
        for (auto& c : f.ADChannels) c.SamplesPerBlock = c.Rate;
        if (!CreateRecordingFile(Path, config, f)) std::abort();
        std::mt19937 gen(3);
        std::normal_distribution<float> noise(0.0f, 1.0f);
        auto& eeg = f.ADChannels[0].History16;
        auto& emg = f.ADChannels[1].History16;
        eeg.assign(kRate, 0);
        emg.assign(kRate, 0);
        for (std::int64_t t = 0; t < kSeconds; ++t) {
            const bool awake = (t / 420) % 2 == 0;  // 7-minute stretches
            for (std::int32_t j = 0; j < kRate; ++j) {
                const double s = static_cast<double>(t) + static_cast<double>(j) / kRate;
                const double wave = awake ? 300 * std::sin(2 * std::numbers::pi * 7.0 * s)
                                          : 900 * std::sin(2 * std::numbers::pi * 2.0 * s);
                eeg[j] = static_cast<std::int16_t>(wave + 200 * noise(gen));
                const bool burst = awake && (t % 7 == 0) && j < 40;
                emg[j] = static_cast<std::int16_t>((awake ? 120 : 40) * noise(gen) * (burst ? 6.0f : 1.0f));
            }
            if (!f.WriteBlock()) std::abort();
        }
        f.CloseFile();
    }
};

// The reference both day benchmarks report against: reading the whole file
// in 1 MB pieces. Returns the bytes read.
inline std::size_t ReadWholeFile(const std::string& path) {
    static std::vector<char> buffer(1 << 20);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    std::size_t total = 0;
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0;) total += n;
    std::fclose(f);
    return total;
}

}  // namespace korvalin::bench
