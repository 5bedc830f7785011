// The detail view's text export of the samples of the page shown: a header
// line "Num, " then "<type text>,  " per channel, then one line per sample
// number k = 1 .. the largest N = Rate x RecordSeconds of the channels:
// "%4d," k, then per channel its sample k - 1 counted from the first epoch
// of the page ("%5d," for 16-bit channels; for float channels the shortest
// text that reads back as the same float). A slower channel runs on into
// its following samples of the page, so every line of every channel holds
// a sample. A cell is empty only where the buffer or the scoring range
// ends (the buffers hold no data there). Numbers are written in the C
// format whatever the locale.
#pragma once

#include <cstdint>
#include <string>

#include "recording/FileConfig.h"

namespace korvalin {

// `firstSlot`: the buffer slot of the page's first epoch; `endSlot`: the
// first slot past the scoring range (or the buffer's slot count).
std::string EpochSamplesText(const TFileConfig& file, std::int32_t firstSlot, std::int32_t recordSeconds,
                             std::int32_t endSlot);

// A float as the shortest text that reads back as the same float, in the
// C format ("37.09", "1e-05", "-0.5").
std::string SampleFloatText(float value);

}  // namespace korvalin
