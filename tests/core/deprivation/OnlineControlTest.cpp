#include <gtest/gtest.h>

#include <map>

#include "../acquisition/EngineRig.h"
#include "deprivation/OnlineControl.h"

namespace korvalin {
namespace {

struct TRotation {
    int Subject;
    std::int32_t Second;
    int Direction;
};

struct TRecorder : IControlListener {
    std::vector<TRotation> Rotations;
    std::map<int, std::vector<std::int32_t>> States;  // per subject, per second
    std::vector<std::string> Notices;
    void OnlineSecond(int a, std::int32_t second, std::int32_t state) override {
        auto& v = States[a];
        if (static_cast<std::int32_t>(v.size()) < second) v.resize(static_cast<std::size_t>(second), -1);
        v[static_cast<std::size_t>(second - 1)] = state;
    }
    void RotationStarted(int a, std::int32_t second, int d) override { Rotations.push_back({a, second, d}); }
    void Notice(const std::string&, const std::string& text) override { Notices.push_back(text); }
    std::vector<TRotation> Of(int a) const {
        std::vector<TRotation> out;
        for (const auto& r : Rotations)
            if (r.Subject == a) out.push_back(r);
        return out;
    }
};

// An engine with the control hooked in; every subject held in one state by
// the simulation radio.
struct TControlRig {
    test::TEngineRig Rig;
    TProtocolSettings Protocol;
    TSeededRandom Random{7};
    TRelayPanel Relay{Rig.Board, Random};
    TOnlineControl Control;
    TRecorder Recorder;
    TControlRig(int subjects, std::int32_t seconds)
        : Rig(subjects, seconds, 10, 1024),
          Control(Protocol, Rig.Config, Rig.Subjects, *Rig.Engine, Rig.Board, Relay, Random, Rig.Clock) {
        Protocol.RefreshPairs(subjects);
        Protocol.SizeSubjects(subjects);
        Protocol.LatencyDay = 0;
        Control.SetListener(&Recorder);
        Rig.Engine->SetOnlineControl(&Control);
    }
    void Start() {
        ASSERT_TRUE(Protocol.Update(Rig.Config, Rig.Subjects));
        Rig.Settings.StimulationOn = Protocol.StimulationOn();
        TOnlineControl::ApplyStimulationHeaders(Protocol, Rig.Engine->Stimulation(), Rig.Subjects.size());
        ASSERT_TRUE(Rig.Engine->StartRecording(Rig.Settings));
    }
    // Runs until every subject has recorded `second` seconds.
    void RunTo(std::int32_t second) {
        while (Rig.Subjects[0].SecondsRecorded < second) Rig.RunFor(100);
    }
};

TEST(OnlineControl, AllowanceOpensAtItsShareOfTheBlock) {
    TControlRig t(2, 2400);
    t.Protocol.Type = TProtocolType::TSD;
    ASSERT_TRUE(t.Protocol.SetBlockMinutes(60));
    for (auto& row : t.Protocol.Allowance) row.Percent = 60.0f;
    t.Protocol.SimulatedState = kOnlineNREMS;
    t.Start();
    t.RunTo(2200);
    const auto sd = t.Recorder.Of(0);
    ASSERT_FALSE(sd.empty());
    EXPECT_EQ(sd.front().Second, 2160);  // 2159 s: 59.97 % of the block; 2160 s: 60 %
    for (const auto& r : sd) EXPECT_EQ(r.Second % 2, 0);
    EXPECT_EQ(t.Rig.Subjects[0].RotationCount, 21);  // 2160, 2162, ..., 2200
}

TEST(OnlineControl, RemDeprivationIgnoresNrem) {
    TControlRig t(2, 2400);
    t.Protocol.Type = TProtocolType::RSD;
    ASSERT_TRUE(t.Protocol.SetBlockMinutes(60));
    for (auto& row : t.Protocol.Allowance) row.Percent = 10.0f;
    t.Protocol.SimulatedState = kOnlineNREMS;
    t.Start();
    t.RunTo(600);
    EXPECT_TRUE(t.Recorder.Of(0).empty());
    t.Protocol.SimulatedState = kOnlineREMS;  // read live
    t.RunTo(620);
    EXPECT_FALSE(t.Recorder.Of(0).empty());
}

TEST(OnlineControl, ControlCatchesUpInItsWindowAndEndsLevel) {
    TControlRig t(2, 3700);
    t.Protocol.Type = TProtocolType::TSD;
    ASSERT_TRUE(t.Protocol.SetBlockMinutes(60));
    t.Protocol.ControlWindowMinutes = 5;
    for (auto& row : t.Protocol.Allowance) row.Percent = 95.0f;
    t.Protocol.SimulatedState = kOnlineNREMS;
    t.Start();
    t.RunTo(3600);
    const auto sd = t.Recorder.Of(0), control = t.Recorder.Of(1);
    ASSERT_FALSE(sd.empty());
    ASSERT_FALSE(control.empty());
    EXPECT_EQ(sd.front().Second, 3420);
    for (const auto& r : control) EXPECT_GE(r.Second, 3300);
    // 3420, 3422, ..., 3598: second 3600 is the first of the next block.
    EXPECT_EQ(t.Rig.Subjects[0].RotationCount, 90);
    EXPECT_EQ(t.Rig.Subjects[1].RotationCount, 90);
    // The history rows count the block's rotations.
    const auto rows = t.Control.HistoryRows(1);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0][0], "1");
    EXPECT_EQ(rows[0][1], "SD");
    EXPECT_EQ(rows[0][3], "3599");
    EXPECT_EQ(rows[0][4], "95");
    EXPECT_EQ(rows[0][5], "5 min");
    EXPECT_EQ(rows[0][7], "3599");
    EXPECT_EQ(rows[0][9], "90");
    EXPECT_EQ(t.Control.Status(1), "Subject2 On   0 day 1:0:0   NREMS   Control (Match with Subject1)  Motor Off 90");
}

TEST(OnlineControl, InvalidPartnerMeansNoCatchUp) {
    TControlRig t(2, 3700);
    t.Protocol.Type = TProtocolType::TSD;
    ASSERT_TRUE(t.Protocol.SetBlockMinutes(60));
    t.Protocol.SimulatedState = kOnlineNREMS;
    t.Start();
    t.Rig.Subjects[1].Info.PairedSubject = 7;  // as a damaged configuration could hold
    t.RunTo(3600);
    EXPECT_GT(t.Rig.Subjects[0].RotationCount, 0);
    EXPECT_EQ(t.Rig.Subjects[1].RotationCount, 0);
}

TEST(OnlineControl, SemiRandomKeepsItsDirectionForThreeRotations) {
    TControlRig t(2, 2400);
    t.Protocol.Type = TProtocolType::TSD;
    ASSERT_TRUE(t.Protocol.SetBlockMinutes(60));
    for (auto& row : t.Protocol.Allowance) row.Percent = 0.0f;
    t.Protocol.SimulatedState = kOnlineNREMS;
    t.Start();
    t.RunTo(200);
    const auto sd = t.Recorder.Of(0);
    ASSERT_GE(sd.size(), 90u);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(sd[k].Direction, -1);  // the stored direction first
    int changes = 0;
    for (std::size_t k = 0; k + 1 < sd.size(); ++k) {
        if (k % 3 != 2) EXPECT_EQ(sd[k].Direction, sd[k + 1].Direction) << k;
        else changes += sd[k].Direction != sd[k + 1].Direction;
    }
    EXPECT_GT(changes, 3);  // new draws do happen
}

TEST(OnlineControl, MotorLinesClearAfterTheSetLength) {
    TControlRig t(2, 600);
    t.Protocol.MotorLength = 20;
    t.Rig.Subjects[0].MotorOn = 1;
    t.Rig.Subjects[0].MotorOnMs = 0;
    for (int tick = 1; tick < 20; ++tick) t.Control.StepMotors();
    EXPECT_EQ(t.Rig.Subjects[0].MotorOn, 1);
    t.Rig.Board.Bits.clear();
    t.Control.StepMotors();  // the 20th tick: 2000 ms
    EXPECT_EQ(t.Rig.Subjects[0].MotorOn, 0);
    ASSERT_EQ(t.Rig.Board.Bits.size(), 2u);
    EXPECT_EQ(t.Rig.Board.Bits[0].Board, 1);
    EXPECT_EQ(t.Rig.Board.Bits[0].Port, 10);
    EXPECT_EQ(t.Rig.Board.Bits[0].Bit, 0);
    EXPECT_EQ(t.Rig.Board.Bits[1].Bit, 1);
    EXPECT_EQ(t.Rig.Board.Bits[1].Value, 0);
}

std::vector<TStimulationEvent> Events(const std::string& path) {
    TStimulationData d;
    EXPECT_TRUE(d.LoadEventFile(path));
    return d.Events;
}

TEST(OnlineControl, StimulationFollowsTheStateWithAlternatingLoggedEvents) {
    TControlRig t(2, 300);
    t.Protocol.Type = TProtocolType::NREMSStim;
    t.Protocol.DurationDay = 0;
    t.Protocol.DurationMinute = 2;  // window [0, 120) s
    t.Protocol.Override = {0, 1};   // subject 2 is switched by hand only
    t.Protocol.SimulatedState = kOnlineWake;
    t.Start();
    t.RunTo(10);
    t.Protocol.SimulatedState = kOnlineNREMS;
    t.RunTo(20);
    t.Protocol.SimulatedState = kOnlineREMS;
    t.RunTo(30);
    t.Protocol.SimulatedState = kOnlineNREMS;
    t.RunTo(40);
    t.Protocol.Type = TProtocolType::REMSStim;  // the target changes while the output is on
    t.RunTo(50);
    t.Protocol.Type = TProtocolType::NREMSStim;
    t.RunTo(130);  // on again, then the window closes at 120 s
    auto& stim = t.Rig.Engine->Stimulation();
    EXPECT_EQ(stim[0].Header.OutputStateCopy, 0);
    EXPECT_EQ(stim[1].Header.EventCount, 0);
    t.Rig.Engine->Stop();
    const auto events = Events(t.Rig.Engine->DataPath(0).substr(0, t.Rig.Engine->DataPath(0).size() - 4) + ".EVE");
    const std::int32_t seconds[] = {11, 21, 31, 41, 51, 120};
    ASSERT_EQ(events.size(), 6u);
    for (std::size_t k = 0; k < events.size(); ++k) {
        EXPECT_EQ(events[k].State, k % 2 == 0 ? 1 : 0) << k;
        EXPECT_EQ(events[k].Second, seconds[k]) << k;
    }
    EXPECT_LT(events[0].Millisecond, events[1].Millisecond);
    EXPECT_EQ(Events(t.Rig.Engine->DataPath(1).substr(0, t.Rig.Engine->DataPath(1).size() - 4) + ".EVE").size(), 0u);
    for (const auto& s : t.Rig.Engine->Stimulation()) EXPECT_EQ(s.FileOpen, 0);  // every event file closed
}

TEST(OnlineControl, SleepStimulationCountsNremAndRemAsSleep) {
    TControlRig t(1, 300);
    t.Protocol.Type = TProtocolType::SleepStim;
    t.Protocol.SimulatedState = kOnlineNREMS;
    t.Start();
    t.RunTo(10);
    t.Protocol.SimulatedState = kOnlineREMS;
    t.RunTo(20);
    EXPECT_EQ(t.Rig.Engine->Stimulation()[0].Header.EventCount, 1);
    t.Protocol.SimulatedState = kOnlineWake;
    t.RunTo(21);
    EXPECT_EQ(t.Rig.Engine->Stimulation()[0].Header.EventCount, 2);
    EXPECT_EQ(t.Rig.Engine->Stimulation()[0].Header.OffEventCount, 1);
    // Stimulation switched off while the output is on: a logged switch-off.
    t.Protocol.SimulatedState = kOnlineNREMS;
    t.RunTo(25);
    EXPECT_EQ(t.Rig.Engine->Stimulation()[0].Header.OutputStateCopy, 1);
    t.Protocol.Type = TProtocolType::NoSD;
    t.RunTo(26);
    EXPECT_EQ(t.Rig.Engine->Stimulation()[0].Header.OutputStateCopy, 0);
    EXPECT_EQ(t.Rig.Engine->Stimulation()[0].Header.EventCount, 4);
    EXPECT_EQ(t.Rig.Subjects[0].DOChannels[0].History.back(), 0);
    // The block length is locked while recording.
    EXPECT_FALSE(t.Protocol.SetBlockMinutes(60));
    t.Protocol.BlockMinutes = 60;
    EXPECT_FALSE(t.Protocol.Update(t.Rig.Config, t.Rig.Subjects));
}

TEST(OnlineControl, OutputsOnlyForTheFirstSixteenAndMotorsForTheFirstEight) {
    TControlRig t(17, 120);
    t.Protocol.Type = TProtocolType::WakeStim;
    t.Protocol.SimulatedState = kOnlineWake;
    t.Start();
    t.RunTo(20);
    ASSERT_EQ(t.Recorder.Notices.size(), 1u);
    EXPECT_NE(t.Recorder.Notices[0].find("subjects 17 to 17"), std::string::npos);
    for (const auto& b : t.Rig.Board.Bits)
        if (b.Board == 0 && b.Port == 10) { EXPECT_LT(b.Bit, 16); }
    EXPECT_EQ(t.Rig.Engine->Stimulation()[15].Header.EventCount, 1);
    EXPECT_EQ(t.Rig.Engine->Stimulation()[16].Header.EventCount, 0);
    t.Rig.Engine->Stop();
    for (const auto& s : t.Rig.Engine->Stimulation()) EXPECT_EQ(s.FileOpen, 0);

    TControlRig sd(10, 600);
    sd.Protocol.Type = TProtocolType::TSD;
    for (auto& row : sd.Protocol.Allowance) row.Percent = 0.0f;
    sd.Protocol.SimulatedState = kOnlineNREMS;
    sd.Start();
    sd.RunTo(20);
    ASSERT_EQ(sd.Recorder.Notices.size(), 1u);
    EXPECT_TRUE(sd.Recorder.Of(8).empty());
    EXPECT_FALSE(sd.Recorder.Of(6).empty());
    for (const auto& b : sd.Rig.Board.Bits)
        if (b.Board == 1) { EXPECT_LT(b.Bit, 16); }
}

// Motors 1 and 3 take no writes: their subjects' rotations did not happen,
// so they are not counted, logged or shown as turning; the deprivation of
// those subjects stops (the recording goes on) with one notice naming the
// line and the reason, while subject 5 is deprived as before.
TEST(OnlineControl, AMotorThatCannotBeDrivenIsNotCounted) {
    TControlRig t(6, 600);
    t.Protocol.Type = TProtocolType::TSD;
    t.Protocol.Direction = TDirectionRule::Right;  // line 2m + 1 cleared, then line 2m set
    for (auto& row : t.Protocol.Allowance) row.Percent = 0.0f;
    t.Protocol.SimulatedState = kOnlineNREMS;
    t.Rig.Board.FailingLines = {{1, 0}, {1, 1}, {1, 4}, {1, 5}};
    t.Start();
    t.RunTo(120);
    for (const int a : {0, 2}) {
        const TFileConfig& s = t.Rig.Subjects[static_cast<std::size_t>(a)];
        EXPECT_EQ(s.RotationCount, 0) << a;
        EXPECT_EQ(s.Days[0].Blocks[0].Rotations, 0) << a;
        EXPECT_EQ(s.MotorOn, 0) << a;
        EXPECT_TRUE(t.Recorder.Of(a).empty()) << a;
        EXPECT_EQ(t.Relay.MotorLit[static_cast<std::size_t>(a)], 0) << a;
        EXPECT_NE(t.Control.Status(a).find("Motor Off 0  Motor failed: not rotated"), std::string::npos)
            << t.Control.Status(a);
        EXPECT_NE(t.Control.MotorFault(a).find("could not be switched on (board 1, port 10, bit "), std::string::npos)
            << t.Control.MotorFault(a);
        EXPECT_EQ(t.Rig.Engine->Phase(a), TSubjectPhase::Recording) << a;  // the recording goes on
    }
    // Deprived at every even NREM second from second 2.
    EXPECT_EQ(t.Recorder.Of(4).size(), 60u);
    EXPECT_EQ(t.Rig.Subjects[4].RotationCount, 60);
    EXPECT_EQ(t.Control.MotorFault(4), "");
    ASSERT_EQ(t.Recorder.Notices.size(), 1u);
    EXPECT_NE(t.Recorder.Notices[0].find("The relay board failed for Subject1: Motor 1 could not be switched on "
                                         "(board 1, port 10, bit 1: pattern line 1 is broken). Subject1 is rotated "
                                         "no more in this run; its recording goes on."),
              std::string::npos)
        << t.Recorder.Notices[0];
    for (const auto& b : t.Rig.Board.Bits)
        if (b.Board == 1 && b.Port == 10) { EXPECT_FALSE((b.Bit <= 1 || b.Bit == 4 || b.Bit == 5) && b.Value == 1); }
    t.Rig.Engine->Stop();
}

// A motor whose lines do not go off may still turn: it is shown on, tried
// off every tick until the lines answer, and its subject is rotated no more.
TEST(OnlineControl, AMotorThatDoesNotStopIsTriedAgain) {
    TControlRig t(2, 600);
    t.Protocol.Type = TProtocolType::TSD;
    t.Protocol.Direction = TDirectionRule::Right;  // line 0
    for (auto& row : t.Protocol.Allowance) row.Percent = 0.0f;
    t.Protocol.SimulatedState = kOnlineNREMS;
    t.Start();
    t.RunTo(2);
    ASSERT_EQ(t.Rig.Subjects[0].RotationCount, 1);
    ASSERT_EQ(t.Rig.Subjects[0].MotorOn, 1);
    t.Protocol.SimulatedState = kOnlineWake;  // no rotation is due
    t.Rig.Board.FailingLines = {{1, 0}};
    t.Rig.RunFor(3000);  // past the 2-s rotation
    EXPECT_EQ(t.Rig.Subjects[0].MotorOn, 1);
    EXPECT_EQ(t.Relay.MotorLit[0], 1);
    EXPECT_EQ(t.Rig.Subjects[0].RotationCount, 1);  // no new rotation after the failure
    EXPECT_NE(t.Control.Status(0).find("Motor On 1  Motor failed: not rotated"), std::string::npos) << t.Control.Status(0);
    ASSERT_EQ(t.Recorder.Notices.size(), 1u);
    EXPECT_NE(t.Recorder.Notices[0].find("could not be switched off (board 1, port 10, bit 0"), std::string::npos)
        << t.Recorder.Notices[0];
    t.Rig.Board.FailingLines.clear();
    t.Rig.RunFor(100);
    EXPECT_EQ(t.Rig.Subjects[0].MotorOn, 0);
    EXPECT_EQ(t.Relay.MotorLit[0], 0);
    t.Protocol.SimulatedState = kOnlineNREMS;
    t.RunTo(30);
    EXPECT_EQ(t.Rig.Subjects[0].RotationCount, 1);
    EXPECT_EQ(t.Recorder.Notices.size(), 1u);
    t.Rig.Engine->Stop();
}

// An output line that takes no writes: no event is logged for what did not
// happen, the subject is stimulated no more, one notice tells it; an output
// that did not go off is tried again every second, and its off is logged
// when it answers.
TEST(OnlineControl, AnOutputThatCannotSwitchIsNotLogged) {
    TControlRig t(3, 300);
    t.Protocol.Type = TProtocolType::NREMSStim;
    t.Protocol.SimulatedState = kOnlineNREMS;
    t.Rig.Board.FailingLines = {{0, 0}};
    t.Start();
    t.RunTo(10);
    auto& stim = t.Rig.Engine->Stimulation();
    EXPECT_EQ(stim[0].Header.EventCount, 0);
    EXPECT_EQ(stim[0].Header.OutputStateCopy, 0);
    EXPECT_EQ(stim[1].Header.EventCount, 1);
    EXPECT_EQ(stim[1].Header.OutputStateCopy, 1);
    ASSERT_EQ(t.Recorder.Notices.size(), 1u);
    EXPECT_NE(t.Recorder.Notices[0].find("The stimulation output of Subject1 could not be switched on at second 1 "
                                         "(board 0, port 10, bit 0: pattern line 0 is broken). Subject1 is "
                                         "stimulated no more"),
              std::string::npos)
        << t.Recorder.Notices[0];
    EXPECT_NE(t.Control.Status(0).find("Stim output failed"), std::string::npos) << t.Control.Status(0);
    EXPECT_EQ(t.Control.Status(1).find("failed"), std::string::npos) << t.Control.Status(1);
    // Subject 2's line stops answering while its output is on.
    t.Rig.Board.FailingLines = {{0, 0}, {0, 1}};
    t.Protocol.SimulatedState = kOnlineWake;
    t.RunTo(20);
    EXPECT_EQ(stim[1].Header.OutputStateCopy, 1);
    EXPECT_EQ(stim[1].Header.EventCount, 1);
    EXPECT_EQ(t.Recorder.Notices.size(), 1u);  // one notice per kind
    t.Rig.Board.FailingLines = {{0, 0}};
    t.RunTo(25);
    EXPECT_EQ(stim[1].Header.OutputStateCopy, 0);
    t.Protocol.SimulatedState = kOnlineNREMS;
    t.RunTo(40);  // stimulated no more
    t.Rig.Engine->Stop();
    const auto base = [&t](int a) {
        const std::string path = t.Rig.Engine->DataPath(a);
        return path.substr(0, path.size() - 4) + ".EVE";
    };
    EXPECT_TRUE(Events(base(0)).empty());
    const auto events = Events(base(1));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].State, 1);
    EXPECT_EQ(events[0].Second, 1);
    EXPECT_EQ(events[1].State, 0);
    EXPECT_EQ(events[1].Second, 21);  // the first second after the line answered again
    EXPECT_EQ(Events(base(2)).size(), 4u);  // on, off (wake), on, off when the recording stopped
}

// A deprivation holds its subjects' motors for the run: the relay panel's
// mode and schedules cannot take them, and they are the user's again after it.
TEST(OnlineControl, ARunHoldsItsMotorsUntilItEnds) {
    TControlRig t(3, 120);
    t.Protocol.Type = TProtocolType::TSD;
    t.Relay.Mode = TRelayMode::ManualTest;
    t.Start();
    EXPECT_EQ(t.Relay.ClaimedMotors(), 3);
    EXPECT_EQ(t.Relay.Mode, TRelayMode::SDTrigger);
    EXPECT_FALSE(t.Relay.SetMode(TRelayMode::ManualTest));
    EXPECT_FALSE(t.Relay.Run(t.Rig.Clock.NowDateTime()));
    t.RunTo(20);
    t.Rig.Engine->Stop();
    EXPECT_EQ(t.Relay.ClaimedMotors(), 0);
    EXPECT_TRUE(t.Relay.SetMode(TRelayMode::ManualTest));

    TControlRig stim(2, 120);
    stim.Protocol.Type = TProtocolType::WakeStim;
    stim.Start();
    EXPECT_EQ(stim.Relay.ClaimedMotors(), 0);  // nothing to hold without deprivation
    stim.Rig.Engine->Stop();
}

TEST(OnlineControl, OnlineStatesAndStatusLine) {
    TControlRig t(1, 120);
    t.Protocol.SimulatedState = kOnlineREMS;
    t.Start();
    t.RunTo(5);
    ASSERT_GE(t.Recorder.States[0].size(), 5u);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(t.Recorder.States[0][k], 3);
    EXPECT_EQ(t.Control.Status(0), "Subject1 On   0 day 0:0:5   REMS");
}

}  // namespace
}  // namespace korvalin
