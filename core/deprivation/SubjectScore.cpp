/*
 * Sizes the per-state scores and picks the state with the largest positive smoothed score.
 */
#include "deprivation/SubjectScore.h"

#include <algorithm>

namespace korvalin {

void TSubjectScore::SetStateCount(std::int32_t n) {
    // A negative count becomes 0; resize keeps the entries that already exist.
    StateCount = std::max(n, 0);
    Scores.resize(static_cast<std::size_t>(StateCount));
}

void TSubjectScore::FindBest() {
    // BestScore restarts at 0, so only a score above 0 can move BestState.
    BestScore = 0.0f;
    for (std::size_t s = 0; s < Scores.size(); ++s)
        if (Scores[s].SmoothedScore > BestScore) {
            BestScore = Scores[s].SmoothedScore;
            BestState = static_cast<std::int32_t>(s);
        }
}

}  // namespace korvalin
