/*
 * Forwards every driver call to the chosen board while keeping two records: the direction set for
 * each (board, port) and the scan buffers handed out but not released. The buffer list makes
 * Busy() block any change of board and lets the destructor hand back buffers still out; the
 * direction map lets Switch replay the configuration on a newly chosen board. BoardNeedsOf sums a
 * run's needs from its subjects.
 */
#include "comedi/BoardChoice.h"

#include <algorithm>

namespace korvalin {

namespace {

constexpr int kOutputSubjects = 16;  // subjects with an output line on board 0
constexpr int kMotors = 8;           // motors on the relay board, two lines each

}  // namespace

// Starts on the simulated board with no device.
TBoardChoice::TBoardChoice(TBoardDriver& simulated) : Simulated(simulated), Target(&simulated) {}

TBoardChoice::~TBoardChoice() {
    // Buffers still out go back to the board that gave them.
    for (std::uint16_t* b : Buffers) Target->ReleaseScanBuffer(b);
}

void TBoardChoice::Switch(TBoardDriver* board) {
    Target = board;
    // As when the relay panel attaches: the lines configured, every output off.
    for (const auto& [where, direction] : Directions) {
        Target->ConfigurePort(where.first, where.second, direction);
        if (direction == kPortOutput) Target->WritePort(where.first, where.second, 0);
    }
}

TResult TBoardChoice::UseComedi(IComediSystem& system, const TComediBoardChoice& choice) {
    if (Busy()) return TResult::Failure("The board cannot change while a scan runs.");
    auto board = std::make_unique<TComediBoard>(system);
    // A failed Open returns before Switch, so the target is unchanged and the new board is freed
    // with its unique_ptr.
    if (TResult r = board->Open(choice); !r) return r;
    // Switch first, then the move destroys any earlier device only once Target no longer points at
    // it.
    Switch(board.get());
    Device = std::move(board);
    return TResult::Success();
}

bool TBoardChoice::UseSimulated() {
    if (Busy()) return false;
    if (IsSimulated()) return true;
    Switch(&Simulated);
    Device.reset();
    return true;
}

void TBoardChoice::SetNeeds(const TBoardNeeds& needs) {
    // Needs reach only a Comedi device; on the simulated board they are dropped.
    if (Device) Device->SetNeeds(needs);
}

std::int32_t TBoardChoice::ConfigurePort(int board, int port, int direction) {
    // The direction is recorded whatever the board's call returns.
    Directions[{board, port}] = direction;
    return Target->ConfigurePort(board, port, direction);
}

std::uint16_t* TBoardChoice::AllocateScanBuffer(std::int64_t points) {
    std::uint16_t* b = Target->AllocateScanBuffer(points);
    // A null buffer is not tracked, so it never makes the choice busy.
    if (b) Buffers.push_back(b);
    return b;
}

std::int32_t TBoardChoice::ReleaseScanBuffer(std::uint16_t* buffer) {
    // Removes every copy of the pointer; one not tracked is still passed to the board.
    Buffers.erase(std::remove(Buffers.begin(), Buffers.end(), buffer), Buffers.end());
    return Target->ReleaseScanBuffer(buffer);
}

TBoardNeeds BoardNeedsOf(const std::vector<TFileConfig>& subjects, bool stimulation, bool motors) {
    TBoardNeeds needs;
    for (const auto& s : subjects)
        for (const auto& ch : s.ADChannels)
            if (ch.ADPort >= 0 && ch.ADPort < 64) needs.Inputs |= std::uint64_t{1} << ch.ADPort;
    const int n = static_cast<int>(subjects.size());
    needs.OutputLines = stimulation ? std::min(n, kOutputSubjects) : 0;
    // Example: 20 subjects with stimulation and motors give 16 output lines and 2 x 8 = 16 relay
    // lines.
    needs.RelayLines = motors ? 2 * std::min(n, kMotors) : 0;
    return needs;
}

}  // namespace korvalin
