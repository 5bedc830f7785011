// The automatic scorer: the measures of an epoch, the pass rules as
// tables, and whole runs on small EMG recordings whose samples make the
// scorer's view exact. The EMG is a square wave of period 8 samples
// (A for 4 samples, 0 for 4); after "dV/dt" and "Integral by 4 samples"
// every sample reads x[i] - x[i - 4]: A on the rising half and -(A - 1) on
// the falling one (the moving sum is rounded as every int16 result is:
// -A + 0.5 truncates toward zero). So each half-second sub-window of
// amplitude A has the maximum A and the truncated mean A - 1, and an epoch
// of amplitude A the mean A - 0.5.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "AnalysisFixtures.h"
#include "scoring/AnalysisTexts.h"
#include "scoring/AutoScorer.h"

using namespace korvalin;
using namespace korvalin::testing;
using korvalin::test::TScriptedPrompt;

namespace {

constexpr int kWideScreen = 1400;  // 180-epoch pages

// Amplitude of sub-window d of epoch e.
using TAmplitude = std::function<double(std::int64_t e, std::int64_t d)>;

// An EEG channel and `emgChannels` EMG channels of square waves at 128 Hz.
std::string EMGRecording(const TTempDir& dir, std::int64_t epochs, std::int32_t epochSeconds, TAmplitude amplitude,
                         int emgChannels = 1, std::int32_t emgType = ctEMG) {
    TSignalRecording r;
    r.Seconds = epochs * epochSeconds;
    r.BlockSeconds = epochSeconds;
    TSignalChannel eeg;
    eeg.Type = ctEEG;
    eeg.Sample = [](std::int64_t i) { return static_cast<double>((i * 37) % 400) - 200.0; };
    r.Channels = {eeg};
    for (int k = 0; k < emgChannels; ++k) {
        TSignalChannel emg;
        emg.Type = emgType;
        emg.Sample = [=](std::int64_t i) {
            const std::int64_t n = 128 * epochSeconds;
            const std::int64_t e = i / n;
            const std::int64_t d = (i % n) / 64;
            return (i / 4) % 2 == 0 ? (k == 0 ? amplitude(e, d) : 100.0) : 0.0;
        };
        r.Channels.push_back(emg);
    }
    return WriteSignalRecording(dir, "Rat.ODF", r);
}

struct TScored {
    std::vector<std::uint8_t> States, AutoStates;
    TAutoScoreOutcome Outcome;
};

// Auto EMG over the whole recording of a session.
TScored AutoEMG(TScoringSession& s, TScriptedPrompt& prompt, std::int32_t type = ctEMG,
                const TProgressCallback& progress = {}) {
    TScored out;
    TAutoScorer scorer;
    out.Outcome = scorer.Start(s, type, 0, s.RecordingSeconds(), prompt, progress);
    for (std::int64_t e = 0; e < s.EndSegment(); ++e) {
        out.States.push_back(s.EpochScore(e).State());
        out.AutoStates.push_back(s.EpochScore(e).AutoState());
    }
    return out;
}

std::vector<std::uint8_t> Expected(std::size_t n, std::initializer_list<std::size_t> wake) {
    std::vector<std::uint8_t> v(n, vsNREMS);
    for (std::size_t e : wake) v[e] = vsWake;
    return v;
}

}  // namespace

TEST(AutoScorer, MeasuresOfAnEpoch) {
    // Worked out by hand: rate 4, 1-s epoch (two sub-windows of 2 samples).
    const std::int16_t a[] = {1, 5, 2, 8};
    float means[2], maxima[2], mean = 0, max = 0, min = 0;
    TAutoScorer::MeasureEpoch(a, 4, 1, means, maxima, mean, max, min);
    EXPECT_EQ(maxima[0], 5.0f);
    EXPECT_EQ(maxima[1], 8.0f);
    EXPECT_EQ(means[0], 3.0f);
    EXPECT_EQ(means[1], 5.0f);
    EXPECT_EQ(mean, 4.0f);
    EXPECT_EQ(max, 8.0f);
    EXPECT_EQ(min, 1.0f);
    // Rate 5: sub-window 1 begins at 5 / 2 = 2; maxima over 2 samples, the
    // second mean over samples 2 .. 4 (17 / 3 truncated to 5).
    const std::int16_t b[] = {1, 2, 3, 4, 10};
    TAutoScorer::MeasureEpoch(b, 5, 1, means, maxima, mean, max, min);
    EXPECT_EQ(maxima[0], 2.0f);
    EXPECT_EQ(maxima[1], 4.0f);
    EXPECT_EQ(means[0], 1.0f);
    EXPECT_EQ(means[1], 5.0f);
    EXPECT_EQ(mean, 4.0f);
}

TEST(AutoScorer, PassRulesTable) {
    auto maxima = [](std::initializer_list<std::pair<int, float>> raised) {
        std::vector<float> v(20, 10.0f);
        for (auto [d, x] : raised) v[d] = x;
        return v;
    };
    const std::vector<float> flat(20, 10.0f);
    struct TCase {
        const char* Name;
        std::vector<float> Maxima, Means;
        float Mean;
        std::uint8_t State;
    };
    const TCase pass1[] = {
        {"all equal", flat, flat, 10.0f, vsNREMS},
        {"two maxima above 5P", maxima({{3, 51}, {9, 51}}), flat, 10.0f, vsWake},
        {"one maximum above 5P", maxima({{3, 51}}), flat, 10.0f, vsNREMS},
        {"two at exactly 5P", maxima({{3, 50}, {9, 50}}), flat, 10.0f, vsNREMS},
        {"three above 4P", maxima({{1, 41}, {2, 41}, {3, 41}}), flat, 10.0f, vsWake},
        {"two above 4P", maxima({{1, 41}, {2, 41}}), flat, 10.0f, vsNREMS},
        {"four above 3P", maxima({{1, 31}, {2, 31}, {3, 31}, {4, 31}}), flat, 10.0f, vsWake},
        {"three above 3P", maxima({{1, 31}, {2, 31}, {3, 31}}), flat, 10.0f, vsNREMS},
        {"two means above 5M", flat, maxima({{0, 51}, {1, 51}}), 10.0f, vsWake},
        {"three means above 4M", flat, maxima({{0, 41}, {1, 41}, {2, 41}}), 10.0f, vsWake},
        {"four means above 3M", flat, maxima({{0, 31}, {1, 31}, {2, 31}, {3, 31}}), 10.0f, vsWake},
        {"three means above 3M", flat, maxima({{0, 31}, {1, 31}, {2, 31}}), 10.0f, vsNREMS},
    };
    for (const TCase& c : pass1) EXPECT_EQ(TAutoScorer::Pass1State(c.Maxima, c.Means, c.Mean), c.State) << c.Name;

    // Pass 2 with the NREMS averages 10 (maxima) and 10 (means).
    EXPECT_TRUE(TAutoScorer::Pass2Wake(maxima({{0, 16}, {1, 16}, {2, 16}, {3, 16}, {4, 16}, {5, 16}}), 10, 10, 10));
    EXPECT_FALSE(TAutoScorer::Pass2Wake(maxima({{0, 16}, {1, 16}, {2, 16}, {3, 16}, {4, 16}}), 10, 10, 10));
    EXPECT_FALSE(TAutoScorer::Pass2Wake(maxima({{0, 15}, {1, 15}, {2, 15}, {3, 15}, {4, 15}, {5, 15}}), 10, 10, 10))
        << "not above 1.5 x";
    EXPECT_TRUE(TAutoScorer::Pass2Wake(flat, 12.5f, 10, 10));
    EXPECT_FALSE(TAutoScorer::Pass2Wake(flat, 12.0f, 10, 10)) << "not above 1.2 x";

    // The neighbour rule, in epoch order on the states as they stand.
    auto states = [](std::vector<std::uint8_t> v) {
        std::vector<TScoreSegment> s;
        for (auto x : v) s.push_back(TScoreSegment{x});
        return s;
    };
    auto apply = [](std::vector<TScoreSegment> s) {
        for (std::int64_t e = 0; e < static_cast<std::int64_t>(s.size()); ++e)
            TAutoScorer::NeighbourRule(s, e, static_cast<std::int64_t>(s.size()));
        std::vector<std::uint8_t> v;
        for (auto x : s) v.push_back(x.Byte);
        return v;
    };
    EXPECT_EQ(apply(states({1, 2, 1})), (std::vector<std::uint8_t>{1, 1, 1}));
    EXPECT_EQ(apply(states({2, 1, 2, 1, 2, 1})), (std::vector<std::uint8_t>{2, 1, 1, 1, 1, 1})) << "a Wake set counts as the next one's left neighbour";
    EXPECT_EQ(apply(states({2, 1, 1})), (std::vector<std::uint8_t>{2, 1, 1})) << "the ends have one neighbour";
    EXPECT_EQ(apply(states({0x31, 0x32, 0x21})), (std::vector<std::uint8_t>{0x31, 0x31, 0x21})) << "only the State nibble";
}

TEST(AutoScorer, FlatActivityIsNREMSAndBurstsAboveTheThresholdsAreWake) {
    TTempDir dir;
    // 30 epochs at amplitude 100; epochs 10 and 20 with two sub-windows at 600.
    const std::string odf = EMGRecording(dir, 30, 10, [](std::int64_t e, std::int64_t d) {
        return (e == 10 || e == 20) && (d == 3 || d == 12) ? 600.0 : 100.0;
    });
    TScriptedPrompt prompt;
    TScoringSession s(prompt, kWideScreen);
    ASSERT_TRUE(s.OpenRecording(odf).Ok);
    const TScored r = AutoEMG(s, prompt);
    ASSERT_TRUE(r.Outcome.Complete()) << r.Outcome.Result.Message;
    EXPECT_EQ(r.Outcome.Channels, std::vector<std::int32_t>{1});
    EXPECT_EQ(r.Outcome.NREMSCount, 28);
    EXPECT_DOUBLE_EQ(r.Outcome.NREMSMeanAverage, 99.5);
    EXPECT_DOUBLE_EQ(r.Outcome.NREMSMaxAverage, 100.0);
    EXPECT_EQ(r.States, Expected(30, {10, 20}));
    EXPECT_EQ(r.AutoStates, r.States);
    // Saved: header and 30 epoch bytes of equal nibbles.
    const TBytes file = ReadAll(dir.Path("Rat.slp"));
    ASSERT_EQ(file.size(), 520u + 30);
    for (int e = 0; e < 30; ++e) EXPECT_EQ(file[520 + e], r.States[e] * 17) << e;
    // The analysed channel keeps the two operations.
    const auto& ops = s.FileConfig.ADChannels[1].Operations;
    ASSERT_EQ(s.FileConfig.ADChannels[1].OperationCount, 2);
    EXPECT_EQ(ops[0].Type, 20);
    EXPECT_EQ(ops[0].Description.Str(), "dV/dt");
    EXPECT_EQ(ops[1].Type, 21);
    EXPECT_EQ(ops[1].Value, 4.0);
    EXPECT_EQ(ops[1].Description.Str(), "Integral by 4 samples");
    EXPECT_EQ(s.FileConfig.ADChannels[0].OperationCount, 0);
    EXPECT_EQ(s.CurrentSegment(), 0);
}

TEST(AutoScorer, SecondPassMeanAndMaximumRules) {
    TTempDir dir;
    // Epoch 12 is 130 throughout: its mean 129.5 > 1.2 x 101.6, Wake by the
    // mean. Epoch 4 has six sub-windows at 160 > 1.5 x 105, the NREMS
    // maximum average (its mean 117.5 < 121.92): Wake by the maxima. Epoch
    // 20 has five: it stays NREMS.
    const std::string odf = EMGRecording(dir, 30, 10, [](std::int64_t e, std::int64_t d) {
        if (e == 12) return 130.0;
        if (e == 4 && d < 6) return 160.0;
        if (e == 20 && d < 5) return 160.0;
        return 100.0;
    });
    TScriptedPrompt prompt;
    TScoringSession s(prompt, kWideScreen);
    ASSERT_TRUE(s.OpenRecording(odf).Ok);
    const TScored r = AutoEMG(s, prompt);
    ASSERT_TRUE(r.Outcome.Complete()) << r.Outcome.Result.Message;
    EXPECT_EQ(r.Outcome.NREMSCount, 30) << "pass 1 finds every epoch NREMS";
    // Means: 27 x 99.5, 129.5, (6 x 159.5 + 14 x 99.5) / 20 = 117.5 and
    // (5 x 159.5 + 15 x 99.5) / 20 = 114.5; maxima: 27 x 100, 130, 160, 160.
    EXPECT_DOUBLE_EQ(r.Outcome.NREMSMeanAverage, (27 * 99.5 + 129.5 + 117.5 + 114.5) / 30);
    EXPECT_DOUBLE_EQ(r.Outcome.NREMSMaxAverage, (27 * 100.0 + 130 + 160 + 160) / 30);
    EXPECT_EQ(r.States, Expected(30, {4, 12}));
}

TEST(AutoScorer, NeighbourRuleAndManualREMSAreOverwritten) {
    TTempDir dir;
    // Epochs 5 and 7 are Wake, 6 between them becomes Wake.
    const std::string odf = EMGRecording(dir, 20, 10, [](std::int64_t e, std::int64_t d) {
        return (e == 5 || e == 7) && (d == 2 || d == 9) ? 900.0 : 100.0;
    });
    TScriptedPrompt prompt;
    TScoringSession s(prompt, kWideScreen);
    ASSERT_TRUE(s.OpenRecording(odf).Ok);
    ASSERT_TRUE(s.StartScoring(0, 200).Ok);
    for (int e : {0, 6, 13, 19}) s.ScoreFile.Score[e].SetState(vsREMS);  // manual REMS
    s.ScoreFile.Score[3].Byte = 0x43;
    s.ScoresChanged(0, 20);
    const TScored r = AutoEMG(s, prompt);
    ASSERT_TRUE(r.Outcome.Complete());
    EXPECT_EQ(r.States, Expected(20, {5, 6, 7}));
    EXPECT_EQ(r.AutoStates, r.States) << "AutoState = State for every epoch of the range";
}

TEST(AutoScorer, NoChannelOfTheTypeClassifiesNothingButStillSaves) {
    TTempDir dir;
    const std::string odf = EMGRecording(dir, 12, 10, [](std::int64_t, std::int64_t) { return 100.0; });
    TScriptedPrompt prompt;
    TScoringSession s(prompt, kWideScreen);
    ASSERT_TRUE(s.OpenRecording(odf).Ok);
    ASSERT_TRUE(s.StartScoring(0, 120).Ok);
    s.ScoreFile.Score[2].SetState(vsREMS);
    s.ScoresChanged(0, 12);
    const TScored r = AutoEMG(s, prompt, ctPZA);
    ASSERT_TRUE(r.Outcome.Complete());
    EXPECT_TRUE(r.Outcome.Channels.empty());
    EXPECT_TRUE(prompt.WasAsked(NoChannelOfTypeText("PZA")));
    std::vector<std::uint8_t> want(12, vsUnscored);
    want[2] = vsREMS;
    EXPECT_EQ(r.States, want);
    EXPECT_EQ(r.AutoStates, want) << "the states are still copied";
    const TBytes file = ReadAll(dir.Path("Rat.slp"));
    ASSERT_EQ(file.size(), 520u + 12);
    EXPECT_EQ(file[522], 0x33);
}

TEST(AutoScorer, SeveralChannelsEachCoverTheWholeRange) {
    TTempDir dir;
    // Two EMG channels over 400 epochs (three pages); the second is flat.
    const std::string odf = EMGRecording(
        dir, 400, 10, [](std::int64_t e, std::int64_t d) { return e == 390 && (d == 1 || d == 7) ? 800.0 : 100.0; }, 2);
    TScriptedPrompt prompt;
    TScoringSession s(prompt, kWideScreen);
    ASSERT_TRUE(s.OpenRecording(odf).Ok);
    ASSERT_TRUE(s.StartScoring(0, 4000).Ok);
    for (int e = 0; e < 400; ++e) s.ScoreFile.Score[e].SetState(vsREMS);
    s.ScoresChanged(0, 400);
    const TScored r = AutoEMG(s, prompt);
    ASSERT_TRUE(r.Outcome.Complete());
    EXPECT_EQ(r.Outcome.Channels, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(r.Outcome.NREMSCount, 399 + 400) << "both channels classify every epoch in pass 1";
    EXPECT_EQ(std::count(r.States.begin(), r.States.end(), vsREMS), 0) << "no epoch is left unclassified";
    EXPECT_EQ(r.States[390], vsWake) << "the first channel's second pass";
}

TEST(AutoScorer, ThirtySecondEpochsUseEverySubWindow) {
    TTempDir dir;
    // 60 sub-windows per epoch; bursts in sub-windows 40 and 55 of epoch 3.
    const std::string odf = EMGRecording(dir, 8, 30, [](std::int64_t e, std::int64_t d) {
        return e == 3 && (d == 40 || d == 55) ? 700.0 : 100.0;
    });
    TScriptedPrompt prompt;
    TScoringSession s(prompt, kWideScreen);
    ASSERT_TRUE(s.OpenRecording(odf).Ok);
    s.ScoreFile.Header.RecordSeconds = 30;
    TAutoScorer scorer;
    const auto out = scorer.Start(s, ctEMG, 0, 240, prompt);
    ASSERT_TRUE(out.Complete());
    ASSERT_EQ(scorer.Activity().size(), 1u);
    const auto maxima = scorer.Activity()[0].MaximaOf(3);
    ASSERT_EQ(maxima.size(), 60u);
    EXPECT_EQ(maxima[40], 700.0f);
    EXPECT_EQ(maxima[55], 700.0f);
    EXPECT_EQ(maxima[41], 100.0f);
    EXPECT_EQ(scorer.Activity()[0].MeansOf(3)[55], 699.0f);
    for (std::int64_t e = 0; e < 8; ++e) EXPECT_EQ(s.EpochScore(e).State(), e == 3 ? vsWake : vsNREMS) << e;
}

TEST(AutoScorer, ACancelledRunChangesNothing) {
    TTempDir dir;
    const std::string odf = EMGRecording(dir, 400, 10, [](std::int64_t e, std::int64_t d) {
        return e % 3 == 0 && d % 5 == 0 ? 900.0 : 100.0;
    });
    TScriptedPrompt prompt;
    TScoringSession s(prompt, kWideScreen);
    ASSERT_TRUE(s.OpenRecording(odf).Ok);
    ASSERT_TRUE(s.StartScoring(0, 4000).Ok);
    s.ScoreFile.Score[1].SetState(vsREMS);
    s.ScoresChanged(0, 2);
    ASSERT_TRUE(s.SaveScoreFile().Ok);
    const TBytes before = ReadAll(dir.Path("Rat.slp"));
    for (int at : {2, 4, 6}) {  // in pass 1, pass 2 and pass 3
        TProgressLog log;
        log.CancelAt = at;
        const TScored r = AutoEMG(s, prompt, ctEMG, std::ref(log));
        EXPECT_TRUE(r.Outcome.Cancelled) << at;
        EXPECT_EQ(ReadAll(dir.Path("Rat.slp")), before) << at;
        EXPECT_EQ(s.EpochScore(1).Byte, vsREMS) << at;
        EXPECT_EQ(s.EpochScore(0).Byte, 0) << at;
        EXPECT_EQ(s.FileConfig.ADChannels[1].OperationCount, 0) << at;
    }
    TProgressLog log;
    ASSERT_TRUE(AutoEMG(s, prompt, ctEMG, std::ref(log)).Outcome.Complete());
    // Three pages per pass: hours 1, 1, 2 in every pass.
    ASSERT_EQ(log.Texts.size(), 9u);
    EXPECT_EQ(log.Texts[0], "Please wait. Auto Scoring: working on hour 1");
    EXPECT_EQ(log.Texts[2], AutoScoreProgressText(2));
    EXPECT_TRUE(std::is_sorted(log.Fractions.begin(), log.Fractions.end()));
    EXPECT_LT(log.Fractions.back(), 1.0);
}
