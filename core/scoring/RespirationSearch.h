// The apnea and hypopnea search on the respiration channel, in NREMS
// epochs only: four passes over the pages of the range (baseline, overall
// amplitude, apnea search, hypopnea search).
//
// The search reads the pages through IRespirationPages, so it does not
// depend on where the samples come from: a page m holds the three pages
// around epoch m x PageSegments of the last respiration channel, laid out
// as the Score window's page buffers (previous, current, next page; zeros
// past the end of the range). Everything stays within the pages held: a
// run that would continue past the moving sums of the loaded pages or past
// the end of the range ends there, and epochs at or past the end of the
// range or the score count are neither measured nor searched.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "scoring/RespirationEvents.h"

namespace korvalin {

class IRespirationPages {
public:
    virtual ~IRespirationPages() = default;
    // Loads the pages around the first epoch of page m; false when it
    // cannot be loaded.
    virtual bool LoadPage(std::int32_t page) = 0;
    // The respiration channel's 16-bit samples of the loaded pages
    // (3 x PageSegments x samples per epoch).
    virtual std::span<const std::int16_t> Samples() const = 0;
    // The scored state code of an epoch.
    virtual std::uint8_t State(std::int64_t epoch) const = 0;
};

struct TRespirationSettings {
    std::int32_t PageSegments = 180;
    std::int32_t RecordSeconds = 10;
    std::int32_t Rate = 100;          // samples per second of the channel
    std::int64_t RecordCount = 0;     // epochs of the score
    std::int64_t EndSegment = 0;      // end of the scoring range
    double ApneaLength = 1000.0;      // minimum lengths, ms
    double HypopneaLength = 1000.0;
    double ApneaFraction = 0.2;
    double HypopneaFraction = 0.5;
};

class TRespirationSearch {
public:
    // Called per epoch in the baseline pass (samples of the epoch, rate,
    // absolute epoch, state, samples per epoch): the breath analysis.
    using BreathHook = std::function<void(std::span<const std::int16_t>, std::int32_t, std::int64_t, std::uint8_t,
                                          std::int32_t)>;
    // Progress 0-100 and the pass's text with the hour of the page.
    using ProgressHook = std::function<void(std::int32_t, const std::string&)>;

    BreathHook AnalyzeBreaths;
    ProgressHook Progress;

    // Thresholds of the last search (moving sums over the minimum lengths).
    double ApneaThreshold = 0.0;
    double HypopneaThreshold = 0.0;

    // Runs the four passes; false (events empty) when a page cannot be
    // loaded or the settings are unusable.
    bool Run(IRespirationPages& pages, const TRespirationSettings& settings, TREvent& events);

private:
    void Search(IRespirationPages& pages, const TRespirationSettings& s, bool apnea, TREvent& events,
                std::int32_t& count);
};

}  // namespace korvalin
