/*
 * Tests the online scorer and the activity detector directly, without an engine. The scorer tests
 * feed column values to ScoreValues one second per call and check which ranges match, the epoch
 * and smoothed scores per state, and the chosen state. The scorer's running state lives in
 * TSubjectScore and the subject between calls, so the order of the calls within a test is part of
 * what is checked. Other tests compare the computed features with a fixture file, check the
 * history ring and the grid text, and check when the detector reports wake on a piezo channel.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "deprivation/ActivityDetector.h"
#include "deprivation/OnlineScorer.h"
#include "deprivation/ParameterKinds.h"
#include "recording/TypeNameTable.h"

namespace korvalin {
namespace {

// A subject whose columns are all used, with one range per state on column 0
// and nothing in range elsewhere.
struct TScoring {
    // Carries OnlineState and the per-column values, ranges and histories between calls to Second.
    TFileConfig Subject;
    // Holds the per-state epoch scores, smoothed scores and smoothing history that accumulate over
    // successive seconds.
    TSubjectScore Score;
    TProtocolSettings Protocol;
    TScoring() {
        for (auto& c : Subject.AutoScores) {
            c.SetSecPerPoint(1);
            // Low equal to High gives an empty range, because the low bound is included and the
            // high bound excluded, so only ranges set through Range can match.
            for (auto& st : c.States) st.Low = st.High = 0;
            c.Value = -1;
        }
    }
    void Range(int column, int state, float low, float high) {
        Subject.AutoScores[column].States[state].Low = low;
        Subject.AutoScores[column].States[state].High = high;
    }
    // Scores one second; each call adds a second to the smoothing window, so repeated calls build
    // up history.
    int Second() {
        TOnlineScorer::ScoreValues(Subject, Score, Protocol);
        return Subject.OnlineState;
    }
};

TEST(OnlineScorer, RangesIncludeLowAndExcludeHigh) {
    struct TCase {
        float Value;
        bool In;
    } cases[] = {{10.0f, true}, {19.999f, true}, {20.0f, false}, {9.999f, false}};
    for (const auto& c : cases) {
        TScoring t;
        t.Range(0, 2, 10, 20);
        t.Subject.AutoScores[0].Value = c.Value;
        t.Second();
        EXPECT_EQ(t.Subject.AutoScores[0].States[2].InRange, c.In ? 1 : 0) << c.Value;
        EXPECT_FLOAT_EQ(t.Score.Scores[2].EpochScore, c.In ? 1.0f : 0.0f) << c.Value;
    }
}

TEST(OnlineScorer, WeightsAddUp) {
    TScoring t;
    for (int c : {0, 1}) {
        t.Range(c, 3, 0, 10);
        t.Subject.AutoScores[c].Value = 5;
        t.Subject.AutoScores[c].Weight = 50;
    }
    // Two in-range columns of weight 50 give an epoch score of 1.0, and one alone gives 0.5, so a
    // column adds its weight divided by 100.
    t.Second();
    EXPECT_FLOAT_EQ(t.Score.Scores[3].EpochScore, 1.0f);
    // An unused column adds nothing.
    t.Protocol.Use[1] = 0;
    t.Second();
    EXPECT_FLOAT_EQ(t.Score.Scores[3].EpochScore, 0.5f);
}

TEST(OnlineScorer, TiesGoToTheLowerStateAndNothingKeepsThePrevious) {
    TScoring t;
    t.Range(0, 1, 0, 10);
    t.Range(1, 3, 0, 10);
    t.Subject.AutoScores[0].Value = 5;
    t.Subject.AutoScores[1].Value = 5;
    EXPECT_EQ(t.Second(), 1);  // wake and REM tie on the epoch score: wake
    TScoring none;
    none.Subject.OnlineState = 3;
    // No column is in range, so each second keeps the previous state, which is counted as that
    // second's winner.
    for (int k = 0; k < 5; ++k) EXPECT_EQ(none.Second(), 3);
    // Five plain wins for the kept state give a smoothed score of 5.
    EXPECT_FLOAT_EQ(none.Score.Scores[3].SmoothedScore, 5.0f);
    TScoring weighted;
    weighted.Protocol.WeightedSum = true;
    weighted.Subject.OnlineState = 2;
    for (int k = 0; k < 5; ++k) weighted.Second();
    // The weighted sum over the same five seconds is 0.2 + 0.4 + 0.6 + 0.8 + 1.0 = 3.0, with the
    // newest second weighted 1.0.
    EXPECT_FLOAT_EQ(weighted.Score.Scores[2].SmoothedScore, 3.0f);
}

TEST(OnlineScorer, SmoothingPlainAndWeighted) {
    // Winners per second: W W N N N. Plain: N has 3 wins, W 2 -> N.
    // Weighted: W = 0.2 + 0.4 = 0.6, N = 0.6 + 0.8 + 1.0 = 2.4 -> N. Then
    // W W: plain N keeps 3 wins; weighted W = 0.8 + 1.0 against N = 0.2 + 0.4 + 0.6.
    const int winners[] = {1, 1, 2, 2, 2, 1, 1};
    const float plainW[] = {1, 2, 2, 2, 2, 2, 2}, plainN[] = {0, 0, 1, 2, 3, 3, 3};
    const int plainBest[] = {1, 1, 1, 1, 2, 2, 2};  // ties go to the lower state
    // At k = 2 the history is W W N: N gets 1.0, and W gets 0.8 + 0.6 = 1.4, so W still leads. At
    // k = 3 N gets 1.0 + 0.8 = 1.8 against 1.0 for W.
    const float weightedW[] = {1.0f, 1.8f, 1.4f, 1.0f, 0.6f, 1.2f, 1.8f};
    const float weightedN[] = {0, 0, 1.0f, 1.8f, 2.4f, 1.8f, 1.2f};
    // At k = 3 the plain counts tie at 2 to 2 and wake wins as the lower state, while the weighted
    // sum already picks NREM.
    const int weightedBest[] = {1, 1, 1, 2, 2, 2, 1};
    for (bool weighted : {false, true}) {
        TScoring t;
        t.Protocol.WeightedSum = weighted;
        t.Range(0, 1, 0, 10);
        // A value of 5 matches only wake and a value of 15 only NREM, so each second has exactly
        // one winner.
        t.Range(0, 2, 10, 20);
        for (int k = 0; k < 7; ++k) {
            t.Subject.AutoScores[0].Value = winners[k] == 1 ? 5.0f : 15.0f;
            const int state = t.Second();
            EXPECT_NEAR(t.Score.Scores[1].SmoothedScore, weighted ? weightedW[k] : plainW[k], 1e-5) << k;
            EXPECT_NEAR(t.Score.Scores[2].SmoothedScore, weighted ? weightedN[k] : plainN[k], 1e-5) << k;
            EXPECT_EQ(state, weighted ? weightedBest[k] : plainBest[k]) << k << " weighted " << weighted;
        }
    }
}

TEST(OnlineScorer, OverrideAfterSmoothing) {
    TScoring t;
    t.Range(0, 1, 0, 10);
    t.Subject.AutoScores[0].Value = 5;
    // A nonzero SimulatedState replaces the scored state. Zero, as set further down, leaves the
    // scored state in place.
    t.Protocol.SimulatedState = 2;
    EXPECT_EQ(t.Second(), 2);
    EXPECT_FLOAT_EQ(t.Score.Scores[1].History.back(), 1.0f);  // the smoother learnt wake
    EXPECT_EQ(t.Subject.AutoScores[0].HistoryStates[0], 2);   // the history holds the final state
    t.Protocol.SimulatedState = 0;
    EXPECT_EQ(t.Second(), 1);
}

TEST(OnlineScorer, HistoryPointsEveryFifthSecondAndRingWraps) {
    TAutoScore c;
    // With five seconds per point, ten calls close two points, each holding the mean of its five
    // values: (1..5) averages 3, and (6..10) averages 8.
    c.SetSecPerPoint(5);
    c.Reset();
    for (int k = 1; k <= 10; ++k) {
        c.Value = static_cast<float>(k);
        TOnlineScorer::AddHistoryPoint(c, k == 5 ? 3 : 1);
    }
    EXPECT_EQ(c.HistoryCount, 2);
    EXPECT_FLOAT_EQ(c.HistoryValues[0], 3.0f);
    EXPECT_EQ(c.HistoryStates[0], 3);
    EXPECT_FLOAT_EQ(c.HistoryValues[1], 8.0f);
    TAutoScore ring;
    ring.SetSecPerPoint(1);
    // 8641 one-second points overflow a ring whose point 8641 lands in slot 0, so the ring holds
    // 8640 slots and HistoryStart moves past the overwritten slot.
    for (int k = 0; k < 8641; ++k) {
        ring.Value = static_cast<float>(k);
        TOnlineScorer::AddHistoryPoint(ring, 1);
    }
    EXPECT_FLOAT_EQ(ring.HistoryValues[0], 8640.0f);  // point 8641 goes to slot 0
    EXPECT_EQ(ring.HistoryStart, 1);                  // the oldest slot
    // A zero SecPerPoint closes no point and divides nothing.
    TAutoScore zero;
    zero.SetSecPerPoint(0);
    TOnlineScorer::AddHistoryPoint(zero, 1);
    EXPECT_EQ(zero.HistoryCount, 0);
}

// The features against numpy (fixture made by make_online_features.py).
TEST(OnlineScorer, FeaturesMatchNumpy) {
    std::ifstream in(std::string(KORVALIN_FIXTURES) + "/deprivation/online_features.txt");
    ASSERT_TRUE(in);
    int rate = 0;
    in >> rate;
    // The fixture holds, in order: the rate, two seconds of samples, 128 spectrum values and ten
    // expected features.
    std::vector<std::int16_t> window(2 * rate);
    for (auto& v : window) in >> v;
    std::vector<double> spectrum(128);
    for (auto& v : spectrum) in >> v;
    double expected[10];
    for (auto& v : expected) in >> v;
    ASSERT_TRUE(in);

    TADChannelConfig eeg;
    SetChannelType(eeg, ctEEG);
    eeg.Rate = rate;
    // The first 58 seconds are filled with a value far from the window, so any feature that reads
    // beyond the last two seconds would miss the expected value.
    eeg.History16.assign(60 * rate, 9999);  // only the last 2 s count
    std::copy(window.begin(), window.end(), eeg.History16.begin() + 58 * rate);
    eeg.Spectrum.assign(1024, 0.0);
    std::copy(spectrum.begin(), spectrum.end(), eeg.Spectrum.begin());
    float v = 0;
    // Amplitude and DC power are compared within a relative tolerance. The band features at k =
    // 2..8 are compared to expected[3..9] within an absolute tolerance.
    ASSERT_TRUE(TOnlineScorer::ParameterValue(eeg, kEEGAmp, v));
    EXPECT_NEAR(v, expected[0], 1e-4 * expected[0]);
    ASSERT_TRUE(TOnlineScorer::ParameterValue(eeg, kDCPower, v));
    EXPECT_NEAR(v, expected[2], 1e-5 * expected[2]);
    for (int k = 2; k <= 8; ++k) {
        ASSERT_TRUE(TOnlineScorer::ParameterValue(eeg, k, v));
        EXPECT_NEAR(v, expected[1 + k], 1e-4) << ParameterName(ctEEG, k);
    }
    TADChannelConfig emg = eeg;
    SetChannelType(emg, ctEMG);
    emg.Rate = rate;
    ASSERT_TRUE(TOnlineScorer::ParameterValue(emg, kEMGAmp, v));
    EXPECT_NEAR(v, expected[0], 1e-4 * expected[0]);
    ASSERT_TRUE(TOnlineScorer::ParameterValue(emg, kSDMean, v));
    EXPECT_NEAR(v, expected[1], 1e-6);
}

TEST(OnlineScorer, NoValueWithoutPowerOrWindow) {
    TADChannelConfig eeg;
    SetChannelType(eeg, ctEEG);
    // Relies on the channel's default Rate to size 60 seconds of history.
    eeg.History16.assign(60 * eeg.Rate, 0);
    eeg.Spectrum.assign(1024, 0.0);
    float v = 42;
    // All-zero spectrum of a proper layout: 0 %.
    ASSERT_TRUE(TOnlineScorer::ParameterValue(eeg, 3, v));
    EXPECT_EQ(v, 0.0f);
    // Spectra off, or an FFT too small for bin 100: no new value.
    v = 42;
    eeg.OnlineAnalysis = 0;
    EXPECT_FALSE(TOnlineScorer::ParameterValue(eeg, 3, v));
    eeg.OnlineAnalysis = 1;
    eeg.FFTSize = 128;
    // Bin 100 needs a larger FFT, so the call fails, and v keeps 42 because a failed call leaves
    // the output untouched.
    EXPECT_FALSE(TOnlineScorer::ParameterValue(eeg, 8, v));
    EXPECT_EQ(v, 42.0f);
    // A zero EMG mean gives SD/Mean 0; a short history no value.
    TADChannelConfig emg;
    SetChannelType(emg, ctEMG);
    emg.History16.assign(60 * emg.Rate, 0);
    // An all-zero EMG history has mean 0, which yields 0 for SD/Mean instead of dividing by zero.
    ASSERT_TRUE(TOnlineScorer::ParameterValue(emg, kSDMean, v));
    EXPECT_EQ(v, 0.0f);
    // Ten samples are shorter than the scored window, so neither the amplitude nor parameter 5
    // gets a value.
    emg.History16.resize(10);
    v = 7;
    EXPECT_FALSE(TOnlineScorer::ParameterValue(emg, kEMGAmp, v));
    EXPECT_FALSE(TOnlineScorer::ParameterValue(emg, 5, v));
    EXPECT_EQ(v, 7.0f);
}

TEST(OnlineScorer, GridTexts) {
    TScoring t;
    t.Subject.AutoScores[0].ChannelIndex = 0;
    t.Range(0, 1, 18, 45);
    t.Subject.AutoScores[0].Value = 20;
    t.Second();
    TOnlineScorer::TGrid grid;
    TOnlineScorer::ShowOnlineScoreGrid(t.Subject, t.Score, t.Protocol, grid);
    ASSERT_EQ(grid.size(), 50u);
    EXPECT_EQ(grid[0][0], "State ID");
    EXPECT_EQ(grid[0][10], "Score");
    // After the header row, each state takes seven rows, one per column, so state 1 (wake), column
    // 0 sits at row 8.
    const auto& row = grid[7 * 1 + 0 + 1];
    EXPECT_EQ(row[1], "WAKE");
    EXPECT_EQ(row[2], "0");
    EXPECT_EQ(row[3], "EEG Amp");
    EXPECT_EQ(row[4], "18");
    EXPECT_EQ(row[5], "45");
    // Values are shown with three decimals and scores with two, padded with a leading space.
    EXPECT_EQ(row[6], " 20.000");
    EXPECT_EQ(row[7], "Yes");
    EXPECT_EQ(row[8], " 1.00");
    EXPECT_EQ(row[9], " 1.00");
    EXPECT_EQ(row[10], "WAKE");
    EXPECT_EQ(grid[1][10], "No");
}

// ---- activity detector

TFileConfig PiezoSubject(int rate) {
    // Builds a subject with a single piezo channel and 60 seconds of zero history at the given
    // rate.
    TFileConfig s;
    s.SetADNumber(1);
    SetChannelType(s.ADChannels[0], ctPZA);
    s.ADChannels[0].Rate = rate;
    s.ADChannels[0].History16.assign(60 * rate, 0);
    return s;
}

TEST(ActivityDetector, ThreeWakeTriggers) {
    TProtocolSettings p;  // f = 5, L = 2: E = 32 at 128 Hz, sub-segments over seconds 55-57
    struct TCase {
        const char* Name;
        int Expected;
        void (*Fill)(std::vector<std::int16_t>&);
    };
    const TCase cases[] = {
        {"steady", 2, [](std::vector<std::int16_t>& h) { for (auto& v : h) v = 100; }},
        {"spread means", 1,
         [](std::vector<std::int16_t>& h) {
             // Raises the 32 samples that start 64 samples into second 55, so the means of the
             // spans spread while the rest stays at 100.
             for (std::size_t i = 0; i < h.size(); ++i) h[i] = i >= 55 * 128 + 64 && i < 55 * 128 + 96 ? 400 : 100;
         }},
        {"spread maxima", 1,
         [](std::vector<std::int16_t>& h) {
             for (auto& v : h) v = 100;
             // One spike raises one sub-segment's maximum of the 4-sample sums
             // from 400 to 1400 (r2 = 0.67) and its mean only by 125 (r1 = 0.11).
             h[55 * 128 + 40] = 1100;
         }},
        {"large maxima", 1, [](std::vector<std::int16_t>& h) { for (auto& v : h) v = 600; }},
    };
    for (const TCase& c : cases) {
        TFileConfig s = PiezoSubject(128);
        c.Fill(s.ADChannels[0].History16);
        // The detector works on the history in place, so a copy is kept to check that it is put
        // back afterwards.
        const auto before = s.ADChannels[0].History16;
        TActivityDetector d;
        d.DetectActivityState(0, s, p);
        EXPECT_EQ(s.OnlineState, c.Expected) << c.Name;
        // Column 3 of the grid row reads Wake only for state 1, and Sleep otherwise.
        EXPECT_EQ(s.ADChannels[0].History16, before) << c.Name;  // restored
        EXPECT_EQ(d.GridRow(0)[3], c.Expected == 1 ? "Wake" : "Sleep") << c.Name;
    }
}

TEST(ActivityDetector, SlowChannelsAndLongSegmentsStayInside) {
    TProtocolSettings p;
    p.ActScoreLength = 2;
    p.ActSegmentLength = 4;  // longer than the scored span: kept inside the last 2 s
    TFileConfig s = PiezoSubject(128);
    for (auto& v : s.ADChannels[0].History16) v = 100;
    s.OnlineState = 3;
    TActivityDetector d;
    d.DetectActivityState(0, s, p);
    // A segment longer than the scored span still scores the steady signal as sleep (2), replacing
    // the previous state 3.
    EXPECT_EQ(s.OnlineState, 2);
    // 2 samples a second: a sub-segment would be empty, the channel is skipped.
    TFileConfig slow = PiezoSubject(2);
    slow.OnlineState = 3;
    p.ActScoreLength = 5;
    p.ActSegmentLength = 2;
    // At 2 Hz the channel is skipped, so with no usable channel OnlineState stays at its previous
    // value of 3.
    d.DetectActivityState(0, slow, p);
    EXPECT_EQ(slow.OnlineState, 3);
}

}  // namespace
}  // namespace korvalin
