// The stimulation summary of one recording: its score file listed from the
// analysis start with the stimulated seconds of every epoch (from the
// recording's event log), the event list, and the time and stimulated time
// in each state per block.
//
// Stimulation data need 10-second epochs (ten seconds per epoch in the
// list and in the block sums); with another epoch length the score list is
// shown without them and the notice says so.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/OutputGuard.h"
#include "common/Result.h"
#include "recording/StimulationData.h"
#include "scoring/ScoreFile.h"
#include "summaries/ListText.h"

namespace korvalin {

class TStimSummary {
public:
    // "Manual Score" (false) or "Auto Score" (true).
    bool AutoScore = false;
    // 2 reads the event log (the "Stimulation Data" menu item), 1 does not.
    std::int32_t Mode = 2;
    std::int64_t AnalysisStartSeconds = 0;
    std::int64_t BlockSeconds = 7200;

    // Opens a score file (".slp"), the recording header (".ODF") and the
    // event log (".EVE") beside it, found whatever their case. A score file
    // that cannot be read, or a score or event log made from another
    // recording than the one beside it (epochs past its end, an event past
    // the block in hand when it ended), is refused naming the files, and
    // nothing changes; a missing recording or event log is told in
    // `notices` and leaves its part empty.
    TResult Open(const std::string& scorePath, std::vector<std::string>& notices);
    // Opens the score file beside a recording (REC.ODF → REC.slp).
    TResult OpenRecording(const std::string& recordingPath, std::vector<std::string>& notices);

    // Block count and analysis start from the settings; false when the
    // analysis start lies past the end of the scores or a block is shorter
    // than an epoch.
    TResult UpdateBlocks();
    std::int64_t BlockCount() const { return Blocks; }
    std::int64_t AnalysisStartEpoch() const { return StartEpoch; }

    bool EventsLoaded() const { return Events; }
    // "Sum" works only while the events of the open score file are loaded.
    bool CanSummarize() const { return Events && Loaded; }
    const std::string& StartTimeText() const { return StartText; }
    const std::string& ScorePath() const { return ScoreName; }
    const std::string& EventPath() const { return EventName; }
    // The score file and every file read with it (the recording and the
    // event log beside it): no output may be one of them.
    TOutputGuard Inputs() const { return TOutputGuard{ScoreName}.Add(FilesRead); }
    std::int32_t RecordSeconds() const { return EpochSeconds; }
    std::int64_t TotalSeconds() const { return static_cast<std::int64_t>(Epochs.size()) * EpochSeconds; }
    const std::vector<std::int16_t>& SecondStim() const { return Seconds; }
    const std::vector<std::int16_t>& EpochStim() const { return Sum.StimSeconds; }
    // Set when the last event switched the output on and never off: the
    // stimulation is counted to the end of the data.
    bool OpenEnded() const { return LastOnOpen; }

    // The score list (from the analysis start; with events, the stimulated
    // seconds of each epoch and of each of its ten seconds).
    TTextGrid ScoreList();
    TTextGrid EventList() const;
    // The block sums; refuses while no events are loaded.
    TResult Summarize(TTextGrid& table);

private:
    void BuildStimulation(const std::vector<TStimulationEvent>& events, std::int64_t totalSeconds);

    bool Loaded = false;
    bool Events = false;
    bool LastOnOpen = false;
    std::string ScoreName, RecordingName, EventName, StartText;
    TOutputGuard FilesRead;
    std::int32_t EpochSeconds = 10;
    std::vector<TScoreSegment> Epochs;
    std::vector<std::int32_t> EventSeconds;
    std::vector<std::int16_t> Seconds;
    TStimSum Sum;
    std::int64_t StartEpoch = 0;
    std::int64_t Blocks = 0;
};

}  // namespace korvalin
