// The condition of one block of the SD state history as the subject's SD
// window makes it: the window is counted in the subject's own recorded
// seconds, so a block before it is "Baseline", a block it touches "SD" and
// a block after it "Recovery", whatever whole days the window spans. The
// "Sleep (%)" and "C Window" cells follow: the block's allowance and the
// control window inside the window, "100" and "NA" outside it.
#pragma once

#include <cstdint>
#include <string>

#include "recording/FileConfig.h"

namespace korvalin {

enum class TBlockCondition { Baseline, SD, Recovery };

struct THistoryConditionCells {
    std::string Condition;      // "Baseline", "SD" or "Recovery"
    std::string Allowance;      // "Sleep (%)"
    std::string ControlWindow;  // "C Window"
};

// Block `block` of day `day` (both from 0) of subject `s`.
TBlockCondition BlockCondition(const TFileConfig& s, std::int32_t day, std::int32_t block);
THistoryConditionCells HistoryConditionCells(const TFileConfig& s, std::int32_t day, std::int32_t block);

}  // namespace korvalin
