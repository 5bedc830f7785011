// The "Auto FFT" command of the score configuration on an open scoring
// session: the epoch spectra of the recording with the dialog's settings,
// written to the recording's spectral file, which the window then reads.
//
// The run reads the recording through its own reader (OpenOwnReader), so
// the window's page buffers stay as they are. The epoch length of the run
// becomes the score file's: when it differs from the stored one and the
// score holds states, the user is asked first, since every stored state
// would then stand for another stretch of time; without consent nothing
// runs. A cancelled or failed run leaves the spectral file as it was and
// the open one open.
#pragma once

#include <cstdint>

#include "common/Prompt.h"
#include "scoring/AnalysisProgress.h"
#include "scoring/EpochSpectra.h"
#include "scoring/ScoreFile.h"
#include "scoring/ScoringSession.h"
#include "scoring/SpectraSettings.h"
#include "scoring/SpectralFile.h"

namespace korvalin {

class TSpectraRun {
public:
    // The score holds states: some epoch byte is not 0.
    static bool HoldsStates(const TScoreFile& file);
    // True when the score file may take `seconds` as its epoch length:
    // the same length, a score without states, or the user's OK to
    // EpochLengthQuestionText ("Message", OK and Cancel).
    static bool ConfirmEpochLength(const TScoreFile& file, std::uint32_t seconds, IPrompt& prompt);

    // Computes the spectra with `settings` (the rows that say "Yes", at
    // settings.EpochSeconds), writes the spectral file beside the
    // recording, shows the notices of channels left out ("Message") and a
    // failure ("Error message"), and on success makes the epoch length the
    // score file's (scoring restarts when it changed), and reopens
    // `spectral` on the new file (reading the current page when scoring
    // runs). The outcome holds the edge frequencies for the SEF labels.
    TSpectraOutcome Run(TScoringSession& session, const TSpectraSettings& settings, TSpectralFile& spectral,
                        IPrompt& prompt, const TProgressCallback& progress = {});

    // The last complete run ("spectra computed in this window").
    bool Computed() const { return LastRun.Complete(); }
    const TSpectraOutcome& Last() const { return LastRun; }
    // Forgets the last run (another recording was opened).
    void Reset() { LastRun = TSpectraOutcome{}; }

private:
    TEpochSpectra Engine;
    TSpectraOutcome LastRun;
};

}  // namespace korvalin
