// The engine's run from start to stop: the set-up checked, the board's scan
// started with its lists and buffer, every subject's records and files
// prepared for a recording or a calibration, and the scan stopped ("Stop",
// closing the Record window, the end of the run). The other concerns live
// beside it: AcquisitionSeconds.cpp (each tick's seconds), AcquisitionFiles.cpp
// (the recording's files), AcquisitionSchedule.cpp (start times and the end),
// AcquisitionSubjects.cpp (per-subject control and status) and
// AcquisitionBoardStop.cpp (a board that stops scanning).
#include "acquisition/AcquisitionEngine.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "common/FolderAccess.h"
#include "common/TemporaryFile.h"
#include "signal/Conversion.h"
#include "recording/SpectrumSettings.h"

namespace korvalin {

namespace {

// Handed to the board's DeclareRevision before each scan starts.
constexpr float kDriverRevision = 5.91f;
// Passed unchanged as the options argument of StartBackgroundScan.
constexpr int kScanOptions = 11;

// Used to compare file names without case, so "Rat1" and "RAT1" count as the same name in
// CheckSetUp.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// A base name may not lead out of the destination folder.
bool IsPlainFileName(const std::string& name) {
    // Rejects the empty name, "." and "..", and any name with '/'.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The recording's asked length in seconds.
std::int64_t RecordLengthSeconds(const TRecordingConfig& c) {
    // Each part is widened to 64 bits before it is multiplied. For example, 1 day, 2 h, 3 min and
    // 4 s give 86400 + 7200 + 180 + 4 = 93784 seconds.
    return static_cast<std::int64_t>(c.LengthDays) * 86400 + static_cast<std::int64_t>(c.LengthHours) * 3600 +
           static_cast<std::int64_t>(c.LengthMinutes) * 60 + c.LengthSeconds;
}

}  // namespace

TAcquisitionEngine::TAcquisitionEngine(TRecordingConfig& config, std::vector<TFileConfig>& subjects,
                                       TBoardDriver& board, IClock& clock, IPrompt& prompt)
    : Config(config), Subjects(subjects), Board(board), Clock(clock), Prompt(prompt) {}

TAcquisitionEngine::~TAcquisitionEngine() {
    // The owner's listener and control may be gone already: tell them nothing.
    Listener = nullptr;
    // The listener and control are cleared before the files close and the board stops, so no call
    // reaches an owner that may already be gone.
    Control = nullptr;
    if (EngineState != TEngineState::Idle) {
        for (std::size_t i = 0; i < Subjects.size(); ++i) CloseSubjectFiles(static_cast<int>(i));
        StopBoard();
    }
}

// Reads the name of board 0 and keeps the driver's status in LastError. It also sets Rate from the
// configuration, so ScanRate shows it before any scan.
std::string TAcquisitionEngine::ReadBoardName() {
    BoardNum = 0;
    std::string name;
    LastError = Board.BoardName(BoardNum, name);
    Rate = Config.FrequencyBase;
    return name;
}

// ------------------------------------------------------------------ start

TResult TAcquisitionEngine::CheckSetUp() const {
    // A count that disagrees with the list, or an empty list, fails before any other check.
    if (Config.SubjectCount != static_cast<std::int32_t>(Subjects.size()) || Subjects.empty())
        return TResult::Failure("The subject list does not match the configuration.");
    if (std::string fault = Config.Validate(); !fault.empty())
        return TResult::Failure("The recording cannot start: " + fault + ".");
    // Nothing can record into a folder that takes no files: said once, before anything starts.
    if (TResult r = CheckFolderWritable(RunSettings.Folder); !r) return r;
    // Indexed by board input; it holds the description of the first channel that claimed each
    // input, so a second claim can name both.
    std::vector<std::string> portOwner(kMaxADInputs);
    std::set<std::string> names;
    for (std::size_t s = 0; s < Subjects.size(); ++s) {
        const auto& subject = Subjects[s];
        const std::string who = "Subject " + std::to_string(s + 1);
        const std::string name = subject.Info.FileName.Str();
        if (!IsPlainFileName(name)) return TResult::Failure(who + " has no usable file name.");
        // The companions (".EVE", ".CSR") are as long as the recording's name.
        if (std::string problem = TTemporaryFile::NameProblem(DataPath(static_cast<int>(s))); !problem.empty())
            return TResult::Failure(FileMessage("Cannot open data file", DataPath(static_cast<int>(s)), problem));
        // Duplicates are found without case; the message shows the later subject's spelling.
        if (!names.insert(Lower(name)).second)
            return TResult::Failure("Two subjects have the file name " + name + ".");
        // Only the first ADCount channels of a subject are checked here.
        for (std::int32_t c = 0; c < subject.Info.ADCount; ++c) {
            const auto& ch = subject.ADChannels.at(static_cast<std::size_t>(c));
            const std::string where = who + ", channel " + std::to_string(c + 1);
            if (std::string fault = ch.Validate(Config.FrequencyBase); !fault.empty())
                return TResult::Failure(where + ": " + fault + ".");
            auto& owner = portOwner[static_cast<std::size_t>(ch.ADPort)];
            if (!owner.empty())
                return TResult::Failure("Board input " + std::to_string(ch.ADPort) + " is used by " + owner +
                                        " and by " + where + ".");
            owner = where;
        }
    }
    return TResult::Success();
}

TResult TAcquisitionEngine::StartRecording(const TAcquisitionSettings& settings) {
    if (EngineState != TEngineState::Idle) return TResult::Failure("A scan is already running.");
    // Notices raised while starting are gathered and told once this function returns.
    TNoticeBatch batch(*this);
    EndedFlag = false;
    RunSettings = settings;
    if (TResult r = CheckSetUp(); !r) return r;
    const std::int64_t total = RecordLengthSeconds(Config);
    // For example, with 10-second save segments, a 5-second recording fails here before anything
    // is opened.
    if (total < Config.SaveSegSeconds)
        return TResult::Failure("The recording is shorter than one save segment.");
    RunDateTime = Clock.NowDateTime();
    Schedule.assign(Subjects.size(), 0);
    PlannedStart.assign(Subjects.size(), {0, 0});
    for (std::size_t i = 0; i < Subjects.size(); ++i) {
        Schedule[i] = ScheduledStart(Subjects[i].Info);
        PlannedStart[i] = {Subjects[i].Info.StartDate, Subjects[i].Info.StartTime};
    }
    // Both confirmations come before any state changes, so a declined question leaves the engine
    // Idle with no file or buffer made.
    if (TResult r = ConfirmPastStarts(); !r) return r;
    if (TResult r = ConfirmOverwrite(); !r) return r;

    // The state must be Recording before StartScan, which passes the recording length to the
    // board's questions only in this state.
    EngineState = TEngineState::Recording;
    ScheduleStartedFlag = false;
    FinishedShownFlag = false;
    Phases.assign(Subjects.size(), TSubjectPhase::Waiting);
    WriteFailed.assign(Subjects.size(), 0);
    OutputFaults.assign(Subjects.size(), std::string());
    EventFailureTold.assign(Subjects.size(), 0);
    // Reserved to one entry per subject before the scan starts, so failures gathered in a step fit
    // without growing.
    DataFailures.reserve(Subjects.size());
    UnsavedTails.reserve(Subjects.size());
    // Event logs of an earlier run are kept when the subject count matches; StartScan clears their
    // headers.
    if (StimData.size() != Subjects.size()) StimData = std::vector<TStimulationData>(Subjects.size());
    SEFLabels.assign(Subjects.size(), std::string());
    // StartScan has already released its buffer on failure, so only the state needs resetting.
    if (TResult r = StartScan(); !r) {
        EngineState = TEngineState::Idle;
        return r;
    }
    // Everything started so far is undone, including the subjects' planned start times, so the
    // engine is back to Idle.
    if (TResult r = PrepareRecording(); !r) {
        // No subject could record: nothing runs.
        EngineState = TEngineState::Idle;
        for (std::size_t i = 0; i < Subjects.size(); ++i) CloseSubjectFiles(static_cast<int>(i));
        StopBoard();
        RestorePlannedStarts();
        return r;
    }
    ActivateSubjects();
    return TResult::Success();
}

// Unlike a recording, calibration skips CheckSetUp (folder, names, port clashes) and does not
// batch notices.
TResult TAcquisitionEngine::StartCalibration(std::int32_t calibrationRate) {
    if (EngineState != TEngineState::Idle) return TResult::Failure("A scan is already running.");
    EndedFlag = false;
    if (std::string fault = Config.Validate(); !fault.empty())
        return TResult::Failure("The calibration cannot start: " + fault + ".");
    // For example, a base of 1000 Hz takes a rate of 250 but refuses 300, since 1000 % 300 = 100.
    if (calibrationRate < 1 || Config.FrequencyBase % calibrationRate != 0)
        return TResult::Failure("The calibration rate must divide the frequency base.");
    // Every channel is read from its board input: an input outside the scan would read past it.
    for (std::size_t s = 0; s < Subjects.size(); ++s)
        for (const auto& ch : Subjects[s].ADChannels)
            if (ch.ADPort < 0 || ch.ADPort >= kMaxADInputs)
                return TResult::Failure("Subject " + std::to_string(s + 1) + " has a channel on board input " +
                                        std::to_string(ch.ADPort) + ", outside 0-63.");
    // Fresh settings turn stimulation off, so StartScan reads both digital ports and configures
    // port A as input.
    RunSettings = TAcquisitionSettings{};
    RunSettings.Timing = TTimingMode::NoTiming;
    CalRate = calibrationRate;
    EngineState = TEngineState::Calibrating;
    Phases.assign(Subjects.size(), TSubjectPhase::Waiting);
    WriteFailed.assign(Subjects.size(), 0);
    if (TResult r = StartScan(); !r) {
        EngineState = TEngineState::Idle;
        return r;
    }
    PrepareCalibration();
    return TResult::Success();
}

TResult TAcquisitionEngine::StartScan() {
    BoardNum = 0;
    Rate = Config.FrequencyBase;
    SaveSeg = Config.SaveSegSeconds;
    // The ring holds two save segments, and BufferHalf picks the half by NextRingSecond / SaveSeg.
    // For example, Rate 1000 and SaveSeg 10 give a 20-second ring of 20 × 1000 × kScanEntries
    // points.
    BufferSecs = 2 * SaveSeg;
    PointsPerSecond = static_cast<std::int64_t>(Rate) * kScanEntries;
    BufferPts = PointsPerSecond * BufferSecs;
    // Every subject's block length and every channel's samples per block follow the save segment
    // of this scan.
    for (auto& s : Subjects) s.Info.BlockSeconds = SaveSeg;
    for (auto& s : Subjects)
        for (auto& ch : s.ADChannels) ch.SamplesPerBlock = ch.Rate * SaveSeg;
    for (auto& d : StimData) d.Header.Clear();

    ScanBuffer = Board.AllocateScanBuffer(BufferPts);
    if (!ScanBuffer) return TResult::Failure("The board could not allocate its scan buffer.");

    // Scan lists: entry = board input; each input gets the range of the channel on it.
    TScanList channels{}, types{}, gains{};
    // Entry e reads board input e. Inputs without a channel keep the zero that
    // value-initialisation gave their gain.
    for (int e = 0; e < kMaxADInputs; ++e) channels[e] = static_cast<std::int16_t>(e);
    for (const auto& s : Subjects)
        for (const auto& ch : s.ADChannels)
            if (ch.ADPort >= 0 && ch.ADPort < kMaxADInputs) gains[ch.ADPort] = GainCode(ch.AIRange);
    // Entries 64 and 65 read the digital ports only without stimulation; with stimulation on,
    // their list entries stay zero.
    if (!RunSettings.StimulationOn) {
        channels[64] = kPortA;
        types[64] = 2;
        gains[64] = -1;
        channels[65] = kPortB;
        types[65] = 1;
        gains[65] = -1;
    }
    // What the board would do that the user should weigh (uncalibrated
    // readings, a rate that drifts over the recording), asked before anything runs.
    const std::int64_t recordSeconds = EngineState != TEngineState::Recording ? 0 : RecordLengthSeconds(Config);
    // Any answer other than Ok frees the buffer and fails with an empty reason, before the board
    // is started.
    for (const std::string& question :
         Board.ScanQuestions(BoardNum, channels, types, gains, kScanEntries, Rate, recordSeconds))
        if (Prompt.Ask(kMessageTitle, question, TPromptButtons::OkCancel) != TPromptAnswer::Ok) {
            LastError = Board.ReleaseScanBuffer(ScanBuffer);
            ScanBuffer = nullptr;
            return TResult::Failure("");
        }
    // LastError is overwritten by each call; only the status of StartBackgroundScan is checked
    // below.
    Board.AcceptScan(BoardNum);
    LastError = Board.DeclareRevision(kDriverRevision);
    if (RunSettings.StimulationOn) {
        LastError = Board.ConfigurePort(BoardNum, kPortA, kPortOutput);
        LastError = Board.ConfigurePort(BoardNum, kPortB, kPortOutput);
        ClearSubjectOutputs();
    } else {
        LastError = Board.ConfigurePort(BoardNum, kPortA, kPortInput);
    }
    LastError = Board.SetupCounter(BoardNum);
    // Rate and points are passed by reference and may come back changed. Any change is refused
    // rather than recorded at another rate or ring size.
    std::int32_t rate = Rate;
    std::int32_t preTrigger = 0;
    std::int64_t points = BufferPts;
    LastError = Board.StartBackgroundScan(BoardNum, channels, types, gains, kScanEntries, rate, preTrigger, points,
                                          ScanBuffer, kScanOptions);
    std::string fault;
    if (LastError != kBoardNoError) {
        const std::string why = Board.ErrorText(BoardNum);
        fault = why.empty() ? "The board did not start the scan (error " + std::to_string(LastError) + ")."
                            : "The board did not start the scan: " + why;
    }
    else if (rate != Rate)
        fault = "The board changed the scan rate from " + std::to_string(Rate) + " to " + std::to_string(rate) +
                " Hz; the recording was not started.";
    else if (points != BufferPts)
        fault = "The board changed the scan buffer from " + std::to_string(BufferPts) + " to " +
                std::to_string(points) + " points; the recording was not started.";
    // StopBoard also frees the scan buffer, so a refused start leaves nothing allocated.
    if (!fault.empty()) {
        StopBoard();
        return TResult::Failure(fault);
    }
    // The ring counters restart only once the scan has really started.
    NextRingSecond = 0;
    ProcessedTotal = 0;
    LostTotal = 0;
    ScanStoppedReported = BoardStopped = false;
    LastTickMs = Clock.MonotonicMs();
    return TResult::Success();
}

// Clears the port A bits of the first kSubjectOutputs subjects and all 16 port B bits, then zeroes
// every logged output state.
void TAcquisitionEngine::ClearSubjectOutputs() {
    // Output bits exist for the first 16 subjects only.
    for (std::size_t s = 0; s < Subjects.size() && s < static_cast<std::size_t>(kSubjectOutputs); ++s)
        LastError = Board.SetBit(BoardNum, kPortA, static_cast<int>(s), 0);
    for (int bit = 0; bit < 16; ++bit) LastError = Board.SetBit(BoardNum, kPortB, bit, 0);
    for (auto& d : StimData) d.Header.OutputState = d.Header.OutputStateCopy = 0;
}

TResult TAcquisitionEngine::PrepareRecording() {
    const std::int64_t total = RecordLengthSeconds(Config);
    // Truncates: a 95-second recording with 10-second segments has 9 segments.
    Config.SaveSegCount = static_cast<std::int32_t>(total / SaveSeg);
    // For example, 60-minute history blocks give 24 per day; zero or a negative value counts as 1
    // minute, giving 1440.
    const std::int32_t historyBlocks = 1440 / std::max(RunSettings.HistoryBlockMinutes, 1);
    // Every second that can be recorded has its day and block.
    const std::size_t days = static_cast<std::size_t>(total / 86400 + 1);
    for (std::size_t i = 0; i < Subjects.size(); ++i) {
        auto& s = Subjects[i];
        s.SecondsRecorded = 0;
        s.BlocksWritten = 0;
        s.RotationsSinceTurn = 0;
        s.MotorDirection = -1;
        s.RecordingState = 0;
        s.Segments.assign(static_cast<std::size_t>(Config.SaveSegCount), THistorySegment{});
        s.HistoryDay.BlocksPerDay = s.Info.SDBlocksPerDay;
        s.HistoryDay.Blocks.assign(static_cast<std::size_t>(std::max(historyBlocks, 1)), THistoryBlock{});
        const std::int32_t blockSeconds = std::max(s.Info.SDBlockSeconds, 1);
        // Rounded up: 30-second blocks give 2880 per day, and 7-second blocks give 12343.
        const std::size_t blocksPerDay = static_cast<std::size_t>((86400 + blockSeconds - 1) / blockSeconds);
        s.Days.assign(days, THistoryDay{});
        for (auto& d : s.Days) {
            d.BlocksPerDay = s.Info.SDBlocksPerDay;
            d.Blocks.assign(blocksPerDay, THistoryBlock{});
        }
        s.Events.assign(1, TEventConfig{});
        for (auto& ch : s.ADChannels) {
            const auto perBlock = static_cast<std::size_t>(ch.Rate) * static_cast<std::size_t>(SaveSeg);
            const auto perHistory = static_cast<std::size_t>(ch.Rate) * kHistorySeconds;
            ch.Raw.assign(perBlock, kZeroVoltCount);
            ch.Work.assign(perBlock, 0.0f);
            ch.History16.assign(perHistory, 0);
            ch.History.assign(perHistory, 0.0f);
            // Spectrum storage is only sized for channels with online analysis; only those with an
            // online spectrum reserve room in the shared transform.
            if (ch.OnlineAnalysis) {
                ch.Spectrum.assign(static_cast<std::size_t>(kMaxSpectrumSize), 0.0);
                if (TOnlineSpectrum::HasOnlineSpectrum(ch)) Online.Reserve(ch);
            }
            ch.SegmentReady = 0;
            ch.LastValue = 0;
        }
        // Exactly one "Stim" output channel while stimulation is on, none otherwise.
        if (RunSettings.StimulationOn) {
            s.SetDONumber(1);
            auto& stim = s.DOChannels[0];
            stim = TDOChannelConfig{};
            stim.Name = "Stim";
            stim.SetRate(1);
            stim.BlockSeconds = SaveSeg;
            stim.SamplesPerBlock = SaveSeg;
            stim.ShowChannel = 1;
            stim.SetHistoryLength(kHistorySeconds);
        } else {
            s.SetDONumber(0);
        }
        // Counted after the output channels are set, so the "Stim" channel is included when
        // stimulation is on.
        s.ChannelCountAll = s.CountChannels();
    }
    // Files open only after every subject's buffers are sized; on failure the caller closes
    // whatever opened.
    if (TResult r = OpenRecordingFiles(); !r) return r;
    // The counters are set to zero again after the files open, so each subject starts at day 0,
    // block 0 and second 0.
    for (auto& s : Subjects) {
        s.BlocksWritten = 0;
        s.DayIndex = 0;
        s.BlockIndex = 0;
        s.SecondsRecorded = 0;
        s.RotationCount = 0;
        // The SD day and time flags are reset only for subjects with a positive SDWindowStart.
        if (s.SDWindowStart > 0) s.SDDayFlag = s.SDTimeFlag = 0;
        s.MotorOn = 0;
    }
    if (Control) Control->InitOnlineControl();
    Config.CurrentSubject = 0;
    Config.CurrentChannel = 0;
    return TResult::Success();
}

void TAcquisitionEngine::PrepareCalibration() {
    // A day's worth of segments: with SaveSeg 10, that is 8640.
    Config.SaveSegCount = 86400 / SaveSeg;
    for (auto& s : Subjects)
        for (auto& ch : s.ADChannels) {
            // Buffers are sized at the calibration rate, not each channel's own rate.
            const auto perBlock = static_cast<std::size_t>(CalRate) * static_cast<std::size_t>(SaveSeg);
            const auto perHistory = static_cast<std::size_t>(CalRate) * kHistorySeconds;
            ch.Raw.assign(perBlock, kZeroVoltCount);
            ch.Work.assign(perBlock, 0.0f);
            ch.History16.assign(perHistory, 0);
            ch.History.assign(perHistory, 0.0f);
        }
    Config.CurrentSubject = 0;
    Config.CurrentChannel = 0;
}

// ------------------------------------------------------------------- stop

void TAcquisitionEngine::StopBoard() {
    // Outputs are cleared while the board is still configured, then the scan stops. Nulling the
    // pointer keeps a second StopBoard from freeing the buffer again.
    if (RunSettings.StimulationOn) ClearSubjectOutputs();
    LastError = Board.StopBackground(BoardNum);
    if (ScanBuffer) LastError = Board.ReleaseScanBuffer(ScanBuffer);
    ScanBuffer = nullptr;
}

// Returns false only when the user declines; a calibration stops without a question, and an idle
// engine returns true at once.
bool TAcquisitionEngine::Stop() {
    TNoticeBatch batch(*this);  // what the stop cut short is told once it is done
    if (EngineState == TEngineState::Recording) {
        // Asked only while a subject still records.
        if (AnySubjectRecording() &&
            Prompt.Ask(kMessageTitle, kTurnOffQuestion, TPromptButtons::OkCancel) != TPromptAnswer::Ok)
            return false;
        CloseRecording();
    } else if (EngineState == TEngineState::Idle) {
        return true;
    }
    StopBoard();
    EngineState = TEngineState::Idle;
    return true;
}

void TAcquisitionEngine::CloseRecording() {
    // Motors stop first, then subjects are deactivated, their files closed, and the planned start
    // times put back.
    if (Control) Control->StopAllMotors();
    DeactivateSubjects();
    for (std::size_t i = 0; i < Subjects.size(); ++i) CloseSubjectFiles(static_cast<int>(i));
    RestorePlannedStarts();
}

// After the Quit question is accepted, Stop still asks its own Turn Off question while a subject
// records.
bool TAcquisitionEngine::RequestClose() {
    if (EngineState == TEngineState::Idle) return true;
    if (EngineState == TEngineState::Calibrating || !AnySubjectRecording()) return Stop();
    if (Prompt.Ask(kMessageTitle, kQuitQuestion, TPromptButtons::OkCancel) != TPromptAnswer::Ok)
        return false;
    return Stop();
}

}  // namespace korvalin
