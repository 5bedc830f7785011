// Configuration, original-data and event files against the golden files made
// by tests/fixtures/recording/make_fixtures.py: block arithmetic, version
// rules, block reads, byte-identical writing and round trips.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "recording/ConfigurationFile.h"
#include "recording/FileConfig.h"
#include "recording/RecordingConfig.h"
#include "recording/StimulationData.h"

using namespace korvalin;

namespace {

using TBytes = std::vector<std::uint8_t>;

// Joins the fixtures root with the recording subfolder, so "recording_v22.ODF" becomes
// <root>/recording/recording_v22.ODF.
std::string FixturePath(const std::string& name) { return std::string(KORVALIN_FIXTURES) + "/recording/" + name; }

TBytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The braced argument is the end-of-stream iterator, so the whole file is read. A file that
    // cannot be opened gives an empty vector, and the comparisons against it then fail rather than
    // throw.
    return TBytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const TBytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    // The file is opened without append, so anything already at the path is truncated and replaced
    // by exactly these bytes.
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Each instance makes its own temporary directory and removes it with its contents on destruction,
// so tests never see each other's files.
class TScratch {
public:
    TScratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvalin-golden-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX inside the buffer it is given, so pattern then holds the
        // created name. If it fails, Dir stays empty and the destructor removes nothing.
        if (mkdtemp(pattern.data())) Dir = pattern;
    }
    ~TScratch() {
        // The error_code overload keeps remove_all from throwing inside a destructor.
        std::error_code ec;
        if (!Dir.empty()) std::filesystem::remove_all(Dir, ec);
    }
    std::string Path(const std::string& name) const { return Dir + "/" + name; }

private:
    std::string Dir;
};

// The contents of the golden data blocks (the rules of make_fixtures.py).
std::int16_t Sample(int block, int channel, int index) {
    // Block 1, channel 1, index 5 gives 10000 + 2000 + 5 - 15000 = -2995. For blocks 0 to 3 the
    // values span -15000 to 18279, so the int16 cast never wraps.
    return static_cast<std::int16_t>(block * 10000 + channel * 2000 + index - 15000);
}
// The result is 10 where 3·block + second is a multiple of 4, and 0 otherwise. For example block
// 2, second 2 gives 8, so the state is 10.
std::uint8_t StimState(int block, int second) { return (3 * block + second) % 4 == 0 ? 10 : 0; }
// The value is one above the block number, so block 0 stores 1 and a zeroed score byte cannot pass
// for block 0.
std::uint8_t ScoreByteOf(int block) { return static_cast<std::uint8_t>(block + 1); }

constexpr int kRate = 128;
constexpr int kBlockSeconds = 10;
constexpr int kPerBlock = kRate * kBlockSeconds;  // 1280

// Analog samples of `blocks` blocks starting with `firstBlock`, found in the
// buffers from sample position Rate x `atSecond`.
void ExpectSamples(const TFileConfig& f, int firstBlock, int blocks, int atSecond) {
    for (int c = 0; c < 2; ++c) {
        const auto& h = f.ADChannels[c].History16;
        for (int b = 0; b < blocks; ++b)
            for (int i = 0; i < kPerBlock; ++i) {
                // Sample position of sample i of the b-th block. For example atSecond 5, b 1, i 0
                // gives 640 + 1280 = 1920.
                const std::size_t at = static_cast<std::size_t>(kRate * atSecond + b * kPerBlock + i);
                // This check comes before the indexing so that a short buffer fails the test
                // instead of reading out of range. An ASSERT leaves only this helper.
                ASSERT_LT(at, h.size());
                ASSERT_EQ(h[at], Sample(firstBlock + b, c, i)) << "channel " << c << " block " << firstBlock + b << " sample " << i;
            }
    }
}

void SizeBuffers(TFileConfig& f, int seconds, std::int16_t fill = 0x7777) {
    // The fills 0x7777 and 0xEE mark slots that a read must leave alone. 0x7777 (30583) lies above
    // every Sample value used here.
    for (auto& c : f.ADChannels) c.History16.assign(static_cast<std::size_t>(c.Rate * seconds), fill);
    for (auto& d : f.DOChannels) d.History.assign(static_cast<std::size_t>(d.Rate * seconds), 0xEE);
}

// The recording set-up the golden original-data files were made with.
TRecordingConfig GoldenConfig() {
    TRecordingConfig c;
    c.SubjectCount = 1;
    c.LengthMinutes = 1;
    c.SaveSegSeconds = 10;
    c.SaveSegCount = 6;
    c.UsedADChannels = 2;
    // Together with the 2 used channels this makes the 64 in total; the two-subject configuration
    // likewise shows 4 used and 60 free.
    c.FreeADChannels = 62;
    return c;
}

void GoldenSubject(TFileConfig& f, const char* fileName, const char* subjectName) {
    f.Info.FileName = fileName;
    f.Info.SubjectName = subjectName;
    f.Info.Treatment = "Saline";
    f.Info.StartDate = 45366.0;  // 15 March 2024
    f.Info.StartTime = 0.375;    // 09:00
    f.Info.LightOnTime = 0.25;   // 06:00
    f.Info.LightOffTime = 0.75;  // 18:00
    // 32400 s is 9 hours, the same moment as StartTime 0.375 of a day (0.375 × 86400).
    f.Info.StartSecond = 32400;
    for (int c = 0; c < 2; ++c) {
        f.ADChannels[c].ChannelNumber = 1;
        f.ADChannels[c].ADPort = c;
        // Both channels carry 1280 samples per block, 128 Hz over 10 s, the figure the block-size
        // cases use.
        f.ADChannels[c].SamplesPerBlock = kPerBlock;
    }
}

void AddStim(TFileConfig& f) {
    // The subject gets one digital output sampled once a second with a 60-second history. It adds
    // 10 state bytes per block, and with the score-byte flag one more, so a block is 5131 bytes.
    f.SetDONumber(1);
    auto& d = f.DOChannels[0];
    d.Name = "Stim";
    d.SetRate(1);
    d.BlockSeconds = kBlockSeconds;
    d.SetHistoryLength(60);
    d.SamplesPerBlock = kBlockSeconds;
    f.Info.ScoreByteFlag = 1;
    f.Info.StimulationFlag = 1;
}

// Fills the 60-second histories so that block b is what a WriteBlock must take
// from them; everything it must not take holds other values.
void FillHistories(TFileConfig& f, int b) {
    for (int c = 0; c < 2; ++c) {
        auto& h = f.ADChannels[c].History16;
        h.assign(kRate * 60, 0);
        // A falling ramp from 30000 down to 22321 sits above every Sample value. If the writer
        // took the wrong slots, the written block would differ from the golden one.
        for (std::size_t j = 0; j < h.size(); ++j) h[j] = static_cast<std::int16_t>(30000 - static_cast<int>(j));
        // Block b fills the last 1280 slots, from 6400 to 7679, and these are the samples
        // WriteBlock has to write.
        for (int i = 0; i < kPerBlock; ++i) h[kRate * 60 - kPerBlock + i] = Sample(b, c, i);
    }
    for (auto& d : f.DOChannels) {
        d.History.assign(60, 77);
        // The ten states go to seconds 49 to 58, with 77 before them and 99 in slot 59. The
        // byte-identical comparisons therefore require WriteBlock to take exactly slots 49 to 58.
        for (int s = 0; s < kBlockSeconds; ++s) d.History[49 + s] = StimState(b, s);
        d.History[59] = 99;
    }
    f.ScoreByte = ScoreByteOf(b);
}

// The file is created, one block is written per FillHistories call, and the file is closed. It is
// then cut to the golden length, so 3 blocks become the 2.5 of the plain fixture and 4 become the
// 3.5 of the stimulation one.
std::string WriteRecording(const TScratch& dir, TFileConfig& f, int blocks, std::uintmax_t cutTo) {
    const std::string path = dir.Path("written.ODF");
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a void function and this
    // one returns the path.
    EXPECT_TRUE(CreateRecordingFile(path, GoldenConfig(), f).Ok);
    for (int b = 0; b < blocks; ++b) {
        FillHistories(f, b);
        EXPECT_TRUE(f.WriteBlock()) << "block " << b;
    }
    f.CloseFile();
    std::filesystem::resize_file(path, cutTo);  // the last block was cut short
    return path;
}

}  // namespace

// ------------------------------------------------------- block arithmetic

TEST(GoldenRecordingFiles, HeaderAndBlockSizes) {
    struct TCase {
        const char* What;
        std::function<void(TFileConfig&)> Set;
        std::int32_t HeaderSize;
        std::int64_t BlockBytes;
    };
    // 5120 is 2 channels × 1280 samples × 2 bytes. Stim adds 128 header bytes and 10 + 1 block
    // bytes. The score and extra byte together still add only 1. Blocks of 30 s triple the block
    // to 15360.
    const TCase cases[] = {
        {"EEG + EMG at 128 Hz, 10-s blocks", [](TFileConfig&) {}, 2520, 5120},
        {"with Stim and the score byte", [](TFileConfig& f) { AddStim(f); }, 2648, 5131},
        {"score and extra byte count once",
         [](TFileConfig& f) { f.Info.ScoreByteFlag = f.Info.ExtraByteFlag = 1; }, 2520, 5121},
        {"extra byte alone", [](TFileConfig& f) { f.Info.ExtraByteFlag = 1; }, 2520, 5121},
        {"a temperature channel adds 10 floats",
         [](TFileConfig& f) {
             // The temperature channel adds one 512-byte channel head (3032 − 2520) and 40 block
             // bytes, ten 4-byte floats.
             f.SetADNumber(3);
             SetChannelType(f.ADChannels[2], ctTMP);
         },
         3032, 5160},
        {"analog output at 4 Hz and digital input at 4 Hz",
         [](TFileConfig& f) {
             // Together the analog output and digital input add 400 header bytes and 120 block
             // bytes.
             f.SetDANumber(1);
             f.DAChannels[0].Rate = 4;
             f.SetDINumber(1);
         },
         2920, 5240},
        {"30-s blocks", [](TFileConfig& f) { f.Info.BlockSeconds = 30; }, 2520, 15360},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.What);
        TFileConfig f;
        // The version is set first because the version rules decide which channel kinds and
        // trailing bytes are counted in the sizes.
        f.SetVersion(2.2f);
        k.Set(f);
        f.UpdateHeaderSize();
        f.UpdateBlockSize();
        EXPECT_EQ(f.Info.HeaderSize, k.HeaderSize);
        EXPECT_EQ(f.Info.BlockBytes, k.BlockBytes);
        // ChannelCount has to follow the four per-kind counts after each recomputation.
        EXPECT_EQ(f.Info.ChannelCount, f.Info.ADCount + f.Info.DACount + f.Info.DICount + f.Info.DOCount);
    }
}

TEST(GoldenRecordingFiles, DurationFromTheFileLength) {
    struct TCase {
        std::int64_t FileSize, BlockBytes;
        std::int32_t BlockSeconds;
        std::int64_t Blocks;
        std::int32_t Days, Hours, Minutes, Seconds;
    };
    // The leading bytes are the 1224 bytes of the recording configuration plus the 2520-byte
    // subject header, 3744 in total. Only what follows them counts as data.
    const std::int64_t lead = 1224 + 2520;
    // Worked cases. 12800 / 5120 gives 2 whole blocks, 20 s. 90061 s is 86400 + 3600 + 60 + 1.
    // 3000000000 / 5120 gives 585937 blocks, 5859370 s, which is 67 d 19 h 36 min 10 s and needs
    // 64-bit sizes. With a block size of 0 or a file shorter than its header, the count is 0.
    const TCase cases[] = {
        {lead + 5120 * 5 / 2, 5120, 10, 2, 0, 0, 0, 20},            // 2.5 blocks: the partial one is not counted
        {lead + 90061 * 100 + 99, 100, 1, 90061, 1, 1, 1, 1},      // 1 d 1 h 1 min 1 s
        {lead + 3000000000LL, 5120, 10, 585937, 67, 19, 36, 10},    // beyond 2 GB
        {lead + 5000, 0, 10, 0, 0, 0, 0, 0},                        // no block size
        {1224 + 100, 5120, 10, 0, 0, 0, 0, 0},                      // shorter than the header
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.FileSize);
        TFileConfig f;
        f.Info.FileSize = k.FileSize;
        f.Info.HeaderSize = 2520;
        f.Info.BlockBytes = k.BlockBytes;
        f.Info.BlockSeconds = k.BlockSeconds;
        // The argument becomes LeadingBytes. The data bytes may come out negative (1324 − 3744)
        // while the block count stays 0.
        f.UpdateDuration(1224);
        EXPECT_EQ(f.Info.LeadingBytes, 1224);
        EXPECT_EQ(f.Info.DataBytes, k.FileSize - lead);
        EXPECT_EQ(f.Info.BlockCount, k.Blocks);
        EXPECT_EQ(f.Info.Days, k.Days);
        EXPECT_EQ(f.Info.Hours, k.Hours);
        EXPECT_EQ(f.Info.Minutes, k.Minutes);
        EXPECT_EQ(f.Info.Seconds, k.Seconds);
    }
}

// ------------------------------------------------------ golden recordings

TEST(GoldenRecordingFiles, ReadsTheVersion22Recording) {
    TRecordingConfig config;
    TFileConfig f;
    ASSERT_TRUE(OpenRecording(FixturePath("recording_v22.ODF"), config, f).Ok);
    EXPECT_FLOAT_EQ(config.Version, 2.2f);
    EXPECT_EQ(config.SaveSegSeconds, 10);
    EXPECT_EQ(config.SaveSegCount, 6);
    EXPECT_EQ(f.Info.FileName.Str(), "Rat01");
    EXPECT_EQ(f.Info.SubjectName.Str(), "Rat 01");
    EXPECT_EQ(f.Info.Treatment.Str(), "Saline");
    // Exact equality holds because 0.375, 0.25 and 0.75 are exact binary fractions.
    EXPECT_EQ(f.Info.StartDate, 45366.0);
    EXPECT_EQ(f.Info.StartTime, 0.375);
    EXPECT_EQ(f.Info.LightOnTime, 0.25);
    EXPECT_EQ(f.Info.LightOffTime, 0.75);
    EXPECT_EQ(f.Info.ADCount, 2);
    EXPECT_EQ(f.Info.DOCount, 0);
    ASSERT_EQ(f.ADChannels.size(), 2u);
    for (int c = 0; c < 2; ++c) {
        // The types are compared as the integers 0 and 1, the EEG and EMG defaults.
        EXPECT_EQ(f.ADChannels[c].ChannelType, c);
        EXPECT_EQ(f.ADChannels[c].Name.Str(), c == 0 ? "EEG" : "EMG");
        EXPECT_EQ(f.ADChannels[c].Rate, 128);
        EXPECT_EQ(f.ADChannels[c].ADPort, c);
    }
    ASSERT_EQ(f.Channels.size(), 2u);
    // Channels lists the selected channels as a kind and an index into that kind's channel list.
    EXPECT_EQ(f.Channels[1].Kind, ckAD);
    EXPECT_EQ(f.Channels[1].Index, 1);
    EXPECT_EQ(f.Info.SelectedChannelCount, 2);
    EXPECT_EQ(f.Info.HeaderSize, 2520);
    EXPECT_EQ(f.Info.BlockBytes, 5120);
    // 12800 data bytes are 2.5 blocks of 5120. Only whole blocks count towards BlockCount and the
    // 20 seconds.
    EXPECT_EQ(f.Info.FileSize, 1224 + 2520 + 12800);
    EXPECT_EQ(f.Info.BlockCount, 2);  // 2.5 blocks in the file
    EXPECT_EQ(f.Info.Seconds, 20);
    EXPECT_EQ(f.Info.Minutes, 0);

    SizeBuffers(f, 30);
    EXPECT_EQ(f.ReadBlocks(0, 30), 2);  // the cut block is not read
    ExpectSamples(f, 0, 2, 0);
    // Slot 2560, at second 20, keeps the fill, which proves the partial block wrote nothing.
    EXPECT_EQ(f.ADChannels[0].History16[kRate * 20], 0x7777);
    // Second 25 lies in block 2, which covers seconds 20 to 29 and is the cut block, so nothing is
    // read.
    EXPECT_EQ(f.ReadBlocksAt(25, 10, 0), 0);  // second 25 lies in the cut block
}

TEST(GoldenRecordingFiles, ReadsTheStimulationRecording) {
    TRecordingConfig config;
    TFileConfig f;
    ASSERT_TRUE(OpenRecording(FixturePath("recording_v22_stim.ODF"), config, f).Ok);
    EXPECT_EQ(f.Info.DOCount, 1);
    ASSERT_EQ(f.DOChannels.size(), 1u);
    EXPECT_EQ(f.DOChannels[0].Name.Str(), "Stim");
    EXPECT_EQ(f.DOChannels[0].Rate, 1);
    EXPECT_EQ(f.DOChannels[0].HistoryLength, 60);
    EXPECT_EQ(f.DOChannels[0].SamplesPerBlock, 10);
    EXPECT_EQ(f.Info.ScoreByteFlag, 1);
    EXPECT_EQ(f.Info.StimulationFlag, 1);
    EXPECT_EQ(f.Info.HeaderSize, 2648);
    EXPECT_EQ(f.Info.BlockBytes, 5131);
    EXPECT_EQ(f.Info.BlockCount, 3);  // 3.5 blocks in the file
    EXPECT_EQ(f.Info.Seconds, 30);
    ASSERT_EQ(f.Channels.size(), 3u);
    EXPECT_EQ(f.Channels[2].Kind, ckDO);
    EXPECT_EQ(f.Channels[2].Index, 0);

    // Second 25 of 10-s blocks: reading starts at the beginning of block 2 (second 20).
    f.AllocateBlockBuffers();
    // The start block is the start second divided by the block length, rounded down: 25 / 10 gives
    // block 2. It lands at the beginning of the buffers.
    EXPECT_EQ(f.ReadBlocksAt(25, 10, 0), 1);
    ExpectSamples(f, 2, 1, 0);
    for (int s = 0; s < 10; ++s) EXPECT_EQ(f.DOChannels[0].History[s], StimState(2, s)) << s;
    EXPECT_EQ(f.ScoreByte, ScoreByteOf(2));

    // Blocks 1 and 2 placed from second 5 on; the score byte is the last block's.
    SizeBuffers(f, 25);
    f.ScoreByte = 0;
    // From second 10, two blocks are placed at sample 640 (5 × 128) and run to 3200, exactly
    // filling the 25-second buffer.
    EXPECT_EQ(f.ReadBlocksAt(10, 20, 5), 2);
    ExpectSamples(f, 1, 2, 5);
    // Sample 639, just before the start position, keeps the fill.
    EXPECT_EQ(f.ADChannels[1].History16[kRate * 5 - 1], 0x7777);
    for (int b = 1; b <= 2; ++b)
        for (int s = 0; s < 10; ++s) EXPECT_EQ(f.DOChannels[0].History[5 + (b - 1) * 10 + s], StimState(b, s));
    // Digital slot 4, just before the five-second offset, keeps its 0xEE fill.
    EXPECT_EQ(f.DOChannels[0].History[4], 0xEE);
    EXPECT_EQ(f.ScoreByte, ScoreByteOf(2));

    // A buffer too small for the next block stops the read there.
    SizeBuffers(f, 15);
    // A 15-second buffer holds 1920 samples. Block 0 fits, but block 1 would need 2560, so one
    // block is reported.
    EXPECT_EQ(f.ReadBlocks(0, 30), 1);
}

TEST(GoldenRecordingFiles, ReadsTheVersion19Recording) {
    TRecordingConfig config;
    TFileConfig f;
    ASSERT_TRUE(OpenRecording(FixturePath("recording_v19.ODF"), config, f).Ok);
    EXPECT_FLOAT_EQ(config.Version, 1.9f);
    EXPECT_FLOAT_EQ(f.Version, 1.9f);
    // Stored as 1, 2, 3 but taken as 0: no heads or block parts for them.
    EXPECT_EQ(f.Info.DACount, 0);
    EXPECT_EQ(f.Info.DICount, 0);
    EXPECT_EQ(f.Info.DOCount, 0);
    EXPECT_TRUE(f.DAChannels.empty() && f.DIChannels.empty() && f.DOChannels.empty());
    EXPECT_EQ(f.Info.DACount2, 1);  // the stored counts are kept in the copies
    EXPECT_EQ(f.Info.DICount2, 2);
    EXPECT_EQ(f.Info.DOCount2, 3);
    // Only the two analog channels count.
    EXPECT_EQ(f.ChannelCountAll, 2);
    EXPECT_EQ(f.Info.ScoreByteFlag, 1);  // every block of a version below 2.0 ends with one
    // Stale stored sizes are recomputed; the block length is the save segment's.
    EXPECT_EQ(f.Info.BlockSeconds, 10);
    EXPECT_EQ(f.Info.HeaderSize, 2520);
    // 5120 sample bytes plus the forced score byte.
    EXPECT_EQ(f.Info.BlockBytes, 5121);
    // The file holds exactly 3 whole blocks: 15363 data bytes after 3744.
    EXPECT_EQ(f.Info.FileSize, 1224 + 2520 + 3 * 5121);
    EXPECT_EQ(f.Info.BlockCount, 3);
    EXPECT_EQ(f.Info.Days, 0);
    EXPECT_EQ(f.Info.Hours, 0);
    EXPECT_EQ(f.Info.Seconds, 30);

    SizeBuffers(f, 10);
    // The 10-second buffers hold one block, so only block 2 (seconds 20 to 29) is read.
    EXPECT_EQ(f.ReadBlocksAt(25, 10, 0), 1);
    ExpectSamples(f, 2, 1, 0);
    EXPECT_EQ(f.ScoreByte, ScoreByteOf(2));
    SizeBuffers(f, 30);
    EXPECT_EQ(f.ReadBlocks(0, 30), 3);
    ExpectSamples(f, 0, 3, 0);
    EXPECT_EQ(f.ScoreByte, ScoreByteOf(2));
    f.ReadBlocks(10, 10);
    // Reading from second 10 starts in block 1, so the score byte becomes 2.
    EXPECT_EQ(f.ScoreByte, ScoreByteOf(1));
}

TEST(GoldenRecordingFiles, VersionRulesOfTheReaders) {
    // The stimulation recording with its score-byte flag cleared, under several versions.
    TBytes golden = ReadAll(FixturePath("recording_v22_stim.ODF"));
    // The header ends at 1224 + 2648 = 3872. After it come 3 full blocks of 5131 bytes and 2565
    // bytes of a cut fourth block.
    ASSERT_EQ(golden.size(), 21830u);
    // Offset 587 of the subject header holds the score-byte flag; clearing it lets the version
    // decide whether a score byte exists.
    golden[1224 + 587] = 0;
    struct TCase {
        float Version;
        std::int32_t DOCount;
        std::uint8_t ScoreByteFlag;
        std::int32_t HeaderSize;
        std::int64_t BlockBytes, Blocks;
    };
    // Below 2.0 the digital output is dropped and the score byte is forced: 18086 / 5121 gives 3.
    // At 2.0 the output is still dropped but the flag is obeyed. From 2.1 the output counts: 17958
    // / 5130 gives 3.
    const TCase cases[] = {
        {1.9f, 0, 1, 2520, 5121, 3},  // (21830 - 3744) / 5121
        {2.0f, 0, 0, 2520, 5120, 3},
        {2.1f, 1, 0, 2648, 5130, 3},  // (21830 - 3872) / 5130
        {2.2f, 1, 0, 2648, 5130, 3},
    };
    TScratch dir;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Version);
        TBytes bytes = golden;
        const auto bits = std::bit_cast<std::uint32_t>(k.Version);
        // Both the first and the second group of four bytes get the float's bit pattern, low byte
        // first.
        for (std::size_t i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(bits >> (8 * (i % 4)));
        const std::string path = dir.Path("version.ODF");
        WriteAll(path, bytes);
        TRecordingConfig config;
        TFileConfig f;
        ASSERT_TRUE(OpenRecording(path, config, f).Ok);
        EXPECT_EQ(f.Info.DOCount, k.DOCount);
        EXPECT_EQ(f.DOChannels.size(), static_cast<std::size_t>(k.DOCount));
        EXPECT_EQ(f.Info.ScoreByteFlag, k.ScoreByteFlag);
        EXPECT_EQ(f.Info.HeaderSize, k.HeaderSize);
        EXPECT_EQ(f.Info.BlockBytes, k.BlockBytes);
        EXPECT_EQ(f.Info.BlockCount, k.Blocks);
    }
}

// ---------------------------------------------------------------- writing

TEST(GoldenRecordingFiles, WritingReproducesTheVersion22Recording) {
    TScratch dir;
    TFileConfig f;
    GoldenSubject(f, "Rat01", "Rat 01");
    const TBytes golden = ReadAll(FixturePath("recording_v22.ODF"));
    // Three blocks are written and cut to the fixture's length, leaving half of block 2 as in the
    // golden file.
    const std::string path = WriteRecording(dir, f, 3, golden.size());
    EXPECT_EQ(ReadAll(path), golden);
}

TEST(GoldenRecordingFiles, WritingReproducesTheStimulationRecording) {
    TScratch dir;
    TFileConfig f;
    GoldenSubject(f, "Rat02", "Rat 02");
    AddStim(f);
    const TBytes golden = ReadAll(FixturePath("recording_v22_stim.ODF"));
    // Four blocks are written, and the cut leaves 2565 bytes of block 3.
    const std::string path = WriteRecording(dir, f, 4, golden.size());
    EXPECT_EQ(ReadAll(path), golden);
}

// ------------------------------------------------------ configuration files

// Every subject header is written with the fields derived from its channels:
// HeaderSize, ChannelCount, ADCount2 and SelectedChannelCount.
TBytes WithDerivedFields(TBytes cfg) {
    for (std::size_t s = 0; s < 2; ++s) {
        // Subject headers start after the 1224-byte recording configuration and are 2520 bytes
        // each.
        const std::size_t base = 1224 + s * 2520;
        // Each value is written as 4 little-endian bytes at its offset in the header. The
        // command-made fixture lacks these values, and a save fills them in.
        for (auto [offset, value] : {std::pair<std::size_t, std::uint32_t>{460, 2520}, {592, 2}, {596, 2}, {624, 2}})
            for (std::size_t i = 0; i < 4; ++i) cfg[base + offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return cfg;
}

TEST(GoldenRecordingFiles, ConfigurationRoundTripKeepsEveryByte) {
    TScratch dir;
    TRecordingConfig config;
    std::vector<TFileConfig> subjects;
    ASSERT_TRUE(LoadConfiguration(FixturePath("new_config_2_subjects.cfg"), config, subjects).Ok);
    EXPECT_EQ(config.SubjectCount, 2);
    EXPECT_EQ(config.UsedADChannels, 4);
    EXPECT_EQ(config.FreeADChannels, 60);
    ASSERT_EQ(subjects.size(), 2u);
    EXPECT_EQ(subjects[1].Info.FileName.Str(), "Subject2");
    EXPECT_EQ(subjects[1].Info.SubjectName.Str(), "Subject2");
    // Port 3 is the last of the four analog ports in use.
    EXPECT_EQ(subjects[1].ADChannels[1].ADPort, 3);
    EXPECT_EQ(subjects[1].ADChannels[1].ChannelNumber, 1);
    ASSERT_TRUE(SaveConfiguration(dir.Path("once.cfg"), config, subjects).Ok);
    const TBytes once = ReadAll(dir.Path("once.cfg"));
    // The first save differs from the fixture only in the derived fields.
    EXPECT_EQ(once, WithDerivedFields(ReadAll(FixturePath("new_config_2_subjects.cfg"))));

    // From then on a load and a save change nothing.
    ASSERT_TRUE(LoadConfiguration(dir.Path("once.cfg"), config, subjects).Ok);
    ASSERT_TRUE(SaveConfiguration(dir.Path("twice.cfg"), config, subjects).Ok);
    // A reload and second save reproduce the first save exactly, so the derived fields are stable.
    EXPECT_EQ(ReadAll(dir.Path("twice.cfg")), once);
}

TEST(GoldenRecordingFiles, ConfigurationRoundTripKeepsReservedBytes) {
    TBytes bytes = WithDerivedFields(ReadAll(FixturePath("new_config_2_subjects.cfg")));
    // 6264 bytes: the recording configuration plus two subject headers.
    ASSERT_EQ(bytes.size(), 1224u + 2 * 2520u);
    std::uint8_t next = 1;
    auto fill = [&](std::size_t from, std::size_t to) {  // [from, to)
        // Each byte is the previous one × 5 + 3, modulo 256 (8, 43, 218, 69, ...). Bytes that were
        // shifted, zeroed or rewritten would then no longer match.
        for (std::size_t i = from; i < to; ++i) bytes[i] = next = static_cast<std::uint8_t>(next * 5 + 3);
    };
    // Reserved ranges of the recording configuration.
    using TRanges = std::initializer_list<std::pair<std::size_t, std::size_t>>;
    // Only the gaps between known fields of the first 1224 bytes are filled; the fields themselves
    // keep their values.
    for (auto [a, b] : TRanges{{8, 12}, {13, 288}, {296, 328}, {352, 360}, {376, 424}, {440, 444}, {448, 1224}})
        fill(a, b);
    for (std::size_t s = 0; s < 2; ++s) {
        const std::size_t base = 1224 + s * 2520;
        // "SubjectN" is 8 characters; with its terminator the name ends at offset 9.
        fill(base + 9, base + 256);  // after "SubjectN" and its terminator
        for (auto [a, b] : TRanges{{416, 420}, {424, 440}, {476, 488}, {508, 528}, {540, 544}, {548, 585},
                            {589, 590}, {591, 592}, {612, 616}, {620, 624}, {628, 680}, {692, 696}, {704, 716},
                            {728, 756}})
            fill(base + a, base + b);
        // There are 23 records of 32 bytes from offset 760. Each has 28 filled bytes, and the last
        // 4 keep their values. The records end at 1496, where the channel heads begin.
        for (std::size_t k = 0; k < 23; ++k) fill(base + 760 + 32 * k, base + 788 + 32 * k);
        for (std::size_t c = 0; c < 2; ++c) {
            // The two channel heads of 512 bytes each run from 1496 to 2520, the end of the
            // subject header.
            const std::size_t head = base + 1496 + 512 * c;
            for (auto [a, b] : TRanges{{84, 88}, {96, 99}, {101, 104}, {106, 107}, {110, 111}, {152, 176},
                                {212, 240}, {256, 340}, {344, 512}})
                fill(head + a, head + b);
        }
    }
    TScratch dir;
    WriteAll(dir.Path("patterned.cfg"), bytes);
    TRecordingConfig config;
    std::vector<TFileConfig> subjects;
    ASSERT_TRUE(LoadConfiguration(dir.Path("patterned.cfg"), config, subjects).Ok);
    ASSERT_TRUE(SaveConfiguration(dir.Path("copy.cfg"), config, subjects).Ok);
    // Every patterned byte must come back unchanged through LoadConfiguration and
    // SaveConfiguration.
    EXPECT_EQ(ReadAll(dir.Path("copy.cfg")), bytes);
}

TEST(GoldenRecordingFiles, NewConfigCommandWritesTheGoldenConfiguration) {
    TScratch dir;
    const std::string out = dir.Path("new.cfg");
    // The output path is single-quoted so that the shell passes it as one word.
    const std::string command = std::string(KORVALIN_CLI) + " new-config --subjects 2 '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // The command's file is compared unpatched: it is the fixture without the derived fields.
    EXPECT_EQ(ReadAll(out), ReadAll(FixturePath("new_config_2_subjects.cfg")));
}

// ---------------------------------------------------------------- event logs

TEST(GoldenRecordingFiles, EventLogWithFiveEvents) {
    TStimulationData d;
    ASSERT_TRUE(d.LoadEventFile(FixturePath("events_5.EVE")));
    EXPECT_EQ(d.FileOpen, 1);
    const auto& h = d.Header;
    EXPECT_EQ(h.Kind, 2);
    EXPECT_EQ(h.StimulationType, 2);
    EXPECT_EQ(h.DOMode, 2);
    EXPECT_EQ(h.ShownState, 2);
    EXPECT_EQ(h.StimulationType2, 2);
    EXPECT_EQ(h.PulseLength, 500);
    EXPECT_EQ(h.TimeOut, 30000);
    // Counted from the file size, whatever the header says (99, 98, 97).
    EXPECT_EQ(h.EventBytes, 80);
    EXPECT_EQ(h.EventCount, 5);
    EXPECT_EQ(h.OnEventCount, 3);
    EXPECT_EQ(h.EventPairs, 2);
    struct TEvent {
        std::int32_t Second, Millisecond;
        std::uint8_t State;
    };
    // Millisecond carries the whole time: 12100 is 12 s and 100 ms.
    const TEvent expected[] = {{12, 12100, 1}, {15, 15350, 0}, {40, 40000, 1}, {41, 41200, 0}, {3600, 3600700, 1}};
    ASSERT_EQ(d.Events.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(d.Events[i].Second, expected[i].Second) << i;
        EXPECT_EQ(d.Events[i].Millisecond, expected[i].Millisecond) << i;
        EXPECT_EQ(d.Events[i].State, expected[i].State) << i;
    }
}

TEST(GoldenRecordingFiles, EventLogWriterReproducesTheGoldenLog) {
    TScratch dir;
    TStimulationData d;
    auto& h = d.Header;
    h.StimulationType = h.StimulationType2 = h.ShownState = 2;
    h.DOMode = 2;
    h.PulseLength = 500;
    h.TimeOut = 30000;
    // These deliberately wrong counts are written as given. The golden file holds them, and the
    // loader recounts them.
    h.EventCount = 99;
    h.OnEventCount = 98;
    h.EventPairs = 97;
    ASSERT_TRUE(d.OpenEventFile(dir.Path("log.EVE")));
    // The header has to go out before any event, since events are appended after it.
    ASSERT_TRUE(d.WriteHeader());
    const std::int32_t events[][3] = {{12, 12100, 1}, {15, 15350, 0}, {40, 40000, 1}, {41, 41200, 0}, {3600, 3600700, 1}};
    for (const auto& e : events) {
        d.CurrentEvent.Second = e[0];
        d.CurrentEvent.Millisecond = e[1];
        d.CurrentEvent.State = static_cast<std::uint8_t>(e[2]);
        ASSERT_TRUE(d.WriteEvent());
    }
    // The close comes before the comparison, because the written bytes are compared only after it.
    d.CloseEventFile();
    EXPECT_EQ(ReadAll(dir.Path("log.EVE")), ReadAll(FixturePath("events_5.EVE")));
}

TEST(GoldenRecordingFiles, EventLogOfHeaderOnly) {
    TStimulationData d;
    ASSERT_TRUE(d.LoadEventFile(FixturePath("events_header_only.EVE")));
    EXPECT_EQ(d.Header.PulseLength, 500);
    EXPECT_EQ(d.Header.EventBytes, 0);
    EXPECT_EQ(d.Header.EventCount, 0);
    EXPECT_EQ(d.Header.OnEventCount, 0);
    EXPECT_EQ(d.Header.EventPairs, 0);
    EXPECT_TRUE(d.Events.empty());
}

TEST(GoldenRecordingFiles, EventLogShorterThanItsHeader) {
    TStimulationData d;
    // These values are preset so that a load which skipped these fields can be told apart from one
    // that zeroed them.
    d.Header.PulseLength = 4321;  // at 344: beyond the 300 bytes of the file
    d.Header.ShownState = 3;      // at 320: beyond as well
    ASSERT_TRUE(d.LoadEventFile(FixturePath("events_short.EVE")));
    // Read as far as it goes: the first 300 bytes come from the file ...
    EXPECT_EQ(d.Header.StimulationType, 2);
    EXPECT_EQ(d.Header.DOMode, 2);
    // ... the rest of the record stays as it was; no events.
    EXPECT_EQ(d.Header.PulseLength, 4321);
    EXPECT_EQ(d.Header.ShownState, 3);
    EXPECT_EQ(d.Header.EventCount, 0);
    EXPECT_EQ(d.Header.EventPairs, 0);
    EXPECT_TRUE(d.Events.empty());
}

TEST(GoldenRecordingFiles, MissingEventLogChangesNothing) {
    TScratch dir;
    TStimulationData d;
    d.Header.PulseLength = 777;
    EXPECT_FALSE(d.LoadEventFile(dir.Path("absent.EVE")));
    EXPECT_EQ(d.FileOpen, 0);
    EXPECT_EQ(d.Header.PulseLength, 777);
    // After a failed load, Events keeps the 10000 entries a new TStimulationData starts with.
    EXPECT_EQ(d.Events.size(), 10000u);
}
