// A small recording for the respiration evaluation, every channel at 100
// samples per second: an EEG, a motion
// channel (EMG or PZA) whose square wave the automatic scorer reads as
// NREMS except in the Wake epochs, where two half-second windows carry
// bursts, and a respiration channel at 100 per second breathing once a
// second, 1000 sin(2 pi (i + 0.25) / 100): rising through zero at every
// whole second and falling through it half a second later. Apneas are flat
// at 0, hypopneas breathe at 30 % of that amplitude.
#pragma once

#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "../scoring/AnalysisFixtures.h"

namespace korvalin::testing {

struct TBreathingStretch {
    std::int64_t FromSecond, ToSecond;  // [from, to) from the start
    bool Apnea;                         // else a hypopnea
};

struct TRespirationRecording {
    std::int64_t Epochs = 250;  // of 10 s
    std::set<std::int64_t> Wake = {10, 20, 200};
    std::vector<TBreathingStretch> Stretches;
    std::int32_t MotionType = ctPZA;
    bool WithRespiration = true;
};

inline double Breathing(const std::vector<TBreathingStretch>& stretches, std::int64_t i) {
    double amplitude = 1000.0;
    for (const auto& s : stretches)
        if (i >= s.FromSecond * 100 && i < s.ToSecond * 100) amplitude = s.Apnea ? 0.0 : 300.0;
    return amplitude * std::sin(2 * std::numbers::pi * (static_cast<double>(i) + 0.25) / 100.0);
}

inline std::string WriteRespirationRecording(const TTempDir& dir, const std::string& name,
                                             const TRespirationRecording& r) {
    TSignalRecording s;
    s.Seconds = r.Epochs * 10;
    s.BlockSeconds = 10;
    s.FrequencyBase = 10000;
    TSignalChannel eeg;
    eeg.Type = ctEEG;
    eeg.Rate = 100;
    eeg.Sample = [](std::int64_t i) { return static_cast<double>((i * 37) % 400) - 200.0; };
    TSignalChannel motion;
    motion.Type = r.MotionType;
    motion.Rate = 100;
    const std::set<std::int64_t> wake = r.Wake;
    motion.Sample = [wake](std::int64_t i) {
        const std::int64_t e = i / 1000, d = (i % 1000) / 50;
        const double a = wake.count(e) && (d == 3 || d == 12) ? 600.0 : 100.0;
        return (i / 4) % 2 == 0 ? a : 0.0;
    };
    s.Channels = {eeg, motion};
    if (r.WithRespiration) {
        TSignalChannel rsp;
        rsp.Type = ctRSP;
        rsp.Rate = 100;
        const auto stretches = r.Stretches;
        rsp.Sample = [stretches](std::int64_t i) { return Breathing(stretches, i); };
        s.Channels.push_back(rsp);
    }
    return WriteSignalRecording(dir, name, s);
}

}  // namespace korvalin::testing
