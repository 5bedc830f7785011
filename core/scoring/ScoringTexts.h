// The texts the Score window shows: messages, captions and dialog settings.
#pragma once

namespace korvalin {

inline constexpr const char* kCreatingScoreFileText = "Creating a new Score file";
inline constexpr const char* kCannotOpenScoreFileText = "Cannot open Score file";
inline constexpr const char* kCannotSaveScoreFileText = "Cannot save Score file";
inline constexpr const char* kCannotOpenDataFileText = "Cannot open data file";
inline constexpr const char* kCannotOpenVmkFileText = "Cannot open VMK file";
inline constexpr const char* kStartAfterEndText = "Start time is greater than recording length!";
// A range that starts past the recording's end: the text above and this
// one, with the recording's length.
inline constexpr const char* kRecordingLengthIsText = " The recording is ";
inline constexpr const char* kRecordingLengthEndText = " long.";
// A range that ends past the recording's end is cut there after this
// question (OK cuts, Cancel starts nothing), followed by the length.
inline constexpr const char* kEndPastRecordingText =
    "End time is greater than recording length! Scoring ends with the recording, at ";
inline constexpr const char* kRangeTooLongText = "The scoring range is longer than a Score file can hold.";
inline constexpr const char* kScoreFinishedText = "Congratulations! Score has finished!";
inline constexpr const char* kSummaryCopiedText = "Summary data have been copied to the clipboard";

// Window caption: this prefix and the recording's path, and the note while
// a save has failed and scores are not in the file.
inline constexpr const char* kScoreCaptionPrefix = "Score -- ";
inline constexpr const char* kScoresNotSavedCaption = " (scores not saved)";
// Asked after the save's own message when a recording with unsaved scores
// is closed or replaced and the save fails (OK leaves them, Cancel keeps
// the recording open).
inline constexpr const char* kLeaveUnsavedText =
    "The scores changed since the last save are not in the Score file. Close the recording without them?";
// The recording open dialog (names are case-sensitive here: recordings
// are written with ".ODF").
inline constexpr const char* kRecordingDefaultExtension = "*.odf";
inline constexpr const char* kRecordingFilter = "Config file (*.odf *.ODF)|*.odf;*.ODF";
// The summary save dialog (the summary is written as an .xlsx workbook).
inline constexpr const char* kSummaryDefaultExtension = "*.xlsx";
inline constexpr const char* kSummaryFilter = "Microsoft Excel File (*.xlsx)|*.xlsx";

// Time button captions.
inline constexpr const char* kElapsedCaption = "Elapse";
inline constexpr const char* kRealCaption = "Real";

}  // namespace korvalin
