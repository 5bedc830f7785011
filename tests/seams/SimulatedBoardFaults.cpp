// The test build of korvalin-cli (korvalin-cli-faults): `record` on the
// simulated board with the output lines named in KORVALIN_FAILING_LINES
// ("board:line,board:line", line counted from port 10) refusing every write.
#include <cstdlib>
#include <string>

#include "BoardFaults.h"
#include "simulation/SimulatedBoard.h"

namespace korvalin::cli {

void SetSimulatedBoardFaults(TSimulatedBoard& board) {
    const char* text = std::getenv("KORVALIN_FAILING_LINES");
    if (!text) return;
    const std::string lines = text;
    std::size_t at = 0;
    while (at < lines.size()) {
        std::size_t end = lines.find(',', at);
        if (end == std::string::npos) end = lines.size();
        const std::string item = lines.substr(at, end - at);
        if (const std::size_t colon = item.find(':'); colon != std::string::npos)
            board.FailLine(std::atoi(item.substr(0, colon).c_str()), std::atoi(item.substr(colon + 1).c_str()));
        at = end + 1;
    }
}

}  // namespace korvalin::cli
