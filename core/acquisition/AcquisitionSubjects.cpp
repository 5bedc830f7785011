// The engine's per-subject control and status: a subject's "On" (after the
// question about its timing), the "Stim" button's output change logged in
// the subject's event file, the subjects deactivated, and what the live
// panels show of each subject: its status line, its SEF line, and whether
// it records or was stopped by a failure.
#include "acquisition/AcquisitionEngine.h"

#include <cmath>

#include "acquisition/RunTexts.h"

namespace korvalin {

// Makes subject `a` the current subject, but only after the user answers OK to the timing
// question. An index outside Subjects, or a Cancel, returns before anything changes.
void TAcquisitionEngine::StartSubject(int a) {
    if (a < 0 || a >= static_cast<int>(Subjects.size())) return;
    TNoticeBatch batch(*this);
    // Any answer other than OK leaves CurrentSubject, the notice flag and the subject's phase as
    // they were.
    if (Prompt.Ask(kMessageTitle, kOverwriteTimingQuestion, TPromptButtons::OkCancel) != TPromptAnswer::Ok)
        return;
    // CurrentSubject is set whatever the engine state, so choosing a subject while idle still
    // takes effect.
    Config.CurrentSubject = static_cast<std::int16_t>(a);
    // Every "On" arms the end-of-recording notice.
    if (EngineState == TEngineState::Recording) ScheduleStartedFlag = true;
    // The subject starts at once only while recording, with the subject still Waiting and its data
    // file open. In every other case only the current subject (and, while recording, the flag)
    // changes.
    if (EngineState == TEngineState::Recording && Phases[static_cast<std::size_t>(a)] == TSubjectPhase::Waiting &&
        Subjects[static_cast<std::size_t>(a)].FileOpen)
        BeginSubject(a);
}

// Returns the first reason why subject `a`'s output may not be switched now, checked in this
// order, or an empty string when a switch is allowed. ToggleStimulation acts only on the empty
// result.
std::string TAcquisitionEngine::StimulationRefusal(int a) const {
    if (EngineState != TEngineState::Recording || !RunSettings.StimulationOn)
        return "The \"Stim\" box switches a subject's output while a recording with stimulation runs.";
    // The index must be valid for all three per-subject vectors, because the later checks read
    // each of them.
    if (a < 0 || a >= static_cast<int>(Subjects.size()) || a >= static_cast<int>(StimData.size()) ||
        a >= static_cast<int>(Phases.size()))
        return "There is no such subject.";
    const auto i = static_cast<std::size_t>(a);
    const std::string name = Subjects[i].Info.SubjectName.Str();
    // Only subjects below kSubjectOutputs own an output bit on the board. For example, subject
    // index 16 is refused by name.
    if (a >= kSubjectOutputs)
        return name + " has no stimulation output: outputs exist for subjects 1 to " + std::to_string(kSubjectOutputs) +
               " only.";
    // A recorded fault keeps refusing the subject for the rest of the run, so one failed line is
    // not retried on each click.
    if (!OutputFaults[i].empty()) return OutputFaults[i] + " It is not switched again in this run.";
    if (Phases[i] != TSubjectPhase::Recording)
        return name + " is not recording: its output is not switched, so that every switch is in its event file.";
    if (!StimData[i].FileOpen)
        return name + " has no event file open to log a switch in: its output is not switched.";
    return {};
}

TResult TAcquisitionEngine::ToggleStimulation(int a, bool on) {
    if (std::string refusal = StimulationRefusal(a); !refusal.empty()) return TResult::Failure(refusal);
    TStimulationData& log = StimData[static_cast<std::size_t>(a)];
    const std::uint8_t state = on ? 1 : 0;
    // Asking for the state the log already holds succeeds without touching the board, so no
    // duplicate event is logged.
    if (log.Header.OutputStateCopy == state) return TResult::Success();
    TNoticeBatch batch(*this);
    // On failure the message is the fault text that SwitchOutput stored for this subject.
    if (!SwitchOutput(a, state)) return TResult::Failure(OutputFault(a));
    return TResult::Success();
}

const std::string& TAcquisitionEngine::OutputFault(int a) const {
    // The empty string is static, so the returned reference stays valid for callers when the index
    // is out of range.
    static const std::string none;
    return a >= 0 && static_cast<std::size_t>(a) < OutputFaults.size() ? OutputFaults[static_cast<std::size_t>(a)] : none;
}

bool TAcquisitionEngine::SwitchOutput(int a, std::uint8_t state) {
    if (a < 0 || static_cast<std::size_t>(a) >= StimData.size() || static_cast<std::size_t>(a) >= Subjects.size())
        return false;
    TStimulationData& log = StimData[static_cast<std::size_t>(a)];
    const auto& s = Subjects[static_cast<std::size_t>(a)];
    // The bit number is the subject index, on port A of the engine's board.
    LastError = Board.SetBit(BoardNum, kPortA, a, state);
    if (LastError != kBoardNoError) {
        // The line did not switch: nothing is logged or counted.
        if (static_cast<std::size_t>(a) < OutputFaults.size() && OutputFaults[static_cast<std::size_t>(a)].empty())
            OutputFaults[static_cast<std::size_t>(a)] =
                "The stimulation output of " + s.Info.SubjectName.Str() + " could not be switched " +
                (state ? "on" : "off") + " at second " + std::to_string(s.SecondsRecorded) + " (" +
                LineFailureText(Board, BoardNum, kPortA, a, LastError) + ").";
        return false;
    }
    // The event is stamped with the subject's recorded seconds and the millisecond counter's low
    // 32 bits, taken as a signed value.
    log.CurrentEvent.Second = s.SecondsRecorded;
    log.CurrentEvent.Millisecond = static_cast<std::int32_t>(static_cast<std::uint32_t>(log.Header.MillisecondCounter));
    log.CurrentEvent.State = state;
    log.Header.OutputState = log.Header.OutputStateCopy = state;
    // A failed event write is reported through EventWriteFailed, but the state and counts below
    // still advance, since the line did switch.
    if (log.FileOpen && !log.WriteEvent()) EventWriteFailed(a);
    ++(state != 0 ? log.Header.OnEventCount : log.Header.OffEventCount);
    ++log.Header.EventCount;
    return true;
}

const std::string& TAcquisitionEngine::SEFLabel(int subject) const {
    static const std::string none;
    return subject >= 0 && static_cast<std::size_t>(subject) < SEFLabels.size()
               ? SEFLabels[static_cast<std::size_t>(subject)]
               : none;
}

// EndedFlag is always cleared. The per-subject counters are zeroed only when the engine is idle,
// so a running recording keeps its seconds.
void TAcquisitionEngine::ForgetEndedRecording() {
    EndedFlag = false;
    if (EngineState != TEngineState::Idle) return;
    for (auto& s : Subjects) {
        s.SecondsRecorded = 0;
        s.RecordingActive = 0;
    }
}

void TAcquisitionEngine::DeactivateSubjects() {
    for (std::size_t i = 0; i < Subjects.size(); ++i) {
        Subjects[i].RecordingActive = 0;
        // The status refresh is skipped while calibrating and when there is no Control; the flag
        // is cleared either way.
        if (EngineState != TEngineState::Calibrating && Control) Control->ShowSubjectStatus(static_cast<int>(i));
    }
}

bool TAcquisitionEngine::AnySubjectRecording() const {
    if (EngineState != TEngineState::Recording) return false;
    for (TSubjectPhase p : Phases)
        if (p == TSubjectPhase::Recording) return true;
    return false;
}

// Any nonzero WriteFailed entry counts; the value kStoppedByBoard separates a board failure from a
// write failure in StatusLine.
bool TAcquisitionEngine::StoppedByFailure(int subject) const {
    return subject >= 0 && static_cast<std::size_t>(subject) < WriteFailed.size() &&
           WriteFailed[static_cast<std::size_t>(subject)] != 0;
}

std::string TAcquisitionEngine::StatusLine(int a) const {
    if (a < 0 || static_cast<std::size_t>(a) >= Subjects.size()) return std::string();
    const auto i = static_cast<std::size_t>(a);
    const TFileConfig& s = Subjects[i];
    const std::string name = s.Info.SubjectName.Str();
    // The final phases are shown only after a recording ended, while idle, and only if Phases
    // still matches Subjects in size.
    const bool ended = EngineState == TEngineState::Idle && EndedFlag && Phases.size() == Subjects.size();
    if ((EngineState != TEngineState::Recording && !ended) || i >= Phases.size())
        return StatusLineText(name, s.RecordingActive ? "On" : "Off", s.SecondsRecorded);
    std::string state;
    switch (Phases[i]) {
        case TSubjectPhase::Recording: state = "On"; break;
        case TSubjectPhase::Stopping:
        case TSubjectPhase::Finished:
            // A stopped subject reads "Finished" once it has written at least SaveSegCount blocks;
            // with fewer it reads "Stopped", unless a failure stopped it.
            state = StoppedByFailure(a)
                        ? (WriteFailed[i] == kStoppedByBoard ? "Stopped (board failed)" : "Stopped (write failed)")
                    : s.BlocksWritten >= Config.SaveSegCount ? "Finished"
                                                             : "Stopped";
            break;
        case TSubjectPhase::Waiting:
            // "Off (no file)" needs both no open file and nothing recorded; a subject with
            // recorded seconds but no file falls through to the waiting texts.
            if (!s.FileOpen && s.SecondsRecorded == 0)
                state = "Off (no file)";
            else if (WaitsForScheduledStart(i))
                // The date only when the start is not today.
                state = "Waiting for " + (std::floor(Schedule[i]) == std::floor(Clock.NowDateTime())
                                              ? DateTimeText(Schedule[i]).substr(11)
                                              : DateTimeText(Schedule[i]));
            else
                state = "Waiting for On";
            // Nothing recorded yet: the line names what it waits for, whole in a narrow panel.
            if (s.SecondsRecorded == 0) return name + " " + state;
            break;
    }
    return StatusLineText(name, state, s.SecondsRecorded);
}

}  // namespace korvalin
