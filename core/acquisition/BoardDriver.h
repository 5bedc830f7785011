// The acquisition board's driver operations, as the recorder uses them.
// Board 0 scans the analog inputs and carries one output bit per subject on
// port 10; board 1 drives the relays and motors. Every call returns a
// result code (kBoardNoError on success).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korvalin {

inline constexpr std::int32_t kBoardNoError = 0;
inline constexpr int kScanEntries = 66;       // 64 analog inputs and 2 digital port entries
inline constexpr int kPortA = 10;             // the two digital ports of a board
inline constexpr int kPortB = 11;
inline constexpr int kPortOutput = 1;         // port directions
inline constexpr int kPortInput = 2;
inline constexpr std::int16_t kScanRunning = 1;
inline constexpr std::uint16_t kZeroVoltCount = 32768;  // offset binary: 32768 = 0 V
inline constexpr int kSubjectOutputs = 16;    // subjects 0-15 have an output bit on board 0

using TScanList = std::array<std::int16_t, kScanEntries>;

class TBoardDriver {
public:
    virtual ~TBoardDriver() = default;

    virtual std::int32_t BoardName(int board, std::string& name) = 0;
    virtual std::int32_t DeclareRevision(float revision) = 0;
    virtual std::int32_t ConfigurePort(int board, int port, int direction) = 0;
    virtual std::int32_t SetBit(int board, int port, int bit, int value) = 0;
    virtual std::int32_t WritePort(int board, int port, int value) = 0;
    // The counter set-up made before each scan: (board, 0, 0, 16, 0, 0, 0, 0).
    virtual std::int32_t SetupCounter(int board) = 0;
    // A ring of `points` 16-bit points, or null when it cannot be had.
    virtual std::uint16_t* AllocateScanBuffer(std::int64_t points) = 0;
    virtual std::int32_t ReleaseScanBuffer(std::uint16_t* buffer) = 0;
    // Starts the continuous background scan: `count` entries per scan in list
    // order, `rate` scans per second (the driver may adjust rate and points).
    virtual std::int32_t StartBackgroundScan(int board, const TScanList& channels, const TScanList& types,
                                             const TScanList& gains, int count, std::int32_t& rate,
                                             std::int32_t& preTrigger, std::int64_t& points,
                                             std::uint16_t* buffer, int options) = 0;
    // status 1 while running; count = points transferred since the start;
    // index = position of the newest point in the buffer (-1 before the first).
    virtual std::int32_t ScanStatus(int board, std::int16_t& status, std::int64_t& count, std::int64_t& index) = 0;
    virtual std::int32_t StopBackground(int board) = 0;
    // Why the board's last call failed, as a sentence naming the device;
    // empty when the driver tells no more than its result code.
    virtual std::string ErrorText(int /*board*/) const { return {}; }
    // Before a scan with these lists at `rate` scans per second whose
    // recordings last up to `recordSeconds` (0: a scan that records
    // nothing): what the user should weigh first (readings the board cannot
    // calibrate, a true rate that drifts from `rate`), each a question to
    // answer OK to scan anyway. AcceptScan tells the board that the user
    // answered OK to every one, for its next StartBackgroundScan; a scan not
    // accepted is refused for what the questions named.
    virtual std::vector<std::string> ScanQuestions(int /*board*/, const TScanList& /*channels*/,
                                                   const TScanList& /*types*/, const TScanList& /*gains*/,
                                                   int /*count*/, std::int32_t /*rate*/, std::int64_t /*recordSeconds*/) {
        return {};
    }
    virtual void AcceptScan(int /*board*/) {}
};

// Where and why a write to an output line (bit < 0: the whole port) failed,
// for the user: "board 1, port 10, bit 3: " and the driver's reason (its
// ErrorText, or the result code when it tells no more).
inline std::string LineFailureText(const TBoardDriver& driver, int board, int port, int bit, std::int32_t code) {
    std::string why = driver.ErrorText(board);
    while (!why.empty() && (why.back() == '.' || why.back() == ' ')) why.pop_back();
    if (why.empty()) why = "the driver returned error " + std::to_string(code);
    return "board " + std::to_string(board) + ", port " + std::to_string(port) +
           (bit >= 0 ? ", bit " + std::to_string(bit) : std::string()) + ": " + why;
}

// Gain code of the scan list for an input range in ±µV (0 for an unknown range).
constexpr std::int16_t GainCode(std::int32_t range) {
    switch (range) {
        case 10000000: return 1;
        case 5000000: return 0;
        case 2000000: return 14;
        case 1000000: return 4;
        case 500000: return 6;
        case 200000: return 13;
        case 100000: return 7;
        default: return 0;
    }
}

}  // namespace korvalin
