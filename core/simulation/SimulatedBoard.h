// The simulated acquisition board: the program's board when no real one is
// attached, and the board of the tests.
//
// It has no thread: the scan starts at the clock time of
// StartBackgroundScan, and every ScanStatus (and every output change, so
// that the port entries and evoked responses fall at the right scan) first
// fills the ring buffer with the whole scans due up to the clock's present
// time: scans = floor(elapsed ms x rate / 1000). count is the number of
// points of those scans (lost ones included, see AddStall) and index the
// buffer position of the newest, (count - 1) mod points.
//
// The owner wires the 64 analog inputs before the scan (ConnectInput or
// ConnectChannel); each carries a signal of its channel type that follows
// its subject's seeded vigilance-state script (StateAt gives the truth).
// Unwired inputs read 32768; entries 64 and 65 read the output bits of
// board 0's ports 10 and 11. The same seed and wiring give the same samples
// however the clock is polled.
//
// Logs: every driver call's name in order, except that ScanStatus is logged
// only at its first call after each start (ScanStatusCalls counts them all),
// and every SetBit and WritePort as a TDigitalOutput. Both logs keep their
// newest LogLimit entries (65536 by default) and count what they dropped.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/Clock.h"
#include "acquisition/BoardDriver.h"
#include "simulation/SimulatedSignals.h"

namespace korvalin {

struct TADChannelHead;
struct TADChannelConfig;

// One SetBit or WritePort call as the board received it.
struct TDigitalOutput {
    int Board = 0;
    int Port = 0;
    int Bit = -1;            // -1 for a whole-port write
    int Value = 0;
    std::int64_t Ms = 0;     // clock time of the call
    bool Output = false;     // the port was configured as an output at the time
    bool Refused = false;    // the write was refused (FailLine): nothing changed
    bool operator==(const TDigitalOutput&) const = default;
};

class TSimulatedBoard final : public TBoardDriver {
public:
    // Result codes besides kBoardNoError.
    static constexpr std::int32_t kBadBoard = 1;
    static constexpr std::int32_t kBadPort = 2;
    static constexpr std::int32_t kBadArgument = 3;
    static constexpr std::int32_t kBusy = 4;        // a scan already runs
    static constexpr std::int32_t kBadBuffer = 5;   // not a buffer of this board, or too small
    static constexpr std::int32_t kLineFault = 6;   // an output line that takes no writes (FailLine)
    static constexpr const char* kBoardName = "Simulated board";
    static constexpr const char* kRelayBoardName = "Simulated relay board";
    static constexpr int kRelayBoard = 1;  // motors of subjects 0 to 7 on its lines
    static constexpr int kMotors = 8;

    TSimulatedBoard(IClock& clock, std::uint64_t seed);
    ~TSimulatedBoard() override;
    TSimulatedBoard(const TSimulatedBoard&) = delete;
    TSimulatedBoard& operator=(const TSimulatedBoard&) = delete;

    // ---- Wiring (refused while a scan runs) ----
    // board µV = outLow + (value - inLow) x slope; aiRange in ±µV; recordedRate:
    // the samples per second the input is recorded at (0: every scan), which
    // sets how fast its signal's model runs (TSimulatedSignals).
    bool ConnectInput(int port, int subject, int channelType, double inLow, double outLow, double slope, std::int32_t aiRange,
                      std::int32_t recordedRate = 0);
    // The same from a channel head: ADPort, ChannelType, InLow, OutLow, Slope, AIRange, Rate.
    bool ConnectChannel(int subject, const TADChannelHead& head);
    // The calibration of a respiration channel under which the simulated
    // respiration input (the breathing volume in µL) is recorded as what it
    // is: input unit "uL", 0 to 2500 µL over 0 to 5 V (2 mV a µL, within the
    // ±5 V range), so a breath of 1.5 mL is stored as 1500 and says "uL".
    static void CalibrateRespiration(TADChannelConfig& channel);
    // Test signal: a wired input then carries this physical value at every
    // sample. Like a known input put to a transducer, it may be set and
    // changed while a scan runs: the samples transferred from then on carry it.
    bool SetConstantInput(int port, double value);
    bool DisconnectInput(int port);
    bool DisconnectAll();
    bool InputWired(int port) const { return Signals.Wired(port); }
    // Scans per body sample of a subject, and per model sample of an input's
    // signal, in the scan started last (TSimulatedSignals).
    int ModelDecimation(int subject) const { return Signals.Decimation(subject); }
    int InputDecimation(int port) const { return Signals.InputDecimation(port); }
    // Keeps a subject in one state (1 wake, 2 NREM, 3 REM; 0 = its script again).
    bool HoldState(int subject, int state);

    // ---- Truth ----
    // The subject's state (1 wake, 2 NREM, 3 REM) at a second since the scan
    // start: its script, or wake while and a seeded while after its cage's
    // motor (relay board, motor m = subject m) turned.
    int StateAt(int subject, std::int64_t second) { return Signals.StateAt(subject, second); }
    const std::vector<TSimulatedSignals::TArousal>& Arousals(int subject) const { return Signals.Arousals(subject); }
    // The subject's apneas and hypopneas (NREM sleep only, each within one
    // bout), in seconds since the scan start, and the mean heart rate (beats
    // per minute) of each whole 10-s stretch scanned.
    const std::vector<TSimulatedSignals::TBreathingEvent>& BreathingEvents(int subject) const {
        return Signals.BreathingEvents(subject);
    }
    const std::vector<float>& HeartRates(int subject) const { return Signals.HeartRates(subject); }

    // ---- Fault injection (kept until ClearFaults) ----
    void FailAllocation(bool fail) { AllocationFails = fail; }
    // StartBackgroundScan returns this code and starts nothing (0: no fault).
    void FailStart(std::int32_t code) { StartError = code; }
    // StartBackgroundScan hands back this rate and these points (0 keeps
    // what was asked). Points are never more than the buffer holds.
    void AdjustStart(std::int32_t rate, std::int64_t points) {
        AdjustedRate = rate;
        AdjustedPoints = points;
    }
    // The scan ends by itself this many ms after its start (-1: never):
    // status becomes 0 and count and index stop.
    void StopScanAfterMs(std::int64_t ms) { StopAfterMs = ms; }
    // From startMs after the scan start, for lengthMs, nothing is transferred:
    // count and index stand still; afterwards the scan goes on at the clock's
    // position. The points of the stretch are lost but counted, as a real
    // board counts the points of an overrun: count jumps by them and their
    // buffer positions keep what they held. At most 16 stalls.
    bool AddStall(std::int64_t startMs, std::int64_t lengthMs);
    // Writes to this output line (bit n counted from port 10, as the relay
    // panel counts; a port write covers its 8 lines) are refused with
    // kLineFault and change nothing; ErrorText tells which line.
    void FailLine(int board, int line);
    void ClearFaults();

    // ---- Logs ----
    std::vector<std::string> Calls() const;
    std::vector<TDigitalOutput> Outputs() const;
    std::int64_t DroppedCalls() const { return CallLog.Dropped; }
    std::int64_t DroppedOutputs() const { return OutputLog.Dropped; }
    std::int64_t ScanStatusCalls() const { return StatusCalls; }
    void ClearLogs();
    void SetLogLimit(std::size_t entries);

    // ---- State of the board ----
    int PortDirection(int board, int port) const;  // 0 not configured, kPortOutput, kPortInput
    std::uint32_t PortBits(int board, int port) const;
    bool Scanning() const { return Running; }
    std::int32_t ScanRate() const { return Rate; }
    std::int64_t ScanPoints() const { return Points; }
    std::int64_t ScanStartMs() const { return StartMs; }
    std::int64_t PointCount() const { return Count; }
    std::int64_t LostPoints() const { return Lost; }
    float Revision() const { return DeclaredRevision; }
    // Ports whose gain code in the last started scan list differs from their wired range.
    const std::vector<int>& GainMismatches() const { return Mismatches; }

    // Counts of a physical value on an input with this calibration and range.
    static std::uint16_t CountOf(double value, double inLow, double outLow, double slope, std::int32_t range) {
        return TSimulatedSignals::CountOf(value, inLow, outLow, slope, range);
    }

    // ---- The driver ----
    std::int32_t BoardName(int board, std::string& name) override;
    std::int32_t DeclareRevision(float revision) override;
    std::int32_t ConfigurePort(int board, int port, int direction) override;
    std::int32_t SetBit(int board, int port, int bit, int value) override;
    std::int32_t WritePort(int board, int port, int value) override;
    std::int32_t SetupCounter(int board) override;
    std::uint16_t* AllocateScanBuffer(std::int64_t points) override;
    std::int32_t ReleaseScanBuffer(std::uint16_t* buffer) override;
    std::int32_t StartBackgroundScan(int board, const TScanList& channels, const TScanList& types, const TScanList& gains,
                                     int count, std::int32_t& rate, std::int32_t& preTrigger, std::int64_t& points,
                                     std::uint16_t* buffer, int options) override;
    std::int32_t ScanStatus(int board, std::int16_t& status, std::int64_t& count, std::int64_t& index) override;
    std::int32_t StopBackground(int board) override;
    std::string ErrorText(int board) const override;

private:
    // A log that keeps its newest Limit entries.
    template <class T>
    struct TLog {
        std::vector<T> Items;
        std::size_t Head = 0;  // oldest entry once the log is full
        std::size_t Limit = 65536;
        std::int64_t Dropped = 0;
        void Push(const T& item);
        std::vector<T> InOrder() const;
        void SetLimit(std::size_t limit);
        void Clear() {
            Items.clear();
            Head = 0;
            Dropped = 0;
        }
    };
    struct TStall {
        std::int64_t StartMs = 0, LengthMs = 0;
        std::int64_t First = 0, End = 0;  // scans [First, End)
    };

    void Log(const char* name) { CallLog.Push(name); }
    // Fills the buffer with the scans due at the clock's present time.
    void CatchUp();
    void Transfer(std::int64_t endScan);
    void Skip(std::int64_t endScan);
    std::int32_t Output(int board, int port, int bit, int value);
    static int PortSlot(int board, int port);

    IClock& Clock;
    TSimulatedSignals Signals;

    // Buffers handed out by AllocateScanBuffer.
    struct TBuffer {
        std::unique_ptr<std::uint16_t[]> Data;
        std::int64_t Points = 0;
    };
    std::vector<TBuffer> Buffers;

    // Digital ports: boards 0 and 1, ports 10 and 11.
    std::array<int, 4> Directions{};
    std::array<std::uint32_t, 4> Bits{};

    // The scan.
    bool Running = false;
    std::uint16_t* Buffer = nullptr;
    std::int64_t Points = 0;
    std::int32_t Rate = 0;
    std::int64_t StartMs = 0;
    std::int64_t Count = 0;  // points counted since the start, lost ones included
    std::int64_t Lost = 0;
    bool StatusLogged = false;
    std::vector<std::uint16_t> Stage;
    std::vector<int> Mismatches;
    float DeclaredRevision = 0.0f;

    // Faults.
    bool AllocationFails = false;
    std::int32_t StartError = 0;
    std::int32_t AdjustedRate = 0;
    std::int64_t AdjustedPoints = 0;
    std::int64_t StopAfterMs = -1;
    std::vector<TStall> Stalls;
    std::vector<std::pair<int, int>> FailingLines;  // (board, line)
    std::array<std::string, 2> LastFault;           // per board: the last write refused

    TLog<const char*> CallLog;
    TLog<TDigitalOutput> OutputLog;
    std::int64_t StatusCalls = 0;
};

}  // namespace korvalin
