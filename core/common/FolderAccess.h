// Whether files can be created in a folder, and short temporary names in it.
#pragma once

#include <string>
#include <string_view>

#include "common/Result.h"

namespace korvalin {

// Tries to create (and removes again) a file in the folder; the failure names
// the folder and the system's reason. An empty folder is the current folder.
TResult CheckFolderWritable(const std::string& folder);

// A short name for a temporary file in the folder of `path` (hidden, unique
// within this process), so that it can be renamed onto `path` when complete.
std::string TemporaryPathBeside(const std::string& path);

// Puts the folder's entries (a file created, renamed or removed in it) on
// the disk too, where the system can say so. An empty folder is the current
// folder.
void SyncFolder(const std::string& folder);

// Two file names that differ at most in the case of their letters
// ("Rat7.SLP" and "rat7.slp"): how the readers find the files beside a
// recording.
bool SameIgnoringCase(std::string_view a, std::string_view b);

// The system's text for an error number ("Permission denied"), with a
// folder called a folder.
std::string SystemReason(int error);

}  // namespace korvalin
