// The score file (".slp"): a 520-byte header and one byte per epoch, epoch 0
// first. The low nibble of an epoch byte is its current state, the high
// nibble the state the last automatic scoring run gave it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/BinaryFile.h"
#include "common/ByteImage.h"
#include "common/Prompt.h"
#include "common/Result.h"

namespace korvalin {

// State codes of an epoch.
enum TVigilanceState : std::uint8_t {
    vsUnscored = 0,
    vsWake = 1,
    vsNREMS = 2,
    vsREMS = 3,
    vsUndefined = 4,
    vsWakeAlt = 7,
    vsNREMSAlt = 8,
    vsREMSAlt = 9
};

// The folding rule of the overview, the hourly summary, the copy keys, the
// sleep summary and the lists: 7, 8, 9 count as 1, 2, 3.
constexpr std::uint8_t FoldState(std::uint8_t code) { return static_cast<std::uint8_t>(code % 6); }

// Epoch lengths a score file may have, in seconds.
inline constexpr std::array<std::uint32_t, 8> kEpochLengths{4, 5, 6, 10, 12, 15, 20, 30};
constexpr bool IsEpochLength(std::uint32_t seconds) {
    for (const auto s : kEpochLengths)
        if (s == seconds) return true;
    return false;
}

// One epoch byte.
struct TScoreSegment {
    std::uint8_t Byte = 0;

    std::uint8_t State() const { return Byte & 0x0F; }
    std::uint8_t AutoState() const { return static_cast<std::uint8_t>(Byte >> 4); }
    void SetState(std::uint8_t s) { Byte = static_cast<std::uint8_t>((Byte & 0xF0) | (s & 0x0F)); }
    void SetAutoState(std::uint8_t s) { Byte = static_cast<std::uint8_t>((Byte & 0x0F) | ((s & 0x0F) << 4)); }
    // Scored by hand: a state that the last automatic run did not give (an
    // automatic run leaves State = AutoState on every epoch it reaches; the
    // keys change State only). Unscored epochs are not.
    bool HandScored() const { return State() != vsUnscored && State() != AutoState(); }
};

// The 520-byte header. A new header is all zero except RecordSeconds = 10.
struct TFileHeader {
    KORVALIN_RECORD_IMAGE(520);

    TFixedText<384> Text;                   // zero in files this system creates; nothing reads it
    std::array<double, 4> Times{};          // date-times, never set or read
    std::int32_t Days = 0;                  // TotalSeconds split as found at the last open
    std::int32_t Hours = 0;
    std::int32_t Minutes = 0;
    std::int32_t Seconds = 0;
    std::uint32_t FileSize = 0;             // file length at the last open
    std::int32_t HeaderSize = 0;            // 520 once a file with epochs was opened
    std::int32_t DataBytes = 0;             // FileSize - HeaderSize
    std::int32_t RecordBytes = 0;           // 0 in score files
    std::int32_t RecordCount = 0;           // epochs in the file at open; the range end before a save
    std::uint32_t RecordSeconds = 10;       // epoch length
    std::uint32_t TotalSeconds = 0;         // RecordCount x RecordSeconds at the last open

    static constexpr auto Fields() {
        using R = TFileHeader;
        return std::make_tuple(
            Field("Text", &R::Text, 0), Field("Times", &R::Times, 384), Field("Days", &R::Days, 432),
            Field("Hours", &R::Hours, 436), Field("Minutes", &R::Minutes, 440), Field("Seconds", &R::Seconds, 444),
            Field("FileSize", &R::FileSize, 448), Field("HeaderSize", &R::HeaderSize, 452),
            Field("DataBytes", &R::DataBytes, 456), Field("RecordBytes", &R::RecordBytes, 460),
            Field("RecordCount", &R::RecordCount, 468), Field("RecordSeconds", &R::RecordSeconds, 472),
            Field("TotalSeconds", &R::TotalSeconds, 476));
    }

    // Splits TotalSeconds into Days, Hours, Minutes and Seconds.
    void SplitTotalSeconds();
    // Days + " day " + Hours + " hour " + Minutes + " min " + Seconds + " sec ".
    std::string LengthText() const;
};
static_assert(LayoutIsValid<TFileHeader>());

class TScoreFile {
public:
    static constexpr std::int64_t kHeaderBytes = TFileHeader::Size;

    TFileHeader Header;
    // The epoch bytes: what the file held at the open, then as scored. The
    // array grows to whatever range or file needs it and never shrinks.
    std::vector<TScoreSegment> Score;

    TScoreFile() = default;
    TScoreFile(const TScoreFile&) = delete;
    TScoreFile& operator=(const TScoreFile&) = delete;

    // Reads a score file without keeping it open and without writing.
    // A file of at most 520 bytes reads as empty with 10-s epochs. Refuses
    // a file whose epoch length is not in kEpochLengths, leaving this
    // object as it was.
    TResult Read(const std::string& path);

    // Opens the score file for update. An existing file is opened for
    // reading and writing and never truncated; a file that does not exist
    // is created (after the notice "Creating a new Score file") with the
    // header held in memory. Any failure is shown once (title "Error
    // message") and leaves no stream open, so nothing can be saved into it.
    TResult Open(const std::string& path, IPrompt& prompt);

    // Writes the header and the first `extent` epoch bytes; bytes beyond
    // 520 + extent keep what they held. Only the epochs changed here since
    // the file was read or last saved are written: every other epoch keeps
    // what the file holds now, and the array takes it. The file is written
    // whole under a temporary name beside it, synced and renamed over it,
    // and opened again: a save that fails (a full disk) leaves the file as
    // it was, and the changes stay unsaved here. A file that was moved,
    // replaced or removed since it was opened is not written.
    TResult Save(std::int64_t extent);
    bool Close();
    // Closes the file and forgets it: a fresh header and no epochs.
    void Reset();
    bool IsOpen() const { return Stream.IsOpen(); }
    const std::string& Path() const { return FilePath; }

    // Epoch bytes the file holds: as read, then as saved (a save never
    // shortens the file) or rewritten.
    std::int32_t EpochsInFile() const { return FileEpochs; }
    // The length those epochs stand for: Days " day " Hours " hour "
    // Minutes " min " Seconds " sec ".
    std::string HeldLengthText() const;
    // Epochs of [first, end) scored by hand.
    std::int64_t HandScoredEpochs(std::int64_t first, std::int64_t end) const;

    // Makes `seconds` the epoch length and the score exactly `epochs`
    // epochs long: each new epoch takes the byte of the old epoch in which
    // it begins (unscored past the old end); nothing lies beyond. An open
    // file is rewritten whole under a temporary name beside it, synced and
    // renamed over it, and opened again for update; if the rewrite fails
    // the file and the object keep their old length and epochs. The
    // header's size and duration fields describe the rewritten file.
    TResult ChangeEpochLength(std::uint32_t seconds, std::int64_t epochs);
    // Grows the epoch array to hold at least n epochs (new ones unscored).
    void EnsureEpochs(std::int64_t n);
    std::span<const TScoreSegment> Epochs() const { return Score; }

private:
    // Takes over the header and epochs of an open stream; on failure
    // nothing of this object changes.
    TResult Load(TBinaryFile& stream, const std::string& path);
    // The epoch bytes the open file holds now; refused when its name no
    // longer leads to the file opened.
    TResult ReadHeld(std::vector<std::uint8_t>& epochs, std::string_view words);
    // `held` with the epochs of [0, extent) changed here since the last
    // read or save put over it: the epochs a save writes.
    std::vector<std::uint8_t> Merged(const std::vector<std::uint8_t>& held, std::int64_t extent) const;
    // Writes the header and epochs whole under a temporary name, renames
    // it over the file and opens it again for update. `written`: the file
    // holds them (even when it could not be opened again).
    TResult Replace(const TFileHeader& header, const std::vector<std::uint8_t>& epochs, std::string_view words,
                    bool& written);
    // Notes which file the open stream has (its name may later lead elsewhere).
    void NoteIdentity();

    TBinaryFile Stream;
    std::string FilePath;
    std::int32_t FileEpochs = 0;
    // The epoch bytes as last read or saved: an epoch of Score that differs
    // from its byte here was changed since.
    std::vector<std::uint8_t> Stored;
    std::uint64_t Device = 0, Inode = 0;
};

}  // namespace korvalin
