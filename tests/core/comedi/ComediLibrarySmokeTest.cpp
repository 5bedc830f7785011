// The board driver linked against the real comedilib: a device that is not
// there, or a node that is not a Comedi device, is refused with a message
// naming it and the system's reason.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "../common/TempDir.h"
#include "comedi/ComediBoard.h"
#include "comedi/ComediLibrary.h"

using namespace korvalin;
using namespace korvalin::test;

namespace {

bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

TEST(ComediLibrarySmoke, ADeviceThatIsNotThereIsNamedWithTheReason) {
    TTempDir dir;
    std::vector<std::string> absent = {dir.File("comedi0")};
    if (!Exists("/dev/comedi0")) absent.push_back("/dev/comedi0");
    for (const auto& path : absent) {
        SCOPED_TRACE(path);
        TComediLibrary library;
        int error = 0;
        std::string reason;
        EXPECT_EQ(library.Open(path, error, reason), nullptr);
        EXPECT_EQ(error, ENOENT);
        TComediBoard board(library);
        const TResult r = board.Open({path, "", -1});
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Message, "Cannot open the board " + path + ": No such file or directory.");
    }
}

TEST(ComediLibrarySmoke, ANodeThatIsNotAComediDeviceIsRefused) {
    TComediLibrary library;
    TComediBoard board(library);
    const TResult r = board.Open({"/dev/null", "", -1});
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Message.rfind("Cannot open the board /dev/null: ", 0), 0u) << r.Message;
}

TEST(ComediLibrarySmoke, OnlyComediDeviceNodesAreListed) {
    for (const auto& path : TComediLibrary().DevicePaths()) {
        EXPECT_EQ(path.rfind("/dev/comedi", 0), 0u) << path;
        EXPECT_EQ(path.find('_'), std::string::npos) << path;
    }
}
