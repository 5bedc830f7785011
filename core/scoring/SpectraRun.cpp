/*
 * Runs the spectra command in a fixed order. It checks the recording, the epoch length and that
 * one whole epoch fits, asks about changing the score's epoch length, and opens a reader of its
 * own. It then computes through TEpochSpectra, changes the stored epoch length and reopens the
 * spectral file. Early failures go through fail, which fills the outcome and shows an error. A
 * cancel sets Cancelled and shows no error. LastRun changes only after a compute that succeeded,
 * even when the reopen then fails.
 */
#include "scoring/SpectraRun.h"

#include <algorithm>

#include "scoring/AnalysisTexts.h"
#include "recording/CompanionFiles.h"
#include "scoring/ScoringTexts.h"

namespace korvalin {

bool TSpectraRun::HoldsStates(const TScoreFile& file) {
    // Any epoch byte other than 0 counts as a state.
    return std::any_of(file.Score.begin(), file.Score.end(), [](const TScoreSegment& s) { return s.Byte != 0; });
}

bool TSpectraRun::ConfirmEpochLength(const TScoreFile& file, std::uint32_t seconds, IPrompt& prompt) {
    // The user is asked only when the length changes and the score holds states.
    if (seconds == file.Header.RecordSeconds || !HoldsStates(file)) return true;
    return prompt.Ask(kMessageTitle, EpochLengthQuestionText(file.Header.RecordSeconds, seconds),
                      TPromptButtons::OkCancel) == TPromptAnswer::Ok;
}

TSpectraOutcome TSpectraRun::Run(TScoringSession& session, const TSpectraSettings& settings,
                                 TSpectralFile& spectral, IPrompt& prompt, const TProgressCallback& progress) {
    TSpectraOutcome out;
    auto fail = [&](const std::string& message) {
        out.Result = TResult::Failure(message);
        out.MessageLine = message;
        prompt.Notify(kErrorTitleLower, message);
        return out;
    };
    if (!session.HasRecording()) return fail(kCannotOpenDataFileText);
    // A negative epoch length becomes 0 before the check.
    const auto seconds = static_cast<std::uint32_t>(std::max(settings.EpochSeconds, 0));
    if (!IsEpochLength(seconds))
        return fail("The epoch length must be 4, 5, 6, 10, 12, 15, 20 or 30 seconds.");
    // Read before the run, so the later comparison uses the length from before any change.
    const std::uint32_t stored = session.RecordSeconds();
    // A 25-second recording at 30-second epochs gives 0 whole epochs and fails here, before any
    // question.
    if (session.RecordingSeconds() / seconds < 1) return fail(NoWholeEpochText(session.RecordingPath(), seconds));
    // Refusal is not an error: Cancelled is set and no error prompt appears.
    if (!ConfirmEpochLength(session.ScoreFile, seconds, prompt)) {
        out.Cancelled = true;
        out.Result = TResult::Failure(kFFTCancelledText);
        out.MessageLine = kFFTCancelledText;
        return out;
    }

    TRecordingConfig config;
    TFileConfig reader;
    if (TResult r = session.OpenOwnReader(config, reader); !r) return fail(r.Message);
    // The full FFT settings go only into the run's own reader.
    settings.ApplyToChannels(reader);
    // The recording's channel records remember which channels have spectra.
    for (const TSpectraRow& row : settings.Rows)
        if (row.Apply && row.Channel >= 0 && static_cast<std::size_t>(row.Channel) < session.FileConfig.ADChannels.size()) {
            // The session's configuration only gets the selection flags; spectral.Open later reads
            // this configuration.
            session.FileConfig.ADChannels[static_cast<std::size_t>(row.Channel)].OnlineAnalysis = 1;
            session.FileConfig.ADChannels[static_cast<std::size_t>(row.Channel)].SpectrumSelected = 1;
        }

    const std::string path = session.Companions().Find(kSpectraExtension);
    // The engine's outcome replaces the whole local one, including its Result and Cancelled flag.
    out = Engine.Compute(reader, config, static_cast<std::int32_t>(seconds), path, progress, session.PageSegments());
    for (const std::string& notice : out.Notices) prompt.Notify(kMessageTitle, notice);
    // A cancel inside the compute also shows no error prompt.
    if (out.Cancelled) {
        out.MessageLine = kFFTCancelledText;
        return out;
    }
    if (!out.Result) {
        out.MessageLine = out.Result.Message;
        prompt.Notify(kErrorTitleLower, out.Result.Message);
        return out;
    }

    // The score follows the new epoch length (the question was asked).
    if (seconds != stored) session.ChangeEpochLength(seconds);
    // Closed only after a successful compute, so a failed or cancelled run keeps the old file
    // open.
    spectral.Close();
    // Opened with the record length that ChangeEpochLength may just have set.
    const TResult opened = spectral.Open(path, session.FileConfig, session.RecordSeconds());
    out.MessageLine = opened ? std::string(kFFTFileOpenedText) : opened.Message;
    if (!opened) prompt.Notify(kErrorTitleLower, opened.Message);
    else if (session.ScoringActive()) spectral.ReadPage(session.CurrentSegment(), session.PageSegments());
    // Stored even when the reopen failed, since the spectra were computed.
    LastRun = out;
    return out;
}

}  // namespace korvalin
