// What a command prints on standard output, with its failure told: a full
// disk or a closed pipe under standard output is named with its reason on
// standard error ("Cannot write standard output: No space left on
// device") and gives the exit code 1. Told once per run.
#pragma once

#include <string>

namespace korvalin::cli {

// Writes `text` and flushes; 0 when all of it was handed to the system,
// else the failure is told and 1 returned.
int PrintStandardOutput(const std::string& text);
// Flushes what is still buffered (text printed by other means) and tells a
// failure as above; returns `code` when nothing failed, else 1.
int FinishStandardOutput(int code);

}  // namespace korvalin::cli
