#include "deprivation/WindowBlocks.h"

#include <algorithm>
#include <cmath>

namespace korvalin {

TWindowBlocks::TWindowBlocks() {
    const float on = std::min(static_cast<float>(BlockLength) / 60.0f, 120.0f);
    OnMinutes.fill(on);
    for (int q = 0; q < kMaxBlocks; ++q) WindowEnd[static_cast<std::size_t>(q)] = static_cast<std::int32_t>(on);
}

void TWindowBlocks::UpdatePosition(std::int32_t e) {
    // Settings are checked when applied; a zero length or count is never divided by.
    const std::int32_t length = std::max(BlockLength, 1);
    const std::int32_t count = std::clamp(BlockCount, 1, kMaxBlocks);
    CurrentBlock = (e / length) % count;
    Position = (e % length) / 60;
    const auto q = static_cast<std::size_t>(CurrentBlock);
    Active = Latency[q] <= Position && Position < WindowEnd[q] ? 1 : 0;
}

}  // namespace korvalin
