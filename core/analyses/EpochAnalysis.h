// One epoch of a scoring view's page buffers analysed as the detail view
// and the correlation window do: every analog channel's measurements, the
// microsegment statistics of EMG channels and the cycle table of ECG
// channels, and the pairs of channels correlated.
//
// Each channel is read from its own buffer at its own rate (N = Rate x
// RecordSeconds samples of the epoch), floats from the float buffer of a
// channel stored as floats, and never past the end of the buffer: an
// epoch cut short by the buffer is measured over the samples it has.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "analyses/CorrelationPairs.h"
#include "analyses/EcgCycles.h"
#include "analyses/EpochMeasurements.h"
#include "recording/ChannelParts.h"
#include "recording/FileConfig.h"

namespace korvalin {

struct TChannelEpoch {
    std::int32_t Channel = 0;  // 0-based analog channel
    std::string TypeName;
    std::int32_t ChannelType = 0;
    bool Float = false;
    TEpochMeasurements Measures;
    bool HasMicroSegments = false;  // EMG channels
    std::int32_t MicroSegmentLength = 0;
    TMicroSegment MicroSegments;
    bool HasCycles = false;  // ECG channels
    TEcgCycles Cycles;
};

class TEpochAnalysis {
public:
    // A channel's samples from buffer sample `first` on, at most `count`;
    // one of the two spans is empty.
    struct TSamples {
        std::span<const std::int16_t> Short;
        std::span<const float> Float;
    };
    static bool IsFloatChannel(const TFileConfig& file, std::size_t channel);
    static TSamples SamplesOf(const TFileConfig& file, std::size_t channel, std::int64_t first, std::int64_t count);

    // Analyses the epoch in buffer slot `slot` (epochs of `recordSeconds`)
    // of every analog channel; `microSegments` microsegments for EMG.
    static std::vector<TChannelEpoch> Analyze(const TFileConfig& file, std::int32_t slot, std::int32_t recordSeconds,
                                              std::int32_t microSegments);

    // Samples correlated per pair: 1280 from the start of the epoch on,
    // running on into the following epochs for channels with fewer samples
    // per epoch and stopping short of the epoch's end for those with more.
    static constexpr std::int32_t kCorrelationSamples = 1280;

    // Sets the pairs up for every analog channel with kCorrelationSamples
    // samples from the start of the epoch in `slot` (never from slot
    // `endSlot` on: the buffers hold no data of the scoring range there)
    // and correlates them.
    static void Correlate(const TFileConfig& file, std::int32_t slot, std::int32_t recordSeconds,
                          std::int32_t endSlot, TCorrelationPairs& pairs);

    // The first buffer slot past the scoring range, at most `slots` (the
    // buffer's slot count): the epoch in `slot` is `epoch`, and the range
    // ends before epoch `endEpoch`.
    static std::int32_t RangeEndSlot(std::int32_t slot, std::int64_t epoch, std::int64_t endEpoch,
                                     std::int32_t slots);

    // The channel whose microsegment (EMG, type 1) or cycle (ECG, type 5)
    // table the detail view shows: each channel of the type fills the one
    // table in turn, so the last one's stays; -1 when there is none.
    static int TableChannel(const std::vector<TChannelEpoch>& channels, std::int32_t channelType);
};

}  // namespace korvalin
