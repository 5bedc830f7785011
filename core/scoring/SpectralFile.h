// Reads a spectral file (".PDD", see TSpectralFileWriter) for the Score
// window: opens and checks it against the open recording and the score
// file's epoch length, then reads the spectra of the three loaded pages
// (previous, current, next) at every page change.
//
// Everything is taken from the file's own records: the channels with
// spectra are those whose OnlineAnalysis is set in the file's channel
// records, each stores FFTHigh - FFTLow values per epoch, the record size
// is their sum and the epoch count is the data length over the record
// size. A file made for another channel set (count, types, rates or sample
// types of the recording's channels) or another epoch length than the
// score file's is refused with a message, as is a damaged file.
//
// The spectrum buffers are laid out like the page buffers: slot k (k = 0 ..
// 3 x PageSegments - 1) is the epoch (page - 1) x PageSegments + k; slots
// before the recording's first epoch and past the file's last epoch are
// zero.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/BinaryFile.h"
#include "common/Result.h"
#include "recording/FileConfig.h"
#include "recording/RecordingConfig.h"

namespace korvalin {

// One channel with spectra and how the window draws it.
struct TSpectralChannel {
    std::int32_t Channel = 0;      // analog channel index
    std::int32_t Low = 0;          // stored bins [Low, High)
    std::int32_t High = 0;
    std::int32_t Bins = 0;         // High - Low values per epoch
    std::int32_t Size = 0;         // window size
    double Resolution = 0;         // Hz per bin
    std::int32_t Offset = 0;       // byte offset of its values within a record
    // Drawing ("FFT Bins" control, zoom buttons, Show/Hide FFT).
    std::int32_t ShownBins = 41;
    float Scale = 0.002f;
    bool Shown = true;
};

class TSpectralFile {
public:
    static constexpr std::int32_t kDefaultShownBins = 41;

    TSpectralFile() = default;
    TSpectralFile(const TSpectralFile&) = delete;
    TSpectralFile& operator=(const TSpectralFile&) = delete;

    // Opens the file for reading. "FFT file does not exist" when it cannot
    // be opened; a message naming the difference when it does not fit the
    // recording or the epoch length; a damage message for a bad or
    // truncated file. On failure the file open before (if any) stays open.
    TResult Open(const std::string& path, const TFileConfig& recording, std::uint32_t recordSeconds);
    // Opens the file on its own (lists and group summaries): the same
    // checks of the file itself, no comparison with a recording.
    TResult Open(const std::string& path);
    void Close();
    bool IsOpen() const { return Stream.IsOpen(); }
    const std::string& Path() const { return FilePath; }

    const TRecordingConfig& Configuration() const { return Config; }
    // The file's header and channel records (the spectral settings).
    const TFileConfig& Header() const { return Records; }
    std::int32_t EpochSeconds() const { return Records.Info.BlockSeconds; }
    std::int64_t EpochCount() const { return Epochs; }
    std::int32_t RecordBytes() const { return RecordSize; }
    std::int64_t DataOffset() const { return DataStart; }
    std::vector<TSpectralChannel>& Channels() { return SpectralChannels; }
    const std::vector<TSpectralChannel>& Channels() const { return SpectralChannels; }
    // Index into Channels() of an analog channel; -1 when it has no spectra.
    std::int32_t ChannelIndexOf(std::int32_t adChannel) const;

    // Reads every channel's values of one epoch (channel after channel).
    bool ReadEpoch(std::int64_t epoch, std::vector<float>& values);

    // Reads the spectra of the pages around the page of `currentSegment`
    // into the spectrum buffers (sized for 3 x pageSegments epochs).
    // False, with the buffers zero, when the file cannot be read.
    bool ReadPage(std::int64_t currentSegment, std::int32_t pageSegments);
    std::int32_t LoadedPage() const { return Page; }
    std::int32_t PageSegments() const { return Segments; }
    // The buffer slot of an absolute epoch; -1 when its page is not loaded.
    std::int32_t SlotOf(std::int64_t epoch) const;
    // The Bins values of a channel (index into Channels()) in a slot;
    // empty outside the buffers.
    std::span<const float> Spectrum(std::size_t channel, std::int32_t slot) const;

private:
    TResult Load(const std::string& path, const TFileConfig* match, std::uint32_t recordSeconds);

    TBinaryFile Stream;
    std::string FilePath;
    TRecordingConfig Config;
    TFileConfig Records;
    std::vector<TSpectralChannel> SpectralChannels;
    std::int64_t DataStart = 0;
    std::int32_t RecordSize = 0;
    std::int64_t Epochs = 0;
    std::int32_t Page = -1;
    std::int32_t Segments = 0;
    std::vector<std::vector<float>> Buffers;  // per channel: 3 x Segments x Bins
    std::vector<std::uint8_t> Scratch;
};

}  // namespace korvalin
