// The protocol settings that live only in the windows (choice, direction,
// output mode, pulse and time-out, Override, scoring source, criteria file),
// kept beside a configuration as CONFIG.cfg.protocol: "key = value" lines.
// Together with the fields Update wrote into the configuration they give
// back the whole protocol. The file records the CRC-32 of the configuration
// it was saved with ("configuration-crc32"): a configuration and a protocol
// file that were not saved together (a save cut off between its two
// renames, one of them replaced on its own) are refused by every reader.
// A file without that line (saved before it was written) is taken as it is.
#pragma once

#include <cstdint>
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
    // The criteria file in force; empty: the built-in criteria. Read back
    // as a full path (a relative one is taken from the configuration's
    // folder); written relative to that folder when it lies there or below.
    std::string CriteriaFile;
    // Not written: why the criteria in force would not come back from
    // CriteriaFile (a difference, or the file cannot be read); empty when they would.
    std::string CriteriaNotKept;
};

// Why the criteria file a configuration's protocol file names cannot be
// used: `reason` (the reader's message) said of CONFIG.cfg.protocol.
std::string CriteriaFileFault(const std::string& configPath, const std::string& reason);

// The question a save asks when the criteria in force would not come back
// with the configuration (CriteriaNotKept); empty when they would.
std::string CriteriaNotKeptQuestion(const TProtocolFile& protocol);

std::string ProtocolTypeName(TProtocolType type);
bool ParseProtocolType(const std::string& text, TProtocolType& type);
std::string DirectionName(TDirectionRule rule);
bool ParseDirection(const std::string& text, TDirectionRule& rule);

// The CRC-32 of a configuration's bytes as its protocol file records it
// (eight lower-case hexadecimal digits).
std::string ConfigurationStamp(const std::vector<std::uint8_t>& bytes);
// The text of the window-only settings; with a stamp, the
// configuration-crc32 line last.
std::string ProtocolText(const TProtocolFile& protocol, int subjectCount, const std::string& stamp = {});
// Writes the protocol text under a temporary name beside `path`; the
// caller commits it (or lets it go, which removes it).
TResult StageProtocolFile(const std::string& path, const TProtocolFile& protocol, int subjectCount,
                          const std::string& stamp, TTemporaryFile& part);

// The configuration and its CONFIG.cfg.protocol together, both or neither:
// each is written and synced under a temporary name, then both take their
// names, the protocol file first; when the configuration cannot take its
// name the protocol file keeps what it held. A kill between the two renames
// leaves the new protocol file (stamped with the new configuration) beside
// the old configuration: refused by the readers, never run.
TResult SaveConfigurationWithProtocol(const std::string& configPath, const TRecordingConfig& config,
                                      const std::vector<TFileConfig>& subjects, const TProtocolFile& protocol);

// Whether a configuration holds a protocol: a CONFIG.cfg.protocol beside
// it, or a deprivation mode set in it.
bool HoldsProtocol(const std::string& configPath, const TRecordingConfig& config);

// The protocol held by a configuration and, when it exists, its
// CONFIG.cfg.protocol file; a damaged file is refused with its line, a
// file that is no text and a file not saved with the configuration are
// refused by name (and `protocol` is left as it was). The pairs are the configuration's when it
// deprives (TSD or RSD) and they pair every subject with another; the
// default pairs otherwise. The Online Score tab's settings other than the
// scoring source are held by neither file: they are kept from `protocol`,
// and so are the SD latency and duration when the protocol is "none" (a
// configuration without deprivation or stimulation records no window).
TResult ReadProtocol(const std::string& configPath, const TRecordingConfig& config,
                     const std::vector<TFileConfig>& subjects, TProtocolFile& protocol);

}  // namespace korvalin
