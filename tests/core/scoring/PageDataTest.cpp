// Page loading: three pages of every buffer type placed by epoch, zero where
// no data or range reaches, derived channels and operation lists applied.
#include <gtest/gtest.h>

#include "ScoringFixtures.h"
#include "signal/ChannelOperations.h"
#include "scoring/PageData.h"
#include "scoring/RecordingReader.h"

using namespace korvalin;
using namespace korvalin::testing;

namespace {

TFileConfig OpenTestRecording(const std::string& path) {
    TRecordingConfig config;
    TFileConfig f;
    const TResult r = OpenRecording(path, config, f);
    EXPECT_TRUE(r.Ok) << r.Message;
    return f;
}

struct TPageCase {
    std::int32_t EpochSeconds;
    std::int32_t PageSegments;
    std::int32_t BlockSeconds;
};

class PageLoading : public ::testing::TestWithParam<TPageCase> {};

}  // namespace

// A recording of three and a half pages, scored over its whole length:
// the first, a middle and the partial last page, each loaded from its
// first and from its last epoch, after another page filled the buffers.
TEST_P(PageLoading, EveryBufferHoldsItsSecondsAndZeroBeyondTheData) {
    const TPageCase c = GetParam();
    const std::int64_t P = static_cast<std::int64_t>(c.PageSegments) * c.EpochSeconds;  // page seconds
    TTestRecording setup;
    setup.BlockSeconds = c.BlockSeconds;
    setup.Seconds = (7 * P / 2) / c.BlockSeconds * c.BlockSeconds;
    TTempDir dir;
    TFileConfig f = OpenTestRecording(WriteTestRecording(dir, "Rat.ODF", setup));
    const auto end = static_cast<std::int32_t>(setup.Seconds / c.EpochSeconds);  // the whole recording

    TPageData pages(f);
    pages.Configure(c.PageSegments, c.EpochSeconds);
    EXPECT_EQ(pages.PageSeconds(), P);
    pages.SizeBuffers();
    for (std::int32_t page : {1, 0, 2, 3}) {
        for (std::int32_t at : {0, c.PageSegments - 1}) {
            const std::int32_t segment = page * c.PageSegments + at;
            ASSERT_TRUE(pages.Load(segment, end));
            EXPECT_EQ(pages.LoadedPage(), page);
            const std::string fault = CheckBuffers(f, (page - 1) * P, 3 * P, setup.Seconds);
            EXPECT_TRUE(fault.empty()) << "page " << page << " from epoch " << at << ": " << fault;
            // Filling the buffers with another page between the loads shows
            // that nothing of it stays behind.
            ASSERT_TRUE(pages.Load(c.PageSegments + 1, end));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EpochsAndPages, PageLoading,
                         ::testing::Values(TPageCase{4, 120, 10}, TPageCase{4, 180, 10}, TPageCase{10, 120, 10},
                                           TPageCase{10, 180, 10}, TPageCase{30, 120, 10}, TPageCase{30, 180, 10},
                                           // blocks that do not divide a page
                                           TPageCase{10, 120, 7}, TPageCase{4, 180, 25}),
                         [](const ::testing::TestParamInfo<TPageCase>& i) {
                             return std::to_string(i.param.EpochSeconds) + "s" +
                                    std::to_string(i.param.PageSegments) + "epochs" +
                                    std::to_string(i.param.BlockSeconds) + "sBlocks";
                         });

TEST(PageData, NothingPastTheEndOfTheRangeIsShown) {
    // 10-s epochs, 120-epoch pages (1200 s); the range ends at epoch 250,
    // in the middle of page 2, while the data go on to 3600 s.
    TTempDir dir;
    TFileConfig f = OpenTestRecording(WriteTestRecording(dir, "Rat.ODF", TTestRecording{}));
    TPageData pages(f);
    pages.Configure(120, 10);
    pages.SizeBuffers();
    for (std::int32_t segment : {240, 249, 150}) {
        ASSERT_TRUE(pages.Load(segment, 250));
        const std::int64_t origin = (segment / 120 - 1) * 1200;
        const std::string fault = CheckBuffers(f, origin, 3600, 2500);
        EXPECT_TRUE(fault.empty()) << "from epoch " << segment << ": " << fault;
    }
}

TEST(PageData, DataEndingInsideAPageIsFollowedByZeros) {
    // 2000 s of data, a range of 3000 s.
    TTempDir dir;
    TTestRecording setup;
    setup.Seconds = 2000;
    TFileConfig f = OpenTestRecording(WriteTestRecording(dir, "Rat.ODF", setup));
    TPageData pages(f);
    pages.Configure(120, 10);
    pages.SizeBuffers();
    ASSERT_TRUE(pages.Load(130, 300));
    EXPECT_EQ(pages.DataSeconds(), 2000);
    EXPECT_EQ(CheckBuffers(f, 0, 3600, 2000), "");
    ASSERT_TRUE(pages.Load(250, 300));
    EXPECT_EQ(pages.DataSeconds(), 800);
    EXPECT_EQ(CheckBuffers(f, 1200, 3600, 2000), "");
}

TEST(PageData, DigitalInputsHaveThreePagesToo) {
    TTestRecording setup;
    setup.DigitalInput = true;
    TTempDir dir;
    TFileConfig f = OpenTestRecording(WriteTestRecording(dir, "Rat.ODF", setup));
    ASSERT_EQ(f.DIChannels.size(), 1u);
    TPageData pages(f);
    pages.Configure(120, 10);
    pages.SizeBuffers();
    EXPECT_EQ(f.DIChannels[0].Samples.size(), 3u * 1200 * 4);
    ASSERT_TRUE(pages.Load(130, 360));
    EXPECT_EQ(pages.DataSeconds(), 3600);
    EXPECT_EQ(CheckBuffers(f, 0, 3600, 3600), "");
}

TEST(PageData, SlotsCountFromThePreviousPage) {
    TTempDir dir;
    TFileConfig f = OpenTestRecording(WriteTestRecording(dir, "Rat.ODF", TTestRecording{}));
    TPageData pages(f);
    pages.Configure(120, 10);
    EXPECT_EQ(pages.SlotOf(0), -1);  // nothing loaded
    ASSERT_TRUE(pages.Load(130, 360));
    EXPECT_EQ(pages.SlotOf(0), 0);
    EXPECT_EQ(pages.SlotOf(130), 130);
    EXPECT_EQ(pages.SlotOf(359), 359);
    EXPECT_EQ(pages.SlotOf(360), -1);
    ASSERT_TRUE(pages.Load(5, 360));
    EXPECT_EQ(pages.SlotOf(5), 125);
    // Epoch r of the current page begins at sample (PageSeconds + r x 10) x Rate.
    EXPECT_EQ(pages.SlotSample(pages.SlotOf(5), 4), (1200 + 5 * 10) * 4);
    EXPECT_EQ(f.ADChannels[0].History16[static_cast<std::size_t>(pages.SlotSample(pages.SlotOf(5), 4))],
              Int16Value(50));
}

TEST(PageData, TheOperationListWorksOnThePageAndTwoEpochsAround) {
    // dV/dt then a running sum of 4 on channel 0 (4 samples per second,
    // value t + 1): inside the range the first difference is 1 at the first
    // sample of every second and 0 elsewhere, so every full window of 4
    // sums to exactly 1; the range's first 4 samples become 0; outside the
    // range the samples stay as read.
    TTempDir dir;
    TFileConfig f = OpenTestRecording(WriteTestRecording(dir, "Rat.ODF", TTestRecording{}));
    TChOperation derivative, integral;
    derivative.Type = coDerivative;
    derivative.Value = 1.0;
    integral.Type = coIntegral;
    integral.Value = 4.0;
    f.ADChannels[0].Operations = {derivative, integral};
    f.ADChannels[0].OperationCount = 2;
    // A float channel's list changes only its int16 buffer.
    TChOperation add;
    add.Type = coAdd;
    add.Value = 5.0;
    f.ADChannels[1].Operations = {add};
    f.ADChannels[1].OperationCount = 1;

    TPageData pages(f);
    pages.Configure(120, 10);
    pages.SizeBuffers();
    ASSERT_TRUE(pages.Load(120, 360));
    const std::int64_t start = 4 * (1200 - 20), end = 2 * 4 * (1200 + 10);
    EXPECT_EQ(pages.OperationStart(4), start);
    EXPECT_EQ(pages.OperationEnd(4), end);
    const auto& x = f.ADChannels[0].History16;
    ASSERT_EQ(x.size(), 3u * 1200 * 4);
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(x.size()); ++i) {
        std::int16_t want = Int16Value(i / 4);  // buffer origin is second 0
        if (i >= start && i < start + 4) want = 0;
        else if (i >= start + 4 && i < end) want = 1;
        ASSERT_EQ(x[static_cast<std::size_t>(i)], want) << "sample " << i;
    }
    EXPECT_EQ(CheckBuffers(f, 0, 3600, 3600, false), "");  // the float samples are unchanged
}

TEST(PageData, DerivedChannelsCopyTheirSourceBeforeAnyList) {
    TTempDir dir;
    TFileConfig f = OpenTestRecording(WriteTestRecording(dir, "Rat.ODF", TTestRecording{}));
    // A duplicate of channel 0 with "flip"; channel 0 itself adds 100.
    TADChannelConfig derived;
    SetChannelType(derived, ctEEG).Rate = 4;
    derived.DerivedDeletable = 1;
    derived.SourceChannel = 0;
    TChOperation flip;
    flip.Type = coFlip;
    derived.Operations = {flip};
    derived.OperationCount = 1;
    f.ADChannels.push_back(derived);
    TChOperation add;
    add.Type = coAdd;
    add.Value = 100.0;
    f.ADChannels[0].Operations = {add};
    f.ADChannels[0].OperationCount = 1;

    TPageData pages(f);
    pages.Configure(120, 10);
    pages.SizeBuffers();
    ASSERT_EQ(f.ADChannels[2].History16.size(), 3u * 1200 * 4);
    ASSERT_TRUE(pages.Load(130, 360));
    const std::int64_t start = pages.OperationStart(4), end = pages.OperationEnd(4);
    for (std::int64_t i = 0; i < 3 * 1200 * 4; ++i) {
        const std::int16_t raw = Int16Value(i / 4);
        const bool inside = i >= start && i < end;
        ASSERT_EQ(f.ADChannels[0].History16[static_cast<std::size_t>(i)], inside ? raw + 100 : raw) << i;
        ASSERT_EQ(f.ADChannels[2].History16[static_cast<std::size_t>(i)], inside ? -raw : raw) << i;
    }
}

TEST(PageData, ChannelsAddedLaterAreSizedAtTheNextLoad) {
    TTempDir dir;
    TFileConfig f = OpenTestRecording(WriteTestRecording(dir, "Rat.ODF", TTestRecording{}));
    TPageData pages(f);
    pages.Configure(120, 10);
    pages.SizeBuffers();
    ASSERT_TRUE(pages.Load(0, 360));
    TADChannelConfig derived;
    SetChannelType(derived, ctEEG).Rate = 4;
    derived.DerivedDeletable = 1;
    derived.SourceChannel = 0;
    f.ADChannels.push_back(derived);
    ASSERT_TRUE(pages.Load(0, 360));
    EXPECT_EQ(f.ADChannels[2].History16, f.ADChannels[0].History16);
}

TEST(RecordingReader, AnotherReaderTakesTheChannelSetUp) {
    TTempDir dir;
    const std::string path = WriteTestRecording(dir, "Rat.ODF", TTestRecording{});
    TFileConfig window = OpenTestRecording(path);
    TChOperation flip;
    flip.Type = coFlip;
    window.ADChannels[0].Operations = {flip};
    window.ADChannels[0].OperationCount = 1;
    TADChannelConfig derived;
    SetChannelType(derived, ctEEG).Rate = 4;
    derived.DerivedDeletable = 1;
    derived.SourceChannel = 0;
    derived.TypeName = "EEG-D";
    window.ADChannels.push_back(derived);

    TFileConfig own = OpenTestRecording(path);
    TRecordingReader::CopyChannelSetup(window, own);
    ASSERT_EQ(own.ADChannels.size(), 3u);
    EXPECT_EQ(own.ADChannels[2].TypeName.Str(), "EEG-D");
    EXPECT_EQ(own.ADChannels[0].OperationCount, 1);
    // Its own buffers: a stretch read there leaves the window's untouched.
    TRecordingReader::SizeBuffers(own, 30);
    TRecordingReader reader;
    EXPECT_EQ(reader.ReadSpan(own, 95, 30, 0), 30);
    EXPECT_EQ(CheckBuffers(own, 95, 30, 3600), "");
    EXPECT_TRUE(window.ADChannels[0].History16.empty());
    // A stretch larger than the buffers reads nothing.
    EXPECT_EQ(reader.ReadSpan(own, 0, 31, 0), -1);
}
