// The texts of the respiration window's event list and of the "RSP Data"
// table: rows of cells, as the windows show them and as the event table
// is saved beside the recording (base path + ".Txt").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analyses/BreathAnalysis.h"
#include "common/OutputGuard.h"
#include "common/Result.h"
#include "scoring/RespirationEvents.h"

namespace korvalin {

using TTextRows = std::vector<std::vector<std::string>>;

enum class TRespirationKind { Apnea, Hypopnea };

// The thresholds the respiration window sets (lengths in ms, fractions of
// the mean amplitude).
struct TRespirationThresholds {
    double ApneaLength = 1000.0;
    double HypopneaLength = 1000.0;
    double ApneaFraction = 0.20;
    double HypopneaFraction = 0.40;
};

// The number of events of one kind held: the count the search stated,
// kept within 0 and the events listed.
std::int32_t RespirationEventCount(const TREvent& events, TRespirationKind kind);

// The event list of one kind: the heading row (kind, "n = ", "ATh = ",
// "HTh = ", "MS = "), the column titles, then one row per event (number,
// epoch from 1, start, end and length in whole ms, note). `notes` runs
// parallel to the events (missing notes are empty).
TTextRows RespirationEventRows(const TREvent& events, TRespirationKind kind, const TRespirationThresholds& thresholds,
                               const std::vector<std::string>& notes);

// Tab-separated lines of the rows, "\n" after each: the saved table.
std::string RespirationTableText(const TTextRows& rows);

// The "RSP Data" table: every epoch (state 0) or the epochs whose state
// equals `state` exactly (1 Wake, 2 NREMS), heading row first.
TTextRows RespirationDataRows(const std::vector<TSegmentRSP>& segments, std::int32_t state);

// "%2d:%2d:%2d" of an epoch counted as kReviewEpochSeconds from the start.
std::string RespirationEpochTime(std::int64_t segment);

// Where the event table of a recording is saved: its base path (the
// recording's path without ".ODF") + ".Txt". A window asks before it
// replaces a file of that name.
std::string RespirationTablePath(const std::string& basePath);
// The question asked ("Message", OK and Cancel) before an existing file of
// that name is replaced.
std::string RespirationTableReplaceText(const std::string& path);

// Writes the rows as RespirationTableText to `path`, whole or not at all
// (beside it under a temporary name, then renamed over it): a failed save
// leaves an earlier file as it was, and its message names the file and
// the reason. A path that is one of `inputs` (the recording and its
// companions) is refused before anything is written.
TResult SaveRespirationTable(const std::string& path, const TTextRows& rows, const TOutputGuard& inputs = {});

}  // namespace korvalin
