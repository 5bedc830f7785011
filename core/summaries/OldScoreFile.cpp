/*
 * Reads two headerless binary formats whole into memory and decodes each record from little-endian
 * bytes. Both readers build the result in a local vector and move it into the caller's vector only
 * after every step has succeeded.
 */
#include "summaries/OldScoreFile.h"

#include <cerrno>
#include <cstring>

#include "common/BinaryFile.h"
#include "common/ByteImage.h"

namespace korvalin {

TResult ReadOldScoreFile(const std::string& path, std::vector<TSCR>& records) {
    TBinaryFile file;
    if (!file.Open(path, "rb")) return TResult::Failure(path + ": " + std::strerror(errno));
    const std::int64_t length = file.Length();
    if (length < kSCRRecordBytes) return TResult::Failure(path + ": the file holds no whole 6-byte epoch record");
    // A trailing partial record is dropped: 20 bytes give 3 records, and only 18 bytes are read.
    const std::int64_t n = length / kSCRRecordBytes;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n * kSCRRecordBytes));
    if (!file.ReadExact(bytes.data(), bytes.size())) return TResult::Failure(path + ": the file could not be read");
    std::vector<TSCR> out(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        const std::uint8_t* r = bytes.data() + i * kSCRRecordBytes;
        // Read little-endian, byte 0 becomes the low byte of StateWord, which is the byte State()
        // takes its nibble from.
        out[static_cast<std::size_t>(i)].StateWord = LoadLE<std::int16_t>(r);
        out[static_cast<std::size_t>(i)].Temperature = LoadLE<float>(r + 2);
    }
    records = std::move(out);
    return TResult::Success();
}

TResult ReadPlainSpectrumFile(const std::string& path, std::vector<std::array<float, kFFTFileBins>>& records) {
    TBinaryFile file;
    if (!file.Open(path, "rb")) return TResult::Failure(path + ": " + std::strerror(errno));
    const std::int64_t length = file.Length();
    if (length < kFFTRecordBytes) return TResult::Failure(path + ": the file holds no whole 324-byte spectrum");
    // Unlike the score reader, this refuses a file with a trailing partial record: 650 bytes is
    // two spectra plus 2 bytes, so the file is refused.
    if (length % kFFTRecordBytes != 0)
        return TResult::Failure(path + ": the file ends inside a spectrum (" + std::to_string(length) +
                                " bytes is not a multiple of 324); it is not a plain spectrum file or it was cut");
    const std::int64_t n = length / kFFTRecordBytes;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    if (!file.ReadExact(bytes.data(), bytes.size())) return TResult::Failure(path + ": the file could not be read");
    std::vector<std::array<float, kFFTFileBins>> out(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int32_t k = 0; k < kFFTFileBins; ++k)
            out[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] =
                LoadLE<float>(bytes.data() + i * kFFTRecordBytes + 4 * k);
    records = std::move(out);
    return TResult::Success();
}

}  // namespace korvalin
