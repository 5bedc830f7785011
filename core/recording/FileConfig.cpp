/*
 * Holds one subject's header and its data file, and moves samples between that file and
 * per-channel buffers. A recording is the recording configuration (LeadingBytes), then the header,
 * then fixed-size blocks of BlockSeconds seconds. The header is a TFileInfor record followed by
 * the AD, DA, DI and DO heads in that order. Each block holds every analog input's samples, then
 * the DA, DI and DO bytes, then an optional trailing byte. HeaderBytes, UpdateBlockSize and
 * BlockOffset derive this layout from Info's counts and the channel rates, so PrepareFileHeader or
 * GetDuration must run before blocks are read or written.
 */
#include "recording/FileConfig.h"

#include "common/FolderAccess.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace korvalin {

namespace {

// A negative count gives an empty vector instead of a huge size after conversion to size_t.
template <class T>
void ResizeTo(std::vector<T>& v, std::int32_t n) {
    v.resize(static_cast<std::size_t>(std::max<std::int32_t>(n, 0)));
}

template <class Head>
bool WriteHead(TBinaryFile& stream, const Head& head) {
    const auto bytes = EncodeRecord(head);
    return stream.Write(bytes.data(), bytes.size());
}

// A short read returns false before anything is decoded, so head keeps its previous contents.
template <class Head>
bool ReadHead(TBinaryFile& stream, Head& head) {
    std::array<std::uint8_t, Head::Size> bytes;
    if (!stream.ReadExact(bytes.data(), bytes.size())) return false;
    DecodeRecord(bytes.data(), head);
    return true;
}

// Copies n little-endian samples out of a block image.
void LoadSamples(const std::uint8_t* src, std::int16_t* dst, std::int64_t n) {
    // The file stores samples little-endian: a little-endian host copies the bytes as they are,
    // and any other host converts each sample through LoadLE. n counts samples, 2 bytes each here
    // and 4 in the float overload.
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(dst, src, static_cast<std::size_t>(n) * 2);
    } else {
        for (std::int64_t i = 0; i < n; ++i) dst[i] = LoadLE<std::int16_t>(src + 2 * i);
    }
}
void LoadSamples(const std::uint8_t* src, float* dst, std::int64_t n) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(dst, src, static_cast<std::size_t>(n) * 4);
    } else {
        for (std::int64_t i = 0; i < n; ++i) dst[i] = LoadLE<float>(src + 4 * i);
    }
}
// The mirror of LoadSamples: samples leave in little-endian order whatever the host.
void StoreSamples(std::uint8_t* dst, const std::int16_t* src, std::int64_t n) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(dst, src, static_cast<std::size_t>(n) * 2);
    } else {
        for (std::int64_t i = 0; i < n; ++i) StoreLE<std::int16_t>(dst + 2 * i, src[i]);
    }
}
void StoreSamples(std::uint8_t* dst, const float* src, std::int64_t n) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(dst, src, static_cast<std::size_t>(n) * 4);
    } else {
        for (std::int64_t i = 0; i < n; ++i) StoreLE<float>(dst + 4 * i, src[i]);
    }
}

}  // namespace

TFileConfig::TFileConfig() { SetDefault(); }

void TFileConfig::SetDefault() {
    Info.VersionCode = kCurrentVersionCode;
    Info.BlockSeconds = 10;
    Info.ExtraByteFlag = 0;
    Info.AutoScoreFile = 0;
    Info.ScoreByteFlag = 0;
    Info.VideoFlag = 0;
    Info.PairedSubject = 0;
    Info.SDRole = 0;
    // SetADNumber sizes ADChannels first, so elements 0 and 1 exist when their types are set.
    SetADNumber(2);
    SetChannelType(ADChannels[0], ctEEG);
    SetChannelType(ADChannels[1], ctEMG);
    SetDANumber(0);
    SetDINumber(0);
    SetDONumber(0);
    DAChannels.clear();
    DIChannels.clear();
    DOChannels.clear();
    Info.Reserved504 = 16;
    Info.SDDays = 1;
    Info.SDBlocksPerDay = 12;
    Info.SDBlockSeconds = 7200;
    Info.SDBlockSeconds2 = 7200;
    Info.ControlWindowSeconds = 720;
}

// Each of these setters keeps Info's count and the vector's length in step; a negative n is stored
// as the count but leaves the vector empty.
void TFileConfig::SetADNumber(std::int32_t n) {
    Info.ADCount = n;
    ResizeTo(ADChannels, n);
}
void TFileConfig::SetDANumber(std::int32_t n) {
    Info.DACount = n;
    ResizeTo(DAChannels, n);
}
void TFileConfig::SetDINumber(std::int32_t n) {
    Info.DICount = n;
    ResizeTo(DIChannels, n);
}
void TFileConfig::SetDONumber(std::int32_t n) {
    Info.DOCount = n;
    ResizeTo(DOChannels, n);
}

std::int32_t TFileConfig::CountSelectedChannels() {
    // Only the first ChannelCount entries that Channels actually holds are counted; a negative
    // ChannelCount counts none. The result is also stored in Info.
    const auto n = std::min<std::size_t>(Channels.size(), static_cast<std::size_t>(std::max(Info.ChannelCount, 0)));
    Info.SelectedChannelCount =
        static_cast<std::int32_t>(std::count_if(Channels.begin(), Channels.begin() + static_cast<std::ptrdiff_t>(n),
                                                [](const TChanConfig& c) { return c.Selected != 0; }));
    return Info.SelectedChannelCount;
}

// ------------------------------------------------------------------ files

bool TFileConfig::OpenForWrite(const std::string& path) {
    // FileOpen mirrors the outcome of the open, 1 or 0.
    FileOpen = DataFile.Open(path, "wb") ? 1 : 0;
    return FileOpen != 0;
}

bool TFileConfig::OpenForRead(const std::string& path) {
    FileOpen = DataFile.Open(path, "rb") ? 1 : 0;
    return FileOpen != 0;
}

void TFileConfig::CloseFile() {
    DataFile.Close();
    FileOpen = 0;
}

std::vector<std::uint8_t> TFileConfig::HeaderImage() const {
    // The fields derived from the channels are written as a reader derives
    // them, so that a header read back and written again is the same.
    TFileInfor info = Info;
    info.HeaderSize = static_cast<std::int32_t>(HeaderBytes());
    info.ADCount2 = info.ADCount;
    info.UpdateChannelCount();
    // When Channels does not list exactly ChannelCount entries, every channel counts as selected:
    // ChannelCount 4 with an empty list writes SelectedChannelCount 4.
    const bool listed = static_cast<std::int32_t>(Channels.size()) == info.ChannelCount;
    info.SelectedChannelCount =
        listed ? static_cast<std::int32_t>(std::count_if(Channels.begin(), Channels.end(),
                                                         [](const TChanConfig& c) { return c.Selected != 0; }))
               : info.ChannelCount;
    std::vector<std::uint8_t> image;
    image.reserve(static_cast<std::size_t>(HeaderBytes()));
    auto put = [&image](const auto& head) {
        const auto bytes = EncodeRecord(head);
        image.insert(image.end(), bytes.begin(), bytes.end());
    };
    put(info);
    // Heads follow in the fixed order AD, DA, DI, DO, each cast to its persisted base so that only
    // the record is encoded, not the buffers. Counts come from Info, and at() throws
    // std::out_of_range if a vector is shorter than its count.
    for (std::int32_t i = 0; i < Info.ADCount; ++i) put(static_cast<const TADChannelHead&>(ADChannels.at(i)));
    for (std::int32_t i = 0; i < Info.DACount; ++i) put(static_cast<const TDAChannelHead&>(DAChannels.at(i)));
    for (std::int32_t i = 0; i < Info.DICount; ++i) put(static_cast<const TDIChannelHead&>(DIChannels.at(i)));
    for (std::int32_t i = 0; i < Info.DOCount; ++i) put(static_cast<const TDOChannelHead&>(DOChannels.at(i)));
    return image;
}

bool TFileConfig::WriteHeader(TBinaryFile& stream) const {
    const auto image = HeaderImage();
    return stream.Write(image.data(), image.size());
}

void TFileConfig::PrepareFileHeader() {
    // Without other channels the DA, DI and DO counts are forced to zero before anything derived
    // from them is computed.
    if (!HasOtherChannels()) {
        SetDANumber(0);
        SetDINumber(0);
        SetDONumber(0);
    }
    // The mirrored counts, channel total, header size and block size all follow from the counts,
    // so they are recomputed only once the counts are final.
    Info.ADCount2 = Info.ADCount;
    Info.DACount2 = Info.DACount;
    Info.DICount2 = Info.DICount;
    Info.DOCount2 = Info.DOCount;
    Info.UpdateChannelCount();
    Info.HeaderSize = static_cast<std::int32_t>(HeaderBytes());
    UpdateBlockSize();
}

bool TFileConfig::StampStart(double dateTime) {
    // Whole seconds: the time of day as the clock showed it when recording began.
    const double date = std::floor(dateTime);
    // dateTime counts days, with the time of day as the fraction. For 100.5 the date is 100 and
    // 0.5 x 86400 gives 43200 seconds. The added 1e-6 lifts a product such as 43199.9999999 to
    // 43200 so that rounding does not lose a second, and the floor drops fractions of a second.
    const double seconds = std::floor((dateTime - date) * 86400.0 + 1e-6);
    Info.StartDate = date;
    Info.StartTime = seconds / 86400.0;
    // With no file open only the in-memory header changes, and that counts as success.
    if (!DataFile.IsOpen()) return true;
    std::array<std::uint8_t, 16> bytes{};
    StoreLE<double>(bytes.data(), Info.StartDate);
    StoreLE<double>(bytes.data() + 8, Info.StartTime);
    // The two doubles, date then time, are patched in place at their header offset past the
    // leading record, and the rest of the file stays as written.
    return DataFile.WriteAt(static_cast<std::int64_t>(Info.LeadingBytes) + kStartDateOffset, bytes.data(), bytes.size());
}

bool TFileConfig::WriteFileHeader() {
    PrepareFileHeader();
    // The header goes wherever DataFile is positioned, after PrepareFileHeader has brought counts,
    // sizes and block size up to date.
    return WriteHeader(DataFile) && DataFile.Flush();
}

TResult TFileConfig::ReadHeader(TBinaryFile& stream, std::int32_t frequencyBase) {
    return ReadHeaderChecked(stream, frequencyBase, false);
}

TResult TFileConfig::ReadFileHeader(std::int32_t frequencyBase) {
    return ReadHeaderChecked(DataFile, frequencyBase, true);
}

// Everything is read into locals and checked first; the object changes only once the whole header
// is sound, so a failure leaves it as it was.
TResult TFileConfig::ReadHeaderChecked(TBinaryFile& stream, std::int32_t frequencyBase, bool keepStoredCounts) {
    TFileInfor info;
    if (!ReadHead(stream, info)) return TResult::Failure("the file ends inside a subject header");
    if (!TextsTerminated(info)) return TResult::Failure("a name in the subject header has no end");
    // The counts as stored are kept before a file without other channels has its DA, DI and DO
    // counts read as zero; with zero counts those heads are not read at all.
    const std::int32_t stored[4] = {info.ADCount, info.DACount, info.DICount, info.DOCount};
    if (!HasOtherChannels()) info.DACount = info.DICount = info.DOCount = 0;
    // Counts are bounded here, before they size the head vectors.
    for (std::int32_t n : {info.ADCount, info.DACount, info.DICount, info.DOCount})
        if (n < 0 || n > kMaxChannelsPerKind) return TResult::Failure("the subject header has an impossible channel count");

    std::vector<TADChannelHead> ad(static_cast<std::size_t>(info.ADCount));
    std::vector<TDAChannelHead> da(static_cast<std::size_t>(info.DACount));
    std::vector<TDIChannelHead> di(static_cast<std::size_t>(info.DICount));
    std::vector<TDOChannelHead> dout(static_cast<std::size_t>(info.DOCount));
    const auto truncated = TResult::Failure("the file ends inside a channel header");
    auto rateOk = [&](std::int32_t rate) { return rate >= 1 && rate <= frequencyBase; };
    for (std::size_t i = 0; i < ad.size(); ++i) {
        if (!ReadHead(stream, ad[i])) return truncated;
        if (std::string fault = ad[i].Validate(frequencyBase); !fault.empty())
            return TResult::Failure("analog channel " + std::to_string(i + 1) + ": " + fault);
    }
    // An analog output may have rate 0; digital inputs and outputs need a rate from 1 to
    // frequencyBase.
    for (auto& h : da) {
        if (!ReadHead(stream, h)) return truncated;
        if (h.Rate < 0 || h.Rate > frequencyBase) return TResult::Failure("an analog output has an impossible rate");
    }
    for (auto& h : di) {
        if (!ReadHead(stream, h)) return truncated;
        if (!rateOk(h.Rate)) return TResult::Failure("a digital input has an impossible rate");
    }
    for (auto& h : dout) {
        if (!ReadHead(stream, h)) return truncated;
        if (!rateOk(h.Rate)) return TResult::Failure("a digital output has an impossible rate");
        if (!h.Name.Terminated()) return TResult::Failure("a digital output name has no end");
    }

    // The whole header is sound: take it over.
    Info = info;
    SetADNumber(info.ADCount);
    SetDANumber(info.DACount);
    SetDINumber(info.DICount);
    SetDONumber(info.DOCount);
    // Only the head part of each channel object is assigned.
    for (std::size_t i = 0; i < ad.size(); ++i) ADChannels[i].Head() = ad[i];
    for (std::size_t i = 0; i < da.size(); ++i) static_cast<TDAChannelHead&>(DAChannels[i]) = da[i];
    for (std::size_t i = 0; i < di.size(); ++i) static_cast<TDIChannelHead&>(DIChannels[i]) = di[i];
    for (std::size_t i = 0; i < dout.size(); ++i) static_cast<TDOChannelHead&>(DOChannels[i]) = dout[i];
    Info.ADCount2 = Info.ADCount;
    // ReadFileHeader passes true and keeps the four counts as the file stored them in the mirrors,
    // even ones read as zero above; otherwise only ADCount2 is reset, to the count in use.
    if (keepStoredCounts) {
        Info.ADCount2 = stored[0];
        Info.DACount2 = stored[1];
        Info.DICount2 = stored[2];
        Info.DOCount2 = stored[3];
    }
    // Channels is rebuilt with one entry per channel. The kinds run 0 to 3 in the order of counts,
    // and each entry is numbered within its kind. The selected count is then recounted from that
    // list.
    ChannelCountAll = Info.UpdateChannelCount();
    Channels.assign(static_cast<std::size_t>(ChannelCountAll), TChanConfig{});
    std::size_t k = 0;
    const std::int32_t counts[4] = {Info.ADCount, Info.DACount, Info.DICount, Info.DOCount};
    for (std::int32_t kind = 0; kind < 4; ++kind)
        for (std::int32_t i = 0; i < counts[kind]; ++i) Channels[k++] = TChanConfig{kind, i, 1};
    CountSelectedChannels();
    Info.HeaderSize = static_cast<std::int32_t>(HeaderBytes());
    return TResult::Success();
}

// ------------------------------------------------------ block arithmetic

std::int64_t TFileConfig::HeaderBytes() const {
    // The header is the TFileInfor record followed by one fixed-size head per channel, so its size
    // follows from the four counts alone.
    return TFileInfor::Size + kADHeadBytes * Info.ADCount + kDAHeadBytes * Info.DACount +
           kDIHeadBytes * Info.DICount + kDOHeadBytes * Info.DOCount;
}

void TFileConfig::UpdateHeaderSize() {
    Info.HeaderSize = static_cast<std::int32_t>(HeaderBytes());
    Info.ADCount2 = Info.ADCount;
    Info.UpdateChannelCount();
}

// A closed file, or a negative length from the stream, gives 0.
void TFileConfig::UpdateFileSize() { Info.FileSize = DataFile.IsOpen() ? std::max<std::int64_t>(DataFile.Length(), 0) : 0; }

void TFileConfig::UpdateBlockSize() {
    // Bytes per block: each channel gives rate x BlockSeconds samples, at SampleBytes each for
    // analog inputs, 2 bytes for analog outputs and 1 for digital channels. One byte is added when
    // either flag is set. For example, 10 s with one analog input at 256 Hz of 2-byte samples, one
    // output at rate 1 and the score byte gives 5120 + 10 + 1 = 5131.
    const std::int64_t s = Info.BlockSeconds;
    std::int64_t bytes = 0;
    for (std::int32_t i = 0; i < Info.ADCount; ++i) {
        const auto& c = ADChannels.at(i);
        bytes += static_cast<std::int64_t>(c.Rate) * s * c.SampleBytes();
    }
    for (std::int32_t i = 0; i < Info.DACount; ++i) bytes += static_cast<std::int64_t>(DAChannels.at(i).Rate) * s * 2;
    for (std::int32_t i = 0; i < Info.DICount; ++i) bytes += static_cast<std::int64_t>(DIChannels.at(i).Rate) * s;
    for (std::int32_t i = 0; i < Info.DOCount; ++i) bytes += static_cast<std::int64_t>(DOChannels.at(i).Rate) * s;
    if (Info.ScoreByteFlag || Info.ExtraByteFlag) bytes += 1;
    Info.BlockBytes = bytes;
}

void TFileConfig::UpdateDuration(std::int64_t leadingBytes) {
    Info.LeadingBytes = static_cast<std::int32_t>(leadingBytes);
    // Only whole blocks count: a trailing part block adds nothing, and a file no longer than its
    // head gives 0 blocks.
    Info.DataBytes = Info.FileSize - leadingBytes - Info.HeaderSize;
    Info.BlockCount = (Info.BlockBytes > 0 && Info.DataBytes > 0) ? Info.DataBytes / Info.BlockBytes : 0;
    // The covered time is split into days, hours, minutes and seconds; 90061 s gives 1 day, 1 h, 1
    // min and 1 s.
    const std::int64_t s = Info.BlockCount * std::max<std::int64_t>(Info.BlockSeconds, 0);
    Info.Seconds = static_cast<std::int32_t>(s % 60);
    Info.Minutes = static_cast<std::int32_t>((s / 60) % 60);
    Info.Hours = static_cast<std::int32_t>((s / 3600) % 24);
    Info.Days = static_cast<std::int32_t>(s / 86400);
}

std::int32_t TFileConfig::GetDuration(std::int64_t leadingBytes) {
    // File size, header size and block size must be current before UpdateDuration divides by them,
    // hence this order.
    UpdateFileSize();
    UpdateHeaderSize();
    UpdateBlockSize();
    UpdateDuration(leadingBytes);
    return Info.Days;
}

std::int64_t TFileConfig::BlockOffset(std::int64_t block) const {
    // There is no range check here; ReadBlockInto and ReadBlocksAt call it only for blocks that
    // BlockFits accepted.
    return static_cast<std::int64_t>(Info.LeadingBytes) + Info.HeaderSize + block * Info.BlockBytes;
}

void TFileConfig::AllocateBlockBuffers() {
    // Each buffer holds exactly one block: rate x BlockSeconds entries, float or 16-bit for analog
    // inputs by their data type. Analog outputs get no buffer, since block reads step over their
    // bytes.
    const std::int64_t s = std::max(Info.BlockSeconds, 0);
    for (std::int32_t i = 0; i < Info.ADCount; ++i) {
        auto& c = ADChannels.at(i);
        const auto n = static_cast<std::size_t>(std::max(c.Rate, 0) * s);
        if (c.DataType == kDataFloat32)
            c.History.assign(n, 0.0f);
        else
            c.History16.assign(n, 0);
    }
    for (std::int32_t i = 0; i < Info.DICount; ++i)
        DIChannels.at(i).Samples.assign(static_cast<std::size_t>(std::max(DIChannels.at(i).Rate, 0) * s), 0);
    for (std::int32_t i = 0; i < Info.DOCount; ++i)
        DOChannels.at(i).History.assign(static_cast<std::size_t>(std::max(DOChannels.at(i).Rate, 0) * s), 0);
}

// ---------------------------------------------------------- block reads

bool TFileConfig::BlockFits(std::int64_t block, std::int64_t position) const {
    const std::int64_t s = Info.BlockSeconds;
    if (Info.BlockBytes <= 0 || s <= 0 || block < 0 || position < 0) return false;
    // A block or position no file or buffer can reach: refused before its
    // offset is computed, so that no product overflows.
    constexpr std::int64_t kReach = std::numeric_limits<std::int64_t>::max() / 4;
    // A block whose offset block x BlockBytes would exceed a quarter of the int64 range is
    // refused.
    if (block > kReach / Info.BlockBytes) return false;
    // Every destination must hold its part before anything is read.
    auto fits = [&](std::size_t size, std::int32_t rate) {
        // A channel fits when its samples for the block, rate x BlockSeconds entries from rate x
        // position onward, lie inside its buffer. With rate 256, 10-second blocks and a 5120-entry
        // buffer, position 10 fills 2560..5119 and fits. Position 11 would end at 5376 and does
        // not.
        if (rate < 0 || (rate > 0 && position > kReach / rate)) return false;
        const std::int64_t at = static_cast<std::int64_t>(rate) * position;
        return at >= 0 && at + rate * s <= static_cast<std::int64_t>(size);
    };
    for (std::int32_t i = 0; i < Info.ADCount; ++i) {
        const auto& c = ADChannels.at(i);
        const std::size_t size = c.DataType == kDataFloat32 ? c.History.size() : c.History16.size();
        if (!fits(size, c.Rate)) return false;
    }
    for (std::int32_t i = 0; i < Info.DICount; ++i)
        if (!fits(DIChannels.at(i).Samples.size(), DIChannels.at(i).Rate)) return false;
    for (std::int32_t i = 0; i < Info.DOCount; ++i)
        if (!fits(DOChannels.at(i).History.size(), DOChannels.at(i).Rate)) return false;
    return true;
}

void TFileConfig::DecodeBlock(const std::uint8_t* p, std::int64_t position) {
    // Walks the block in file order, advancing p by each channel's share; the destinations must
    // already have passed BlockFits.
    const std::int64_t s = Info.BlockSeconds;
    for (std::int32_t i = 0; i < Info.ADCount; ++i) {
        auto& c = ADChannels[i];
        const std::int64_t n = static_cast<std::int64_t>(c.Rate) * s;
        const std::int64_t at = static_cast<std::int64_t>(c.Rate) * position;
        if (c.DataType == kDataFloat32)
            LoadSamples(p, c.History.data() + at, n);
        else
            LoadSamples(p, c.History16.data() + at, n);
        p += n * c.SampleBytes();
    }
    // Analog output bytes are stepped over, not kept.
    for (std::int32_t i = 0; i < Info.DACount; ++i) p += static_cast<std::int64_t>(DAChannels[i].Rate) * s * 2;
    for (std::int32_t i = 0; i < Info.DICount; ++i) {
        auto& c = DIChannels[i];
        const std::int64_t n = static_cast<std::int64_t>(c.Rate) * s;
        std::memcpy(c.Samples.data() + static_cast<std::int64_t>(c.Rate) * position, p, static_cast<std::size_t>(n));
        p += n;
    }
    for (std::int32_t i = 0; i < Info.DOCount; ++i) {
        auto& c = DOChannels[i];
        const std::int64_t n = static_cast<std::int64_t>(c.Rate) * s;
        std::memcpy(c.History.data() + static_cast<std::int64_t>(c.Rate) * position, p, static_cast<std::size_t>(n));
        p += n;
    }
    // The trailing byte is kept only as ScoreByte; an extra byte without the score flag is
    // skipped.
    if (Info.ScoreByteFlag) ScoreByte = *p;
}

bool TFileConfig::ReadBlockInto(std::int64_t block, std::int64_t position) {
    // Nothing is read unless every buffer can take the block, and nothing is decoded unless the
    // whole block was read.
    if (!BlockFits(block, position)) return false;
    BlockScratch.resize(static_cast<std::size_t>(Info.BlockBytes));
    if (!DataFile.Seek(BlockOffset(block)) || !DataFile.ReadExact(BlockScratch.data(), BlockScratch.size()))
        return false;
    DecodeBlock(BlockScratch.data(), position);
    return true;
}

bool TFileConfig::ReadBlock() {
    // The block is the one at the file's current position, which must lie on a block boundary; its
    // samples go to the start of the buffers.
    const std::int64_t at = DataFile.Tell() - static_cast<std::int64_t>(Info.LeadingBytes) - Info.HeaderSize;
    if (at < 0 || Info.BlockBytes <= 0 || at % Info.BlockBytes != 0) return false;
    return ReadBlockInto(at / Info.BlockBytes, 0);
}

std::int64_t TFileConfig::ReadBlocksAt(std::int64_t second, std::int64_t seconds, std::int64_t position) {
    const std::int64_t s = Info.BlockSeconds;
    if (s <= 0 || second < 0 || seconds < 0 || position < 0) return 0;
    // Both are rounded down to whole blocks. With 10-second blocks, second 25 and 37 seconds give
    // blocks 2, 3 and 4, which cover seconds 20 to 49. position is the buffer second where the
    // first block lands, and each next block lands s seconds further.
    const std::int64_t first = second / s;
    const std::int64_t count = seconds / s;
    // The blocks whose samples fit the buffers: a run stops at the first
    // that does not.
    std::int64_t fitting = 0;
    while (fitting < count && BlockFits(first + fitting, position + fitting * s)) ++fitting;
    if (fitting == 0) return 0;
    // Consecutive blocks lie back to back in the file: one seek for the
    // run, then reads of up to kRunBytes holding whole blocks.
    constexpr std::int64_t kRunBytes = std::int64_t{4} << 20;
    // With 5131-byte blocks one read takes up to 4194304 / 5131 = 817 blocks; a block larger than
    // the run still gets one block per read.
    const std::int64_t perRead = std::clamp<std::int64_t>(kRunBytes / Info.BlockBytes, 1, fitting);
    if (!DataFile.Seek(BlockOffset(first))) return 0;
    std::int64_t done = 0;
    while (done < fitting) {
        const std::int64_t want = std::min(perRead, fitting - done);
        BlockScratch.resize(static_cast<std::size_t>(want * Info.BlockBytes));
        const std::size_t got = DataFile.Read(BlockScratch.data(), BlockScratch.size());
        // A read that ends inside a block (the end of the data) keeps the
        // whole blocks before it.
        const auto whole = static_cast<std::int64_t>(got / static_cast<std::size_t>(Info.BlockBytes));
        for (std::int64_t k = 0; k < whole; ++k)
            DecodeBlock(BlockScratch.data() + k * Info.BlockBytes, position + (done + k) * s);
        done += whole;
        if (whole < want) break;
    }
    // The number of blocks decoded, which may be fewer than asked; 0 when none fit or the seek
    // fails.
    return done;
}

// ---------------------------------------------------------- block write

bool TFileConfig::WriteBlock() {
    if (!DataFile.IsOpen()) return false;
    const std::int64_t s = Info.BlockSeconds;
    if (Info.BlockBytes <= 0 || s <= 0) return false;
    // The block is zeroed first, so the analog output and digital input bytes, which are not
    // filled, are written as zero.
    BlockScratch.assign(static_cast<std::size_t>(Info.BlockBytes), 0);
    std::uint8_t* p = BlockScratch.data();
    // Every analog channel goes into every block: the block arithmetic of all
    // readers counts them all.
    for (std::int32_t i = 0; i < Info.ADCount; ++i) {
        // Each analog input gives its newest rate x BlockSeconds samples, taken from the end of
        // its buffer; a shorter buffer stops the write before anything reaches the file.
        const auto& c = ADChannels.at(i);
        const std::int64_t n = static_cast<std::int64_t>(c.Rate) * s;
        if (c.DataType == kDataFloat32) {
            if (static_cast<std::int64_t>(c.History.size()) < n) return false;
            StoreSamples(p, c.History.data() + (c.History.size() - n), n);
        } else {
            if (static_cast<std::int64_t>(c.History16.size()) < n) return false;
            StoreSamples(p, c.History16.data() + (c.History16.size() - n), n);
        }
        p += n * c.SampleBytes();
    }
    for (std::int32_t i = 0; i < Info.DACount; ++i) p += static_cast<std::int64_t>(DAChannels.at(i).Rate) * s * 2;
    for (std::int32_t i = 0; i < Info.DICount; ++i) p += static_cast<std::int64_t>(DIChannels.at(i).Rate) * s;
    for (std::int32_t i = 0; i < Info.DOCount; ++i) {
        // The states of the seconds in front of the newest one.
        const auto& c = DOChannels.at(i);
        const std::int64_t n = static_cast<std::int64_t>(c.Rate) * s;
        const std::int64_t size = static_cast<std::int64_t>(c.History.size());
        // The newest second (Rate entries) is left out, and the n entries before it are taken.
        // With rate 1, 10-second blocks and 60 entries, entries 49 to 58 go out and 59 stays. A
        // buffer of 5 entries gives its 5 and leaves the other 5 bytes zero.
        const std::int64_t from = std::max<std::int64_t>(0, size - c.Rate - n);
        const std::int64_t take = std::clamp<std::int64_t>(size - from, 0, n);
        if (take > 0) std::memcpy(p, c.History.data() + from, static_cast<std::size_t>(take));
        p += n;
    }
    // The trailing byte is ScoreByte when the score flag is set, and zero when only the extra flag
    // is.
    if (Info.ScoreByteFlag || Info.ExtraByteFlag) *p = Info.ScoreByteFlag ? ScoreByte : 0;
    // The block goes at the file's current position and is flushed at once.
    return DataFile.Write(BlockScratch.data(), BlockScratch.size()) && DataFile.Flush();
}

// ------------------------------------------------------------ recordings

namespace {

// True when the bytes after the first subject's header are exactly the headers
// of the configuration's other subjects: a configuration file, whose "samples"
// would be the other subjects' set-up. The stream's position is kept.
bool HoldsOtherSubjects(TBinaryFile& stream, const TRecordingConfig& config) {
    if (config.SubjectCount < 2) return false;
    const std::int64_t position = stream.Tell();
    const std::int64_t length = stream.Length();
    // A file that ends right after the first header, such as a recording with no blocks yet, is
    // not taken for a configuration.
    bool all = position >= 0 && length > position;
    for (std::int32_t i = 1; all && i < config.SubjectCount; ++i) {
        TFileConfig other;
        other.SetVersion(config.Version);
        all = other.ReadHeader(stream, config.FrequencyBase).Ok;
    }
    all = all && stream.Tell() == length;
    // The stream returns to where it was whether or not the headers matched.
    stream.Seek(position);
    return all;
}

}  // namespace

TResult OpenRecording(const std::string& path, TRecordingConfig& config, TFileConfig& file) {
    TFileConfig fresh;
    // Everything is read into a local TFileConfig; the caller's records change only after all
    // checks pass.
    if (!fresh.OpenForRead(path)) return TResult::Failure(FileMessage("Cannot open data file", path, fresh.DataFile.Error()));
    auto damaged = [&](const std::string& why) { return TResult::Failure("Damaged data file " + path + ": " + why + "."); };
    std::array<std::uint8_t, TRecordingConfig::Size> bytes;
    if (!fresh.DataFile.ReadExact(bytes.data(), bytes.size())) return damaged("the file ends inside the recording configuration");
    TRecordingConfig cfg;
    DecodeRecord(bytes.data(), cfg);
    if (std::string fault = cfg.Validate(); !fault.empty()) return damaged(fault);
    fresh.SetVersion(cfg.Version);
    // ReadFileHeader keeps the counts as stored, and it leaves the stream at the end of this
    // subject's header for the check that follows.
    if (TResult r = fresh.ReadFileHeader(cfg.FrequencyBase); !r) return damaged(r.Message);
    if (HoldsOtherSubjects(fresh.DataFile, cfg))
        return damaged("it holds the set-up of " + std::to_string(cfg.SubjectCount) +
                       " subjects and no samples: a configuration file, not a recording");
    // The block length comes from the configuration's save segment, replacing the header's value,
    // before the block size is derived.
    fresh.Info.BlockSeconds = cfg.SaveSegSeconds;
    // Files below version 2.0 are read with a score byte in every block, whatever the flag said.
    if (fresh.Version < 2.0f) fresh.Info.ScoreByteFlag = 1;
    // The data start after the leading configuration record, which is TRecordingConfig::Size bytes
    // long.
    fresh.GetDuration(TRecordingConfig::Size);
    config = cfg;
    file = std::move(fresh);
    return TResult::Success();
}

TResult CreateRecordingFile(const std::string& path, const TRecordingConfig& config, TFileConfig& file) {
    // Files written now are always of the current version, whatever the
    // configuration they were set up from was loaded as.
    TRecordingConfig current = config;
    current.Version = current.Version2 = kCurrentVersion;
    file.SetVersion(kCurrentVersion);
    // LeadingBytes is set before the header is prepared, so BlockOffset and StampStart look for
    // the header and data behind the record.
    file.Info.LeadingBytes = TRecordingConfig::Size;
    file.PrepareFileHeader();
    // The whole head in one write under a temporary name, then the recording's
    // name: a recording that exists can always be read, whenever the program stops.
    std::vector<std::uint8_t> image(TRecordingConfig::Size);
    EncodeRecord(current, image.data());
    const auto header = file.HeaderImage();
    image.insert(image.end(), header.begin(), header.end());
    const std::string temporary = TemporaryPathBeside(path);
    // The temporary file is opened on the object's own DataFile, which stays open on the recording
    // after the rename for WriteBlock and StampStart.
    if (!file.DataFile.Open(temporary, "wbx")) {
        const std::string reason = file.DataFile.Error();
        file.CloseFile();
        return TResult::Failure(FileMessage("Cannot create data file", path, reason));
    }
    file.FileOpen = 1;
    const bool written = file.DataFile.Write(image.data(), image.size()) && file.DataFile.Flush();
    // On failure the stream is closed and the temporary file removed; file keeps the version,
    // leading bytes and counts set above.
    if (!written || !file.DataFile.RenameTo(path)) {
        const std::string reason = file.DataFile.Error();
        file.CloseFile();
        std::remove(temporary.c_str());
        return TResult::Failure(FileMessage("Cannot write data file", path, reason));
    }
    return TResult::Success();
}

}  // namespace korvalin
