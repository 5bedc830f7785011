// What one run of the group sleep summary is asked to do: the analysis and
// block lengths, the cluster criteria, the treatments and, per score file,
// its group, subject number and start delay. The window and korvalin-cli
// fill it; Check() refuses what cannot be summarised, with the message to
// show, before anything is read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/Result.h"
#include "summaries/SleepBlockAnalysis.h"

namespace korvalin {

// One selected score file as the window hands it over.
struct TSubjectRecord {
    std::int32_t AnalysisMinutes = 0;
    std::int32_t DelayMinutes = 0;   // days x 1440 + hours x 60 + minutes
    std::int32_t BlockCount = 0;
    std::int32_t BlockMinutes = 0;
    std::int32_t BlockCount2 = 0;
    std::int32_t BlockMinutes2 = 0;
    std::int32_t DelayDay = 0, EndDay = 0;
    std::int32_t DelayHour = 0, EndHour = 0;
    std::int32_t DelayMinute = 0, EndMinute = 0;
    std::int32_t DelayDay2 = 0, DelayHour2 = 0, DelayMinute2 = 0;
    std::int32_t Subject = 0;        // subject number typed in the window
    std::int32_t GroupIndex = 0;     // 0-based group
    std::string Path;                // folder + "/" + file name
    std::string FileName;
    std::string Treatment;
};

struct TSleepSummaryParameters {
    static constexpr std::int32_t kMaxGroups = 8;
    // Subject blocks (files x blocks) one run may hold: about 100 MB of results.
    static constexpr std::int64_t kMaxSubjectBlocks = 100000;

    std::int32_t AnalysisMinutes = 1440;
    std::int32_t BlockMinutes = 60;
    // Per state slot 1 to 3 (Wake, NREMS, REMS), in epochs; slots 0 and 4
    // stay 0. Episode length and interval are carried but take no part.
    std::array<std::int32_t, kSleepStateSlots> ClusterInterval{0, 18, 18, 18, 0};
    std::array<std::int32_t, kSleepStateSlots> EpisodeLength{0, 3, 3, 3, 0};
    std::array<std::int32_t, kSleepStateSlots> EpisodeInterval{0, 3, 3, 3, 0};
    // One name per group; the number of groups is its size.
    std::vector<std::string> Treatments;
    // In the order of the file rows; GroupIndex picks the group.
    std::vector<TSubjectRecord> Subjects;

    std::int32_t GroupCount() const { return static_cast<std::int32_t>(Treatments.size()); }
    // Whole blocks in the analysis length; a shorter remainder is left out.
    std::int32_t BlockCount() const { return BlockMinutes > 0 ? AnalysisMinutes / BlockMinutes : 0; }

    // A record for a file: the path, names, group and delay, with the
    // analysis and block fields taken from these parameters.
    TSubjectRecord MakeRecord(const std::string& folder, const std::string& fileName, std::int32_t groupIndex,
                              std::int32_t subject, std::int32_t delayDays, std::int32_t delayHours,
                              std::int32_t delayMinutes) const;

    // Why these parameters cannot be summarised; success when they can.
    TResult Check() const;
};

// Message texts of the summary.
inline constexpr const char* kAnalysisLengthZeroText = "Analysis length should be greater than 0 minutes";
inline constexpr const char* kBlockLengthZeroText = "Block length should be greater than 0 minutes";

}  // namespace korvalin
