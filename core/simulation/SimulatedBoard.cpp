/*
 * Implements the simulated board: wiring and fault settings are stored, every driver call is
 * logged, and the scan's ring buffer is filled only when asked. ScanStatus, StopBackground and
 * output changes on board 0 or the relay board call CatchUp. CatchUp renders the scans due by the
 * clock from Signals and sends them to Transfer, which copies them into the ring, or to Skip,
 * which counts them as lost, working around the sorted stalls. Output calls CatchUp before it
 * changes the port bits, so scans already due carry the old bits. TLog keeps the call and output
 * logs as rings of their newest entries.
 */
#include "simulation/SimulatedBoard.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "recording/ADChannelConfig.h"

namespace korvalin {

namespace {
// Cap checked by AddStall; the constructor reserves this many, so AddStall's push_back never
// reallocates.
constexpr std::size_t kMostStalls = 16;
// Larger requested rates are refused, and an adjusted rate is cut down to it.
constexpr std::int32_t kMostRate = 1000000;  // scans per second accepted by the start
}  // namespace

// With Limit 0 every item is only counted as dropped. Once the log is full, Head is the oldest
// slot and is overwritten. Example: Limit 3 holding a, b, c, then Push(d) gives Items d, b, c with
// Head 1 and Dropped 1.
template <class T>
void TSimulatedBoard::TLog<T>::Push(const T& item) {
    if (Limit == 0) {
        ++Dropped;
        return;
    }
    if (Items.size() < Limit) {
        Items.push_back(item);
        return;
    }
    Items[Head] = item;
    Head = (Head + 1) % Items.size();
    ++Dropped;
}

template <class T>
void TSimulatedBoard::TLog<T>::SetLimit(std::size_t limit) {
    // Keep the newest entries that fit.
    std::vector<T> items = InOrder();
    // Dropped survives the Clear. Pushing the old entries back oldest first lets a smaller limit
    // overwrite the oldest ones, and each overwrite adds to Dropped.
    const std::int64_t dropped = Dropped;
    Clear();
    Limit = limit;
    Dropped = dropped;
    for (const T& item : items) Push(item);
}

// Reading from Head gives oldest first. Until the log fills, Head stays 0.
template <class T>
std::vector<T> TSimulatedBoard::TLog<T>::InOrder() const {
    std::vector<T> out;
    out.reserve(Items.size());
    for (std::size_t i = 0; i < Items.size(); ++i) out.push_back(Items[(Head + i) % Items.size()]);
    return out;
}

// Stage holds one render block of kBlockScans scans of kScanEntries entries, filled with
// kZeroVoltCount.
TSimulatedBoard::TSimulatedBoard(IClock& clock, std::uint64_t seed) : Clock(clock), Signals(seed) {
    Stage.assign(static_cast<std::size_t>(TSimulatedSignals::kBlockScans) * kScanEntries, kZeroVoltCount);
    Stalls.reserve(kMostStalls);
}

TSimulatedBoard::~TSimulatedBoard() = default;

// ---- Wiring ----

bool TSimulatedBoard::ConnectInput(int port, int subject, int channelType, double inLow, double outLow, double slope,
                                   std::int32_t aiRange, std::int32_t recordedRate) {
    // Connect's own result is passed back, so a port it refuses also returns false.
    if (Running) return false;
    TSimulatedInput input;
    input.Subject = subject;
    input.ChannelType = channelType;
    input.InLow = inLow;
    input.OutLow = outLow;
    input.Slope = slope;
    input.Range = aiRange;
    input.Rate = recordedRate;
    return Signals.Connect(port, input);
}

bool TSimulatedBoard::ConnectChannel(int subject, const TADChannelHead& head) {
    return ConnectInput(head.ADPort, subject, head.ChannelType, head.InLow, head.OutLow, head.Slope, head.AIRange, head.Rate);
}

void TSimulatedBoard::CalibrateRespiration(TADChannelConfig& channel) {
    channel.InputUnit = "uL";
    channel.InLow = 0;
    channel.InHigh = 2500;
    channel.OutLow = 0;
    channel.OutHigh = 5000000;
    channel.Slope = (channel.OutHigh - channel.OutLow) / (channel.InHigh - channel.InLow);  // 2000 µV a µL
}

// Unlike ConnectInput this is not refused while running. It copies the current wiring, so only the
// constant changes.
bool TSimulatedBoard::SetConstantInput(int port, double value) {
    if (!Signals.Wired(port)) return false;
    TSimulatedInput input = Signals.Input(port);
    input.Constant = true;
    input.ConstantValue = value;
    return Signals.Connect(port, input);
}

bool TSimulatedBoard::DisconnectInput(int port) {
    // Unlike DisconnectAll, this range-checks the port and reports false for a bad one.
    if (Running || port < 0 || port >= kSimulatedInputs) return false;
    Signals.Disconnect(port);
    return true;
}

bool TSimulatedBoard::DisconnectAll() {
    if (Running) return false;
    for (int port = 0; port < kSimulatedInputs; ++port) Signals.Disconnect(port);
    return true;
}

bool TSimulatedBoard::HoldState(int subject, int state) {
    if (Running) return false;
    return Signals.HoldState(subject, state);
}

// ---- Faults ----

bool TSimulatedBoard::AddStall(std::int64_t startMs, std::int64_t lengthMs) {
    // Sorting by start lets CatchUp take the first unfinished stall as the earliest.
    if (startMs < 0 || lengthMs <= 0 || Stalls.size() >= kMostStalls || Running) return false;
    TStall stall;
    stall.StartMs = startMs;
    stall.LengthMs = lengthMs;
    Stalls.push_back(stall);
    std::sort(Stalls.begin(), Stalls.end(), [](const TStall& a, const TStall& b) { return a.StartMs < b.StartMs; });
    return true;
}

void TSimulatedBoard::ClearFaults() {
    AllocationFails = false;
    StartError = 0;
    AdjustedRate = 0;
    AdjustedPoints = 0;
    StopAfterMs = -1;
    // Stalls stay while a scan runs, since CatchUp still walks them with their scan bounds.
    if (!Running) Stalls.clear();
    FailingLines.clear();
}

void TSimulatedBoard::FailLine(int board, int line) { FailingLines.emplace_back(board, line); }

std::string TSimulatedBoard::ErrorText(int board) const {
    // Only boards 0 and 1 have a slot; any other board gets an empty string.
    return board == 0 || board == 1 ? LastFault[static_cast<std::size_t>(board)] : std::string();
}

// ---- Logs and state ----

std::vector<std::string> TSimulatedBoard::Calls() const {
    std::vector<std::string> out;
    for (const char* name : CallLog.InOrder()) out.emplace_back(name);
    return out;
}

std::vector<TDigitalOutput> TSimulatedBoard::Outputs() const { return OutputLog.InOrder(); }

void TSimulatedBoard::ClearLogs() {
    CallLog.Clear();
    OutputLog.Clear();
    // StatusLogged is not reset, so ScanStatus is not logged again until the next start.
    StatusCalls = 0;
}

void TSimulatedBoard::SetLogLimit(std::size_t entries) {
    CallLog.SetLimit(entries);
    OutputLog.SetLimit(entries);
}

int TSimulatedBoard::PortSlot(int board, int port) {
    // Slot = board × 2 + the port's offset from kPortA, indexing Directions and Bits. Any other
    // board or port gives -1.
    if (board < 0 || board > 1 || (port != kPortA && port != kPortB)) return -1;
    return board * 2 + (port - kPortA);
}

int TSimulatedBoard::PortDirection(int board, int port) const {
    const int slot = PortSlot(board, port);
    return slot < 0 ? 0 : Directions[static_cast<std::size_t>(slot)];
}

std::uint32_t TSimulatedBoard::PortBits(int board, int port) const {
    const int slot = PortSlot(board, port);
    return slot < 0 ? 0u : Bits[static_cast<std::size_t>(slot)];
}

// ---- The driver ----

std::int32_t TSimulatedBoard::BoardName(int board, std::string& name) {
    // Logged even when the board number is bad.
    Log("BoardName");
    if (board == 0) {
        name = kBoardName;
    } else if (board == 1) {
        name = kRelayBoardName;
    } else {
        name.clear();
        return kBadBoard;
    }
    return kBoardNoError;
}

std::int32_t TSimulatedBoard::DeclareRevision(float revision) {
    Log("DeclareRevision");
    DeclaredRevision = revision;
    return kBoardNoError;
}

std::int32_t TSimulatedBoard::ConfigurePort(int board, int port, int direction) {
    Log("ConfigurePort");
    const int slot = PortSlot(board, port);
    // A bad board wins over a bad port in the result code.
    if (slot < 0) return board < 0 || board > 1 ? kBadBoard : kBadPort;
    if (direction != kPortOutput && direction != kPortInput) return kBadArgument;
    Directions[static_cast<std::size_t>(slot)] = direction;
    return kBoardNoError;
}

// Shared by SetBit and WritePort; bit -1 means a whole-port write. Every call is recorded,
// including refused writes and bad slots. Output records the direction at the time, and writes to
// a port configured as input still change Bits.
std::int32_t TSimulatedBoard::Output(int board, int port, int bit, int value) {
    const int slot = PortSlot(board, port);
    TDigitalOutput record;
    record.Board = board;
    record.Port = port;
    record.Bit = bit;
    record.Value = value;
    record.Ms = Clock.MonotonicMs();
    record.Output = slot >= 0 && Directions[static_cast<std::size_t>(slot)] == kPortOutput;
    // A failing line (FailLine) refuses the write whole.
    const int first = (port - kPortA) * 8 + (bit < 0 ? 0 : bit);
    const int last = bit < 0 ? first + 7 : first;
    for (const auto& [b, line] : FailingLines)
        if (slot >= 0 && b == board && line >= first && line <= last) {
            record.Refused = true;
            OutputLog.Push(record);
            LastFault[static_cast<std::size_t>(board)] =
                std::string(board == kRelayBoard ? kRelayBoardName : kBoardName) + ": line " + std::to_string(line) +
                " takes no writes (a fault set for the test)";
            return kLineFault;
        }
    OutputLog.Push(record);
    if (slot < 0) return board < 0 || board > 1 ? kBadBoard : kBadPort;
    // Everything scanned before this moment carries the old bits.
    if (board == 0) CatchUp();
    const std::uint32_t before = Bits[static_cast<std::size_t>(slot)];
    std::uint32_t after = before;
    if (bit < 0) {
        // A whole-port write keeps only the low 16 bits of value.
        after = static_cast<std::uint32_t>(value) & 0xFFFFu;
    } else if (value != 0) {
        after |= 1u << bit;
    } else {
        after &= ~(1u << bit);
    }
    Bits[static_cast<std::size_t>(slot)] = after;
    // The relay board's motor lines: motor m on lines 2m and 2m + 1 counted
    // from port 10; a turning motor wakes subject m.
    if (board == kRelayBoard && Running) {
        const std::uint32_t lines = Bits[static_cast<std::size_t>(PortSlot(kRelayBoard, kPortA))] |
                                    (Bits[static_cast<std::size_t>(PortSlot(kRelayBoard, kPortB))] << 8);
        CatchUp();
        for (int m = 0; m < kMotors; ++m) Signals.MotorChanged(m, ((lines >> (2 * m)) & 3u) != 0);
    }
    // A rising subject bit on board 0 evokes a response in that subject's ERP inputs.
    if (board == 0 && port == kPortA && Running) {
        // Only bits that go from 0 to 1 trigger; writing a bit that is already set evokes nothing.
        const std::uint32_t rising = after & ~before;
        for (int s = 0; s < 32; ++s)
            if (rising & (1u << s)) Signals.Trigger(s);
    }
    return kBoardNoError;
}

std::int32_t TSimulatedBoard::SetBit(int board, int port, int bit, int value) {
    Log("SetBit");
    // An out-of-range bit is logged with Output false and is never checked against failing lines.
    if (bit < 0 || bit > 31) {
        OutputLog.Push(TDigitalOutput{board, port, bit, value, Clock.MonotonicMs(), false});
        return kBadArgument;
    }
    return Output(board, port, bit, value);
}

std::int32_t TSimulatedBoard::WritePort(int board, int port, int value) {
    Log("WritePort");
    return Output(board, port, -1, value);
}

std::int32_t TSimulatedBoard::SetupCounter(int board) {
    Log("SetupCounter");
    return board == 0 || board == 1 ? kBoardNoError : kBadBoard;
}

std::uint16_t* TSimulatedBoard::AllocateScanBuffer(std::int64_t points) {
    Log("AllocateScanBuffer");
    if (AllocationFails || points <= 0) return nullptr;
    TBuffer b;
    // The buffer is zero-filled. Buffers owns it, and the pointer stays valid as the vector grows
    // because the array itself never moves.
    b.Data.reset(new (std::nothrow) std::uint16_t[static_cast<std::size_t>(points)]());
    if (!b.Data) return nullptr;
    b.Points = points;
    Buffers.push_back(std::move(b));
    return Buffers.back().Data.get();
}

std::int32_t TSimulatedBoard::ReleaseScanBuffer(std::uint16_t* buffer) {
    Log("ReleaseScanBuffer");
    if (buffer == nullptr) return kBoardNoError;
    const auto it = std::find_if(Buffers.begin(), Buffers.end(), [&](const TBuffer& b) { return b.Data.get() == buffer; });
    if (it == Buffers.end()) return kBadBuffer;
    // Stopped without CatchUp, so nothing more is written once the memory is gone.
    if (Buffer == buffer) {  // never write into a freed buffer
        Running = false;
        Buffer = nullptr;
    }
    Buffers.erase(it);
    return kBoardNoError;
}

std::int32_t TSimulatedBoard::StartBackgroundScan(int board, const TScanList& channels, const TScanList& types,
                                                  const TScanList& gains, int count, std::int32_t& rate,
                                                  std::int32_t& preTrigger, std::int64_t& points, std::uint16_t* buffer,
                                                  int options) {
    (void)channels;
    (void)types;
    (void)options;
    Log("StartBackgroundScan");
    // The checks run in this order: board, busy, injected start error, arguments, then the buffer.
    if (board != 0) return kBadBoard;
    if (Running) return kBusy;
    if (StartError != 0) return StartError;
    if (count != kScanEntries || rate <= 0 || rate > kMostRate || points <= 0) return kBadArgument;
    const auto it = std::find_if(Buffers.begin(), Buffers.end(), [&](const TBuffer& b) { return b.Data.get() == buffer; });
    if (it == Buffers.end() || points > it->Points) return kBadBuffer;

    // The adjusted values are written back through the rate and points references, as the caller
    // sees them.
    if (AdjustedRate > 0) rate = std::min(AdjustedRate, kMostRate);
    if (AdjustedPoints > 0) points = std::min(AdjustedPoints, it->Points);
    preTrigger = 0;

    Mismatches.clear();
    // gains is indexed by port for every input, so it must hold kSimulatedInputs entries.
    for (int port = 0; port < kSimulatedInputs; ++port)
        if (Signals.Wired(port) && gains[static_cast<std::size_t>(port)] != GainCode(Signals.Input(port).Range))
            Mismatches.push_back(port);

    Buffer = buffer;
    Points = points;
    Rate = rate;
    StartMs = Clock.MonotonicMs();
    Count = 0;
    Lost = 0;
    StatusLogged = false;
    // Stall times become scan numbers. Example: rate 1000 with a stall at 2000 ms lasting 500 ms
    // gives scans 2000 to 2500.
    for (auto& stall : Stalls) {
        stall.First = stall.StartMs * Rate / 1000;
        stall.End = (stall.StartMs + stall.LengthMs) * Rate / 1000;
    }
    Signals.Start(Rate);
    Running = true;
    return kBoardNoError;
}

std::int32_t TSimulatedBoard::ScanStatus(int board, std::int16_t& status, std::int64_t& count, std::int64_t& index) {
    ++StatusCalls;
    if (!StatusLogged) {
        Log("ScanStatus");
        StatusLogged = true;
    }
    if (board != 0) {
        status = 0;
        count = 0;
        index = -1;
        return kBadBoard;
    }
    // CatchUp may end the scan (StopScanAfterMs), so status is read after it. Example: 1000 points
    // and Count 2500 give index 499.
    CatchUp();
    status = Running ? kScanRunning : 0;
    count = Count;
    index = Count > 0 && Points > 0 ? (Count - 1) % Points : -1;
    return kBoardNoError;
}

std::int32_t TSimulatedBoard::StopBackground(int board) {
    Log("StopBackground");
    if (board != 0) return kBadBoard;
    if (Running) {
        // The buffer gets every scan due up to the stop before the scan ends.
        CatchUp();
        Running = false;
    }
    return kBoardNoError;
}

// ---- Filling ----

void TSimulatedBoard::CatchUp() {
    if (!Running) return;
    const std::int64_t elapsed = std::max<std::int64_t>(0, Clock.MonotonicMs() - StartMs);
    // target is in scans. Example: 250 ms at 2000 scans per second gives 500.
    std::int64_t target = elapsed * Rate / 1000;
    bool ended = false;
    const std::int64_t stopScan = StopAfterMs >= 0 ? StopAfterMs * Rate / 1000 : -1;
    if (stopScan >= 0 && target >= stopScan) {
        // The target is not moved below what has already been rendered.
        target = std::max(stopScan, Signals.ScansRendered());
        ended = true;
    }
    while (Signals.ScansRendered() < target) {
        const std::int64_t at = Signals.ScansRendered();
        const TStall* stall = nullptr;
        // This takes the earliest stall not yet passed, and empty stalls are ignored. Scans before
        // the stall are transferred, a passed stall is skipped whole, and a target inside the
        // stall waits.
        for (const auto& s : Stalls)
            if (s.End > at && s.End > s.First) {
                stall = &s;
                break;
            }
        if (stall == nullptr || target <= stall->First) {
            Transfer(target);
        } else if (at < stall->First) {
            Transfer(stall->First);
        } else if (target >= stall->End) {
            Skip(stall->End);
        } else {
            break;  // inside the stall: nothing moves yet
        }
    }
    if (ended) Running = false;
}

// The port bits are frozen for the whole call, and blocks are at most kBlockScans scans.
void TSimulatedBoard::Transfer(std::int64_t endScan) {
    const auto portA = static_cast<std::uint16_t>(Bits[0] & 0xFFFFu);
    const auto portB = static_cast<std::uint16_t>(Bits[1] & 0xFFFFu);
    while (Signals.ScansRendered() < endScan) {
        const int scans = static_cast<int>(std::min<std::int64_t>(endScan - Signals.ScansRendered(), TSimulatedSignals::kBlockScans));
        Signals.Render(scans, Stage.data(), portA, portB);
        const std::uint16_t* from = Stage.data();
        std::int64_t left = static_cast<std::int64_t>(scans) * kScanEntries;
        // Only the last Points points of a block can survive in the ring.
        if (left > Points) {
            from += left - Points;
            Count += left - Points;
            left = Points;
        }
        // Each copy runs to the end of the ring at most, then wraps to position 0.
        while (left > 0) {
            const std::int64_t at = Count % Points;
            const std::int64_t n = std::min(left, Points - at);
            std::memcpy(Buffer + at, from, static_cast<std::size_t>(n) * sizeof(std::uint16_t));
            from += n;
            left -= n;
            Count += n;
        }
    }
}

// Signals still renders the skipped scans with no output, so its scan position reaches endScan.
// The ring buffer keeps its old contents, while Count and Lost both grow.
void TSimulatedBoard::Skip(std::int64_t endScan) {
    while (Signals.ScansRendered() < endScan) {
        const int scans = static_cast<int>(std::min<std::int64_t>(endScan - Signals.ScansRendered(), TSimulatedSignals::kBlockScans));
        Signals.Render(scans, nullptr, 0, 0);
        Count += static_cast<std::int64_t>(scans) * kScanEntries;
        Lost += static_cast<std::int64_t>(scans) * kScanEntries;
    }
}

}  // namespace korvalin
