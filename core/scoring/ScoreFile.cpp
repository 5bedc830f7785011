#include "scoring/ScoreFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <system_error>

#include "common/TemporaryFile.h"
#include "scoring/ScoringTexts.h"

namespace korvalin {

void TFileHeader::SplitTotalSeconds() {
    Days = static_cast<std::int32_t>(TotalSeconds / 86400u);
    Hours = static_cast<std::int32_t>((TotalSeconds / 3600u) % 24u);
    Minutes = static_cast<std::int32_t>((TotalSeconds / 60u) % 60u);
    Seconds = static_cast<std::int32_t>(TotalSeconds % 60u);
}

std::string TFileHeader::LengthText() const {
    return std::to_string(Days) + " day " + std::to_string(Hours) + " hour " + std::to_string(Minutes) + " min " +
           std::to_string(Seconds) + " sec ";
}

namespace {

std::string EpochLengthFault(const std::string& path, std::uint32_t seconds) {
    return "The Score file " + path + " gives an epoch length of " + std::to_string(seconds) +
           " seconds; only 4, 5, 6, 10, 12, 15, 20 or 30 seconds can be scored.";
}

// Why a read stopped short: the system's reason, or the file's end.
std::string ReadReason(const TBinaryFile& stream) {
    return stream.Failed() && !stream.Error().empty() ? stream.Error() : "the file ends early";
}

// Why the first `n` bytes of a file cannot begin a score file (empty when
// they can). A header this system writes holds nothing before the length
// fields (offset 432) and gives a header size of 520, or 0 while no file
// with epochs was opened; the text area is left unchecked in whole headers
// (nothing reads it). A file shorter than a header is read as an empty
// score only when what it holds is the start of such a header: another
// kind of file under the name is not taken for one.
std::string HeaderFault(const std::uint8_t* bytes, std::int64_t n) {
    constexpr std::int64_t kLengthFields = 432, kHeaderSizeAt = 452;
    if (n < TScoreFile::kHeaderBytes &&
        std::any_of(bytes, bytes + std::min(n, kLengthFields), [](std::uint8_t b) { return b != 0; }))
        return "it is " + std::to_string(n) + " bytes long, less than a score header's " +
               std::to_string(TScoreFile::kHeaderBytes) + ", and does not hold the start of one";
    if (n >= kHeaderSizeAt + 4) {
        const auto size = LoadLE<std::int32_t>(bytes + kHeaderSizeAt);
        if (size != 0 && size != TScoreFile::kHeaderBytes)
            return "its header gives a header size of " + std::to_string(size) + " bytes, where a score header's is " +
                   std::to_string(TScoreFile::kHeaderBytes);
    }
    return {};
}

bool Exists(const std::string& path) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    // Anything that is there (or cannot be examined) is not created over.
    return !ec ? std::filesystem::exists(status) : ec != std::errc::no_such_file_or_directory;
}

}  // namespace

TResult TScoreFile::Load(TBinaryFile& stream, const std::string& path) {
    const std::int64_t length = stream.Length();
    if (length < 0) return TResult::Failure(FileMessage(kCannotOpenScoreFileText, path, "its length cannot be found"));
    TFileHeader header = Header;
    std::vector<TScoreSegment> score;
    std::int32_t epochs = 0;
    std::array<std::uint8_t, TFileHeader::Size> bytes{};
    const std::int64_t present = std::min<std::int64_t>(length, kHeaderBytes);
    if (!stream.Seek(0) || !stream.ReadExact(bytes.data(), static_cast<std::size_t>(present)))
        return TResult::Failure(FileMessage(kCannotOpenScoreFileText, path, ReadReason(stream)));
    if (const std::string fault = HeaderFault(bytes.data(), present); !fault.empty())
        return TResult::Failure(FileMessage(kCannotOpenScoreFileText, path, "it cannot be a score file: " + fault));
    if (length <= kHeaderBytes) {
        // A new or empty file.
        header.DataBytes = 0;
        header.RecordCount = 0;
        header.TotalSeconds = 0;
        header.RecordSeconds = 10;
    } else {
        DecodeRecord(bytes.data(), header);
        if (!IsEpochLength(header.RecordSeconds)) return TResult::Failure(EpochLengthFault(path, header.RecordSeconds));
        // The epoch count comes from the length; its duration must fit the
        // 32-bit fields.
        const std::int64_t count = length - kHeaderBytes;
        const std::int64_t most =
            std::min<std::int64_t>(std::numeric_limits<std::int32_t>::max(),
                                   std::numeric_limits<std::uint32_t>::max() / header.RecordSeconds);
        if (length > std::numeric_limits<std::uint32_t>::max() || count > most)
            return TResult::Failure("The Score file " + path + " holds more epochs than a Score file can count.");
        epochs = static_cast<std::int32_t>(count);
        header.FileSize = static_cast<std::uint32_t>(length);
        header.HeaderSize = static_cast<std::int32_t>(kHeaderBytes);
        header.DataBytes = epochs;
        header.RecordCount = epochs;
        header.TotalSeconds = static_cast<std::uint32_t>(count) * header.RecordSeconds;
        score.resize(static_cast<std::size_t>(epochs));
        std::vector<std::uint8_t> raw(static_cast<std::size_t>(epochs));
        if (!stream.ReadExact(raw.data(), raw.size()))
            return TResult::Failure(FileMessage(kCannotOpenScoreFileText, path, ReadReason(stream)));
        for (std::size_t i = 0; i < raw.size(); ++i) score[i].Byte = raw[i];
    }
    header.SplitTotalSeconds();
    Header = header;
    Score = std::move(score);
    FileEpochs = epochs;
    return TResult::Success();
}

TResult TScoreFile::Read(const std::string& path) {
    TBinaryFile stream;
    if (!stream.Open(path, "rb")) return TResult::Failure(FileMessage(kCannotOpenScoreFileText, path, stream.Error()));
    const TResult r = Load(stream, path);
    if (r) FilePath = path;
    return r;
}

TResult TScoreFile::Open(const std::string& path, IPrompt& prompt) {
    Close();
    auto fail = [&](const std::string& text) {
        Stream.Close();
        prompt.Notify(kErrorTitleLower, text);
        return TResult::Failure(text);
    };
    if (!Exists(path)) {
        prompt.Ask(kMessageTitle, kCreatingScoreFileText, TPromptButtons::OkCancel);  // created whichever is pressed
        // Created only when nothing of that name exists ("x"); an existing
        // file is never truncated.
        TBinaryFile created;
        if (!created.Open(path, "wbx")) return fail(FileMessage(kCannotOpenScoreFileText, path, created.Error()));
        const auto bytes = EncodeRecord(Header);
        const bool written = created.Write(bytes.data(), bytes.size()) && created.Flush();
        if (!created.Close() || !written) {
            const std::string reason = created.Error();
            std::error_code ec;
            std::filesystem::remove(path, ec);  // the half-made file is ours
            return fail(FileMessage(kCannotOpenScoreFileText, path, reason));
        }
    }
    if (!Stream.Open(path, "r+b")) return fail(FileMessage(kCannotOpenScoreFileText, path, Stream.Error()));
    if (const TResult r = Load(Stream, path); !r) return fail(r.Message);
    FilePath = path;
    return TResult::Success();
}

void TScoreFile::EnsureEpochs(std::int64_t n) {
    if (n > static_cast<std::int64_t>(Score.size())) Score.resize(static_cast<std::size_t>(n));
}

TResult TScoreFile::Save(std::int64_t extent) {
    if (!Stream.IsOpen()) return TResult::Failure(FileMessage(kCannotSaveScoreFileText, FilePath, "it is not open"));
    extent = std::clamp<std::int64_t>(extent, 0, static_cast<std::int64_t>(Score.size()));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kHeaderBytes + extent));
    EncodeRecord(Header, bytes.data());
    for (std::int64_t i = 0; i < extent; ++i) bytes[static_cast<std::size_t>(kHeaderBytes + i)] = Score[i].Byte;
    if (!Stream.Seek(0) || !Stream.Write(bytes.data(), bytes.size()) || !Stream.Flush())
        return TResult::Failure(FileMessage(kCannotSaveScoreFileText, FilePath, Stream.Error()));
    FileEpochs = std::max<std::int32_t>(FileEpochs, static_cast<std::int32_t>(extent));
    return TResult::Success();
}

std::string TScoreFile::HeldLengthText() const {
    TFileHeader h;
    h.TotalSeconds = static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::max(FileEpochs, 0)) * Header.RecordSeconds);
    h.SplitTotalSeconds();
    return h.LengthText();
}

std::int64_t TScoreFile::HandScoredEpochs(std::int64_t first, std::int64_t end) const {
    first = std::max<std::int64_t>(first, 0);
    end = std::min<std::int64_t>(end, static_cast<std::int64_t>(Score.size()));
    std::int64_t n = 0;
    for (std::int64_t e = first; e < end; ++e) n += Score[static_cast<std::size_t>(e)].HandScored();
    return n;
}

TResult TScoreFile::ChangeEpochLength(std::uint32_t seconds, std::int64_t epochs) {
    const std::uint32_t stored = Header.RecordSeconds;
    if (!IsEpochLength(seconds) || stored == 0) return TResult::Failure(EpochLengthFault(FilePath, seconds));
    const std::int64_t most =
        std::min<std::int64_t>(std::numeric_limits<std::int32_t>::max() - kHeaderBytes,
                               std::numeric_limits<std::uint32_t>::max() / seconds);
    epochs = std::clamp<std::int64_t>(epochs, 0, most);

    std::vector<TScoreSegment> score(static_cast<std::size_t>(epochs));
    for (std::int64_t e = 0; e < epochs; ++e) {
        const std::int64_t old = e * seconds / stored;  // the old epoch this one begins in
        if (old < static_cast<std::int64_t>(Score.size())) score[static_cast<std::size_t>(e)] = Score[static_cast<std::size_t>(old)];
    }
    TFileHeader header = Header;
    header.RecordSeconds = seconds;
    header.RecordCount = static_cast<std::int32_t>(epochs);
    header.HeaderSize = static_cast<std::int32_t>(kHeaderBytes);
    header.FileSize = static_cast<std::uint32_t>(kHeaderBytes + epochs);
    header.DataBytes = static_cast<std::int32_t>(epochs);
    header.TotalSeconds = static_cast<std::uint32_t>(epochs) * seconds;
    header.SplitTotalSeconds();

    if (Stream.IsOpen()) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kHeaderBytes + epochs));
        EncodeRecord(header, bytes.data());
        for (std::int64_t i = 0; i < epochs; ++i)
            bytes[static_cast<std::size_t>(kHeaderBytes + i)] = score[static_cast<std::size_t>(i)].Byte;
        // The new file is written whole under a temporary name beside the
        // old one, synced and renamed over it: a full disk or a kill leaves
        // the old score as it was.
        TTemporaryFile part;
        if (TResult r = part.Create(FilePath, kCannotSaveScoreFileText); !r) return r;
        if (!part.Stream().Write(bytes.data(), bytes.size()))
            return TResult::Failure(FileMessage(kCannotSaveScoreFileText, FilePath, part.Stream().Error()));
        if (TResult r = part.Commit(kCannotSaveScoreFileText); !r) return r;
        // The stream follows the file to its new contents.
        Stream.Close();
        if (!Stream.Open(FilePath, "r+b")) {
            const std::string reason = Stream.Error();
            Stream.Close();
            Header = header;
            Score = std::move(score);
            FileEpochs = static_cast<std::int32_t>(epochs);
            return TResult::Failure(FileMessage(kCannotOpenScoreFileText, FilePath, reason));
        }
    }
    Header = header;
    Score = std::move(score);
    FileEpochs = static_cast<std::int32_t>(epochs);
    return TResult::Success();
}

bool TScoreFile::Close() { return Stream.Close(); }

void TScoreFile::Reset() {
    Stream.Close();
    Header = TFileHeader{};
    Score.clear();
    FilePath.clear();
    FileEpochs = 0;
}

}  // namespace korvalin
