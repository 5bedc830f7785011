// One Score window's recording and scoring, without the window: the
// recording reader with its channel records and three-page buffers, the
// score file with its epoch states, the event log, the video files, the
// scoring range and current epoch, the scoring keys, the hourly summary
// and the time texts. The window forwards its key presses and track-bar
// moves here, draws from the page buffers and the score, and redraws when
// an observer call tells it what changed.
//
// Scores are never lost: the score file is saved at every page start the
// keys reach, at the end of the range, before another recording or range
// replaces the current one and when the session closes (a save writes the
// epochs changed here and keeps every other epoch the file holds; the
// file is never shortened). A save that fails leaves the file as it was
// and the scores unsaved: the caption says so, and the next chance saves
// again.
//
// A session has its recording's score and spectra to itself: it holds the
// recording's lock (TRecordingLock) for as long as it has it open, so no
// other session, in this process or another, and no command writes them
// meanwhile.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/BinaryFile.h"
#include "common/Prompt.h"
#include "common/Result.h"
#include "recording/FileConfig.h"
#include "recording/RecordingConfig.h"
#include "recording/StimulationData.h"
#include "recording/CompanionFiles.h"
#include "scoring/HourlySummary.h"
#include "scoring/PageData.h"
#include "recording/RecordingLock.h"
#include "scoring/ScoreFile.h"
#include "scoring/ScoreKeys.h"

namespace korvalin {

class TScoringSession;
class TSessionRegistry;

// The channel list's display buttons: zoom in (x 1.1), zoom out (x 0.9),
// "++ Ch" (x 2), "-- Ch" (x 0.5) on an analog channel's gain; up (+2) and
// down (-2) pixels on the band's offset.
enum class TTraceAdjust { ZoomIn, ZoomOut, Double, Halve, Up, Down };

// What a window learns from its session. Every call comes after the
// session's state is consistent.
class IScoringObserver {
public:
    virtual ~IScoringObserver() = default;
    // A recording and its companions are open (caption, score configuration).
    virtual void RecordingOpened(TScoringSession& /*session*/) {}
    // Scoring started: range read, buffers sized, channel list rebuilt,
    // first page loaded (track bars, channel buttons, full redraw).
    virtual void ScoringStarted(TScoringSession& /*session*/) {}
    // The page buffers were refilled (lay out, redraw overview and traces).
    virtual void PageLoaded(TScoringSession& /*session*/) {}
    // The states of epochs [first, end) changed (redraw their cells).
    virtual void EpochsChanged(TScoringSession& /*session*/, std::int64_t /*first*/, std::int64_t /*end*/) {}
    // The current epoch moved from `previous` (cursor cell, traces,
    // epoch labels, track bars, time text, detail view).
    virtual void CurrentSegmentChanged(TScoringSession& /*session*/, std::int64_t /*previous*/) {}
    // The hourly summary was recounted.
    virtual void SummaryChanged(TScoringSession& /*session*/) {}
    virtual void ScoreSaved(TScoringSession& /*session*/) {}
    // A save failed (and was reported): the scores stay unsaved.
    virtual void ScoreNotSaved(TScoringSession& /*session*/) {}
    // The last epoch of the range was scored (after the message).
    virtual void ScoringFinished(TScoringSession& /*session*/) {}
    // The session saves and closes its files now.
    virtual void SessionClosing(TScoringSession& /*session*/) {}
};

class TScoringSession {
public:
    static constexpr std::int32_t kJumpSegments = 12;

    // `prompt` must outlive the session. With a registry the session is
    // registered as the newest one until it closes.
    TScoringSession(IPrompt& prompt, std::int32_t screenWidth, TSessionRegistry* registry = nullptr);
    ~TScoringSession();
    TScoringSession(const TScoringSession&) = delete;
    TScoringSession& operator=(const TScoringSession&) = delete;

    // ------------------------------------------------------------ files

    // Opens a recording with its score file (created when missing), event
    // log and video marker. A recording that cannot be opened, or whose
    // lock another session or command holds, is reported ("Error message")
    // and changes nothing. Otherwise an open recording is saved and closed
    // first (LeaveRecording), then replaced, and its lock released.
    TResult OpenRecording(const std::string& path);
    // `path` is the recording open here (by any of its names).
    bool HoldsRecording(const std::string& path) const { return RecordingOpen && Lock.Holds(path); }
    // Saves unsaved scores before the recording is left; when that fails,
    // asks whether to leave them unsaved (the save's message and
    // UnsavedScoresQuestion): false on Cancel, and the recording stays.
    bool LeaveRecording();
    // Scores changed here that are not in the score file yet.
    bool ScoresUnsaved() const { return Dirty; }
    // Gives up the unsaved scores: nothing more is saved of them (a run
    // refused after a failed save).
    void ForgetUnsavedScores() { Dirty = false; SaveFailed = false; }
    // Saves unsaved scores, closes every file and leaves the registry.
    // Called when the window closes; the session keeps nothing open and
    // opens nothing afterwards (the destructor closes too).
    void Close();

    bool HasRecording() const { return RecordingOpen; }
    // A writable score file is open: the keys may score.
    bool CanScore() const { return ScoreFile.IsOpen(); }
    const TCompanionFiles& Companions() const { return Files; }
    const std::string& RecordingPath() const { return Files.RecordingPath(); }
    // Why the open score file does not fit the recording (epochs past its
    // end, told at the open); empty when it fits.
    std::string ScoreMisfit() const;
    const std::string& BasePath() const { return Files.BasePath(); }
    // "Score -- " + the recording's path, + " (scores not saved)" after a
    // save failed until one succeeds.
    std::string Caption() const;
    // Recorded seconds (days, hours, minutes, seconds of the header): the
    // default end of the scoring range.
    std::int64_t RecordingSeconds() const;
    // Saves the score file (header and the scored extent) now; a failure
    // is reported once per save and leaves the scores unsaved.
    TResult SaveScoreFile();
    // A new epoch length (asked about by the caller): the score, with what
    // was scored since the last save, is rewritten at `seconds` over
    // exactly the recording's whole epochs (each new epoch takes the state
    // stored where it begins); the range keeps its times and scoring
    // restarts in the new epochs. A failed rewrite is reported ("Error
    // message") and changes nothing.
    TResult ChangeEpochLength(std::uint32_t seconds);
    // Whole epochs of the recording at the current epoch length: no range
    // and no save reaches past them.
    std::int64_t RecordingEpochs() const;
    // days " Day " hours " H " minutes " M " seconds " S" of a length.
    static std::string LengthText(std::int64_t seconds);

    // The open recording's records and buffers (the review windows read
    // them directly; the page buffers are TFileConfig's History16 or
    // History of each analog channel and History of each digital output).
    TRecordingConfig RecordingConfig;
    TFileConfig FileConfig;
    // The score file: Header (RecordCount, RecordSeconds, ...) and Score.
    TScoreFile ScoreFile;
    TStimulationData Events;
    bool EventsLoaded = false;
    THourlySummary Summary;
    // An automatic analysis was started: every later summary makes the
    // next save write the whole range.
    bool AutoRun = false;
    // The fractal values of the epochs (one per epoch of the score, sized
    // by "Auto Fractal").
    std::vector<double> FractalValues;
    // "Auto Fractal": one fractal value per epoch of the score, all 0.
    void PrepareFractalValues() { FractalValues.assign(static_cast<std::size_t>(std::max<std::int64_t>(RecordCount(), 0)), 0.0); }
    std::int32_t AutoChannelType = 1;

    // ------------------------------------------------------------ range

    // Seconds of a day, hour, minute, second position of the range edits.
    static std::int64_t RangeSeconds(std::int64_t days, std::int64_t hours, std::int64_t minutes, std::int64_t seconds) {
        return days * 86400 + hours * 3600 + minutes * 60 + seconds;
    }
    // Reads the range [startSecond, endSecond) in epochs, cut to the
    // recording's whole epochs, and puts the current epoch at its start.
    void ReadScoreTimeRange(std::int64_t startSecond, std::int64_t endSecond);
    // The "Manual Score" start: refuses a start at or after the end with
    // "Start time is greater than recording length!" (with the recording's
    // length when the start lies past it; nothing changes); a range that
    // ends past the recording is cut at its end after a question (Cancel
    // starts nothing); saves unsaved scores, reads the range, sizes the
    // page buffers and the summary, rebuilds the channel list and loads the
    // first page. Refused without a message when no score file is open
    // (the open said so).
    TResult StartScoring(std::int64_t startSecond, std::int64_t endSecond);
    bool ScoringActive() const { return Started; }

    std::int32_t PageSegments() const { return Segments; }
    std::int64_t PageSeconds() const { return PageBuffers.PageSeconds(); }
    std::uint32_t RecordSeconds() const { return ScoreFile.Header.RecordSeconds; }
    std::int32_t JumpSegments() const { return kJumpSegments; }
    std::int64_t StartSegment() const { return Start; }
    std::int64_t EndSegment() const { return End; }
    std::int64_t CurrentSegment() const { return Current; }
    std::int64_t ScoredExtent() const { return Extent; }
    std::int64_t RecordCount() const { return ScoreFile.Header.RecordCount; }
    // The byte of an epoch; unscored for epochs the score does not hold.
    TScoreSegment EpochScore(std::int64_t epoch) const {
        return epoch >= 0 && epoch < static_cast<std::int64_t>(ScoreFile.Score.size()) ? ScoreFile.Score[epoch]
                                                                                        : TScoreSegment{};
    }
    std::int32_t PagePosition() const { return static_cast<std::int32_t>(Current % Segments); }
    std::int32_t CurrentPage() const { return static_cast<std::int32_t>(Current / Segments); }
    // The page the view shows: the current epoch's, or once scoring has
    // reached the end of the range, the range's last page (never the empty
    // page after a range that ends with a whole page).
    std::int32_t ShownPage() const {
        return Current >= End && End > 0 ? static_cast<std::int32_t>((End - 1) / Segments) : CurrentPage();
    }
    // Pages of the range (the page track bar runs 0 .. PageCount() - 1).
    std::int32_t PageCount() const;

    // ------------------------------------------------------------ moves

    // A key press (Qt key code and modifiers). Returns the plan carried
    // out; Acts is false when the key did nothing.
    TKeyPlan KeyDown(int key, int modifiers);
    // Epoch track bar: the epoch at `position` of the current page.
    void SelectEpochInPage(std::int32_t position);
    // Page track bar: forward lands on the page's first epoch, back on its
    // last; unsaved scores are saved and the page is loaded. Every move to
    // another page (keys, track bars, review windows) saves them.
    void SelectPage(std::int32_t page);
    // Moves the current epoch (review windows) and loads its page when it
    // is not the loaded one. False before scoring started.
    bool GoToSegment(std::int64_t epoch);
    // Reloads the pages around the current epoch (after an operation list
    // or derived channel changed).
    bool LoadPageData();
    // Derived channels were added or deleted: the channel list is rebuilt,
    // the pages reloaded and the windows told as at a scoring start.
    bool ChannelSetChanged();
    // Recounts the hourly summary over the range.
    void ShowHourlySummary();
    // Scores of epochs [first, end) were changed outside the keys (the
    // automatic scorer, a review window): the scored extent grows to
    // cover them, the next save or the close writes them, and the windows
    // redraw them.
    void ScoresChanged(std::int64_t first, std::int64_t end);

    // ------------------------------------------------------ page buffers

    const TPageData& Pages() const { return PageBuffers; }
    // The buffer slot of an epoch (-1 when not loaded).
    std::int32_t SlotOf(std::int64_t epoch) const { return PageBuffers.SlotOf(epoch); }
    // `epochs` epochs of samples from `slot` on; empty when outside the
    // buffer or of the other sample type.
    std::span<const std::int16_t> Samples16(std::size_t adChannel, std::int32_t slot, std::int32_t epochs = 1) const;
    std::span<const float> SamplesFloat(std::size_t adChannel, std::int32_t slot, std::int32_t epochs = 1) const;
    std::span<const std::uint8_t> OutputStates(std::size_t doChannel, std::int32_t slot, std::int32_t epochs = 1) const;
    bool IsFloatChannel(std::size_t adChannel) const;

    // ------------------------------------------------------ channel list

    // Entries of the channel list: every analog channel (derived ones
    // included), then every digital output.
    const std::vector<TChanConfig>& ChannelList() const { return Channels; }
    // An entry's text: the type name (or, with names, the name) of an
    // analog channel; the name of a digital output.
    std::string ChannelText(std::size_t entry, bool names) const;
    // "Show Ch" / "Hide Ch".
    void SetChannelShown(std::size_t entry, bool shown);
    std::int32_t ShownChannelCount() const;
    // A display button on an entry: gains change analog channels only, the
    // offset buttons move an analog channel's TraceOffset or a digital
    // output's Offset. False when the entry has no such setting.
    bool AdjustTrace(std::size_t entry, TTraceAdjust adjust);
    // The vertical scale of an analog channel's trace and overview: its
    // TraceGain, x 0.01 for RSP and PZA channels.
    float TraceScale(std::size_t adChannel) const;
    // The pixel offset of an entry's band (0 for an unknown entry).
    float EntryOffset(std::size_t entry) const;

    // ------------------------------------------------------------ texts

    // s / 86400 " Day " (s / 3600) mod 24 " Hour " (s / 60) mod 60 " Mim " s mod 60 " Sec".
    static std::string ElapsedTimeText(std::int64_t seconds);
    // The elapsed text of the current epoch's start.
    std::string ElapsedTimeText() const;
    // Recording start plus the current epoch's offset, in days since
    // 1899-12-30 (the window formats it in the user's date format).
    double ClockBase() const;
    // The epoch-number labels: the one-based numbers of the previous,
    // current and next epoch, counted from the start or within the hour.
    std::array<std::int64_t, 3> EpochNumbers(bool withinHour) const;

    // ------------------------------------------------------------ video

    // The recording has video and its marker file opened.
    bool VideoAvailable() const { return MarkerFile.IsOpen(); }
    const std::string& VideoPath() const { return Video; }
    const std::string& MarkerPath() const { return Marker; }
    TBinaryFile& MarkerStream() { return MarkerFile; }

    // ------------------------------------------------------------ others

    // Opens another reader of this recording with this session's derived
    // channels and operation lists, for runs over the whole recording
    // (spectra, automatic scoring) that must not disturb the page.
    TResult OpenOwnReader(TRecordingConfig& config, TFileConfig& reader) const;

    // Observers must be removed before they are destroyed (or outlive the
    // session: its close tells them).
    void AddObserver(IScoringObserver& observer);
    void RemoveObserver(IScoringObserver& observer);

private:
    void CheckScoreFit();
    template <class F>
    void Tell(F f);
    void CloseFiles();
    void ApplyKeyPlan(const TKeyPlan& plan);
    // Saves unsaved scores when the current epoch moved to another page.
    void SaveAtPageChange();
    void MoveTo(std::int64_t epoch);
    void BuildChannelList();
    bool RangeFromSeconds(std::int64_t startSecond, std::int64_t endSecond, std::int64_t& start,
                          std::int64_t& end) const;
    // The epochs a range or a save may reach: the recording's whole epochs.
    std::int64_t EpochLimit() const;

    TResult SaveQuietly();

    IPrompt& Prompt;
    TSessionRegistry* Registry;
    TRecordingLock Lock;
    std::vector<IScoringObserver*> Observers;
    TCompanionFiles Files;
    TPageData PageBuffers;
    std::vector<TChanConfig> Channels;
    TBinaryFile MarkerFile;
    std::string Video, Marker;
    std::int32_t Segments;
    std::int64_t Start = 0;
    std::int64_t End = 86400 / 10;
    std::int64_t Current = 0;
    std::int64_t Extent = 0;
    bool RecordingOpen = false;
    bool Started = false;
    bool Dirty = false;
    bool SaveFailed = false;
    bool Closed = false;
};

// What a command of an older Score window says instead of acting on
// another recording: "`control` works on the newest Score window (its
// caption, or "none is open")."
std::string NewestWindowOnlyText(const std::string& control, const TScoringSession* newest);
// A review window's caption while it shows `shown`: its own caption, then
// " -- " and the path of the recording it shows (its own caption alone
// while it shows none), so that beside several Score windows it says whose
// recording it is.
std::string ReviewCaption(const std::string& caption, const TScoringSession* shown);

// The session of the registry that has the recording at `path` open (by
// any of its names); null when none has.
TScoringSession* SessionHolding(const TSessionRegistry& registry, const std::string& path);

}  // namespace korvalin
