// Conversions of computed values into stored integers. Every conversion
// saturates at the range of its target and maps NaN to 0, so no value
// (an infinite gain, a log of zero) ever reaches an undefined conversion.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace korvalin {

// Clamps an integer result to -32768..32767.
constexpr std::int16_t SaturateToInt16(std::int64_t v) {
    if (v > std::numeric_limits<std::int16_t>::max()) return std::numeric_limits<std::int16_t>::max();
    if (v < std::numeric_limits<std::int16_t>::min()) return std::numeric_limits<std::int16_t>::min();
    return static_cast<std::int16_t>(v);
}

// Truncates toward zero into -32768..32767; NaN gives 0.
inline std::int16_t TruncToInt16(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 32767.0) return 32767;
    if (v <= -32768.0) return -32768;
    return static_cast<std::int16_t>(v);
}

// The sample rounding: trunc(v + 0.5), so 2.5 gives 3, -2.5 gives -2 and
// -1.7 gives -1. The sum is formed in double precision, where it is exact
// for every float argument; the result saturates and NaN gives 0.
inline std::int16_t RoundToInt16(double v) { return TruncToInt16(v + 0.5); }

// Truncates toward zero into the int32 range; NaN gives 0.
inline std::int32_t TruncToInt32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

}  // namespace korvalin
