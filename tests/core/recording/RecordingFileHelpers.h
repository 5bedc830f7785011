// Helpers of the recording-file tests: temporary folders, whole-file reads
// and writes, small recordings written with the core writers, and byte
// images of records for "nothing changed" comparisons.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "recording/ConfigurationFile.h"
#include "recording/FileConfig.h"
#include "recording/RecordingConfig.h"
#include "acquisition/SubjectSetup.h"

namespace korvalin::testing {

using TBytes = std::vector<std::uint8_t>;

// A fresh folder under /tmp, removed with everything in it at the end.
class TTempDir {
public:
    TTempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvalin-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        Root = pattern;
    }
    ~TTempDir() {
        std::error_code ec;
        std::filesystem::remove_all(Root, ec);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    std::string Path(const std::string& name) const { return (Root / name).string(); }

private:
    std::filesystem::path Root;
};

inline TBytes ReadAll(const std::string& path) {
    // Read whole, not byte by byte: recordings of hours are read in loops.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    const std::streamoff size = in.tellg();
    if (size <= 0) return {};
    TBytes bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

inline void WriteAll(const std::string& path, const TBytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Little-endian stores into a file image at a byte offset.
inline void PutI32(TBytes& b, std::size_t at, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<std::uint8_t>(u >> (8 * i));
}
inline void PutF32(TBytes& b, std::size_t at, float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    PutI32(b, at, static_cast<std::int32_t>(u));
}
inline std::int32_t GetI32(const TBytes& b, std::size_t at) {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(b.at(at + i)) << (8 * i);
    return static_cast<std::int32_t>(u);
}
inline float GetF32(const TBytes& b, std::size_t at) {
    const auto u = static_cast<std::uint32_t>(GetI32(b, at));
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}

// Offsets of the file layouts, worked out by hand from the published records.
namespace layout {
inline constexpr std::size_t kConfig = 1224;        // recording configuration
inline constexpr std::size_t kInfor = 1496;         // subject file-information block
inline constexpr std::size_t kADHead = 512;
inline constexpr std::size_t kDOHead = 128;
inline constexpr std::size_t kVersion = 0;
inline constexpr std::size_t kSubjectCount = 288;
inline constexpr std::size_t kSaveSegSeconds = 344;
inline constexpr std::size_t kFrequencyBase = 372;
// within a file-information block
inline constexpr std::size_t kFileName = 0;
inline constexpr std::size_t kADCount = 488;
inline constexpr std::size_t kDOCount = 500;
inline constexpr std::size_t kVersionCode = 544;
// within an analog channel head
inline constexpr std::size_t kADPort = 4;
inline constexpr std::size_t kChannelType = 8;
inline constexpr std::size_t kDataType = 12;
inline constexpr std::size_t kName = 16;
inline constexpr std::size_t kRate = 80;
inline constexpr std::size_t kFFTSize = 184;
inline constexpr std::size_t kFFTWindow = 188;
// within a digital output head
inline constexpr std::size_t kDORate = 16;
inline constexpr std::size_t kDOName = 80;
}  // namespace layout

// A subject with EEG and EMG at 128 Hz and, when asked, a "Stim" output.
inline TFileConfig MakeSubject(bool withStim, std::int32_t blockSeconds) {
    TFileConfig f;
    f.SetVersion(kCurrentVersion);
    f.Info.FileName = "Rat7";
    f.Info.SubjectName = "Rat7";
    f.Info.BlockSeconds = blockSeconds;
    f.ADChannels[0].ADPort = 4;
    f.ADChannels[1].ADPort = 5;
    if (withStim) {
        f.SetDONumber(1);
        auto& d = f.DOChannels[0];
        d.Name = "Stim";
        d.SetRate(1);
        d.BlockSeconds = blockSeconds;
        d.SetHistoryLength(60);
        d.SamplesPerBlock = blockSeconds;
    }
    for (auto& c : f.ADChannels) c.SamplesPerBlock = c.Rate * blockSeconds;
    return f;
}

// Sample k of analog channel c in a test recording.
inline std::int16_t TestSample(int c, std::int64_t k) {
    return static_cast<std::int16_t>((k * 7 + c * 1000) % 30000 - 15000);
}

// Fills the 60-second histories so that the next block written holds
// seconds [block x BlockSeconds, (block + 1) x BlockSeconds) of TestSample.
inline void FillHistories(TFileConfig& f, std::int64_t block) {
    const std::int64_t s = f.Info.BlockSeconds;
    for (int c = 0; c < f.Info.ADCount; ++c) {
        auto& ch = f.ADChannels[c];
        ch.History16.assign(static_cast<std::size_t>(ch.Rate) * 60, 0);
        const std::int64_t n = static_cast<std::int64_t>(ch.Rate) * s;
        const std::size_t from = ch.History16.size() - static_cast<std::size_t>(n);
        for (std::int64_t i = 0; i < n; ++i) ch.History16[from + i] = TestSample(c, block * n + i);
    }
    for (auto& d : f.DOChannels) {
        // The block takes the seconds in front of the newest one.
        d.History.assign(60, 0);
        for (std::int64_t i = 0; i < s; ++i) d.History[60 - 1 - s + i] = (block % 2) ? kOutputOn : 0;
    }
    f.ScoreByte = static_cast<std::uint8_t>(block + 1);
}

// Writes a recording of `blocks` blocks with the core writers; returns its path.
inline std::string WriteRecording(const TTempDir& dir, const std::string& name, std::int64_t blocks,
                                  bool withStim = true, std::int32_t blockSeconds = 10) {
    TRecordingConfig config;
    config.SubjectCount = 1;
    config.SaveSegSeconds = blockSeconds;
    TFileConfig f = MakeSubject(withStim, blockSeconds);
    const std::string path = dir.Path(name);
    const TResult r = CreateRecordingFile(path, config, f);
    EXPECT_TRUE(r.Ok) << r.Message;
    for (std::int64_t b = 0; b < blocks; ++b) {
        FillHistories(f, b);
        EXPECT_TRUE(f.WriteBlock());
    }
    f.CloseFile();
    return path;
}

// Writes a configuration of n default subjects; returns its path.
inline std::string WriteConfiguration(const TTempDir& dir, const std::string& name, int subjects) {
    TRecordingConfig config;
    config.SetSubjectNumber(subjects);
    config.SaveSegSeconds = 10;
    std::vector<TFileConfig> list = BuildSubjects(config);
    const std::string path = dir.Path(name);
    const TResult r = SaveConfiguration(path, config, list);
    EXPECT_TRUE(r.Ok) << r.Message;
    return path;
}

// Everything of a subject that a reader could change: version, counts,
// channel list and the byte images of the file-information block and heads.
inline TBytes SubjectImage(const TFileConfig& f) {
    TBytes out;
    auto add = [&](const auto& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); };
    auto addValue = [&](const auto& v) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
        out.insert(out.end(), p, p + sizeof v);
    };
    addValue(f.Version);
    addValue(f.ChannelCountAll);
    add(EncodeRecord(f.Info));
    add(f.Info.Image);
    for (const auto& c : f.ADChannels) add(EncodeRecord(c.Head()));
    for (const auto& c : f.DAChannels) add(EncodeRecord(static_cast<const TDAChannelHead&>(c)));
    for (const auto& c : f.DIChannels) add(EncodeRecord(static_cast<const TDIChannelHead&>(c)));
    for (const auto& c : f.DOChannels) add(EncodeRecord(static_cast<const TDOChannelHead&>(c)));
    addValue(f.ADChannels.size());
    addValue(f.DAChannels.size());
    addValue(f.DIChannels.size());
    addValue(f.DOChannels.size());
    addValue(f.Channels.size());
    for (const auto& c : f.Channels) {
        addValue(c.Kind);
        addValue(c.Index);
        addValue(c.Selected);
    }
    addValue(f.FileOpen);
    return out;
}

inline TBytes ConfigImage(const TRecordingConfig& c) {
    TBytes out;
    const auto encoded = EncodeRecord(c);
    out.insert(out.end(), encoded.begin(), encoded.end());
    out.insert(out.end(), c.Image.begin(), c.Image.end());
    return out;
}

}  // namespace korvalin::testing
