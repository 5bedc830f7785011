/*
 * Builds the texts that say a score, spectral or event file does not fit a recording, and checks
 * score and spectra against the recording found beside them. Each misfit function compares counts
 * against WholeEpochs of the recording's seconds and returns an empty string on a fit, so an empty
 * text means success. RecordingBeside derives the recording's folder and name from the file's
 * path, opens it and measures it in whole blocks. CheckBeside passes that into a misfit function
 * and turns the text into a TResult. A file with no readable recording beside it passes every
 * check.
 */
#include "scoring/RecordingFit.h"

#include <algorithm>
#include <utility>

#include "recording/FileConfig.h"
#include "recording/RecordingConfig.h"
#include "recording/CompanionFiles.h"

namespace korvalin {

namespace {

// For example, EpochsText(1, 10) gives "1 epoch of 10 s" and EpochsText(3, 4) gives "3 epochs of 4
// s".
std::string EpochsText(std::int64_t epochs, std::int64_t seconds) {
    return std::to_string(epochs) + (epochs == 1 ? " epoch" : " epochs") + " of " + std::to_string(seconds) + " s";
}

}  // namespace

// Truncating division, so a trailing part epoch is not counted: 95 s in 10 s epochs gives 9. A
// zero or negative value on either side gives 0 instead of dividing by zero.
std::int64_t WholeEpochs(std::int64_t recordingSeconds, std::int64_t epochSeconds) {
    return epochSeconds > 0 && recordingSeconds > 0 ? recordingSeconds / epochSeconds : 0;
}

std::string ScoreMisfitText(const std::string& scorePath, std::int64_t epochs, std::int64_t epochSeconds,
                            const std::string& recordingPath, std::int64_t recordingSeconds) {
    const std::int64_t whole = WholeEpochs(recordingSeconds, epochSeconds);
    // A score may be shorter than the recording but never longer. With 95 s in 10 s epochs, whole
    // is 9, so 9 epochs fit and 10 fail.
    if (epochs <= whole) return {};
    return "The Score file " + scorePath + " holds " + EpochsText(epochs, epochSeconds) + ", more than the recording " +
           recordingPath + " has (" + std::to_string(whole) + "): it was made from another recording. Move it aside to score "
           "this recording anew.";
}

std::string SpectraMisfitText(const std::string& spectraPath, std::int64_t epochs, std::int64_t epochSeconds,
                              const std::string& recordingPath, std::int64_t recordingSeconds) {
    const std::int64_t whole = WholeEpochs(recordingSeconds, epochSeconds);
    // Spectra must match exactly: against a whole count of 9, both 8 and 10 epochs fail.
    if (epochs == whole) return {};
    return "The FFT file " + spectraPath + " holds " + EpochsText(epochs, epochSeconds) + ", the recording " +
           recordingPath + " " + std::to_string(whole) + ": it was made from another recording. Run Auto FFT again.";
}

std::string ScoreSpectraMisfitText(const std::string& scorePath, std::int64_t scoreEpochs,
                                   std::int64_t scoreSeconds, const std::string& spectraPath,
                                   std::int64_t spectraEpochs, std::int64_t spectraSeconds) {
    // No recording is involved here. The epoch lengths must be equal, and the score may have fewer
    // epochs than the spectra but not more.
    if (scoreSeconds == spectraSeconds && scoreEpochs <= spectraEpochs) return {};
    return "The Score file " + scorePath + " (" + EpochsText(scoreEpochs, scoreSeconds) + ") does not fit the FFT file " +
           spectraPath + " (" + EpochsText(spectraEpochs, spectraSeconds) + "): they were made from different recordings.";
}

std::string EventsMisfitText(const std::string& eventPath, std::int64_t lastSecond, const std::string& recordingPath,
                             std::int64_t recordingSeconds, std::int64_t blockSeconds) {
    // One block past the recorded end is allowed, and a negative block length counts as zero. With
    // 600 s recorded in 60 s blocks, an event at second 660 fits and one at 661 does not.
    if (lastSecond <= recordingSeconds + std::max<std::int64_t>(blockSeconds, 0)) return {};
    return "The event file " + eventPath + " holds an event at second " + std::to_string(lastSecond) +
           ", past the end of the recording " + recordingPath + " (" + std::to_string(recordingSeconds) +
           " s): it was made from another recording.";
}

namespace {

// The folder and the recording's name a file beside it is paired with: its
// name with ".ODF" in place of the extension.
std::pair<std::string, std::string> RecordingNameBeside(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // Only '/' separates folders. A dot before the last slash belongs to a folder name, not an
    // extension, so the whole path is kept: "d/a.b/rec" gives folder "d/a.b" and base "rec", while
    // "d/rec.scr" gives folder "d" and base "rec". A path without a slash has an empty folder.
    const std::string base = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
    const std::string folder = slash == std::string::npos ? std::string() : base.substr(0, slash);
    const std::string name = (slash == std::string::npos ? base : base.substr(slash + 1)) + std::string(kRecordingExtension);
    return {folder, name};
}

}  // namespace

bool RecordingBeside(const std::string& path, std::string& recordingPath, std::int64_t& seconds) {
    const auto [folder, name] = RecordingNameBeside(path);
    const std::string found = TCompanionFiles::FindInFolder(folder, name);
    if (found.empty()) return false;
    TRecordingConfig config;
    TFileConfig file;
    // A recording that is found but fails to open counts the same as none, so the checks pass.
    if (!OpenRecording(found, config, file)) return false;
    recordingPath = found;
    // The cast comes before the multiplication, so the product of the block count and block
    // seconds is formed in 64 bits.
    seconds = static_cast<std::int64_t>(file.Info.BlockCount) * file.Info.BlockSeconds;
    return true;
}

namespace {

using TMisfitText = std::string (*)(const std::string&, std::int64_t, std::int64_t, const std::string&, std::int64_t);

TResult CheckBeside(TMisfitText misfit, const std::string& path, std::int64_t epochs, std::int64_t epochSeconds) {
    std::string recording;
    std::int64_t seconds = 0;
    // With no recording beside the file there is nothing to compare against, so the check
    // succeeds.
    if (!RecordingBeside(path, recording, seconds)) return TResult::Success();
    const std::string why = misfit(path, epochs, epochSeconds, recording, seconds);
    return why.empty() ? TResult::Success() : TResult::Failure(why);
}

}  // namespace

TResult CheckScoreBeside(const std::string& scorePath, std::int64_t epochs, std::int64_t epochSeconds) {
    return CheckBeside(ScoreMisfitText, scorePath, epochs, epochSeconds);
}

TResult CheckSpectraBeside(const std::string& spectraPath, std::int64_t epochs, std::int64_t epochSeconds) {
    return CheckBeside(SpectraMisfitText, spectraPath, epochs, epochSeconds);
}

TResult CheckScoreAndSpectraBeside(const std::string& scorePath, std::int64_t scoreEpochs,
                                   const std::string& spectraPath, std::int64_t spectraEpochs, std::int64_t epochSeconds) {
    // Files of one base name pair with one recording: it is looked up and read once.
    if (RecordingNameBeside(scorePath) != RecordingNameBeside(spectraPath)) {
        // The files pair with different recordings. The score is checked first, and its failure is
        // returned without looking at the spectra.
        if (TResult r = CheckScoreBeside(scorePath, scoreEpochs, epochSeconds); !r) return r;
        return CheckSpectraBeside(spectraPath, spectraEpochs, epochSeconds);
    }
    std::string recording;
    std::int64_t seconds = 0;
    // Both files share one recording, so it is looked up and opened once. The spectra text is
    // built only when the score fits, so at most one reason is reported.
    if (!RecordingBeside(scorePath, recording, seconds)) return TResult::Success();
    std::string why = ScoreMisfitText(scorePath, scoreEpochs, epochSeconds, recording, seconds);
    if (why.empty()) why = SpectraMisfitText(spectraPath, spectraEpochs, epochSeconds, recording, seconds);
    return why.empty() ? TResult::Success() : TResult::Failure(why);
}

}  // namespace korvalin
