// The score and SEF lists: the states of a score file (".slp" or the older
// ".SCR") in day columns of 8,640 epochs, the spectral edge frequencies of
// a spectrum file (".PDD" or ".FFT") epoch by epoch with the states of its
// score file beside them, the list text, and a time range of a ".slp" cut
// into a new score file or appended to another one.
//
// Every operation either succeeds or leaves the list as it was; messages
// start with the window's own text and name the file and the reason.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/OutputGuard.h"
#include "common/Result.h"
#include "scoring/ScoreFile.h"
#include "summaries/ListText.h"
#include "summaries/OldScoreFile.h"

namespace korvalin {

struct TSpectraOutcome;

inline constexpr const char* kCannotOpenScoreFileText = "Cannot open score file";
inline constexpr const char* kCannotOpenFFTFileText = "Cannot open FFT file";
inline constexpr const char* kCannotOpenPartnerScoreText = "Cannot open Score file";
inline constexpr const char* kCannotOpenListFileText = "Cannot open score list file";
inline constexpr const char* kCannotOpenNewScoreFileText = "Cannot open new score file";
// "Append" adds to a score file that exists: its dialog's caption, and what
// a failure says (nothing new is made).
inline constexpr const char* kAppendScoreTitle = "Append to Score File";
inline constexpr const char* kCannotAppendScoreFileText = "Cannot append to score file";

inline constexpr std::int32_t kDayRows = 8640;  // epochs per day column

class TScoreList {
public:
    // One epoch of the SEF list.
    struct TSEF {
        float SEF50 = 0, SEF75 = 0, SEF90 = 0, SEF95 = 0;
    };
    enum class TSource { None, Score, OldScore, Spectrum };

    // "Manual Score" (false) or "Auto Score" (true).
    bool AutoScore = false;
    // Temperature limits of "Correct" (.SCR lists).
    double LowTemperature = 34.0;
    double HighTemperature = 37.0;

    // Lists a ".slp" or ".SCR" (by the last suffix, any case). A ".slp" of
    // 520 bytes or less opens and lists nothing.
    TResult OpenScoreFile(const std::string& path);
    // Lists the SEFs of a ".PDD" or ".FFT" and the states of the score file
    // beside it (".slp" / ".SCR", found whatever its case). When that score
    // file is missing or bad the SEF list stands and `notice` tells why.
    TResult OpenSEFFile(const std::string& path, std::string& notice);
    // The SEF list an "Auto FFT" run of a Score window fills: one row per
    // epoch computed, with the edges of the last channel computed, the
    // "State" column empty. A run that did not complete lists nothing.
    void ShowComputedSEF(const TSpectraOutcome& run);
    // Lists the open file again (after the manual/auto choice changed);
    // with `correcting` a .SCR list gets its temperature check column.
    void Relist(bool correcting = false);

    const TTextGrid& Grid() const { return Table; }
    TSource Source() const { return Kind; }
    // The text "Save As" writes: every row of the list and every used column.
    std::string ListText() const { return ListCommaText(Table); }
    TResult SaveList(const std::string& path);

    // Extract and Append work on the epochs of the ".slp" listed now only.
    bool CanExtract() const { return Kind == TSource::Score && HasScores; }
    // Writes the header as read and the epochs [start, end) of the range in
    // seconds into a new score file `path` (".SLP" added unless the name
    // ends in ".slp" in any case). Never writes over a listed file.
    TResult ExtractScores(const std::string& path, std::int64_t startSeconds, std::int64_t endSeconds);
    // Appends the epochs of the range to an existing score file of the same
    // epoch length; a failed append leaves the target as it was. A missing
    // target is created as Extract creates one; a listed file is refused.
    TResult AppendScores(const std::string& path, std::int64_t startSeconds, std::int64_t endSeconds);
    // The question "Append" asks before it adds to the score file `path`
    // that exists: which epochs of the listed file go to the end of which
    // file, and, when `path` is the score of a recording beside it that the
    // longer score would no longer fit, that every reader would then refuse
    // it. Empty when there is nothing to ask: `path` does not exist (Append
    // creates it as Extract does) or the append refuses it anyway.
    std::string AppendQuestion(const std::string& path, std::int64_t startSeconds, std::int64_t endSeconds) const;
    // The files the list was made from (and every file read with them,
    // such as the recording a score was checked against): no output may
    // be one of them.
    TOutputGuard Inputs() const;
    // Where the last Extract or Append wrote.
    const std::string& ExtractPath() const { return Extracted; }

    static std::int64_t ToSeconds(std::int64_t days, std::int64_t hours, std::int64_t minutes, std::int64_t seconds) {
        return days * 86400 + hours * 3600 + minutes * 60 + seconds;
    }

    // Window state as the window shows it.
    std::string Caption() const { return WindowCaption; }
    const std::string& ScorePath() const { return ScoreName; }
    const std::string& SpectrumPath() const { return SpectrumName; }
    const std::string& ListPath() const { return ListName; }
    const TFileHeader& Header() const { return ScoreHeader; }
    std::int32_t RecordCount() const { return Records; }
    std::int32_t RecordSeconds() const { return EpochSeconds; }
    std::int64_t TotalSeconds() const { return static_cast<std::int64_t>(Records) * EpochSeconds; }
    const std::vector<TScoreSegment>& Segments() const { return ScoreEpochs; }
    const std::vector<TSCR>& SCRRecords() const { return OldRecords; }
    const std::vector<TSEF>& SEFList() const { return SEFs; }

private:
    // The score data of one file, read but not yet taken over.
    struct TScoreData {
        TFileHeader Header;
        std::vector<TScoreSegment> Epochs;
        std::vector<TSCR> Old;
        bool IsOld = false;
        bool Misfit = false;  // refused: made from another recording than the one beside it
        std::int32_t Count = 0;
        std::int32_t Seconds = 10;
    };
    static TResult ReadScoreData(const std::string& path, TScoreData& data);
    void TakeScores(TScoreData&& data);
    void ShowScoreList(bool correcting);
    void ShowSEFList();
    TResult CheckRange(std::int64_t startSeconds, std::int64_t endSeconds, std::int64_t& first,
                       std::int64_t& end) const;
    // An append target that can take the listed epochs: a score file
    // (".slp") that is not a listed file and, when it exists, holds a
    // header of the same epoch length; `length` its bytes, -1 when missing.
    TResult CheckAppendTarget(const std::string& path, std::int64_t& length) const;
    // Refused, beginning with `words`, when `path` is one of the files the
    // list read, or the score file of a recording open in a Score window or
    // command (the one writer of its scores).
    TResult CheckOutput(const std::string& path, const char* words) const;
    // The header as read and epochs [first, end) as a new score file.
    TResult WriteScores(const std::string& path, std::int64_t first, std::int64_t end);
    std::uint8_t StateOf(const TScoreSegment& s) const {
        return FoldState(AutoScore ? s.AutoState() : s.State());
    }

    TSource Kind = TSource::None;
    TTextGrid Table{kDayRows + 1, 9};
    std::string ScoreName, SpectrumName, ListName, Extracted, WindowCaption = "Score/SEF List";
    TFileHeader ScoreHeader;
    std::vector<TScoreSegment> ScoreEpochs;
    std::vector<TSCR> OldRecords;
    bool HasScores = false;    // ScoreEpochs / OldRecords hold the partner or listed scores
    bool OldScores = false;
    std::int32_t Records = 0;
    std::int32_t EpochSeconds = 10;
    // SEF list
    std::vector<TSEF> SEFs;
    std::int32_t SEFEpochSeconds = 10;
    bool SEFFromPDD = false;
    // Every file the open list's readers opened.
    TOutputGuard FilesRead;
};

}  // namespace korvalin
