// The online vigilance states and the names the Record window and the
// control show for them.
#pragma once

#include <array>
#include <cstdint>

namespace korvalin {

inline constexpr int kOnlineStateCount = 5;
inline constexpr std::int32_t kOnlineNoSignal = 0;
inline constexpr std::int32_t kOnlineWake = 1;
inline constexpr std::int32_t kOnlineNREMS = 2;
inline constexpr std::int32_t kOnlineREMS = 3;
inline constexpr std::int32_t kOnlineArtifact = 4;

inline constexpr std::array<const char*, kOnlineStateCount> kOnlineStateNames = {"No Signal", "WAKE", "NREMS", "REMS",
                                                                                 "Artifact"};

// Criteria columns of the editor and the scorer.
inline constexpr int kParameterCount = 6;

}  // namespace korvalin
