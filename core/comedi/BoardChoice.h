// The Record window's board: the simulated board or a Comedi device,
// chosen in the set-up while no scan runs. Every driver call goes to the
// chosen board. The port directions set so far are set again on a newly
// chosen board, with its outputs off, since the relay panel configures its
// lines (and stops every motor) once, when it attaches.
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "comedi/ComediBoard.h"
#include "recording/FileConfig.h"

namespace korvalin {

class TBoardChoice final : public TBoardDriver {
public:
    explicit TBoardChoice(TBoardDriver& simulated);
    ~TBoardChoice() override;

    bool IsSimulated() const { return Target == &Simulated; }
    TBoardDriver& Current() const { return *Target; }
    TComediBoard* Comedi() const { return Device.get(); }
    // A scan buffer is out: the board cannot change.
    bool Busy() const { return !Buffers.empty(); }

    // Opens the device and makes it the board; on a failure (or while busy)
    // the board stays as it was and the message tells why.
    TResult UseComedi(IComediSystem& system, const TComediBoardChoice& choice);
    bool UseSimulated();
    // What the next run needs of a Comedi board.
    void SetNeeds(const TBoardNeeds& needs);

    std::string ErrorText(int board) const override { return Target->ErrorText(board); }
    std::int32_t BoardName(int board, std::string& name) override { return Target->BoardName(board, name); }
    std::int32_t DeclareRevision(float revision) override { return Target->DeclareRevision(revision); }
    std::int32_t ConfigurePort(int board, int port, int direction) override;
    std::int32_t SetBit(int board, int port, int bit, int value) override { return Target->SetBit(board, port, bit, value); }
    std::int32_t WritePort(int board, int port, int value) override { return Target->WritePort(board, port, value); }
    std::int32_t SetupCounter(int board) override { return Target->SetupCounter(board); }
    std::uint16_t* AllocateScanBuffer(std::int64_t points) override;
    std::int32_t ReleaseScanBuffer(std::uint16_t* buffer) override;
    std::int32_t StartBackgroundScan(int board, const TScanList& channels, const TScanList& types, const TScanList& gains,
                                     int count, std::int32_t& rate, std::int32_t& preTrigger, std::int64_t& points,
                                     std::uint16_t* buffer, int options) override {
        return Target->StartBackgroundScan(board, channels, types, gains, count, rate, preTrigger, points, buffer, options);
    }
    std::int32_t ScanStatus(int board, std::int16_t& status, std::int64_t& count, std::int64_t& index) override {
        return Target->ScanStatus(board, status, count, index);
    }
    std::int32_t StopBackground(int board) override { return Target->StopBackground(board); }
    std::vector<std::string> ScanQuestions(int board, const TScanList& channels, const TScanList& types,
                                           const TScanList& gains, int count, std::int32_t rate,
                                           std::int64_t recordSeconds) override {
        return Target->ScanQuestions(board, channels, types, gains, count, rate, recordSeconds);
    }
    void AcceptScan(int board) override { Target->AcceptScan(board); }

private:
    void Switch(TBoardDriver* board);

    TBoardDriver& Simulated;
    std::unique_ptr<TComediBoard> Device;
    TBoardDriver* Target;
    std::map<std::pair<int, int>, int> Directions;  // (board, port) -> direction
    std::vector<std::uint16_t*> Buffers;            // handed out and not yet released
};

// What a run with these subjects needs of the board: their inputs, an
// output line per subject with stimulation, two relay lines per motor.
TBoardNeeds BoardNeedsOf(const std::vector<TFileConfig>& subjects, bool stimulation, bool motors);

}  // namespace korvalin
