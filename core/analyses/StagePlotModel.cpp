/*
 * Turns the minutes chosen for the stage plot into an epoch range, axis spacing, a stepped
 * hypnogram and a sampling step for the traces, counting every epoch as kReviewEpochSeconds. Range
 * and TraceEnd decide how far the traces run; Step, and PointsPerSecond built on it, thin each
 * channel by its rate and the range length.
 */
#include "analyses/StagePlotModel.h"

#include <algorithm>

#include "analyses/ReviewEpochSeconds.h"

namespace korvalin {

namespace {
// 60 / 10 = 6 epochs per minute; integer division, so an epoch length that does not divide 60
// would truncate.
constexpr std::int64_t kEpochsPerMinute = 60 / kReviewEpochSeconds;
}

const std::array<std::string, 5>& TStagePlotModel::StageNames() {
    static const std::array<std::string, 5> names = {"No Score", "Wake", "NREMS", "REMS", "Undef"};
    return names;
}

std::string TStagePlotModel::SavedPicturesText(const std::vector<TSavedPicture>& saved) {
    if (saved.empty()) return "No picture was saved.";
    std::string text = "Saved beside the recording:";
    for (const TSavedPicture& p : saved) text += "\n" + p.Path + (p.Replaced ? " (replaced the earlier file)" : "");
    return text;
}

double TStagePlotModel::DefaultScale(std::int32_t channelType) {
    switch (channelType) {
        case 1: return 500;
        case 7: return 20000;
        case 9: return 10000;
        default: return 0;
    }
}

// From is not clamped. Example: from 10, to 30, end 150 gives From 60, To 150, Minutes 15; minutes
// round down, and To before From gives Minutes below 0, so Ok() is false.
TStageRange TStagePlotModel::Range(std::int64_t fromMinutes, std::int64_t toMinutes, std::int64_t endSegment) {
    TStageRange r;
    r.From = fromMinutes * kEpochsPerMinute;
    r.To = std::min(toMinutes * kEpochsPerMinute, endSegment);
    r.Minutes = (r.To - r.From) / kEpochsPerMinute;
    return r;
}

TAxisSpacing TStagePlotModel::Spacing(std::int64_t minutes) {
    // Returns {increment in minutes, minor ticks}: a 90-minute range gets 10 and 4.
    if (minutes <= 60) return {5, 4};
    if (minutes <= 120) return {10, 4};
    if (minutes <= 360) return {20, 4};
    if (minutes <= 720) return {30, 5};
    if (minutes <= 1440) return {60, 5};
    return {120, 3};
}

std::int64_t TStagePlotModel::TraceEnd(const TStageRange& range, std::int32_t pageSegments, std::int64_t endSegment) {
    if (!range.Ok() || pageSegments <= 0) return range.To;
    // Rounds To up to a page boundary. Example: To 150, pages of 60: (149 / 60 + 1) x 60 = 180,
    // cut to an end of 170; an end below To keeps To.
    const std::int64_t pageEnd = ((range.To - 1) / pageSegments + 1) * pageSegments;
    return std::max(std::min(pageEnd, endSegment), range.To);
}

std::int32_t TStagePlotModel::Step(std::int32_t rate, std::int64_t minutes) {
    if (rate <= 4) return 1;
    if (rate <= 8) return 2;
    // Above 8 samples per second the step grows with the range, then is halved up to 63 and
    // doubled above 128. Example: rate 100 over 90 minutes keeps 8, so 12 points per second.
    std::int32_t d = minutes <= 30 ? 2 : minutes <= 60 ? 4 : minutes <= 120 ? 8 : minutes <= 360 ? 16 : minutes <= 720 ? 32 : 64;
    if (rate <= 63) d /= 2;
    else if (rate > 128) d *= 2;
    return d;
}

std::vector<TPlotPoint> TStagePlotModel::Hypnogram(std::span<const std::uint8_t> states, std::int64_t fromMinutes,
                                                   std::int64_t toMinutes, std::int64_t endSegment) {
    std::vector<TPlotPoint> points;
    const std::int64_t first = std::max<std::int64_t>(fromMinutes * kEpochsPerMinute, 0);
    // The least of the three bounds, so states is never indexed past its size.
    const std::int64_t end =
        std::min({toMinutes * kEpochsPerMinute, endSegment, static_cast<std::int64_t>(states.size())});
    for (std::int64_t i = first; i < end; ++i) {
        // The low four bits modulo 6 keep y within 0 to 5.
        const double s = (states[static_cast<std::size_t>(i)] & 0x0F) % 6;
        points.push_back({static_cast<double>(i) / kEpochsPerMinute, s});
        // Two points per epoch at one height draw a flat step; neighbours share an x, giving the
        // vertical jumps. Epoch 12 spans 2.0 to about 2.167 minutes.
        points.push_back({static_cast<double>(i + 1) / kEpochsPerMinute, s});
    }
    return points;
}

}  // namespace korvalin
