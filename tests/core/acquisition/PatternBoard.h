// A board for engine tests: driven by a manual clock, it fills its ring with
// a pattern in which every point tells its scan entry and its scan number.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/Clock.h"
#include "acquisition/BoardDriver.h"

namespace korvalin::test {

// The sample the pattern board puts at scan s, entry e.
inline std::uint16_t PatternValue(std::int64_t scan, int entry) {
    // Before reduction, neighbouring entries of one scan differ by 1 and the same entry in
    // consecutive scans differs by 66; the modulus keeps every value within 16 bits.
    return static_cast<std::uint16_t>((scan * 66 + entry) % 65521);
}

// One recorded output write; Bit is -1 when a whole port was written at once.
struct TBitWrite {
    int Board, Port, Bit, Value;
};

class TPatternBoard : public TBoardDriver {
public:
    explicit TPatternBoard(IClock& clock) : Clock(clock) {}

    // Faults to inject.
    bool FailAllocation = false;
    std::int32_t StartError = 0;
    std::int32_t AdjustRateTo = 0;
    // -1 means the scan never stops on its own.
    std::int64_t StopAfterScans = -1;  // the scan stops after this many scans
    // Output lines (board, bit counted from port 10) whose writes are refused
    // and change nothing; ErrorText names the last one.
    std::vector<std::pair<int, int>> FailingLines;

    // The names of the driver calls in the order made, for tests that check call order.
    std::vector<std::string> Calls;
    std::vector<TBitWrite> Bits;
    // The lists last passed to StartBackgroundScan; they are stored even when StartError makes the
    // start fail.
    TScanList Channels{}, Types{}, Gains{};

    std::int32_t BoardName(int, std::string& name) override {
        Calls.push_back("BoardName");
        name = "Pattern board";
        return 0;
    }
    std::int32_t DeclareRevision(float) override {
        Calls.push_back("DeclareRevision");
        return 0;
    }
    std::int32_t ConfigurePort(int board, int port, int direction) override {
        Calls.push_back("ConfigurePort " + std::to_string(board) + " " + std::to_string(port) + " " +
                        std::to_string(direction));
        return 0;
    }
    std::int32_t SetBit(int board, int port, int bit, int value) override {
        // Lines are numbered from port A, eight to a port: line = (port - kPortA) x 8 + bit, and a
        // single-bit write checks only its own line.
        if (Refused(board, (port - kPortA) * 8 + bit, (port - kPortA) * 8 + bit)) return kLineRefused;
        Bits.push_back({board, port, bit, value});
        return 0;
    }
    std::int32_t WritePort(int board, int port, int value) override {
        // A whole-port write is refused when any of the port's eight lines fails.
        if (Refused(board, (port - kPortA) * 8, (port - kPortA) * 8 + 7)) return kLineRefused;
        Bits.push_back({board, port, -1, value});
        return 0;
    }
    // Only the board of the last refused write reports the fault; others give an empty text.
    std::string ErrorText(int board) const override { return board == FaultBoard ? Fault : std::string(); }
    static constexpr std::int32_t kLineRefused = 77;
    std::int32_t SetupCounter(int) override {
        Calls.push_back("SetupCounter");
        return 0;
    }
    // The memory belongs to Buffer; the returned pointer stays valid until release or the next
    // allocation.
    std::uint16_t* AllocateScanBuffer(std::int64_t points) override {
        Calls.push_back("AllocateScanBuffer");
        if (FailAllocation) return nullptr;
        Buffer.assign(static_cast<std::size_t>(points), 0);
        return Buffer.data();
    }
    std::int32_t ReleaseScanBuffer(std::uint16_t*) override {
        Calls.push_back("ReleaseScanBuffer");
        Buffer.clear();
        return 0;
    }
    std::int32_t StartBackgroundScan(int, const TScanList& channels, const TScanList& types, const TScanList& gains,
                                     int count, std::int32_t& rate, std::int32_t&, std::int64_t& points,
                                     std::uint16_t* buffer, int) override {
        Calls.push_back("StartBackgroundScan");
        Channels = channels;
        Types = types;
        Gains = gains;
        // A start error returns before any state is stored, so the board stays stopped and Fill
        // writes nothing.
        if (StartError) return StartError;
        // The adjusted rate is written back through the reference, as a board that cannot meet the
        // asked rate would do.
        if (AdjustRateTo) rate = AdjustRateTo;
        Rate = rate;
        Entries = count;
        Points = points;
        Ring = buffer;
        StartMs = Clock.MonotonicMs();
        Written = 0;
        Running = true;
        return 0;
    }
    std::int32_t ScanStatus(int, std::int16_t& status, std::int64_t& count, std::int64_t& index) override {
        // Filling first makes the status reflect the clock at the moment of the call.
        Fill();
        status = Running ? kScanRunning : 0;
        count = Written;
        // Index is the ring position of the newest point: with 1000 points and 2500 written it is
        // 499; -1 before anything is written.
        index = Written > 0 ? (Written - 1) % Points : -1;
        return 0;
    }
    std::int32_t StopBackground(int) override {
        Calls.push_back("StopBackground");
        Running = false;
        return 0;
    }

    std::int64_t Points = 0;

private:
    // Records the refused line so that ErrorText can name it for that board.
    bool Refused(int board, int first, int last) {
        for (const auto& [b, line] : FailingLines)
            if (b == board && line >= first && line <= last) {
                FaultBoard = board;
                Fault = "pattern line " + std::to_string(line) + " is broken.";
                return true;
            }
        return false;
    }
    void Fill() {
        if (!Running || !Ring) return;
        // Scans elapsed since the start: at 1024 Hz, 500 ms gives 512 scans.
        std::int64_t scans = (Clock.MonotonicMs() - StartMs) * Rate / 1000;
        // Caps the scans and stops, so later status calls report a stopped scan.
        if (StopAfterScans >= 0 && scans >= StopAfterScans) {
            scans = StopAfterScans;
            Running = false;
        }
        const std::int64_t target = scans * Entries;
        // Only the newest ring's worth needs writing.
        std::int64_t from = std::max(Written, target - Points);
        for (std::int64_t p = from; p < target; ++p)
            Ring[p % Points] = PatternValue(p / Entries, static_cast<int>(p % Entries));
        // Written never goes back, so a later Fill continues from where this one stopped.
        Written = std::max(Written, target);
    }
    IClock& Clock;
    std::vector<std::uint16_t> Buffer;
    std::uint16_t* Ring = nullptr;
    std::int32_t Rate = 0;
    int Entries = 0;
    std::int64_t StartMs = 0;
    std::int64_t Written = 0;
    bool Running = false;
    int FaultBoard = -1;
    std::string Fault;
};

}  // namespace korvalin::test
