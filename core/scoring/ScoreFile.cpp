#include "scoring/ScoreFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <system_error>

#include "common/OutputGuard.h"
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

// A score's epochs as the bytes a file holds, and back.
std::vector<std::uint8_t> BytesOf(const std::vector<TScoreSegment>& score) {
    std::vector<std::uint8_t> bytes(score.size());
    for (std::size_t i = 0; i < score.size(); ++i) bytes[i] = score[i].Byte;
    return bytes;
}

std::vector<TScoreSegment> SegmentsOf(const std::vector<std::uint8_t>& bytes) {
    std::vector<TScoreSegment> score(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) score[i].Byte = bytes[i];
    return score;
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
    std::vector<std::uint8_t> raw;  // the epoch bytes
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
        raw.resize(static_cast<std::size_t>(epochs));
        if (!stream.ReadExact(raw.data(), raw.size()))
            return TResult::Failure(FileMessage(kCannotOpenScoreFileText, path, ReadReason(stream)));
    }
    header.SplitTotalSeconds();
    Header = header;
    Score = SegmentsOf(raw);
    FileEpochs = epochs;
    Stored = std::move(raw);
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
    NoteIdentity();
    return TResult::Success();
}

void TScoreFile::NoteIdentity() {
    struct stat s {};
    const bool known = ::stat(FilePath.c_str(), &s) == 0;
    Device = known ? s.st_dev : 0;
    Inode = known ? s.st_ino : 0;
}

TResult TScoreFile::ReadHeld(std::vector<std::uint8_t>& epochs, std::string_view words) {
    epochs.clear();
    // Written only under the name of the file opened: a file moved aside
    // (a recording made again under the same name moves its companions
    // aside), replaced or removed since then is no longer this score.
    struct stat s {};
    if (::stat(FilePath.c_str(), &s) != 0 || !SameIdentity(s.st_dev, s.st_ino, Device, Inode))
        return TResult::Failure(FileMessage(words, FilePath, "it was moved, replaced or removed after it was opened"));
    const std::int64_t length = Stream.Length();
    if (length < 0) return TResult::Failure(FileMessage(words, FilePath, "its length cannot be found"));
    if (length <= kHeaderBytes) return TResult::Success();
    epochs.resize(static_cast<std::size_t>(length - kHeaderBytes));
    if (!Stream.Seek(kHeaderBytes) || !Stream.ReadExact(epochs.data(), epochs.size())) {
        epochs.clear();
        return TResult::Failure(FileMessage(words, FilePath, ReadReason(Stream)));
    }
    return TResult::Success();
}

std::vector<std::uint8_t> TScoreFile::Merged(const std::vector<std::uint8_t>& held, std::int64_t extent) const {
    const std::size_t end = static_cast<std::size_t>(std::clamp<std::int64_t>(extent, 0, static_cast<std::int64_t>(Score.size())));
    std::vector<std::uint8_t> epochs = held;
    if (epochs.size() < end) epochs.resize(end);
    for (std::size_t e = 0; e < end; ++e) {
        const std::uint8_t now = Score[e].Byte;
        // Changed here: differs from the byte last read or saved (an epoch
        // past those was unscored).
        const bool changed = e < Stored.size() ? now != Stored[e] : now != 0;
        if (changed || e >= held.size()) epochs[e] = now;
    }
    return epochs;
}

TResult TScoreFile::Replace(const TFileHeader& header, const std::vector<std::uint8_t>& epochs, std::string_view words,
                            bool& written) {
    written = false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kHeaderBytes) + epochs.size());
    EncodeRecord(header, bytes.data());
    std::copy(epochs.begin(), epochs.end(), bytes.begin() + kHeaderBytes);
    // A full disk or a kill leaves the old file as it was.
    if (TResult r = TTemporaryFile::WriteWhole(FilePath, bytes.data(), bytes.size(), words); !r) return r;
    written = true;
    // The stream follows the file to its new contents.
    Stream.Close();
    if (!Stream.Open(FilePath, "r+b")) {
        const std::string reason = Stream.Error();
        Stream.Close();
        return TResult::Failure(FileMessage(kCannotOpenScoreFileText, FilePath, reason));
    }
    NoteIdentity();
    return TResult::Success();
}

void TScoreFile::EnsureEpochs(std::int64_t n) {
    if (n > static_cast<std::int64_t>(Score.size())) Score.resize(static_cast<std::size_t>(n));
}

TResult TScoreFile::Save(std::int64_t extent) {
    if (!Stream.IsOpen()) return TResult::Failure(FileMessage(kCannotSaveScoreFileText, FilePath, "it is not open"));
    extent = std::clamp<std::int64_t>(extent, 0, static_cast<std::int64_t>(Score.size()));
    std::vector<std::uint8_t> held;
    if (TResult r = ReadHeld(held, kCannotSaveScoreFileText); !r) return r;
    const std::vector<std::uint8_t> epochs = Merged(held, extent);
    bool written = false;
    const TResult r = Replace(Header, epochs, kCannotSaveScoreFileText, written);
    if (!written) return r;  // the file as it was; the changes stay unsaved
    // What the file holds now is what was last saved, and what is shown.
    for (std::size_t e = 0; e < std::min(epochs.size(), Score.size()); ++e) Score[e].Byte = epochs[e];
    Stored = epochs;
    if (Stored.size() < Score.size()) Stored.resize(Score.size());  // unscored past the file's end
    FileEpochs = static_cast<std::int32_t>(epochs.size());
    return r;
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

    // The epochs as they stand: the file's, with the changes made here.
    std::vector<std::uint8_t> current;
    if (Stream.IsOpen()) {
        std::vector<std::uint8_t> held;
        if (TResult r = ReadHeld(held, kCannotSaveScoreFileText); !r) return r;
        current = Merged(held, static_cast<std::int64_t>(Score.size()));
    } else {
        current = BytesOf(Score);
    }
    std::vector<std::uint8_t> converted(static_cast<std::size_t>(epochs), 0);
    for (std::int64_t e = 0; e < epochs; ++e) {
        const std::int64_t old = e * seconds / stored;  // the old epoch this one begins in
        if (old < static_cast<std::int64_t>(current.size()))
            converted[static_cast<std::size_t>(e)] = current[static_cast<std::size_t>(old)];
    }
    TFileHeader header = Header;
    header.RecordSeconds = seconds;
    header.RecordCount = static_cast<std::int32_t>(epochs);
    header.HeaderSize = static_cast<std::int32_t>(kHeaderBytes);
    header.FileSize = static_cast<std::uint32_t>(kHeaderBytes + epochs);
    header.DataBytes = static_cast<std::int32_t>(epochs);
    header.TotalSeconds = static_cast<std::uint32_t>(epochs) * seconds;
    header.SplitTotalSeconds();

    bool written = false;
    TResult r = TResult::Success();
    if (Stream.IsOpen()) r = Replace(header, converted, kCannotSaveScoreFileText, written);
    if (!r && !written) return r;  // the file and this object as they were
    Header = header;
    Score = SegmentsOf(converted);
    Stored = std::move(converted);
    FileEpochs = static_cast<std::int32_t>(epochs);
    return r;
}

bool TScoreFile::Close() { return Stream.Close(); }

void TScoreFile::Reset() {
    Stream.Close();
    Header = TFileHeader{};
    Score.clear();
    Stored.clear();
    FilePath.clear();
    FileEpochs = 0;
    Device = Inode = 0;
}

}  // namespace korvalin
