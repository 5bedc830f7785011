// Whether a score or spectral file can belong to a recording, by its
// epochs. Nothing this system writes holds an epoch past a recording's
// last whole one: a score holds at most the recording's whole epochs
// (fewer while scoring goes on page by page), spectra exactly as many as it
// had when they were computed. A file that does not fit was made from
// another recording (one replaced under the same name, a copy) or from a
// longer or shorter state of this one; readers that pair it with the
// recording refuse it with these texts, naming both files.
#pragma once

#include <cstdint>
#include <string>

#include "common/Result.h"

namespace korvalin {

// Whole epochs of `epochSeconds` in `recordingSeconds`.
std::int64_t WholeEpochs(std::int64_t recordingSeconds, std::int64_t epochSeconds);

// Empty when a score of `epochs` epochs of `epochSeconds` fits a recording
// of `recordingSeconds`; else why not.
std::string ScoreMisfitText(const std::string& scorePath, std::int64_t epochs, std::int64_t epochSeconds,
                            const std::string& recordingPath, std::int64_t recordingSeconds);
// Empty when spectra of `epochs` epochs of `epochSeconds` fit the recording.
std::string SpectraMisfitText(const std::string& spectraPath, std::int64_t epochs, std::int64_t epochSeconds,
                              const std::string& recordingPath, std::int64_t recordingSeconds);
// Empty when a score fits the spectra it is read with (no scored epoch
// past the spectra's last one, the same epoch length).
std::string ScoreSpectraMisfitText(const std::string& scorePath, std::int64_t scoreEpochs,
                                   std::int64_t scoreSeconds, const std::string& spectraPath,
                                   std::int64_t spectraEpochs, std::int64_t spectraSeconds);

// Empty when an event log whose last event lies at `lastSecond` fits a
// recording of `recordingSeconds` in blocks of `blockSeconds`; else why not.
// Events are logged up to the end of the block being recorded when the
// recording ended (a recording stopped within a block keeps the blocks
// before it), never later.
std::string EventsMisfitText(const std::string& eventPath, std::int64_t lastSecond, const std::string& recordingPath,
                             std::int64_t recordingSeconds, std::int64_t blockSeconds);

// The recording beside a score or spectral file (its name with ".ODF" in
// place of the extension, in any case), when there is one that reads:
// its path and its recorded seconds (whole blocks). False when there is
// none; a recording there that cannot be read is no pairing either (its
// own readers say what is wrong with it).
bool RecordingBeside(const std::string& path, std::string& recordingPath, std::int64_t& seconds);

// Checks a score (and spectra) against the recording beside it, if any.
TResult CheckScoreBeside(const std::string& scorePath, std::int64_t epochs, std::int64_t epochSeconds);
TResult CheckSpectraBeside(const std::string& spectraPath, std::int64_t epochs, std::int64_t epochSeconds);
// Both checks, score first, for a score and spectra read together.
TResult CheckScoreAndSpectraBeside(const std::string& scorePath, std::int64_t scoreEpochs,
                                   const std::string& spectraPath, std::int64_t spectraEpochs, std::int64_t epochSeconds);

}  // namespace korvalin
