#include "scoring/PageData.h"

#include <algorithm>
#include <limits>
#include <span>

#include "signal/ChannelOperations.h"

namespace korvalin {

namespace {

bool IsFloat(const TADChannelConfig& c) { return c.DataType == kDataFloat32; }

bool HasOperations(const TADChannelConfig& c) { return c.OperationCount > 0 && !c.Operations.empty(); }

template <class T>
void Move(std::vector<T>& buffer, std::int32_t rate, std::int64_t from, std::int64_t seconds, std::int64_t to) {
    const std::int64_t r = std::max(rate, 0);
    const auto size = static_cast<std::int64_t>(buffer.size());
    if (r == 0 || seconds <= 0 || std::max(from, to) * r + seconds * r > size) return;
    std::copy_n(buffer.data() + from * r, seconds * r, buffer.data() + to * r);  // forwards
}

template <class T>
void MoveBackwards(std::vector<T>& buffer, std::int32_t rate, std::int64_t from, std::int64_t seconds,
                   std::int64_t to) {
    const std::int64_t r = std::max(rate, 0);
    const auto size = static_cast<std::int64_t>(buffer.size());
    if (r == 0 || seconds <= 0 || std::max(from, to) * r + seconds * r > size) return;
    std::copy_backward(buffer.data() + from * r, buffer.data() + (from + seconds) * r,
                       buffer.data() + (to + seconds) * r);
}

// The copy of a channel's loaded samples is a ring of the buffer's length
// addressed by recording second: second t lies at (t mod seconds) x rate.
// Copies recording seconds [t, t + count) between a buffer (from its
// sample `at`) and the ring, in at most two pieces.
template <bool ToRing>
void RingCopy(std::vector<std::int16_t>& ring, std::int16_t* buffer, std::int32_t rate, std::int64_t ringSeconds,
              std::int64_t t, std::int64_t count) {
    const std::int64_t r = std::max(rate, 0);
    if (r == 0 || ringSeconds <= 0 || count <= 0) return;
    std::int64_t done = 0;
    while (done < count) {
        const std::int64_t slot = ((t + done) % ringSeconds + ringSeconds) % ringSeconds;
        const std::int64_t n = std::min(count - done, ringSeconds - slot);
        std::int16_t* ringPart = ring.data() + slot * r;
        std::int16_t* bufferPart = buffer + done * r;
        if constexpr (ToRing) std::copy_n(bufferPart, n * r, ringPart);
        else std::copy_n(ringPart, n * r, bufferPart);
        done += n;
    }
}

}  // namespace

void TPageData::Configure(std::int32_t pageSegments, std::int32_t recordSeconds) {
    Segments = std::max(pageSegments, 0);
    EpochSeconds = std::max(recordSeconds, 0);
    Page = -1;
    Data = 0;
}

void TPageData::MoveSeconds(std::int64_t from, std::int64_t seconds, std::int64_t to) {
    auto move = [&](auto& buffer, std::int32_t rate) {
        if (to < from) Move(buffer, rate, from, seconds, to);
        else if (to > from) MoveBackwards(buffer, rate, from, seconds, to);
    };
    const auto recorded = std::min(static_cast<std::size_t>(std::max(File->Info.ADCount, 0)), File->ADChannels.size());
    for (std::size_t i = 0; i < recorded; ++i) {
        auto& c = File->ADChannels[i];
        if (IsFloat(c)) {
            move(c.History, c.Rate);
        } else if (!Loaded[i].empty()) {
            // Comes back from the copy of the samples as loaded (ReadPages).
        } else {
            move(c.History16, c.Rate);
        }
    }
    for (auto& c : File->DIChannels) move(c.Samples, c.Rate);
    for (auto& c : File->DOChannels) move(c.History, c.Rate);
}

std::int64_t TPageData::ReadPages(std::int32_t page, std::int64_t origin) {
    const std::int64_t pageSeconds = PageSeconds();
    const std::int64_t all = BufferSeconds();
    const std::int64_t shift = (static_cast<std::int64_t>(page) - Page) * pageSeconds;  // buffer seconds moved back
    // New buffer seconds [a, b) are old ones [a + shift, b + shift), held
    // when they lie within [0, Kept).
    std::int64_t a = std::max<std::int64_t>(0, -shift);
    std::int64_t b = std::min<std::int64_t>(all, Kept - shift);
    const auto recorded = std::min(static_cast<std::size_t>(std::max(File->Info.ADCount, 0)), File->ADChannels.size());
    bool slide = Page >= 0 && a < b && Loaded.size() == recorded;
    for (std::size_t i = 0; slide && i < recorded; ++i)
        slide = Loaded[i].empty() || Loaded[i].size() == File->ADChannels[i].History16.size();
    ReusedFrom = ReusedTo = 0;
    if (!slide) return Reader.ReadSpan(*File, origin, all, 0);

    // The kept seconds into their new places; the samples that operation
    // lists changed come from the copy of the samples as loaded.
    MoveSeconds(a + shift, b - a, a);
    for (std::size_t i = 0; i < recorded; ++i) {
        TADChannelConfig& c = File->ADChannels[i];
        if (!Loaded[i].empty())
            RingCopy<false>(Loaded[i], c.History16.data() + a * std::max(c.Rate, 0), c.Rate, all, origin + a, b - a);
    }
    ReusedFrom = a;
    ReusedTo = b;
    // The pages the loaded ones do not hold.
    if (a > 0) {
        const std::int64_t got = Reader.ReadSpan(*File, origin, a, 0);
        if (got < a) {  // cannot happen for data before data that was read; read afresh
            ReusedFrom = ReusedTo = 0;
            return Reader.ReadSpan(*File, origin, all, 0);
        }
    }
    if (b < all) {
        const std::int64_t got = Reader.ReadSpan(*File, origin + b, all - b, b);
        return got < 0 ? got : b + got;
    }
    return all;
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
    Data = ReadPages(page, origin);
    Page = -1;
    if (Data < 0) {
        ReusedFrom = ReusedTo = 0;
        return false;
    }
    // Nothing of the range's end onwards is shown.
    const std::int64_t rangeEnd = static_cast<std::int64_t>(endSegment) * EpochSeconds - origin;
    if (rangeEnd < BufferSeconds()) TRecordingReader::ZeroSeconds(*File, std::max<std::int64_t>(rangeEnd, 0), BufferSeconds());

    // Keep the loaded samples that the operation lists are about to change.
    const auto recorded = std::min(static_cast<std::size_t>(std::max(File->Info.ADCount, 0)), File->ADChannels.size());
    // The copy of a channel that slid already holds the kept seconds up to
    // the range's end; the rest is taken from the buffer.
    const std::int64_t keptTo = std::clamp<std::int64_t>(std::min(ReusedTo, rangeEnd), ReusedFrom, ReusedTo);
    Loaded.resize(recorded);
    bool restorable = true;
    for (std::size_t i = 0; i < recorded; ++i) {
        TADChannelConfig& c = File->ADChannels[i];
        std::vector<std::int16_t>& copy = Loaded[i];
        if (!HasOperations(c) || IsFloat(c)) {
            copy.clear();
        } else {
            const std::int64_t r = std::max(c.Rate, 0);
            const std::int64_t all = BufferSeconds();
            if (static_cast<std::int64_t>(c.History16.size()) != all * r) {
                // A buffer of another size: nothing can be kept for the next load.
                copy.clear();
                restorable = false;
                continue;
            }
            const bool fresh = copy.size() != c.History16.size();
            if (fresh) copy.assign(c.History16.size(), 0);
            if (!fresh && keptTo > ReusedFrom) {  // the kept seconds are in the ring already
                RingCopy<true>(copy, c.History16.data(), c.Rate, all, origin, ReusedFrom);
                RingCopy<true>(copy, c.History16.data() + keptTo * r, c.Rate, all, origin + keptTo, all - keptTo);
            } else {
                RingCopy<true>(copy, c.History16.data(), c.Rate, all, origin, all);
            }
        }
    }
    ApplyChannelOperations(*File, pageSeconds, EpochSeconds);
    Kept = restorable ? std::clamp<std::int64_t>(std::min(Data, rangeEnd), 0, BufferSeconds()) : 0;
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
