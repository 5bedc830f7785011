// The online-state smoother of one subject: one TPScore per state and the
// state with the largest smoothed score.
#pragma once

#include <cstdint>
#include <vector>

#include "deprivation/PScore.h"

namespace korvalin {

class TSubjectScore {
public:
    std::int32_t StateCount = 5;
    std::int32_t BestState = 0;
    float BestScore = 0;
    std::vector<TPScore> Scores;

    TSubjectScore() { SetStateCount(5); }
    // Entries that exist keep their state.
    void SetStateCount(std::int32_t n);
    // The state whose SmoothedScore is largest (ties to the lower state);
    // BestState stays when none is above 0.
    void FindBest();
};

}  // namespace korvalin
