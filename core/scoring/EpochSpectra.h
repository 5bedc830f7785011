// The epoch spectra of a recording: for every epoch and every analog
// channel whose OnlineAnalysis is set, the mean power spectrum of the
// windows the window rule lays over the epoch, written to the spectral file
// (".PDD"), and the spectral edge frequencies SEF50 .. SEF95 of every epoch.
//
// One epoch of one channel: the float work spectrum (4096 values) is
// cleared whole; for each window l the transform is cleared, loaded with
// the FFTSize samples from l x step on (input lines 1 .. FFTSize), weighted
// by the channel's window and transformed, and the power of every bin 0 ..
// FFTSize - 1 is added to the work spectrum (each sum rounded to float;
// bins above FFTSize / 2 have no power); the first FFTSize values are then
// divided by the window count in single precision. Bins FFTLow .. FFTHigh - 1
// are stored; the edges are taken over bins 1 .. FFTHigh - 1 at the
// resolution Rate / FFTSize.
//
// The run reads the recording with its own reader and buffers, a page of
// epochs at a time; the Score window's page is never touched. Channels are
// checked first: a window size that is no power of 2 from 2 to 1024 or an
// epoch shorter than one window leaves the channel out with a notice (its
// record then says OnlineAnalysis 0); FFTHigh is held to FFTSize / 2 + 1
// and FFTLow below it; the window count and step always follow the window
// rule for the epoch length.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/Result.h"
#include "recording/ChannelParts.h"
#include "signal/FastFourier.h"
#include "signal/RealPowerSpectrum.h"
#include "recording/FileConfig.h"
#include "recording/RecordingConfig.h"
#include "scoring/AnalysisProgress.h"
#include "scoring/RecordingReader.h"
#include "scoring/SpectralFileWriter.h"

namespace korvalin {

// The results of one computed channel.
struct TSpectraChannel {
    std::int32_t Channel = 0;      // analog channel index
    std::int32_t Low = 0;          // stored bins [Low, High)
    std::int32_t High = 0;
    std::int32_t WindowCount = 0;
    std::int32_t Step = 0;
    float Resolution = 0;          // Hz per bin
    // SEF50, SEF75, SEF90, SEF95 of every epoch (Hz; 0 where the epoch has no power).
    std::array<std::vector<float>, 4> Edges;
};

struct TSpectraOutcome {
    TResult Result;                 // the failure to show; Ok after a complete run
    bool Cancelled = false;         // stopped by the progress callback (or not confirmed)
    std::string Path;               // the spectral file written
    std::int32_t EpochSeconds = 0;
    std::int64_t Epochs = 0;        // epochs written
    std::int32_t RecordBytes = 0;   // bytes per epoch record
    std::vector<TSpectraChannel> Channels;
    std::vector<std::string> Notices;  // channels left out
    std::string MessageLine;        // what the dialog's message line shows afterwards

    bool Complete() const { return Result.Ok && !Cancelled; }
    // The four edges of an epoch of a computed channel; zeros outside.
    std::array<float, 4> EdgesAt(std::size_t channel, std::int64_t epoch) const;
};

class TEpochSpectra {
public:
    static constexpr std::int32_t kWorkValues = 4096;
    static constexpr std::int32_t kDefaultPageSegments = 180;

    TEpochSpectra();

    // Checks the spectral channels of `file` for epochs of `epochSeconds`
    // and corrects their records as described above; returns the notices
    // of channels left out.
    static std::vector<std::string> PrepareChannels(TFileConfig& file, std::int32_t epochSeconds);

    // The mean power spectrum of one epoch of `n` samples of a channel
    // whose records were prepared, into the work spectrum. False (work
    // cleared) when the samples do not hold the windows.
    bool EpochSpectrum(const std::int16_t* samples, std::int64_t n, const TADChannelHead& channel);
    bool EpochSpectrum(const float* samples, std::int64_t n, const TADChannelHead& channel);
    // The work spectrum: kWorkValues floats.
    const std::vector<float>& Work() const { return WorkSpectrum; }

    // The whole run over `reader` (a reader of the recording with its own
    // buffers, opened with OpenRecording; its channel records carry the
    // settings): prepares the channels, creates `path` (through a
    // temporary file), writes configuration, header and every epoch, and
    // renames the file into place. Epochs = the recorded seconds / the
    // epoch length. The progress callback is asked before every page of
    // `pageSegments` epochs; when it cancels, nothing is left behind.
    TSpectraOutcome Compute(TFileConfig& reader, const TRecordingConfig& config, std::int32_t epochSeconds,
                            const std::string& path, const TProgressCallback& progress = {},
                            std::int32_t pageSegments = kDefaultPageSegments);

private:
    template <class T>
    bool Spectrum(const T* samples, std::int64_t n, const TADChannelHead& channel);

    TRealPowerSpectrum Transform;
    std::vector<float> WorkSpectrum;
    std::vector<double> WorkDouble;  // the work spectrum as the edges read it
    std::vector<double> Powers;      // bins 0 .. FFTSize / 2 of one window
    TRecordingReader Reader;
};

}  // namespace korvalin
