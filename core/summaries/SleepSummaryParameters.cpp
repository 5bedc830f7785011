/*
 * Builds subject records from these parameters and checks the parameters before a run. MakeRecord
 * copies the analysis and block settings into each record and sums the delay parts into
 * DelayMinutes; Check tests the lengths, the treatment count, the cluster intervals, every record
 * and the size of the result in that order and returns the first failure.
 */
#include "summaries/SleepSummaryParameters.h"

#include <algorithm>
#include <limits>

namespace korvalin {

TSubjectRecord TSleepSummaryParameters::MakeRecord(const std::string& folder, const std::string& fileName,
                                                   std::int32_t groupIndex, std::int32_t subject,
                                                   std::int32_t delayDays, std::int32_t delayHours,
                                                   std::int32_t delayMinutes) const {
    TSubjectRecord r;
    // Joins with one slash: folder "data" and "a.scr" give "data/a.scr", "data/" adds none, and an
    // empty folder leaves the bare file name.
    r.Path = folder.empty() ? fileName : (folder.back() == '/' ? folder + fileName : folder + "/" + fileName);
    r.FileName = fileName;
    r.GroupIndex = groupIndex;
    // A group index outside the treatments leaves the name empty; Check later rejects such a
    // record.
    if (groupIndex >= 0 && groupIndex < GroupCount()) r.Treatment = Treatments[static_cast<std::size_t>(groupIndex)];
    r.Subject = subject;
    r.AnalysisMinutes = AnalysisMinutes;
    r.BlockCount = r.BlockCount2 = BlockCount();
    r.BlockMinutes = r.BlockMinutes2 = BlockMinutes;
    r.DelayDay = r.DelayDay2 = delayDays;
    r.DelayHour = r.DelayHour2 = delayHours;
    r.DelayMinute = r.DelayMinute2 = delayMinutes;
    r.EndDay = delayDays + AnalysisMinutes / 1440;
    r.EndHour = delayHours + AnalysisMinutes / 60;
    r.EndMinute = delayMinutes + AnalysisMinutes % 60;
    // Summed in 64 bits and clamped to int32_t so that large parts cannot overflow: 1 d 2 h 30 min
    // gives 1440 + 120 + 30 = 1590.
    const std::int64_t total = std::int64_t{delayDays} * 1440 + std::int64_t{delayHours} * 60 + delayMinutes;
    r.DelayMinutes = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(total, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    return r;
}

TResult TSleepSummaryParameters::Check() const {
    if (AnalysisMinutes <= 0) return TResult::Failure(kAnalysisLengthZeroText);
    if (BlockMinutes <= 0) return TResult::Failure(kBlockLengthZeroText);
    // Passing this also makes BlockCount() at least 1 for the checks below and for the run.
    if (BlockMinutes > AnalysisMinutes)
        return TResult::Failure("The block length (" + std::to_string(BlockMinutes) +
                                " minutes) is longer than the analysis length (" + std::to_string(AnalysisMinutes) +
                                " minutes): no block would be analysed.");
    if (GroupCount() < 1 || GroupCount() > kMaxGroups)
        return TResult::Failure("The number of treatments must be between 1 and " + std::to_string(kMaxGroups) +
                                "; it is " + std::to_string(GroupCount()) + ".");
    // Slots 1 to 4 are checked; slot 0 is not used by the analysis.
    for (int s = 1; s < kSleepStateSlots; ++s)
        if (ClusterInterval[static_cast<std::size_t>(s)] < 0)
            return TResult::Failure("A cluster interval cannot be negative.");
    if (Subjects.empty()) return TResult::Failure("No score file is selected.");
    for (std::size_t k = 0; k < Subjects.size(); ++k) {
        const TSubjectRecord& r = Subjects[k];
        const std::string which = "File " + std::to_string(k + 1) + " (" + r.FileName + ")";
        if (r.FileName.empty()) return TResult::Failure(which + " has no file name.");
        if (r.GroupIndex < 0 || r.GroupIndex >= GroupCount())
            return TResult::Failure(which + " has the treatment index " + std::to_string(r.GroupIndex + 1) +
                                    "; it must be between 1 and " + std::to_string(GroupCount()) + ".");
        // DelayMinutes is tested as well, since it is the sum the analysis skips by.
        if (r.DelayDay < 0 || r.DelayHour < 0 || r.DelayMinute < 0 || r.DelayMinutes < 0)
            return TResult::Failure(which + " has a negative delay.");
    }
    // Example: 24 blocks of 60 min in 1440 min allow 4166 files (99984 subject blocks); 4167 files
    // make 100008 and fail.
    const std::int64_t subjectBlocks = static_cast<std::int64_t>(Subjects.size()) * BlockCount();
    if (subjectBlocks > kMaxSubjectBlocks)
        return TResult::Failure("The summary would hold " + std::to_string(subjectBlocks) +
                                " subject blocks (files x blocks); at most " + std::to_string(kMaxSubjectBlocks) +
                                " can be summarised at once. Choose longer blocks or fewer files.");
    return TResult::Success();
}

}  // namespace korvalin
