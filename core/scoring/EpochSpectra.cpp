/*
 * Computes, for each epoch of a recording and each analysed channel, the mean power spectrum of
 * the windows laid over that epoch, and writes it to a spectral file together with four spectral
 * edge values per epoch. Compute runs PrepareChannels first, because that step corrects each
 * channel's FFT record and everything later reads those corrected values back. Compute then reads
 * a page of epochs at a time, runs EpochSpectrum for each epoch and channel, and packs the stored
 * bins into one record per epoch. It feeds the same spectrum to the edge calculators and appends
 * each page before committing the file. WorkSpectrum, WorkDouble, Powers and Transform are members
 * reused by every call, so each spectrum overwrites the one before it.
 */
#include "scoring/EpochSpectra.h"

#include <algorithm>

#include "common/ByteImage.h"
#include "recording/SpectrumSettings.h"
#include "signal/WeightingWindows.h"
#include "scoring/AnalysisTexts.h"
#include "scoring/SpectraSettings.h"

namespace korvalin {

// A channel index out of range or a negative epoch gives all zeros. Each edge vector's length is
// checked on its own, so a value past the end of one vector stays 0.
std::array<float, 4> TSpectraOutcome::EdgesAt(std::size_t channel, std::int64_t epoch) const {
    std::array<float, 4> e{};
    if (channel >= Channels.size() || epoch < 0) return e;
    for (std::size_t k = 0; k < e.size(); ++k) {
        const auto& v = Channels[channel].Edges[k];
        if (epoch < static_cast<std::int64_t>(v.size())) e[k] = v[static_cast<std::size_t>(epoch)];
    }
    return e;
}

// Both work buffers start at kWorkValues entries. Spectrum writes only the first FFTSize values,
// so a prepared FFTSize must not exceed kWorkValues.
TEpochSpectra::TEpochSpectra() : WorkSpectrum(kWorkValues, 0.0f), WorkDouble(kWorkValues, 0.0) {}

// Only channels below both ADCount and the number of channel records are checked; a negative
// ADCount checks none. A channel that fails a check has OnlineAnalysis and SpectrumSelected
// cleared, so Compute skips it.
std::vector<std::string> TEpochSpectra::PrepareChannels(TFileConfig& file, std::int32_t epochSeconds) {
    std::vector<std::string> notices;
    const auto recorded = std::min<std::size_t>(static_cast<std::size_t>(std::max(file.Info.ADCount, 0)),
                                                file.ADChannels.size());
    for (std::size_t i = 0; i < recorded; ++i) {
        TADChannelConfig& c = file.ADChannels[i];
        if (!c.OnlineAnalysis) continue;
        const auto channel = static_cast<std::int32_t>(i);
        const std::int32_t w = c.FFTSize;
        if (!IsValidSpectrumSize(w)) {
            notices.push_back(BadWindowSizeText(channel, c.Name.Str(), w));
            c.OnlineAnalysis = 0;
            c.SpectrumSelected = 0;
            continue;
        }
        // Samples per epoch, with negative inputs taken as 0, e.g. Rate 256 and 10-second epochs
        // give n = 2560.
        const std::int64_t n = static_cast<std::int64_t>(std::max(c.Rate, 0)) * std::max(epochSeconds, 0);
        const TWindowLayout layout = TSpectraSettings::WindowRule(n, w);
        if (!layout.Fits()) {
            notices.push_back(WindowTooLongText(channel, c.Name.Str(), n, w));
            c.OnlineAnalysis = 0;
            c.SpectrumSelected = 0;
            continue;
        }
        // These stored values are what Spectrum reads back from the channel record, so they must
        // be set before any epoch is computed.
        c.FFTWindowCount = layout.Count;
        c.FFTStep = layout.Step;
        c.FFTOverlap = layout.Overlap;
        // Hz per bin, e.g. 256 Hz over a 512-sample window gives 0.5 Hz.
        c.FFTResolution = static_cast<double>(c.Rate) / w;
        // An unknown window id falls back to the rectangular window.
        if (c.FFTWindow < 0 || c.FFTWindow >= kFFTWindowIdCount) c.FFTWindow = fwiRectangle;
        // Bins 0 .. w/2 hold power; the stored band never reaches past them.
        c.FFTHigh = std::clamp(c.FFTHigh, 1, w / 2 + 1);
        // FFTHigh is clamped first so that FFTLow's bound uses the clamped value; FFTHigh is at
        // least 1, so the bound FFTHigh - 1 is never negative. With w = 512, FFTHigh is at most
        // 257 and FFTLow at most 256, so at least one bin is stored.
        c.FFTLow = std::clamp(c.FFTLow, 0, c.FFTHigh - 1);
        c.FFTHighBin = c.FFTHigh;
    }
    return notices;
}

// Shared by the 16-bit and float overloads. The work spectrum is cleared before any check, so a
// false return leaves it all zero.
template <class T>
bool TEpochSpectra::Spectrum(const T* samples, std::int64_t n, const TADChannelHead& channel) {
    std::fill(WorkSpectrum.begin(), WorkSpectrum.end(), 0.0f);
    const std::int32_t w = channel.FFTSize;
    const std::int32_t count = channel.FFTWindowCount;
    const std::int32_t step = channel.FFTStep;
    // The last window must end inside the epoch, e.g. count 9, step 256, w 512 gives 8 × 256 + 512
    // = 2560, which fits n = 2560.
    if (samples == nullptr || !IsValidSpectrumSize(w) || count < 1 || step < 0 ||
        static_cast<std::int64_t>(count - 1) * step + w > n)
        return false;
    const TFastFourierWgtWin window = WeightingWindowOf(channel.FFTWindow);
    const std::int32_t half = w / 2;
    // Powers only ever grows, so it keeps the largest size any channel has needed.
    if (Powers.size() < static_cast<std::size_t>(half + 1)) Powers.resize(static_cast<std::size_t>(half + 1));
    for (std::int32_t l = 0; l < count; ++l) {
        // The window's samples weighted and transformed as the transform's
        // input lines 1 .. w; the powers are GetPowerSpec's.
        Transform.Compute(samples + static_cast<std::int64_t>(l) * step, w, window, Powers.data());
        // Bins above w/2 have no power: adding nothing leaves them 0.
        for (std::int32_t j = 0; j <= half; ++j)
            WorkSpectrum[j] = static_cast<float>(static_cast<double>(WorkSpectrum[j]) + Powers[j]);
    }
    // The first w values are averaged over the windows in single precision; bins above w/2 are 0
    // and stay 0.
    const auto divisor = static_cast<float>(count);
    for (std::int32_t j = 0; j < w; ++j) WorkSpectrum[j] /= divisor;
    return true;
}

bool TEpochSpectra::EpochSpectrum(const std::int16_t* samples, std::int64_t n, const TADChannelHead& channel) {
    return Spectrum(samples, n, channel);
}

bool TEpochSpectra::EpochSpectrum(const float* samples, std::int64_t n, const TADChannelHead& channel) {
    return Spectrum(samples, n, channel);
}

// PrepareChannels changes the reader's channel records before the record layout below is built
// from them.
TSpectraOutcome TEpochSpectra::Compute(TFileConfig& reader, const TRecordingConfig& config,
                                       std::int32_t epochSeconds, const std::string& path,
                                       const TProgressCallback& progress, std::int32_t pageSegments) {
    TSpectraOutcome out;
    out.Path = path;
    out.EpochSeconds = epochSeconds;
    // A page size below 1 is rejected with the same message as a short epoch.
    if (epochSeconds < 1 || pageSegments < 1) {
        out.Result = TResult::Failure("The epoch length must be at least 1 second.");
        return out;
    }
    out.Notices = PrepareChannels(reader, epochSeconds);

    const auto recorded = std::min<std::size_t>(static_cast<std::size_t>(std::max(reader.Info.ADCount, 0)),
                                                reader.ADChannels.size());
    // Channels are laid out in index order, each taking 4 × (High - Low) bytes; e.g. Low 1 and
    // High 41 take 160 bytes, so the next channel starts at offset 160.
    std::vector<std::int32_t> offsets;  // byte offset of each computed channel in a record
    std::int64_t recordBytes = 0;
    for (std::size_t i = 0; i < recorded; ++i) {
        const TADChannelConfig& c = reader.ADChannels[i];
        if (!c.OnlineAnalysis) continue;
        TSpectraChannel ch;
        ch.Channel = static_cast<std::int32_t>(i);
        ch.Low = c.FFTLow;
        ch.High = c.FFTHigh;
        ch.WindowCount = c.FFTWindowCount;
        ch.Step = c.FFTStep;
        ch.Resolution = static_cast<float>(c.FFTResolution);
        out.Channels.push_back(std::move(ch));
        offsets.push_back(static_cast<std::int32_t>(recordBytes));
        recordBytes += 4 * static_cast<std::int64_t>(c.FFTHigh - c.FFTLow);
    }
    if (out.Channels.empty()) {
        out.Result = TResult::Failure(kNoFFTChannelText);
        return out;
    }
    out.RecordBytes = static_cast<std::int32_t>(recordBytes);

    const auto& info = reader.Info;
    // Whole epochs only: 1 day and 5 seconds at 10-second epochs gives 86405 / 10 = 8640 epochs,
    // and the last 5 seconds are dropped.
    const std::int64_t recordedSeconds = static_cast<std::int64_t>(info.Days) * 86400 +
                                         static_cast<std::int64_t>(info.Hours) * 3600 + info.Minutes * 60 +
                                         info.Seconds;
    const std::int64_t epochs = std::max<std::int64_t>(recordedSeconds, 0) / epochSeconds;
    if (epochs < 1) {
        // Nothing to write: an earlier spectral file stays as it is.
        out.Result = TResult::Failure(NoWholeEpochText({}, epochSeconds));
        return out;
    }
    for (TSpectraChannel& ch : out.Channels)
        for (auto& e : ch.Edges) e.assign(static_cast<std::size_t>(epochs), 0.0f);

    TSpectralFileWriter writer;
    // The file is created only after every check has passed, so a failure before this point writes
    // nothing.
    if (TResult r = writer.Create(path, config, TSpectralFileWriter::SpectraHeader(reader, epochSeconds)); !r) {
        out.Result = r;
        return out;
    }

    // The page buffer holds one record per epoch of a page, and the reader's buffers are sized for
    // the same span.
    const std::int64_t pageSeconds = static_cast<std::int64_t>(pageSegments) * epochSeconds;
    TRecordingReader::SizeBuffers(reader, pageSeconds);
    std::vector<std::uint8_t> page(static_cast<std::size_t>(pageSegments * recordBytes));
    std::vector<TSEF> edges(out.Channels.size());
    // Each edge calculator keeps a pointer to WorkDouble, so WorkDouble must not be reallocated
    // during the run; it looks at bins below High at the channel's resolution.
    for (std::size_t k = 0; k < edges.size(); ++k) {
        edges[k].SetSpectrum(WorkDouble.data());
        edges[k].BinCount = out.Channels[k].High;
        edges[k].BinWidth = out.Channels[k].Resolution;
    }
    // Progress is reported as first / epochs, with a 1-based hour number taken from the page's
    // start second. A cancel aborts the writer.
    for (std::int64_t first = 0; first < epochs; first += pageSegments) {
        const std::int64_t second = first * epochSeconds;
        if (!ContinueRun(progress, static_cast<double>(first) / static_cast<double>(epochs),
                         FFTProgressText(second / 3600 + 1))) {
            writer.Abort();
            out.Cancelled = true;
            out.Result = TResult::Failure(kFFTCancelledText);
            return out;
        }
        // The last page may hold fewer epochs than pageSegments.
        const std::int64_t inPage = std::min<std::int64_t>(pageSegments, epochs - first);
        // A read shorter than the seconds this page's epochs need aborts the writer and ends the
        // run.
        const std::int64_t got = Reader.ReadSpan(reader, second, pageSeconds, 0);
        if (got < inPage * epochSeconds) {
            writer.Abort();
            out.Result = TResult::Failure(ReadFailureText(reader.DataFile));
            return out;
        }
        // Epoch r of the page starts at sample n × r in the channel's history buffer, which is
        // float or 16-bit by DataType.
        for (std::int64_t r = 0; r < inPage; ++r) {
            std::uint8_t* record = page.data() + r * recordBytes;
            for (std::size_t k = 0; k < out.Channels.size(); ++k) {
                TSpectraChannel& ch = out.Channels[k];
                const TADChannelConfig& c = reader.ADChannels[static_cast<std::size_t>(ch.Channel)];
                const std::int64_t n = static_cast<std::int64_t>(c.Rate) * epochSeconds;
                const std::int64_t at = n * r;
                if (c.DataType == kDataFloat32)
                    EpochSpectrum(c.History.data() + at, n, c);
                else
                    EpochSpectrum(c.History16.data() + at, n, c);
                std::uint8_t* p = record + offsets[k];
                // Bins Low .. High - 1 are stored as little-endian floats at this channel's offset
                // in the record.
                for (std::int32_t b = ch.Low; b < ch.High; ++b, p += 4) StoreLE<float>(p, WorkSpectrum[b]);

                // Bins 0 .. High - 1 are copied to double for the edge calculator. The four edges
                // go to epoch first + r.
                for (std::int32_t b = 0; b < ch.High; ++b) WorkDouble[b] = WorkSpectrum[b];
                TSEF& sef = edges[k];
                sef.ResetValues();
                sef.Calculate();
                for (std::size_t e = 0; e < ch.Edges.size(); ++e)
                    ch.Edges[e][static_cast<std::size_t>(first + r)] = sef.Values[e];
            }
        }
        // Only the records filled on this page are appended.
        if (TResult a = writer.Append({page.data(), static_cast<std::size_t>(inPage * recordBytes)}); !a) {
            writer.Abort();
            out.Result = a;
            return out;
        }
    }
    // Epochs is set only after a successful commit, so any failed run reports 0.
    if (TResult c = writer.Commit(); !c) {
        out.Result = c;
        return out;
    }
    out.Epochs = epochs;
    return out;
}

}  // namespace korvalin
