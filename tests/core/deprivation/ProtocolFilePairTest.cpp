// A configuration and its CONFIG.cfg.protocol change together or not at
// all: a protocol file whose data cannot reach the disk (a full disk: its
// sync fails) leaves the configuration as it was too; a save killed between
// its two renames leaves a pair the readers refuse by name, never one they
// run; a protocol file that is a named pipe is refused instead of waited
// on, and one that is no text is refused without its bytes in the message.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <csignal>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "../common/TempDir.h"
#include "acquisition/SubjectSetup.h"
#include "common/BinaryFile.h"
#include "common/TemporaryFile.h"
#include "deprivation/ProtocolFile.h"
#include "recording/ConfigurationFile.h"

namespace korvalin {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A configuration of `count` subjects, to be saved as `name` in a fresh folder.
struct TPairRig {
    test::TTempDir Dir;
    std::string Cfg;
    TRecordingConfig Config;
    std::vector<TFileConfig> Subjects;
    TPairRig(const std::string& name, int count) : Cfg(Dir.File(name)) {
        Config.SubjectCount = count;
        Subjects = BuildSubjects(Config);
    }
};

TEST(ProtocolFilePair, BothFilesOrNeither) {
    TPairRig rig("p.cfg", 2);
    auto& [dir, cfg, config, subjects] = rig;
    TProtocolFile protocol;
    ASSERT_TRUE(SaveConfigurationWithProtocol(cfg, config, subjects, protocol));
    const std::string cfgBefore = Slurp(cfg), protocolBefore = Slurp(cfg + ".protocol");
    EXPECT_EQ(protocolBefore.rfind("type = none\n", 0), 0u) << protocolBefore;

    TRecordingConfig changed = config;
    changed.SDMode = 1;
    protocol.Settings.Type = TProtocolType::TSD;
    TResult r;
    {
        TBinaryFile::InjectSyncFault(ENOSPC);
        r = SaveConfigurationWithProtocol(cfg, changed, subjects, protocol);
        TBinaryFile::InjectSyncFault(0);
    }
    ASSERT_FALSE(r);
    EXPECT_NE(r.Message.find("No space left on device"), std::string::npos) << r.Message;
    EXPECT_EQ(Slurp(cfg), cfgBefore);
    EXPECT_EQ(Slurp(cfg + ".protocol"), protocolBefore);
    // A folder in the protocol file's place: refused before either is written.
    fs::remove(cfg + ".protocol");
    fs::create_directory(cfg + ".protocol");
    std::ofstream(cfg + ".protocol/x") << "x";
    r = SaveConfigurationWithProtocol(cfg, changed, subjects, protocol);
    ASSERT_FALSE(r);
    EXPECT_EQ(Slurp(cfg), cfgBefore);
    fs::remove_all(cfg + ".protocol");
    // Without a fault both change.
    ASSERT_TRUE(SaveConfigurationWithProtocol(cfg, changed, subjects, protocol));
    EXPECT_NE(Slurp(cfg), cfgBefore);
    EXPECT_EQ(Slurp(cfg + ".protocol").rfind("type = tsd\n", 0), 0u);
    for (const auto& e : fs::directory_iterator(dir.Path()))
        EXPECT_NE(e.path().filename().string().rfind(".kv-", 0), 0u) << e.path();
}

TEST(ProtocolFilePair, ANamedPipeIsRefusedNotWaitedOn) {
    TPairRig rig("p.cfg", 1);
    auto& [dir, cfg, config, subjects] = rig;
    ASSERT_TRUE(SaveConfiguration(cfg, config, subjects));
    ASSERT_EQ(::mkfifo((cfg + ".protocol").c_str(), 0644), 0);
    TProtocolFile protocol;
    const TResult r = ReadProtocol(cfg, config, subjects, protocol);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.Message, "Cannot open protocol file " + cfg + ".protocol: Is a named pipe, not a regular file");
}

// The CRC-32 of a file's bytes, by zlib's own function, as eight hex digits.
std::string Crc32Of(const std::string& bytes) {
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    char text[16];
    std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(crc));
    return text;
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

TEST(ProtocolFilePair, TheProtocolFileRecordsTheCrcOfItsConfiguration) {
    // The CRC-32 check value of "123456789" is cbf43926.
    const std::string digits = "123456789";
    EXPECT_EQ(ConfigurationStamp(std::vector<std::uint8_t>(digits.begin(), digits.end())), "cbf43926");
    TPairRig rig("p.cfg", 3);
    auto& [dir, cfg, config, subjects] = rig;
    ASSERT_TRUE(SaveConfigurationWithProtocol(cfg, config, subjects, TProtocolFile{}));
    const std::string text = Slurp(cfg + ".protocol");
    const std::string last = "configuration-crc32 = " + Crc32Of(Slurp(cfg)) + "\n";
    ASSERT_GE(text.size(), last.size());
    EXPECT_EQ(text.substr(text.size() - last.size()), last) << text;
}

// The pairs a reader may meet, each with what it must do.
TEST(ProtocolFilePair, APairNotSavedTogetherIsRefusedNamingBoth) {
    TPairRig rig("p.cfg", 2);
    auto& [dir, cfg, config, subjects] = rig;
    TProtocolFile stim;
    stim.Settings.Type = TProtocolType::NREMSStim;
    ASSERT_TRUE(SaveConfigurationWithProtocol(cfg, config, subjects, stim));
    const std::string stimConfig = Slurp(cfg), stimText = Slurp(cfg + ".protocol");
    TRecordingConfig other = config;
    other.MotorRotationLength = 35;
    ASSERT_TRUE(SaveConfigurationWithProtocol(cfg, other, subjects, TProtocolFile{}));
    const std::string noneConfig = Slurp(cfg), noneText = Slurp(cfg + ".protocol");
    ASSERT_NE(stimConfig, noneConfig);
    const std::string refusal = cfg + " and " + cfg +
                                ".protocol were not saved together (a save was cut off, or one of them was replaced on "
                                "its own): which protocol they hold is unknown, and neither is used. Set the protocol "
                                "again and save the configuration, or remove " + cfg + ".protocol.";
    // An older protocol file, without the stamp: taken as it stands.
    std::string unstamped = stimText.substr(0, stimText.find("configuration-crc32"));
    const struct {
        const char* Name;
        std::string Config, Text;
        bool Taken;
    } cases[] = {
        {"saved together", stimConfig, stimText, true},
        {"saved together, the other", noneConfig, noneText, true},
        {"new protocol file, old configuration", noneConfig, stimText, false},
        {"old protocol file, new configuration", stimConfig, noneText, false},
        {"protocol file without a stamp", noneConfig, unstamped, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteText(cfg, c.Config);
        WriteText(cfg + ".protocol", c.Text);
        TRecordingConfig read;
        std::vector<TFileConfig> list;
        ASSERT_TRUE(LoadConfiguration(cfg, read, list));
        TProtocolFile protocol;
        protocol.Settings.MotorLength = 99;
        const TResult r = ReadProtocol(cfg, read, list, protocol);
        EXPECT_EQ(r.Ok, c.Taken) << r.Message;
        if (c.Taken) continue;
        EXPECT_EQ(r.Message, refusal);
        EXPECT_EQ(protocol.Settings.MotorLength, 99);  // left as it was
    }
}

// What a kill between the two renames of a save leaves: a real process,
// killed as kill -9 kills, before each of the renames in turn.
TEST(ProtocolFilePair, ASaveKilledBetweenItsRenamesNeverRunsAMixedPair) {
    TPairRig rig("k.cfg", 2);
    auto& [dir, cfg, config, subjects] = rig;
    TProtocolFile none;
    ASSERT_TRUE(SaveConfigurationWithProtocol(cfg, config, subjects, none));
    const std::string oldConfig = Slurp(cfg), oldText = Slurp(cfg + ".protocol");
    TRecordingConfig changed = config;
    changed.MotorRotationLength = 40;
    TProtocolFile stim;
    stim.Settings.Type = TProtocolType::NREMSStim;
    for (const int kill : {1, 2, 3}) {
        SCOPED_TRACE(kill);
        WriteText(cfg, oldConfig);
        WriteText(cfg + ".protocol", oldText);
        const pid_t child = fork();
        if (child == 0) {
            TTemporaryFile::InjectRenameKill(kill);
            SaveConfigurationWithProtocol(cfg, changed, subjects, stim);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        TRecordingConfig read;
        std::vector<TFileConfig> list;
        ASSERT_TRUE(LoadConfiguration(cfg, read, list));
        TProtocolFile protocol;
        const TResult r = ReadProtocol(cfg, read, list, protocol);
        if (kill == 1) {
            // Killed before the first rename: the old pair, whole.
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
            EXPECT_EQ(Slurp(cfg), oldConfig);
            EXPECT_EQ(Slurp(cfg + ".protocol"), oldText);
            ASSERT_TRUE(r) << r.Message;
            EXPECT_EQ(protocol.Settings.Type, TProtocolType::NoSD);
        } else if (kill == 2) {
            // Between the renames: the new protocol file beside the old
            // configuration, refused by name.
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
            EXPECT_EQ(Slurp(cfg), oldConfig);
            EXPECT_NE(Slurp(cfg + ".protocol"), oldText);
            ASSERT_FALSE(r);
            EXPECT_NE(r.Message.find(cfg + " and " + cfg + ".protocol were not saved together"), std::string::npos)
                << r.Message;
        } else {
            // No third rename: the save completes, the new pair.
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_NE(Slurp(cfg), oldConfig);
            ASSERT_TRUE(r) << r.Message;
            EXPECT_EQ(protocol.Settings.Type, TProtocolType::NREMSStim);
            EXPECT_EQ(read.MotorRotationLength, 40);
        }
    }
}

TEST(ProtocolFilePair, AProtocolFileThatIsNoTextIsRefusedByName) {
    TPairRig rig("b.cfg", 1);
    auto& [dir, cfg, config, subjects] = rig;
    ASSERT_TRUE(SaveConfiguration(cfg, config, subjects));
    const std::string expected = cfg + ".protocol is not a protocol file: it holds binary data, not \"key = value\" lines.";
    // A configuration's own bytes, and text with one NUL in it.
    for (const std::string& bytes : {Slurp(cfg), std::string("type = tsd\ndirection = le") + '\0' + "ft\n"}) {
        WriteText(cfg + ".protocol", bytes);
        TProtocolFile protocol;
        const TResult r = ReadProtocol(cfg, config, subjects, protocol);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.Message, expected);
    }
    // A long line that is no setting is quoted short.
    WriteText(cfg + ".protocol", "type = none\n" + std::string(200, 'x') + "\n");
    TProtocolFile protocol;
    const TResult r = ReadProtocol(cfg, config, subjects, protocol);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.Message, cfg + ".protocol, line 2: \"" + std::string(60, 'x') + "...\" is not key = value");
}

// The criteria file is named relative to the configuration's folder when it
// lies there or below, so the folder can move with its files; else by its
// full path. Read back, it is a full path either way.
TEST(ProtocolFilePair, TheCriteriaFileMovesWithTheConfigurationsFolder) {
    TPairRig rig("exp/c.cfg", 1);
    auto& [dir, cfg, config, subjects] = rig;
    fs::create_directories(dir.File("exp/crit"));
    fs::create_directories(dir.File("other"));
    const struct {
        std::string Criteria, Written;
    } cases[] = {
        {dir.File("exp/K.ASC"), "K.ASC"},
        {dir.File("exp/crit/../crit/K.ASC"), "crit/K.ASC"},
        {dir.File("other/K.ASC"), dir.File("other/K.ASC")},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Criteria);
        TProtocolFile protocol;
        protocol.CriteriaFile = c.Criteria;
        ASSERT_TRUE(SaveConfigurationWithProtocol(cfg, config, subjects, protocol));
        const std::string text = Slurp(cfg + ".protocol");
        EXPECT_NE(text.find("\ncriteria = " + c.Written + "\n"), std::string::npos) << text;
        TProtocolFile read;
        ASSERT_TRUE(ReadProtocol(cfg, config, subjects, read));
        EXPECT_EQ(read.CriteriaFile, c.Criteria.empty() ? "" : fs::path(c.Criteria).lexically_normal().string());
    }
    // The folder moved as a whole: the file beside it is found at its new place.
    TProtocolFile protocol;
    protocol.CriteriaFile = dir.File("exp/K.ASC");
    ASSERT_TRUE(SaveConfigurationWithProtocol(cfg, config, subjects, protocol));
    fs::rename(dir.File("exp"), dir.File("moved"));
    TProtocolFile read;
    ASSERT_TRUE(ReadProtocol(dir.File("moved/c.cfg"), config, subjects, read));
    EXPECT_EQ(read.CriteriaFile, dir.File("moved/K.ASC"));
}

}  // namespace
}  // namespace korvalin
