// Saving and loading configurations: failures are reported and leave files
// and records as they were; configurations of older versions are brought to
// the current version, and so are the recordings made from them.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "../common/ReadOnlyFolder.h"
#include "RecordingFileHelpers.h"
#include "recording/ConfigurationFile.h"

using namespace korvalin;
using namespace korvalin::testing;
namespace L = korvalin::testing::layout;

namespace {

// TSetUp pairs a recording configuration with the per-subject file configurations built from it,
// so the tests can save, load and compare the two together.
struct TSetUp {
    TRecordingConfig Config;
    std::vector<TFileConfig> Subjects;
};

// The subject number is set before BuildSubjects runs, because BuildSubjects derives the subject
// list from the configuration it is given; SaveSegSeconds is fixed at 10 for every set-up.
TSetUp MakeSetUp(int subjects) {
    TSetUp s;
    s.Config.SetSubjectNumber(subjects);
    s.Config.SaveSegSeconds = 10;
    s.Subjects = BuildSubjects(s.Config);
    return s;
}

// Appends each subject's image after the configuration image, in order, so that one byte vector
// stands for a whole set-up; ExpectUnchanged compares two such vectors to prove a failed load
// changed nothing.
TBytes SetUpImage(const TRecordingConfig& c, const std::vector<TFileConfig>& subjects) {
    TBytes out = ConfigImage(c);
    for (const auto& s : subjects) {
        const TBytes b = SubjectImage(s);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

// ------------------------------------------------------------ saving

TEST(SaveConfiguration, WritesTheConfigurationAndEveryHeader) {
    TTempDir dir;
    TSetUp s = MakeSetUp(3);
    const std::string path = dir.Path("Record Config.cfg");
    const TResult r = SaveConfiguration(path, s.Config, s.Subjects);
    ASSERT_TRUE(r.Ok) << r.Message;
    const TBytes b = ReadAll(path);
    // The expected size is 1224 configuration bytes plus, per subject, a 1496-byte header and two
    // 512-byte channel heads: 1224 + 3 × 2520 = 8784 bytes.
    EXPECT_EQ(b.size(), 1224u + 3 * (1496 + 2 * 512));
    EXPECT_EQ(GetI32(b, L::kSubjectCount), 3);
    EXPECT_FLOAT_EQ(GetF32(b, L::kVersion), 2.2f);
    // Only the configuration is left in the folder: no working file.
    std::size_t files = 0;
    // Only regular files are counted, so the configuration alone gives 1 and any working file left
    // beside it would give 2.
    for (const auto& e : std::filesystem::directory_iterator(dir.Path(""))) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);
}

TEST(SaveConfiguration, IntoAMissingFolderFailsWithAMessage) {
    TTempDir dir;
    TSetUp s = MakeSetUp(2);
    const std::string path = dir.Path("no such folder/Record Config.cfg");
    const TResult r = SaveConfiguration(path, s.Config, s.Subjects);
    EXPECT_FALSE(r.Ok);
    EXPECT_NE(r.Message.find(path), std::string::npos) << r.Message;
    // A failed save must not create the folder it was asked to write into.
    EXPECT_FALSE(std::filesystem::exists(dir.Path("no such folder")));
}

TEST(SaveConfiguration, IntoAFolderThatTakesNoFilesFailsWithAMessage) {
    // /proc takes no new files, even from the superuser.
    TSetUp s = MakeSetUp(1);
    const std::string path = "/proc/korvalin-test.cfg";
    const TResult r = SaveConfiguration(path, s.Config, s.Subjects);
    EXPECT_FALSE(r.Ok);
    EXPECT_NE(r.Message.find(path), std::string::npos) << r.Message;
}

TEST(SaveConfiguration, IntoAReadOnlyFolderFailsAndKeepsTheOldFile) {
    // Read-only for whoever runs the tests, the superuser included.
    TTempDir dir;
    const std::string folder = dir.Path("locked");
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/Record Config.cfg";
    const TBytes old = {1, 2, 3, 4, 5};
    WriteAll(path, old);
    // The folder is made read-only after the old file is written into it; the chmod back to 0755
    // comes before the first ASSERT, so it is not skipped when that assertion returns early.
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    TSetUp s = MakeSetUp(2);
    // The lambda reduces the result to one string: "saved", "refused", or a refusal whose message
    // lacks the path; only "refused" passes the check below.
    const auto run = korvalin::test::RunWithReadOnlyFolder(folder, [&] {
        const TResult r = SaveConfiguration(path, s.Config, s.Subjects);
        if (r.Ok) return std::string("saved");
        return r.Message.find(path) == std::string::npos ? "refused without naming the file: " + r.Message
                                                         : std::string("refused");
    });
    chmod(folder.c_str(), 0755);
    ASSERT_TRUE(run.Ran) << run.How << run.Output;
    // Records in the test report the way the folder was made read-only.
    RecordProperty("ReadOnlyBy", run.How);
    EXPECT_EQ(run.Output, "refused") << run.How;
    EXPECT_EQ(ReadAll(path), old);
    std::size_t entries = 0;
    // Every entry is counted, not only regular files, so a leftover working entry of any kind
    // would raise the count above 1.
    for (const auto& e : std::filesystem::directory_iterator(folder)) entries += e.exists() ? 1 : 0;
    EXPECT_EQ(entries, 1u);  // no working file left
}

TEST(SaveConfiguration, AFailedSaveKeepsTheOldFile) {
    // The save cannot write its working file whole (a file-size limit stands
    // for a full disk), whoever runs it; the existing configuration must
    // survive and no working file is left.
    TTempDir dir;
    const std::string path = dir.Path("Record Config.cfg");
    TSetUp before = MakeSetUp(4);
    ASSERT_TRUE(SaveConfiguration(path, before.Config, before.Subjects).Ok);
    const TBytes old = ReadAll(path);
    TSetUp s = MakeSetUp(2);
    // The current file-size limit is read first so it can be put back whole after the save.
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // With SIGXFSZ ignored, a write past the limit fails with "File too large" and the save sees
    // an error, instead of the process being stopped by the signal.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = limit;
    // A 2000-byte soft limit stops the two-subject save partway: its file needs 1224 + 2 × 2520 =
    // 6264 bytes.
    small.rlim_cur = 2000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const TResult r = SaveConfiguration(path, s.Config, s.Subjects);
    // The limit and the handler are restored before any check, so the later tests run with the
    // normal limit.
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(r.Ok);
    // rfind with position 0 returns 0 only when the message begins with this text.
    EXPECT_EQ(r.Message.rfind("Cannot write configuration file " + path + ": File too large", 0), 0u) << r.Message;
    EXPECT_EQ(ReadAll(path), old);
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path(""))) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);
}

TEST(SaveConfiguration, ReplacesAnExistingFileWhole) {
    TTempDir dir;
    const std::string path = dir.Path("Record Config.cfg");
    TSetUp big = MakeSetUp(8);
    ASSERT_TRUE(SaveConfiguration(path, big.Config, big.Subjects).Ok);
    TSetUp small = MakeSetUp(1);
    ASSERT_TRUE(SaveConfiguration(path, small.Config, small.Subjects).Ok);
    // After 8 subjects and then 1, the file has exactly the one-subject size, 1224 + 1496 + 1024 =
    // 3744 bytes, so nothing of the larger file is left at its end.
    EXPECT_EQ(ReadAll(path).size(), 1224u + 1496 + 2 * 512);
}

// ------------------------------------------------------------ loading

class LoadConfigurationTest : public ::testing::Test {
protected:
    // Loads a three-subject configuration into the fixture's records and snapshots them as Before;
    // Valid holds the bytes of a sound two-subject file for the tests to cut or spoil.
    void SetUp() override {
        // The caller's records: a loaded set-up of three subjects.
        const std::string path = WriteConfiguration(Dir, "before.cfg", 3);
        ASSERT_TRUE(LoadConfiguration(path, Config, Subjects).Ok);
        // The current subject is set by hand after the load, so ExpectUnchanged can tell whether a
        // failed load reset it.
        Config.CurrentSubject = 2;
        Before = SetUpImage(Config, Subjects);
        Valid = ReadAll(WriteConfiguration(Dir, "valid.cfg", 2));
    }
    void ExpectUnchanged(const std::string& what) {
        EXPECT_TRUE(SetUpImage(Config, Subjects) == Before) << what;
        EXPECT_EQ(Config.CurrentSubject, 2) << what;
        EXPECT_EQ(Subjects.size(), 3u) << what;
    }
    TTempDir Dir;
    TRecordingConfig Config;
    std::vector<TFileConfig> Subjects;
    TBytes Before, Valid;
};

TEST_F(LoadConfigurationTest, MissingFileFailsWithAMessage) {
    const std::string path = Dir.Path("missing.cfg");
    const TResult r = LoadConfiguration(path, Config, Subjects);
    EXPECT_FALSE(r.Ok);
    EXPECT_NE(r.Message.find(path), std::string::npos) << r.Message;
    ExpectUnchanged("missing");
}

TEST_F(LoadConfigurationTest, TruncatedFileFailsAndChangesNothing) {
    // The last byte of the second subject's last channel head is missing.
    for (std::size_t length : {std::size_t{0}, std::size_t{100}, std::size_t{1224}, std::size_t{3000},
                               Valid.size() - 1}) {
        const std::string path = Dir.Path("cut.cfg");
        // Each pass overwrites cut.cfg with the first length bytes of the valid file, and then
        // loads it into the same records.
        WriteAll(path, TBytes(Valid.begin(), Valid.begin() + static_cast<std::ptrdiff_t>(length)));
        const TResult r = LoadConfiguration(path, Config, Subjects);
        EXPECT_FALSE(r.Ok) << length;
        EXPECT_NE(r.Message.find(path), std::string::npos) << r.Message;
        ExpectUnchanged("cut at " + std::to_string(length));
    }
}

TEST_F(LoadConfigurationTest, MalformedSecondSubjectFailsAndChangesNothing) {
    // The first subject is sound; the second subject's EMG rate is 3 Hz.
    TBytes b = Valid;
    // The offset skips 1224 configuration bytes, the first subject's 2520, the second subject's
    // 1496-byte header and its first 512-byte channel head, so kRate falls in channel 2 of subject
    // 2, which the message must name.
    PutI32(b, 1224 + 2520 + 1496 + 512 + L::kRate, 3);
    const std::string path = Dir.Path("bad.cfg");
    WriteAll(path, b);
    const TResult r = LoadConfiguration(path, Config, Subjects);
    EXPECT_FALSE(r.Ok);
    EXPECT_NE(r.Message.find("subject 2"), std::string::npos) << r.Message;
    EXPECT_NE(r.Message.find("channel 2"), std::string::npos) << r.Message;
    ExpectUnchanged("bad rate");
}

// Reuses the load fixture, taking as its parameter the version written into the valid file.
class OldConfiguration : public LoadConfigurationTest, public ::testing::WithParamInterface<float> {};

TEST_P(OldConfiguration, IsBroughtToTheCurrentVersion) {
    const float version = GetParam();
    TBytes b = Valid;
    // Both version fields, the floats at offsets 0 and 4, are set; the load must bring both to
    // 2.2.
    PutF32(b, 0, version);
    PutF32(b, 4, version);
    const std::string path = Dir.Path("old.cfg");
    WriteAll(path, b);
    const TResult r = LoadConfiguration(path, Config, Subjects);
    ASSERT_TRUE(r.Ok) << r.Message;
    EXPECT_FLOAT_EQ(Config.Version, 2.2f);
    EXPECT_FLOAT_EQ(Config.Version2, 2.2f);
    ASSERT_EQ(Subjects.size(), 2u);
    for (const auto& s : Subjects) EXPECT_FLOAT_EQ(s.Version, 2.2f);

    // A recording made from it is a current file.
    const std::string odf = Dir.Path("Subject1.ODF");
    // The recording is created from the upgraded set-up, and the subject's file is closed before
    // its bytes are read back.
    ASSERT_TRUE(CreateRecordingFile(odf, Config, Subjects[0]).Ok);
    Subjects[0].CloseFile();
    const TBytes f = ReadAll(odf);
    ASSERT_GE(f.size(), 1224u + 1496);
    EXPECT_FLOAT_EQ(GetF32(f, 0), 2.2f);
    EXPECT_FLOAT_EQ(GetF32(f, 4), 2.2f);
    // The subject header that starts at byte 1224 holds the version as the integer 2200 for 2.2.
    EXPECT_EQ(GetI32(f, 1224 + L::kVersionCode), 2200);
    TRecordingConfig rc;
    TFileConfig rf;
    ASSERT_TRUE(OpenRecording(odf, rc, rf).Ok);
    EXPECT_FLOAT_EQ(rc.Version, 2.2f);
    EXPECT_FLOAT_EQ(rf.Version, 2.2f);
    EXPECT_EQ(rf.Info.ScoreByteFlag, 0);  // a current file has no score byte per block
}

INSTANTIATE_TEST_SUITE_P(Versions, OldConfiguration, ::testing::Values(2.0f, 1.9f, 2.1f),
                         [](const ::testing::TestParamInfo<float>& i) {
                             // Names each instance by its version times ten, rounded: 1.9f × 10
                             // may come out just under 19, and adding 0.5 before the cast to int
                             // gives "Version19" rather than "Version18".
                             return "Version" + std::to_string(static_cast<int>(i.param * 10 + 0.5f));
                         });

TEST(CreateRecordingFile, IntoAMissingFolderFails) {
    TSetUp s = MakeSetUp(1);
    const TResult r = CreateRecordingFile("/nonexistent/korvalin/Subject1.ODF", s.Config, s.Subjects[0]);
    EXPECT_FALSE(r.Ok);
    EXPECT_FALSE(r.Message.empty());
    // A failed creation must leave the subject marked as having no open file.
    EXPECT_EQ(s.Subjects[0].FileOpen, 0);
}

}  // namespace
