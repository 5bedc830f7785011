// The automatic scorer: divides every epoch of the scoring range into Wake
// (1) and NREMS (2) from the activity of one kind of channel, EMG (type 1,
// "Auto EMG") or the piezo motion sensor PZA (type 9, "Auto Act").
//
// Every analysed channel gets the operation list "dV/dt" (code 20, 1.0)
// then "Integral by 4 samples" (code 21, 4.0); its pages are loaded as the
// Score window loads them (TPageData: derived channels, operation lists)
// and the absolute values are measured per epoch: the epoch's mean,
// maximum and minimum, and for each half-second sub-window d (m = 2 x
// epoch seconds of them; d begins (d x Rate) / 2 samples into the epoch)
// the maximum over Rate / 2 samples and the mean up to ((d + 1) x Rate) / 2
// truncated to an integer. The measures live in an in-memory record per
// channel and epoch (TEpochActivity), whatever the epoch length.
//
// Pass 1, per epoch: with P the smallest sub-window maximum and M the epoch
// mean, count the sub-window maxima above 5P, 4P, 3P (a5, a4, a3) and the
// sub-window means above 5M, 4M, 3M (b5, b4, b3); Wake when a5 > 1 or
// a4 > 2 or a3 > 3 or b5 > 1 or b4 > 2 or b3 > 3, else NREMS, whose epoch
// maximum and mean are summed. Pass 2 (only when pass 1 found NREMS), from
// the stored measures: Wake when more than 5 sub-window maxima exceed 1.5 x
// the mean NREMS epoch maximum, or when the epoch mean exceeds 1.2 x the
// mean NREMS epoch mean; then the neighbour rule. Pass 3: the neighbour
// rule. Neighbour rule: an epoch between two Wake epochs becomes Wake; it
// runs in epoch order on the states as they stand.
//
// Every pass covers every epoch of the range once per analysed channel, in
// channel order (the last channel's verdict stands). Writes change only the
// State nibble; at the end AutoState = State for every epoch from 0 to the
// range's end. Pass 1 overwrites whatever was scored in the range.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/Prompt.h"
#include "common/Result.h"
#include "recording/FileConfig.h"
#include "scoring/AnalysisProgress.h"
#include "scoring/ScoreFile.h"
#include "scoring/ScoringSession.h"

namespace korvalin {

// The measures of one analysed channel, epoch after epoch from First.
struct TEpochActivity {
    std::int32_t Channel = 0;
    std::int32_t SubWindows = 0;   // m
    std::int64_t First = 0;
    std::vector<float> Means;      // m per epoch: truncated mean of each sub-window
    std::vector<float> Maxima;     // m per epoch: maximum of each sub-window
    std::vector<float> Mean, Max, Min;  // one per epoch

    std::span<const float> MeansOf(std::int64_t epoch) const { return Row(Means, epoch); }
    std::span<const float> MaximaOf(std::int64_t epoch) const { return Row(Maxima, epoch); }

private:
    std::span<const float> Row(const std::vector<float>& v, std::int64_t epoch) const {
        const std::int64_t at = (epoch - First) * SubWindows;
        if (epoch < First || at + SubWindows > static_cast<std::int64_t>(v.size())) return {};
        return {v.data() + at, static_cast<std::size_t>(SubWindows)};
    }
};

struct TAutoScoreOutcome {
    TResult Result;
    bool Cancelled = false;
    std::int64_t First = 0, End = 0;     // the classified range
    std::vector<std::int32_t> Channels;  // the analysed channels
    std::int32_t NREMSCount = 0;         // NREMS classifications of pass 1
    double NREMSMeanAverage = 0, NREMSMaxAverage = 0;
    bool SecondPass = false;
    std::int64_t Wake = 0, NREMS = 0;    // states of the range afterwards
    std::vector<std::string> Notices;

    bool Complete() const { return Result.Ok && !Cancelled; }
};

class TAutoScorer {
public:
    static constexpr double kPass1Factors[3] = {5.0, 4.0, 3.0};
    static constexpr std::int32_t kPass1Limits[3] = {1, 2, 3};
    static constexpr double kPass2MaxFactor = 1.5;
    static constexpr std::int32_t kPass2MaxCount = 5;
    static constexpr double kPass2MeanFactor = 1.2;

    // The pass in progress (1, 2 or 3) and the pass-1 NREMS figures.
    std::int32_t AutoPass = 0;
    std::int32_t NREMSCount = 0;
    double NREMSMeanSum = 0, NREMSMaxSum = 0;
    double NREMSMeanAverage = 0, NREMSMaxAverage = 0;

    // Replaces a channel's operation list by the scorer's two entries.
    static void SetOperationList(TADChannelConfig& channel);
    // Measures one epoch of absolute values (Rate x seconds samples from
    // x): m = 2 x seconds sub-window means and maxima, and the epoch's
    // mean, maximum and minimum.
    static void MeasureEpoch(const std::int16_t* x, std::int32_t rate, std::int32_t seconds, float* means,
                             float* maxima, float& mean, float& max, float& min);
    // The same measures of the absolute values (|-32768| taken as 32767) of
    // Rate x seconds samples from x, in one pass.
    static void MeasureAbsoluteEpoch(const std::int16_t* x, std::int32_t rate, std::int32_t seconds, float* means,
                                     float* maxima, float& mean, float& max, float& min);
    // The pass-1 state of an epoch from its measures (1 or 2).
    static std::uint8_t Pass1State(std::span<const float> maxima, std::span<const float> means, float epochMean);
    // Pass 2 turns the epoch to Wake.
    static bool Pass2Wake(std::span<const float> maxima, float epochMean, double maxAverage, double meanAverage);
    // The neighbour rule at epoch e: Wake when e > 0, e + 1 < end and both
    // neighbours are Wake.
    static void NeighbourRule(std::span<TScoreSegment> states, std::int64_t e, std::int64_t end);

    // The three passes over epochs [first, end) of `states` (grown to end
    // when shorter) with `reader`, a reader of the recording with its own
    // buffers whose analysed channels carry the scorer's operation list
    // (derived channels included). Float channels of the type are left
    // out with a notice. The progress callback is asked before every page
    // of every pass; on cancel `states` may be partly written and the
    // outcome says Cancelled (callers score into a copy).
    // The channels of `reader` a run on `channelType` analyses (derived
    // ones included; float channels of the recording are left out, each
    // with a notice in `notices`, as is a recording with none of the type).
    static std::vector<std::int32_t> ScoredChannels(const TFileConfig& reader, std::int32_t channelType,
                                                    std::vector<std::string>& notices);
    TAutoScoreOutcome Score(TFileConfig& reader, std::int32_t channelType, std::int32_t recordSeconds,
                            std::int32_t pageSegments, std::int64_t first, std::int64_t end,
                            std::vector<TScoreSegment>& states, const TProgressCallback& progress = {});

    // AutoScore of a session whose scoring has started (the range read):
    // scores [0, EndSegment) into a copy of the score; only a complete run
    // is taken over: the states, the operation lists of the analysed
    // channels, the scored extent (the range's end), the save, the hourly
    // summary, and the first page reloaded. Notices go to the prompt
    // ("Message"), failures as "Error message".
    TAutoScoreOutcome Run(TScoringSession& session, std::int32_t channelType, IPrompt& prompt,
                          const TProgressCallback& progress = {});
    // The "Auto EMG" (1) and "Auto Act" (9) buttons: AutoRun, the channel
    // type, start of scoring over [startSecond, endSecond), then Run. A
    // recording without one whole epoch is refused ("Error message"); when
    // the epochs the run rewrites (from 0 to the range's end) hold epochs
    // scored by hand (TScoreSegment::HandScored), the user is asked first
    // ("Message", OK and Cancel) and Cancel changes nothing (Cancelled).
    TAutoScoreOutcome Start(TScoringSession& session, std::int32_t channelType, std::int64_t startSecond,
                            std::int64_t endSecond, IPrompt& prompt, const TProgressCallback& progress = {});

    // The measures of the last run, one entry per analysed channel.
    const std::vector<TEpochActivity>& Activity() const { return Measures; }

private:
    std::vector<TEpochActivity> Measures;
};

}  // namespace korvalin
