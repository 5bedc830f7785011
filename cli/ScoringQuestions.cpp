/*
 * Prepares a session for scoring a whole recording automatically and words a score file that would
 * not open. PrepareWholeRecordingScore runs in a fixed order: an optional epoch-length change,
 * then the whole-epoch check, then the hand-scored question. ScoreFileFailure reads only the
 * session's recording path and the prompt's last error.
 */
#include "ScoringQuestions.h"

#include "Commands.h"
#include "common/BinaryFile.h"
#include "scoring/AnalysisTexts.h"
#include "recording/CompanionFiles.h"
#include "scoring/ScoringTexts.h"
#include "scoring/SpectraRun.h"

namespace korvalin::cli {

int PrepareWholeRecordingScore(TScoringSession& session, const std::string& path, long seconds, bool yes) {
    // Zero, or the session's own length, skips the change, so only a new length can raise the
    // states question.
    if (seconds != 0 && static_cast<std::uint32_t>(seconds) != session.RecordSeconds()) {
        const auto chosen = static_cast<std::uint32_t>(seconds);
        if (TSpectraRun::HoldsStates(session.ScoreFile) && !yes)
            return Fail(NotAnsweredText(EpochLengthQuestionText(session.RecordSeconds(), chosen)));
        // Tested before ChangeEpochLength, so nothing is changed on refusal; e.g. 25 s recorded at
        // 30-s epochs gives 0.
        if (session.RecordingSeconds() / chosen < 1) return Fail(NoWholeEpochText(path, chosen));
        if (TResult r = session.ChangeEpochLength(chosen); !r) return Fail(r.Message);
    }
    if (session.RecordingEpochs() < 1) return Fail(NoWholeEpochText(path, session.RecordSeconds()));
    const std::int64_t hand = session.ScoreFile.HandScoredEpochs(0, session.RecordingEpochs());
    if (hand > 0 && !yes) return Fail(NotAnsweredText(HandScoredQuestionText(hand)));
    return -1;
}

std::string ScoreFileFailure(const TScoringSession& session, const std::string& lastError) {
    // A prefix test: an error already in this form comes back unchanged, never wrapped twice.
    if (lastError.rfind(kCannotOpenScoreFileText, 0) == 0) return lastError;
    const std::string path = TCompanionFiles(session.RecordingPath()).Find(kScoreExtension);
    return FileMessage(kCannotOpenScoreFileText, path, lastError.empty() ? "it could not be opened" : lastError);
}

}  // namespace korvalin::cli
