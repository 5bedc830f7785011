/*
 * Scores the channels of a file as wake or sleep from the last seconds of their 16-bit history,
 * and keeps one result row per index p for display. DetectActivityState smooths and rectifies a
 * window of the history in place and splits it into kSubSegments sub-segments. It then compares
 * the spread of their means and maxima with the protocol's ratios, and afterwards restores the
 * history from a backup. Row returns a stored row or a default one, and GridRow formats it as five
 * texts.
 */
#include "deprivation/ActivityDetector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/CNumberFormat.h"
#include "deprivation/OnlineStates.h"
#include "recording/TypeNameTable.h"
#include "signal/ChannelOperations.h"
#include "signal/Statistics.h"

namespace korvalin {

namespace {

// A channel needs kHistory * rate samples; kSmoothing is the moving-sum width and the lead before
// the window.
constexpr std::int32_t kHistory = 60;
constexpr std::int32_t kSmoothing = 4;
constexpr double kMaxWake = 2000.0;

// TCNumberFormat keeps the decimal point a "." while snprintf runs.
std::string Format(const char* format, double v) {
    const TCNumberFormat cNumbers;  // "." whatever the locale
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

}  // namespace

const TActivityDetector::TRow& TActivityDetector::Row(int p) const {
    static const TRow none;
    return p >= 0 && p < static_cast<int>(Rows.size()) ? Rows[static_cast<std::size_t>(p)] : none;
}

std::vector<std::string> TActivityDetector::GridRow(int p) const {
    const TRow& r = Row(p);
    // Rows that were never scored show only the number p + 1.
    if (!r.Valid) return {std::to_string(p + 1), "", "", "", ""};
    return {std::to_string(p + 1), Format("%5.2f", r.SDMeanRatio), Format("%5.2f", r.SDMaxRatio),
            r.Wake ? "Wake" : "Sleep", Format("%6.1f", r.MeanOfMax)};
}

void TActivityDetector::DetectActivityState(int p, TFileConfig& s, const TProtocolSettings& protocol) {
    if (p < 0) return;
    if (static_cast<int>(Rows.size()) <= p) Rows.resize(static_cast<std::size_t>(p) + 1);
    // f is clamped to 2..10 seconds; l is 4 only when the setting is exactly 4, otherwise 2.
    const std::int32_t f = std::clamp(protocol.ActScoreLength, 2, 10);
    const std::int32_t l = protocol.ActSegmentLength == 4 ? 4 : 2;
    for (std::int32_t c = 0; c < s.Info.ADCount && c < static_cast<std::int32_t>(s.ADChannels.size()); ++c) {
        TADChannelConfig& ch = s.ADChannels[static_cast<std::size_t>(c)];
        if (ch.ChannelType != ctPZA) continue;
        const std::int32_t r = ch.Rate;
        if (r <= 0 || static_cast<std::int64_t>(ch.History16.size()) < static_cast<std::int64_t>(kHistory) * r) continue;
        // The last f seconds: at rate 100 with f 4, start 5600 and end 6000.
        const std::int32_t start = (kHistory - f) * r;
        const std::int32_t end = kHistory * r;
        // Sub-segments of E samples; they stay inside the last f seconds
        // (L > f would reach past the history). A slow channel whose
        // sub-segment would hold no sample is skipped.
        std::int32_t e = r / (kSubSegments / l);
        e = std::min(e, (end - start) / kSubSegments);
        if (e < 1) continue;
        // The backup spans from kSmoothing samples before start, because MovingSum rewrites from
        // there.
        const std::int32_t saved = end - (start - kSmoothing);
        ActivityBackup.resize(static_cast<std::size_t>(saved));
        std::copy(ch.History16.begin() + (start - kSmoothing), ch.History16.begin() + end, ActivityBackup.begin());

        MovingSum(ch, kSelectHistory16, start - kSmoothing, end, kSmoothing);
        Absolute(ch, kSelectHistory16, start, end);
        TMicroSegment& m = ch.MicroSegments[0];
        if (m.Mean.size() < kSubSegments || m.Max.size() < kSubSegments) m.SetParameters(m.MicroSegmentsPerSegment, kSubSegments);
        double means[kSubSegments], maxima[kSubSegments];
        for (int k = 0; k < kSubSegments; ++k) {
            const std::int32_t a = start + k * e;
            means[k] = m.Mean[static_cast<std::size_t>(k)] = Mean(ch, kSelectHistory16, a, a + e);
            maxima[k] = m.Max[static_cast<std::size_t>(k)] = MaxShort(ch.History16.data() + a, e);
        }
        m.MeanOfMean = MeanDouble(means, kSubSegments);
        m.SDOfMean = StdDevDouble(means, kSubSegments);
        // 0.001 keeps a zero mean from dividing by zero: an SD of 5 and a mean of 49.7 give 5 /
        // 49.001, about 0.102.
        const double r1 = m.SDOfMean / (std::fabs(std::trunc(m.MeanOfMean)) + 0.001);
        m.MeanOfMax = MeanDouble(maxima, kSubSegments);
        m.SDOfMax = StdDevDouble(maxima, kSubSegments);
        const double r2 = m.SDOfMax / (std::fabs(std::trunc(m.MeanOfMax)) + 0.001);
        // A mean maximum above 2000 means wake, whatever the two ratios are.
        const bool wake = r1 > protocol.SDMeanRatio || r2 > protocol.SDMaxRatio || m.MeanOfMax > kMaxWake;
        m.ActivityState = wake ? kOnlineWake : kOnlineNREMS;
        // Each scoring channel overwrites the state and the row, so the last one wins.
        s.OnlineState = m.ActivityState;

        std::copy(ActivityBackup.begin(), ActivityBackup.end(), ch.History16.begin() + (start - kSmoothing));
        TRow& row = Rows[static_cast<std::size_t>(p)];
        row = {static_cast<float>(r1), static_cast<float>(r2), wake, m.MeanOfMax, true};
    }
}

}  // namespace korvalin
