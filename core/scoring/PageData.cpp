#include "scoring/PageData.h"

#include <algorithm>
#include <limits>
#include <span>

#include "signal/ChannelOperations.h"

namespace korvalin {

void TPageData::Configure(std::int32_t pageSegments, std::int32_t recordSeconds) {
    Segments = std::max(pageSegments, 0);
    EpochSeconds = std::max(recordSeconds, 0);
    Page = -1;
    Data = 0;
}

void TPageData::SizeBuffers() {
    TRecordingReader::SizeBuffers(*File, BufferSeconds());
    Page = -1;
}

std::int32_t TPageData::SlotOf(std::int64_t epoch) const {
    if (Page < 0 || epoch < 0) return -1;
    const std::int64_t slot = epoch - (static_cast<std::int64_t>(Page) - 1) * Segments;
    return slot >= 0 && slot < 3 * static_cast<std::int64_t>(Segments) ? static_cast<std::int32_t>(slot) : -1;
}

bool TPageData::Load(std::int32_t segment, std::int32_t endSegment) {
    if (Segments <= 0 || EpochSeconds <= 0 || segment < 0) return false;
    const std::int64_t pageSeconds = PageSeconds();
    // Every sample index of the buffers must fit the 32-bit ranges of the
    // channel operations.
    for (const auto& c : File->ADChannels)
        if (c.Rate > 0 && 3 * pageSeconds > std::numeric_limits<std::int32_t>::max() / c.Rate) return false;
    if (!TRecordingReader::BuffersHold(*File, BufferSeconds())) SizeBuffers();

    const std::int32_t page = segment / Segments;
    // Recording second of the buffer's first sample (negative for page 0).
    const std::int64_t origin = (static_cast<std::int64_t>(page) - 1) * pageSeconds;
    Data = Reader.ReadSpan(*File, origin, BufferSeconds(), 0);
    if (Data < 0) return false;
    // Nothing of the range's end onwards is shown.
    const std::int64_t rangeEnd = static_cast<std::int64_t>(endSegment) * EpochSeconds - origin;
    if (rangeEnd < BufferSeconds()) TRecordingReader::ZeroSeconds(*File, std::max<std::int64_t>(rangeEnd, 0), BufferSeconds());

    ApplyChannelOperations(*File, pageSeconds, EpochSeconds);
    Page = page;
    return true;
}

void TPageData::ApplyChannelOperations(TFileConfig& file, std::int64_t pageSeconds, std::int32_t recordSeconds) {
    const auto recorded = static_cast<std::size_t>(std::max(file.Info.ADCount, 0));
    auto& channels = file.ADChannels;
    auto range = [&](const TADChannelConfig& c) {
        const std::int64_t a = static_cast<std::int64_t>(c.Rate) * (pageSeconds - 2 * recordSeconds);
        const std::int64_t b = 2 * static_cast<std::int64_t>(c.Rate) * (pageSeconds + recordSeconds);
        const auto size = static_cast<std::int64_t>(c.History16.size());
        return std::pair<std::int32_t, std::int32_t>(static_cast<std::int32_t>(std::clamp<std::int64_t>(a, 0, size)),
                                                     static_cast<std::int32_t>(std::clamp<std::int64_t>(b, 0, size)));
    };
    // Derived channels take their source's samples (the whole buffer, so
    // that nothing of an earlier page stays outside the operation range).
    for (std::size_t i = recorded; i < channels.size(); ++i) {
        auto& c = channels[i];
        const std::int32_t source = c.SourceChannel;
        if (c.DerivedDeletable != 1 || source < 0 || static_cast<std::size_t>(source) >= channels.size() ||
            static_cast<std::size_t>(source) == i)
            continue;
        const auto& from = channels[static_cast<std::size_t>(source)];
        if (from.History16.size() == c.History16.size())
            CopyFrom(c, from, kSelectHistory16, 0, static_cast<std::int32_t>(c.History16.size()));
    }
    for (std::size_t i = 0; i < channels.size(); ++i) {
        if (channels[i].OperationCount <= 0 || channels[i].Operations.empty()) continue;
        const auto [start, end] = range(channels[i]);
        ExecuteOperationList(std::span<TADChannelConfig>(channels), static_cast<std::int32_t>(i), start, end);
    }
}

}  // namespace korvalin
