// The protocol settings that live only in the windows (choice, direction,
// output mode, pulse and time-out, Override, scoring source, criteria file),
// kept beside a configuration as CONFIG.cfg.protocol: "key = value" lines.
// Together with the fields Update wrote into the configuration they give
// back the whole protocol.
#pragma once

#include <string>
#include <vector>

#include "common/Result.h"
#include "common/TemporaryFile.h"
#include "deprivation/ProtocolSettings.h"
#include "recording/FileConfig.h"
#include "recording/RecordingConfig.h"

namespace korvalin {

struct TProtocolFile {
    TProtocolSettings Settings;
    std::string CriteriaFile;  // empty: the built-in defaults
};

std::string ProtocolTypeName(TProtocolType type);
bool ParseProtocolType(const std::string& text, TProtocolType& type);
std::string DirectionName(TDirectionRule rule);
bool ParseDirection(const std::string& text, TDirectionRule& rule);

// The text of the window-only settings.
std::string ProtocolText(const TProtocolFile& protocol, int subjectCount);
// Writes the protocol text under a temporary name beside `path`; the
// caller commits it (or lets it go, which removes it).
TResult StageProtocolFile(const std::string& path, const TProtocolFile& protocol, int subjectCount,
                          TTemporaryFile& part);

// The configuration and its CONFIG.cfg.protocol together, both or neither:
// each is written and synced under a temporary name, then both take their
// names; when the protocol file cannot take its name the configuration
// keeps what it held.
TResult SaveConfigurationWithProtocol(const std::string& configPath, const TRecordingConfig& config,
                                      const std::vector<TFileConfig>& subjects, const TProtocolFile& protocol);

// Whether a configuration holds a protocol: a CONFIG.cfg.protocol beside
// it, or a deprivation mode set in it.
bool HoldsProtocol(const std::string& configPath, const TRecordingConfig& config);

// The protocol held by a configuration and, when it exists, its
// CONFIG.cfg.protocol file; a damaged file is refused with its line (and
// `protocol` is left as it was). The pairs are the configuration's when it
// deprives (TSD or RSD) and they pair every subject with another; the
// default pairs otherwise. The Online Score tab's settings other than the
// scoring source are held by neither file: they are kept from `protocol`,
// and so are the SD latency and duration when the protocol is "none" (a
// configuration without deprivation or stimulation records no window).
TResult ReadProtocol(const std::string& configPath, const TRecordingConfig& config,
                     const std::vector<TFileConfig>& subjects, TProtocolFile& protocol);

}  // namespace korvalin
