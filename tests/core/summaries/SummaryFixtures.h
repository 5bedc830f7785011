// Fixture files of the lists and the FFT summary (written by
// tests/fixtures/summaries/make_fixtures.py) and small writers for cases.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace korvalin::test {

inline std::string SummaryFixture(const std::string& name) {
    return std::string(KORVALIN_FIXTURES) + "/summaries/" + name;
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A score file: a 520-byte header with the epoch length at 472, then the bytes.
inline std::vector<std::uint8_t> ScoreFileBytes(const std::vector<std::uint8_t>& epochs, std::uint32_t seconds = 10) {
    std::vector<std::uint8_t> b(520 + epochs.size(), 0);
    for (int i = 0; i < 4; ++i) b[472 + i] = static_cast<std::uint8_t>(seconds >> (8 * i));
    std::copy(epochs.begin(), epochs.end(), b.begin() + 520);
    return b;
}

// An event log: the 512-byte header, then one 16-byte record (second,
// millisecond, state) for each of `seconds`, switched on and off in turn.
inline std::vector<std::uint8_t> EventBytes(const std::vector<std::int32_t>& seconds) {
    std::vector<std::uint8_t> b(512, 0);
    b[0] = 2;
    for (std::size_t i = 0; i < seconds.size(); ++i) {
        std::uint8_t r[16] = {};
        const auto s = static_cast<std::uint32_t>(seconds[i]);
        for (int k = 0; k < 4; ++k) r[k] = static_cast<std::uint8_t>(s >> (8 * k));
        r[8] = i % 2 == 0 ? 1 : 0;
        b.insert(b.end(), r, r + 16);
    }
    return b;
}

// Lines of a reference file, comments left out, split at blanks.
inline std::vector<std::vector<std::string>> ReferenceLines(const std::string& path) {
    std::vector<std::vector<std::string>> out;
    std::ifstream f(path);
    for (std::string line; std::getline(f, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        out.push_back(words);
    }
    return out;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

}  // namespace korvalin::test
