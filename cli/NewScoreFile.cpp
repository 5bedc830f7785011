/*
 * Notes at construction whether a score file already sat beside the recording. At destruction it
 * deletes a score file that has appeared since, unless one was there before or Keep was called.
 */
#include "NewScoreFile.h"

#include <filesystem>
#include <system_error>

#include "recording/CompanionFiles.h"

namespace korvalin::cli {

TNewScoreFile::TNewScoreFile(const std::string& recordingPath) : Recording(recordingPath) {
    std::error_code ec;
    const std::string score = TCompanionFiles(recordingPath).Find(kScoreExtension);
    // Anything of that name (or a name that cannot be examined) was there before.
    const auto status = std::filesystem::symlink_status(score, ec);
    // An error other than not-found counts as the file existing, so a name that cannot be examined
    // is never removed.
    Existed = ec ? ec != std::errc::no_such_file_or_directory : std::filesystem::exists(status);
}

TNewScoreFile::~TNewScoreFile() {
    if (Existed) return;
    const TCompanionFiles files(Recording);
    if (!files.Exists(kScoreExtension)) return;
    std::error_code ec;
    const std::string score = files.Find(kScoreExtension);
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(score, ec))) std::filesystem::remove(score, ec);
}

}  // namespace korvalin::cli
