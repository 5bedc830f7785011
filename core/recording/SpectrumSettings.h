// The sizes a channel's spectrum may have.
#pragma once

#include <bit>
#include <cstdint>

namespace korvalin {

// Spectrum sizes: powers of two from 2 to 1024 (a channel's Spectrum holds
// 1024 values).
inline constexpr std::int32_t kMinSpectrumSize = 2;
inline constexpr std::int32_t kMaxSpectrumSize = 1024;

constexpr bool IsValidSpectrumSize(std::int32_t n) {
    return n >= kMinSpectrumSize && n <= kMaxSpectrumSize && std::has_single_bit(static_cast<std::uint32_t>(n));
}

}  // namespace korvalin
