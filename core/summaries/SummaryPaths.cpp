/*
 * Splits a path at its last '/' into folder, name and suffix, and locates companion files beside a
 * path through TCompanionFiles.
 */
#include "summaries/SummaryPaths.h"

#include <filesystem>
#include <system_error>

#include "common/FolderAccess.h"
#include "recording/CompanionFiles.h"

namespace korvalin {

namespace {
std::size_t NameStart(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? 0 : slash + 1;
}
std::size_t SuffixStart(const std::string& path) {
    const std::size_t dot = path.find_last_of('.');
    // A leading dot names a hidden file, not a suffix.
    if (dot == std::string::npos || dot <= NameStart(path)) return std::string::npos;
    return dot;
}
}  // namespace

std::string SuffixOf(const std::string& path) {
    const std::size_t dot = SuffixStart(path);
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

bool HasSuffix(const std::string& path, std::string_view suffix) {
    // Case is ignored, so "x.ODF" matches ".odf".
    return SameIgnoringCase(SuffixOf(path), suffix);
}

std::string WithoutSuffix(const std::string& path) {
    const std::size_t dot = SuffixStart(path);
    return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string FindBeside(const std::string& base, std::string_view suffix) {
    // The companion finder strips exactly the ".ODF" added here.
    return TCompanionFiles(base + std::string(kRecordingExtension)).Find(suffix);
}

std::string FileNameOf(const std::string& path) { return path.substr(NameStart(path)); }

std::string FolderOf(const std::string& path) {
    const std::size_t start = NameStart(path);
    // With no slash the folder is "."; "/x" keeps "/" as its folder, and "a/b" gives "a".
    return start == 0 ? std::string(".") : path.substr(0, start - 1 == 0 ? 1 : start - 1);
}

}  // namespace korvalin
