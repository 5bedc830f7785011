// A recording for the respiration windows, written with the core writers.
//
// 30 minutes in 10-s blocks, EEG, EMG, RSP and PZA at 64 samples per
// second. Epochs 0-29 and 90-99 are awake (EMG and PZA bursts of ten times
// the amplitude in four half-seconds), the others asleep (steady EMG and
// PZA). The respiration is 20000 sin(2 pi (k + 0.5) / 40): 1.6 breaths per
// second, every epoch starting at the same phase. Apneas (breathing gone)
// in epochs 40 (3.0-5.0 s), 130 (2.0-4.5 s) and, awake, 95 (3.0-5.0 s);
// hypopneas (breathing at 30 %) in epochs 60 (4.0-6.5 s) and 150
// (1.0-3.0 s). Without respiration the RSP channel is a second EEG.
#pragma once

#include <cmath>
#include <string>

#include "ScoreWindowRig.h"

namespace korvalin::test {

constexpr std::int32_t kRespirationRate = 64;
constexpr std::int64_t kRespirationSeconds = 1800;
constexpr std::int64_t kRespirationEpochSamples = kRespirationRate * 10;
constexpr double kBreathAmplitude = 20000.0;

inline bool Awake(std::int64_t epoch) { return epoch < 30 || (epoch >= 90 && epoch < 100); }

// The breathing's amplitude factor at second `t` of epoch `e`.
inline double Breathing(std::int64_t e, double t) {
    auto in = [t](double a, double b) { return t >= a && t < b; };
    if ((e == 40 && in(3.0, 5.0)) || (e == 130 && in(2.0, 4.5)) || (e == 95 && in(3.0, 5.0))) return 0.0;
    if ((e == 60 && in(4.0, 6.5)) || (e == 150 && in(1.0, 3.0))) return 0.3;
    return 1.0;
}

inline std::int16_t RespirationSample(std::int64_t k) {
    const std::int64_t e = k / kRespirationEpochSamples;
    const double t = static_cast<double>(k % kRespirationEpochSamples) / kRespirationRate;
    return static_cast<std::int16_t>(
        std::lround(kBreathAmplitude * Breathing(e, t) * std::sin(2.0 * M_PI * (static_cast<double>(k) + 0.5) / 40.0)));
}

// EMG and PZA: a steady sine, ten times higher in four half-seconds of
// every awake epoch.
inline std::int16_t ActivitySample(std::int64_t k) {
    const std::int64_t e = k / kRespirationEpochSamples;
    const std::int64_t half = (k % kRespirationEpochSamples) / (kRespirationRate / 2);
    const double gain = Awake(e) && (half == 2 || half == 6 || half == 10 || half == 14) ? 10.0 : 1.0;
    return static_cast<std::int16_t>(std::lround(100.0 * gain * std::sin(2.0 * M_PI * static_cast<double>(k) / 8.0)));
}

inline bool WriteRespirationRecording(const std::string& path, bool withRespiration = true) {
    constexpr std::int32_t kBlock = kTestBlockSeconds;
    TRecordingConfig config;
    TFileConfig f;
    StartTestRecording(config, f, "Rat3");
    f.SetADNumber(4);
    const std::int32_t types[4] = {ctEEG, ctEMG, withRespiration ? ctRSP : ctEEG, ctPZA};
    for (int c = 0; c < 4; ++c) SetChannelType(f.ADChannels[c], types[c]).Rate = kRespirationRate;
    if (!CreateRecordingFile(path, config, f).Ok) return false;
    for (std::int64_t b = 0; b * kBlock < kRespirationSeconds; ++b) {
        for (int c = 0; c < 4; ++c) {
            auto& ch = f.ADChannels[c];
            ch.History16.assign(static_cast<std::size_t>(kRespirationRate) * 60, 0);
            const std::size_t from = ch.History16.size() - static_cast<std::size_t>(kRespirationEpochSamples);
            for (std::int64_t i = 0; i < kRespirationEpochSamples; ++i) {
                const std::int64_t k = b * kRespirationEpochSamples + i;
                ch.History16[from + i] = c == 0 ? EEGSample(k) : c == 2 ? RespirationSample(k) : ActivitySample(k);
            }
        }
        if (!f.WriteBlock()) return false;
    }
    f.CloseFile();
    return true;
}

}  // namespace korvalin::test
