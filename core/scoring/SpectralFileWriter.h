// Writes a spectral file (".PDD"): the recording's 1224-byte configuration,
// the spectral header (the recording's file-information block with
// BlockSeconds = the epoch length, then its channel records carrying the
// spectral settings), then one record per epoch: for each analog channel in
// channel order whose OnlineAnalysis is set, the float32 mean powers of
// bins FFTLow .. FFTHigh - 1.
//
// The file is written under a short temporary name of its own in the final
// name's folder (TTemporaryFile) and renamed over the final name only when
// it is complete, so an interrupted or cancelled run leaves the previous
// spectral file (or none) and never a partial one under the final name.
// Every page of records is flushed as it is written.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/Result.h"
#include "common/TemporaryFile.h"
#include "recording/FileConfig.h"
#include "recording/RecordingConfig.h"

namespace korvalin {

class TSpectralFileWriter {
public:
    TSpectralFileWriter() = default;
    ~TSpectralFileWriter();
    TSpectralFileWriter(const TSpectralFileWriter&) = delete;
    TSpectralFileWriter& operator=(const TSpectralFileWriter&) = delete;

    // The spectral header of a recording: a copy of its file-information
    // block and channel records (those of the file, not derived ones) whose
    // BlockSeconds is the epoch length. The channel records carry whatever
    // spectral settings the recording's records carry.
    static TFileConfig SpectraHeader(const TFileConfig& recording, std::int32_t epochSeconds);

    // Creates the temporary file and writes configuration and header.
    // "Cannot create FFT file" when it cannot be created (a final name that
    // cannot be made included), "Cannot write FFT file" when the header
    // cannot be written, each with the path and the reason; nothing is
    // left behind.
    TResult Create(const std::string& path, const TRecordingConfig& config, const TFileConfig& header);
    // Appends records and flushes them.
    TResult Append(std::span<const std::uint8_t> bytes);
    // Closes the temporary file and renames it to the final name.
    TResult Commit();
    // Closes and removes the temporary file; the final name is untouched.
    void Abort();

    bool IsOpen() const { return Part.IsOpen(); }
    const std::string& Path() const { return FinalPath; }
    const std::string& TemporaryPath() const { return Part.Path(); }
    // Bytes of configuration and header: where epoch 0 begins.
    std::int64_t DataOffset() const { return HeaderEnd; }

private:
    TResult WriteFailure();

    TTemporaryFile Part;
    std::string FinalPath;
    std::int64_t HeaderEnd = 0;
};

}  // namespace korvalin
