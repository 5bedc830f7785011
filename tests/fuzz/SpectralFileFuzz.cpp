// Feeds arbitrary bytes to the spectral-file (".PDD") reader of the Score
// window: opened against a fixed recording (EEG and EMG at 128 Hz, 16-bit,
// 10-s epochs: the recording the seed files were made for) and against the
// channel records the file itself carries; then epochs and pages are read
// and every spectrum of the loaded pages is taken.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzScratch.h"
#include "recording/FileConfig.h"
#include "scoring/SpectralFile.h"

namespace {

korvalin::TFileConfig FixedRecording() {
    korvalin::TFileConfig r;
    r.SetVersion(2.2f);
    r.SetADNumber(2);
    for (std::int32_t i = 0; i < 2; ++i) {
        auto& c = r.ADChannels[static_cast<std::size_t>(i)];
        c.Rate = 128;
        c.ChannelType = i;  // EEG, EMG
        c.DataType = korvalin::kDataInt16;
    }
    r.UpdateHeaderSize();
    return r;
}

void ReadAround(korvalin::TSpectralFile& file) {
    std::vector<float> values;
    const std::int64_t epochs = file.EpochCount();
    for (std::int64_t e : {std::int64_t{0}, epochs / 2, epochs - 1, epochs, std::int64_t{-1}}) {
        const bool read = file.ReadEpoch(e, values);
        if (read != (e >= 0 && e < epochs)) std::abort();
        if (read && values.size() * 4 != static_cast<std::size_t>(file.RecordBytes())) std::abort();
    }
    for (std::int32_t segments : {120, 3}) {
        for (std::int64_t current : {std::int64_t{0}, std::int64_t{segments}, epochs, epochs + 2 * segments}) {
            if (!file.ReadPage(current, segments)) continue;
            for (std::size_t k = 0; k < file.Channels().size(); ++k)
                for (std::int32_t slot = -1; slot <= 3 * segments; ++slot) {
                    const auto spectrum = file.Spectrum(k, slot);
                    if (!spectrum.empty() && static_cast<std::int32_t>(spectrum.size()) != file.Channels()[k].Bins)
                        std::abort();
                }
            (void)file.SlotOf(current);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvalin;
    static const TFileConfig recording = FixedRecording();
    const std::string path = fuzz::Scratch().Put("rec.PDD", data, size);

    TSpectralFile file;
    if (file.Open(path, recording, 10)) ReadAround(file);

    // Against the channel records the file carries, so that the checks of
    // the data part are reached whatever recording the input was made for.
    TBinaryFile stream;
    std::vector<std::uint8_t> head(TRecordingConfig::Size);
    if (!stream.Open(path, "rb") || !stream.ReadExact(head.data(), head.size())) return 0;
    TRecordingConfig config;
    DecodeRecord(head.data(), config);
    if (!config.Validate().empty()) return 0;
    TFileConfig records;
    records.SetVersion(config.Version);
    if (!records.ReadHeader(stream, config.FrequencyBase) || records.Info.BlockSeconds < 1) return 0;
    stream.Close();
    TSpectralFile own;
    if (own.Open(path, records, static_cast<std::uint32_t>(records.Info.BlockSeconds))) ReadAround(own);
    return 0;
}
