// Recordings, score files and event logs for the scoring tests. Every
// sample tells where it came from: the int16 channel 0 holds t + 1 at
// every sample of recording second t, the float channel 1 holds -(t + 0.5),
// the digital output holds 1 + t mod 7. A zero therefore means "no data".
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../common/ScriptedPrompt.h"
#include "../recording/RecordingFileHelpers.h"
#include "recording/FileConfig.h"
#include "recording/StimulationData.h"

namespace korvalin::testing {

inline std::int16_t Int16Value(std::int64_t t) { return static_cast<std::int16_t>(t + 1); }
inline float FloatValue(std::int64_t t) { return -(static_cast<float>(t) + 0.5f); }
inline std::uint8_t StimValue(std::int64_t t) { return static_cast<std::uint8_t>(1 + t % 7); }

struct TTestRecording {
    std::int64_t Seconds = 3600;      // recorded seconds, a multiple of BlockSeconds
    std::int32_t BlockSeconds = 10;   // at most 58 (the output history is 60 s)
    std::int32_t Rate = 4;            // int16 channel 0
    std::int32_t FloatRate = 2;       // float channel 1; 0 for none
    bool Stim = true;                 // one digital output at 1 state per second
    bool Video = false;
    bool DigitalInput = false;        // one digital input at 4 samples per second (written as zeros)
};

// Writes the recording with the core writer; returns its path.
inline std::string WriteTestRecording(const TTempDir& dir, const std::string& name, const TTestRecording& setup) {
    EXPECT_LT(setup.Seconds, 32000) << "channel 0 encodes seconds in 16 bits";
    TRecordingConfig config;
    config.SubjectCount = 1;
    config.SaveSegSeconds = setup.BlockSeconds;
    TFileConfig f;
    f.SetVersion(kCurrentVersion);
    f.Info.FileName = "Rat";
    f.Info.BlockSeconds = setup.BlockSeconds;
    f.Info.VideoFlag = setup.Video ? 1 : 0;
    f.Info.StartDate = 45000.0;  // 2023-03-15
    f.Info.StartTime = 0.25;     // 06:00
    f.SetADNumber(setup.FloatRate > 0 ? 2 : 1);
    SetChannelType(f.ADChannels[0], ctEEG).Rate = setup.Rate;
    if (setup.FloatRate > 0) SetChannelType(f.ADChannels[1], ctTMP).Rate = setup.FloatRate;
    if (setup.DigitalInput) f.SetDINumber(1);
    if (setup.Stim) {
        f.SetDONumber(1);
        auto& d = f.DOChannels[0];
        d.Name = "Stim";
        d.SetRate(1);
        d.BlockSeconds = setup.BlockSeconds;
        d.SetHistoryLength(60);
    }
    const std::string path = dir.Path(name);
    const TResult r = CreateRecordingFile(path, config, f);
    EXPECT_TRUE(r.Ok) << r.Message;
    const std::int64_t s = setup.BlockSeconds;
    for (std::int64_t b = 0; b * s < setup.Seconds; ++b) {
        auto& c0 = f.ADChannels[0];
        c0.History16.assign(static_cast<std::size_t>(c0.Rate) * 60, 0);
        const std::size_t from0 = c0.History16.size() - static_cast<std::size_t>(c0.Rate * s);
        for (std::int64_t i = 0; i < c0.Rate * s; ++i) c0.History16[from0 + i] = Int16Value(b * s + i / c0.Rate);
        if (setup.FloatRate > 0) {
            auto& c1 = f.ADChannels[1];
            c1.History.assign(static_cast<std::size_t>(c1.Rate) * 60, 0.0f);
            const std::size_t from1 = c1.History.size() - static_cast<std::size_t>(c1.Rate * s);
            for (std::int64_t i = 0; i < c1.Rate * s; ++i) c1.History[from1 + i] = FloatValue(b * s + i / c1.Rate);
        }
        if (setup.Stim) {
            // A block takes the states of the seconds in front of the newest one.
            auto& d = f.DOChannels[0];
            d.History.assign(60, 0);
            for (std::int64_t i = 0; i < s; ++i) d.History[60 - 1 - s + i] = StimValue(b * s + i);
        }
        EXPECT_TRUE(f.WriteBlock());
    }
    f.CloseFile();
    return path;
}

// A score file image: 520-byte header, zero but for the epoch length at
// offset 472, then the epoch bytes.
inline TBytes ScoreFileBytes(std::uint32_t recordSeconds, const TBytes& epochs) {
    TBytes b(520, 0);
    PutI32(b, 472, static_cast<std::int32_t>(recordSeconds));
    b.insert(b.end(), epochs.begin(), epochs.end());
    return b;
}

// An event log of n alternating events.
inline void WriteEventLog(const std::string& path, int n) {
    TStimulationData d;
    ASSERT_TRUE(d.OpenEventFile(path));
    ASSERT_TRUE(d.WriteHeader());
    for (int i = 0; i < n; ++i) {
        d.CurrentEvent.Second = 100 + i;
        d.CurrentEvent.Millisecond = 1000 * (100 + i);
        d.CurrentEvent.State = static_cast<std::uint8_t>(i % 2 == 0);
        ASSERT_TRUE(d.WriteEvent());
    }
    d.CloseEventFile();
}

// Compares every buffer of `f` with the recording seconds
// [origin, origin + seconds): each second t with 0 <= t < limit holds its
// encoded values, every other second zeros. Returns the first mismatch.
inline std::string CheckBuffers(const TFileConfig& f, std::int64_t origin, std::int64_t seconds, std::int64_t limit,
                                bool checkInt16 = true) {
    auto valid = [&](std::int64_t t) { return t >= 0 && t < limit; };
    for (std::int64_t tau = 0; tau < seconds; ++tau) {
        const std::int64_t t = origin + tau;
        const auto& c0 = f.ADChannels[0];
        for (std::int64_t j = 0; checkInt16 && j < c0.Rate; ++j) {
            const std::int16_t want = valid(t) ? Int16Value(t) : 0;
            const std::int16_t got = c0.History16.at(static_cast<std::size_t>(tau * c0.Rate + j));
            if (got != want)
                return "int16 buffer second " + std::to_string(tau) + ": " + std::to_string(got) + " instead of " +
                       std::to_string(want);
        }
        if (f.ADChannels.size() > 1 && f.ADChannels[1].DataType == kDataFloat32) {
            const auto& c1 = f.ADChannels[1];
            for (std::int64_t j = 0; j < c1.Rate; ++j) {
                const float want = valid(t) ? FloatValue(t) : 0.0f;
                const float got = c1.History.at(static_cast<std::size_t>(tau * c1.Rate + j));
                if (got != want)
                    return "float buffer second " + std::to_string(tau) + ": " + std::to_string(got) + " instead of " +
                           std::to_string(want);
            }
        }
        if (!f.DOChannels.empty()) {
            const std::uint8_t want = valid(t) ? StimValue(t) : 0;
            const std::uint8_t got = f.DOChannels[0].History.at(static_cast<std::size_t>(tau));
            if (got != want)
                return "output buffer second " + std::to_string(tau) + ": " + std::to_string(got) + " instead of " +
                       std::to_string(want);
        }
    }
    return {};
}

}  // namespace korvalin::testing
