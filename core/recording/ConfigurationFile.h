// Recording configuration files (".cfg"): the recording-wide configuration,
// then the header of every subject in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/Result.h"
#include "common/TemporaryFile.h"
#include "recording/FileConfig.h"
#include "recording/RecordingConfig.h"

namespace korvalin {

// Writes the configuration beside the target and renames it into place, so
// that a failed save leaves an existing file as it was.
TResult SaveConfiguration(const std::string& path, const TRecordingConfig& config,
                          const std::vector<TFileConfig>& subjects);
// The bytes of the configuration file of this set-up.
std::vector<std::uint8_t> ConfigurationImage(const TRecordingConfig& config, const std::vector<TFileConfig>& subjects);
// Writes the configuration under a temporary name beside `path`; the caller
// commits it (or lets it go, which removes it).
TResult StageConfiguration(const std::string& path, const TRecordingConfig& config,
                           const std::vector<TFileConfig>& subjects, TTemporaryFile& part);
// The same with the bytes already made (ConfigurationImage).
TResult StageConfiguration(const std::string& path, const std::vector<std::uint8_t>& image, TTemporaryFile& part);

// Reads a whole configuration into fresh records and takes it over only when
// it is complete and valid. The loaded set-up is brought to the current
// version, so that recordings made from it are written as current files.
TResult LoadConfiguration(const std::string& path, TRecordingConfig& config, std::vector<TFileConfig>& subjects);

}  // namespace korvalin
