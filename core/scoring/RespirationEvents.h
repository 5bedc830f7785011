// Apneas and hypopneas found on the respiration channel of a recording.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvalin {

// One event. Times are ms from the beginning of the epoch in which the
// event starts; the end may lie past that epoch.
struct TApnea {
    std::int32_t Segment = 0;
    std::int32_t StartMs = 0;
    std::int32_t EndMs = 0;
    std::int32_t DurationMs = 0;
    // Mean rectified amplitude during the event in percent of the overall
    // mean amplitude.
    float AmplitudePercent = 0.0f;
    // The user's note, at most 15 characters.
    std::string Note;
};

// An event set: the result of one respiration search.
struct TREvent {
    std::int32_t NREMSSegments = 0;
    std::int32_t ApneaCount = 0;
    std::int32_t HypopneaCount = 0;
    double Baseline = 0.0;
    std::vector<std::int16_t> Samples;
    // The first ApneaCount / HypopneaCount entries are valid.
    std::vector<TApnea> Apneas;
    std::vector<TApnea> Hypopneas;
    double ApneaReference = 0.0;
    double HypopneaReference = 0.0;
};

}  // namespace korvalin
