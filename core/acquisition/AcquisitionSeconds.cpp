// The engine's per-second processing on each timer tick: the new whole
// seconds the board delivered (overruns counted and told), each taken out
// of the ring buffer into every subject's channels, converted, given to the
// online spectra and the per-second control, the subject's clock, day and
// block advanced, and its block written at the end of each save segment.
// A calibration scan converts its seconds at the calibration rate.
#include "acquisition/AcquisitionEngine.h"

#include <algorithm>

#include "signal/Conversion.h"

namespace korvalin {

namespace {

constexpr int kStoppingSeconds = 3;  // seconds a stopped subject keeps its files open

}  // namespace

int TAcquisitionEngine::PollNewSeconds() {
    std::int16_t status = 0;
    std::int64_t count = 0;
    std::int64_t index = -1;
    LastError = Board.ScanStatus(BoardNum, status, count, index);
    // Told (and acted on) once the seconds it did deliver are processed.
    if (status != kScanRunning && !ScanStoppedReported) ScanStoppedReported = BoardStopped = true;
    if (index < 0 || count <= 0 || PointsPerSecond <= 0) return 0;
    const auto cur = static_cast<std::int32_t>((index % BufferPts) / PointsPerSecond);
    int fresh = ((cur - NextRingSecond) % BufferSecs + BufferSecs) % BufferSecs;
    // The driver's running count tells how many seconds truly passed: more than
    // the ring holds means the oldest were overwritten before we came to them.
    const std::int64_t waiting = (count - 1) / PointsPerSecond - ProcessedTotal;
    if (waiting > BufferSecs - 1) {
        const std::int64_t lost = waiting - (BufferSecs - 1);
        LostTotal += lost;
        ProcessedTotal += lost;
        NextRingSecond = static_cast<std::int32_t>(ProcessedTotal % BufferSecs);
        fresh = BufferSecs - 1;
        if (Listener)
            Listener->Notice(kErrorTitle, "The recording fell behind the board: " + std::to_string(lost) +
                                              " seconds of data were overwritten before they could be saved.");
    }
    return fresh;
}

void TAcquisitionEngine::AdvanceMillisecondCounters() {
    const std::int64_t now = Clock.MonotonicMs();
    const std::int64_t elapsed = std::max<std::int64_t>(now - LastTickMs, 0);
    LastTickMs = now;
    if (!RunSettings.StimulationOn) return;
    for (std::size_t i = 0; i < Subjects.size() && i < StimData.size(); ++i)
        if (Phases[i] == TSubjectPhase::Recording) StimData[i].Header.MillisecondCounter += elapsed;
}

void TAcquisitionEngine::Tick() {
    TNoticeBatch batch(*this);  // the failures of this tick's seconds, told once
    if (EngineState == TEngineState::Calibrating) {
        const int fresh = PollNewSeconds();
        for (int k = 0; k < fresh; ++k) ProcessCalibrationSecond();
        if (fresh > 0 && Listener) Listener->SecondsProcessed(fresh);
        if (BoardStopped) StopForBoard();
        return;
    }
    if (EngineState != TEngineState::Recording) return;
    CheckScheduledStart();
    if (Control) Control->StepMotors();
    const int fresh = PollNewSeconds();
    AdvanceMillisecondCounters();
    for (int k = 0; k < fresh; ++k) ProcessSecond();
    if (fresh > 0 && Listener) Listener->SecondsProcessed(fresh);
    // A board that stopped scanning ends every recording with what it delivered;
    // that is not a finished recording, so "Recording has finished." is not shown.
    const bool boardStopped = BoardStopped;
    if (boardStopped) StopForBoard();
    if (fresh == 0 && !boardStopped) return;
    if (!boardStopped) CheckFinished();
    // Nothing is left to record: the scan stops and a new run can start.
    if (EverySubjectFinished()) {
        CloseRecording();
        StopBoard();
        EngineState = TEngineState::Idle;
        EndedFlag = true;
        if (Listener) Listener->RecordingEnded();
    }
}

void TAcquisitionEngine::ExtractChannel(const TADChannelConfig& ch, std::int32_t rate, std::uint16_t* raw) const {
    const std::int64_t stride = PointsPerSecond / rate;
    const std::uint16_t* p = ScanBuffer + static_cast<std::int64_t>(NextRingSecond) * PointsPerSecond + ch.ADPort;
    for (std::int32_t j = 0; j < rate; ++j) raw[j] = p[j * stride];
}

void TAcquisitionEngine::ProcessSecond() {
    const std::int32_t secondInHalf = NextRingSecond % SaveSeg;
    for (std::size_t i = 0; i < Subjects.size(); ++i) {
        auto& s = Subjects[i];
        const bool recording = Phases[i] == TSubjectPhase::Recording;
        if (recording) {
            s.SegmentReady = 1;
            for (auto& ch : s.ADChannels) ch.SegmentReady = 1;
        }
        for (auto& ch : s.ADChannels) {
            const std::int32_t start = ch.Rate * secondInHalf;
            ExtractChannel(ch, ch.Rate, ch.Raw.data() + start);
            ConvertBlock(ch, start, 1, ch.AIRange, true);
            if (ch.OnlineAnalysis && ch.DataType == kDataInt16 && Online.UpdateChannel(ch) && RunSettings.ShowSEF)
                TOnlineSpectrum::ComputeOnlineSEF(ch, SEFLabels[i]);
        }
        for (auto& d : s.DOChannels)
            if (d.History.size() > 1) std::copy(d.History.begin() + 1, d.History.end(), d.History.begin());
        if (Control) Control->ScoreSubject(static_cast<int>(i));
        if (ForcedState > 0) s.OnlineState = ForcedState;
        StepSubjectClock(static_cast<int>(i));
        if (recording && Control) Control->StepSubjectControl(static_cast<int>(i));
        WriteSegment(static_cast<int>(i));
        if (Control) Control->ShowSubjectStatus(static_cast<int>(i));
        if (s.SegmentReady) {
            s.SegmentReady = 0;
            for (auto& ch : s.ADChannels) ch.SegmentReady = 0;
        }
    }
    ++ProcessedTotal;
    NextRingSecond = static_cast<std::int32_t>(ProcessedTotal % BufferSecs);
}

void TAcquisitionEngine::ProcessCalibrationSecond() {
    const std::int32_t secondInHalf = NextRingSecond % SaveSeg;
    for (auto& s : Subjects)
        for (auto& ch : s.ADChannels) {
            if (ch.CalibrationSkip) continue;
            const std::int32_t start = CalRate * secondInHalf;
            ExtractChannel(ch, CalRate, ch.Raw.data() + start);
            ConvertCalibrationBlock(ch, start, 1, CalRate, ch.AIRange);
        }
    ++ProcessedTotal;
    NextRingSecond = static_cast<std::int32_t>(ProcessedTotal % BufferSecs);
}

void TAcquisitionEngine::StepSubjectClock(int a) {
    auto& s = Subjects[static_cast<std::size_t>(a)];
    switch (Phases[static_cast<std::size_t>(a)]) {
        case TSubjectPhase::Recording: {
            s.RecordingState = 0;
            const std::int32_t sec = ++s.SecondsRecorded;
            const std::int32_t blockSeconds = std::max(s.Info.SDBlockSeconds, 1);
            const std::int32_t blocksPerDay = std::max(86400 / blockSeconds, 1);
            s.DayIndex = sec / 86400;
            s.BlockIndex = static_cast<std::int32_t>(static_cast<std::uint32_t>(sec / blockSeconds) %
                                                     static_cast<std::uint32_t>(blocksPerDay));
            if (s.DayIndex < static_cast<std::int32_t>(s.Days.size())) {
                auto& blocks = s.Days[static_cast<std::size_t>(s.DayIndex)].Blocks;
                if (s.BlockIndex < static_cast<std::int32_t>(blocks.size())) {
                    auto& b = blocks[static_cast<std::size_t>(s.BlockIndex)];
                    ++b.Seconds;
                    if (s.OnlineState >= 0 && s.OnlineState < static_cast<std::int32_t>(b.StateSeconds.size()))
                        ++b.StateSeconds[static_cast<std::size_t>(s.OnlineState)];
                }
            }
            const bool inWindow = s.SDWindowStart <= sec && sec < s.SDWindowStart + s.SDWindowSeconds;
            s.SDDayFlag = s.SDTimeFlag = inWindow ? 1 : 0;
            break;
        }
        case TSubjectPhase::Stopping:
            if (s.RecordingState < kStoppingSeconds && ++s.RecordingState == kStoppingSeconds) CloseSubjectFiles(a);
            break;
        case TSubjectPhase::Waiting:
        case TSubjectPhase::Finished:
            break;
    }
}

}  // namespace korvalin
