// The engine's per-subject control and status: a subject's "On" (after the
// question about its timing), the "Stim" button's output change logged in
// the subject's event file, the subjects deactivated, and what the live
// panels show of each subject: its status line, its SEF line, and whether
// it records or was stopped by a failure.
#include "acquisition/AcquisitionEngine.h"

#include <cmath>

#include "acquisition/RunTexts.h"

namespace korvalin {

void TAcquisitionEngine::StartSubject(int a) {
    if (a < 0 || a >= static_cast<int>(Subjects.size())) return;
    TNoticeBatch batch(*this);
    if (Prompt.Ask(kMessageTitle, kOverwriteTimingQuestion, TPromptButtons::OkCancel) != TPromptAnswer::Ok)
        return;
    Config.CurrentSubject = static_cast<std::int16_t>(a);
    // Every "On" arms the end-of-recording notice.
    if (EngineState == TEngineState::Recording) ScheduleStartedFlag = true;
    if (EngineState == TEngineState::Recording && Phases[static_cast<std::size_t>(a)] == TSubjectPhase::Waiting &&
        Subjects[static_cast<std::size_t>(a)].FileOpen)
        BeginSubject(a);
}

void TAcquisitionEngine::ToggleStimulation(int a, bool on) {
    if (EngineState != TEngineState::Recording || !RunSettings.StimulationOn) return;
    if (a < 0 || a >= static_cast<int>(Subjects.size()) || a >= static_cast<int>(StimData.size())) return;
    TStimulationData& log = StimData[static_cast<std::size_t>(a)];
    const std::uint8_t state = on ? 1 : 0;
    if (log.Header.OutputStateCopy == state) return;
    TNoticeBatch batch(*this);
    SwitchOutput(a, state);
}

void TAcquisitionEngine::SwitchOutput(int a, std::uint8_t state) {
    TStimulationData& log = StimData[static_cast<std::size_t>(a)];
    log.CurrentEvent.Second = Subjects[static_cast<std::size_t>(a)].SecondsRecorded;
    log.CurrentEvent.Millisecond = static_cast<std::int32_t>(static_cast<std::uint32_t>(log.Header.MillisecondCounter));
    log.CurrentEvent.State = state;
    LastError = Board.SetBit(BoardNum, kPortA, a, state);
    log.Header.OutputState = log.Header.OutputStateCopy = state;
    if (log.FileOpen && !log.WriteEvent()) EventWriteFailed(a);
    ++(state != 0 ? log.Header.OnEventCount : log.Header.OffEventCount);
    ++log.Header.EventCount;
}

const std::string& TAcquisitionEngine::SEFLabel(int subject) const {
    static const std::string none;
    return subject >= 0 && static_cast<std::size_t>(subject) < SEFLabels.size()
               ? SEFLabels[static_cast<std::size_t>(subject)]
               : none;
}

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
        if (EngineState != TEngineState::Calibrating && Control) Control->ShowSubjectStatus(static_cast<int>(i));
    }
}

bool TAcquisitionEngine::AnySubjectRecording() const {
    if (EngineState != TEngineState::Recording) return false;
    for (TSubjectPhase p : Phases)
        if (p == TSubjectPhase::Recording) return true;
    return false;
}

bool TAcquisitionEngine::StoppedByFailure(int subject) const {
    return subject >= 0 && static_cast<std::size_t>(subject) < WriteFailed.size() &&
           WriteFailed[static_cast<std::size_t>(subject)] != 0;
}

std::string TAcquisitionEngine::StatusLine(int a) const {
    if (a < 0 || static_cast<std::size_t>(a) >= Subjects.size()) return std::string();
    const auto i = static_cast<std::size_t>(a);
    const TFileConfig& s = Subjects[i];
    const std::string name = s.Info.SubjectName.Str();
    const bool ended = EngineState == TEngineState::Idle && EndedFlag && Phases.size() == Subjects.size();
    if ((EngineState != TEngineState::Recording && !ended) || i >= Phases.size())
        return StatusLineText(name, s.RecordingActive ? "On" : "Off", s.SecondsRecorded);
    std::string state;
    switch (Phases[i]) {
        case TSubjectPhase::Recording: state = "On"; break;
        case TSubjectPhase::Stopping:
        case TSubjectPhase::Finished:
            state = StoppedByFailure(a)
                        ? (WriteFailed[i] == kStoppedByBoard ? "Stopped (board failed)" : "Stopped (write failed)")
                    : s.BlocksWritten >= Config.SaveSegCount ? "Finished"
                                                             : "Stopped";
            break;
        case TSubjectPhase::Waiting:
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
