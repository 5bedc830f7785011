// Faults set on the simulated board before `record` runs. The program sets
// none; a build of the command for the tests sets the ones its environment
// names, so that a run can meet a board that refuses writes.
#pragma once

namespace korvalin {
class TSimulatedBoard;
}

namespace korvalin::cli {

void SetSimulatedBoardFaults(TSimulatedBoard& board);

}  // namespace korvalin::cli
