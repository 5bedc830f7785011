/*
 * Builds the spectral header as a copy of a recording's header, with the epoch length stored in
 * BlockSeconds, and writes the file through a TTemporaryFile. Create writes the encoded
 * configuration and the header and records where the data begins. Append then adds and flushes
 * record bytes, and Commit or Abort ends the file. Any write failure aborts the temporary file
 * before it is reported.
 */
#include "scoring/SpectralFileWriter.h"

#include <algorithm>

#include "scoring/AnalysisTexts.h"

namespace korvalin {

// Destroying an uncommitted writer aborts it, so the temporary file does not outlive the writer.
TSpectralFileWriter::~TSpectralFileWriter() { Abort(); }

TFileConfig TSpectralFileWriter::SpectraHeader(const TFileConfig& recording, std::int32_t epochSeconds) {
    TFileConfig h;
    h.SetVersion(recording.Version);
    h.Info = recording.Info;
    h.Info.BlockSeconds = epochSeconds;
    const auto count = [](std::int32_t n, std::size_t have) {
        // Counts are clamped to 0 from below and to the records actually present; an ADCount of 12
        // with 10 AD records gives 10.
        return static_cast<std::int32_t>(std::min<std::size_t>(static_cast<std::size_t>(std::max(n, 0)), have));
    };
    h.SetADNumber(count(recording.Info.ADCount, recording.ADChannels.size()));
    h.SetDANumber(count(recording.Info.DACount, recording.DAChannels.size()));
    h.SetDINumber(count(recording.Info.DICount, recording.DIChannels.size()));
    h.SetDONumber(count(recording.Info.DOCount, recording.DOChannels.size()));
    // Only the head part of each channel record is copied; DA, DI and DO records are copied
    // through their head base types in the same way.
    for (std::size_t i = 0; i < h.ADChannels.size(); ++i) h.ADChannels[i].Head() = recording.ADChannels[i].Head();
    for (std::size_t i = 0; i < h.DAChannels.size(); ++i)
        static_cast<TDAChannelHead&>(h.DAChannels[i]) = recording.DAChannels[i];
    for (std::size_t i = 0; i < h.DIChannels.size(); ++i)
        static_cast<TDIChannelHead&>(h.DIChannels[i]) = recording.DIChannels[i];
    for (std::size_t i = 0; i < h.DOChannels.size(); ++i)
        static_cast<TDOChannelHead&>(h.DOChannels[i]) = recording.DOChannels[i];
    // The header size is recomputed after the channel counts change, and the reader uses it to
    // find where data starts.
    h.UpdateHeaderSize();
    return h;
}

TResult TSpectralFileWriter::Create(const std::string& path, const TRecordingConfig& config,
                                    const TFileConfig& header) {
    // A writer already in use is aborted first, so its temporary file is dropped before a new one
    // is made.
    Abort();
    FinalPath = path;
    if (TResult r = Part.Create(path, kCannotCreateFFTFileText); !r) return r;
    TBinaryFile& stream = Part.Stream();
    const auto bytes = EncodeRecord(config);
    if (!stream.Write(bytes.data(), bytes.size()) || !header.WriteHeader(stream) || !stream.Flush())
        return WriteFailure();
    // The position after the flushed header is where epoch 0 begins, as DataOffset reports.
    HeaderEnd = stream.Tell();
    return TResult::Success();
}

TResult TSpectralFileWriter::WriteFailure() {
    // The error text is taken before Abort, which closes the stream it comes from.
    const std::string reason = Part.Stream().Error();
    Abort();
    return TResult::Failure(FileMessage(kCannotWriteFFTFileText, FinalPath, reason));
}

TResult TSpectralFileWriter::Append(std::span<const std::uint8_t> bytes) {
    if (!Part.IsOpen()) return TResult::Failure(FileMessage(kCannotWriteFFTFileText, FinalPath, "it is not open"));
    TBinaryFile& stream = Part.Stream();
    // An empty span succeeds without touching the stream.
    if (!bytes.empty() && (!stream.Write(bytes.data(), bytes.size()) || !stream.Flush())) return WriteFailure();
    return TResult::Success();
}

TResult TSpectralFileWriter::Commit() {
    if (!Part.IsOpen()) return TResult::Failure(FileMessage(kCannotWriteFFTFileText, FinalPath, "it is not open"));
    return Part.Commit(kCannotWriteFFTFileText);
}

void TSpectralFileWriter::Abort() { Part.Abort(); }

}  // namespace korvalin
