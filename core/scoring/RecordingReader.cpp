/*
 * Fills a file's channel buffers with a span of recording seconds, placed at a buffer position in
 * seconds times each channel's rate. ReadSpan zero-fills the seconds before the recording's start
 * and reads runs of whole blocks straight into place. A block that is only partly wanted is read
 * whole into staging vectors, which are swapped in for the channel buffers and then swapped back,
 * and only the wanted part is copied. Reading stops at the first short read and the rest of the
 * span is zeroed. SizeBuffers, BuffersHold and SwapStaging agree on the buffer per channel: float
 * History for recorded float channels, History16 for the other analog ones.
 */
#include "scoring/RecordingReader.h"

#include <algorithm>
#include <utility>

namespace korvalin {

namespace {

// Negative rates or seconds count as zero, so Samples(-5, 10) is 0 and the buffer is sized empty.
std::size_t Samples(std::int32_t rate, std::int64_t seconds) {
    return static_cast<std::size_t>(std::max<std::int64_t>(rate, 0) * std::max<std::int64_t>(seconds, 0));
}

bool IsFloat(const TADChannelConfig& c) { return c.DataType == kDataFloat32; }

template <class T>
void ZeroPart(std::vector<T>& buffer, std::int32_t rate, std::int64_t from, std::int64_t to) {
    const auto size = static_cast<std::int64_t>(buffer.size());
    // Second bounds become sample indices clamped to the buffer. At rate 100 on a 500-sample
    // buffer, seconds [3, 10) zero samples 300 to 499. An empty or reversed range, or an empty
    // buffer, is left alone.
    const std::int64_t a = std::clamp<std::int64_t>(from * std::max(rate, 0), 0, size);
    const std::int64_t b = std::clamp<std::int64_t>(to * std::max(rate, 0), 0, size);
    if (a < b) std::fill(buffer.begin() + a, buffer.begin() + b, T{});
}

template <class T>
void CopyPart(const std::vector<T>& from, std::vector<T>& to, std::int32_t rate, std::int64_t fromSecond,
              std::int64_t seconds, std::int64_t toSecond) {
    // No range check here. ReadPartialBlock keeps offset + n inside one staged block, and ReadSpan
    // has already checked through BuffersHold that the target holds position + seconds.
    const std::int64_t n = static_cast<std::int64_t>(rate) * seconds;
    std::copy_n(from.begin() + static_cast<std::int64_t>(rate) * fromSecond, n,
                to.begin() + static_cast<std::int64_t>(rate) * toSecond);
}

}  // namespace

void TRecordingReader::SizeBuffers(TFileConfig& file, std::int64_t seconds) {
    const auto recorded = static_cast<std::size_t>(std::max(file.Info.ADCount, 0));
    for (std::size_t i = 0; i < file.ADChannels.size(); ++i) {
        auto& c = file.ADChannels[i];
        // Only channels below ADCount can be float; derived channels at higher indexes always get
        // History16. Because assign also zeroes, sizing clears the buffers as well.
        if (i < recorded && IsFloat(c))
            c.History.assign(Samples(c.Rate, seconds), 0.0f);
        else
            c.History16.assign(Samples(c.Rate, seconds), 0);
    }
    for (auto& c : file.DIChannels) c.Samples.assign(Samples(c.Rate, seconds), 0);
    for (auto& c : file.DOChannels) c.History.assign(Samples(c.Rate, seconds), 0);
}

bool TRecordingReader::BuffersHold(const TFileConfig& file, std::int64_t seconds) {
    const auto recorded = static_cast<std::size_t>(std::max(file.Info.ADCount, 0));
    for (std::size_t i = 0; i < file.ADChannels.size(); ++i) {
        const auto& c = file.ADChannels[i];
        // Larger buffers pass, since only a shortfall against SizeBuffers' size fails.
        const std::size_t size = i < recorded && IsFloat(c) ? c.History.size() : c.History16.size();
        if (size < Samples(c.Rate, seconds)) return false;
    }
    for (const auto& c : file.DIChannels)
        if (c.Samples.size() < Samples(c.Rate, seconds)) return false;
    for (const auto& c : file.DOChannels)
        if (c.History.size() < Samples(c.Rate, seconds)) return false;
    return true;
}

void TRecordingReader::ZeroSeconds(TFileConfig& file, std::int64_t from, std::int64_t to) {
    for (auto& c : file.ADChannels) {
        ZeroPart(c.History16, c.Rate, from, to);
        // Both analog buffers are zeroed because ZeroPart leaves an empty, unused one untouched.
        ZeroPart(c.History, c.Rate, from, to);
    }
    for (auto& c : file.DIChannels) ZeroPart(c.Samples, c.Rate, from, to);
    for (auto& c : file.DOChannels) ZeroPart(c.History, c.Rate, from, to);
}

// ReadBlocksAt writes into the channel buffers. Swapping first makes it fill the staging vectors
// instead, and a second call restores the buffers. This needs the staging vectors that
// ReadPartialBlock sizes per channel index.
void TRecordingReader::SwapStaging(TFileConfig& file) {
    const auto ad = static_cast<std::size_t>(std::max(file.Info.ADCount, 0));
    for (std::size_t i = 0; i < ad && i < file.ADChannels.size(); ++i) {
        auto& c = file.ADChannels[i];
        if (IsFloat(c))
            std::swap(c.History, StagingFloat[i]);
        else
            std::swap(c.History16, Staging16[i]);
    }
    for (std::size_t i = 0; i < file.DIChannels.size(); ++i) std::swap(file.DIChannels[i].Samples, StagingDI[i]);
    for (std::size_t i = 0; i < file.DOChannels.size(); ++i) std::swap(file.DOChannels[i].History, StagingDO[i]);
}

bool TRecordingReader::ReadPartialBlock(TFileConfig& file, std::int64_t block, std::int64_t from, std::int64_t to,
                                        std::int64_t at) {
    const std::int64_t s = file.Info.BlockSeconds;
    const auto ad = static_cast<std::size_t>(std::max(file.Info.ADCount, 0));
    Staging16.resize(ad);
    StagingFloat.resize(ad);
    StagingDI.resize(file.DIChannels.size());
    StagingDO.resize(file.DOChannels.size());
    for (std::size_t i = 0; i < ad && i < file.ADChannels.size(); ++i) {
        const auto& c = file.ADChannels[i];
        if (IsFloat(c))
            StagingFloat[i].resize(Samples(c.Rate, s));
        else
            Staging16[i].resize(Samples(c.Rate, s));
    }
    for (std::size_t i = 0; i < file.DIChannels.size(); ++i) StagingDI[i].resize(Samples(file.DIChannels[i].Rate, s));
    for (std::size_t i = 0; i < file.DOChannels.size(); ++i) StagingDO[i].resize(Samples(file.DOChannels[i].Rate, s));

    SwapStaging(file);
    // One block is read into position 0 of the swapped-in staging. ReadSpan counts ReadBlocksAt's
    // result in blocks, so anything but 1 is a missing block. The swap back runs even after a
    // failure, so the channel buffers always return.
    const bool read = file.ReadBlocksAt(block * s, s, 0) == 1;
    SwapStaging(file);
    if (!read) return false;

    // With 30 s blocks, reading [65, 90) uses block 2, which starts at second 60: offset 5, n 25,
    // placed at buffer second `at`.
    const std::int64_t offset = from - block * s;  // seconds into the block
    const std::int64_t n = to - from;
    for (std::size_t i = 0; i < ad && i < file.ADChannels.size(); ++i) {
        auto& c = file.ADChannels[i];
        if (IsFloat(c))
            CopyPart(StagingFloat[i], c.History, c.Rate, offset, n, at);
        else
            CopyPart(Staging16[i], c.History16, c.Rate, offset, n, at);
    }
    for (std::size_t i = 0; i < file.DIChannels.size(); ++i)
        CopyPart(StagingDI[i], file.DIChannels[i].Samples, file.DIChannels[i].Rate, offset, n, at);
    for (std::size_t i = 0; i < file.DOChannels.size(); ++i)
        CopyPart(StagingDO[i], file.DOChannels[i].History, file.DOChannels[i].Rate, offset, n, at);
    return true;
}

std::int64_t TRecordingReader::ReadSpan(TFileConfig& file, std::int64_t second, std::int64_t seconds,
                                        std::int64_t position) {
    // An empty request or a negative position returns 0, and too small a buffer returns -1; in
    // both cases nothing is touched.
    if (seconds <= 0 || position < 0) return 0;
    if (!BuffersHold(file, position + seconds)) return -1;
    const std::int64_t s = file.Info.BlockSeconds;
    const std::int64_t end = second + seconds;  // recording seconds [second, end)
    // Seconds before the recording starts hold nothing.
    std::int64_t t = std::max<std::int64_t>(second, 0);
    // For a negative start, for example second -100 over 300 s, buffer seconds [position, position
    // + 100) are zeroed and data begins at recording second 0. Those leading seconds count in the
    // returned total.
    ZeroSeconds(file, position, position + (t - second));
    bool data = s > 0 && t < end;
    while (data && t < end) {
        const std::int64_t block = t / s;
        const std::int64_t blockStart = block * s;
        const std::int64_t at = position + (t - second);
        // Whole blocks are read only from a block boundary with at least one whole block before
        // `end`. With 30 s blocks, t 60 and end 150, three blocks come in one call. A short result
        // advances t by the blocks received and ends the loop.
        if (t == blockStart && blockStart + s <= end) {
            // A run of whole blocks straight into place.
            const std::int64_t whole = (end - t) / s;
            const std::int64_t got = file.ReadBlocksAt(t, whole * s, at);
            t += got * s;
            data = got == whole;
        } else {
            // An unaligned start or a final part block goes through staging, one block at most.
            // For example, t 60 and end 75 read [60, 75) of block 2.
            const std::int64_t to = std::min(blockStart + s, end);
            data = ReadPartialBlock(file, block, t, to, at);
            if (data) t = to;
        }
    }
    // Past the end of the data: nothing stale stays behind.
    ZeroSeconds(file, position + (t - second), position + seconds);
    // The count of seconds found from the span's start: the leading zeros plus the data read.
    return t - second;
}

void TRecordingReader::CopyChannelSetup(const TFileConfig& from, TFileConfig& to) {
    const std::size_t recorded = std::min(from.ADChannels.size(), to.ADChannels.size());
    for (std::size_t i = 0; i < recorded; ++i) {
        auto& c = to.ADChannels[i];
        const auto& f = from.ADChannels[i];
        c.Operations = f.Operations;
        c.OperationCount = f.OperationCount;
        c.ShowChannel = f.ShowChannel;
        c.TraceGain = f.TraceGain;
        c.TraceOffset = f.TraceOffset;
    }
    // Derived channels exist only in memory: copied whole, without buffers.
    const auto own = static_cast<std::size_t>(std::max(to.Info.ADCount, 0));
    // The target's own derived channels are dropped. The source's channels from the target's
    // ADCount onward are then appended with their head, operations, gain and offset, but not
    // ShowChannel and not their buffers.
    if (to.ADChannels.size() > own) to.ADChannels.resize(own);
    for (std::size_t i = own; i < from.ADChannels.size(); ++i) {
        TADChannelConfig c;
        c.Head() = from.ADChannels[i].Head();
        c.Operations = from.ADChannels[i].Operations;
        c.OperationCount = from.ADChannels[i].OperationCount;
        c.TraceGain = from.ADChannels[i].TraceGain;
        c.TraceOffset = from.ADChannels[i].TraceOffset;
        to.ADChannels.push_back(std::move(c));
    }
}

}  // namespace korvalin
