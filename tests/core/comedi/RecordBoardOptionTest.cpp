// korvalin-cli record --board: a device that cannot be opened stops the
// command before anything is written, naming the device and the reason.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>

#include "../../../cli/OutputLoggingBoard.h"
#include "../common/Shell.h"
#include "../common/TempDir.h"
#include "FakeComediDevice.h"
#include "comedi/ComediBoard.h"

using namespace korvalin;
using namespace korvalin::test;

namespace {

// KORVALIN_CLI is a build-time macro holding the path of the korvalin-cli program; each test runs
// that program through a shell rather than calling its code.
const std::string kCli = KORVALIN_CLI;

// True whenever stat succeeds, so a folder or a device node counts as well as a plain file; a path
// that cannot be reached gives false.
bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

// A two-subject configuration is made first, so the only thing that can fail is the board; the
// empty folder "d" is the output folder and must still be empty after each refused record.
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
    // Two cases always run: a path in the temporary folder that does not exist, and /dev/null,
    // which opens but is not a Comedi device.
    std::vector<TCase> cases = {{dir.File("comedi0"), "No such file or directory"},
                                {"/dev/null", "it is not a Comedi device"}};
    // /dev/comedi0 is tried only when the machine has no such node, since a real board there would
    // open or fail for another reason.
    if (!Exists("/dev/comedi0")) cases.push_back({"/dev/comedi0", "No such file or directory"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Device);
        const std::string out = Shell("cd '" + dir.Path() + "' && '" + kCli +
                                          "' record one.cfg --seconds 10 --out d --board '" + c.Device + "' 2>&1",
                                      status);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 0);
        // The device and the reason are looked for separately, so the message must read "Cannot
        // open the board DEVICE: " followed by a reason that holds the expected text.
        EXPECT_NE(out.find("Cannot open the board " + c.Device + ": "), std::string::npos) << out;
        EXPECT_NE(out.find(c.Reason), std::string::npos) << out;
        EXPECT_TRUE(std::filesystem::is_empty(dir.File("d")));
    }
}

// The device may or may not exist on this machine; the test passes only if the refusal of --start
// comes instead of any message about the board.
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
    // Subject1.ODF is where the one subject's recording would go; its absence shows that the
    // refusal came before any file was written.
    EXPECT_FALSE(Exists(dir.File("Subject1.ODF")));
}

TEST(RecordBoardOption, TheOutputLogPassesTheBoardsReasonOn) {
    // record drives the engine through its output log: a refusal keeps its reason.
    TManualClock clock;
    TFakeComediDevice card(clock);
    MakeMultifunction(card, 2);
    TFakeComediSystem system;
    // Mapping the path to the fake card lets TComediBoard open "/dev/comedi0" without real
    // hardware; the card has 2 analog inputs, as the expected message below states.
    system.Devices["/dev/comedi0"] = &card;
    TComediBoard board(system);
    ASSERT_TRUE(board.Open({"/dev/comedi0", "", -1}).Ok);
    // 1 << 5 is 32, a mask with only bit 5 set; per the expected text this asks for input 5, which
    // a card with inputs 0 and 1 cannot scan.
    board.SetNeeds({std::uint64_t{1} << 5, 0, 0});
    cli::TOutputLoggingBoard logging(board);
    TScanList channels{}, types{}, gains{};
    std::uint16_t* ring = logging.AllocateScanBuffer(1024 * kScanEntries * 2);
    std::int32_t rate = 1024, pre = 0;
    std::int64_t points = 1024 * kScanEntries * 2;
    // The wrapper must return the board's kCannotScan code unchanged rather than turning it into a
    // code of its own.
    EXPECT_EQ(logging.StartBackgroundScan(0, channels, types, gains, kScanEntries, rate, pre, points, ring, 11),
              TComediBoard::kCannotScan);
    EXPECT_EQ(logging.ErrorText(0), "/dev/comedi0 (fake-6221): it has 2 analog inputs; the set-up reads input 5.");
    // The ring was allocated through the wrapper, so it is released through the wrapper as well.
    logging.ReleaseScanBuffer(ring);
}
