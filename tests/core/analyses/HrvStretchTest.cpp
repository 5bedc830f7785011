// The "ECG - HRV" window's stretch of the page buffers: where it starts,
// how long it is, its bounds, and float channels read from their float
// buffer.
#include "analyses/HrvStretch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "recording/ADChannelConfig.h"
#include "recording/TypeNameTable.h"

namespace korvalin {
namespace {

TEST(HrvStretch, StartAndLengthInThePageBuffers) {
    // Hand-worked: S = seconds x rate; start (PageSegments + n) x S; length
    // S x (L / seconds), held to 3 x PageSegments x S and to the buffer.
    struct TCase {
        std::int32_t Page, Seconds, Rate, N, Length;
        std::int64_t Buffer, Start, Count;
    } cases[] = {
        {120, 10, 1000, 0, 120, 3'600'000, 1'200'000, 120'000},    // 12 epochs from the page start
        {120, 10, 1000, 119, 120, 3'600'000, 2'390'000, 120'000},  // from the page's last epoch on
        {120, 10, 1024, 5, 60, 3'686'400, 1'280'000, 61'440},
        {180, 30, 500, 7, 120, 8'100'000, 2'805'000, 60'000},      // 4 epochs of 30 s
        {120, 10, 1000, 3, 125, 3'600'000, 1'230'000, 120'000},    // 125 / 10 = 12 epochs
        {120, 4, 250, 2, 10, 360'000, 122'000, 2'000},             // 10 / 4 = 2 epochs
        {6, 10, 100, 5, 120, 1'000'000, 11'000, 7'000},            // the three pages end at 18000
        {120, 10, 1000, 3, 120, 1'250'000, 1'230'000, 20'000},   // a short buffer
        {120, 30, 1000, 0, 20, 10'800'000, 3'600'000, 0},          // shorter than one epoch: nothing
        {120, 10, 1000, 120, 120, 3'600'000, 0, 0},                // not an epoch of the page
        {120, 10, 1000, -1, 120, 3'600'000, 0, 0},
        {120, 10, 1000, 0, 120, 1'200'000, 0, 0},                  // the buffer ends where it starts
        {0, 10, 1000, 0, 120, 3'600'000, 0, 0},
        {120, 10, 0, 0, 120, 3'600'000, 0, 0},
    };
    for (const auto& c : cases) {
        const auto r = THrvStretch::Range(c.Page, c.Seconds, c.Rate, c.N, c.Length, c.Buffer);
        SCOPED_TRACE(::testing::Message() << c.Page << " " << c.Seconds << " " << c.Rate << " " << c.N << " " << c.Length);
        EXPECT_EQ(r.Count, c.Count);
        if (c.Count > 0) {
            EXPECT_EQ(r.Start, c.Start);
        }
    }
}

TFileConfig TwoEcgChannels() {
    TFileConfig f;
    f.SetADNumber(3);
    SetChannelType(f.ADChannels[0], ctEEG).Rate = 10;
    SetChannelType(f.ADChannels[1], ctECG).Rate = 10;
    SetChannelType(f.ADChannels[2], ctECG).Rate = 10;
    f.ADChannels[2].DataType = kDataFloat32;
    return f;
}

TEST(HrvStretch, ReadsSixteenBitAndFloatBuffersWithinTheirBounds) {
    TFileConfig f = TwoEcgChannels();
    EXPECT_EQ(THrvStretch::FirstEcgChannel(f), 1);
    // Pages of 2 epochs of 1 s at 10 per second: three pages are 60 samples.
    f.ADChannels[1].History16.resize(60);
    for (int i = 0; i < 60; ++i) f.ADChannels[1].History16[i] = static_cast<std::int16_t>(i * 100 - 3000);
    const auto s = THrvStretch::Read(f, 1, 2, 1, 1, 3, 6);
    ASSERT_EQ(s.size(), 30u);  // slot 3 on, 3 epochs
    EXPECT_EQ(s.front(), 0);
    EXPECT_EQ(s.back(), 2900);
    // Recorded data of the range end at buffer second 5: so does the stretch.
    EXPECT_EQ(THrvStretch::Read(f, 1, 2, 1, 1, 3, 5).size(), 20u);
    EXPECT_TRUE(THrvStretch::Read(f, 1, 2, 1, 1, 3, 3).empty());
    // The float channel: its float buffer, rounded and held to 16 bits;
    // a buffer shorter than the pages ends the stretch.
    const float values[] = {1.5f, -1.5f, -1.4f, 2.49f, 40000.0f, -40000.0f,
                            std::numeric_limits<float>::quiet_NaN(), 32767.4f, -32768.6f, 7.0f};
    const std::int16_t expected[] = {2, -2, -1, 2, 32767, -32768, 0, 32767, -32768, 7};
    f.ADChannels[2].History.assign(40, 0.0f);
    for (int i = 0; i < 10; ++i) f.ADChannels[2].History[30 + i] = values[i];
    f.ADChannels[2].History16.assign(60, 1234);  // not read for a float channel
    const auto g = THrvStretch::Read(f, 2, 2, 1, 1, 3, 6);
    ASSERT_EQ(g.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(g[i], expected[i]) << i;
    // A derived channel beyond the recorded ones is always 16-bit.
    f.ADChannels.push_back(f.ADChannels[2]);
    EXPECT_EQ(THrvStretch::Read(f, 3, 2, 1, 1, 3, 6).front(), 1234);
    EXPECT_TRUE(THrvStretch::Read(f, 9, 2, 1, 1, 3, 6).empty());
    f.ADChannels[1].ChannelType = ctEEG;
    f.ADChannels[2].ChannelType = ctEMG;
    f.ADChannels[3].ChannelType = ctEMG;
    EXPECT_EQ(THrvStretch::FirstEcgChannel(f), -1);
}

}  // namespace
}  // namespace korvalin
