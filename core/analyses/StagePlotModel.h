// The stage and trace plot's numbers: the range in epochs and minutes,
// the axis spacing by range, the hypnogram step line and the thinning of
// the traces to a fixed number of points per second.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korvalin {

struct TPlotPoint {
    double X = 0;  // minutes
    double Y = 0;
};

struct TStageRange {
    std::int64_t From = 0;     // first epoch
    std::int64_t To = 0;       // end epoch (exclusive)
    std::int64_t Minutes = 0;  // (To - From) / 6
    bool Ok() const { return Minutes > 0; }
};

struct TAxisSpacing {
    std::int32_t Increment = 5;  // minutes
    std::int32_t MinorTicks = 4;
};

class TStagePlotModel {
public:
    static constexpr int kMaxChannels = 10;
    static const std::array<std::string, 5>& StageNames();
    static const char* RangeErrorText() { return "Start Time must be less than End Time"; }
    // What "Save" says it wrote beside the recording: every picture file by
    // its path, those that replaced a file of that name marked so.
    struct TSavedPicture {
        std::string Path;
        bool Replaced = false;
    };
    static std::string SavedPicturesText(const std::vector<TSavedPicture>& saved);
    // Default scale of a channel type: 500 EMG, 20000 RSP, 10000 PZA; 0
    // for the types that keep theirs.
    static double DefaultScale(std::int32_t channelType);

    // From = fromMinutes x 6, To = min(toMinutes x 6, end epoch).
    static TStageRange Range(std::int64_t fromMinutes, std::int64_t toMinutes, std::int64_t endSegment);
    static TAxisSpacing Spacing(std::int64_t minutes);
    // The epoch the traces end before: they are drawn page by page, to the
    // end of the page (of `pageSegments` epochs) that holds epoch To - 1,
    // but never past the scoring range (`endSegment`), where the page
    // buffers hold no data.
    static std::int64_t TraceEnd(const TStageRange& range, std::int32_t pageSegments, std::int64_t endSegment);
    // Samples skipped between drawn points of a channel of `rate`, for a
    // range of `minutes`.
    static std::int32_t Step(std::int32_t rate, std::int64_t minutes);
    static std::int32_t PointsPerSecond(std::int32_t rate, std::int64_t minutes) {
        const std::int32_t d = Step(rate, minutes);
        return d > 0 ? rate / d : 0;
    }

    // The hypnogram from epoch fromMinutes x 6 to min(toMinutes x 6, end
    // epoch, states held) - 1: two points per epoch at its start and end
    // minute, y = (state & 0x0F) mod 6.
    static std::vector<TPlotPoint> Hypnogram(std::span<const std::uint8_t> states, std::int64_t fromMinutes,
                                             std::int64_t toMinutes, std::int64_t endSegment);

    // Trace points of one epoch's samples, appended to `points`: for each
    // second j, P points at sample j x rate + k x D, drawn at
    // x = (n + P x From x epoch seconds) / (P x 60) (n points drawn
    // before) and y = band + 0.5 - sample / scale.
    template <class T>
    static void AddEpochTrace(std::vector<TPlotPoint>& points, std::span<const T> samples, std::int32_t rate,
                              std::int32_t epochSeconds, std::int64_t minutes, std::int64_t fromEpoch,
                              std::int32_t band, double scale) {
        const std::int32_t d = Step(rate, minutes);
        const std::int32_t p = PointsPerSecond(rate, minutes);
        if (p <= 0 || scale == 0) return;
        const double offset = static_cast<double>(p) * fromEpoch * epochSeconds;
        for (std::int32_t j = 0; j < epochSeconds; ++j)
            for (std::int32_t k = 0; k < p; ++k) {
                const std::size_t i = static_cast<std::size_t>(j) * rate + static_cast<std::size_t>(k) * d;
                const double v = i < samples.size() ? static_cast<double>(samples[i]) : 0.0;
                const double n = static_cast<double>(points.size());
                points.push_back({(n + offset) / (p * 60.0), band + 0.5 - v / scale});
            }
    }
};

}  // namespace korvalin
