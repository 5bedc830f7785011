/*
 * Opens a spectral file by decoding its recording configuration and channel header, then works out
 * a byte layout for each epoch record from the channels whose OnlineAnalysis is set. When given a
 * recording, it also checks the channel count, each channel's rate and types, the epoch length and
 * the epoch count against it. Member state is replaced only after every check passes, so a failed
 * Load leaves the file that was open before untouched. ReadPage fills per-channel buffers for
 * three pages of epochs. SlotOf and Spectrum then map an absolute epoch to a slot and return its
 * values; both return nothing useful until a ReadPage has succeeded.
 */
#include "scoring/SpectralFile.h"

#include <algorithm>
#include <array>

#include "common/ByteImage.h"
#include "recording/SpectrumSettings.h"
#include "scoring/AnalysisTexts.h"
#include "scoring/RecordingFit.h"

namespace korvalin {

// Linear search over the spectral channels; the first entry with this analog index wins.
std::int32_t TSpectralFile::ChannelIndexOf(std::int32_t adChannel) const {
    for (std::size_t k = 0; k < SpectralChannels.size(); ++k)
        if (SpectralChannels[k].Channel == adChannel) return static_cast<std::int32_t>(k);
    return -1;
}

TResult TSpectralFile::Open(const std::string& path, const TFileConfig& recording, std::uint32_t recordSeconds) {
    return Load(path, &recording, recordSeconds);
}

TResult TSpectralFile::Open(const std::string& path) { return Load(path, nullptr, 0); }

// Both Open overloads end here; a null match skips every comparison with a recording, and
// recordSeconds is then unused.
TResult TSpectralFile::Load(const std::string& path, const TFileConfig* match, std::uint32_t recordSeconds) {
    TBinaryFile stream;
    if (!stream.Open(path, "rb")) {
        // Missing is the usual case; anything else says what is in the way.
        if (FileLength(path) < 0) return TResult::Failure(kFFTFileMissingText);
        return TResult::Failure(FileMessage(kCannotOpenFFTFileText, path, stream.Error()));
    }
    auto damaged = [&](const std::string& why) { return TResult::Failure(DamagedFFTFileText(path, why)); };
    const std::int64_t length = stream.Length();

    std::array<std::uint8_t, TRecordingConfig::Size> bytes;
    if (!stream.ReadExact(bytes.data(), bytes.size())) return damaged("the file ends inside the recording configuration");
    TRecordingConfig config;
    DecodeRecord(bytes.data(), config);
    // Validate returns an empty text when the configuration is acceptable, and the reason
    // otherwise.
    if (std::string fault = config.Validate(); !fault.empty()) return damaged(fault);
    TFileConfig records;
    records.SetVersion(config.Version);
    // The version must be set before ReadHeader, since the header is read with the configuration's
    // version and frequency base.
    if (TResult r = records.ReadHeader(stream, config.FrequencyBase); !r) return damaged(r.Message);

    // The file must describe the recording's channels and the score's epochs.
    const std::int32_t count = records.Info.ADCount;
    if (match == nullptr) {
        // Without a recording, only the epoch length is checked here; with one, the check below
        // also requires it to equal recordSeconds.
        if (records.Info.BlockSeconds < 1) return damaged("its epoch length is not positive");
    } else if (const TFileConfig& recording = *match; count != recording.Info.ADCount)
        return TResult::Failure(FFTFileMismatchText("it has " + std::to_string(count) +
                                                    " analog channels, the recording " +
                                                    std::to_string(recording.Info.ADCount)));
    for (std::int32_t i = 0; match != nullptr && i < count; ++i) {
        const TADChannelConfig& f = records.ADChannels[static_cast<std::size_t>(i)];
        // at() is used on the recording's records, which the channel count check above has only
        // compared through Info.ADCount.
        const TADChannelConfig& r = match->ADChannels.at(static_cast<std::size_t>(i));
        if (f.Rate != r.Rate || f.ChannelType != r.ChannelType || f.DataType != r.DataType)
            return TResult::Failure(FFTFileMismatchText("channel " + std::to_string(i + 1) + " differs"));
    }
    if (match != nullptr &&
        (records.Info.BlockSeconds < 1 || static_cast<std::uint32_t>(records.Info.BlockSeconds) != recordSeconds))
        return TResult::Failure(FFTFileMismatchText("its epochs are " + std::to_string(records.Info.BlockSeconds) +
                                                    " s, the Score file's " + std::to_string(recordSeconds) + " s"));

    std::vector<TSpectralChannel> channels;
    std::int64_t recordBytes = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const TADChannelConfig& f = records.ADChannels[static_cast<std::size_t>(i)];
        if (!f.OnlineAnalysis) continue;
        // The band must lie inside the spectrum; with FFTSize 256, High may be at most 129 and
        // must exceed Low.
        if (!IsValidSpectrumSize(f.FFTSize) || f.FFTLow < 0 || f.FFTHigh <= f.FFTLow || f.FFTHigh > f.FFTSize / 2 + 1)
            return damaged("channel " + std::to_string(i + 1) + " has an impossible stored band");
        TSpectralChannel c;
        c.Channel = i;
        c.Low = f.FFTLow;
        c.High = f.FFTHigh;
        c.Bins = f.FFTHigh - f.FFTLow;
        c.Size = f.FFTSize;
        c.Resolution = static_cast<double>(f.Rate) / f.FFTSize;
        // Offsets accumulate 4 bytes per bin in channel order; bands [0,81) and [2,42) give Bins
        // 81 and 40, offsets 0 and 324, and a 484-byte record.
        c.Offset = static_cast<std::int32_t>(recordBytes);
        c.ShownBins = kDefaultShownBins;
        channels.push_back(c);
        recordBytes += 4 * static_cast<std::int64_t>(c.Bins);
    }
    if (recordBytes == 0) return damaged("no channel has spectra");
    const std::int64_t dataStart = TRecordingConfig::Size + records.HeaderBytes();
    const std::int64_t data = length - dataStart;
    if (length < 0 || data < 0) return damaged("the file ends inside its header");
    // The data must be a whole number of records; with 484-byte records, 4840 bytes give 10
    // epochs, while 4841 bytes are refused.
    if (data % recordBytes != 0) return damaged("the file ends inside an epoch");
    // Spectra are computed for every whole epoch of the recording: more or
    // fewer were made from another recording (or another length of it).
    if (match != nullptr) {
        // The epoch count must equal WholeEpochs of the recording's total seconds (BlockCount x
        // BlockSeconds) at the score's epoch length.
        const std::int64_t whole = WholeEpochs(match->Info.BlockCount * match->Info.BlockSeconds, recordSeconds);
        if (data / recordBytes != whole)
            return TResult::Failure(FFTFileMismatchText("it holds " + std::to_string(data / recordBytes) +
                                                        " epochs, the recording " + std::to_string(whole)));
    }

    // Only now is the new file adopted; the stream is moved, so a previously open stream is
    // replaced here and not earlier.
    Stream = std::move(stream);
    FilePath = path;
    Config = config;
    Records = std::move(records);
    SpectralChannels = std::move(channels);
    DataStart = dataStart;
    RecordSize = static_cast<std::int32_t>(recordBytes);
    Epochs = data / recordBytes;
    // Page -1 marks that no page is loaded; the buffers stay empty until ReadPage sizes them.
    Page = -1;
    Segments = 0;
    Buffers.assign(SpectralChannels.size(), {});
    return TResult::Success();
}

void TSpectralFile::Close() {
    Stream.Close();
    FilePath.clear();
    SpectralChannels.clear();
    Buffers.clear();
    Epochs = 0;
    RecordSize = 0;
    Page = -1;
    Segments = 0;
}

bool TSpectralFile::ReadEpoch(std::int64_t epoch, std::vector<float>& values) {
    values.clear();
    if (!IsOpen() || epoch < 0 || epoch >= Epochs) return false;
    Scratch.resize(static_cast<std::size_t>(RecordSize));
    // Epoch e starts at DataStart + e x RecordSize; a seek or short read fails and leaves values
    // empty.
    if (!Stream.Seek(DataStart + epoch * RecordSize) || !Stream.ReadExact(Scratch.data(), Scratch.size())) return false;
    values.resize(Scratch.size() / 4);
    for (std::size_t v = 0; v < values.size(); ++v) values[v] = LoadLE<float>(Scratch.data() + 4 * v);
    return true;
}

bool TSpectralFile::ReadPage(std::int64_t currentSegment, std::int32_t pageSegments) {
    // Page is reset first, so after any failure SlotOf returns -1 instead of pointing into stale
    // buffers.
    Page = -1;
    if (!IsOpen() || pageSegments < 1 || currentSegment < 0) return false;
    Segments = pageSegments;
    const std::int64_t slots = 3 * static_cast<std::int64_t>(pageSegments);
    for (std::size_t k = 0; k < SpectralChannels.size(); ++k)
        Buffers[k].assign(static_cast<std::size_t>(slots * SpectralChannels[k].Bins), 0.0f);

    const std::int64_t page = currentSegment / pageSegments;
    // With pageSegments 10 and currentSegment 25, page is 2 and first is 10, so the 30 slots cover
    // epochs 10..39; on page 0, first is -10 and epoch 0 lands in slot 10.
    const std::int64_t first = (page - 1) * pageSegments;  // epoch of slot 0
    const std::int64_t a = std::max<std::int64_t>(first, 0);
    // Slots outside [a, b) keep the zeros just assigned; with 35 epochs in the example above,
    // slots 25..29 stay zero.
    const std::int64_t b = std::min(first + slots, Epochs);
    if (a < b) {
        Scratch.resize(static_cast<std::size_t>((b - a) * RecordSize));
        if (!Stream.Seek(DataStart + a * RecordSize) || !Stream.ReadExact(Scratch.data(), Scratch.size())) {
            // On a read failure the buffers are zeroed again, because epochs copied so far would
            // otherwise remain.
            for (auto& buffer : Buffers) std::fill(buffer.begin(), buffer.end(), 0.0f);
            return false;
        }
        for (std::int64_t e = a; e < b; ++e) {
            const std::uint8_t* record = Scratch.data() + (e - a) * RecordSize;
            const std::int64_t slot = e - first;
            for (std::size_t k = 0; k < SpectralChannels.size(); ++k) {
                const TSpectralChannel& c = SpectralChannels[k];
                float* to = Buffers[k].data() + slot * c.Bins;
                // Each channel's values are taken from its Offset in the record and decoded as
                // little-endian floats.
                for (std::int32_t v = 0; v < c.Bins; ++v) to[v] = LoadLE<float>(record + c.Offset + 4 * v);
            }
        }
    }
    Page = static_cast<std::int32_t>(page);
    return true;
}

std::int32_t TSpectralFile::SlotOf(std::int64_t epoch) const {
    if (Page < 0 || Segments < 1 || epoch < 0) return -1;
    // This inverts ReadPage's mapping; with Page 0 and Segments 10, epoch 5 gives slot 15, and
    // epoch 30 falls outside the 30 slots and gives -1.
    const std::int64_t slot = epoch - (static_cast<std::int64_t>(Page) - 1) * Segments;
    return slot >= 0 && slot < 3 * static_cast<std::int64_t>(Segments) ? static_cast<std::int32_t>(slot) : -1;
}

std::span<const float> TSpectralFile::Spectrum(std::size_t channel, std::int32_t slot) const {
    if (channel >= SpectralChannels.size() || channel >= Buffers.size() || slot < 0) return {};
    const std::int64_t bins = SpectralChannels[channel].Bins;
    const std::int64_t at = static_cast<std::int64_t>(slot) * bins;
    // The range check also covers buffers that have not been sized yet.
    if (at + bins > static_cast<std::int64_t>(Buffers[channel].size())) return {};
    return {Buffers[channel].data() + at, static_cast<std::size_t>(bins)};
}

}  // namespace korvalin
