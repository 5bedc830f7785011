// Runs the EMG microsegment analysis over a scoring session's recording:
// page by page from the first epoch, each epoch's samples of the EMG
// channel from the page buffers, the current epoch and its pages restored
// at the end.
#pragma once

#include <cstdint>
#include <functional>

#include "analyses/EmgMicrosegments.h"
#include "common/Result.h"

namespace korvalin {

class TScoringSession;
struct TFileConfig;

class TEmgMicrosegmentRun {
public:
    // The last analog channel of type EMG; -1 when there is none.
    static std::int32_t FindChannel(const TFileConfig& config);
    static const char* NoChannelText() { return "The recording has no EMG channel."; }
    static const char* NotStartedText() { return "Start scoring the recording first."; }

    // Prepare: reads the score, finds the channel (into `channel`) and
    // sizes its records for `microSegments` microsegments per epoch; the
    // results are cleared until the next computation.
    static TResult Prepare(TScoringSession& session, TEmgMicrosegments& analysis, std::int32_t microSegments,
                           std::int32_t& channel);

    // Prepare then compute; `channel` receives the analysed channel.
    // `progress` is told each page done (pages done, pages).
    static TResult Run(TScoringSession& session, TEmgMicrosegments& analysis, std::int32_t microSegments,
                       std::int32_t& channel, const std::function<void(std::int32_t, std::int32_t)>& progress = {});
};

}  // namespace korvalin
