// Sliding page buffers: whatever order the pages are loaded in, the buffers
// hold exactly what a fresh load of the same page holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "ScoringFixtures.h"
#include "scoring/PageData.h"
#include "signal/ChannelOperations.h"

using namespace korvalin;
using namespace korvalin::testing;

namespace {

TFileConfig Open(const std::string& path) {
    TRecordingConfig config;
    TFileConfig f;
    const TResult r = OpenRecording(path, config, f);
    EXPECT_TRUE(r.Ok) << r.Message;
    return f;
}

// Channel 0 gets dV/dt and a running sum of 4 (the automatic scorer's
// list), a derived copy of channel 0 is flipped, the float channel adds 5
// to its int16 buffer.
void SetUpChannels(TFileConfig& f) {
    TChOperation derivative, integral, flip, add;
    derivative.Type = coDerivative;
    derivative.Value = 1.0;
    integral.Type = coIntegral;
    integral.Value = 4.0;
    flip.Type = coFlip;
    add.Type = coAdd;
    add.Value = 5.0;
    f.ADChannels[0].Operations = {derivative, integral};
    f.ADChannels[0].OperationCount = 2;
    f.ADChannels[1].Operations = {add};
    f.ADChannels[1].OperationCount = 1;
    TADChannelConfig derived;
    SetChannelType(derived, ctEEG).Rate = 4;
    derived.DerivedDeletable = 1;
    derived.SourceChannel = 0;
    derived.Operations = {flip};
    derived.OperationCount = 1;
    f.ADChannels.push_back(derived);
}

std::string Differences(const TFileConfig& a, const TFileConfig& b) {
    for (std::size_t i = 0; i < a.ADChannels.size(); ++i) {
        if (a.ADChannels[i].History16 != b.ADChannels[i].History16) return "int16 buffer of channel " + std::to_string(i);
        if (a.ADChannels[i].History != b.ADChannels[i].History) return "float buffer of channel " + std::to_string(i);
    }
    for (std::size_t i = 0; i < a.DOChannels.size(); ++i)
        if (a.DOChannels[i].History != b.DOChannels[i].History) return "output buffer " + std::to_string(i);
    return {};
}

}  // namespace

TEST(PageSlide, AnyOrderOfPagesGivesWhatAFreshLoadGives) {
    // 4-s epochs, 30-epoch pages (120 s) over 3600 s in 7-s blocks (blocks
    // that do not divide a page): 30 pages; the range end moves now and
    // then, and channel 0's list is switched off and on.
    TTempDir dir;
    TTestRecording setup;
    setup.BlockSeconds = 7;
    setup.Seconds = 3598;
    const std::string path = WriteTestRecording(dir, "Rat.ODF", setup);
    TFileConfig sliding = Open(path);
    SetUpChannels(sliding);
    TPageData pages(sliding);
    pages.Configure(30, 4);
    pages.SizeBuffers();

    std::mt19937 random(23);
    std::int32_t page = 0;
    std::int32_t end = 899;
    std::int32_t listed = 2;  // entries of channel 0's list in use; now and then none
    for (int step = 0; step < 300; ++step) {
        if (step % 13 == 7) listed = 2 - listed;
        sliding.ADChannels[0].OperationCount = listed;
        const int move = std::uniform_int_distribution<int>(-3, 3)(random);
        page = std::clamp(page + move, 0, 29);
        if (step % 17 == 5) end = std::uniform_int_distribution<int>(100, 950)(random);
        const std::int32_t segment = page * 30 + std::uniform_int_distribution<int>(0, 29)(random);
        ASSERT_TRUE(pages.Load(segment, end));

        TFileConfig fresh = Open(path);
        SetUpChannels(fresh);
        fresh.ADChannels[0].OperationCount = listed;
        TPageData once(fresh);
        once.Configure(30, 4);
        once.SizeBuffers();
        ASSERT_TRUE(once.Load(segment, end));
        ASSERT_EQ(Differences(sliding, fresh), "") << "step " << step << ", page " << page << ", end " << end;
        ASSERT_EQ(pages.DataSeconds(), once.DataSeconds()) << "step " << step;
    }
}

TEST(PageSlide, DataAddedToTheFileAfterALoadIsRead) {
    // The file ends inside the next page; once more blocks are written, the
    // page that follows is read again where it held no data.
    TTempDir dir;
    TTestRecording setup;
    setup.Seconds = 3600;
    const std::string full = WriteTestRecording(dir, "Full.ODF", setup);
    const auto bytes = ReadAll(full);
    const std::size_t blockBytes = 10 * (4 * 2 + 2 * 4 + 1);  // int16 at 4 Hz, float at 2 Hz, one output
    const std::size_t header = bytes.size() - 360 * blockBytes;
    const std::string path = dir.Path("Rat.ODF");
    WriteAll(path, TBytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(header + 150 * blockBytes)));

    TFileConfig f = Open(path);
    TPageData pages(f);
    pages.Configure(120, 10);
    pages.SizeBuffers();
    ASSERT_TRUE(pages.Load(0, 360));  // seconds 0 .. 2400 of which 1500 hold data
    EXPECT_EQ(CheckBuffers(f, -1200, 3600, 1500), "");
    WriteAll(path, bytes);
    ASSERT_TRUE(pages.Load(120, 360));
    EXPECT_EQ(CheckBuffers(f, 0, 3600, 3600), "");
}

TEST(PageSlide, SamplesChangedOutsideTheListsAreReadAgainAfterInvalidate) {
    TTempDir dir;
    TFileConfig f = Open(WriteTestRecording(dir, "Rat.ODF", TTestRecording{}));
    TPageData pages(f);
    pages.Configure(120, 10);
    pages.SizeBuffers();
    ASSERT_TRUE(pages.Load(120, 360));
    for (auto& v : f.ADChannels[0].History16) v = -7;
    pages.Invalidate();
    ASSERT_TRUE(pages.Load(240, 360));
    EXPECT_EQ(CheckBuffers(f, 1200, 3600, 3600), "");
}
