// The respiration evaluation of a scoring session's recording, as the
// respiration window's Run and the score configuration's "Auto RSP" start
// it: automatic scoring on EMG or PZA channels, the apnea and hypopnea
// search on the last respiration channel, then the breath analysis of
// every epoch, page by page, the current epoch and its pages restored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analyses/BreathAnalysis.h"
#include "analyses/RespirationTables.h"
#include "common/Prompt.h"
#include "common/Result.h"
#include "scoring/AnalysisProgress.h"
#include "scoring/RespirationEvents.h"

namespace korvalin {

class TScoringSession;

// What one evaluation leaves: the events with their notes, the thresholds
// used and found, and the breath records.
struct TRespirationResults {
    static constexpr std::size_t kNoteLength = 15;

    TREvent Events;
    std::vector<std::string> ApneaNotes, HypopneaNotes;  // parallel to the events
    TRespirationThresholds Thresholds;                   // as used by the search
    double ApneaThreshold = 0.0, HypopneaThreshold = 0.0;
    TBreathAnalysis Breaths;
    std::int32_t Channel = -1;  // the respiration channel searched
    bool Ran = false;           // a complete evaluation is held

    // Forgets everything (a closed or another recording).
    void Reset();
    std::int32_t Count(TRespirationKind kind) const;
    // Sets the note of event `index` of a kind (cut to kNoteLength
    // characters); false for an index outside the list.
    bool SetNote(TRespirationKind kind, std::int32_t index, const std::string& text);
    const std::vector<std::string>& Notes(TRespirationKind kind) const;
    const TApnea* Event(TRespirationKind kind, std::int32_t index) const;
    // The event list of a kind with its notes, as shown and saved.
    TTextRows Rows(TRespirationKind kind) const;
};

struct TRespirationOutcome {
    TResult Result;
    bool Cancelled = false;
    bool Complete() const { return Result.Ok && !Cancelled; }
};

class TRespirationRun {
public:
    static const char* NoChannelText() { return "The recording has no respiration channel."; }
    static const char* CancelledText() { return "Respiration evaluation cancelled; no events were kept."; }

    // The last analog channel of type RSP with 16-bit samples; -1 when
    // there is none.
    static std::int32_t FindChannel(const TScoringSession& session);

    // The whole evaluation over the scoring range [startSecond, endSecond):
    // refused with NoChannelText() (an "Error message" to the prompt) before
    // anything is scored when the recording has no respiration channel;
    // otherwise the automatic scoring of `channelType` (1 EMG, 9 PZA) with
    // its question about hand scores (Cancel changes nothing), then the
    // search and the breath analysis into `results` (reset first). Only a
    // complete run leaves results (Ran).
    static TRespirationOutcome Start(TScoringSession& session, std::int32_t channelType, std::int64_t startSecond,
                                     std::int64_t endSecond, const TRespirationThresholds& thresholds, IPrompt& prompt,
                                     TRespirationResults& results, const TProgressCallback& progress = {});
};

}  // namespace korvalin
