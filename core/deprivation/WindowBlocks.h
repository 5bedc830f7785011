// The circadian window blocks of a relay schedule: the day cut into
// BlockCount blocks of BlockLength seconds, each with an "on" window from
// Latency to WindowEnd minutes into the block.
#pragma once

#include <array>
#include <cstdint>

namespace korvalin {

class TWindowBlocks {
public:
    static constexpr int kMaxBlocks = 24;
    std::int32_t BlockCount = 12;
    std::int32_t BlockLength = 7200;  // seconds
    std::int32_t CurrentBlock = 0;
    std::int32_t Position = 0;        // minutes into the block
    std::array<std::int32_t, kMaxBlocks> Latency{};
    std::array<std::int32_t, kMaxBlocks> WindowEnd{};
    std::array<float, kMaxBlocks> OnMinutes{};
    std::uint8_t Active = 1;

    TWindowBlocks();
    // Position of the step with elapsed value e (before it is incremented).
    void UpdatePosition(std::int32_t e);
};

}  // namespace korvalin
