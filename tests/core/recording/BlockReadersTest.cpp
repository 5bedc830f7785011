// Block reads into buffers of every size, reads at and past the end of the
// data, absurd positions, and block writes that the disk cannot take.
#include <unistd.h>

#include <limits>

#include "RecordingFileHelpers.h"

using namespace korvalin;
using namespace korvalin::testing;

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Three 10-second blocks (EEG, EMG at 128 Hz and "Stim") and 7 bytes of a fourth.
class BlockReaders : public ::testing::Test {
protected:
    void SetUp() override {
        Path = WriteRecording(Dir, "Rat7.ODF", 3);
        TBytes bytes = ReadAll(Path);
        bytes.insert(bytes.end(), 7, 0x11);
        WriteAll(Path, bytes);
        const TResult r = OpenRecording(Path, Config, File);
        ASSERT_TRUE(r.Ok) << r.Message;
        ASSERT_EQ(File.Info.BlockCount, 3);
    }
    // Buffers of `blocks` blocks, filled with a marker.
    void SizeBuffers(std::size_t blocks) {
        for (auto& c : File.ADChannels) c.History16.assign(1280 * blocks, Marker);
        File.DOChannels[0].History.assign(10 * blocks, 0x77);
    }
    bool BlockHolds(std::size_t slot, std::int64_t block) const {
        for (int c = 0; c < 2; ++c)
            for (std::int64_t i = 0; i < 1280; ++i)
                if (File.ADChannels[c].History16[slot * 1280 + i] != TestSample(c, block * 1280 + i)) return false;
        const std::uint8_t state = (block % 2) ? kOutputOn : 0;
        for (std::size_t i = 0; i < 10; ++i)
            if (File.DOChannels[0].History[slot * 10 + i] != state) return false;
        return true;
    }
    bool SlotUntouched(std::size_t slot) const {
        for (int c = 0; c < 2; ++c)
            for (std::size_t i = 0; i < 1280; ++i)
                if (File.ADChannels[c].History16[slot * 1280 + i] != Marker) return false;
        for (std::size_t i = 0; i < 10; ++i)
            if (File.DOChannels[0].History[slot * 10 + i] != 0x77) return false;
        return true;
    }
    static constexpr std::int16_t Marker = 0x3333;
    TTempDir Dir;
    std::string Path;
    TRecordingConfig Config;
    TFileConfig File;
};

TEST_F(BlockReaders, ReadAllWholeBlocksIntoBuffersLargeEnough) {
    SizeBuffers(5);
    EXPECT_EQ(File.ReadBlocks(0, 50), 3);  // only the three whole blocks
    EXPECT_TRUE(BlockHolds(0, 0));
    EXPECT_TRUE(BlockHolds(1, 1));
    EXPECT_TRUE(BlockHolds(2, 2));
    EXPECT_TRUE(SlotUntouched(3));
    EXPECT_TRUE(SlotUntouched(4));
}

TEST_F(BlockReaders, SecondInsideABlockStartsAtItsBeginning) {
    SizeBuffers(1);
    EXPECT_EQ(File.ReadBlocks(25, 10), 1);
    EXPECT_TRUE(BlockHolds(0, 2));
}

TEST_F(BlockReaders, AtAndPastTheEndNothingIsRead) {
    SizeBuffers(1);
    for (std::int64_t second : {std::int64_t{30}, std::int64_t{31}, std::int64_t{1000}, kMax / 2, kMax}) {
        EXPECT_EQ(File.ReadBlocks(second, 10), 0) << second;
        EXPECT_TRUE(SlotUntouched(0)) << second;
    }
}

TEST_F(BlockReaders, BuffersTooSmallAreRefused) {
    // Room for one block: the second of two is refused, the first is kept.
    SizeBuffers(1);
    EXPECT_EQ(File.ReadBlocks(0, 20), 1);
    EXPECT_TRUE(BlockHolds(0, 0));

    // A block at position 1 does not fit into one block's room.
    SizeBuffers(1);
    EXPECT_EQ(File.ReadBlocksAt(0, 10, 1), 0);
    EXPECT_TRUE(SlotUntouched(0));

    // One channel's buffer a sample short: nothing of the block is read.
    SizeBuffers(1);
    File.ADChannels[1].History16.resize(1279);
    EXPECT_EQ(File.ReadBlocks(0, 10), 0);
    for (std::size_t i = 0; i < 1280; ++i) ASSERT_EQ(File.ADChannels[0].History16[i], Marker);

    // The output's buffer too short.
    SizeBuffers(1);
    File.DOChannels[0].History.resize(9);
    EXPECT_EQ(File.ReadBlocks(0, 10), 0);

    // No buffers at all.
    for (auto& c : File.ADChannels) c.History16.clear();
    File.DOChannels[0].History.clear();
    EXPECT_EQ(File.ReadBlocks(0, 10), 0);
}

TEST_F(BlockReaders, AbsurdArgumentsReadNothing) {
    SizeBuffers(2);
    struct TCase {
        std::int64_t Second, Seconds, Position;
    };
    const TCase cases[] = {
        {-10, 10, 0}, {0, -10, 0}, {0, 10, -1}, {0, 10, kMax}, {0, 10, kMax / 128},
        {0, 10, kMax / 1280}, {kMax, kMax, kMax}, {0, 9, 0},  // less than one block
    };
    for (const auto& c : cases) {
        EXPECT_EQ(File.ReadBlocksAt(c.Second, c.Seconds, c.Position), 0)
            << c.Second << " " << c.Seconds << " " << c.Position;
        EXPECT_TRUE(SlotUntouched(0));
        EXPECT_TRUE(SlotUntouched(1));
    }
    // A huge span is cut at the end of the data and at the end of the buffers.
    EXPECT_EQ(File.ReadBlocksAt(0, kMax, 0), 2);
    EXPECT_TRUE(BlockHolds(0, 0));
    EXPECT_TRUE(BlockHolds(1, 1));
}

TEST_F(BlockReaders, SequentialReadsFollowTheFile) {
    File.AllocateBlockBuffers();
    ASSERT_TRUE(File.DataFile.Seek(File.BlockOffset(1)));
    ASSERT_TRUE(File.ReadBlock());
    EXPECT_TRUE(BlockHolds(0, 1));
    ASSERT_TRUE(File.ReadBlock());
    EXPECT_TRUE(BlockHolds(0, 2));
    EXPECT_FALSE(File.ReadBlock());  // only the 7 bytes of the fourth block are left
}

// -------------------------------------------------------- full disk

TEST(BlockWriter, FullDiskIsReported) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is not available";
    // A 10-second block of two 128 Hz channels (5130 bytes) and a block of
    // 4 bytes (one 1-Hz float channel) that fits in the stream's buffer: both
    // must fail, the second when the block is flushed.
    for (bool small : {false, true}) {
        TFileConfig f = MakeSubject(!small, small ? 1 : 10);
        if (small) {
            f.SetADNumber(1);
            SetChannelType(f.ADChannels[0], ctTMP);
            f.ADChannels[0].History.assign(60, 36.5f);
        } else {
            FillHistories(f, 0);
        }
        f.UpdateHeaderSize();
        f.UpdateBlockSize();
        ASSERT_EQ(f.Info.BlockBytes, small ? 4 : 5130);
        ASSERT_TRUE(f.OpenForWrite("/dev/full"));
        EXPECT_FALSE(f.WriteBlock()) << (small ? "small block" : "large block");
        f.CloseFile();
    }
}

TEST(BlockWriter, ClosedFileIsReported) {
    TFileConfig f = MakeSubject(false, 10);
    FillHistories(f, 0);
    f.UpdateBlockSize();
    EXPECT_FALSE(f.WriteBlock());
}

TEST(BlockWriter, HistoriesShorterThanABlockAreRefused) {
    TTempDir dir;
    TFileConfig f = MakeSubject(false, 10);
    FillHistories(f, 0);
    f.UpdateBlockSize();
    f.ADChannels[1].History16.resize(1000);
    ASSERT_TRUE(f.OpenForWrite(dir.Path("x.ODF")));
    EXPECT_FALSE(f.WriteBlock());
    f.CloseFile();
    EXPECT_EQ(ReadAll(dir.Path("x.ODF")).size(), 0u);
}

}  // namespace
