// The engine's recording files: each subject's ".ODF" path, the question
// before existing recordings are overwritten (and their other files moved
// aside, see TRecordingReplacement, and put back for a subject that does
// not start), the data, event and auto-score
// files opened at Run, one block written per save segment (a failed write
// keeps every whole block before it and stops that subject alone), and the
// files closed.
#include "acquisition/AcquisitionEngine.h"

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
                const std::size_t at = r.Message.find(path + ": ");
                const std::string reason = at == std::string::npos ? r.Message : r.Message.substr(at + path.size() + 2);
                failures.push_back(FileMessage("Cannot open data file", path, reason));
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
            if (Listener)
                Listener->Notice(kErrorTitle, FileMessage("Cannot write data file", DataPath(a), reason) +
                                                  ". The recording of " +
                                                  s.Info.SubjectName.Str() + " stopped after " +
                                                  std::to_string(s.BlocksWritten) +
                                                  " blocks; every block written before is kept.");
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
    auto& s = Subjects[static_cast<std::size_t>(a)];
    Config.CurrentSubject = static_cast<std::int16_t>(a);
    s.RecordingActive = 0;
    s.FileOpen = 0;
    s.CloseFile();
    if (static_cast<std::size_t>(a) < StimData.size()) {
        // An output still on when the subject's recording ends is switched
        // off here, and the switch logged: the event file ends with the line
        // as the run leaves it.
        TStimulationData& log = StimData[static_cast<std::size_t>(a)];
        if (log.FileOpen && log.Header.OutputStateCopy != 0 && a < kSubjectOutputs && !SwitchOutput(a, 0) && Listener)
            Listener->Notice(kErrorTitle, OutputFault(a) + " The output may still be on; the event file of " +
                                              s.Info.SubjectName.Str() + " ends with it on.");
        log.CloseEventFile();
    }
    if (static_cast<std::size_t>(a) < Phases.size()) Phases[static_cast<std::size_t>(a)] = TSubjectPhase::Finished;
    if (Listener) Listener->SubjectChanged(a);
}

}  // namespace korvalin
