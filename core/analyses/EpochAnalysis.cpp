/*
 * Reads each analog channel's page buffer for one epoch and turns it into the detail view's rows
 * and the correlation window's input. SamplesOf chooses the float or the 16-bit buffer through
 * IsFloatChannel, and Clip bounds every read to that buffer, so a short buffer gives a short or
 * empty span. Analyze measures each channel over its own N = Rate x RecordSeconds samples, adding
 * microsegments for EMG and cycles for ECG. Correlate hands the same kind of spans to
 * TCorrelationPairs.
 */
#include "analyses/EpochAnalysis.h"

#include <algorithm>
#include <cmath>

#include "analyses/MicroSegmentStats.h"
#include "recording/TypeNameTable.h"

namespace korvalin {

namespace {

// Empty when `first` lies outside the buffer or nothing is asked for; otherwise cut at the
// buffer's end, e.g. size 100, first 90, count 20 gives the 10 values 90..99.
template <class T>
std::span<const T> Clip(const std::vector<T>& buffer, std::int64_t first, std::int64_t count) {
    const auto size = static_cast<std::int64_t>(buffer.size());
    if (first < 0 || first >= size || count <= 0) return {};
    return std::span<const T>(buffer.data() + first, static_cast<std::size_t>(std::min(count, size - first)));
}

}  // namespace

// A channel must also lie within the header's ADCount (a negative count admits none); every other
// channel is read from History16.
bool TEpochAnalysis::IsFloatChannel(const TFileConfig& file, std::size_t channel) {
    return channel < file.ADChannels.size() && channel < static_cast<std::size_t>(std::max(file.Info.ADCount, 0)) &&
           file.ADChannels[channel].DataType == kDataFloat32;
}

TEpochAnalysis::TSamples TEpochAnalysis::SamplesOf(const TFileConfig& file, std::size_t channel, std::int64_t first,
                                                   std::int64_t count) {
    TSamples s;
    if (channel >= file.ADChannels.size()) return s;
    const TADChannelConfig& c = file.ADChannels[channel];
    if (IsFloatChannel(file, channel)) s.Float = Clip(c.History, first, count);
    else s.Short = Clip(c.History16, first, count);
    return s;
}

std::vector<TChannelEpoch> TEpochAnalysis::Analyze(const TFileConfig& file, std::int32_t slot,
                                                   std::int32_t recordSeconds, std::int32_t microSegments) {
    std::vector<TChannelEpoch> out;
    std::vector<float> work;
    for (std::size_t ch = 0; ch < file.ADChannels.size(); ++ch) {
        const TADChannelConfig& c = file.ADChannels[ch];
        TChannelEpoch e;
        e.Channel = static_cast<std::int32_t>(ch);
        e.TypeName = c.TypeName.Str();
        e.ChannelType = c.ChannelType;
        e.Float = IsFloatChannel(file, ch);
        // Rate 128 at 10 s gives n = 1280, and slot 3 starts at sample 3840; negative rates,
        // seconds or slots count as 0 and give empty spans.
        const std::int64_t n = static_cast<std::int64_t>(std::max(c.Rate, 0)) * std::max(recordSeconds, 0);
        const std::int64_t first = static_cast<std::int64_t>(std::max(slot, 0)) * n;
        // The epoch and the next one (the cycle scan looks past the epoch).
        const TSamples s = SamplesOf(file, ch, first, 2 * n);
        work.clear();
        if (e.Float) work.assign(s.Float.begin(), s.Float.end());
        else work.assign(s.Short.begin(), s.Short.end());
        // Only the epoch itself is measured, while work may hold up to 2n values for the cycle
        // scan.
        const auto have = static_cast<std::int32_t>(std::min<std::int64_t>(n, static_cast<std::int64_t>(work.size())));
        std::vector<float> deviations;
        e.Measures = MeasureEpoch(work.data(), have, c.Rate, recordSeconds, c.Slope, &deviations);
        if (c.ChannelType == ctEMG) {
            // Microsegments of 16-bit samples; float samples truncated into 16 bits.
            std::vector<std::int16_t> samples(static_cast<std::size_t>(have));
            // Truncated toward zero, then clamped: -3.9 becomes -3 and 40000.7 becomes 32767.
            for (std::int32_t i = 0; i < have; ++i)
                samples[static_cast<std::size_t>(i)] = e.Float
                    ? static_cast<std::int16_t>(std::clamp(std::trunc(work[static_cast<std::size_t>(i)]), -32768.0f, 32767.0f))
                    : s.Short[static_cast<std::size_t>(i)];
            const auto rectified = RectifyMicroSegmentSamples(samples.data(), have);
            e.HasMicroSegments = ComputeMicroSegmentStatistics(rectified.data(), have, microSegments, e.MicroSegments);
            e.MicroSegmentLength = e.HasMicroSegments ? have / microSegments : 0;
        }
        if (c.ChannelType == ctECG) {
            // The cycle scan gets the absolute deviations in place of the epoch's samples; values
            // read past the epoch stay raw.
            std::copy(deviations.begin(), deviations.end(), work.begin());
            e.Cycles.Analyze(work.data(), work.size(), have, c.Rate);
            e.HasCycles = true;
        }
        out.push_back(std::move(e));
    }
    return out;
}

void TEpochAnalysis::Correlate(const TFileConfig& file, std::int32_t slot, std::int32_t recordSeconds,
                               std::int32_t endSlot, TCorrelationPairs& pairs) {
    pairs.SetChannelNum(static_cast<std::int32_t>(file.ADChannels.size()));
    const std::int64_t seconds = std::max(recordSeconds, 0);
    const std::int64_t first = std::max(slot, 0);
    const std::int64_t slots = std::max<std::int64_t>(static_cast<std::int64_t>(endSlot) - first, 0);
    for (std::size_t ch = 0; ch < file.ADChannels.size(); ++ch) {
        const TADChannelConfig& c = file.ADChannels[ch];
        const std::int64_t n = static_cast<std::int64_t>(std::max(c.Rate, 0)) * seconds;
        // At 64 Hz and 10 s (n = 640) with five slots left the span runs into the next epoch up to
        // 1280 samples; with one slot left it holds only 640.
        const TSamples s = SamplesOf(file, ch, first * n, std::min<std::int64_t>(kCorrelationSamples, slots * n));
        TChVector& v = pairs.Channels[ch];
        v.Rate = c.Rate;
        v.Data16 = s.Short;
        v.DataFloat = s.Float;
    }
    // Pairs are set up only after every channel's span is in place; SampleCount stays
    // kCorrelationSamples even where a span is shorter.
    pairs.InitPairs();
    pairs.SampleCount = kCorrelationSamples;
    pairs.Compute();
}

std::int32_t TEpochAnalysis::RangeEndSlot(std::int32_t slot, std::int64_t epoch, std::int64_t endEpoch,
                                          std::int32_t slots) {
    // Slot 4 holding epoch 100, with the range ending before epoch 103, gives 7; with only 6 slots
    // the clamp gives 6.
    const std::int64_t end = static_cast<std::int64_t>(slot) + (endEpoch - epoch);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(end, 0, std::max(slots, 0)));
}

int TEpochAnalysis::TableChannel(const std::vector<TChannelEpoch>& channels, std::int32_t channelType) {
    int found = -1;
    for (std::size_t c = 0; c < channels.size(); ++c)
        if (channels[c].ChannelType == channelType) found = static_cast<int>(c);
    return found;
}

}  // namespace korvalin
