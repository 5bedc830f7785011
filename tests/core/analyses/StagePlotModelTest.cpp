#include "analyses/StagePlotModel.h"

#include <gtest/gtest.h>

namespace korvalin {
namespace {

// The thinning rule: D by range and rate, P = rate / D.
TEST(StagePlotModel, ThinningTable) {
    struct Case {
        std::int32_t Rate;
        std::int64_t Minutes;
        std::int32_t D, P;
    };
    const Case cases[] = {
        {128, 360, 16, 8}, {256, 360, 32, 8}, {500, 360, 32, 15},                  // 6 hours
        {128, 30, 2, 64},  {128, 31, 4, 32},  {128, 60, 4, 32},   {128, 61, 8, 16}, // edges of the table
        {128, 120, 8, 16}, {128, 121, 16, 8}, {128, 720, 32, 4},  {128, 721, 64, 2},
        {64, 1440, 64, 1}, {63, 30, 1, 63},   {63, 1440, 32, 1},  {9, 360, 8, 1},
        {8, 1440, 2, 4},   {5, 10, 2, 2},     {4, 1440, 1, 4},    {1, 10, 1, 1},
        {129, 30, 4, 32},  {1000, 1441, 128, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TStagePlotModel::Step(c.Rate, c.Minutes), c.D) << c.Rate << " Hz, " << c.Minutes << " min";
        EXPECT_EQ(TStagePlotModel::PointsPerSecond(c.Rate, c.Minutes), c.P) << c.Rate << " Hz, " << c.Minutes << " min";
    }
}

TEST(StagePlotModel, SpacingAndRange) {
    const std::pair<std::int64_t, std::pair<int, int>> cases[] = {
        {1, {5, 4}},     {60, {5, 4}},     {61, {10, 4}},   {120, {10, 4}},  {121, {20, 4}},   {360, {20, 4}},
        {361, {30, 5}},  {720, {30, 5}},   {721, {60, 5}},  {1440, {60, 5}}, {1441, {120, 3}},
    };
    for (const auto& [minutes, expect] : cases) {
        const TAxisSpacing s = TStagePlotModel::Spacing(minutes);
        EXPECT_EQ(s.Increment, expect.first) << minutes;
        EXPECT_EQ(s.MinorTicks, expect.second) << minutes;
    }
    TStageRange r = TStagePlotModel::Range(0, 360, 8640);
    EXPECT_EQ(r.From, 0);
    EXPECT_EQ(r.To, 2160);
    EXPECT_EQ(r.Minutes, 360);
    r = TStagePlotModel::Range(10, 360, 100);  // To bounded by the end epoch
    EXPECT_EQ(r.To, 100);
    EXPECT_EQ(r.Minutes, (100 - 60) / 6);
    EXPECT_FALSE(TStagePlotModel::Range(20, 20, 8640).Ok());
    EXPECT_FALSE(TStagePlotModel::Range(30, 20, 8640).Ok());
    EXPECT_EQ(TStagePlotModel::DefaultScale(1), 500);
    EXPECT_EQ(TStagePlotModel::DefaultScale(7), 20000);
    EXPECT_EQ(TStagePlotModel::DefaultScale(9), 10000);
    EXPECT_EQ(TStagePlotModel::DefaultScale(0), 0);
}

// A step line per epoch; codes 7, 8, 9 draw as 1, 2, 3; with To beyond the
// The traces run to the end of the page that holds epoch To - 1, never
// past the scoring range (hand-worked).
TEST(StagePlotModel, TracesEndWithThePageOfTheRangesEnd) {
    const struct {
        std::int64_t FromMinutes, ToMinutes, EndSegment;
        std::int32_t PageSegments;
        std::int64_t End;
    } cases[] = {
        {0, 60, 8640, 120, 360},     // To 360 ends page 2 exactly
        {0, 50, 8640, 120, 360},     // To 300: page 2 (240 .. 359) to its end
        {0, 50, 8640, 360, 360},
        {10, 41, 8640, 100, 300},    // To 246: page 2 (200 .. 299)
        {0, 50, 310, 120, 310},      // the range ends within that page
        {0, 360, 2000, 360, 2000},   // To bounded by the range end
        {20, 20, 8640, 120, 120},    // no range: nothing more
    };
    for (const auto& c : cases) {
        const TStageRange r = TStagePlotModel::Range(c.FromMinutes, c.ToMinutes, c.EndSegment);
        EXPECT_EQ(TStagePlotModel::TraceEnd(r, c.PageSegments, c.EndSegment), c.End)
            << c.FromMinutes << " to " << c.ToMinutes << " min, page " << c.PageSegments;
    }
}

// range the line ends with the last epoch of the score (never one past it).
TEST(StagePlotModel, HypnogramIsBoundedByTheScore) {
    const std::vector<std::uint8_t> states = {1, 2, 3, 7, 8, 9, 0, 4, 0x21, 3, 2, 1};
    const auto p = TStagePlotModel::Hypnogram(states, 0, 360, 12);
    ASSERT_EQ(p.size(), 24u);
    const double expect[] = {1, 2, 3, 1, 2, 3, 0, 4, 1, 3, 2, 1};
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_DOUBLE_EQ(p[2 * i].X, i / 6.0);
        EXPECT_DOUBLE_EQ(p[2 * i + 1].X, (i + 1) / 6.0);
        EXPECT_EQ(p[2 * i].Y, expect[i]);
        EXPECT_EQ(p[2 * i + 1].Y, expect[i]);
    }
    EXPECT_DOUBLE_EQ(p.back().X, 2.0);
    // An end epoch past the score held: bounded by the score.
    EXPECT_EQ(TStagePlotModel::Hypnogram(states, 0, 360, 40).size(), 24u);
    // From minute 1: epochs 6 .. 11.
    const auto q = TStagePlotModel::Hypnogram(states, 1, 2, 12);
    ASSERT_EQ(q.size(), 12u);
    EXPECT_DOUBLE_EQ(q.front().X, 1.0);
}

TEST(StagePlotModel, TracePointsOfAnEpoch) {
    // 128 Hz, 6-hour range: D 16, P 8; epoch of 10 s from epoch 6.
    std::vector<std::int16_t> x(1280);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<std::int16_t>(i);
    std::vector<TPlotPoint> pts;
    TStagePlotModel::AddEpochTrace(pts, std::span<const std::int16_t>(x), 128, 10, 360, 6, 2, 1000.0);
    ASSERT_EQ(pts.size(), 80u);
    // Point k of second j: sample j x 128 + k x 16.
    EXPECT_DOUBLE_EQ(pts[9].Y, 2.5 - (128 + 16) / 1000.0);
    // x = (n + 8 x 6 x 10) / (8 x 60): epoch 6 starts at minute 1.
    EXPECT_DOUBLE_EQ(pts[0].X, 1.0);
    EXPECT_DOUBLE_EQ(pts[79].X, (79 + 480) / 480.0);
}

}  // namespace
}  // namespace korvalin
