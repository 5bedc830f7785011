// The relay panel's board: the protocol window exists before any Record
// window, so its relay and motor lines go through this switch to the board
// of the Record window in use (or to none: every call then reports a
// missing board and nothing is written).
#pragma once

#include "acquisition/BoardDriver.h"

namespace korvalin::gui {

// Each override passes its arguments unchanged to Target when one is set. Otherwise it returns
// kNoBoard, a null buffer or a fixed text, and no board is touched.
class TBoardSwitch : public TBoardDriver {
public:
    // The status that each integer-returning call gives while no target is set.
    static constexpr std::int32_t kNoBoard = 1;

    // The pointer is stored but not owned, so a board deleted while still set would leave it
    // dangling. Passing nullptr detaches it.
    void SetTarget(TBoardDriver* board) { Target = board; }
    TBoardDriver* Current() const { return Target; }

    std::int32_t BoardName(int board, std::string& name) override {
        return Target ? Target->BoardName(board, name) : kNoBoard;
    }
    std::int32_t DeclareRevision(float revision) override { return Target ? Target->DeclareRevision(revision) : kNoBoard; }
    std::int32_t ConfigurePort(int board, int port, int direction) override {
        return Target ? Target->ConfigurePort(board, port, direction) : kNoBoard;
    }
    std::int32_t SetBit(int board, int port, int bit, int value) override {
        return Target ? Target->SetBit(board, port, bit, value) : kNoBoard;
    }
    std::int32_t WritePort(int board, int port, int value) override {
        return Target ? Target->WritePort(board, port, value) : kNoBoard;
    }
    std::int32_t SetupCounter(int board) override { return Target ? Target->SetupCounter(board) : kNoBoard; }
    // With no target the caller gets nullptr rather than a status, so it has to check the pointer.
    std::uint16_t* AllocateScanBuffer(std::int64_t points) override {
        return Target ? Target->AllocateScanBuffer(points) : nullptr;
    }
    std::int32_t ReleaseScanBuffer(std::uint16_t* buffer) override {
        return Target ? Target->ReleaseScanBuffer(buffer) : kNoBoard;
    }
    std::int32_t StartBackgroundScan(int board, const TScanList& channels, const TScanList& types, const TScanList& gains,
                                     int count, std::int32_t& rate, std::int32_t& preTrigger, std::int64_t& points,
                                     std::uint16_t* buffer, int options) override {
        // rate, preTrigger and points are in/out references passed straight through. With no
        // target they keep the values the caller set.
        return Target ? Target->StartBackgroundScan(board, channels, types, gains, count, rate, preTrigger, points, buffer,
                                                    options)
                      : kNoBoard;
    }
    std::int32_t ScanStatus(int board, std::int16_t& status, std::int64_t& count, std::int64_t& index) override {
        return Target ? Target->ScanStatus(board, status, count, index) : kNoBoard;
    }
    std::int32_t StopBackground(int board) override { return Target ? Target->StopBackground(board) : kNoBoard; }
    std::string ErrorText(int board) const override {
        // The only call that says in words why nothing happened.
        return Target ? Target->ErrorText(board) : "no Record window is open to lend its board";
    }

private:
    // Not owned. Null until SetTarget is given a board.
    TBoardDriver* Target = nullptr;
};

}  // namespace korvalin::gui
