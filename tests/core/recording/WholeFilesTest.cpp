// A recording exists whole or not at all, a configuration is never taken
// for a recording, and a configuration whose counts do not account for its
// bytes is refused.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "RecordingFileHelpers.h"

using namespace korvalin;
using namespace korvalin::testing;

namespace {

// Creates a recording in a child whose files may not grow past `limit` bytes:
// the system kills it (SIGXFSZ) in the middle of the creation.
int CreateUnderLimit(const std::string& path, rlim_t limit) {
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit small{limit, limit};
        setrlimit(RLIMIT_FSIZE, &small);
        TRecordingConfig config;
        config.SubjectCount = 1;
        TFileConfig f = MakeSubject(true, 10);
        CreateRecordingFile(path, config, f);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

}  // namespace

TEST(WholeFiles, AKillDuringCreationLeavesNoRecordingOrTheOldOne) {
    TTempDir dir;
    const std::string path = dir.Path("Rat7.ODF");
    // The head of this recording takes 1224 + 1496 + 2 x 512 + 128 = 3872 bytes; it is cut at 2000.
    for (bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "over an earlier recording" : "a new recording");
        if (earlier) WriteRecording(dir, "Rat7.ODF", 2);
        const TBytes before = earlier ? ReadAll(path) : TBytes();
        const int status = CreateUnderLimit(path, 2000);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
        if (!earlier) {
            EXPECT_FALSE(std::filesystem::exists(path));
        } else {
            EXPECT_EQ(ReadAll(path), before);
            TRecordingConfig config;
            TFileConfig file;
            ASSERT_TRUE(OpenRecording(path, config, file).Ok);
            EXPECT_EQ(file.Info.BlockCount, 2);
        }
    }
    // Created without a fault: the whole head under the recording's name, nothing else in the folder.
    TTempDir clean;
    TRecordingConfig config;
    config.SubjectCount = 1;
    TFileConfig f = MakeSubject(true, 10);
    ASSERT_TRUE(CreateRecordingFile(clean.Path("Rat7.ODF"), config, f).Ok);
    EXPECT_EQ(f.DataFile.Path(), clean.Path("Rat7.ODF"));
    f.CloseFile();
    EXPECT_EQ(ReadAll(clean.Path("Rat7.ODF")).size(), 3872u);
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(clean.Path(""))) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(WholeFiles, TheStartStampGoesIntoTheOpenHeaderOnly) {
    TTempDir dir;
    TRecordingConfig config;
    config.SubjectCount = 1;
    TFileConfig f = MakeSubject(false, 10);
    ASSERT_TRUE(CreateRecordingFile(dir.Path("Rat7.ODF"), config, f).Ok);
    const TBytes before = ReadAll(dir.Path("Rat7.ODF"));
    // 2026-03-07 21:15:00.7: date 46088 (Python: (date(2026,3,7) - date(1899,12,30)).days), whole seconds 76500.
    ASSERT_TRUE(f.StampStart(46088 + (76500.7 / 86400.0)));
    FillHistories(f, 0);
    ASSERT_TRUE(f.WriteBlock());  // the block follows the header, not the stamp
    f.CloseFile();
    const TBytes after = ReadAll(dir.Path("Rat7.ODF"));
    ASSERT_EQ(after.size(), before.size() + 5120);
    for (std::size_t i = 0; i < before.size(); ++i)
        if (i < 1224 + 384 || i >= 1224 + 400) { ASSERT_EQ(after[i], before[i]) << i; }
    double date = 0, time = 0;
    std::memcpy(&date, after.data() + 1224 + 384, 8);
    std::memcpy(&time, after.data() + 1224 + 392, 8);
    EXPECT_EQ(date, 46088.0);
    EXPECT_EQ(time, 76500.0 / 86400.0);
}

TEST(WholeFiles, AConfigurationIsNotReadAsARecording) {
    TTempDir dir;
    struct TCase {
        const char* Name;
        int Subjects;
        bool Stim;
    };
    for (const TCase& c : {TCase{"two subjects", 2, false}, TCase{"three subjects with an output", 3, true}}) {
        SCOPED_TRACE(c.Name);
        TRecordingConfig config;
        config.SetSubjectNumber(c.Subjects);
        std::vector<TFileConfig> subjects;
        for (int i = 0; i < c.Subjects; ++i) subjects.push_back(MakeSubject(c.Stim, 10));
        const std::string path = dir.Path("set-up.ODF");
        ASSERT_TRUE(SaveConfiguration(path, config, subjects).Ok);
        TRecordingConfig readConfig;
        TFileConfig file;
        const TResult r = OpenRecording(path, readConfig, file);
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Message, "Damaged data file " + path + ": it holds the set-up of " + std::to_string(c.Subjects) +
                                 " subjects and no samples: a configuration file, not a recording.");
    }
    // A recording made with the same set-up reads as ever.
    const std::string recording = WriteRecording(dir, "Rat7.ODF", 3);
    TRecordingConfig config;
    TFileConfig file;
    ASSERT_TRUE(OpenRecording(recording, config, file).Ok);
    EXPECT_EQ(file.Info.BlockCount, 3);
}

TEST(WholeFiles, AConfigurationWhoseCountsDoNotAddUpIsRefused) {
    TTempDir dir;
    TRecordingConfig config;
    config.SetSubjectNumber(3);
    std::vector<TFileConfig> subjects;
    for (int i = 0; i < 3; ++i) subjects.push_back(MakeSubject(i == 2, 10));
    const std::string path = dir.Path("set-up.cfg");
    ASSERT_TRUE(SaveConfiguration(path, config, subjects).Ok);
    const TBytes good = ReadAll(path);
    // Two subjects of 1496 + 2 x 512 bytes, then one with an output head of 128: 1224 + 2 x 2520 + 2648 = 8912.
    ASSERT_EQ(good.size(), 8912u);
    const std::size_t third = 1224 + 2 * 2520;
    struct TCase {
        const char* Name;
        void (*Break)(TBytes&, std::size_t third);
        std::int64_t Used;  // bytes the subjects take
        std::int64_t Length;
    };
    const TCase cases[] = {
        {"output count lowered", [](TBytes& b, std::size_t at) { PutI32(b, at + layout::kDOCount, 0); }, 8784, 8912},
        {"a byte appended", [](TBytes& b, std::size_t) { b.push_back(0); }, 8912, 8913},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TBytes bytes = good;
        c.Break(bytes, third);
        WriteAll(path, bytes);
        TRecordingConfig read;
        std::vector<TFileConfig> list;
        const TResult r = LoadConfiguration(path, read, list);
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Message, "Damaged configuration file " + path + ": its 3 subjects take " + std::to_string(c.Used) +
                                 " bytes, the file has " + std::to_string(c.Length) + ".");
        EXPECT_TRUE(list.empty());
    }
    WriteAll(path, good);
    TRecordingConfig read;
    std::vector<TFileConfig> list;
    EXPECT_TRUE(LoadConfiguration(path, read, list).Ok);
    EXPECT_EQ(list.size(), 3u);
}
