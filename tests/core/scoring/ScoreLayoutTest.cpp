// Layout arithmetic of the Score window, with the guarded divisions.
#include <gtest/gtest.h>

#include "scoring/ColourSchemes.h"
#include "scoring/ScoreLayout.h"

using namespace korvalin;

TEST(ScoreLayout, PagesAndCellsFollowTheScreenWidth) {
    EXPECT_EQ(TScoreLayout::PageSegmentsFor(1366), 120);
    EXPECT_EQ(TScoreLayout::PageSegmentsFor(1399), 120);
    EXPECT_EQ(TScoreLayout::PageSegmentsFor(1400), 180);
    const std::tuple<int, int, int> factors[] = {{800, 8, 7},   {1024, 8, 7},  {1025, 9, 8},  {1280, 10, 9},
                                                 {1366, 10, 10}, {1400, 7, 7},  {1600, 8, 8},  {1920, 10, 10},
                                                 {2560, 12, 12}, {3840, 12, 12}};
    for (const auto& [width, narrow, wide] : factors) {
        EXPECT_EQ(TScoreLayout::CellFactor(width, false), narrow) << width;
        EXPECT_EQ(TScoreLayout::CellFactor(width, true), wide) << width;
    }
    // 1366 wide, Narrow, 120 epochs on a 1300-pixel overview: a = 100,
    // cells 10 pixels wide from x = 50.
    const TOverviewGeometry g = TScoreLayout::Overview(1300, 120, 1366, false);
    EXPECT_EQ(g.Spare, 100);
    EXPECT_EQ(g.Left, 50.0f);
    EXPECT_EQ(g.CellWidth, 10.0f);
    EXPECT_EQ(TScoreLayout::GridLineX(g, 0), 50);
    EXPECT_EQ(TScoreLayout::GridLineX(g, 120), 1250);
    EXPECT_TRUE(TScoreLayout::IsMajorGridLine(24));
    EXPECT_FALSE(TScoreLayout::IsMajorGridLine(25));
    EXPECT_EQ(TScoreLayout::FilledCellLeft(g, 3), 81);
    EXPECT_EQ(TScoreLayout::FilledCellWidth(g), 9);
}

TEST(ScoreLayout, NoShownChannelGivesEmptyBands) {
    EXPECT_EQ(TScoreLayout::BandHeight(300, 0), 0);
    EXPECT_EQ(TScoreLayout::BandHeight(300, 4), 75);
    // Button of the second shown channel, offset 4: trunc(75 x 1.5 - 12 - 4).
    EXPECT_EQ(TScoreLayout::ChannelButtonTop(75, 1, 4.0f), 96);
}

TEST(ScoreLayout, SlowChannelsStillFillTheirCells) {
    // 1280 samples in 10 columns: 128 each.
    auto fast = TScoreLayout::CellColumns(1280, 10.0f);
    ASSERT_EQ(fast.size(), 10u);
    EXPECT_EQ(fast[9].First, 1152);
    EXPECT_EQ(fast[9].End, 1280);
    // 4 samples (1 Hz, 4-s epochs) in 10 columns: one sample each, spread.
    auto slow = TScoreLayout::CellColumns(4, 10.0f);
    ASSERT_EQ(slow.size(), 10u);
    for (const auto& c : slow) {
        EXPECT_EQ(c.End - c.First, 1);
        EXPECT_LT(c.First, 4);
    }
    EXPECT_EQ(slow[9].First, 3);
    EXPECT_TRUE(TScoreLayout::CellColumns(0, 10.0f).empty());
    EXPECT_TRUE(TScoreLayout::CellColumns(100, 0.5f).empty());
    EXPECT_EQ(TScoreLayout::OutputValueX(3, 0, 10.0f), 0);
    EXPECT_EQ(TScoreLayout::OutputValueX(3, 10, 10.0f), 3);
    EXPECT_EQ(TScoreLayout::TraceStep(960, 60.0f, 0), 0.0);
    EXPECT_EQ(TScoreLayout::TraceStep(960, 60.0f, 100), 3.0);
    EXPECT_EQ(TScoreLayout::SampleX(5, 300.0, 0, 60.0f), 360);
}

TEST(ScoreLayout, PanelsAndLabels) {
    const TPanelHeights with = TScoreLayout::Panels(900, 200, true);
    EXPECT_EQ(with.SpectrumImage, 150);
    EXPECT_EQ(with.TracePanel, 425);
    EXPECT_EQ(with.TraceImage, 425);
    // A low window: the halves would leave the overview 40 pixels
    // (630 - 100 - 340 - 150); it keeps 120, the traces give 80.
    const TPanelHeights low = TScoreLayout::Panels(630, 100, true);
    EXPECT_EQ(low.TraceImage, 260);
    EXPECT_EQ(low.TracePanel, 260);
    // Lower still: the traces keep their 150.
    EXPECT_EQ(TScoreLayout::Panels(450, 100, true).TraceImage, 150);
    const TPanelHeights without = TScoreLayout::Panels(900, 200, false);
    EXPECT_EQ(without.SpectrumImage, 1);
    EXPECT_EQ(without.TracePanel, 350);
    EXPECT_EQ(without.TraceImage, 349);
    EXPECT_EQ(TScoreLayout::EpochLabelLeft(60.0f, 960, 3), 505);
    EXPECT_EQ(TScoreLayout::SEFLabelLeft(60.0f, 960), 510);
    EXPECT_EQ(TScoreLayout::SEFLabelTop(425, 2), 465);
    // An event 2.5 s into a 10-s epoch, columns of 300 pixels after a 60-pixel margin.
    EXPECT_EQ(TScoreLayout::EventBoxX(2500, 300.0, 10, 60.0f), 435);
}

TEST(ColourSchemes, StatesFoldIntoTheirColours) {
    const TColourScheme one = ColourScheme(1);
    EXPECT_EQ(one.StateColour(vsNREMSAlt), colours::kGreen);
    EXPECT_EQ(one.StateColour(vsWakeAlt), colours::kRed);
    EXPECT_EQ(one.StateColour(0), colours::kWhite);
    EXPECT_EQ(one.StateColour(5), colours::kWhite);
    EXPECT_EQ(ColourScheme(2).Background, colours::kSilver);
    EXPECT_EQ(ColourScheme(3).StateColour(vsREMS), colours::kFuchsia);
    EXPECT_EQ(ColourScheme(3).Background, (TColour{255, 251, 240}));
}
