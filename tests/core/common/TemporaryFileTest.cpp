// The temporary-file writer's promises: the data on the disk before the file
// takes its name (a sync that fails commits nothing), a link written through
// to its file, the replaced file's permissions kept, temporary names that
// say what they belong to, stale ones (their writer killed) removed at the
// next write of the same name while a live writer's stay, and two files
// committed together or not at all.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "TempDir.h"
#include "common/BinaryFile.h"
#include "common/OutputGuard.h"
#include "common/TemporaryFile.h"

namespace korvalin {
namespace {

namespace fs = std::filesystem;
using test::TTempDir;

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The hidden temporary names in a folder.
std::vector<std::string> Temporaries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(".kv-", 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TResult WriteWhole(const std::string& path, const std::string& text) {
    return TTemporaryFile::WriteWhole(path, text.data(), text.size(), "Cannot write");
}

// A process id that no process has: a child that has ended and been reaped.
long DeadPid() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return static_cast<long>(child);
}

struct TSyncFault {
    explicit TSyncFault(int error) { TBinaryFile::InjectSyncFault(error); }
    ~TSyncFault() { TBinaryFile::InjectSyncFault(0); }
};

TEST(TemporaryFile, NothingIsCommittedWhoseDataCouldNotBeSynced) {
    TTempDir dir;
    const std::string path = dir.File("scores.txt");
    Put(path, "old");
    TTemporaryFile part;
    ASSERT_TRUE(part.Create(path, "Cannot write"));
    ASSERT_TRUE(part.Stream().Write("new", 3));
    TResult r;
    {
        const TSyncFault fault(EIO);
        r = part.Commit("Cannot write");
    }
    ASSERT_FALSE(r);
    EXPECT_EQ(r.Message, "Cannot write " + path + ": Input/output error");
    EXPECT_EQ(Slurp(path), "old");
    EXPECT_TRUE(Temporaries(dir.Path()).empty());
    // Without the fault the same write goes through.
    EXPECT_TRUE(WriteWhole(path, "new"));
    EXPECT_EQ(Slurp(path), "new");
}

TEST(TemporaryFile, ALinkIsWrittenThroughToItsFileAndPermissionsAreKept) {
    TTempDir dir;
    fs::create_directory(dir.File("data"));
    const std::string file = dir.File("data/Rat7.slp");
    const std::string link = dir.File("Rat7-link.slp");
    Put(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    fs::create_symlink(file, link);
    ASSERT_TRUE(WriteWhole(link, "new contents"));
    // The link is still a link, to the same file, which holds the new bytes.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(fs::read_symlink(link).string(), file);
    EXPECT_EQ(Slurp(file), "new contents");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // The temporary file lay beside the file, not beside the link.
    EXPECT_TRUE(Temporaries(dir.Path()).empty());
    EXPECT_TRUE(Temporaries(dir.File("data")).empty());
    // A plain file keeps its permissions too.
    const std::string plain = dir.File("plain.txt");
    Put(plain, "a");
    ASSERT_EQ(::chmod(plain.c_str(), 0604), 0);
    ASSERT_TRUE(WriteWhole(plain, "b"));
    ASSERT_EQ(::stat(plain.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
}

TEST(TemporaryFile, FilesAreTheSameOnlyOnTheSameDevice) {
    const struct {
        std::uint64_t DevA, InoA, DevB, InoB;
        bool Same;
    } cases[] = {
        {1, 100, 1, 100, true},
        {1, 100, 2, 100, false},  // the same inode number on another device
        {1, 100, 1, 101, false},
        {2, 7, 1, 8, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SameIdentity(c.DevA, c.InoA, c.DevB, c.InoB), c.Same) << c.DevA << ":" << c.InoA << " " << c.DevB << ":" << c.InoB;
}

TEST(TemporaryFile, TheTemporaryNameSaysWhatItBelongsTo) {
    TTempDir dir;
    const std::string path = dir.File("Subject1.ODF");
    TTemporaryFile part;
    ASSERT_TRUE(part.Create(path, "Cannot write"));
    const std::string name = fs::path(part.Path()).filename().string();
    const std::string pid = std::to_string(::getpid());
    EXPECT_EQ(name.rfind(".kv-Subject1.ODF." + pid + ".", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string(".kv-Subject1.ODF.").size() + pid.size() + 1 + 6) << name;
    std::string belongs;
    long writer = 0;
    ASSERT_TRUE(TTemporaryFile::ParseName(name, belongs, writer));
    EXPECT_EQ(belongs, "Subject1.ODF");
    EXPECT_EQ(writer, static_cast<long>(::getpid()));
    part.Abort();

    // A final name at the limit: the name in the temporary name is cut, the
    // temporary name stays within the limit.
    const long limit = ::pathconf(dir.Path().c_str(), _PC_NAME_MAX);
    const std::string longName(static_cast<std::size_t>(limit > 0 ? limit : 255), 'n');
    TTemporaryFile longPart;
    ASSERT_TRUE(longPart.Create(dir.File(longName), "Cannot write"));
    const std::string longTemporary = fs::path(longPart.Path()).filename().string();
    EXPECT_LE(static_cast<long>(longTemporary.size()), limit);
    ASSERT_TRUE(TTemporaryFile::ParseName(longTemporary, belongs, writer));
    EXPECT_EQ(longName.rfind(belongs, 0), 0u);
    EXPECT_GT(belongs.size(), 200u);
    // Names that are not ours.
    for (const std::string other : {".kv-abc123", ".kv-x.12.abc", ".kv-x.1a.abcdef", "kv-x.12.abcdef", ".kv-.12.abcdef"})
        EXPECT_FALSE(TTemporaryFile::ParseName(other, belongs, writer) && !belongs.empty()) << other;
}

TEST(TemporaryFile, StaleTemporariesAreRemovedAtTheNextWriteAndLiveOnesKept) {
    TTempDir dir;
    const std::string target = dir.File("Rat7.slp");
    Put(target, "old");
    const long dead = DeadPid();
    // Nobody holds their locks: stale, whatever process id the name carries
    // (a dead one, process 1, a process that runs: ids are reused).
    const std::vector<std::string> stale = {
        ".kv-Rat7.slp." + std::to_string(dead) + ".abcdef",
        ".kv-Rat7.slp.1.abcdef",
        ".kv-Rat7.slp." + std::to_string(::getppid()) + ".live00",
        ".kv-Rat7.slp." + std::to_string(::getpid()) + ".mine00",
    };
    // A writer elsewhere still holds this one, under a dead process's id.
    const std::string heldName = ".kv-Rat7.slp." + std::to_string(dead) + ".HELD00";
    const std::string otherName = ".kv-Rat8.slp." + std::to_string(dead) + ".abcdef";
    const std::string oldStyle = ".kv-a1b2c3";
    for (const std::string& n : stale) Put(dir.File(n), "partial");
    for (const std::string& n : {heldName, otherName, oldStyle}) Put(dir.File(n), "partial");
    const int held = ::open(dir.File(heldName).c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    std::vector<std::string> stalePaths;
    for (const std::string& n : stale) stalePaths.push_back(dir.File(n));
    std::vector<std::string> found = TTemporaryFile::StaleTemporaries(target);
    std::sort(found.begin(), found.end());
    std::sort(stalePaths.begin(), stalePaths.end());
    EXPECT_EQ(found, stalePaths);
    ASSERT_TRUE(WriteWhole(target, "new"));
    EXPECT_EQ(Slurp(target), "new");
    std::vector<std::string> left = {heldName, otherName, oldStyle};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(Temporaries(dir.Path()), left);
    ::close(held);
    // Once its lock is let go (the writer died), it is stale too.
    ASSERT_TRUE(WriteWhole(target, "newer"));
    left.erase(std::find(left.begin(), left.end(), heldName));
    EXPECT_EQ(Temporaries(dir.Path()), left);
    // Writers that change the file in place (an append) remove them too.
    Put(dir.File(stale[0]), "partial");
    EXPECT_EQ(TTemporaryFile::RemoveStaleTemporaries(target), std::vector<std::string>{dir.File(stale[0])});
    EXPECT_EQ(Temporaries(dir.Path()), left);
}

TEST(TemporaryFile, AWriterHoldsTheLockOfItsTemporaryUntilItIsDone) {
    TTempDir dir;
    const std::string target = dir.File("S.txt");
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "committed" : "aborted");
        TTemporaryFile part;
        ASSERT_TRUE(part.Create(target, "Cannot write"));
        const std::string temporary = part.Path();
        // Another open file (as another writer's check) cannot take the lock.
        const int probe = ::open(temporary.c_str(), O_RDONLY);
        ASSERT_GE(probe, 0);
        EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0);
        EXPECT_EQ(errno, EWOULDBLOCK);
        ::close(probe);
        // Another process writing the same name leaves it alone.
        const pid_t child = fork();
        if (child == 0) {
            TTemporaryFile other;
            const bool kept = other.Create(target, "Cannot write") && fs::exists(temporary) &&
                              TTemporaryFile::RemoveStaleTemporaries(target).empty() && fs::exists(temporary);
            other.Abort();
            _exit(kept ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "another writer took the live temporary for a stale one";
        ASSERT_TRUE(part.Stream().Write("table", 5));
        if (commit) {
            ASSERT_TRUE(part.Commit("Cannot write"));
            EXPECT_EQ(Slurp(target), "table");
        } else {
            part.Abort();
        }
        EXPECT_FALSE(fs::exists(temporary));
        EXPECT_TRUE(Temporaries(dir.Path()).empty());
    }
}

TEST(TemporaryFile, AWriteNeverTouchesTheTemporariesOfAnotherName) {
    // Names that begin alike: each one's write leaves the other's stale
    // temporaries where they are.
    const std::pair<std::string, std::string> pairs[] = {
        {"Rat1", "Rat10"}, {"Rat10", "Rat1"}, {"Rat1.ODF", "Rat10.ODF"}, {"Rat10.ODF", "Rat1.ODF"}, {"S.txt", "S.txt.1"},
    };
    for (const auto& [written, other] : pairs) {
        SCOPED_TRACE(written + " beside " + other);
        TTempDir dir;
        const std::string foreign = ".kv-" + other + "." + std::to_string(DeadPid()) + ".abcdef";
        Put(dir.File(foreign), "partial");
        EXPECT_TRUE(TTemporaryFile::StaleTemporaries(dir.File(written)).empty());
        ASSERT_TRUE(WriteWhole(dir.File(written), "data"));
        EXPECT_TRUE(TTemporaryFile::RemoveStaleTemporaries(dir.File(written)).empty());
        EXPECT_EQ(Temporaries(dir.Path()), std::vector<std::string>{foreign});
        EXPECT_EQ(TTemporaryFile::StaleTemporaries(dir.File(other)), std::vector<std::string>{dir.File(foreign)});
    }
}

TEST(TemporaryFile, AKilledWriterLeavesNoPileOfTemporaries) {
    TTempDir dir;
    const std::string target = dir.File("table.txt");
    for (int kill = 0; kill < 3; ++kill) {
        const pid_t child = fork();
        if (child == 0) {
            TTemporaryFile part;
            if (!part.Create(target, "Cannot write")) _exit(3);
            part.Stream().Write("half a table", 12);
            std::raise(SIGKILL);
            _exit(4);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        // The kill left one temporary file (the earlier ones were removed when this writer started).
        ASSERT_EQ(Temporaries(dir.Path()).size(), 1u) << kill;
        EXPECT_EQ(Temporaries(dir.Path())[0].rfind(".kv-table.txt." + std::to_string(child) + ".", 0), 0u);
    }
    ASSERT_TRUE(WriteWhole(target, "the table"));
    EXPECT_EQ(Slurp(target), "the table");
    EXPECT_TRUE(Temporaries(dir.Path()).empty());
}

TEST(TemporaryFile, TwoFilesChangeTogetherOrNotAtAll) {
    struct TCase {
        const char* Name;
        bool FirstExists;
        bool SecondFails;
    } const cases[] = {
        {"both written", true, false},
        {"second fails, first kept", true, true},
        {"second fails, first not created", false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        const std::string first = dir.File("set-up.cfg"), second = dir.File("set-up.cfg.protocol");
        if (c.FirstExists) Put(first, "old configuration");
        TTemporaryFile a, b;
        ASSERT_TRUE(a.Create(first, "Cannot write"));
        ASSERT_TRUE(b.Create(second, "Cannot write"));
        ASSERT_TRUE(a.Stream().Write("new configuration", 17));
        ASSERT_TRUE(b.Stream().Write("new protocol", 12));
        // A folder that takes the second name after it was checked: its rename fails.
        if (c.SecondFails) {
            fs::create_directory(second);
            Put(second + "/inside", "x");
        }
        const TResult r = TTemporaryFile::CommitTogether(a, "Cannot write configuration file", b, "Cannot write");
        if (!c.SecondFails) {
            ASSERT_TRUE(r) << r.Message;
            EXPECT_EQ(Slurp(first), "new configuration");
            EXPECT_EQ(Slurp(second), "new protocol");
        } else {
            ASSERT_FALSE(r);
            EXPECT_NE(r.Message.find("Cannot write " + second), std::string::npos) << r.Message;
            EXPECT_NE(r.Message.find(first + " was left as it was"), std::string::npos) << r.Message;
            if (c.FirstExists) EXPECT_EQ(Slurp(first), "old configuration");
            else EXPECT_FALSE(fs::exists(first));
        }
        EXPECT_TRUE(Temporaries(dir.Path()).empty());
    }
    // A sync that fails on either file changes neither.
    TTempDir dir;
    const std::string first = dir.File("a.cfg"), second = dir.File("a.cfg.protocol");
    Put(first, "old");
    TTemporaryFile a, b;
    ASSERT_TRUE(a.Create(first, "Cannot write"));
    ASSERT_TRUE(b.Create(second, "Cannot write"));
    a.Stream().Write("new", 3);
    b.Stream().Write("new", 3);
    TResult r;
    {
        const TSyncFault fault(ENOSPC);
        r = TTemporaryFile::CommitTogether(a, "Cannot write", b, "Cannot write");
    }
    EXPECT_FALSE(r);
    EXPECT_EQ(Slurp(first), "old");
    EXPECT_FALSE(fs::exists(second));
    EXPECT_TRUE(Temporaries(dir.Path()).empty());
}

TEST(TemporaryFile, CheckRefusesWhatCreateWouldRefuseAndCreatesNothing) {
    TTempDir dir;
    fs::create_directory(dir.File("folder"));
    ::mkfifo(dir.File("pipe").c_str(), 0600);
    Put(dir.File("input.slp"), "x");
    const struct {
        std::string Path;
        std::string Reason;  // empty: accepted
    } cases[] = {
        {dir.File("new.txt"), ""},
        {dir.File("folder"), "Is a folder"},
        {dir.File("pipe"), "Is a named pipe"},
        {dir.File("none/new.txt"), "No such file or directory"},
        {dir.File(std::string(300, 'x')), "File name too long"},
        {dir.File("input.slp"), "one of the files this run reads"},
    };
    for (const auto& c : cases) {
        const TResult r = TTemporaryFile::Check(c.Path, "Cannot save text file", TOutputGuard{dir.File("input.slp")});
        if (c.Reason.empty()) {
            EXPECT_TRUE(r) << c.Path << ": " << r.Message;
        } else {
            ASSERT_FALSE(r) << c.Path;
            EXPECT_NE(r.Message.find("Cannot save text file " + c.Path), std::string::npos) << r.Message;
            EXPECT_NE(r.Message.find(c.Reason), std::string::npos) << r.Message;
        }
    }
    EXPECT_FALSE(fs::exists(dir.File("new.txt")));
    EXPECT_TRUE(Temporaries(dir.Path()).empty());
}

}  // namespace
}  // namespace korvalin
