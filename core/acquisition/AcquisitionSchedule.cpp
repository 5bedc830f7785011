// The engine's schedule: each subject's start as set up ("Synchronized" and
// "Cascade" wait for it, a start already past at Run is asked about and then
// never comes, "Instant" starts every subject at once), the start of a
// subject whatever started it, and the end of the run: "Recording has
// finished." once every subject that recorded has closed its files, and the
// set-up's schedule given back as it was.
#include "acquisition/AcquisitionEngine.h"

#include <cmath>

#include "acquisition/RunTexts.h"

namespace korvalin {

double TAcquisitionEngine::ScheduledStart(const TFileInfor& info) {
    if (info.StartDate == 0 && info.StartTime == 0) return 0;
    return std::floor(info.StartDate) + (info.StartTime - std::floor(info.StartTime));
}

TResult TAcquisitionEngine::ConfirmPastStarts() {
    if (RunSettings.Timing != TTimingMode::Synchronized && RunSettings.Timing != TTimingMode::Cascade)
        return TResult::Success();
    const double runSecond = std::floor(RunDateTime * 86400.0 + 1e-6);
    std::vector<TPastStart> past;
    for (std::size_t i = 0; i < Subjects.size(); ++i)
        if (std::floor(Schedule[i] * 86400.0 + 1e-6) < runSecond)
            past.push_back({Subjects[i].Info.SubjectName.Str(), Schedule[i]});
    if (past.empty()) return TResult::Success();
    if (Prompt.Ask(kMessageTitle, PastStartQuestion(past), TPromptButtons::OkCancel) != TPromptAnswer::Ok)
        return TResult::Failure("");
    return TResult::Success();
}

bool TAcquisitionEngine::WaitsForScheduledStart(std::size_t i) const {
    if (RunSettings.Timing != TTimingMode::Synchronized && RunSettings.Timing != TTimingMode::Cascade) return false;
    if (i >= Phases.size() || Phases[i] != TSubjectPhase::Waiting || !Subjects[i].FileOpen) return false;
    const double runSecond = std::floor(RunDateTime * 86400.0 + 1e-6);
    return std::floor(Schedule[i] * 86400.0 + 1e-6) >= runSecond;
}

void TAcquisitionEngine::ActivateSubjects() {
    for (std::size_t i = 0; i < Subjects.size(); ++i) {
        auto& s = Subjects[i];
        const bool start = RunSettings.Timing == TTimingMode::Instant && s.FileOpen;
        Phases[i] = TSubjectPhase::Waiting;
        s.RecordingActive = 0;
        s.SecondsRecorded = 0;
        s.BlocksWritten = 0;
        if (start) BeginSubject(static_cast<int>(i));
    }
}

void TAcquisitionEngine::CheckScheduledStart() {
    if (RunSettings.Timing != TTimingMode::Synchronized && RunSettings.Timing != TTimingMode::Cascade) return;
    const double now = Clock.NowDateTime();
    for (std::size_t i = 0; i < Subjects.size(); ++i) {
        // Starts at the first tick at or after its time; a time already past at Run never comes.
        if (!WaitsForScheduledStart(i)) continue;
        const double startSecond = std::floor(Schedule[i] * 86400.0 + 1e-6);
        if (now * 86400.0 + 1e-6 >= startSecond) BeginSubject(static_cast<int>(i));
    }
}

void TAcquisitionEngine::BeginSubject(int a) {
    auto& s = Subjects[static_cast<std::size_t>(a)];
    s.RecordingActive = 1;
    s.BlocksWritten = 0;
    s.DayIndex = 0;
    s.BlockIndex = 0;
    s.SecondsRecorded = 0;
    s.RotationCount = 0;
    s.RecordingState = 0;
    if (s.SDWindowStart != 0) s.SDDayFlag = s.SDTimeFlag = 0;
    Phases[static_cast<std::size_t>(a)] = TSubjectPhase::Recording;
    ScheduleStartedFlag = true;
    FinishedShownFlag = false;
    // The header tells when the recording truly began, whatever started it.
    if (!s.StampStart(Clock.NowDateTime())) {
        TNoticeBatch batch(*this);  // with the other subjects' failures of this step
        OtherFailures.push_back("Cannot write the start time into data file " + DataPath(a) + ": " +
                                s.DataFile.Error() + ".");
    }
    if (Listener) Listener->SubjectChanged(a);
}

void TAcquisitionEngine::CheckFinished() {
    if (!ScheduleStartedFlag || FinishedShownFlag) return;
    // Every subject that recorded has closed its files, and none waits for a start still to come.
    for (std::size_t i = 0; i < Subjects.size(); ++i) {
        if (Phases[i] == TSubjectPhase::Recording || Phases[i] == TSubjectPhase::Stopping) return;
        if (WaitsForScheduledStart(i)) return;
    }
    FinishedShownFlag = true;
    // Recordings that all ended on a failure did not finish: their failure was told.
    bool whole = false;
    for (std::size_t i = 0; i < Subjects.size(); ++i)
        whole = whole || (Phases[i] == TSubjectPhase::Finished && (i >= WriteFailed.size() || WriteFailed[i] == 0));
    if (whole && Listener) Listener->Notice(kMessageTitle, kFinishedNotice);
}

bool TAcquisitionEngine::EverySubjectFinished() const {
    for (std::size_t i = 0; i < Phases.size(); ++i) {
        if (Phases[i] == TSubjectPhase::Finished) continue;
        if (Phases[i] == TSubjectPhase::Waiting && !Subjects[i].FileOpen) continue;
        return false;
    }
    return !Phases.empty();
}

void TAcquisitionEngine::RestorePlannedStarts() {
    // The set-up keeps the schedule it was given; the files keep the true starts.
    for (std::size_t i = 0; i < Subjects.size() && i < PlannedStart.size(); ++i) {
        Subjects[i].Info.StartDate = PlannedStart[i][0];
        Subjects[i].Info.StartTime = PlannedStart[i][1];
    }
}

}  // namespace korvalin
