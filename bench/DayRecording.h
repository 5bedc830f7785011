// A recorded day for the scoring benchmarks: one subject, EEG and EMG at
// 128 Hz (and as many more EEG channels as asked for) in 1-second blocks
// (the simulated set-up's save segment), 24 hours of alternating wake and
// sleep stretches, written once into a temporary folder of its own that
// lives as long as the object.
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

    explicit TDayRecording(int channels = 2) : Channels(channels < 2 ? 2 : channels) {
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
    int Channels;

private:
    void Write() {
        TRecordingConfig config;
        config.SubjectCount = 1;
        config.SaveSegSeconds = 1;
        TFileConfig f;
        f.SetVersion(kCurrentVersion);
        f.Info.FileName = "Day";
        f.Info.BlockSeconds = 1;
        if (Channels > 2) f.SetADNumber(Channels);
        for (int i = 0; i < Channels; ++i) {
            if (i >= 2) SetChannelType(f.ADChannels[static_cast<std::size_t>(i)], ctEEG).Rate = kRate;
            f.ADChannels[static_cast<std::size_t>(i)].ADPort = i;
        }
        for (auto& c : f.ADChannels) c.SamplesPerBlock = c.Rate;
        if (!CreateRecordingFile(Path, config, f)) std::abort();
        std::mt19937 gen(3);
        std::normal_distribution<float> noise(0.0f, 1.0f);
        auto& eeg = f.ADChannels[0].History16;
        auto& emg = f.ADChannels[1].History16;
        for (auto& c : f.ADChannels) c.History16.assign(kRate, 0);
        for (std::int64_t t = 0; t < kSeconds; ++t) {
            const bool awake = (t / 420) % 2 == 0;  // 7-minute stretches
            for (std::int32_t j = 0; j < kRate; ++j) {
                const double s = static_cast<double>(t) + static_cast<double>(j) / kRate;
                const double wave = awake ? 300 * std::sin(2 * std::numbers::pi * 7.0 * s)
                                          : 900 * std::sin(2 * std::numbers::pi * 2.0 * s);
                eeg[j] = static_cast<std::int16_t>(wave + 200 * noise(gen));
                const bool burst = awake && (t % 7 == 0) && j < 40;
                emg[j] = static_cast<std::int16_t>((awake ? 120 : 40) * noise(gen) * (burst ? 6.0f : 1.0f));
                for (int i = 2; i < Channels; ++i)
                    f.ADChannels[static_cast<std::size_t>(i)].History16[j] = static_cast<std::int16_t>(eeg[j] / i + 50 * noise(gen));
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
