// Conversion of raw board counts into a channel's values and its 60-second
// histories. The acquisition step calls ConvertBlock once per new second
// and analog channel; the calibration step calls ConvertCalibrationBlock.
//
// Both work in place on the channel's buffers, sized once when a recording
// (or a calibration) is prepared:
//   Raw, Work           at least start + seconds x rate values,
//   History, History16  60 x rate values (oldest first).
// They allocate nothing. When the buffers cannot hold the block, or an
// argument is negative, they change nothing and return false.
//
// History16 always holds trunc(History + 0.5) of the same position: both
// histories are shifted together and only the new values are rounded,
// which gives the same int16 history as rounding all 60 seconds again.
#pragma once

#include <cstdint>

#include "recording/ADChannelConfig.h"

namespace korvalin {

// Seconds of history a recording channel keeps.
inline constexpr std::int32_t kHistorySeconds = 60;

// Converts Raw[start .. start + seconds x Rate - 1] into Work (when convert
// is set; otherwise Work is taken as it is), forms the first difference of
// a piezo channel, inverts when Invert is set, and appends the block to
// History and History16. range is the input range in microvolts (AIRange).
bool ConvertBlock(TADChannelConfig& channel, std::int32_t start, std::int32_t seconds, std::int32_t range,
                  bool convert);

// The calibration variant: perSecond values per second, Work = (raw - 32768)
// x 2 x range / 65536 µV (152.587890625 at the ±5 V range), no calibration
// points, no piezo difference, no inversion; histories of 60 x perSecond values.
bool ConvertCalibrationBlock(TADChannelConfig& channel, std::int32_t start, std::int32_t seconds,
                             std::int32_t perSecond, std::int32_t range);

// The value of one raw count under the channel's calibration, in single
// precision exactly as ConvertBlock forms it.
float ConvertCount(const TADChannelConfig& channel, std::uint16_t raw, std::int32_t range);

}  // namespace korvalin
