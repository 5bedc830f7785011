// What autoscore and respiration ask before they score a whole recording
// automatically, as the Score window does.
#pragma once

#include <string>

#include "scoring/ScoringSession.h"

namespace korvalin::cli {

// The score file takes the epoch length `seconds` (0 keeps its own), then
// the recording must hold one whole epoch. The Score window's questions (a
// new epoch length for a score that holds states, epochs scored by hand
// about to be replaced) are answered OK only with `yes`; without it the
// command is refused and nothing is changed. Returns the exit code of a
// refusal, or -1 to go on.
int PrepareWholeRecordingScore(TScoringSession& session, const std::string& path, long seconds, bool yes);

// Why the recording's score file is not open: "Cannot open Score file
// <path>: <reason>", as the opening told it through `lastError`.
std::string ScoreFileFailure(const TScoringSession& session, const std::string& lastError);

}  // namespace korvalin::cli
