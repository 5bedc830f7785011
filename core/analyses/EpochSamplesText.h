// The detail view's text export of an epoch's samples: a header line
// "Num, " then "<type text>,  " per channel, then one line per sample
// number k = 1 .. the largest N of the channels: "%4d," k, then per
// channel its own k-th sample of the epoch ("%5d," for 16-bit channels, the
// value in general format for float channels), or an empty field where
// the channel has no k-th sample (slower channels, the end of the buffer).
#pragma once

#include <cstdint>
#include <string>

#include "recording/FileConfig.h"

namespace korvalin {

std::string EpochSamplesText(const TFileConfig& file, std::int32_t slot, std::int32_t recordSeconds);

}  // namespace korvalin
