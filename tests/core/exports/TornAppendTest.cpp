// An append is all or nothing. One that is killed leaves its target with
// part of what it added (or none of it) and a journal of the length before
// it: the next append (or repair) of that target cuts it back to that
// length and says so, so that the same append run again gives exactly what
// one uninterrupted run gives. An append that fails adds nothing, and says
// what it undid before it failed. A target that ends inside a data block
// without a journal is cut back to its last whole block.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "../recording/RecordingFileHelpers.h"
#include "common/BinaryFile.h"
#include "exports/AppendJournal.h"
#include "exports/OriginalDataExport.h"

using namespace korvalin;
using namespace korvalin::testing;

namespace {

const TExportTime kStart{};
const TExportTime kDay{1, 0, 0, 0};
const TExportTime kThirty{0, 0, 0, 30};
constexpr std::int64_t kBlock = 2 * 2560;  // two 128-Hz channels of 10 s, 16-bit

// The hidden files beside a target (journals, temporaries).
std::vector<std::string> Hidden(const TTempDir& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path("")))
        if (e.path().filename().string().rfind(".", 0) == 0) names.push_back(e.path().filename().string());
    return names;
}

// How the child running the append is stopped.
struct TKill {
    const char* Name;
    std::int64_t AtByte;  // the write that crosses this byte kills it; -1: none
    bool AtCommit;        // killed once every byte is on the disk, before the append takes effect
};

// Runs the append of seconds 30 to the end in a child that is killed as
// `kill` says; true when it was killed.
bool KilledAppend(TOriginalDataExport& data, const std::string& target, const TKill& kill) {
    const pid_t child = fork();
    if (child == 0) {
        TBinaryFile::InjectWriteFault(kill.AtByte, TBinaryFile::TWriteFault::Kill);
        TOriginalDataExport::TCommitStep step;
        if (kill.AtCommit)
            step = [](const TExportResult&) {
                std::raise(SIGKILL);
                return TResult::Success();
            };
        data.AppendToOdf(target, kThirty, kDay, {0, 1}, {}, false, step);
        _exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A recording of six blocks open for extraction, and T.ODF: its first
// 30 s extracted (three blocks), the target of the appends.
struct TRig {
    TTempDir Dir;
    TOriginalDataExport Data;
    std::string Target = Dir.Path("T.ODF");
    TBytes Before;
    TRig() {
        EXPECT_TRUE(Data.Open(WriteRecording(Dir, "Rat7.ODF", 6, true, 10)).Ok);
        EXPECT_TRUE(Data.ExtractToOdf(Target, kStart, kThirty, {0, 1}).Ok);
        Before = ReadAll(Target);
    }
};

const TKill kKills[] = {
    {"in its journal", 1, false},
    {"in its first block", 200, false},
    {"in its second block", 60 + kBlock + 77, false},
    {"in its last block", 60 + 2 * kBlock + kBlock / 2, false},
    {"with every block on the disk", -1, true},
};

TEST(TornAppend, AKilledAppendRunAgainGivesWhatOneWholeRunGives) {
    TTempDir dir;
    TOriginalDataExport data;
    ASSERT_TRUE(data.Open(WriteRecording(dir, "Rat7.ODF", 6, true, 10)).Ok);
    // One uninterrupted run: the first 30 s extracted, the rest appended.
    const std::string once = dir.Path("Once.ODF");
    ASSERT_TRUE(data.ExtractToOdf(once, kStart, kThirty, {0, 1}).Ok);
    const TBytes before = ReadAll(once);
    ASSERT_TRUE(data.AppendToOdf(once, kThirty, kDay, {0, 1}).Ok);
    const TBytes whole = ReadAll(once);
    ASSERT_EQ(whole.size(), before.size() + 3 * kBlock);

    for (const TKill& kill : kKills) {
        SCOPED_TRACE(kill.Name);
        const std::string target = dir.Path("T.ODF");
        std::filesystem::remove(target);
        ASSERT_TRUE(data.ExtractToOdf(target, kStart, kThirty, {0, 1}).Ok);
        ASSERT_EQ(ReadAll(target), before);
        ASSERT_TRUE(KilledAppend(data, target, kill));
        const TBytes torn = ReadAll(target);
        // The earlier bytes are intact.
        ASSERT_GE(torn.size(), before.size());
        EXPECT_TRUE(std::equal(before.begin(), before.end(), torn.begin()));
        const std::int64_t added = static_cast<std::int64_t>(torn.size() - before.size());
        if (kill.AtCommit) {
            EXPECT_EQ(added, 3 * kBlock);
        }

        // The same append again.
        const TExportResult r = data.AppendToOdf(target, kThirty, kDay, {0, 1});
        ASSERT_TRUE(r.Ok) << r.Message;
        EXPECT_EQ(r.Blocks, 3);
        const bool journalWritten = kill.AtByte != 1;
        if (journalWritten) {
            const std::string said = target + " was cut back to its length before an append to it that was stopped: the " +
                                     std::to_string(added) + (added == 1 ? " byte" : " bytes") + " that append had added " +
                                     (added == 1 ? "was" : "were") + " dropped.";
            EXPECT_NE(r.Notice.find(said), std::string::npos) << r.Notice;
        } else {
            EXPECT_EQ(r.Notice.find("stopped"), std::string::npos) << r.Notice;  // killed before it began: nothing to undo
        }
        EXPECT_EQ(ReadAll(target), whole);
        EXPECT_TRUE(Hidden(dir).empty()) << Hidden(dir).front();
    }
}

TEST(TornAppend, ARepairUndoesAKilledAppendWhole) {
    TRig rig;
    TOriginalDataExport& data = rig.Data;
    const TTempDir& dir = rig.Dir;
    const std::string& target = rig.Target;
    const TBytes& before = rig.Before;
    // Killed with one whole block and part of the next written: the whole
    // block goes too.
    ASSERT_TRUE(KilledAppend(data, target, kKills[2]));
    const std::int64_t added = static_cast<std::int64_t>(ReadAll(target).size() - before.size());
    ASSERT_GT(added, kBlock);
    std::int64_t dropped = -1;
    std::string notice;
    ASSERT_TRUE(TOriginalDataExport::CutTornTail(target, dropped, notice));
    EXPECT_EQ(dropped, added);
    EXPECT_EQ(notice, target + " was cut back to its length before an append to it that was stopped: the " +
                          std::to_string(added) + " bytes that append had added were dropped.");
    EXPECT_EQ(ReadAll(target), before);
    EXPECT_TRUE(Hidden(dir).empty());
    // Nothing more to undo.
    ASSERT_TRUE(TOriginalDataExport::CutTornTail(target, dropped, notice));
    EXPECT_EQ(dropped, 0);
    EXPECT_NE(notice.find("nothing to cut"), std::string::npos) << notice;
}

TEST(TornAppend, AnAppendThatFailsAddsNothingAndSaysWhatItUndidFirst) {
    struct TCase {
        const char* Name;
        bool Journal;  // a killed append left its journal; else a bare torn tail
        std::string Said;
    } const cases[] = {
        {"after a killed append", true, " was cut back to its length before an append to it that was stopped"},
        {"after a torn tail", false, " ended inside a data block (an append was stopped): the 77 bytes after its last whole block were dropped"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRig rig;
        TOriginalDataExport& data = rig.Data;
        const TTempDir& dir = rig.Dir;
        const std::string& target = rig.Target;
        const TBytes& before = rig.Before;
        if (c.Journal) {
            ASSERT_TRUE(KilledAppend(data, target, kKills[2]));
        } else {
            TBytes torn = before;
            torn.insert(torn.end(), 77, 9);
            WriteAll(target, torn);
        }
        // The disk is full after the journal: the blocks cannot be written.
        TBinaryFile::InjectWriteFault(1000);
        const TExportResult r = data.AppendToOdf(target, kThirty, kDay, {0, 1});
        TBinaryFile::InjectWriteFault(-1);
        ASSERT_FALSE(r.Ok);
        EXPECT_EQ(r.Message.rfind(target + c.Said, 0), 0u) << r.Message;
        EXPECT_NE(r.Message.find("Cannot write " + target + ": No space left on device. The file was cut back to its former length."),
                  std::string::npos)
            << r.Message;
        EXPECT_EQ(ReadAll(target), before);
        EXPECT_TRUE(Hidden(dir).empty());
    }
}

TEST(TornAppend, ARepairCutsBackToTheLastWholeBlockAndNothingMore) {
    TRig rig;
    const TTempDir& dir = rig.Dir;
    const std::string& target = rig.Target;
    const TBytes& first = rig.Before;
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

TEST(TornAppend, AJournalOfAReplacedFileIsDroppedWithoutCuttingIt) {
    TRig rig;
    TOriginalDataExport& data = rig.Data;
    const std::string& target = rig.Target;
    ASSERT_TRUE(KilledAppend(data, target, kKills[2]));
    ASSERT_TRUE(std::filesystem::exists(TAppendJournal::PathOf(target)));
    // The target is written anew (another file under the name): its journal is not its.
    ASSERT_TRUE(data.ExtractToOdf(target, kStart, kDay, {0, 1}, {}, true).Ok);
    const TBytes fresh = ReadAll(target);
    bool found = true;
    std::int64_t dropped = -1;
    ASSERT_TRUE(TAppendJournal::Recover(target, found, dropped));
    EXPECT_FALSE(found);
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(ReadAll(target), fresh);
    EXPECT_FALSE(std::filesystem::exists(TAppendJournal::PathOf(target)));
}

}  // namespace
