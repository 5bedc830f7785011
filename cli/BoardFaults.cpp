/*
 * Leaves the simulated board without faults: its body does nothing.
 */
#include "BoardFaults.h"

namespace korvalin::cli {

void SetSimulatedBoardFaults(TSimulatedBoard&) {}

}  // namespace korvalin::cli
