/*
 * Tests drive TCalibrator through its order of use: Prepare picks a subject, a channel, the values
 * a second and the segment seconds; Capture takes the newest segment of a 60-second history and
 * fills the max, min, mean and cursor texts; UseAsLowPair and UseAsHighPair then write a pair and
 * a slope into that channel of the subjects, reporting refusals through a scripted prompt. Further
 * tests cover the channel grid, the counts-to-microvolts factor, and the trace and cursor geometry
 * the drawing uses.
 */
#include "acquisition/Calibrator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../common/ScriptedPrompt.h"
#include "signal/Conversion.h"

namespace korvalin {
namespace {

using test::TScriptedPrompt;

// A 60-second history of `perSecond` values a second ending with `tail`.
std::vector<float> HistoryEndingWith(int perSecond, const std::vector<float>& tail) {
    // Zeros for the older seconds; for example perSecond 3 gives 180 values and a three-value tail
    // fills indices 177 to 179.
    std::vector<float> h(static_cast<std::size_t>(60 * perSecond), 0.0f);
    std::copy(tail.begin(), tail.end(), h.end() - static_cast<std::ptrdiff_t>(tail.size()));
    return h;
}

// Two subjects: two channels and one, with the editor's designed calibration
// (in 0 / 100, out 0 / 500000).
std::vector<TFileConfig> TwoSubjects() {
    std::vector<TFileConfig> s(2);
    s[0].Info.ADCount = 2;
    s[1].Info.ADCount = 1;
    s[0].Info.SubjectName.Assign("Rat A");
    s[1].Info.SubjectName.Assign("Rat B");
    s[0].ADChannels.resize(2);
    s[1].ADChannels.resize(1);
    // Names are handed out in channel order across subjects: subject 0 gets EEG and TMP, subject 1
    // gets EMG, so k reaches exactly 3.
    const char* types[] = {"EEG", "TMP", "EMG"};
    int k = 0;
    for (auto& f : s)
        for (auto& ch : f.ADChannels) {
            ch.TypeName.Assign(types[k++]);
            ch.InLow = 0;
            ch.InHigh = 100;
            ch.OutLow = 0;
            ch.OutHigh = 500000;
            // The slope matches the designed pair, (500000 - 0) / (100 - 0), so a test that leaves
            // a channel alone can expect 5000.
            ch.Slope = 5000;
        }
    return s;
}

TEST(Calibrator, CaptureGivesTruncatedExtremesAndRoundedMean) {
    // 3 values a second for 1 second: the capture is the newest 3 values.
    struct Case {
        std::vector<float> Values;
        int Cursor;
        const char *Max, *Min, *Mean, *Current;
        int MaxAt, MinAt;
    };
    // MaxAt and MinAt are indices into the three captured values; in the last case 5.0 appears at
    // 0 and 2 and the expected position is 0.
    const Case cases[] = {
        // mean 3.1 / 3 = 1.0333; + 0.5 truncated gives 1; cursor 1.6 + 0.5 -> 2
        {{1.6f, -2.4f, 3.9f}, 0, "3", "-2", "1", "2", 2, 1},
        // cursor on -2.4: -1.9 truncates toward zero to -1
        {{1.6f, -2.4f, 3.9f}, 1, "3", "-2", "1", "-1", 2, 1},
        // mean -1.7: -1.2 truncates to -1; ties keep the first found
        {{-1.7f, -1.7f, -1.7f}, 2, "-1", "-1", "-1", "-1", 0, 0},
        {{5.0f, -8.0f, 5.0f}, 2, "5", "-8", "1", "5", 0, 1},  // mean 2/3 + 0.5 = 1.17
    };
    for (const Case& c : cases) {
        TCalibrator cal;
        // The first two arguments pick subject 0 and channel 0 (PairsSetTheSlope shows the second
        // picks the channel); the scan length is 3 values a second times 1 second.
        cal.Prepare(0, 0, 3, 1);
        ASSERT_EQ(cal.ScanLength(), 3);
        // The second argument places the cursor on that index of the capture, which CurrentText
        // then reports.
        ASSERT_TRUE(cal.Capture(HistoryEndingWith(3, c.Values), c.Cursor));
        EXPECT_TRUE(cal.Captured());
        EXPECT_EQ(cal.MaxText(), c.Max);
        EXPECT_EQ(cal.MinText(), c.Min);
        EXPECT_EQ(cal.MeanText(), c.Mean);
        EXPECT_EQ(cal.CurrentText(), c.Current);
        EXPECT_EQ(cal.MaxPosition(), c.MaxAt);
        EXPECT_EQ(cal.MinPosition(), c.MinAt);
        // Each choice's text must equal the matching accessor, so a choice never computes a value
        // of its own.
        EXPECT_EQ(cal.ChoiceText(TCalibrationChoice::Max), c.Max);
        EXPECT_EQ(cal.ChoiceText(TCalibrationChoice::Min), c.Min);
        EXPECT_EQ(cal.ChoiceText(TCalibrationChoice::Mean), c.Mean);
        EXPECT_EQ(cal.ChoiceText(TCalibrationChoice::Current), c.Current);
    }
}

TEST(Calibrator, CaptureTakesTheNewestSegmentOfTheHistory) {
    TCalibrator cal;
    // 64 values a second over a 10-second segment makes a capture of 640 values.
    cal.Prepare(0, 0, 64, 10);
    std::vector<float> h(64 * 60);
    // Each value equals its own index, so the captured front shows exactly where the segment
    // starts in the history.
    for (std::size_t i = 0; i < h.size(); ++i) h[i] = static_cast<float>(i);
    ASSERT_TRUE(cal.Capture(h));
    ASSERT_EQ(cal.CapturedValues().size(), 640u);
    EXPECT_EQ(cal.CapturedValues().front(), 3200.0f);  // (60 - 10) x 64
    EXPECT_EQ(cal.CapturedValues().back(), 3839.0f);
    EXPECT_EQ(cal.MaxText(), "3839");
    EXPECT_EQ(cal.MeanText(), "3520");  // 3519.5 + 0.5
    // The live trace shows the same stretch before a capture.
    TCalibrator live;
    live.Prepare(0, 0, 64, 10);
    // A second calibrator that never captured shows the same newest segment, so the live trace and
    // the capture cannot disagree.
    EXPECT_EQ(live.ShownValues(h), cal.CapturedValues());
}

TEST(Calibrator, NothingIsCapturedFromAShortHistory) {
    TCalibrator cal;
    cal.Prepare(0, 0, 64, 10);
    // 59 seconds is one short of the 60-second history the capture needs, so it is refused and
    // nothing is filled.
    EXPECT_FALSE(cal.Capture(std::vector<float>(64 * 59)));
    EXPECT_FALSE(cal.Captured());
    EXPECT_TRUE(cal.MaxText().empty());
    // ShownValues also gives nothing when the history is too short.
    EXPECT_TRUE(cal.ShownValues(std::vector<float>(10)).empty());
}

TEST(Calibrator, TheCursorMovesOnlyOverACapture) {
    TCalibrator cal;
    cal.Prepare(0, 0, 3, 1);
    EXPECT_FALSE(cal.SetCursor(0));  // before any capture: nothing
    EXPECT_TRUE(cal.CurrentText().empty());
    ASSERT_TRUE(cal.Capture(HistoryEndingWith(3, {1.6f, -2.4f, 3.9f})));
    EXPECT_TRUE(cal.SetCursor(2));
    EXPECT_EQ(cal.CurrentText(), "4");  // 3.9 + 0.5 = 4.4
    // Index 3 is one past the three captured values; a refused move leaves the cursor where it
    // was, as the next check shows.
    EXPECT_FALSE(cal.SetCursor(3));
    EXPECT_FALSE(cal.SetCursor(-1));
    EXPECT_EQ(cal.Cursor(), 2);
    // "Scan" clears the capture: the cursor is inert again.
    cal.StartScan(0, 0);
    EXPECT_FALSE(cal.SetCursor(1));
}

TEST(Calibrator, SegmentLengthStaysWithinOneToSixtySeconds) {
    TCalibrator cal;
    // A segment of 0 is raised to 1, and 61 is lowered to 60, so the scan length becomes 50 x 60 =
    // 3000.
    cal.Prepare(0, 0, 50, 0);
    EXPECT_EQ(cal.SegmentSeconds(), 1);
    cal.SetSegmentSeconds(61);
    EXPECT_EQ(cal.SegmentSeconds(), 60);
    EXPECT_EQ(cal.ScanLength(), 3000);
    EXPECT_EQ(TCalibrator::ValuesPerSecondFor(0), 64);  // 1024 Hz
    EXPECT_EQ(TCalibrator::ValuesPerSecondFor(1), 50);  // 10000 Hz
    EXPECT_EQ(TCalibrator::ValuesPerSecondFor(2), 50);  // 20000 Hz
}

TEST(Calibrator, PairsSetTheSlope) {
    auto subjects = TwoSubjects();
    TScriptedPrompt prompt;
    TCalibrator cal;
    // Channel 1 of subject 0 is TMP; only this channel's calibration may change.
    cal.Prepare(0, 1, 3, 1);
    ASSERT_TRUE(cal.Capture(HistoryEndingWith(3, {1, 2, 3})));
    // The low pair (0, 0) matches the designed one, so the slope comes from the new high pair
    // alone.
    ASSERT_TRUE(cal.UseAsLowPair(subjects, "0", "0", prompt));
    ASSERT_TRUE(cal.UseAsHighPair(subjects, "100", "5000", prompt));
    const auto& ch = subjects[0].ADChannels[1];
    EXPECT_EQ(ch.InLow, 0);
    EXPECT_EQ(ch.OutLow, 0);
    EXPECT_EQ(ch.InHigh, 100);
    EXPECT_EQ(ch.OutHigh, 5000);
    EXPECT_EQ(ch.Slope, 50);  // (5000 - 0) / (100 - 0)
    EXPECT_TRUE(prompt.Asked.empty());
    // The other channels keep theirs.
    EXPECT_EQ(subjects[0].ADChannels[0].Slope, 5000);
    EXPECT_EQ(subjects[1].ADChannels[0].Slope, 5000);
    // 2,500,000 µV (16384 counts over zero at ±5 V) then reads 2500000 / 50 = 50000.
    EXPECT_FLOAT_EQ(ConvertCount(ch, 32768 + 16384, 5000000), 50000.0f);
    // A low pair of (20, 1000) against the high (100, 5000): 4000 / 80 = 50 again.
    ASSERT_TRUE(cal.UseAsLowPair(subjects, " 20 ", "1000", prompt));
    EXPECT_EQ(subjects[0].ADChannels[1].Slope, 50);
    // A falling pair gives a negative slope, which is accepted rather than refused.
    ASSERT_TRUE(cal.UseAsHighPair(subjects, "60", "-1000", prompt));
    EXPECT_EQ(subjects[0].ADChannels[1].Slope, -50);  // (-1000 - 1000) / (60 - 20)
}

TEST(Calibrator, PairsThatCannotGiveASlopeAreRefused) {
    struct Case {
        bool Low;
        const char *Input, *Output, *Message;
    };
    // Every case must be refused with one "Error Message" prompt and must leave all five
    // calibration fields untouched; "12abc" shows that trailing text fails the whole entry, and
    // "1e999" overflows to infinity and counts as not a number.
    const Case cases[] = {
        {true, "abc", "0", TCalibrator::InputNotNumberText},
        {true, "", "0", TCalibrator::InputNotNumberText},
        {true, "nan", "0", TCalibrator::InputNotNumberText},
        {true, "NaN", "0", TCalibrator::InputNotNumberText},
        {true, "inf", "0", TCalibrator::InputNotNumberText},
        {true, "1e999", "0", TCalibrator::InputNotNumberText},
        {true, "12abc", "0", TCalibrator::InputNotNumberText},
        {true, "0", "x", TCalibrator::OutputNotNumberText},
        {true, "0", "nan", TCalibrator::OutputNotNumberText},
        {true, "0", "", TCalibrator::OutputNotNumberText},
        {true, "100", "0", TCalibrator::SameInputsText},        // equals InHigh
        {false, "0", "9", TCalibrator::SameInputsText},         // equals InLow
        {true, "10", "500000", TCalibrator::SameOutputsText},   // slope 0
        {false, "50", "0", TCalibrator::SameOutputsText},       // slope 0
        {false, "4e-300", "1e308", TCalibrator::SlopeNotNumberText},  // 1e308 / 4e-300 overflows
    };
    for (const Case& c : cases) {
        // Fresh subjects for each case, so a pair wrongly written in one case cannot mask the
        // next.
        auto subjects = TwoSubjects();
        const auto before = subjects[0].ADChannels[0];
        TScriptedPrompt prompt;
        TCalibrator cal;
        cal.Prepare(0, 0, 3, 1);
        ASSERT_TRUE(cal.Capture(HistoryEndingWith(3, {1, 2, 3})));
        const bool ok = c.Low ? cal.UseAsLowPair(subjects, c.Input, c.Output, prompt)
                              : cal.UseAsHighPair(subjects, c.Input, c.Output, prompt);
        EXPECT_FALSE(ok) << c.Input << " " << c.Output;
        ASSERT_EQ(prompt.Asked.size(), 1u) << c.Input << " " << c.Output;
        EXPECT_EQ(prompt.Asked[0].Title, "Error Message");
        EXPECT_EQ(prompt.Asked[0].Text, c.Message) << c.Input << " " << c.Output;
        const auto& ch = subjects[0].ADChannels[0];
        EXPECT_EQ(ch.InLow, before.InLow);
        EXPECT_EQ(ch.OutLow, before.OutLow);
        EXPECT_EQ(ch.InHigh, before.InHigh);
        EXPECT_EQ(ch.OutHigh, before.OutHigh);
        EXPECT_EQ(ch.Slope, before.Slope);
    }
}

TEST(Calibrator, PairsBeforeACaptureDoNothing) {
    auto subjects = TwoSubjects();
    TScriptedPrompt prompt;
    TCalibrator cal;
    cal.Prepare(0, 0, 3, 1);
    // Before any capture the pairs are refused silently: no prompt and the slope stays 5000.
    EXPECT_FALSE(cal.UseAsLowPair(subjects, "0", "0", prompt));
    EXPECT_FALSE(cal.UseAsHighPair(subjects, "100", "5000", prompt));
    EXPECT_TRUE(prompt.Asked.empty());
    EXPECT_EQ(subjects[0].ADChannels[0].Slope, 5000);
    // Nor on a channel the set-up does not have.
    ASSERT_TRUE(cal.Capture(HistoryEndingWith(3, {1, 2, 3})));
    // Subject 1 has only channel 0, and there is no subject 2; both selections are refused without
    // a prompt.
    cal.Select(1, 1);
    EXPECT_FALSE(cal.UseAsLowPair(subjects, "0", "0", prompt));
    cal.Select(2, 0);
    EXPECT_FALSE(cal.UseAsLowPair(subjects, "0", "0", prompt));
    EXPECT_TRUE(prompt.Asked.empty());
}

TEST(Calibrator, OneCountIsTwiceTheRangeOver65536Microvolts) {
    struct Case {
        std::int32_t Range;
        double PerCount;  // 2 x range / 65536, worked by hand
    };
    const Case cases[] = {{10000000, 305.17578125}, {5000000, 152.587890625}, {2000000, 61.03515625},
                          {1000000, 30.517578125},  {500000, 15.2587890625},  {200000, 6.103515625},
                          {100000, 3.0517578125}};
    for (const Case& c : cases) {
        // Worked example: 2 x 5000000 / 65536 = 152.587890625 microvolts per count.
        EXPECT_DOUBLE_EQ(TCalibrator::MicrovoltsPerCount(c.Range), c.PerCount);
        // The calibration scan converts with the same factor.
        TADChannelConfig ch;
        // 32768 is the zero count, so this raw sample lies 1000 counts above zero.
        ch.Raw.assign(1, 32768 + 1000);
        ch.Work.assign(1, 0.0f);
        ch.History.assign(60, 0.0f);
        ch.History16.assign(60, 0);
        ASSERT_TRUE(ConvertCalibrationBlock(ch, 0, 1, 1, c.Range));
        // The converted value lands at the end of the channel's history: 1000 counts times the
        // factor.
        EXPECT_FLOAT_EQ(ch.History.back(), static_cast<float>(1000 * c.PerCount));
    }
}

TEST(Calibrator, GridListsEveryAnalogChannel) {
    auto subjects = TwoSubjects();
    subjects[0].ADChannels[1].Slope = 50;
    subjects[0].ADChannels[1].OutHigh = 5000;
    // One header row plus 64 port rows, each of nine columns from "Port No." to "Slope".
    const auto g = TCalibrator::Grid(subjects);
    ASSERT_EQ(g.size(), 65u);
    ASSERT_EQ(g[0].size(), 9u);
    EXPECT_EQ(g[0][0], "Port No.");
    EXPECT_EQ(g[0][8], "Slope");
    EXPECT_EQ(g[64][0], "64");
    // Row 2 is subject 1's second channel, carrying the changed OutHigh and slope; row 3 is
    // subject 2's only channel; row 4 has no channel, so its subject column is empty.
    const std::vector<std::string> row2 = {"2", "1", "2", "TMP", "0", "0", "100", "5000", "50"};
    EXPECT_EQ(g[2], row2);
    const std::vector<std::string> row3 = {"3", "2", "1", "EMG", "0", "0", "100", "500000", "5000"};
    EXPECT_EQ(g[3], row3);
    EXPECT_EQ(g[4][1], "");
    // The label joins the subject name and the channel type with two spaces.
    EXPECT_EQ(TCalibrator::ChannelLabel(subjects, 0, 1), "Rat A  TMP");
}

TEST(Calibrator, DrawingGeometryAndZoom) {
    TCalibrator cal;
    cal.Prepare(0, 0, 3, 1);
    // A 600 x 300 image: baseline 180; 50,000 µV is one pixel.
    EXPECT_EQ(cal.TraceY(0.0f, 300), 180);
    // 1,000,000 µV at 50,000 µV a pixel rises 20 pixels above the baseline of 180.
    EXPECT_EQ(cal.TraceY(1000000.0f, 300), 160);
    EXPECT_EQ(cal.TraceY(-1000000.0f, 300), 200);
    // Zooming in multiplies the scale by 1.2: 20 pixels become 24. Zooming out from there by 0.8
    // gives 0.96, so 19.2 pixels.
    cal.ZoomBy(TCalibrator::ZoomIn);
    EXPECT_EQ(cal.TraceY(1000000.0f, 300), 156);  // 180 - 24
    cal.ZoomBy(TCalibrator::ZoomOut);
    EXPECT_EQ(cal.TraceY(1000000.0f, 300), 160);  // 180 - 19.2 = 160.8, truncated
    // NaN and zero factors are ignored, so the zoom stays 0.96.
    cal.ZoomBy(std::numeric_limits<double>::quiet_NaN());
    cal.ZoomBy(0);
    EXPECT_NEAR(cal.Zoom(), 0.96, 1e-12);
    // Points span 500 of the 600 pixels from a left margin of 50: x = 50 + i x 500 / count.
    EXPECT_EQ(TCalibrator::TraceX(0, 3, 600), 50);
    EXPECT_EQ(TCalibrator::TraceX(2, 3, 600), 383);  // 2 x 500 / 3 + 50 = 383.3
    // With nothing captured there is no cursor to draw, hence -1.
    EXPECT_EQ(cal.CursorX(600), -1);
    ASSERT_TRUE(cal.Capture(HistoryEndingWith(3, {1, 2, 3}), 1));
    EXPECT_EQ(cal.CursorX(600), 216);  // 50 + 1 x 500 / 3
}

}  // namespace
}  // namespace korvalin
