/*
 * Runs the per-second sleep-deprivation and stimulation control of a live recording, working on
 * the shared Subjects vector, the engine's stimulation records and the relay panel.
 * InitOnlineControl resets the clocks, score slots, fault texts and motor flags at the start of a
 * run, and claims the motors. On each tick, StepMotors times every running rotation and switches
 * it off once it reaches the protocol length. For each subject second, ScoreSubject sets the
 * online state; StepSubjectControl uses that state to decide rotations and drive the stimulation
 * output; ShowSubjectStatus builds the status text. StopAllMotors ends the run and releases the
 * panel.
 */
#include "deprivation/OnlineControl.h"

#include <algorithm>

#include "deprivation/CriteriaEditor.h"
#include "deprivation/HistoryCondition.h"

namespace korvalin {

namespace {
constexpr int kStimBoard = 0;       // subject output bits: board 0, port 10, bit = subject
// This value is written into the last history sample of every DO channel while the output is on,
// and 0 while it is off.
constexpr std::int16_t kStimHigh = 10;  // the "Stim" channel's value while the output is on
}  // namespace

TOnlineControl::TOnlineControl(TProtocolSettings& protocol, TRecordingConfig& config,
                               std::vector<TFileConfig>& subjects, TAcquisitionEngine& engine, TBoardDriver& board,
                               TRelayPanel& relay, IRandomSource& random, IClock& clock)
    : Protocol(protocol), Config(config), Subjects(subjects), Engine(engine), Board(board), Relay(relay), Rng(random),
      Clock(clock) {}

void TOnlineControl::ApplyStimulationHeaders(const TProtocolSettings& p, std::vector<TStimulationData>& data,
                                             std::size_t subjects) {
    // If the count differs, the whole vector is replaced, so any headers already set are lost.
    // Entries beyond kStimulationSubjects keep their default headers.
    if (data.size() != subjects) data = std::vector<TStimulationData>(subjects);
    for (std::size_t a = 0; a < subjects && a < static_cast<std::size_t>(kStimulationSubjects); ++a) {
        TStimulation& h = data[a].Header;
        // Type and time-out are written only while stimulation is on; otherwise they keep their
        // earlier values. The time-out goes from seconds to milliseconds, so 5 becomes 5000. Mode
        // and pulse length are always written.
        if (p.StimulationOn()) {
            h.StimulationType = h.StimulationType2 = p.StimulationTarget();
            h.TimeOut = p.TimeOutSeconds * 1000;
        }
        h.DOMode = p.DOMode;
        h.PulseLength = p.PulseMs;
    }
}

void TOnlineControl::Notify(const std::string& text) {
    // Without a listener, the notice is dropped silently.
    if (Listener) Listener->Notice(kMessageTitle, text);
}

void TOnlineControl::InitOnlineControl() {
    // StartMs is the base that every later Millisecond value is measured from.
    StartMs = SeenMs = Clock.MonotonicMs();
    Second = 0;
    Millisecond = 0;
    Scores.resize(Subjects.size());
    for (auto& sc : Scores)
        if (static_cast<int>(sc.Scores.size()) < kOnlineStateCount) sc.SetStateCount(kOnlineStateCount);
    StatusLines.assign(Subjects.size(), std::string());
    // Clearing the fault texts lets every motor and output be driven again in the new run.
    MotorFaults.assign(Subjects.size(), std::string());
    // Each kind of failure gets one popup per run.
    MotorFailureTold = OutputFailureTold = false;
    for (auto& s : Subjects) s.MotorOn = 0;
    // The seconds-per-point choice restarts every parameter history.
    TCriteriaEditor::UpdateParameterHistory(Subjects, Protocol.SecPerPoint);
    TProtocolSettings::ApplyDayConditions(Config, Subjects);
    Protocol.Recording = true;
    const int n = static_cast<int>(Subjects.size());
    // The motors the control may turn are its own until the run ends.
    if (Protocol.SDOn()) Relay.ClaimMotors(std::min(n, kMotorSubjects));
    if ((Protocol.Type == TProtocolType::TSD || Protocol.Type == TProtocolType::RSD) && n > kMotorSubjects)
        Notify(TProtocolSettings::MotorlessNote(n));
    if (Protocol.StimulationOn() && n > kStimulationSubjects)
        Notify("Stimulation outputs exist for subjects 1 to 16 only: subjects 17 to " + std::to_string(n) +
               " are not stimulated.");
}

void TOnlineControl::StepMotors() {
    // The clock of this tick: a motor switched off here, and the rotations
    // and outputs the seconds of this tick switch, carry its time.
    SeenMs = Clock.MonotonicMs();
    Second = static_cast<std::int32_t>(Engine.SecondsProcessedTotal());
    Millisecond = SeenMs - StartMs;
    const std::int32_t tick = Engine.Settings().TickMs;
    // MotorLength is counted in 100 ms steps, so 30 gives 3000 ms; with a 100 ms tick that is 30
    // ticks of MotorOn.
    const std::int32_t length = Protocol.MotorLength * 100;
    for (std::size_t a = 0; a < Subjects.size() && a < static_cast<std::size_t>(kMotorSubjects); ++a) {
        TFileConfig& s = Subjects[a];
        // MotorOnMs is reset only when a rotation starts, so once the length is reached, MotorOff
        // is sent on every tick.
        if (s.MotorOn) s.MotorOnMs += tick;
        if (s.MotorOnMs >= length) {
            // A motor whose lines did not go off may still turn: it is tried
            // again every tick.
            if (const TResult off = Relay.MotorOff(static_cast<int>(a)); off) s.MotorOn = 0;
            else MotorFailure(static_cast<int>(a), off.Message);
        }
    }
}

void TOnlineControl::ScoreSubject(int a) {
    if (a < 0 || a >= static_cast<int>(Subjects.size())) return;
    // The second being scored is the one after those the engine has already processed.
    Second = static_cast<std::int32_t>(Engine.SecondsProcessedTotal()) + 1;
    Millisecond = SeenMs - StartMs;
    // This grows the score slots if subjects were added after InitOnlineControl.
    if (static_cast<std::size_t>(a) >= Scores.size()) Scores.resize(Subjects.size());
    TFileConfig& s = Subjects[static_cast<std::size_t>(a)];
    if (Protocol.EEGScoring) {
        Scorer.ScoreOnlineEEG(s, Scores[static_cast<std::size_t>(a)], Protocol);
        // The score grid is rebuilt only for the subject the window shows.
        if (a == Config.CurrentSubject) TOnlineScorer::ShowOnlineScoreGrid(s, Scores[static_cast<std::size_t>(a)], Protocol, Grid);
    } else {
        // Without EEG scoring, the activity detector sets the subject's online state instead.
        Detector.DetectActivityState(a, s, Protocol);
    }
}

THistoryBlock* TOnlineControl::CurrentBlock(TFileConfig& s) {
    // Any out-of-range day or block index yields null, and DecideRotation then does not rotate.
    if (s.DayIndex < 0 || s.DayIndex >= static_cast<std::int32_t>(s.Days.size())) return nullptr;
    auto& blocks = s.Days[static_cast<std::size_t>(s.DayIndex)].Blocks;
    if (s.BlockIndex < 0 || s.BlockIndex >= static_cast<std::int32_t>(blocks.size())) return nullptr;
    return &blocks[static_cast<std::size_t>(s.BlockIndex)];
}

void TOnlineControl::StepSubjectControl(int a) {
    if (a < 0 || a >= static_cast<int>(Subjects.size())) return;
    TFileConfig& s = Subjects[static_cast<std::size_t>(a)];
    const std::int32_t second = s.SecondsRecorded;
    const bool inWindow = s.SDTimeFlag != 0;
    const bool stimulation = Protocol.StimulationOn();
    // Whether an output has failed is taken from the engine, which keeps the driver's reason.
    const bool outputFailed = HasOutput(a) && !Engine.OutputFault(a).empty();
    if (inWindow) {
        // Rotations are decided only on even recorded seconds (0, 2, 4, ...), so at most one can
        // start every two seconds.
        if (Protocol.SDOn() && second % 2 == 0) DecideRotation(a);
        if (stimulation && HasOutput(a) && !outputFailed) {
            // Only DOMode 2 is state-triggered. In any other mode, an output left on is switched
            // off through the logged path.
            if (Protocol.DOMode == 2) StepStateStimulation(a);
            else if (Engine.Stimulation().size() > static_cast<std::size_t>(a) &&
                     Engine.Stimulation()[static_cast<std::size_t>(a)].Header.OutputStateCopy)
                SwitchOutput(a, 0, 0);  // mode 1 drives nothing: an output left on goes off, logged
        }
    }
    // Outside the window, with nothing logged as on, the bit is still cleared directly on the
    // board without logging. A failed output inside the window is only retried if it is logged as
    // on.
    if (HasOutput(a) && (!inWindow || !stimulation || outputFailed)) {
        // Leaving the window or switching stimulation off while on: a normal,
        // logged switch-off (after a failure, tried again every second).
        auto& data = Engine.Stimulation();
        if (static_cast<std::size_t>(a) < data.size() && data[static_cast<std::size_t>(a)].Header.OutputStateCopy)
            SwitchOutput(a, 0, 0);
        else if (!inWindow)
            Board.SetBit(kStimBoard, kPortA, a, 0);
    }
    // The listener hears every subject second, whether or not anything was switched.
    if (Listener) Listener->OnlineSecond(a, second, s.OnlineState);
}

void TOnlineControl::DecideRotation(int a) {
    TFileConfig& s = Subjects[static_cast<std::size_t>(a)];
    // There is no rotation outside an SD day and time, for subjects without a motor, or after a
    // motor fault.
    if (!s.SDDayFlag || !s.SDTimeFlag || !HasMotor(a) || !MotorFault(a).empty()) return;
    int d = 1;
    // r is 0 or 1, so 1 - 2r gives +1 or -1. A random number is drawn even for the fixed Left and
    // Right rules.
    const int r = Rng.Random(10) % 2;
    switch (Protocol.Direction) {
        case TDirectionRule::Random: d = 1 - 2 * r; break;
        case TDirectionRule::SemiRandom:
            // SemiRandom keeps a direction for three rotations and then draws again, and the new
            // draw may repeat the old direction.
            if (s.RotationsSinceTurn >= 3) {
                s.MotorDirection = 1 - 2 * r;
                s.RotationsSinceTurn = 0;
            }
            d = s.MotorDirection;
            break;
        case TDirectionRule::Left: d = -1; break;
        case TDirectionRule::Right: d = 1; break;
    }
    THistoryBlock* block = CurrentBlock(s);
    if (!block) return;
    const std::int32_t e = block->Seconds;
    const std::int32_t blockSeconds = std::max(s.Info.SDBlockSeconds, 1);
    if (s.Info.SDRole == 1) {
        // For example, with a block Seconds count of 1800 in 3600-second blocks, p = 50. An
        // allowance of 40 lets the rotation go ahead; an allowance of 60 stops it here.
        const float p = static_cast<float>(e) / static_cast<float>(blockSeconds) * 100.0f;
        const std::int32_t b = std::clamp(s.BlockIndex, 0, kSleepAllowanceSlots - 1);
        if (p < s.Info.SleepAllowance[static_cast<std::size_t>(b)]) return;
        // SDMode 1 rotates only in NREMS and SDMode 2 only in REMS; any other SDMode never rotates
        // an SD subject.
        const bool rotate = (Config.SDMode == 1 && s.OnlineState == kOnlineNREMS) ||
                            (Config.SDMode == 2 && s.OnlineState == kOnlineREMS);
        if (!rotate) return;
    } else {
        // A control may rotate only late in its block. With 3600-second blocks and a 600-second
        // control window, it needs a Seconds count of at least 3000.
        if (e < blockSeconds - s.Info.ControlWindowSeconds) return;
        const std::int32_t partner = s.Info.PairedSubject;
        // A partner that is no other subject means no catch-up.
        if (partner < 0 || partner >= static_cast<std::int32_t>(Subjects.size()) || partner == a) return;
        // The control catches up only while it has fewer rotations than its partner, so the two
        // counts end up level.
        if (s.RotationCount >= Subjects[static_cast<std::size_t>(partner)].RotationCount) return;
    }
    // The timer is reset before MotorOn, so StepMotors times the new rotation from zero.
    s.MotorOnMs = 0;
    if (const TResult on = Relay.MotorOn(a, d); !on) {
        // Not turned: not counted. A motor that may still turn (its lines
        // did not all go off) is switched off by the motor timing.
        MotorFailure(a, on.Message);
        // After a refusal, MotorOn mirrors whatever the relay still has lit. Setting MotorOnMs to
        // the full length makes StepMotors send MotorOff on the next tick.
        s.MotorOn = Relay.MotorLit[static_cast<std::size_t>(a)];
        s.MotorOnMs = Protocol.MotorLength * 100;
        return;
    }
    // The counters advance only after the relay accepted the write, so a failed rotation is never
    // counted.
    s.MotorOn = 1;
    ++s.RotationCount;
    ++block->Rotations;
    ++s.RotationsSinceTurn;
    if (Listener) Listener->RotationStarted(a, s.SecondsRecorded, d);
}

bool TOnlineControl::SwitchOutput(int a, std::uint8_t value, std::int32_t v) {
    auto& data = Engine.Stimulation();
    // Subjects without an output, or without a stimulation record, are refused before the board is
    // touched.
    if (!HasOutput(a) || static_cast<std::size_t>(a) >= data.size()) return false;
    if (!Engine.SwitchOutput(a, value)) {
        OutputFailure(a);
        return false;
    }
    // The applied state and the DO history are written only after the engine accepted the switch.
    data[static_cast<std::size_t>(a)].Header.AppliedState = v;
    for (auto& ch : Subjects[static_cast<std::size_t>(a)].DOChannels)
        if (!ch.History.empty()) ch.History.back() = value ? kStimHigh : 0;
    return true;
}

const std::string& TOnlineControl::MotorFault(int a) const {
    // The shared empty string lets out-of-range subjects read as having no fault.
    static const std::string none;
    return a >= 0 && static_cast<std::size_t>(a) < MotorFaults.size() ? MotorFaults[static_cast<std::size_t>(a)] : none;
}

void TOnlineControl::MotorFailure(int a, const std::string& text) {
    // Only a subject's first fault text is kept; later ones are ignored.
    if (a < 0 || static_cast<std::size_t>(a) >= MotorFaults.size() || !MotorFaults[static_cast<std::size_t>(a)].empty())
        return;
    MotorFaults[static_cast<std::size_t>(a)] = text;
    // The fault text is stored before this check, so every subject's status line shows its own
    // fault even when no popup is shown.
    if (MotorFailureTold || !Listener) return;
    MotorFailureTold = true;
    const std::string name = Subjects[static_cast<std::size_t>(a)].Info.SubjectName.Str();
    Listener->Notice(kErrorTitle, "The relay board failed for " + name + ": " + text + ". " + name +
                                      " is rotated no more in this run; its recording goes on. Any other motor "
                                      "that fails is shown in its subject's status line.");
}

void TOnlineControl::OutputFailure(int a) {
    // No text is stored here: the status line reads the reason from Engine.OutputFault.
    if (OutputFailureTold || !Listener) return;
    OutputFailureTold = true;
    const std::string name = Subjects[static_cast<std::size_t>(a)].Info.SubjectName.Str();
    Listener->Notice(kErrorTitle, Engine.OutputFault(a) + " " + name +
                                      " is stimulated no more in this run; its recording goes on. Any other output "
                                      "that fails is shown in its subject's status line.");
}

void TOnlineControl::StepStateStimulation(int a) {
    auto& data = Engine.Stimulation();
    if (!HasOutput(a) || static_cast<std::size_t>(a) >= data.size()) return;
    TStimulationData& log = data[static_cast<std::size_t>(a)];
    TFileConfig& s = Subjects[static_cast<std::size_t>(a)];
    // The shown state is logged every second, even when the output is overridden.
    log.Header.ShownState = s.OnlineState;
    const std::int32_t target = Protocol.StimulationTarget();
    std::int32_t v = s.OnlineState;
    // Target 5 treats NREMS and REMS as a single state, so either one matches it.
    if (target == 5 && (v == kOnlineNREMS || v == kOnlineREMS)) v = 5;
    // An overridden subject's output is never switched here, but its DO history still follows the
    // output's current state.
    const bool overridden =
        static_cast<std::size_t>(a) < Protocol.Override.size() && Protocol.Override[static_cast<std::size_t>(a)];
    if (!overridden) {
        const bool on = log.Header.OutputStateCopy != 0;
        // On and off strictly alternate: on when the state is the target,
        // off whenever it is not (also after the target changed).
        if (v == target && !on) SwitchOutput(a, 1, v);
        else if (v != target && on) SwitchOutput(a, 0, v);
    }
    for (auto& ch : s.DOChannels)
        if (!ch.History.empty()) ch.History.back() = log.Header.OutputStateCopy ? kStimHigh : 0;
}

void TOnlineControl::ShowSubjectStatus(int a) {
    if (a < 0 || a >= static_cast<int>(Subjects.size())) return;
    if (StatusLines.size() < Subjects.size()) StatusLines.resize(Subjects.size());
    const TFileConfig& s = Subjects[static_cast<std::size_t>(a)];
    const std::int32_t t = s.SecondsRecorded;
    std::string line = s.Info.SubjectName.Str();
    line += s.RecordingActive ? " On   " : " Off   ";
    // The time has no zero padding: t = 90061 gives "1 day 1:1:1".
    line += std::to_string(t / 86400) + " day " + std::to_string(t % 86400 / 3600) + ":" + std::to_string(t % 3600 / 60) +
            ":" + std::to_string(t % 60);
    line += "   ";
    // The double modulo keeps the index in the range 0..4 even for a negative state; for example,
    // -1 maps to 4.
    line += kOnlineStateNames[static_cast<std::size_t>(((s.OnlineState % 5) + 5) % 5)];
    const bool deprives = Protocol.Type == TProtocolType::TSD || Protocol.Type == TProtocolType::RSD;
    // Subjects without a motor get no role, partner or rotation count in their line.
    if (deprives && !HasMotor(a)) {
        // No motor turns it: it is neither deprived nor a control that catches up.
        line += "   Not rotated (no motor)";
    } else if (deprives) {
        line += s.Info.SDRole == 1 ? "   SD Animal " : "   Control ";
        const std::int32_t partner = s.Info.PairedSubject;
        if (partner >= 0 && partner < static_cast<std::int32_t>(Subjects.size()) && partner != a)
            line += "(Match with " + Subjects[static_cast<std::size_t>(partner)].Info.SubjectName.Str() + ")";
        else
            line += "(No partner)";
        line += s.MotorOn ? "  Motor On " : "  Motor Off ";
        line += std::to_string(s.RotationCount);
        if (!MotorFault(a).empty()) line += "  Motor failed: not rotated";
    }
    if (HasOutput(a) && !Engine.OutputFault(a).empty()) line += "   Stim output failed";
    StatusLines[static_cast<std::size_t>(a)] = std::move(line);
}

const std::string& TOnlineControl::Status(int a) const {
    static const std::string none;
    return a >= 0 && a < static_cast<int>(StatusLines.size()) ? StatusLines[static_cast<std::size_t>(a)] : none;
}

void TOnlineControl::StopAllMotors() {
    // All motors are tried, and the panel is released even if some could not be switched off.
    for (int m = 0; m < static_cast<int>(Subjects.size()) && m < kMotorSubjects; ++m) {
        if (const TResult off = Relay.MotorOff(m); off) Subjects[static_cast<std::size_t>(m)].MotorOn = 0;
        else MotorFailure(m, off.Message);
    }
    Relay.ReleaseMotors();
    Protocol.Recording = false;
}

std::vector<std::vector<std::string>> TOnlineControl::HistoryRows(int a) const {
    std::vector<std::vector<std::string>> rows;
    if (a < 0 || a >= static_cast<int>(Subjects.size())) return rows;
    const TFileConfig& s = Subjects[static_cast<std::size_t>(a)];
    const std::int32_t blockSeconds = std::max(s.Info.SDBlockSeconds, 1);
    // For example, 3600-second blocks give 24 blocks per day. A block longer than a day still
    // counts as one block per day.
    const std::int32_t perDay = std::max(86400 / blockSeconds, 1);
    const std::int32_t t = s.SecondsRecorded;
    const std::int32_t day = t / 86400;
    // For example, t = 90000 with 3600-second blocks gives day 1 and block 25 % 24 = 1. The rows
    // then cover day 0, blocks 0 to 23, and day 1, blocks 0 and 1.
    const std::int32_t block = (t / blockSeconds) % perDay;
    for (std::int32_t d = 0; d <= day && d < static_cast<std::int32_t>(s.Days.size()); ++d) {
        const THistoryDay& hd = s.Days[static_cast<std::size_t>(d)];
        const std::int32_t last = d == day ? block : perDay - 1;
        for (std::int32_t b = 0; b <= last && b < static_cast<std::int32_t>(hd.Blocks.size()); ++b) {
            const THistoryBlock& hb = hd.Blocks[static_cast<std::size_t>(b)];
            std::vector<std::string> row(10);
            row[0] = std::to_string(d + 1);
            THistoryConditionCells cells = HistoryConditionCells(s, d, b);
            row[1] = std::move(cells.Condition);
            row[2] = std::to_string(b + 1);
            row[3] = std::to_string(hb.Seconds);
            row[4] = std::move(cells.Allowance);
            row[5] = std::move(cells.ControlWindow);
            // These are the block's StateSeconds entries 1 to 3; entry 0 is not shown.
            row[6] = std::to_string(hb.StateSeconds[1]);
            row[7] = std::to_string(hb.StateSeconds[2]);
            row[8] = std::to_string(hb.StateSeconds[3]);
            row[9] = std::to_string(hb.Rotations);
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

std::string TOnlineControl::SDDayTimeText(int a) const {
    if (a < 0 || a >= static_cast<int>(Subjects.size())) return {};
    const TFileConfig& s = Subjects[static_cast<std::size_t>(a)];
    // The leading space is always there, so the text is " " when neither flag is set.
    return std::string(s.SDDayFlag ? "SD Day; " : "") + " " + (s.SDTimeFlag ? "SD Time" : "");
}

}  // namespace korvalin
