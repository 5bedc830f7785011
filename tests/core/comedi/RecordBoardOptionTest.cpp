// korvalin-cli record --board: a device that cannot be opened stops the
// command before anything is written, naming the device and the reason.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>

#include "../common/Shell.h"
#include "../common/TempDir.h"

using namespace korvalin::test;

namespace {

const std::string kCli = KORVALIN_CLI;

bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

TEST(RecordBoardOption, ABoardThatWillNotOpenIsNamedWithTheReasonAndNothingIsWritten) {
    TTempDir dir;
    int status = -1;
    Shell("cd '" + dir.Path() + "' && '" + kCli + "' new-config --subjects 2 one.cfg 2>&1", status);
    ASSERT_EQ(status, 0);
    std::filesystem::create_directory(dir.File("d"));
    struct TCase {
        std::string Device;
        std::string Reason;
    };
    std::vector<TCase> cases = {{dir.File("comedi0"), "No such file or directory"},
                                {"/dev/null", "it is not a Comedi device"}};
    if (!Exists("/dev/comedi0")) cases.push_back({"/dev/comedi0", "No such file or directory"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Device);
        const std::string out = Shell("cd '" + dir.Path() + "' && '" + kCli +
                                          "' record one.cfg --seconds 10 --out d --board '" + c.Device + "' 2>&1",
                                      status);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 0);
        EXPECT_NE(out.find("Cannot open the board " + c.Device + ": "), std::string::npos) << out;
        EXPECT_NE(out.find(c.Reason), std::string::npos) << out;
        EXPECT_TRUE(std::filesystem::is_empty(dir.File("d")));
    }
}

TEST(RecordBoardOption, TheSimulatedClocksStartIsRefusedWithABoard) {
    TTempDir dir;
    int status = -1;
    Shell("cd '" + dir.Path() + "' && '" + kCli + "' new-config --subjects 1 one.cfg 2>&1", status);
    ASSERT_EQ(status, 0);
    const std::string out = Shell("cd '" + dir.Path() + "' && '" + kCli +
                                      "' record one.cfg --seconds 10 --out . --board /dev/comedi0 "
                                      "--start 2026-01-01T10:00:00 2>&1",
                                  status);
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(out.find("--start sets the simulated clock"), std::string::npos) << out;
    EXPECT_FALSE(Exists(dir.File("Subject1.ODF")));
}
