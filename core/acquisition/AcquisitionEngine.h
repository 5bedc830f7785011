// The acquisition engine: starts the board's continuous background scan,
// takes every new whole second out of the ring buffer on a 100 ms tick,
// distributes it to every subject's channels, runs the online spectra and the
// per-second control, writes one block per save segment to each recording
// subject's original-data file, and stops the scan. One thread: the owner
// calls Tick() from its timer; the engine never blocks, never asks the user
// anything during a tick, and allocates nothing per tick.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/Clock.h"
#include "common/Prompt.h"
#include "common/Result.h"
#include "acquisition/BoardDriver.h"
#include "acquisition/RunTexts.h"
#include "recording/FileConfig.h"
#include "signal/OnlineSpectrum.h"
#include "recording/RecordingConfig.h"
#include "recording/StimulationData.h"

namespace korvalin {

enum class TTimingMode { Synchronized, Cascade, NoTiming, Instant };

// Where a subject stands in a recording.
enum class TSubjectPhase {
    Waiting,    // not started yet (scheduled, or waiting for its "On")
    Recording,  // recording seconds and writing blocks
    Stopping,   // stopped; its files close after three more seconds
    Finished,   // files closed
};

// What the Record window decides for one run.
struct TAcquisitionSettings {
    TTimingMode Timing = TTimingMode::Synchronized;
    std::string Folder;                 // destination folder; empty: the current folder
    bool StimulationOn = false;         // digital-output stimulation chosen in the protocol
    std::int32_t HistoryBlockMinutes = 60;  // the protocol's history block size
    std::int32_t TickMs = 100;          // the acquisition timer's interval
    bool ShowSEF = false;               // the SEF line is computed (live display)
    // The caller's own files beside each recording (suffixes such as
    // ".truth.txt"): an earlier recording's are moved aside with its other files.
    std::vector<std::string> OwnSuffixes;
    // And the caller's own files of the whole run (whole paths), likewise.
    std::vector<std::string> OwnFiles;
};

// The online control of the deprivation and stimulation protocol, called by
// the engine at its fixed points. The engine itself keeps each subject's
// clock, day, block, history and phase.
class IOnlineControl {
public:
    virtual ~IOnlineControl() = default;
    virtual void InitOnlineControl() {}
    virtual void StepMotors() {}
    // Online scoring of the subject's new second, before its clock advances.
    virtual void ScoreSubject(int /*subject*/) {}
    // Rotation and stimulation decisions of a recording second.
    virtual void StepSubjectControl(int /*subject*/) {}
    virtual void ShowSubjectStatus(int /*subject*/) {}
    virtual void StopAllMotors() {}
};

// What the engine tells its owner without asking anything.
class IAcquisitionListener {
public:
    virtual ~IAcquisitionListener() = default;
    // Once per tick that processed any second: redraw the live display once.
    virtual void SecondsProcessed(int /*count*/) {}
    // A notice for the user: overruns, stopped scans, failed writes,
    // "Recording has finished.". Shown without blocking the tick.
    virtual void Notice(const std::string& /*title*/, const std::string& /*text*/) {}
    virtual void SubjectChanged(int /*subject*/) {}
    // Every subject has finished: the scan stopped by itself and the engine is idle.
    virtual void RecordingEnded() {}
};

enum class TEngineState { Idle, Recording, Calibrating };

// The questions of a running recording.
inline constexpr const char* kTurnOffQuestion = "Recording has not finished. Turn Off?";
inline constexpr const char* kQuitQuestion = "Recording has not finished. Quit?";
inline constexpr const char* kOverwriteTimingQuestion = "Over write recording timing?";
inline constexpr const char* kFinishedNotice = "Recording has finished.";

class TAcquisitionEngine {
public:
    TAcquisitionEngine(TRecordingConfig& config, std::vector<TFileConfig>& subjects, TBoardDriver& board,
                       IClock& clock, IPrompt& prompt);
    ~TAcquisitionEngine();

    void SetOnlineControl(IOnlineControl* control) { Control = control; }
    void SetListener(IAcquisitionListener* listener) { Listener = listener; }

    // "Run": checks the set-up, starts the scan and opens every subject's files.
    // Fails (back to idle, nothing created) with the reason when the set-up is
    // unusable, the user declines to overwrite, or the board refuses.
    TResult StartRecording(const TAcquisitionSettings& settings);
    // "Cal": a calibration scan at `calibrationRate` samples per second per channel.
    TResult StartCalibration(std::int32_t calibrationRate);
    // One timer tick (100 ms): the recording or calibration step.
    void Tick();
    // "Stop": asks "Recording has not finished. Turn Off?" while recording;
    // true when the scan was stopped.
    bool Stop();
    // Closing the Record window: true when it may close.
    bool RequestClose();

    // The live display's per-subject buttons.
    void StartSubject(int subject);
    void CloseSubjectFiles(int subject);
    void DeactivateSubjects();
    // The live panel's "Stim" button: switches the subject's output bit and
    // logs the change in its event file, while a recording with stimulation
    // runs and the subject records into an open event file; asking for the
    // state the output has changes nothing. Refused (nothing written) with
    // StimulationRefusal's reason, or with where and why the board refused
    // the write.
    TResult ToggleStimulation(int subject, bool on);
    // Why the subject's "Stim" button cannot switch its output now (a
    // subject without an output line, not recording, its event file not
    // open, its output failed); "" when it can.
    std::string StimulationRefusal(int subject) const;
    // Sets the subject's output line and logs the switch in its event file
    // (when open) and its header counts. A write the board refuses changes
    // nothing of the log or the counts: false, and OutputFault says why.
    bool SwitchOutput(int subject, std::uint8_t state);
    // Where and why a write to the subject's output line failed in this run
    // (the first failure; "" when none).
    const std::string& OutputFault(int subject) const;

    // Reads the board's name (when the subject list is built).
    std::string ReadBoardName();

    TEngineState State() const { return EngineState; }
    bool Recording() const { return EngineState == TEngineState::Recording; }
    bool Calibrating() const { return EngineState == TEngineState::Calibrating; }
    TSubjectPhase Phase(int subject) const { return Phases.at(static_cast<std::size_t>(subject)); }
    const TAcquisitionSettings& Settings() const { return RunSettings; }

    // Scan bookkeeping, for the live display and tests.
    std::int32_t ScanRate() const { return Rate; }
    std::int32_t BufferSeconds() const { return BufferSecs; }
    std::int64_t BufferPoints() const { return BufferPts; }
    std::int32_t NextSecond() const { return NextRingSecond; }
    std::int32_t BufferHalf() const { return SaveSeg > 0 ? NextRingSecond / SaveSeg : 0; }
    std::int32_t SecondInHalf() const { return SaveSeg > 0 ? NextRingSecond % SaveSeg : 0; }
    std::int64_t SecondsProcessedTotal() const { return ProcessedTotal; }
    std::int64_t SecondsLost() const { return LostTotal; }
    bool ScheduleStarted() const { return ScheduleStartedFlag; }
    // True when a subject records (its blocks are being written).
    bool AnySubjectRecording() const;
    // The subject was stopped by a failure (a data file that could not be
    // written, or a board that stopped scanning).
    bool StoppedByFailure(int subject) const;
    // The subject's status line: name, whether it waits, records or has
    // finished, and the time it has recorded. After a recording that ended by
    // itself the lines keep telling how each subject ended, until the set-up
    // changes (ForgetEndedRecording) or a scan starts.
    std::string StatusLine(int subject) const;
    bool EndedByItself() const { return EndedFlag; }
    // The set-up changed: the lines no longer tell of the last run (how it
    // ended, the time each subject recorded).
    void ForgetEndedRecording();
    bool FinishedShown() const { return FinishedShownFlag; }
    std::int32_t ScanError() const { return LastError; }
    std::int32_t CalibrationRate() const { return CalRate; }

    // The SEF line of a subject's live panel (while the SEF display is on).
    // (empty before a recording or for an unknown subject).
    const std::string& SEFLabel(int subject) const;
    void SetShowSEF(bool show) { RunSettings.ShowSEF = show; }
    // The Record window's test choice: every subject's online state is forced
    // to it each second (1 wake, 2 NREM, 3 REM; 0 none).
    void SetForcedOnlineState(std::int32_t state) { ForcedState = state; }
    std::int32_t ForcedOnlineState() const { return ForcedState; }

    // The per-subject event logs (one per subject).
    std::vector<TStimulationData>& Stimulation() { return StimData; }
    // A write to the subject's event file failed: told once per subject and
    // run, together with the other failures of the same step.
    void EventWriteFailed(int subject);
    // The ".ODF" path of a subject for this run.
    std::string DataPath(int subject) const;

private:
    TResult CheckSetUp() const;
    TResult ConfirmPastStarts();
    TResult ConfirmOverwrite();
    // The scheduled start of a subject as a date-time, from its start date and time.
    static double ScheduledStart(const TFileInfor& info);
    bool WaitsForScheduledStart(std::size_t subject) const;
    TResult StartScan();
    TResult PrepareRecording();
    void PrepareCalibration();
    // Opens every subject's files; fails when no subject can record.
    TResult OpenRecordingFiles();
    void ActivateSubjects();
    void StopBoard();
    void ClearSubjectOutputs();
    void CheckScheduledStart();
    void BeginSubject(int subject);
    // New whole seconds since the last tick (0 when none); detects overruns.
    int PollNewSeconds();
    void ProcessSecond();
    void ProcessCalibrationSecond();
    void ExtractChannel(const TADChannelConfig& channel, std::int32_t rate, std::uint16_t* raw) const;
    void StepSubjectClock(int subject);
    void WriteSegment(int subject);
    void CheckFinished();
    // Every subject has closed its files, or never had a data file to record into.
    bool EverySubjectFinished() const;
    // The end of a recording: motors off, every subject's files closed, the schedule kept.
    void CloseRecording();
    void RestorePlannedStarts();
    void AdvanceMillisecondCounters();
    // The board stopped scanning: says why and stops every recording,
    // keeping each block written before.
    void StopForBoard();
    // The subject's output switched off with its recording, and its event
    // file ending where its data end (`dataEnd` seconds): events past the
    // last whole block are cut, and an output on at that point is logged
    // off there.
    void EndEventLog(int subject, std::int32_t dataEnd);

    // What a step (a tick, "Stop", a panel's button) found to tell is told
    // once it ends, in one message per kind, not one box per subject.
    class TNoticeBatch {
    public:
        explicit TNoticeBatch(TAcquisitionEngine& engine) : Engine(engine) { ++Engine.BatchDepth; }
        ~TNoticeBatch() { Engine.EndNoticeBatch(); }
        TNoticeBatch(const TNoticeBatch&) = delete;
        TNoticeBatch& operator=(const TNoticeBatch&) = delete;
    private:
        TAcquisitionEngine& Engine;
    };
    void EndNoticeBatch();

    TRecordingConfig& Config;
    std::vector<TFileConfig>& Subjects;
    TBoardDriver& Board;
    IClock& Clock;
    IPrompt& Prompt;
    IOnlineControl* Control = nullptr;
    IAcquisitionListener* Listener = nullptr;

    TAcquisitionSettings RunSettings;
    TEngineState EngineState = TEngineState::Idle;
    std::vector<TSubjectPhase> Phases;
    std::vector<std::uint8_t> WriteFailed;  // why a subject was stopped: 1 its file, kStoppedByBoard the board
    static constexpr std::uint8_t kStoppedByBoard = 2;
    std::vector<double> Schedule;       // each subject's scheduled start, taken at Run
    std::vector<std::array<double, 2>> PlannedStart;  // StartDate and StartTime as set up
    std::vector<TStimulationData> StimData;
    std::vector<std::string> OutputFaults;  // per subject, see OutputFault

    int BoardNum = 0;
    std::int32_t LastError = kBoardNoError;
    std::int32_t Rate = 0;          // scans per second (= frequency base)
    std::int32_t SaveSeg = 0;       // seconds per half of the ring
    std::int32_t BufferSecs = 0;
    std::int64_t BufferPts = 0;
    std::int64_t PointsPerSecond = 0;
    std::uint16_t* ScanBuffer = nullptr;
    std::int32_t NextRingSecond = 0;  // ring second of the next unprocessed second
    std::int64_t ProcessedTotal = 0;  // seconds processed since the scan started
    std::int64_t LostTotal = 0;       // seconds overwritten before they were processed
    bool ScanStoppedReported = false;
    bool BoardStopped = false;        // the scan stopped; not yet acted on
    bool ScheduleStartedFlag = false;
    bool FinishedShownFlag = false;
    bool EndedFlag = false;           // the last recording ended when every subject had finished
    double RunDateTime = 0;           // when Run was pressed
    std::int64_t LastTickMs = 0;
    std::int32_t CalRate = 0;
    std::int32_t ForcedState = 0;
    int BatchDepth = 0;
    std::vector<TDataWriteFailure> DataFailures;  // of the step under way
    std::vector<std::string> OtherFailures;       // likewise (event files, start stamps)
    std::vector<TUnsavedTail> UnsavedTails;       // likewise: unfinished segments not saved
    std::vector<std::uint8_t> EventFailureTold;   // per subject, this run
    TOnlineSpectrum Online;              // one transform for every channel's online spectrum
    std::vector<std::string> SEFLabels;  // per subject
};

}  // namespace korvalin
