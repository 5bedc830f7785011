#include "scoring/SpectralFileWriter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "scoring/AnalysisTexts.h"

namespace korvalin {

TSpectralFileWriter::~TSpectralFileWriter() { Abort(); }

TFileConfig TSpectralFileWriter::SpectraHeader(const TFileConfig& recording, std::int32_t epochSeconds) {
    TFileConfig h;
    h.SetVersion(recording.Version);
    h.Info = recording.Info;
    h.Info.BlockSeconds = epochSeconds;
    const auto count = [](std::int32_t n, std::size_t have) {
        return static_cast<std::int32_t>(std::min<std::size_t>(static_cast<std::size_t>(std::max(n, 0)), have));
    };
    h.SetADNumber(count(recording.Info.ADCount, recording.ADChannels.size()));
    h.SetDANumber(count(recording.Info.DACount, recording.DAChannels.size()));
    h.SetDINumber(count(recording.Info.DICount, recording.DIChannels.size()));
    h.SetDONumber(count(recording.Info.DOCount, recording.DOChannels.size()));
    for (std::size_t i = 0; i < h.ADChannels.size(); ++i) h.ADChannels[i].Head() = recording.ADChannels[i].Head();
    for (std::size_t i = 0; i < h.DAChannels.size(); ++i)
        static_cast<TDAChannelHead&>(h.DAChannels[i]) = recording.DAChannels[i];
    for (std::size_t i = 0; i < h.DIChannels.size(); ++i)
        static_cast<TDIChannelHead&>(h.DIChannels[i]) = recording.DIChannels[i];
    for (std::size_t i = 0; i < h.DOChannels.size(); ++i)
        static_cast<TDOChannelHead&>(h.DOChannels[i]) = recording.DOChannels[i];
    h.UpdateHeaderSize();
    return h;
}

TResult TSpectralFileWriter::Create(const std::string& path, const TRecordingConfig& config,
                                    const TFileConfig& header) {
    Abort();
    FinalPath = path;
    PartPath = path + kTemporarySuffix;
    if (!Stream.Open(PartPath, "wb")) {
        PartPath.clear();
        return TResult::Failure(kCannotCreateFFTFileText);
    }
    const auto bytes = EncodeRecord(config);
    if (!Stream.Write(bytes.data(), bytes.size()) || !header.WriteHeader(Stream) || !Stream.Flush()) {
        Abort();
        return TResult::Failure(kCannotWriteFFTFileText);
    }
    HeaderEnd = Stream.Tell();
    return TResult::Success();
}

TResult TSpectralFileWriter::Append(std::span<const std::uint8_t> bytes) {
    if (!Stream.IsOpen()) return TResult::Failure(kCannotWriteFFTFileText);
    if (!bytes.empty() && (!Stream.Write(bytes.data(), bytes.size()) || !Stream.Flush()))
        return TResult::Failure(kCannotWriteFFTFileText);
    return TResult::Success();
}

TResult TSpectralFileWriter::Commit() {
    if (!Stream.IsOpen()) return TResult::Failure(kCannotWriteFFTFileText);
    if (!Stream.Close()) {
        Abort();
        return TResult::Failure(kCannotWriteFFTFileText);
    }
    std::error_code ec;
    std::filesystem::rename(PartPath, FinalPath, ec);
    if (ec) {
        Abort();
        return TResult::Failure(kCannotWriteFFTFileText);
    }
    PartPath.clear();
    return TResult::Success();
}

void TSpectralFileWriter::Abort() {
    Stream.Close();
    if (!PartPath.empty()) {
        std::error_code ec;
        std::filesystem::remove(PartPath, ec);
        PartPath.clear();
    }
}

}  // namespace korvalin
