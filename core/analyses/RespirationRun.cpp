/*
 * Runs the respiration analysis of a scoring session and keeps its results. TRespirationRun::Start
 * runs three steps in order, each on its own share of one progress bar. First comes automatic
 * scoring, then the apnea and hypopnea search over a separately opened reader, then the breath
 * analysis of every loaded epoch through the session's own pages. The work goes into a local
 * TRespirationResults, which replaces the caller's only on success. On a failure or cancel after
 * scoring starts, the session is moved back to the epoch it showed when scoring is active.
 */
#include "analyses/RespirationRun.h"

#include <algorithm>

#include "common/BinaryFile.h"
#include "recording/FileConfig.h"
#include "recording/RecordingConfig.h"
#include "scoring/AnalysisTexts.h"
#include "scoring/AutoScorer.h"
#include "scoring/PageData.h"
#include "scoring/RecordingRespirationPages.h"
#include "scoring/RespirationSearch.h"
#include "scoring/ScoringSession.h"
#include "scoring/ScoringTexts.h"

namespace korvalin {

namespace {

// The share of the progress bar each step takes: automatic scoring, the
// search, the breath analysis of every epoch.
constexpr double kScoringShare = 0.3;
// The remaining 0.2 of the bar goes to the per-epoch breath analysis.
constexpr double kSearchShare = 0.5;

// The first `count` UTF-8 characters of `text` (a character is never cut).
std::string FirstCharacters(const std::string& text, std::size_t count) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so each counted step moves past one
    // lead byte and its continuation bytes. Example: "a", a two-byte character and "b" with count
    // 2 keep 3 bytes.
    std::size_t at = 0;
    for (std::size_t characters = 0; at < text.size() && characters < count; ++characters) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    return text.substr(0, at);
}

}  // namespace

// ------------------------------------------------------------ results

void TRespirationResults::Reset() {
    // Channel -1 and Ran false mark that no run has completed.
    Events = TREvent{};
    ApneaNotes.clear();
    HypopneaNotes.clear();
    Thresholds = TRespirationThresholds{};
    ApneaThreshold = HypopneaThreshold = 0.0;
    Breaths.Reset();
    Channel = -1;
    Ran = false;
}

std::int32_t TRespirationResults::Count(TRespirationKind kind) const { return RespirationEventCount(Events, kind); }

bool TRespirationResults::SetNote(TRespirationKind kind, std::int32_t index, const std::string& text) {
    if (index < 0 || index >= Count(kind)) return false;
    auto& notes = kind == TRespirationKind::Apnea ? ApneaNotes : HypopneaNotes;
    // The notes vector grows to the event count when it is shorter, so any index valid for the
    // events is valid here too.
    if (notes.size() < static_cast<std::size_t>(Count(kind))) notes.resize(static_cast<std::size_t>(Count(kind)));
    // The cut note goes both into the notes vector and into the event, so Rows, which passes the
    // notes, agrees with any reader of the event.
    const std::string note = FirstCharacters(text, kNoteLength);
    notes[static_cast<std::size_t>(index)] = note;
    auto& list = kind == TRespirationKind::Apnea ? Events.Apneas : Events.Hypopneas;
    list[static_cast<std::size_t>(index)].Note = note;
    return true;
}

const std::vector<std::string>& TRespirationResults::Notes(TRespirationKind kind) const {
    return kind == TRespirationKind::Apnea ? ApneaNotes : HypopneaNotes;
}

const TApnea* TRespirationResults::Event(TRespirationKind kind, std::int32_t index) const {
    if (index < 0 || index >= Count(kind)) return nullptr;
    const auto& list = kind == TRespirationKind::Apnea ? Events.Apneas : Events.Hypopneas;
    // The pointer refers into Events and is usable only until the events are reset or replaced.
    return &list[static_cast<std::size_t>(index)];
}

TTextRows TRespirationResults::Rows(TRespirationKind kind) const {
    return RespirationEventRows(Events, kind, Thresholds, Notes(kind));
}

// ------------------------------------------------------------ run

std::int32_t TRespirationRun::FindChannel(const TScoringSession& session) {
    if (!session.HasRecording()) return -1;
    return TRecordingRespirationPages::LastRespirationChannel(session.FileConfig);
}

TRespirationOutcome TRespirationRun::Start(TScoringSession& session, std::int32_t channelType, std::int64_t startSecond,
                                           std::int64_t endSecond, const TRespirationThresholds& thresholds,
                                           IPrompt& prompt, TRespirationResults& results,
                                           const TProgressCallback& progress) {
    // Results are reset first, so every failure path below leaves them empty with Ran false.
    results.Reset();
    TRespirationOutcome out;
    if (!session.HasRecording()) {
        out.Result = TResult::Failure(kCannotOpenDataFileText);
        prompt.Notify(kErrorTitleLower, out.Result.Message);
        return out;
    }
    const std::int32_t channel = FindChannel(session);
    if (channel < 0) {
        out.Result = TResult::Failure(NoChannelText());
        prompt.Notify(kErrorTitleLower, out.Result.Message);
        return out;
    }
    // The segment shown now. The later steps move the session through its pages, and restore()
    // brings it back on every exit from step 1 on.
    const std::int64_t saved = session.CurrentSegment();

    // 1. Automatic scoring (it asks before replacing hand scores).
    TAutoScorer scorer;
    const TAutoScoreOutcome scored = scorer.Start(
        session, channelType, startSecond, endSecond, prompt, [&](double fraction, const std::string& text) {
            // Scoring progress is scaled into the first 30% of the bar.
            return ContinueRun(progress, fraction * kScoringShare, text);
        });
    auto restore = [&] {
        if (session.ScoringActive() && session.CurrentSegment() != saved) session.GoToSegment(saved);
    };
    if (!scored.Complete()) {
        out.Result = scored.Result;
        out.Cancelled = scored.Cancelled;
        restore();
        return out;
    }
    bool cancelled = false;

    // 2. The search over a reader of its own, the breaths of each epoch of
    // its baseline pass into the records.
    TRespirationResults found;
    found.Thresholds = thresholds;
    found.Channel = channel;
    // One record per epoch is prepared before the search, whose callback fills the records epoch
    // by epoch.
    found.Breaths.Prepare(session.RecordCount());
    {
        TRecordingConfig config;
        TFileConfig reader;
        // The search reads through a local reader and page buffers rather than the session's own.
        if (TResult r = session.OpenOwnReader(config, reader); !r) {
            out.Result = r;
            prompt.Notify(kErrorTitleLower, r.Message);
            restore();
            return out;
        }
        TPageData pages(reader);
        pages.Configure(session.PageSegments(), static_cast<std::int32_t>(session.RecordSeconds()));
        pages.SizeBuffers();
        TRecordingRespirationPages source(reader, pages, session.ScoreFile.Score, channel, session.EndSegment());
        TRespirationSettings s;
        s.PageSegments = session.PageSegments();
        s.RecordSeconds = static_cast<std::int32_t>(session.RecordSeconds());
        s.Rate = reader.ADChannels[static_cast<std::size_t>(channel)].Rate;
        s.RecordCount = session.RecordCount();
        s.EndSegment = session.EndSegment();
        s.ApneaLength = thresholds.ApneaLength;
        s.HypopneaLength = thresholds.HypopneaLength;
        s.ApneaFraction = thresholds.ApneaFraction;
        s.HypopneaFraction = thresholds.HypopneaFraction;
        TRespirationSearch search;
        search.AnalyzeBreaths = [&](std::span<const std::int16_t> x, std::int32_t rate, std::int64_t epoch,
                                    std::uint8_t state, std::int32_t) {
            found.Breaths.AnalyzeBreaths(x, rate, epoch, state);
        };
        // This callback only records a cancel and stops asking once it has one. The flag is acted
        // on after the search, at step 3's page loop and the final check.
        search.Progress = [&](std::int32_t percent, const std::string& text) {
            if (!cancelled && !ContinueRun(progress, kScoringShare + kSearchShare * percent / 100.0, text))
                cancelled = true;
        };
        if (!search.Run(source, s, found.Events)) {
            out.Result = TResult::Failure(FileMessage(kCannotReadDataText, session.RecordingPath(),
                                                      "the respiration channel's pages could not be read"));
            prompt.Notify(kErrorTitleLower, out.Result.Message);
            restore();
            return out;
        }
        found.ApneaThreshold = search.ApneaThreshold;
        found.HypopneaThreshold = search.HypopneaThreshold;
    }
    // One empty note per event found, so notes and events line up by index.
    found.ApneaNotes.assign(static_cast<std::size_t>(found.Count(TRespirationKind::Apnea)), std::string());
    found.HypopneaNotes.assign(static_cast<std::size_t>(found.Count(TRespirationKind::Hypopnea)), std::string());

    // 3. The breaths of every epoch, page by page through the session's
    // pages; these records replace those of the baseline pass.
    const std::int64_t count = std::max<std::int64_t>(session.RecordCount(), 0);
    for (std::int64_t k = 0; k < count && k < static_cast<std::int64_t>(found.Breaths.Segments.size()); ++k)
        found.Breaths.Segments[static_cast<std::size_t>(k)].State = session.EpochScore(k).State() & 0x0F;
    const std::int32_t perPage = std::max(session.PageSegments(), 1);
    // Ceiling division: for example, 100 epochs at 3 per page give 34 pages.
    const auto pageCount = static_cast<std::int32_t>((count + perPage - 1) / perPage);
    const std::int32_t rate = session.FileConfig.ADChannels[static_cast<std::size_t>(channel)].Rate;
    const std::string analysing = "Please wait. Computing Respiration Parameters";
    for (std::int32_t p = 0; p < pageCount && !cancelled; ++p) {
        // Checked once per page, with progress running from 0.8 to just below 1.
        if (!ContinueRun(progress, kScoringShare + kSearchShare + (1.0 - kScoringShare - kSearchShare) * p / pageCount,
                         analysing)) {
            cancelled = true;
            break;
        }
        const std::int64_t first = static_cast<std::int64_t>(p) * perPage;
        // The session goes to the page's first epoch before SlotOf is asked for each epoch of the
        // page. An epoch with no slot keeps its record from the search.
        session.GoToSegment(first);
        for (std::int64_t k = first; k < first + perPage && k < count; ++k) {
            const std::int32_t slot = session.SlotOf(k);
            if (slot < 0) continue;  // not loaded: stays as prepared
            found.Breaths.AnalyzeBreaths(session.Samples16(static_cast<std::size_t>(channel), slot), rate, k,
                                         found.Breaths.Segments[static_cast<std::size_t>(k)].State);
        }
    }
    // Restored before the cancel check, so the session's epoch is back whether the run was
    // cancelled or completed.
    restore();
    if (cancelled) {
        out.Cancelled = true;
        out.Result = TResult::Failure(CancelledText());
        return out;
    }
    found.Ran = true;
    // Only a finished run replaces the caller's results.
    results = std::move(found);
    out.Result = TResult::Success();
    return out;
}

}  // namespace korvalin
