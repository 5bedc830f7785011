// The engine's recording files: each subject's ".ODF" path, the question
// before existing recordings are overwritten (and their other files moved
// aside, see TRecordingReplacement, and put back for a subject that does
// not start), the data, event and auto-score
// files opened at Run, one block written per save segment (a failed write
// keeps every whole block before it and stops that subject alone), the
// files closed with the event log ending where the data end, and the
// failures of a step told together.
#include "acquisition/AcquisitionEngine.h"

#include <algorithm>
#include <array>

#include "common/BinaryFile.h"
#include "recording/RecordingReplacement.h"

namespace korvalin {

namespace {

std::string BaseOf(const std::string& dataPath) { return dataPath.substr(0, dataPath.size() - 4); }

}  // namespace

std::string TAcquisitionEngine::DataPath(int subject) const {
    const std::string base = Subjects.at(static_cast<std::size_t>(subject)).Info.FileName.Str();
    return RunSettings.Folder.empty() ? base + ".ODF" : RunSettings.Folder + "/" + base + ".ODF";
}

TResult TAcquisitionEngine::ConfirmOverwrite() {
    // Every file of every subject's name, in any case, is asked about: the
    // recording replaced, its companions moved aside (named in the question).
    std::vector<std::string> bases;
    for (std::size_t s = 0; s < Subjects.size(); ++s) bases.push_back(BaseOf(DataPath(static_cast<int>(s))));
    const TRecordingReplacement plan =
        TRecordingReplacement::Survey(bases, RunSettings.OwnSuffixes, RunDateTime, RunSettings.OwnFiles);
    if (plan.Empty()) return TResult::Success();
    if (TResult r = plan.CheckNotHeld(); !r) return r;
    if (Prompt.Ask(kMessageTitle, plan.Question(), TPromptButtons::OkCancel) != TPromptAnswer::Ok)
        return TResult::Failure("");
    return TResult::Success();
}

TResult TAcquisitionEngine::OpenRecordingFiles() {
    std::vector<std::string> failures;
    // The earlier recordings' other files go aside first, every subject's
    // before any new file is made. A subject whose files cannot all be
    // moved, or whose new recording cannot be created, does not record and
    // gets its files back: its earlier recording stays as it was. Files stay
    // moved only for a subject that records.
    std::vector<TMovedFile> ownMoved;
    if (TResult r = TRecordingReplacement::MoveFilesAside(RunSettings.OwnFiles, RunDateTime, ownMoved); !r) {
        const std::string back = TRecordingReplacement::PutBack(ownMoved);
        return TResult::Failure(r.Message + ". Nothing was started." + (back.empty() ? "" : "\n" + back));
    }
    std::vector<std::vector<TMovedFile>> moved(Subjects.size());
    std::vector<char> blocked(Subjects.size(), 0);
    for (std::size_t i = 0; i < Subjects.size(); ++i) {
        const std::string path = DataPath(static_cast<int>(i));
        if (TResult r = TRecordingReplacement::MoveAside(BaseOf(path), RunSettings.OwnSuffixes, RunDateTime, moved[i]); !r) {
            blocked[i] = 1;
            failures.push_back(r.Message + ". " + path + " was not replaced");
        }
    }
    std::size_t started = 0;
    for (std::size_t i = 0; i < Subjects.size(); ++i) {
        auto& s = Subjects[i];
        const std::string path = DataPath(static_cast<int>(i));
        const std::string base = BaseOf(path);
        s.FileOpen = 0;
        if (!blocked[i]) {
            if (TResult r = CreateRecordingFile(path, Config, s); !r) {
                // "Cannot open data file <path>: <reason>", the reason as the writer gave it.
                failures.push_back(FileMessage("Cannot open data file", path, ReasonIn(r.Message, path)));
                blocked[i] = 1;
            }
        }
        if (blocked[i]) {
            s.CloseFile();
            if (const std::string back = TRecordingReplacement::PutBack(moved[i]); !back.empty())
                failures.back() += "\n" + back;
            continue;
        }
        ++started;
        if (RunSettings.StimulationOn) {
            auto& d = StimData[i];
            if (d.OpenEventFile(base + ".EVE") && !d.WriteHeader()) d.CloseEventFile();
        }
        if (s.Info.AutoScoreFile) {
            TBinaryFile csr;
            if (!csr.Open(base + ".CSR", "wb"))
                Prompt.Notify(kErrorTitle, FileMessage("Cannot open auto score file", base + ".CSR", csr.Error()));
        }
    }
    if (started == 0 && !Subjects.empty()) {
        // Nothing runs: the run's own files get their names back too.
        std::string text;
        for (const auto& f : failures) text += (text.empty() ? "" : "\n") + f;
        if (const std::string back = TRecordingReplacement::PutBack(ownMoved); !back.empty()) text += "\n" + back;
        return TResult::Failure(text + "\nNo subject can record: nothing was started.");
    }
    // What stays moved: the files of the subjects that record.
    std::vector<TMovedFile> kept = ownMoved;
    for (const auto& m : moved) kept.insert(kept.end(), m.begin(), m.end());
    if (!kept.empty() && Listener) Listener->Notice(kMessageTitle, TRecordingReplacement::MovedText(kept));
    if (failures.empty()) return TResult::Success();
    // One report naming every file that could not be created and why.
    std::string text;
    for (const auto& f : failures) text += (text.empty() ? "" : "\n") + f;
    Prompt.Notify(kErrorTitle, text);
    return TResult::Success();
}

void TAcquisitionEngine::WriteSegment(int a) {
    if (EngineState != TEngineState::Recording) return;
    auto& s = Subjects[static_cast<std::size_t>(a)];
    if (Phases[static_cast<std::size_t>(a)] != TSubjectPhase::Recording || !s.FileOpen || s.SecondsRecorded == 0)
        return;
    if (s.SecondsRecorded % SaveSeg != 0) return;
    if (!s.WriteBlock()) {
        // Keep every whole block written so far; stop this subject cleanly.
        const std::string reason = s.DataFile.Error();
        s.DataFile.Truncate(s.BlockOffset(s.BlocksWritten));
        if (!WriteFailed[static_cast<std::size_t>(a)]) {
            WriteFailed[static_cast<std::size_t>(a)] = 1;
            // Told with every other subject's failure of this step, in one message.
            DataFailures.push_back({DataPath(a), reason, s.Info.SubjectName.Str(), s.BlocksWritten});
        }
        s.RecordingActive = 0;
        s.RecordingState = 0;
        Phases[static_cast<std::size_t>(a)] = TSubjectPhase::Stopping;
        CloseSubjectFiles(a);
        return;
    }
    ++s.BlocksWritten;
    if (s.BlocksWritten >= Config.SaveSegCount) {
        s.RecordingActive = 0;
        s.FileOpen = 0;
        s.RecordingState = 0;
        Phases[static_cast<std::size_t>(a)] = TSubjectPhase::Stopping;
        if (Listener) Listener->SubjectChanged(a);
    }
}

void TAcquisitionEngine::CloseSubjectFiles(int a) {
    if (a < 0 || a >= static_cast<int>(Subjects.size())) return;
    TNoticeBatch batch(*this);
    auto& s = Subjects[static_cast<std::size_t>(a)];
    const auto i = static_cast<std::size_t>(a);
    Config.CurrentSubject = static_cast<std::int16_t>(a);
    // A recording ends where its data end, with its last whole block: the
    // seconds of an unfinished segment are not in the data file, so the
    // event file and the subject's line do not count them either.
    const bool ran = EngineState == TEngineState::Recording && i < Phases.size() &&
                     (Phases[i] == TSubjectPhase::Recording || Phases[i] == TSubjectPhase::Stopping);
    const std::int32_t dataEnd = ran ? s.BlocksWritten * SaveSeg : s.SecondsRecorded;
    s.RecordingActive = 0;
    s.FileOpen = 0;
    s.CloseFile();
    if (i < StimData.size()) {
        EndEventLog(a, std::min(dataEnd, s.SecondsRecorded));
        StimData[i].CloseEventFile();
    }
    if (ran && s.SecondsRecorded > dataEnd) {
        // A failure or a stopped board says what was kept in its own message.
        if (i >= WriteFailed.size() || WriteFailed[i] == 0)
            UnsavedTails.push_back({s.Info.SubjectName.Str(), dataEnd, s.SecondsRecorded - dataEnd});
        s.SecondsRecorded = dataEnd;
    }
    if (i < Phases.size()) Phases[i] = TSubjectPhase::Finished;
    if (Listener) Listener->SubjectChanged(a);
}

void TAcquisitionEngine::EndEventLog(int a, std::int32_t dataEnd) {
    TStimulationData& log = StimData[static_cast<std::size_t>(a)];
    const TFileConfig& s = Subjects[static_cast<std::size_t>(a)];
    const bool on = log.Header.OutputStateCopy != 0 && a < kSubjectOutputs;
    TNoticeBatch batch(*this);
    // An output that does not go off is told: the line may still be on.
    const auto stillOn = [&](const std::string& fault, const char* logged) {
        OtherFailures.push_back(fault + " The output may still be on; the event file of " + s.Info.SubjectName.Str() +
                                logged);
    };
    if (!log.FileOpen || s.SecondsRecorded <= dataEnd) {
        // The recording ends at its last block (or there is nothing to log
        // into): an output still on is switched off here, and the switch
        // logged where there is a log.
        if (on && !SwitchOutput(a, 0)) stillOn(OutputFault(a), " ends with it on.");
        return;
    }
    // The events written so far, read back: those of seconds past the data
    // end (and a torn record) are cut off.
    std::vector<TStimulationEvent> events;
    {
        TBinaryFile back;
        if (back.Open(log.EventFile.Path(), "rb") && back.Seek(TStimulation::Size)) {
            std::array<std::uint8_t, TStimulationEvent::Size> bytes{};
            while (back.ReadExact(bytes.data(), bytes.size())) {
                TStimulationEvent e;
                DecodeRecord(bytes.data(), e);
                if (e.Second > dataEnd) break;
                events.push_back(e);
            }
        }
    }
    if (!log.EventFile.Truncate(TStimulation::Size + static_cast<std::int64_t>(events.size()) * TStimulationEvent::Size))
        EventWriteFailed(a);
    if (on) {
        LastError = Board.SetBit(BoardNum, kPortA, a, 0);
        if (LastError != kBoardNoError)
            stillOn("The stimulation output of " + s.Info.SubjectName.Str() + " could not be switched off (" +
                    LineFailureText(Board, BoardNum, kPortA, a, LastError) + ").",
                    " ends with it off where the data end.");
        log.Header.OutputState = log.Header.OutputStateCopy = 0;
    }
    log.Header.OnEventCount = log.Header.OffEventCount = 0;
    for (const auto& e : events) ++(e.State ? log.Header.OnEventCount : log.Header.OffEventCount);
    log.Header.EventCount = static_cast<std::int32_t>(events.size());
    if (events.empty() || events.back().State == 0) return;
    // On at the data end: logged off there, at the clock of that second.
    const std::int64_t late = static_cast<std::int64_t>(s.SecondsRecorded - dataEnd) * 1000;
    const std::int64_t ms = std::max<std::int64_t>(log.Header.MillisecondCounter - late,
                                                   static_cast<std::uint32_t>(events.back().Millisecond));
    log.CurrentEvent.Second = dataEnd;
    log.CurrentEvent.Millisecond = static_cast<std::int32_t>(static_cast<std::uint32_t>(ms));
    log.CurrentEvent.State = 0;
    if (!log.WriteEvent()) EventWriteFailed(a);
    ++log.Header.OffEventCount;
    ++log.Header.EventCount;
}

void TAcquisitionEngine::EventWriteFailed(int a) {
    if (a < 0 || static_cast<std::size_t>(a) >= StimData.size()) return;
    if (EventFailureTold.size() < StimData.size()) EventFailureTold.resize(StimData.size(), 0);
    if (EventFailureTold[static_cast<std::size_t>(a)]) return;
    EventFailureTold[static_cast<std::size_t>(a)] = 1;
    const TBinaryFile& file = StimData[static_cast<std::size_t>(a)].EventFile;
    TNoticeBatch batch(*this);  // told at once when no step is under way
    OtherFailures.push_back(FileMessage("Cannot write event file", file.Path(), file.Error()) + ". The output changes of " +
                            Subjects[static_cast<std::size_t>(a)].Info.SubjectName.Str() + " are not all logged.");
}

void TAcquisitionEngine::EndNoticeBatch() {
    if (--BatchDepth > 0) return;
    BatchDepth = 0;
    std::string failures = DataWriteFailureText(DataFailures);
    for (const auto& f : OtherFailures) failures += (failures.empty() ? "" : "\n") + f;
    const std::string unsaved = UnsavedTailText(UnsavedTails, SaveSeg, static_cast<std::int32_t>(Subjects.size()));
    DataFailures.clear();
    OtherFailures.clear();
    UnsavedTails.clear();
    if (!Listener) return;
    if (!failures.empty()) Listener->Notice(kErrorTitle, failures);
    if (!unsaved.empty()) Listener->Notice(kMessageTitle, unsaved);
}

}  // namespace korvalin
