// The online control against simulated animals whose states are known: the
// acquisition engine, the simulated board (its motors wake the animals) and
// the control, with the default criteria.
#include <gtest/gtest.h>

#include <map>

#include "../common/ScriptedPrompt.h"
#include "../common/TempDir.h"
#include "acquisition/SubjectSetup.h"
#include "deprivation/CriteriaEditor.h"
#include "deprivation/OnlineControl.h"
#include "simulation/SimulatedBoard.h"

namespace korvalin {
namespace {

struct TLog : IControlListener {
    std::map<int, std::vector<std::int32_t>> States;
    std::map<int, std::vector<std::int32_t>> Rotations;
    void OnlineSecond(int a, std::int32_t second, std::int32_t state) override {
        auto& v = States[a];
        v.resize(static_cast<std::size_t>(second), 0);
        v[static_cast<std::size_t>(second - 1)] = state;
    }
    void RotationStarted(int a, std::int32_t second, int) override { Rotations[a].push_back(second); }
};

struct TSimRig {
    test::TTempDir Dir;
    TManualClock Clock{EncodeDate(2026, 12, 12) + EncodeTime(9, 0, 0)};
    TSimulatedBoard Board{Clock, 21};
    test::TScriptedPrompt Prompt;
    TRecordingConfig Config;
    std::vector<TFileConfig> Subjects;
    TProtocolSettings Protocol;
    TSeededRandom Random{3};
    TRelayPanel Relay{Board, Random};
    std::unique_ptr<TAcquisitionEngine> Engine;
    std::unique_ptr<TOnlineControl> Control;
    TLog Log;

    TSimRig(int subjects, std::int32_t seconds) {
        Config.SetSubjectNumber(subjects);
        Config.SaveSegSeconds = 10;
        Config.LengthHours = seconds / 3600;
        Config.LengthMinutes = seconds / 60 % 60;
        Subjects = BuildSubjects(Config);
        for (int s = 0; s < subjects; ++s)
            for (const auto& ch : Subjects[static_cast<std::size_t>(s)].ADChannels) Board.ConnectChannel(s, ch);
        TCriteriaEditor editor;
        EXPECT_TRUE(editor.SetDefaultCriteria(Subjects, Protocol, Config));
        Engine = std::make_unique<TAcquisitionEngine>(Config, Subjects, Board, Clock, Prompt);
        Control = std::make_unique<TOnlineControl>(Protocol, Config, Subjects, *Engine, Board, Relay, Random, Clock);
        Control->SetListener(&Log);
        Engine->SetOnlineControl(Control.get());
        Protocol.RefreshPairs(subjects);
        Protocol.SizeSubjects(subjects);
        Protocol.LatencyDay = 0;
    }
    void Run(std::int32_t seconds) {
        ASSERT_TRUE(Protocol.Update(Config, Subjects));
        Relay.Construct();
        TOnlineControl::ApplyStimulationHeaders(Protocol, Engine->Stimulation(), Subjects.size());
        TAcquisitionSettings settings;
        settings.Folder = Dir.Path();
        settings.Timing = TTimingMode::Instant;
        settings.StimulationOn = Protocol.StimulationOn();
        ASSERT_TRUE(Engine->StartRecording(settings));
        while (Subjects[0].SecondsRecorded < seconds) {
            Clock.Advance(100);
            Engine->Tick();
        }
        Engine->Stop();
    }
    bool Asleep(int a, std::int64_t second) { return Board.StateAt(a, second) != 1; }
};

TEST(EndToEnd, TotalDeprivationRotatesInNremAfterTheAllowanceAndControlsCatchUp) {
    TSimRig t(2, 3700);
    t.Protocol.Type = TProtocolType::TSD;
    ASSERT_TRUE(t.Protocol.SetBlockMinutes(60));
    t.Protocol.ControlWindowMinutes = 10;
    for (auto& row : t.Protocol.Allowance) row.Percent = 50.0f;
    t.Run(3600);
    // Online states follow the truth a few seconds late: wake against sleep.
    for (int a = 0; a < 2; ++a) {
        const auto& online = t.Log.States[a];
        ASSERT_EQ(online.size(), 3600u);
        int best = 0;
        for (int lag = 0; lag <= 6; ++lag) {
            int agree = 0;
            for (int s = 1 + lag; s <= 3600; ++s)
                agree += (online[static_cast<std::size_t>(s - 1)] != 1) == t.Asleep(a, s - 1 - lag);
            best = std::max(best, agree);
        }
        EXPECT_GT(best, 3600 * 90 / 100) << a;
    }
    // The deprived subject turns only after half of the block, when it was asleep.
    const auto& sd = t.Log.Rotations[0];
    ASSERT_GT(sd.size(), 5u);
    int inSleep = 0;
    for (std::int32_t s : sd) {
        EXPECT_GE(s, 1800);
        EXPECT_EQ(t.Log.States[0][static_cast<std::size_t>(s - 1)], kOnlineNREMS);
        inSleep += t.Asleep(0, s - 4);  // the truth a few seconds before the decision
    }
    EXPECT_GT(inSleep * 100, static_cast<int>(sd.size()) * 60);
    // Its yoked control turns in the last 10 minutes and ends level.
    const auto& control = t.Log.Rotations[1];
    for (std::int32_t s : control) EXPECT_GE(s, 3000);
    EXPECT_EQ(t.Subjects[1].RotationCount, t.Subjects[0].RotationCount);
    // Deprivation costs the deprived subject sleep: its truth after 1800 s
    // holds less NREM than its script alone would have had.
    int kept = 0, scripted = 0;
    for (int s = 1800; s < 3600; ++s) kept += t.Board.StateAt(0, s) == 2;
    TManualClock c2;
    TSimulatedBoard fresh(c2, 21);
    for (int s = 1800; s < 3600; ++s) scripted += fresh.StateAt(0, s) == 2;
    EXPECT_LT(kept, scripted);
}

// The simulated signals of each state fall in the default criteria's ranges.
TEST(EndToEnd, DefaultCriteriaScoreEachHeldState) {
    TSimRig t(3, 200);
    for (int a = 0; a < 3; ++a) t.Board.HoldState(a, a + 1);  // wake, NREM, REM
    t.Run(180);
    for (int a = 0; a < 3; ++a) {
        const auto& online = t.Log.States[a];
        int hits = 0;
        for (std::size_t s = 20; s < 180; ++s) hits += online[s] == a + 1;
        EXPECT_GE(hits, 160 * 9 / 10) << "state " << a + 1;
    }
}

TEST(EndToEnd, StimulationEventsMatchTheStateTransitions) {
    TSimRig t(1, 1900);
    t.Protocol.Type = TProtocolType::NREMSStim;
    t.Run(1800);
    TStimulationData log;
    ASSERT_TRUE(log.LoadEventFile(t.Dir.Path() + "/Subject1.EVE"));
    const auto& online = t.Log.States[0];
    // The output is on exactly in the seconds scored NREM.
    std::vector<TStimulationEvent> expected;
    bool on = false;
    for (std::size_t s = 0; s < online.size(); ++s) {
        const bool nrem = online[s] == kOnlineNREMS;
        if (nrem != on) {
            TStimulationEvent e;
            e.Second = static_cast<std::int32_t>(s + 1);
            e.State = nrem ? 1 : 0;
            expected.push_back(e);
            on = nrem;
        }
    }
    // An output still on when the recording ends is switched off then, and
    // the switch logged at the recording's last second.
    if (on) {
        TStimulationEvent e;
        e.Second = static_cast<std::int32_t>(online.size());
        e.State = 0;
        expected.push_back(e);
    }
    ASSERT_GT(expected.size(), 4u);
    ASSERT_EQ(log.Events.size(), expected.size());
    EXPECT_EQ(log.Events.back().State, 0);
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(log.Events[k].Second, expected[k].Second) << k;
        EXPECT_EQ(log.Events[k].State, expected[k].State) << k;
    }
}

}  // namespace
}  // namespace korvalin

namespace korvalin {
namespace {

// The figures of a 24-hour, 8-subject total deprivation (4 deprived, 4 yoked
// controls) with the true state of every second. Slow (minutes): run by hand
// with --gtest_also_run_disabled_tests --gtest_filter='*DayOfTotalDeprivation*'.
TEST(EndToEnd, DISABLED_DayOfTotalDeprivation) {
    constexpr std::int32_t kDay = 86400;
    TSimRig t(8, kDay + 60);
    t.Protocol.Type = TProtocolType::TSD;
    t.Run(kDay);
    for (int a = 0; a < 8; ++a) {
        const auto& online = t.Log.States[a];
        std::array<int, 4> byState{};  // true state in the second before the rotation
        int onsets = 0, onsetsInNrem = 0, previous = -100;
        for (std::int32_t s : t.Log.Rotations[a]) {
            const int truth = t.Board.StateAt(a, s - 2);  // second s - 1, counted from 0
            ++byState[static_cast<std::size_t>(truth)];
            if (s - previous > 30) {
                ++onsets;
                onsetsInNrem += truth == 2;
            }
            previous = s;
        }
        int nrem = 0, agree = 0;
        for (int s = 0; s < kDay; ++s) {
            nrem += t.Board.StateAt(a, s) == 2;
            agree += (online[static_cast<std::size_t>(s)] != 1) == t.Asleep(a, s);
        }
        std::printf("subject %d: rotations %zu (true state before: wake %d, NREM %d, REM %d); onsets %d, %d in NREM; "
                    "true NREM %d s; online wake/sleep agreement per second %.1f%%\n",
                    a + 1, t.Log.Rotations[a].size(), byState[1], byState[2], byState[3], onsets, onsetsInNrem, nrem,
                    100.0 * agree / kDay);
    }
}

}  // namespace
}  // namespace korvalin
