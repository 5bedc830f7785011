// Recordings beyond 4 GiB: sizes, block counts and seek offsets are 64-bit.
// The file is sparse: the header and the last block are real, the blocks
// between them are a hole made with truncate, so nothing near 4 GiB is written.
#include <sys/stat.h>
#include <unistd.h>

#include "RecordingFileHelpers.h"

using namespace korvalin;
using namespace korvalin::testing;

namespace {

// EEG and EMG at 128 Hz, 16-bit, 10-second blocks, and the "Stim" output:
// 2 x 1280 x 2 + 10 = 5130 bytes a block; header 1496 + 2 x 512 + 128 = 2648.
constexpr std::int64_t kBlockBytes = 5130;
constexpr std::int64_t kHeaderEnd = 1224 + 2648;
constexpr std::int64_t kBlocks = 900000;  // 9,000,000 s = 104 d 4 h
constexpr std::int64_t kTail = 100;       // a partly written block after the last one
constexpr std::int64_t kFileSize = kHeaderEnd + kBlocks * kBlockBytes + kTail;  // 4,617,003,972

class LargeRecording : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Dir = new TTempDir;
        Path = Dir->Path("Large.ODF");
        TRecordingConfig config;
        config.SubjectCount = 1;
        config.SaveSegSeconds = 10;
        TFileConfig f = MakeSubject(true, 10);
        ASSERT_TRUE(CreateRecordingFile(Path, config, f).Ok);
        const std::int64_t last = kHeaderEnd + (kBlocks - 1) * kBlockBytes;
        ASSERT_EQ(truncate(Path.c_str(), static_cast<off_t>(last)), 0);
        ASSERT_TRUE(f.DataFile.Seek(last));
        FillHistories(f, kBlocks - 1);
        ASSERT_TRUE(f.WriteBlock());
        const std::vector<std::uint8_t> tail(kTail, 0x5a);
        ASSERT_TRUE(f.DataFile.Write(tail.data(), tail.size()));
        f.CloseFile();
    }
    static void TearDownTestSuite() {
        delete Dir;
        Dir = nullptr;
    }
    static inline TTempDir* Dir = nullptr;
    static inline std::string Path;
};

TEST_F(LargeRecording, StaysSparse) {
    struct stat st {};
    ASSERT_EQ(stat(Path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, kFileSize);
    EXPECT_LT(static_cast<std::int64_t>(st.st_blocks) * 512, 1 << 20) << "the test must not write gigabytes";
}

TEST_F(LargeRecording, ReportsBlockCountAndDuration) {
    TRecordingConfig config;
    TFileConfig f;
    const TResult r = OpenRecording(Path, config, f);
    ASSERT_TRUE(r.Ok) << r.Message;
    EXPECT_EQ(f.Info.FileSize, kFileSize);
    EXPECT_EQ(f.Info.BlockBytes, kBlockBytes);
    EXPECT_EQ(f.Info.HeaderSize, 2648);
    EXPECT_EQ(f.Info.DataBytes, kBlocks * kBlockBytes + kTail);
    EXPECT_EQ(f.Info.BlockCount, kBlocks);
    EXPECT_EQ(f.Info.Days, 104);
    EXPECT_EQ(f.Info.Hours, 4);
    EXPECT_EQ(f.Info.Minutes, 0);
    EXPECT_EQ(f.Info.Seconds, 0);
    EXPECT_EQ(f.BlockOffset(kBlocks - 1), kHeaderEnd + (kBlocks - 1) * kBlockBytes);
}

TEST_F(LargeRecording, ReadsItsLastBlock) {
    TRecordingConfig config;
    TFileConfig f;
    ASSERT_TRUE(OpenRecording(Path, config, f).Ok);
    f.AllocateBlockBuffers();
    const std::int64_t lastSecond = (kBlocks - 1) * 10;
    // Any second inside the last block starts reading at the block's beginning.
    ASSERT_EQ(f.ReadBlocks(lastSecond + 7, 10), 1);
    for (int c = 0; c < 2; ++c) {
        const auto& h = f.ADChannels[c].History16;
        ASSERT_EQ(h.size(), 1280u);
        for (std::int64_t i = 0; i < 1280; ++i)
            ASSERT_EQ(h[i], TestSample(c, (kBlocks - 1) * 1280 + i)) << "channel " << c << " sample " << i;
    }
    // Block 899,999 is odd: the output was on for all ten seconds.
    EXPECT_EQ(f.DOChannels[0].History, std::vector<std::uint8_t>(10, kOutputOn));
}

TEST_F(LargeRecording, ReadsOnlyWholeBlocksAtTheEnd) {
    TRecordingConfig config;
    TFileConfig f;
    ASSERT_TRUE(OpenRecording(Path, config, f).Ok);
    for (auto& c : f.ADChannels) c.History16.assign(1280 * 3, 0);
    f.DOChannels[0].History.assign(30, 0);
    // Two blocks before the end: the hole (zeros) and the last block; the
    // partly written block after them is not read.
    EXPECT_EQ(f.ReadBlocks((kBlocks - 2) * 10, 30), 2);
    EXPECT_EQ(f.ADChannels[0].History16[0], 0);
    EXPECT_EQ(f.ADChannels[0].History16[1280], TestSample(0, (kBlocks - 1) * 1280));
    EXPECT_EQ(f.ReadBlocks(kBlocks * 10, 10), 0);
}

}  // namespace
