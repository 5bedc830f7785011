/*
 * Connects a scoring session to TEmgMicrosegments. Prepare finds the EMG channel and sizes its
 * records from the per-epoch score. Run then feeds every epoch's samples in increasing order,
 * which AddValues needs because it ignores epochs below the last one added. Run pages the session
 * through the recording and returns it to the saved segment afterwards.
 */
#include "analyses/EmgMicrosegmentRun.h"

#include <vector>

#include "recording/FileConfig.h"
#include "recording/TypeNameTable.h"
#include "scoring/ScoringSession.h"

namespace korvalin {

std::int32_t TEmgMicrosegmentRun::FindChannel(const TFileConfig& config) {
    std::int32_t found = -1;
    // Only channels inside both the channel list and the recorded analog count are searched, and a
    // later EMG channel replaces an earlier one.
    const auto n = std::min<std::size_t>(config.ADChannels.size(), static_cast<std::size_t>(std::max(config.Info.ADCount, 0)));
    for (std::size_t c = 0; c < n; ++c)
        if (config.ADChannels[c].ChannelType == ctEMG) found = static_cast<std::int32_t>(c);
    return found;
}

TResult TEmgMicrosegmentRun::Prepare(TScoringSession& session, TEmgMicrosegments& analysis, std::int32_t microSegments,
                                     std::int32_t& channel) {
    analysis.Reset();
    // Reset comes first, so a failed Prepare still leaves the analysis cleared.
    if (!session.HasRecording() || !session.ScoringActive()) return TResult::Failure(NotStartedText());
    channel = FindChannel(session.FileConfig);
    if (channel < 0) return TResult::Failure(NoChannelText());
    auto& records = session.FileConfig.ADChannels[static_cast<std::size_t>(channel)].MicroSegments;
    const auto& ad = session.FileConfig.ADChannels[static_cast<std::size_t>(channel)];
    const std::int64_t total = std::max<std::int64_t>(session.RecordCount(), 0);
    std::vector<std::uint8_t> states(static_cast<std::size_t>(total));
    for (std::int64_t e = 0; e < total; ++e) states[static_cast<std::size_t>(e)] = session.EpochScore(e).State();
    // Samples per epoch: a 200-per-second channel with 30-second records gives 6000.
    const std::int64_t samples = static_cast<std::int64_t>(ad.Rate) * session.RecordSeconds();
    analysis.Prepare(records, microSegments, states, static_cast<std::int32_t>(samples));
    return TResult::Success();
}

TResult TEmgMicrosegmentRun::Run(TScoringSession& session, TEmgMicrosegments& analysis, std::int32_t microSegments,
                                 std::int32_t& channel, const std::function<void(std::int32_t, std::int32_t)>& progress) {
    if (TResult r = Prepare(session, analysis, microSegments, channel); !r) return r;
    // Taken after Prepare, which has resized these records.
    auto& records = session.FileConfig.ADChannels[static_cast<std::size_t>(channel)].MicroSegments;
    const std::int64_t total = std::max<std::int64_t>(session.RecordCount(), 0);

    const std::int64_t saved = session.CurrentSegment();
    const std::int32_t perPage = std::max(session.PageSegments(), 1);
    // Ceiling division: 100 epochs at 8 per page give 13 pages, the last holding 4.
    const std::int32_t pages = static_cast<std::int32_t>((total + perPage - 1) / perPage);
    const bool isFloat = session.IsFloatChannel(static_cast<std::size_t>(channel));
    for (std::int32_t p = 0; p < pages; ++p) {
        const std::int64_t first = static_cast<std::int64_t>(p) * perPage;
        // Loads the page so that SlotOf can find each of its epochs in the buffers.
        session.GoToSegment(first);
        for (std::int64_t e = first; e < first + perPage && e < total; ++e) {
            const std::int32_t slot = session.SlotOf(e);
            if (slot < 0) continue;  // outside the loaded range: stays 0
            if (isFloat) analysis.AddEpoch(records, e, session.SamplesFloat(static_cast<std::size_t>(channel), slot));
            else analysis.AddEpoch(records, e, session.Samples16(static_cast<std::size_t>(channel), slot));
        }
        if (progress) progress(p + 1, pages);
    }
    analysis.Finish(records);
    session.GoToSegment(saved);
    return TResult::Success();
}

}  // namespace korvalin
