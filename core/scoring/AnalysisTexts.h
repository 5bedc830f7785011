// The texts of the epoch spectra, the spectral file and the automatic
// scorer: message-line texts, notices and questions.
#pragma once

#include <cstdint>
#include <string>

#include "common/BinaryFile.h"

namespace korvalin {

// Message line of the score configuration dialog.
inline constexpr const char* kFFTFileMissingText = "FFT file does not exist";
inline constexpr const char* kFFTFileOpenedText = "FFT file is opened for processing";
inline constexpr const char* kCannotCreateFFTFileText = "Cannot create FFT file";
inline constexpr const char* kCannotOpenFFTFileText = "Cannot open FFT file";
inline constexpr const char* kCannotWriteFFTFileText = "Cannot write FFT file";
inline constexpr const char* kCannotReadDataText = "Cannot read data file";
inline constexpr const char* kFFTCancelledText = "FFT cancelled; the FFT file is unchanged";
inline constexpr const char* kAutoScoreCancelledText = "Auto Scoring cancelled; the Score file is unchanged";
inline constexpr const char* kNoFFTChannelText = "No channel is set to \"Apply FFT\"";

// Progress texts: the hour (from 1) follows.
inline constexpr const char* kFFTProgressText = "Please wait. Performing FFT on data from hour ";
inline constexpr const char* kAutoScoreProgressText = "Please wait. Auto Scoring: working on hour ";

inline std::string FFTProgressText(std::int64_t hour) { return kFFTProgressText + std::to_string(hour); }
inline std::string AutoScoreProgressText(std::int64_t hour) { return kAutoScoreProgressText + std::to_string(hour); }

// A recording that could not be read as far as its length says.
inline std::string ReadFailureText(const TBinaryFile& data) {
    return FileMessage(kCannotReadDataText, data.Path(),
                       data.Failed() && !data.Error().empty() ? data.Error() : "the file ends early");
}

// A spectral file that cannot be used with the open recording.
inline std::string FFTFileMismatchText(const std::string& why) {
    return "The FFT file does not fit this recording (" + why + "). Run Auto FFT again.";
}
inline std::string DamagedFFTFileText(const std::string& path, const std::string& why) {
    return "Damaged FFT file " + path + ": " + why + ".";
}

// A channel left out of the spectra.
inline std::string WindowTooLongText(std::int32_t channel, const std::string& name, std::int64_t samples,
                                     std::int32_t window) {
    return "Channel " + std::to_string(channel + 1) + " (" + name + "): an epoch holds " + std::to_string(samples) +
           " samples, fewer than one FFT window of " + std::to_string(window) + "; it gets no spectra.";
}
inline std::string BadWindowSizeText(std::int32_t channel, const std::string& name, std::int32_t window) {
    return "Channel " + std::to_string(channel + 1) + " (" + name + "): FFT window size " + std::to_string(window) +
           " is not a power of 2 from 2 to 1024; it gets no spectra.";
}

// Asked before the epoch length of a score file that holds states changes.
inline std::string EpochLengthQuestionText(std::uint32_t stored, std::uint32_t chosen) {
    return "The Score file holds states of " + std::to_string(stored) + "-second epochs. Changing the epoch length to " +
           std::to_string(chosen) + " seconds rewrites it in " + std::to_string(chosen) +
           "-second epochs over the recording: each new epoch takes the state stored where it begins. Change it?";
}

// Asked before an automatic run replaces epochs scored by hand.
inline std::string HandScoredQuestionText(std::int64_t epochs) {
    return "The range holds " + std::to_string(epochs) + (epochs == 1 ? " epoch" : " epochs") +
           " scored by hand. Automatic scoring replaces " + (epochs == 1 ? "it" : "them") + ". Score automatically?";
}

// A recording too short for one epoch: nothing is computed or scored.
inline std::string NoWholeEpochText(const std::string& recording, std::int64_t epochSeconds) {
    return "The recording " + (recording.empty() ? std::string() : recording + " ") + "holds no whole epoch of " +
           std::to_string(epochSeconds) + " seconds: nothing is computed and no file is changed.";
}

// The command line's answer to a question it may not answer alone.
inline std::string NotAnsweredText(const std::string& question) {
    return question + " Not answered: run again with --yes to answer OK.";
}

// Automatic scoring notices.
inline std::string NoChannelOfTypeText(const std::string& typeName) {
    return "No " + typeName + " channel in this recording: no epoch was classified.";
}
inline std::string FloatChannelSkippedText(std::int32_t channel, const std::string& name) {
    return "Channel " + std::to_string(channel + 1) + " (" + name +
           ") holds 32-bit float samples; automatic scoring reads 16-bit channels only and leaves it out.";
}

}  // namespace korvalin
