// An append that is killed leaves its target ending inside a data block:
// the next append cuts the unfinished block off (saying how many bytes it
// dropped) and appends, so that the target holds exactly what one whole
// extraction holds; a plain repair does the cut alone.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "../recording/RecordingFileHelpers.h"
#include "common/BinaryFile.h"
#include "exports/OriginalDataExport.h"

using namespace korvalin;
using namespace korvalin::testing;

namespace {

const TExportTime kStart{};
const TExportTime kDay{1, 0, 0, 0};
const TExportTime kThirty{0, 0, 0, 30};
// The header of an extraction of two analog channels.
constexpr std::size_t kDataStart = 1224 + 1496 + 2 * 512;

TEST(TornAppend, AKilledAppendIsMendedByTheNextAppend) {
    TTempDir dir;
    TOriginalDataExport data;
    ASSERT_TRUE(data.Open(WriteRecording(dir, "Rat7.ODF", 6, true, 10)).Ok);
    ASSERT_TRUE(data.ExtractToOdf(dir.Path("All.ODF"), kStart, kDay, {0, 1}).Ok);
    const TBytes whole = ReadAll(dir.Path("All.ODF"));
    const std::int64_t block = 2 * 2560;  // two 128-Hz channels of 10 s, 16-bit

    // Kills at several points of the second block written: the target ends
    // inside a block each time.
    for (const std::int64_t at : {std::int64_t{1}, block + 77, block + block / 2}) {
        SCOPED_TRACE(at);
        const std::string target = dir.Path("T" + std::to_string(at) + ".ODF");
        ASSERT_TRUE(data.ExtractToOdf(target, kStart, kThirty, {0, 1}).Ok);
        const TBytes first = ReadAll(target);
        const pid_t child = fork();
        if (child == 0) {
            TBinaryFile::InjectWriteFault(at, TBinaryFile::TWriteFault::Kill);
            data.AppendToOdf(target, kThirty, kDay, {0, 1});
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        const TBytes torn = ReadAll(target);
        const std::int64_t tail = static_cast<std::int64_t>(torn.size() - first.size()) % block;
        ASSERT_GT(tail, 0) << "the kill left whole blocks";
        // The earlier bytes are intact.
        EXPECT_TRUE(std::equal(first.begin(), first.end(), torn.begin()));

        // The append again from the first block the target lacks.
        const std::int64_t done = static_cast<std::int64_t>(torn.size() - first.size()) / block;
        const TExportResult r = data.AppendToOdf(target, {0, 0, 0, 30 + 10 * done}, kDay, {0, 1});
        ASSERT_TRUE(r.Ok) << r.Message;
        EXPECT_EQ(r.Blocks, 3 - done);
        EXPECT_NE(r.Notice.find(target + " ended inside a data block"), std::string::npos) << r.Notice;
        const std::string dropped = tail == 1 ? "the 1 byte after its last whole block was dropped"
                                              : "the " + std::to_string(tail) + " bytes after its last whole block were dropped";
        EXPECT_NE(r.Notice.find(dropped), std::string::npos) << r.Notice;
        const TBytes mended = ReadAll(target);
        ASSERT_EQ(mended.size(), whole.size());
        EXPECT_TRUE(std::equal(mended.begin() + kDataStart, mended.end(), whole.begin() + kDataStart));
    }
}

TEST(TornAppend, ARepairCutsBackToTheLastWholeBlockAndNothingMore) {
    TTempDir dir;
    TOriginalDataExport data;
    ASSERT_TRUE(data.Open(WriteRecording(dir, "Rat7.ODF", 6, true, 10)).Ok);
    const std::string target = dir.Path("T.ODF");
    ASSERT_TRUE(data.ExtractToOdf(target, kStart, kThirty, {0, 1}).Ok);
    const TBytes first = ReadAll(target);
    TBytes torn = first;
    torn.insert(torn.end(), 1234, 9);
    WriteAll(target, torn);

    std::int64_t dropped = -1;
    std::string notice;
    ASSERT_TRUE(TOriginalDataExport::CutTornTail(target, dropped, notice));
    EXPECT_EQ(dropped, 1234);
    EXPECT_EQ(notice, target + " ended inside a data block (an append was stopped): the 1234 bytes after its last "
                               "whole block were dropped; it holds 3 whole blocks.");
    EXPECT_EQ(ReadAll(target), first);
    // A whole recording is left as it is.
    ASSERT_TRUE(TOriginalDataExport::CutTornTail(target, dropped, notice));
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(ReadAll(target), first);
    EXPECT_NE(notice.find("nothing to cut"), std::string::npos) << notice;
    // What is no recording is refused untouched.
    WriteAll(dir.Path("Junk.ODF"), TBytes(100, 7));
    EXPECT_FALSE(TOriginalDataExport::CutTornTail(dir.Path("Junk.ODF"), dropped, notice));
    EXPECT_EQ(ReadAll(dir.Path("Junk.ODF")), TBytes(100, 7));
}

}  // namespace
