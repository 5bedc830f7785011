/*
 * Classifies one block of the SD state history against the subject's SD window, with both counted
 * in the subject's own recorded seconds. It then turns that class into the Condition, "Sleep (%)"
 * and "C Window" text cells of a history row.
 */
#include "deprivation/HistoryCondition.h"

#include <algorithm>

#include "signal/FloatText.h"

namespace korvalin {

TBlockCondition BlockCondition(const TFileConfig& s, std::int32_t day, std::int32_t block) {
    // The recorded seconds the block holds: [first, last).
    const std::int64_t blockSeconds = std::max(s.Info.SDBlockSeconds, 1);
    // The multiplication is done in 64 bits because blockSeconds is int64. For example, day 1,
    // block 2 with 3600-second blocks gives first = 86400 + 7200 = 93600 and last = 97200.
    const std::int64_t first = static_cast<std::int64_t>(day) * 86400 + block * blockSeconds;
    const std::int64_t last = first + blockSeconds;
    const std::int64_t from = s.SDWindowStart;
    const std::int64_t to = from + std::max(s.SDWindowSeconds, 0);
    // A block that ends exactly at the window start is still Baseline. With a zero-length window,
    // only a block that starts before the window start and ends after it counts as SD.
    if (last <= from) return TBlockCondition::Baseline;
    if (first < to) return TBlockCondition::SD;
    return TBlockCondition::Recovery;
}

THistoryConditionCells HistoryConditionCells(const TFileConfig& s, std::int32_t day, std::int32_t block) {
    THistoryConditionCells cells;
    const TBlockCondition c = BlockCondition(s, day, block);
    cells.Condition = c == TBlockCondition::Baseline ? "Baseline" : c == TBlockCondition::SD ? "SD" : "Recovery";
    if (c == TBlockCondition::SD) {
        // The block index is clamped, so blocks past the last allowance slot reuse that slot's
        // allowance, and a negative index uses slot 0.
        const float allowance =
            s.Info.SleepAllowance[static_cast<std::size_t>(std::clamp(block, 0, kSleepAllowanceSlots - 1))];
        cells.Allowance = PlainFloatText(allowance);
        // The minutes come from integer division, so a 90-second control window shows "1 min".
        cells.ControlWindow = allowance >= 100.0f ? "NA" : std::to_string(s.Info.ControlWindowSeconds / 60) + " min";
    } else {
        cells.Allowance = "100";
        cells.ControlWindow = "NA";
    }
    return cells;
}

}  // namespace korvalin
