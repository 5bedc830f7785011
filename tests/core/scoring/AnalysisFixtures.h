// Recordings of chosen signals for the epoch-spectra and automatic-scoring
// tests, the numpy reference of the epoch spectra, and a progress recorder.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../common/ScriptedPrompt.h"
#include "../recording/RecordingFileHelpers.h"
#include "recording/FileConfig.h"

namespace korvalin::testing {

// The defaults give an EMG channel at 128 Hz with int16 samples, no spectra and every sample 0.
struct TSignalChannel {
    std::int32_t Type = ctEMG;
    std::int32_t Rate = 128;
    bool Float = false;
    bool Spectra = false;  // OnlineAnalysis in the record
    // Sample i of the recording (from its first sample).
    std::function<double(std::int64_t)> Sample = [](std::int64_t) { return 0.0; };
};

struct TSignalRecording {
    // The writing loop runs while b x BlockSeconds < Seconds, so a remainder rounds up to a whole
    // block: 605 s in blocks of 10 writes 61 blocks, which is 610 s.
    std::int64_t Seconds = 600;     // a multiple of BlockSeconds
    std::int32_t BlockSeconds = 10;
    std::int32_t FrequencyBase = 1024;
    std::vector<TSignalChannel> Channels;
};

// Writes the recording with the core writer (int16 samples rounded and
// held to their range, float samples as float); returns its path.
inline std::string WriteSignalRecording(const TTempDir& dir, const std::string& name, const TSignalRecording& r) {
    TRecordingConfig config;
    config.SubjectCount = 1;
    config.SaveSegSeconds = r.BlockSeconds;
    config.FrequencyBase = r.FrequencyBase;
    TFileConfig f;
    f.SetVersion(kCurrentVersion);
    f.Info.FileName = "Rat";
    f.Info.BlockSeconds = r.BlockSeconds;
    // The channel list is sized before it is filled, and SetChannelType hands back the channel for
    // the settings that follow.
    f.SetADNumber(static_cast<std::int32_t>(r.Channels.size()));
    for (std::size_t c = 0; c < r.Channels.size(); ++c) {
        auto& ch = SetChannelType(f.ADChannels[c], r.Channels[c].Type);
        ch.ADPort = static_cast<std::int32_t>(c);
        ch.Rate = r.Channels[c].Rate;
        ch.DataType = r.Channels[c].Float ? kDataFloat32 : kDataInt16;
        ch.OnlineAnalysis = r.Channels[c].Spectra ? 1 : 0;
        // A spectra channel with no FFT size is given 256 points, a Hanning window and an FFTHigh
        // of 81.
        if (ch.OnlineAnalysis && ch.FFTSize == 0) {
            ch.FFTSize = 256;
            ch.FFTWindow = fwiHanning;
            ch.FFTHigh = 81;
        }
        // With a rate of 128 and blocks of 10 s, this gives 1280 samples per block.
        ch.SamplesPerBlock = ch.Rate * r.BlockSeconds;
    }
    const std::string path = dir.Path(name);
    const TResult made = CreateRecordingFile(path, config, f);
    // A failed creation is recorded as a test failure, but the blocks are still attempted.
    EXPECT_TRUE(made.Ok) << made.Message;
    // Block b holds samples b x n .. (b + 1) x n - 1 of each channel, so Sample sees one running
    // index across blocks.
    for (std::int64_t b = 0; b * r.BlockSeconds < r.Seconds; ++b) {
        for (std::size_t c = 0; c < r.Channels.size(); ++c) {
            auto& ch = f.ADChannels[c];
            const std::int64_t n = static_cast<std::int64_t>(ch.Rate) * r.BlockSeconds;
            const std::int64_t first = b * n;
            if (r.Channels[c].Float) {
                ch.History.assign(static_cast<std::size_t>(n), 0.0f);
                for (std::int64_t i = 0; i < n; ++i) ch.History[i] = static_cast<float>(r.Channels[c].Sample(first + i));
            } else {
                ch.History16.assign(static_cast<std::size_t>(n), 0);
                // lround rounds halves away from zero, so -2.5 becomes -3; the clamp keeps 40000
                // at 32767 instead of letting it wrap.
                for (std::int64_t i = 0; i < n; ++i)
                    ch.History16[i] = static_cast<std::int16_t>(
                        std::clamp(std::lround(r.Channels[c].Sample(first + i)), -32768L, 32767L));
            }
        }
        // Each block is written only after every channel's history holds that block's samples.
        EXPECT_TRUE(f.WriteBlock());
    }
    f.CloseFile();
    return path;
}

// One case of tests/fixtures/scoring/epoch_spectra.txt.
struct TSpectraCase {
    // The field order matches the order in which a "case" line is read below.
    int Id = 0, Rate = 0, Base = 0, Seconds = 0, Epochs = 0, Float = 0, Window = 0, Size = 0, Low = 0, High = 0;
    int StoredLow = 0, StoredHigh = 0, Count = 0, Step = 0;
    std::vector<double> Samples;
    std::vector<std::vector<double>> Spectra;  // per epoch, bins StoredLow .. StoredHigh - 1
    std::vector<std::vector<double>> Edges;    // per epoch, SEF50 .. SEF95
};

inline std::vector<TSpectraCase> ReadSpectraCases() {
    std::ifstream in(std::string(KORVALIN_FIXTURES) + "/scoring/epoch_spectra.txt");
    EXPECT_TRUE(in.good()) << "epoch_spectra.txt missing";
    std::vector<TSpectraCase> cases;
    auto numbers = [](std::istringstream& s) {
        std::vector<double> v;
        for (double x; s >> x;) v.push_back(x);
        return v;
    };
    // A "case" line starts a new case; "samples", "spectrum" and "edges" lines attach to the
    // latest one, and the epoch number is read and dropped, so the epochs follow the order of the
    // lines.
    for (std::string line; std::getline(in, line);) {
        // Blank lines and lines starting with # are skipped.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        std::string tag;
        s >> tag;
        if (tag == "case") {
            TSpectraCase c;
            s >> c.Id >> c.Rate >> c.Base >> c.Seconds >> c.Epochs >> c.Float >> c.Window >> c.Size >> c.Low >>
                c.High >> c.StoredLow >> c.StoredHigh >> c.Count >> c.Step;
            cases.push_back(c);
        } else if (tag == "samples") {
            cases.back().Samples = numbers(s);
        } else if (tag == "spectrum") {
            int e = 0;
            s >> e;
            cases.back().Spectra.push_back(numbers(s));
        } else if (tag == "edges") {
            int e = 0;
            s >> e;
            cases.back().Edges.push_back(numbers(s));
        }
    }
    return cases;
}

// Keeps what a run reported; cancels at the given call (0: never).
struct TProgressLog {
    std::vector<double> Fractions;
    std::vector<std::string> Texts;
    int CancelAt = 0;
    bool operator()(double fraction, const std::string& text) {
        Fractions.push_back(fraction);
        Texts.push_back(text);
        // A true return lets the run go on; with CancelAt 3, calls 1 and 2 return true and call 3
        // and every later call return false.
        return CancelAt == 0 || static_cast<int>(Fractions.size()) < CancelAt;
    }
};

}  // namespace korvalin::testing
