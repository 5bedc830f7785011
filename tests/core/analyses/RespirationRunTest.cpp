// The respiration evaluation of a scoring session's recording: automatic
// scoring, the apnea and hypopnea search in NREMS epochs, the breaths of
// every epoch page by page, the current epoch restored; refused without a
// respiration channel; a Cancel to the hand-score question changes nothing.
#include <gtest/gtest.h>

#include "RespirationRecording.h"
#include "analyses/RespirationRun.h"
#include "scoring/ScoringSession.h"

using namespace korvalin;
using namespace korvalin::testing;
using korvalin::test::TScriptedPrompt;

namespace {

constexpr int kNarrowScreen = 1024;  // 120-epoch pages

// An apnea 3.0-6.0 s into epoch 5 and a hypopnea 2.0-6.0 s into epoch 130
// (NREMS, the second page), an apnea in Wake epoch 10 (not searched) and a
// hypopnea 4.0-7.0 s into epoch 245 (the third page).
TRespirationRecording Standard() {
    TRespirationRecording r;
    r.Stretches = {{53, 56, true}, {1302, 1306, false}, {103, 106, true}, {2454, 2457, false}};
    return r;
}

}  // namespace

TEST(RespirationRun, FindsTheEventsAndAnalysesEveryEpoch) {
    TTempDir dir;
    const std::string odf = WriteRespirationRecording(dir, "Rat.ODF", Standard());
    TScriptedPrompt prompt;
    TScoringSession s(prompt, kNarrowScreen);
    { const TResult opened = s.OpenRecording(odf); ASSERT_TRUE(opened.Ok) << opened.Message; }
    ASSERT_TRUE(s.StartScoring(0, s.RecordingSeconds()).Ok);
    ASSERT_TRUE(s.GoToSegment(137));
    TRespirationResults results;
    std::vector<double> fractions;
    const TRespirationOutcome out =
        TRespirationRun::Start(s, ctPZA, 0, s.RecordingSeconds(), TRespirationThresholds{}, prompt, results,
                               [&](double f, const std::string&) {
                                   fractions.push_back(f);
                                   return true;
                               });
    ASSERT_TRUE(out.Complete()) << out.Result.Message;
    EXPECT_TRUE(results.Ran);
    EXPECT_EQ(results.Channel, 2);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    ASSERT_FALSE(fractions.empty());
    EXPECT_LE(fractions.back(), 1.0);

    // Scored: Wake where the motion channel bursts, NREMS elsewhere.
    for (std::int64_t e = 0; e < 250; ++e)
        ASSERT_EQ(s.EpochScore(e).State(), (e == 10 || e == 20 || e == 200) ? 1 : 2) << e;

    // Positions from numpy moving sums of the rectified breathing
    // (respiration_reference.py beside this test), within 30 ms.
    ASSERT_EQ(results.Count(TRespirationKind::Apnea), 1);
    const TApnea& a = *results.Event(TRespirationKind::Apnea, 0);
    EXPECT_EQ(a.Segment, 5);
    EXPECT_NEAR(a.StartMs, 2780, 30);
    EXPECT_NEAR(a.EndMs, 6220, 30);
    EXPECT_EQ(a.DurationMs, a.EndMs - a.StartMs);
    EXPECT_LT(a.AmplitudePercent, 25.0f);
    ASSERT_EQ(results.Count(TRespirationKind::Hypopnea), 2);
    const TApnea& h = *results.Event(TRespirationKind::Hypopnea, 0);
    EXPECT_EQ(h.Segment, 130);
    EXPECT_NEAR(h.StartMs, 1820, 30);
    EXPECT_NEAR(h.EndMs, 6180, 30);
    const TApnea& h2 = *results.Event(TRespirationKind::Hypopnea, 1);
    EXPECT_EQ(h2.Segment, 245);
    EXPECT_NEAR(h2.StartMs, 3820, 30);
    EXPECT_NEAR(h2.EndMs, 7180, 30);
    EXPECT_EQ(results.Events.NREMSSegments, 247);
    EXPECT_EQ(results.Notes(TRespirationKind::Apnea).size(), 1u);
    EXPECT_EQ(results.Notes(TRespirationKind::Hypopnea).size(), 2u);
    // Thresholds: the mean rectified amplitude of the breathing (about
    // 2 / pi x 1000) over 100 samples, times the fractions.
    EXPECT_NEAR(results.ApneaThreshold, 0.2 * 100 * 2000 / std::numbers::pi, 0.02 * results.ApneaThreshold);
    EXPECT_NEAR(results.HypopneaThreshold, 2 * results.ApneaThreshold, 1e-6 * results.HypopneaThreshold);

    // Breaths: rising crossings at every whole second after the epoch's
    // first sample: 9 started, 8 complete of 1 s each.
    const auto& seg = results.Breaths.Segments;
    ASSERT_EQ(seg.size(), 250u);
    EXPECT_TRUE(results.Breaths.Analyzed);
    for (std::int64_t e : {0, 1, 20, 121, 249}) {
        SCOPED_TRACE(e);
        EXPECT_EQ(seg[e].State, (e == 20) ? 1 : 2);
        EXPECT_EQ(seg[e].CycleCount, 8);
        EXPECT_EQ(seg[e].MarkerCount, 7);
        EXPECT_NEAR(seg[e].MeanRate, 1.0, 1e-12);
        EXPECT_NEAR(seg[e].MeanPeak, 1000.0, 1e-12);
        EXPECT_NEAR(seg[e].MeanValley, -1000.0, 1e-12);
        EXPECT_EQ(seg[e].MarkerPositions[0], 175);
    }
    // Epoch 5: flat from 3 s to 6 s, so the breath from 3 s lasts until 7 s:
    // durations 1, 1, 4, 1, 1.
    EXPECT_EQ(seg[5].CycleCount, 5);
    EXPECT_NEAR(seg[5].MeanDuration, 1.6, 1e-12);
    // Epoch 130: the breaths from 2, 3, 4 and 5 s at 300, the others at 1000.
    EXPECT_EQ(seg[130].CycleCount, 8);
    EXPECT_NEAR(seg[130].MeanPeak, 650.0, 1e-12);
    EXPECT_NEAR(seg[130].MeanValley, -650.0, 1e-12);

    // The epoch shown before the run is shown again, its page loaded.
    EXPECT_EQ(s.CurrentSegment(), 137);
    EXPECT_GE(s.SlotOf(137), 0);
    EXPECT_EQ(s.CurrentPage(), 1);
}

TEST(RespirationRun, RefusedWithoutARespirationChannel) {
    TTempDir dir;
    TRespirationRecording r = Standard();
    r.WithRespiration = false;
    const std::string odf = WriteRespirationRecording(dir, "Rat.ODF", r);
    TScriptedPrompt prompt;
    TScoringSession s(prompt, kNarrowScreen);
    { const TResult opened = s.OpenRecording(odf); ASSERT_TRUE(opened.Ok) << opened.Message; }
    EXPECT_EQ(TRespirationRun::FindChannel(s), -1);
    TRespirationResults results;
    results.Ran = true;  // a previous run's results go
    prompt.Asked.clear();
    const TRespirationOutcome out =
        TRespirationRun::Start(s, ctPZA, 0, s.RecordingSeconds(), TRespirationThresholds{}, prompt, results);
    EXPECT_FALSE(out.Result.Ok);
    EXPECT_FALSE(out.Cancelled);
    EXPECT_EQ(out.Result.Message, TRespirationRun::NoChannelText());
    ASSERT_EQ(prompt.Asked.size(), 1u);
    EXPECT_EQ(prompt.Asked[0].Title, "Error message");
    EXPECT_EQ(prompt.Asked[0].Text, "The recording has no respiration channel.");
    EXPECT_FALSE(results.Ran);
    // Nothing was scored.
    EXPECT_FALSE(s.ScoringActive());
    for (std::int64_t e = 0; e < static_cast<std::int64_t>(s.ScoreFile.Score.size()); ++e)
        EXPECT_EQ(s.EpochScore(e).Byte, 0) << e;
}

TEST(RespirationRun, CancelToTheHandScoreQuestionChangesNothing) {
    TTempDir dir;
    const std::string odf = WriteRespirationRecording(dir, "Rat.ODF", Standard());
    TScriptedPrompt prompt;
    TScoringSession s(prompt, kNarrowScreen);
    { const TResult opened = s.OpenRecording(odf); ASSERT_TRUE(opened.Ok) << opened.Message; }
    ASSERT_TRUE(s.StartScoring(0, s.RecordingSeconds()).Ok);
    s.ScoreFile.Score[3].SetState(3);  // REMS by hand
    s.ScoresChanged(3, 4);
    ASSERT_TRUE(s.GoToSegment(200));
    TRespirationResults earlier;
    ASSERT_TRUE(TRespirationRun::Start(s, ctPZA, 0, s.RecordingSeconds(), TRespirationThresholds{}, prompt, earlier).Complete());
    // The first run's question was answered OK: it scored over the hand score.
    EXPECT_EQ(s.EpochScore(3).State(), 2);
    EXPECT_EQ(s.CurrentSegment(), 200);

    s.ScoreFile.Score[3].SetState(3);
    s.ScoresChanged(3, 4);
    prompt.Asked.clear();
    prompt.Answers = {TPromptAnswer::Cancel};
    TRespirationResults results = earlier;
    const TRespirationOutcome out =
        TRespirationRun::Start(s, ctPZA, 0, s.RecordingSeconds(), TRespirationThresholds{}, prompt, results);
    EXPECT_TRUE(out.Cancelled);
    EXPECT_FALSE(out.Complete());
    ASSERT_EQ(prompt.Asked.size(), 1u);
    EXPECT_EQ(prompt.Asked[0].Title, "Message");
    EXPECT_EQ(s.EpochScore(3).State(), 3);
    EXPECT_EQ(s.CurrentSegment(), 200);
    EXPECT_FALSE(results.Ran);
}

TEST(RespirationRun, CancelDuringTheRunKeepsNoResults) {
    TTempDir dir;
    const std::string odf = WriteRespirationRecording(dir, "Rat.ODF", Standard());
    TScriptedPrompt prompt;
    TScoringSession s(prompt, kNarrowScreen);
    { const TResult opened = s.OpenRecording(odf); ASSERT_TRUE(opened.Ok) << opened.Message; }
    ASSERT_TRUE(s.StartScoring(0, s.RecordingSeconds()).Ok);
    ASSERT_TRUE(s.GoToSegment(42));
    for (double stop : {0.5, 0.9}) {  // in the search, in the breath analysis
        SCOPED_TRACE(stop);
        TRespirationResults results;
        const TRespirationOutcome out = TRespirationRun::Start(
            s, ctPZA, 0, s.RecordingSeconds(), TRespirationThresholds{}, prompt, results,
            [&](double f, const std::string&) { return f < stop; });
        EXPECT_TRUE(out.Cancelled);
        EXPECT_FALSE(results.Ran);
        EXPECT_TRUE(results.Breaths.Segments.empty());
        EXPECT_EQ(results.Count(TRespirationKind::Apnea), 0);
        EXPECT_EQ(s.CurrentSegment(), 42);
        EXPECT_GE(s.SlotOf(42), 0);
    }
}

TEST(RespirationRun, NotesAreCutAndKeptPerEvent) {
    TRespirationResults r;
    r.Events.Apneas.resize(2);
    r.Events.ApneaCount = 2;
    r.ApneaNotes.assign(2, "");
    EXPECT_TRUE(r.SetNote(TRespirationKind::Apnea, 1, "a note longer than fifteen"));
    EXPECT_EQ(r.Notes(TRespirationKind::Apnea)[1], "a note longer t");
    EXPECT_EQ(r.Events.Apneas[1].Note, "a note longer t");
    // Characters, never bytes: a letter of two bytes stays whole.
    EXPECT_TRUE(r.SetNote(TRespirationKind::Apnea, 0, "\xC3\xA9" "tude de sommeil X"));
    EXPECT_EQ(r.Notes(TRespirationKind::Apnea)[0], "\xC3\xA9" "tude de sommei");
    EXPECT_FALSE(r.SetNote(TRespirationKind::Apnea, 2, "x"));
    EXPECT_FALSE(r.SetNote(TRespirationKind::Apnea, -1, "x"));
    EXPECT_FALSE(r.SetNote(TRespirationKind::Hypopnea, 0, "x"));
    EXPECT_EQ(r.Rows(TRespirationKind::Apnea)[3][5], "a note longer t");
    r.Reset();
    EXPECT_EQ(r.Count(TRespirationKind::Apnea), 0);
    EXPECT_TRUE(r.Notes(TRespirationKind::Apnea).empty());
    EXPECT_EQ(r.Event(TRespirationKind::Apnea, 0), nullptr);
}
