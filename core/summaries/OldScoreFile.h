// Read-only formats of the lists that no other part of the program owns:
// the older score file (".SCR": 6-byte records per 10-s epoch, state in the
// high nibble of byte 0, temperature as float32 at offset 2, no header) and
// the plain spectrum file (".FFT": 81 float32 powers for 0 .. 40 Hz per
// 10-s epoch, no header).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/Result.h"

namespace korvalin {

struct TSCR {
    std::int16_t StateWord = 0;
    float Temperature = 0;
    // The state as every reader uses it: (byte 0 >> 4) mod 6.
    std::uint8_t State() const { return static_cast<std::uint8_t>(((StateWord & 0xFF) >> 4) % 6); }
};

inline constexpr std::int64_t kSCRRecordBytes = 6;
inline constexpr std::int32_t kSCREpochSeconds = 10;
inline constexpr std::int32_t kFFTFileBins = 81;
inline constexpr std::int64_t kFFTRecordBytes = 4 * kFFTFileBins;
inline constexpr float kFFTFileBinWidth = 0.5f;

// Reads every whole record of a .SCR (a trailing partial record is left
// out). Refuses a file that will not open or holds no whole record; on
// failure `records` is unchanged.
TResult ReadOldScoreFile(const std::string& path, std::vector<TSCR>& records);

// Reads every record of a .FFT. Refuses a file that will not open, is
// empty, or whose length is not a whole number of records (a cut file);
// on failure `records` is unchanged.
TResult ReadPlainSpectrumFile(const std::string& path, std::vector<std::array<float, kFFTFileBins>>& records);

}  // namespace korvalin
