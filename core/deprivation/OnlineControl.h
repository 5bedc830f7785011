// The per-second deprivation and stimulation control of a running
// recording, plugged into the acquisition engine's control hook: online
// scoring of every subject, rotations of sleep-deprived subjects and their
// yoked controls through the relay panel, the motor timing of every tick,
// state-triggered stimulation outputs logged in each subject's event file,
// the status line and the SD state history rows.
//
// It reads the protocol settings live every second (no copy is kept).
//
// A deprivation claims the motors of its subjects on the relay panel for
// the run. A board write that fails is not counted or logged as done: a
// motor that cannot be driven ends that subject's rotations, an output that
// cannot be switched ends that subject's stimulation (the recording goes
// on); the first failure of each kind is told with the line and the
// driver's reason, and every subject's status line shows its own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "acquisition/AcquisitionEngine.h"
#include "deprivation/ActivityDetector.h"
#include "deprivation/OnlineScorer.h"
#include "deprivation/ProtocolSettings.h"
#include "deprivation/RandomSource.h"
#include "deprivation/RelayPanel.h"
#include "deprivation/SubjectScore.h"

namespace korvalin {

// What the control reports as it goes (all optional).
class IControlListener {
public:
    virtual ~IControlListener() = default;
    // The subject's online state after its recording second `second`.
    virtual void OnlineSecond(int /*subject*/, std::int32_t /*second*/, std::int32_t /*state*/) {}
    virtual void RotationStarted(int /*subject*/, std::int32_t /*second*/, int /*direction*/) {}
    virtual void Notice(const std::string& /*title*/, const std::string& /*text*/) {}
};

class TOnlineControl : public IOnlineControl {
public:
    TOnlineControl(TProtocolSettings& protocol, TRecordingConfig& config, std::vector<TFileConfig>& subjects,
                   TAcquisitionEngine& engine, TBoardDriver& board, TRelayPanel& relay, IRandomSource& random,
                   IClock& clock);

    void SetListener(IControlListener* listener) { Listener = listener; }

    // ---- the engine's hook
    void InitOnlineControl() override;
    void StepMotors() override;
    void ScoreSubject(int subject) override;
    void StepSubjectControl(int subject) override;
    void ShowSubjectStatus(int subject) override;
    void StopAllMotors() override;

    // ---- parts of the step (public for the tests)
    void DecideRotation(int subject);
    void StepStateStimulation(int subject);
    // A logged switch of the subject's output (1 on, 0 off); v the state
    // that switched it. False when the board refused it (nothing logged).
    bool SwitchOutput(int subject, std::uint8_t value, std::int32_t v);
    // Where and why the subject's motor could not be driven in this run ("" when it could).
    const std::string& MotorFault(int subject) const;

    // The texts the Record window shows.
    const std::string& Status(int subject) const;
    // The SD history rows of a subject (grid row r = SDBlocksPerDay x d + b + 1, 10 columns).
    std::vector<std::vector<std::string>> HistoryRows(int subject) const;
    std::string SDDayTimeText(int subject) const;
    // The Score Process grid of the current subject (after its last scoring).
    const TOnlineScorer::TGrid& ScoreGrid() const { return Grid; }
    const TActivityDetector& Activity() const { return Detector; }
    TSubjectScore& SubjectScore(int subject) { return Scores.at(static_cast<std::size_t>(subject)); }

    // The recording clock of board output changes: seconds counted like
    // SecondsRecorded from the scan start, and the millisecond counter.
    std::int32_t ClockSecond() const { return Second; }
    std::int64_t ClockMillisecond() const { return Millisecond; }

    // Seeds the subject's stimulation records with the protocol (type,
    // mode, pulse length, time-out) before the event files are written.
    static void ApplyStimulationHeaders(const TProtocolSettings& protocol, std::vector<TStimulationData>& data,
                                        std::size_t subjects);

private:
    THistoryBlock* CurrentBlock(TFileConfig& s);
    bool HasOutput(int subject) const { return subject >= 0 && subject < kStimulationSubjects; }
    bool HasMotor(int subject) const { return subject >= 0 && subject < kMotorSubjects; }
    void Notify(const std::string& text);
    // A motor write the board refused: the subject is rotated no more.
    void MotorFailure(int subject, const std::string& text);
    // An output write the board refused (the engine keeps why): the subject
    // is stimulated no more.
    void OutputFailure(int subject);

    TProtocolSettings& Protocol;
    TRecordingConfig& Config;
    std::vector<TFileConfig>& Subjects;
    TAcquisitionEngine& Engine;
    TBoardDriver& Board;
    TRelayPanel& Relay;
    IRandomSource& Rng;
    IClock& Clock;
    IControlListener* Listener = nullptr;

    TOnlineScorer Scorer;
    TActivityDetector Detector;
    std::vector<TSubjectScore> Scores;
    std::vector<std::string> StatusLines;
    TOnlineScorer::TGrid Grid;
    std::vector<std::string> MotorFaults;  // per subject, see MotorFault
    bool MotorFailureTold = false;
    bool OutputFailureTold = false;
    std::int32_t Second = 0;
    std::int64_t Millisecond = 0;
    std::int64_t StartMs = 0;
    std::int64_t SeenMs = 0;
};

}  // namespace korvalin
