// One subject's recording in memory: its file-information block, its channel
// records of all four kinds, the run-time state of acquisition and online
// control, and the open original-data file with its readers and writers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/BinaryFile.h"
#include "common/Result.h"
#include "recording/ADChannelConfig.h"
#include "recording/AutoScore.h"
#include "recording/DigitalChannelConfigs.h"
#include "recording/FileInfor.h"
#include "recording/RecordingConfig.h"

namespace korvalin {

enum TChannelKind : std::int32_t { ckAD = 0, ckDA = 1, ckDI = 2, ckDO = 3 };

struct TChanConfig {
    std::int32_t Kind = ckAD;
    std::int32_t Index = 0;  // index within the kind
    std::uint8_t Selected = 0;
};

struct TEventConfig {
    std::array<std::uint8_t, 16> Bytes{};
};

struct THistorySegment {
    std::int32_t Value = 0;
};

struct THistoryBlock {
    std::int32_t Seconds = 0;
    std::int32_t Rotations = 0;
    std::array<std::int32_t, 5> StateSeconds{};  // indexed by online state
};

struct THistoryDay {
    std::int32_t BlocksPerDay = 0;
    std::uint8_t IsBaselineDay = 0;
    std::uint8_t IsSDDay = 0;
    std::uint8_t IsRecoveryDay = 0;
    std::vector<THistoryBlock> Blocks;
};

struct TChannelPairList {};
struct TScoreState {};
struct TVideoInput {};

// Header sizes of the four channel kinds.
inline constexpr std::int64_t kADHeadBytes = TADChannelHead::Size;
inline constexpr std::int64_t kDAHeadBytes = TDAChannelHead::Size;
inline constexpr std::int64_t kDIHeadBytes = TDIChannelHead::Size;
inline constexpr std::int64_t kDOHeadBytes = TDOChannelHead::Size;
// Where StartDate (then StartTime) lies in the file-information block.
inline constexpr std::int64_t kStartDateOffset = 384;
// Channels of one kind a subject may have.
inline constexpr std::int32_t kMaxChannelsPerKind = 64;

class TFileConfig {
public:
    float Version = 2.1f;
    std::int32_t ChannelCountAll = 0;
    TFileInfor Info;
    std::int32_t OnlineState = 0;
    std::int32_t BlocksWritten = 0;
    std::int32_t DayIndex = 0;
    std::int32_t BlockIndex = 0;
    std::int32_t SecondsRecorded = 0;
    std::int32_t RotationCount = 0;
    std::int32_t RecordingState = 0;
    std::int32_t SDWindowStart = 0;
    std::int32_t SDWindowSeconds = 0;
    std::uint8_t FileOpen = 0;
    std::uint8_t ScoreByte = 0;
    std::uint8_t SegmentReady = 0;
    std::uint8_t RecordingActive = 0;
    std::uint8_t SDDayFlag = 0;
    std::uint8_t SDTimeFlag = 0;
    std::array<TAutoScore, 8> AutoScores;
    std::int32_t MotorDirection = 1;
    std::uint8_t MotorOn = 0;
    std::int32_t MotorOnMs = 0;
    std::int32_t RotationsSinceTurn = 0;
    THistoryDay HistoryDay;
    std::vector<TADChannelConfig> ADChannels;
    std::vector<TDAChannelConfig> DAChannels;
    std::vector<TDIChannelConfig> DIChannels;
    std::vector<TDOChannelConfig> DOChannels;
    std::vector<TEventConfig> Events;
    std::vector<TChannelPairList> ChannelPairs;
    std::vector<TScoreState> ScoreStates;
    std::vector<THistorySegment> Segments;
    std::vector<THistoryDay> Days;
    std::vector<TChanConfig> Channels;
    TBinaryFile DataFile;
    std::vector<TVideoInput> VideoInputs;

    TFileConfig();
    TFileConfig(TFileConfig&&) noexcept = default;
    TFileConfig& operator=(TFileConfig&&) noexcept = default;

    void SetDefault();
    void SetVersion(float v) { Version = v; }
    void SetADNumber(std::int32_t n);
    void SetDANumber(std::int32_t n);
    void SetDINumber(std::int32_t n);
    void SetDONumber(std::int32_t n);
    std::int32_t CountChannels() { return Info.UpdateChannelCount(); }
    std::int32_t CountSelectedChannels();
    // True when DA, DI and DO channels exist in files of this version.
    bool HasOtherChannels() const { return Version > 2.0f; }

    // ---- files
    bool OpenForWrite(const std::string& path);
    bool OpenForRead(const std::string& path);
    void CloseFile();

    // The header (file-information block and channel heads) as it goes into a file.
    std::vector<std::uint8_t> HeaderImage() const;
    // Writes the header to a stream in one write.
    bool WriteHeader(TBinaryFile& stream) const;
    // The version rule and the count copies, header and block sizes of a new data file.
    void PrepareFileHeader();
    // The moment the subject's recording began, into StartDate and StartTime
    // (whole seconds) and into the open data file's header.
    bool StampStart(double dateTime);
    // Applies the version rule, stamps the count copies and writes the header to DataFile.
    bool WriteFileHeader();
    // Reads and validates a header; on any fault nothing of this record changes.
    TResult ReadHeader(TBinaryFile& stream, std::int32_t frequencyBase);
    TResult ReadFileHeader(std::int32_t frequencyBase);

    void UpdateHeaderSize();
    void UpdateFileSize();
    void UpdateBlockSize();
    void UpdateDuration(std::int64_t leadingBytes);
    std::int32_t GetDuration(std::int64_t leadingBytes);
    std::int64_t HeaderBytes() const;
    // Byte offset of a block in the data file.
    std::int64_t BlockOffset(std::int64_t block) const;

    void AllocateBlockBuffers();
    // Reads the block at the current position into the buffers from their start.
    bool ReadBlock();
    // Reads the whole blocks covering `seconds` seconds from the block holding
    // `second`; block i lands at sample position Rate x (position + i x BlockSeconds).
    // Returns the blocks read: fewer at the end of the data or when a buffer is too small.
    // A run of blocks is read with one seek and large reads, not block by block.
    std::int64_t ReadBlocksAt(std::int64_t second, std::int64_t seconds, std::int64_t position);
    std::int64_t ReadBlocks(std::int64_t second, std::int64_t seconds) { return ReadBlocksAt(second, seconds, 0); }
    // Appends one block from the channel histories and flushes it; false when
    // it could not be written whole (full disk, closed file).
    bool WriteBlock();

private:
    TResult ReadHeaderChecked(TBinaryFile& stream, std::int32_t frequencyBase, bool keepStoredCounts);
    bool ReadBlockInto(std::int64_t block, std::int64_t position);
    // Whether block `block` may be read to buffer second `position`.
    bool BlockFits(std::int64_t block, std::int64_t position) const;
    // Copies one block image into the buffers at buffer second `position`.
    void DecodeBlock(const std::uint8_t* block, std::int64_t position);
    std::vector<std::uint8_t> BlockScratch;
};

// Opens an original-data file for reading: configuration, header, block
// arithmetic and duration, each validated. On failure the records are untouched.
TResult OpenRecording(const std::string& path, TRecordingConfig& config, TFileConfig& file);

// Creates an original-data file: configuration and header, flushed.
TResult CreateRecordingFile(const std::string& path, const TRecordingConfig& config, TFileConfig& file);

}  // namespace korvalin
