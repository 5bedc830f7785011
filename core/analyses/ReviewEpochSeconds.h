// The review windows (respiration table, EMG microsegments, stage plot,
// event list) count every epoch as this many seconds when they turn epoch
// numbers into clock times or minutes, whatever the score's epoch length.
#pragma once

#include <cstdint>

namespace korvalin {

inline constexpr std::int32_t kReviewEpochSeconds = 10;

}  // namespace korvalin
