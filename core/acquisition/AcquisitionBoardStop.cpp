// What the engine does when the board stops scanning during a run (a real
// board's buffer overran, the device failed or went away): the seconds it
// delivered are processed first, then every recording stops as a full disk
// stops one, each keeping every block written before, and the user is told
// why and what was kept. No sample is dropped without a word.
#include "acquisition/AcquisitionEngine.h"

namespace korvalin {

void TAcquisitionEngine::StopForBoard() {
    BoardStopped = false;
    std::string why = Board.ErrorText(BoardNum);
    if (!why.empty() && why.back() != '.') why += '.';
    std::string text = "The board has stopped scanning" + (why.empty() ? std::string(".") : ": " + why) +
                       " No data arrive since second " + std::to_string(ProcessedTotal) + " of the scan.";
    if (EngineState == TEngineState::Recording) {
        std::string kept;
        bool motors = false;
        for (std::size_t i = 0; i < Subjects.size() && i < Phases.size(); ++i) {
            auto& s = Subjects[i];
            const int a = static_cast<int>(i);
            const bool stopped = Phases[i] == TSubjectPhase::Recording ||
                                 (Phases[i] == TSubjectPhase::Waiting && s.FileOpen);
            if (stopped) {
                WriteFailed[i] = kStoppedByBoard;
                kept += (kept.empty() ? "" : ", ") + s.Info.SubjectName.Str() + " (" +
                        std::to_string(s.BlocksWritten) + (s.BlocksWritten == 1 ? " block)" : " blocks)");
                motors = motors || Phases[i] == TSubjectPhase::Recording;
            }
            // Subjects done with their last block close now: no second will come to close them.
            if (stopped || Phases[i] == TSubjectPhase::Stopping) CloseSubjectFiles(a);
        }
        if (motors && Control) Control->StopAllMotors();
        if (!kept.empty()) text += " The recordings stopped, each keeping every block written before: " + kept + ".";
    }
    if (Listener) Listener->Notice(kErrorTitle, text);
}

}  // namespace korvalin
