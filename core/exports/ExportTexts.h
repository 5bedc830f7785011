// The messages of the Original Data window and its outputs. The first group
// are the window's own texts; the rest say why an output was refused.
#pragma once

#include <string>

namespace korvalin {

inline constexpr const char* kCannotOpenOriginalData = "Cannot open original data file";
inline constexpr const char* kCannotOpenOdf = "Cannot open ODF File";
inline constexpr const char* kCannotOpenDat = "Cannot open Data File";
inline constexpr const char* kCannotOpenText = "Cannot open Text File";
inline constexpr const char* kCannotOpenEdf = "Cannot open EDF File";
inline constexpr const char* kCannotOpenInput = "Cannot open Input File";
inline constexpr const char* kCannotOpenOutput = "Cannot open Output File";
inline constexpr const char* kEndBeforeStart = "End Time must be greater than Start Time";
inline constexpr const char* kExtractionFinished = "Data Extraction Finished";

inline constexpr const char* kNoWholeBlock = "The range holds no whole data block: nothing was written.";
inline constexpr const char* kNoChannelChecked = "Check at least one channel to extract.";
inline constexpr const char* kRspOneChannel = "The special RSP file takes exactly one channel: check one channel only.";
inline constexpr const char* kRspIntegerOnly = "The special RSP file takes 16-bit channels only.";
inline constexpr const char* kExtractionCancelled = "Data extraction cancelled: the unfinished file was removed.";
// Append: the save dialog's caption, and the question before an existing
// file is added to (nothing in it is replaced).
inline constexpr const char* kAppendTitle = "Append to ODF File";
inline std::string AppendText(const std::string& path) {
    return "The selected range of the checked channels will be added at the end of " + path +
           " (nothing in it is replaced).";
}
inline std::string AppendQuestion(const std::string& path) { return AppendText(path) + " Append?"; }
inline constexpr const char* kAppendCancelled =
    "Data extraction cancelled: the target file was cut back to its former length.";

}  // namespace korvalin
