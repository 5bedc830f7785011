// A board driver that passes every call to the real one and writes one
// line per change of an output line, "second millisecond board port bit
// value", stamped by the recording's clock. A write the board refuses
// changed nothing and is not written.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "acquisition/BoardDriver.h"

namespace korvalin::cli {

// Wraps another driver: every call is forwarded unchanged and returns the inner result. Only
// SetBit and WritePort add to the log, and only when the inner board reports kBoardNoError.
class TOutputLoggingBoard : public TBoardDriver {
public:
    using TStamp = std::function<std::pair<std::int64_t, std::int64_t>()>;  // second, millisecond

    explicit TOutputLoggingBoard(TBoardDriver& inner) : Inner(inner) {}
    // Until a stamp is set, logged lines carry second 0 and millisecond 0.
    void SetStamp(TStamp stamp) { Stamp = std::move(stamp); }
    const std::string& Text() const { return Lines; }

    std::int32_t BoardName(int board, std::string& name) override { return Inner.BoardName(board, name); }
    std::int32_t DeclareRevision(float revision) override { return Inner.DeclareRevision(revision); }
    std::int32_t ConfigurePort(int board, int port, int direction) override {
        return Inner.ConfigurePort(board, port, direction);
    }
    std::int32_t SetBit(int board, int port, int bit, int value) override {
        const std::int32_t code = Inner.SetBit(board, port, bit, value);
        // Any nonzero value counts as 1, so writing 5 and then 1 to the same bit logs one change
        // only.
        if (code == kBoardNoError) Change(board, port, bit, value != 0 ? 1 : 0);
        return code;
    }
    std::int32_t WritePort(int board, int port, int value) override {
        const std::int32_t code = Inner.WritePort(board, port, value);
        if (code == kBoardNoError)
            for (int bit = 0; bit < 8; ++bit) Change(board, port, bit, value != 0 ? 1 : 0);
        return code;
    }
    std::int32_t SetupCounter(int board) override { return Inner.SetupCounter(board); }
    std::uint16_t* AllocateScanBuffer(std::int64_t points) override { return Inner.AllocateScanBuffer(points); }
    std::int32_t ReleaseScanBuffer(std::uint16_t* buffer) override { return Inner.ReleaseScanBuffer(buffer); }
    std::int32_t StartBackgroundScan(int board, const TScanList& channels, const TScanList& types,
                                     const TScanList& gains, int count, std::int32_t& rate, std::int32_t& preTrigger,
                                     std::int64_t& points, std::uint16_t* buffer, int options) override {
        return Inner.StartBackgroundScan(board, channels, types, gains, count, rate, preTrigger, points, buffer,
                                         options);
    }
    std::int32_t ScanStatus(int board, std::int16_t& status, std::int64_t& count, std::int64_t& index) override {
        return Inner.ScanStatus(board, status, count, index);
    }
    std::int32_t StopBackground(int board) override { return Inner.StopBackground(board); }
    std::string ErrorText(int board) const override { return Inner.ErrorText(board); }
    std::vector<std::string> ScanQuestions(int board, const TScanList& channels, const TScanList& types,
                                           const TScanList& gains, int count, std::int32_t rate,
                                           std::int64_t recordSeconds) override {
        return Inner.ScanQuestions(board, channels, types, gains, count, rate, recordSeconds);
    }
    void AcceptScan(int board) override { Inner.AcceptScan(board); }

private:
    // One line: bit n counted from port 10 is the same line as bit n - 8 of port 11.
    void Change(int board, int port, int bit, int value) {
        if (bit < 0) return;
        const long line = static_cast<long>(port - kPortA) * 8 + bit;
        // operator[] inserts 0 for a line never seen, so a first write of 0 to a line logs
        // nothing.
        int& state = State[{board, line}];
        if (state == value) return;
        state = value;
        const auto [second, ms] = Stamp ? Stamp() : std::pair<std::int64_t, std::int64_t>{0, 0};
        // The logged port and bit are the ones passed in, while the comparison uses the merged
        // line number.
        Lines += std::to_string(second) + " " + std::to_string(ms) + " " + std::to_string(board) + " " +
                 std::to_string(port) + " " + std::to_string(bit) + " " + std::to_string(value) + "\n";
    }

    TBoardDriver& Inner;
    TStamp Stamp;
    std::map<std::pair<int, long>, int> State;  // lines start off
    // Grows for the whole recording; OnlineRecording's Finish saves it as one text.
    std::string Lines;
};

}  // namespace korvalin::cli
