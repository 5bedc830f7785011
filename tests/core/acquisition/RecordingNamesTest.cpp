// A subject whose recording name is longer than its folder allows is
// refused before the scan starts, with the path and the reason; the
// longest name the folder allows records.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "EngineRig.h"

using namespace korvalin;
using namespace korvalin::test;

TEST(RecordingNames, ANameLongerThanTheFolderAllowsIsRefusedBeforeTheScan) {
    struct TCase {
        long Extra;  // bytes of "<name>.ODF" past the limit
        bool Starts;
    };
    for (const TCase c : {TCase{0, true}, TCase{1, false}}) {
        TEngineRig rig;
        const long limit = pathconf(rig.Dir.Path().c_str(), _PC_NAME_MAX);
        ASSERT_GT(limit, 10);
        const std::string name(static_cast<std::size_t>(limit + c.Extra - 4), 'r');
        rig.Subjects[0].Info.FileName = name;
        const std::string path = rig.Dir.Path() + "/" + name + ".ODF";
        const TResult r = rig.Engine->StartRecording(rig.Settings);
        EXPECT_EQ(r.Ok, c.Starts) << r.Message;
        if (c.Starts) {
            rig.RunFor(20000);
            EXPECT_TRUE(std::filesystem::is_regular_file(path));
            EXPECT_TRUE(rig.Prompt.Asked.empty());
        } else {
            EXPECT_EQ(r.Message, "Cannot open data file " + path + ": File name too long (" +
                                     std::to_string(limit + 1) + " bytes; at most " + std::to_string(limit) + ")");
            EXPECT_TRUE(std::filesystem::is_empty(rig.Dir.Path())) << "nothing created";
        }
        rig.Engine->Stop();
    }
}
