// A configuration and its CONFIG.cfg.protocol change together or not at
// all: a protocol file whose data cannot reach the disk (a full disk: its
// sync fails) leaves the configuration as it was too; and a protocol file
// that is a named pipe is refused instead of waited on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "../common/TempDir.h"
#include "acquisition/SubjectSetup.h"
#include "common/BinaryFile.h"
#include "deprivation/ProtocolFile.h"
#include "recording/ConfigurationFile.h"

namespace korvalin {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ProtocolFilePair, BothFilesOrNeither) {
    test::TTempDir dir;
    const std::string cfg = dir.File("p.cfg");
    TRecordingConfig config;
    config.SubjectCount = 2;
    const auto subjects = BuildSubjects(config);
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
    test::TTempDir dir;
    const std::string cfg = dir.File("p.cfg");
    TRecordingConfig config;
    config.SubjectCount = 1;
    const auto subjects = BuildSubjects(config);
    ASSERT_TRUE(SaveConfiguration(cfg, config, subjects));
    ASSERT_EQ(::mkfifo((cfg + ".protocol").c_str(), 0644), 0);
    TProtocolFile protocol;
    const TResult r = ReadProtocol(cfg, config, subjects, protocol);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.Message, "Cannot open protocol file " + cfg + ".protocol: Is a named pipe, not a regular file");
}

}  // namespace
}  // namespace korvalin
