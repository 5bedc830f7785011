// Texts of a recording run that the Record window shows: the subjects'
// status lines and the question about scheduled starts already past.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvalin {

// "d day h:m:s" of a count of seconds, each number without leading zeros.
std::string RecordedTimeText(std::int32_t seconds);
// "yyyy-mm-dd hh:mm:ss" of a date-time (days since 1899-12-30).
std::string DateTimeText(double dateTime);
// A status line: the subject's name, its state word and the time recorded,
// "Subject1 On   0 day 0:0:10".
std::string StatusLineText(const std::string& name, const std::string& state, std::int32_t seconds);

// A data file that could not be written during a run: its recording
// stopped after the blocks it holds.
struct TDataWriteFailure {
    std::string Path, Reason, Name;
    std::int32_t Blocks = 0;
};
// One message for every data file of a step that could not be written:
// the files named by folder and reason, with the blocks their recordings
// keep.
std::string DataWriteFailureText(const std::vector<TDataWriteFailure>& failures);

// A recording stopped inside a save segment: the whole segments it keeps
// and the seconds of the unfinished one, which are not saved.
struct TUnsavedTail {
    std::string Name;
    std::int32_t Kept = 0, Dropped = 0;  // seconds
};
// Said when recordings stop inside a save segment of `segmentSeconds`; a
// group that holds all `subjectCount` subjects is called so.
std::string UnsavedTailText(const std::vector<TUnsavedTail>& tails, std::int32_t segmentSeconds,
                            std::int32_t subjectCount);

// A subject whose scheduled start has passed: its name and start (0: none set).
struct TPastStart {
    std::string Name;
    double Start = 0;
};
// The question asked at Run when scheduled starts have already passed.
std::string PastStartQuestion(const std::vector<TPastStart>& subjects);

}  // namespace korvalin
