/*
 * Locates and reads the stretch of an ECG channel that beat detection runs on. Read caps the
 * channel's buffer at the seconds HeldSeconds reports as recorded. Range then turns the epoch, the
 * length and that cap into a start and a count inside the three-page buffer. The samples are
 * fetched, and those of a float channel are converted one by one with FromFloat.
 */
#include "analyses/HrvStretch.h"

#include <algorithm>
#include <cmath>

#include "analyses/EpochAnalysis.h"
#include "recording/TypeNameTable.h"

namespace korvalin {

std::int32_t THrvStretch::FirstEcgChannel(const TFileConfig& file) {
    for (std::size_t c = 0; c < file.ADChannels.size(); ++c)
        if (file.ADChannels[c].ChannelType == ctECG) return static_cast<std::int32_t>(c);
    return -1;
}

THrvStretch::TRange THrvStretch::Range(std::int32_t pageSegments, std::int32_t recordSeconds, std::int32_t rate,
                                       std::int32_t segmentIndex, std::int32_t lengthSeconds,
                                       std::int64_t bufferSamples) {
    TRange r;
    if (pageSegments <= 0 || recordSeconds <= 0 || rate <= 0 || lengthSeconds <= 0 || bufferSamples <= 0) return r;
    if (segmentIndex < 0 || segmentIndex >= pageSegments) return r;
    const std::int64_t S = static_cast<std::int64_t>(recordSeconds) * rate;
    // The chosen epoch in the middle page. Example: 3 epochs a page, 30 s each, at 100 per second
    // give S = 3000, so epoch 1 starts at (3 + 1) x 3000 = 12000. A 120 s length then asks for 4
    // epochs (12000 samples), capped at the 27000 samples of three pages.
    const std::int64_t start = (static_cast<std::int64_t>(pageSegments) + segmentIndex) * S;
    // A length shorter than one epoch gives count 0 and so an empty range.
    const std::int64_t count = S * (lengthSeconds / recordSeconds);
    const std::int64_t end = std::min({start + count, 3 * static_cast<std::int64_t>(pageSegments) * S, bufferSamples});
    if (end <= start) return r;
    r.Start = start;
    r.Count = end - start;
    return r;
}

std::int16_t THrvStretch::FromFloat(float v) {
    if (std::isnan(v)) return 0;
    // Clamping before rounding keeps infinities and out-of-range values within the 16-bit cast.
    const double rounded = std::round(std::clamp(static_cast<double>(v), -32768.0, 32767.0));
    return static_cast<std::int16_t>(rounded);
}

std::int64_t THrvStretch::HeldSeconds(const TPageData& pages, std::int64_t endSegment) {
    if (pages.LoadedPage() < 0) return 0;
    // origin is the first second of the page before the loaded one. Example: page 2 of 90 s gives
    // origin 90, and a range ending at epoch 10 of 30 s gives 300 - 90 = 210 s.
    const std::int64_t origin = (static_cast<std::int64_t>(pages.LoadedPage()) - 1) * pages.PageSeconds();
    const std::int64_t rangeEnd = endSegment * pages.RecordSeconds() - origin;
    return std::clamp<std::int64_t>(std::min(pages.DataSeconds(), rangeEnd), 0, pages.BufferSeconds());
}

std::vector<std::int16_t> THrvStretch::Read(const TFileConfig& file, std::size_t channel, std::int32_t pageSegments,
                                            std::int32_t recordSeconds, std::int32_t segmentIndex,
                                            std::int32_t lengthSeconds, std::int64_t heldSeconds) {
    std::vector<std::int16_t> out;
    if (channel >= file.ADChannels.size()) return out;
    const TADChannelConfig& c = file.ADChannels[channel];
    const bool isFloat = TEpochAnalysis::IsFloatChannel(file, channel);
    // Cutting the buffer length to heldSeconds x rate keeps Range off unrecorded data; negative
    // values count as 0.
    const auto buffer = std::min(static_cast<std::int64_t>(isFloat ? c.History.size() : c.History16.size()),
                                 std::max<std::int64_t>(heldSeconds, 0) * std::max(c.Rate, 0));
    const TRange r = Range(pageSegments, recordSeconds, c.Rate, segmentIndex, lengthSeconds, buffer);
    if (r.Count <= 0) return out;
    const TEpochAnalysis::TSamples s = TEpochAnalysis::SamplesOf(file, channel, r.Start, r.Count);
    if (isFloat) {
        out.reserve(s.Float.size());
        for (float v : s.Float) out.push_back(FromFloat(v));
    } else {
        out.assign(s.Short.begin(), s.Short.end());
    }
    return out;
}

}  // namespace korvalin
