/*
 * Checks a recording-wide configuration read from a file and returns its first problem as text.
 */
#include "recording/RecordingConfig.h"

#include <cmath>

namespace korvalin {

std::string TRecordingConfig::Validate() const {
    // A NaN version fails both range comparisons, so without the isfinite test it would pass.
    if (!std::isfinite(Version) || Version < 1.0f || Version > kCurrentVersion)
        return "unsupported file version";
    if (SubjectCount < 1 || SubjectCount > kMaxSubjects) return "subject count out of range (1-32)";
    if (SaveSegSeconds < 1 || SaveSegSeconds > kMaxSaveSegSeconds)
        return "save segment length out of range (1-60 seconds)";
    // The base must equal one entry of kFrequencyBases exactly; a base of 1000 matches none and is
    // refused.
    bool knownBase = false;
    for (auto b : kFrequencyBases) knownBase |= (FrequencyBase == b);
    if (!knownBase) return "unknown frequency base";
    return {};
}

}  // namespace korvalin
