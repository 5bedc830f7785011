/*
 * Classifies each epoch of a scoring range as Wake or NREMS from the absolute sample values of the
 * channels of one type. Start checks the recording and asks before epochs scored by hand are
 * replaced, then starts scoring and calls Run. Run loads pages through a local reader whose
 * analysed channels get the scorer's operation list, and it calls Score on a copy of the score
 * states. That copy is taken over only when the run completes. Score measures every epoch page by
 * page in pass 1 and keeps the measures in Measures and the NREMS sums in the object's fields,
 * which passes 2 and 3 then read.
 */
#include "scoring/AutoScorer.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "signal/ChannelOperations.h"
#include "signal/Statistics.h"
#include "signal/VectorClones.h"
#include "recording/TypeNameTable.h"
#include "scoring/AnalysisTexts.h"
#include "scoring/PageData.h"
#include "scoring/ScoringTexts.h"

namespace korvalin {

// Run applies this to the channels of its local reader before any page is loaded, and to the
// session's channels once a run completes; OperationCount is set to match the two entries.
void TAutoScorer::SetOperationList(TADChannelConfig& channel) {
    TChOperation difference;
    difference.Type = coDerivative;
    difference.Value = 1.0;
    difference.Description = "dV/dt";
    TChOperation sum;
    sum.Type = coIntegral;
    sum.Value = 4.0;
    sum.Description = "Integral by 4 samples";
    channel.Operations = {difference, sum};
    channel.OperationCount = 2;
}

namespace {

// The measures of an epoch in one pass over its samples, each taken
// through `value` (as it is, or its absolute value). Sums of int16 values
// are exact in 64-bit integers, so the means are those of a double sum.
template <class F>
[[gnu::always_inline]] inline void Measure(const std::int16_t* x, std::int32_t rate, std::int32_t seconds, float* means, float* maxima,
             float& mean, float& max, float& min, F value) {
    const std::int32_t n = rate * seconds;
    const std::int32_t m = 2 * seconds;
    const std::int32_t span = rate / 2;  // samples of a sub-window maximum
    std::int64_t total = 0;
    std::int32_t high = std::numeric_limits<std::int32_t>::min(), low = std::numeric_limits<std::int32_t>::max();
    for (std::int32_t d = 0; d < m; ++d) {
        // Sub-window d spans samples [d x rate / 2, (d + 1) x rate / 2): with rate 101, window 0
        // is [0, 50) and window 1 is [50, 101), so an odd rate gives every second window one
        // sample more than span.
        const std::int32_t a = d * rate / 2;
        const std::int32_t b = (d + 1) * rate / 2;
        // The sub-window's maximum covers its first `span` samples (all but
        // at most one); each loop is a plain reduction, summed in 32 bits
        // where no sum can overflow them.
        std::int64_t sum = 0;
        std::int32_t top = std::numeric_limits<std::int32_t>::min();
        // Samples from split onward are left out of the sub-window maximum but still count in the
        // sum, the epoch minimum and the epoch maximum; with rate 101, window 1 leaves its last
        // sample, index 100, to the second loop.
        const std::int32_t split = std::min(b, a + span);
        // At most 65536 int16 values sum to between -2^31 and 65536 x 32767, and both lie inside
        // int32, so the 32-bit sum is exact; longer windows sum in 64 bits.
        if (b - a <= 65536) {
            std::int32_t part = 0;
            for (std::int32_t i = a; i < split; ++i) {
                const std::int32_t v = value(x[i]);
                part += v;
                top = std::max(top, v);
                low = std::min(low, v);
            }
            for (std::int32_t i = split; i < b; ++i) {
                const std::int32_t v = value(x[i]);
                part += v;
                low = std::min(low, v);
                high = std::max(high, v);
            }
            sum = part;
        } else {
            for (std::int32_t i = a; i < split; ++i) {
                const std::int32_t v = value(x[i]);
                sum += v;
                top = std::max(top, v);
                low = std::min(low, v);
            }
            for (std::int32_t i = split; i < b; ++i) {
                const std::int32_t v = value(x[i]);
                sum += v;
                low = std::min(low, v);
                high = std::max(high, v);
            }
        }
        high = std::max(high, top);
        total += sum;
        // With rate 1, span is 0 and top keeps the int32 minimum, so every sub-window maximum is
        // stored as 0 and the sub-window adds nothing to high.
        maxima[d] = span > 0 ? static_cast<float>(top) : 0.0f;
        // The mean is cut toward zero before it becomes a float: a sum of 7 over 2 samples gives
        // 3.0 and a sum of -7 gives -3.0; an empty sub-window, such as window 0 at rate 1, stores
        // 0.
        means[d] = b > a ? static_cast<float>(static_cast<std::int64_t>(static_cast<double>(sum) / (b - a))) : 0.0f;
    }
    // With no samples (rate or seconds not positive), high and low keep their starting extremes,
    // so the epoch figures are set to 0 instead.
    max = n > 0 ? static_cast<float>(high) : 0.0f;
    min = n > 0 ? static_cast<float>(low) : 0.0f;
    mean = n > 0 ? static_cast<float>(static_cast<double>(total) / n) : 0.0f;
}

KORVALIN_VECTOR_CLONES void MeasureAbsolute(const std::int16_t* x, std::int32_t rate, std::int32_t seconds,
                                            float* means, float* maxima, float& mean, float& max, float& min) {
    // The absolute value is taken in 32 bits, so -32768 becomes 32768 without overflow before it
    // is capped.
    Measure(x, rate, seconds, means, maxima, mean, max, min,
            [](std::int16_t v) { return std::min(std::abs(std::int32_t{v}), 32767); });
}

}  // namespace

void TAutoScorer::MeasureEpoch(const std::int16_t* x, std::int32_t rate, std::int32_t seconds, float* means,
                               float* maxima, float& mean, float& max, float& min) {
    // Signed values pass through unchanged, so sub-window means can be negative and are then cut
    // toward zero.
    Measure(x, rate, seconds, means, maxima, mean, max, min, [](std::int16_t v) { return std::int32_t{v}; });
}

void TAutoScorer::MeasureAbsoluteEpoch(const std::int16_t* x, std::int32_t rate, std::int32_t seconds, float* means,
                                       float* maxima, float& mean, float& max, float& min) {
    MeasureAbsolute(x, rate, seconds, means, maxima, mean, max, min);
}

std::uint8_t TAutoScorer::Pass1State(std::span<const float> maxima, std::span<const float> means, float epochMean) {
    // An epoch without sub-windows (seconds 0) has nothing to compare, so it stays NREMS.
    if (maxima.empty()) return vsNREMS;
    // When P is 0, any positive maximum exceeds 5P, so two such maxima are already enough to make
    // the epoch Wake.
    const double p = *std::min_element(maxima.begin(), maxima.end());
    const double mean = epochMean;
    // The factors are tried from 5 down to 3, with maxima checked before means, and the first
    // count over its limit decides: with P 10 and maxima 60, 55 and 12, a5 is 2 > 1, so Wake.
    for (int k = 0; k < 3; ++k) {
        const auto above = [&](std::span<const float> v, double limit) {
            return std::count_if(v.begin(), v.end(), [&](float x) { return static_cast<double>(x) > limit; });
        };
        if (above(maxima, kPass1Factors[k] * p) > kPass1Limits[k]) return vsWake;
        if (above(means, kPass1Factors[k] * mean) > kPass1Limits[k]) return vsWake;
    }
    return vsNREMS;
}

bool TAutoScorer::Pass2Wake(std::span<const float> maxima, float epochMean, double maxAverage, double meanAverage) {
    // An empty maxima span from MaximaOf leaves only the mean test; with maxAverage 100, six
    // maxima above 150 are enough for Wake.
    const auto c = std::count_if(maxima.begin(), maxima.end(),
                                 [&](float x) { return static_cast<double>(x) > kPass2MaxFactor * maxAverage; });
    return c > kPass2MaxCount || static_cast<double>(epochMean) > kPass2MeanFactor * meanAverage;
}

void TAutoScorer::NeighbourRule(std::span<TScoreSegment> states, std::int64_t e, std::int64_t end) {
    // Clamping end to the states held keeps e + 1 inside the vector. The first and last epoch have
    // only one neighbour and are left alone, and the rule only ever sets Wake.
    end = std::min<std::int64_t>(end, static_cast<std::int64_t>(states.size()));
    if (e <= 0 || e + 1 >= end) return;
    if (states[e - 1].State() == vsWake && states[e + 1].State() == vsWake) states[e].SetState(vsWake);
}

std::vector<std::int32_t> TAutoScorer::ScoredChannels(const TFileConfig& reader, std::int32_t channelType,
                                                      std::vector<std::string>& notices) {
    // The analysed channels, derived ones included; float samples have no
    // 16-bit page buffer to measure.
    std::vector<std::int32_t> channels;
    // before tells whether this call added a float notice: when every channel of the type holds
    // floats, those notices are given and no second notice says that none exists.
    const std::size_t before = notices.size();
    // Indices from ADCount on are derived channels, which skip the float check; a negative ADCount
    // counts as no recorded channel.
    const auto recorded = static_cast<std::size_t>(std::max(reader.Info.ADCount, 0));
    for (std::size_t i = 0; i < reader.ADChannels.size(); ++i) {
        const TADChannelConfig& c = reader.ADChannels[i];
        if (c.ChannelType != channelType) continue;
        if (i < recorded && c.DataType == kDataFloat32) {
            notices.push_back(FloatChannelSkippedText(static_cast<std::int32_t>(i), c.Name.Str()));
            continue;
        }
        // A channel without a positive rate is dropped with no notice.
        if (c.Rate < 1) continue;
        channels.push_back(static_cast<std::int32_t>(i));
    }
    if (channels.empty() && notices.size() == before)
        notices.push_back(NoChannelOfTypeText(std::string(TTypeNameTable::ChannelTypeName(channelType))));
    return channels;
}

TAutoScoreOutcome TAutoScorer::Score(TFileConfig& reader, std::int32_t channelType, std::int32_t recordSeconds,
                                     std::int32_t pageSegments, std::int64_t first, std::int64_t end,
                                     std::vector<TScoreSegment>& states, const TProgressCallback& progress) {
    TAutoScoreOutcome out;
    // A negative start is raised to 0, while out.End keeps end as given.
    first = std::max<std::int64_t>(first, 0);
    out.First = first;
    out.End = end;
    Measures.clear();
    AutoPass = 1;
    NREMSCount = 0;
    NREMSMeanSum = NREMSMaxSum = 0;
    NREMSMeanAverage = NREMSMaxAverage = 0;
    // Load takes the page's first epoch and end as int32, so an end beyond that range is refused,
    // as is an epoch or page of no length.
    if (recordSeconds < 1 || pageSegments < 1 || end > std::numeric_limits<std::int32_t>::max()) {
        out.Result = TResult::Failure("The scoring range cannot be scored.");
        return out;
    }
    // Growing states to end lets pass 1 write every epoch of the range.
    if (static_cast<std::int64_t>(states.size()) < end) states.resize(static_cast<std::size_t>(end));

    out.Channels = ScoredChannels(reader, channelType, out.Notices);

    const std::int32_t m = 2 * recordSeconds;
    const std::int64_t epochs = std::max<std::int64_t>(end - first, 0);
    for (std::int32_t ch : out.Channels) {
        TEpochActivity a;
        a.Channel = ch;
        a.SubWindows = m;
        a.First = first;
        // Each channel holds m figures per epoch of the range, indexed from first; epochs that
        // pass 1 skips keep zeros.
        a.Means.assign(static_cast<std::size_t>(epochs * m), 0.0f);
        a.Maxima.assign(static_cast<std::size_t>(epochs * m), 0.0f);
        a.Mean.assign(static_cast<std::size_t>(epochs), 0.0f);
        a.Max.assign(static_cast<std::size_t>(epochs), 0.0f);
        a.Min.assign(static_cast<std::size_t>(epochs), 0.0f);
        Measures.push_back(std::move(a));
    }

    const std::int64_t firstPage = first / pageSegments;
    // With pageSegments 10, first 5 and end 25, pages run from 0 to 2, and epochsOf gives them [5,
    // 10), [10, 20) and [20, 25). No epochs or no analysed channel means no pages.
    const std::int64_t pages = epochs > 0 && !Measures.empty() ? (end - 1) / pageSegments - firstPage + 1 : 0;
    const std::int64_t pageSeconds = static_cast<std::int64_t>(pageSegments) * recordSeconds;
    // The hour counts from 1: with 10 epochs of 30 seconds, pageSeconds is 300, and page 12 begins
    // at 3600 seconds, in hour 2.
    auto pageText = [&](std::int64_t page) { return AutoScoreProgressText(page * pageSeconds / 3600 + 1); };
    // Returns true when the callback asks to stop, after marking the outcome cancelled; each pass
    // then returns at once and leaves states partly written.
    auto cancelled = [&](double fraction, std::int64_t page) {
        if (ContinueRun(progress, fraction, pageText(page))) return false;
        out.Cancelled = true;
        out.Result = TResult::Failure(kAutoScoreCancelledText);
        return true;
    };
    // Epochs [a, b) of a page within the range.
    auto epochsOf = [&](std::int64_t page) {
        return std::pair<std::int64_t, std::int64_t>(std::max(page * pageSegments, first),
                                                     std::min((page + 1) * pageSegments, end));
    };

    // Pass 1: measure and classify against the epoch's own baseline.
    TPageData buffers(reader);
    buffers.Configure(pageSegments, recordSeconds);
    // Buffers are sized only when some page will be loaded.
    if (pages > 0) buffers.SizeBuffers();
    for (std::int64_t k = 0; k < pages; ++k) {
        const std::int64_t page = firstPage + k;
        // Pass 1 reports fractions from 0 to 0.8, pass 2 from 0.8 to 0.9 and pass 3 from 0.9 to 1.
        if (cancelled(0.8 * static_cast<double>(k) / static_cast<double>(pages), page)) return out;
        if (!buffers.Load(static_cast<std::int32_t>(page * pageSegments), static_cast<std::int32_t>(end))) {
            out.Result = TResult::Failure(ReadFailureText(reader.DataFile));
            return out;
        }
        const auto [a, b] = epochsOf(page);
        for (TEpochActivity& act : Measures) {
            TADChannelConfig& c = reader.ADChannels[static_cast<std::size_t>(act.Channel)];
            // The absolute values of the page are measured as they are read:
            // the loaded samples stay as loaded.
            for (std::int64_t e = a; e < b; ++e) {
                const std::int64_t r = e - page * pageSegments;
                // The page's samples start pageSeconds x Rate samples into History16: with Rate
                // 100, recordSeconds 10 and pageSeconds 60, epoch r = 2 of the page starts at
                // sample 8000.
                const std::int64_t s0 = (pageSeconds + r * recordSeconds) * c.Rate;
                // An epoch whose samples are not all in the buffer is passed over: its measures
                // stay 0 and pass 1 leaves its state as it was.
                if (s0 + static_cast<std::int64_t>(c.Rate) * recordSeconds > static_cast<std::int64_t>(c.History16.size()))
                    continue;
                const std::int64_t i = e - first;
                float* means = act.Means.data() + i * m;
                float* maxima = act.Maxima.data() + i * m;
                MeasureAbsoluteEpoch(c.History16.data() + s0, c.Rate, recordSeconds, means, maxima, act.Mean[i],
                                     act.Max[i], act.Min[i]);
                const std::uint8_t state = Pass1State({maxima, static_cast<std::size_t>(m)},
                                                      {means, static_cast<std::size_t>(m)}, act.Mean[i]);
                states[static_cast<std::size_t>(e)].SetState(state);
                // The NREMS sums count channel-epochs: an epoch found NREMS on two channels adds
                // twice, and an NREMS verdict on an earlier channel adds even when a later channel
                // makes the epoch Wake.
                if (state == vsNREMS) {
                    ++NREMSCount;
                    NREMSMaxSum += act.Max[i];
                    NREMSMeanSum += act.Mean[i];
                }
            }
        }
    }
    // The outcome keeps the pass-1 count, because the member is reset when pass 2 starts.
    out.NREMSCount = NREMSCount;

    // Pass 2: against the averages of the NREMS epochs.
    if (NREMSCount > 0) {
        AutoPass = 2;
        out.SecondPass = true;
        // The averages are per NREMS classification: maxima sums of 600 over 4 classifications
        // give a NREMSMaxAverage of 150 and a pass-2 threshold of 225.
        NREMSMeanAverage = NREMSMeanSum / NREMSCount;
        NREMSMaxAverage = NREMSMaxSum / NREMSCount;
        out.NREMSMeanAverage = NREMSMeanAverage;
        out.NREMSMaxAverage = NREMSMaxAverage;
        NREMSCount = 0;
        for (std::int64_t k = 0; k < pages; ++k) {
            const std::int64_t page = firstPage + k;
            if (cancelled(0.8 + 0.1 * static_cast<double>(k) / static_cast<double>(pages), page)) return out;
            const auto [a, b] = epochsOf(page);
            for (const TEpochActivity& act : Measures)
                for (std::int64_t e = a; e < b; ++e) {
                    const std::int64_t i = e - first;
                    // Pass 2 reads only the stored measures, so no page is loaded again; it can
                    // only add Wake and never returns an epoch to NREMS.
                    if (Pass2Wake(act.MaximaOf(e), act.Mean[i], NREMSMaxAverage, NREMSMeanAverage))
                        states[static_cast<std::size_t>(e)].SetState(vsWake);
                    // NeighbourRule sees epoch e + 1 before this channel's pass-2 test of it.
                    NeighbourRule(states, e, end);
                }
        }
    }

    // Pass 3: isolated epochs between Wake neighbours.
    AutoPass = 3;
    // With no analysed channel, pages is 0, so states keep what they held and only the AutoState
    // copy and the counts below run.
    for (std::int64_t k = 0; k < pages; ++k) {
        const std::int64_t page = firstPage + k;
        if (cancelled(0.9 + 0.1 * static_cast<double>(k) / static_cast<double>(pages), page)) return out;
        const auto [a, b] = epochsOf(page);
        for (std::size_t c = 0; c < Measures.size(); ++c)
            for (std::int64_t e = a; e < b; ++e) NeighbourRule(states, e, end);
    }

    // AutoState is copied for every epoch from 0, not only from first, so epochs before the range
    // also get AutoState = State.
    for (std::int64_t e = 0; e < end; ++e) {
        TScoreSegment& s = states[static_cast<std::size_t>(e)];
        s.SetAutoState(s.State());
    }
    // Only the range is counted; an epoch in any other state adds to neither count.
    for (std::int64_t e = first; e < end; ++e) {
        const std::uint8_t s = states[static_cast<std::size_t>(e)].State();
        out.Wake += s == vsWake;
        out.NREMS += s == vsNREMS;
    }
    return out;
}

TAutoScoreOutcome TAutoScorer::Run(TScoringSession& session, std::int32_t channelType, IPrompt& prompt,
                                   const TProgressCallback& progress) {
    TAutoScoreOutcome out;
    // All three checks fail with the same score-file message.
    if (!session.HasRecording() || !session.CanScore() || !session.ScoringActive()) {
        out.Result = TResult::Failure(kCannotOpenScoreFileText);
        prompt.Notify(kErrorTitleLower, out.Result.Message);
        return out;
    }
    session.AutoRun = true;
    session.AutoChannelType = channelType;

    TRecordingConfig config;
    TFileConfig reader;
    // Pages load into this local reader; the session's FileConfig changes only after a complete
    // run.
    if (TResult r = session.OpenOwnReader(config, reader); !r) {
        out.Result = r;
        prompt.Notify(kErrorTitleLower, r.Message);
        return out;
    }
    for (TADChannelConfig& c : reader.ADChannels)
        if (c.ChannelType == channelType) SetOperationList(c);

    const std::int64_t end = session.EndSegment();
    // Scoring a copy leaves the session's states as they were when the run is cancelled or fails.
    std::vector<TScoreSegment> states = session.ScoreFile.Score;
    out = Score(reader, channelType, static_cast<std::int32_t>(session.RecordSeconds()), session.PageSegments(), 0, end,
                states, progress);
    // Notices are shown even for a cancelled or failed run, and a cancel adds no error message.
    for (const std::string& notice : out.Notices) prompt.Notify(kMessageTitle, notice);
    if (out.Cancelled) return out;
    if (!out.Result) {
        prompt.Notify(kErrorTitleLower, out.Result.Message);
        return out;
    }

    // Complete: take the states over and show them.
    session.ScoreFile.EnsureEpochs(end);
    // The copy writes end entries into Score, so Score must hold at least end entries; states
    // holds them because Score grew it to end.
    std::copy(states.begin(), states.begin() + end, session.ScoreFile.Score.begin());
    // The session's channels of the type get the same operation list as the channels the scorer
    // measured.
    for (TADChannelConfig& c : session.FileConfig.ADChannels)
        if (c.ChannelType == channelType) SetOperationList(c);
    session.ScoresChanged(0, end);
    session.ShowHourlySummary();
    // A save that fails (reported there) leaves the states shown but not
    // saved: the run has not done its work.
    if (TResult saved = session.SaveScoreFile(); !saved) out.Result = saved;
    // Navigation and the reload happen whether or not the save succeeded.
    session.GoToSegment(0);
    session.LoadPageData();
    return out;
}

TAutoScoreOutcome TAutoScorer::Start(TScoringSession& session, std::int32_t channelType, std::int64_t startSecond,
                                     std::int64_t endSecond, IPrompt& prompt, const TProgressCallback& progress) {
    TAutoScoreOutcome refused;
    const std::uint32_t seconds = session.RecordSeconds();
    // Without a recording, this check is passed over and the later checks decide.
    if (session.HasRecording() && session.RecordingEpochs() < 1) {
        refused.Result = TResult::Failure(NoWholeEpochText(session.RecordingPath(), seconds));
        prompt.Notify(kErrorTitleLower, refused.Result.Message);
        return refused;
    }
    // Epochs scored by hand are replaced only with the user's OK.
    if (seconds > 0 && session.CanScore()) {
        // Hand-scored epochs are counted from 0 because Run rewrites from epoch 0: an endSecond of
        // 3600 with 30-second epochs checks epochs [0, 120). The seconds > 0 test keeps the
        // division defined.
        const std::int64_t hand = session.ScoreFile.HandScoredEpochs(0, std::max<std::int64_t>(endSecond, 0) / seconds);
        if (hand > 0 &&
            prompt.Ask(kMessageTitle, HandScoredQuestionText(hand), TPromptButtons::OkCancel) != TPromptAnswer::Ok) {
            refused.Cancelled = true;
            refused.Result = TResult::Failure(kAutoScoreCancelledText);
            return refused;
        }
    }
    session.AutoRun = true;
    session.AutoChannelType = channelType;
    // AutoRun and the channel type are set before StartScoring and again in Run; a StartScoring
    // failure returns its result with no prompt from here.
    if (TResult r = session.StartScoring(startSecond, endSecond); !r) {
        TAutoScoreOutcome out;
        out.Result = r;
        return out;
    }
    return Run(session, channelType, prompt, progress);
}

}  // namespace korvalin
