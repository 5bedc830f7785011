// Building the subject list of a recording set-up.
#pragma once

#include <vector>

#include "recording/FileConfig.h"
#include "recording/RecordingConfig.h"

namespace korvalin {

// Numbers every analog channel of every subject, in order, to the next board
// input (0, 1, 2, ...); counts the used and free inputs.
void RenumberPorts(TRecordingConfig& config, std::vector<TFileConfig>& subjects);

// A fresh subject list of config.SubjectCount default subjects, named
// "Subject1", "Subject2", ..., at the configuration's version, ports numbered.
std::vector<TFileConfig> BuildSubjects(TRecordingConfig& config);

}  // namespace korvalin
