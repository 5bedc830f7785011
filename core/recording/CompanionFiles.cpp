#include "recording/CompanionFiles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/FolderAccess.h"
#include "common/InputLog.h"

namespace korvalin {

namespace {

// The existing regular file (or link to one) named like `name` in `folder`
// without regard to case; empty when there is none.
std::string FindIgnoringCase(const std::filesystem::path& folder, const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path exact = folder / name;
    if (fs::is_regular_file(exact, ec)) return exact.string();
    std::vector<std::string> matches;
    const fs::path dir = folder.empty() ? fs::path(".") : folder;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        std::error_code typeError;
        if (SameIgnoringCase(candidate, name) && it->is_regular_file(typeError)) matches.push_back(candidate);
    }
    if (matches.empty()) return {};
    std::sort(matches.begin(), matches.end());
    // A run that reads what it found must not write under the name it looked for.
    TInputLog::NoteLookup(exact.string(), (folder / matches.front()).string());
    return (folder / matches.front()).string();
}

}  // namespace

TCompanionFiles::TCompanionFiles(const std::string& recordingPath)
    : Recording(recordingPath), Base(BasePathOf(recordingPath)) {}

std::string TCompanionFiles::BasePathOf(const std::string& recordingPath) {
    const std::size_t n = kRecordingExtension.size();
    const std::size_t slash = recordingPath.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // A name that is only ".odf" keeps it: a base name cannot be empty.
    if (recordingPath.size() >= nameStart + n + 1 &&
        SameIgnoringCase(std::string_view(recordingPath).substr(recordingPath.size() - n), kRecordingExtension))
        return recordingPath.substr(0, recordingPath.size() - n);
    return recordingPath;
}

std::string TCompanionFiles::Existing(std::string_view extension) const {
    const std::filesystem::path base(Base);
    return FindIgnoringCase(base.parent_path(), base.filename().string() + std::string(extension));
}

std::string TCompanionFiles::Find(std::string_view extension) const {
    const std::string found = Existing(extension);
    return found.empty() ? Base + std::string(extension) : found;
}

std::string TCompanionFiles::FindInFolder(const std::string& folder, const std::string& name) {
    return FindIgnoringCase(std::filesystem::path(folder), name);
}

bool TCompanionFiles::Exists(std::string_view extension) const { return !Existing(extension).empty(); }

TOutputGuard TCompanionFiles::Inputs(std::string_view updated) const {
    TOutputGuard inputs{Recording};
    for (const std::string_view extension :
         {kScoreExtension, kSpectraExtension, kEventExtension, kVideoExtension, kMarkerExtension})
        if (extension != updated) inputs.Add(Existing(extension));  // an empty name is ignored
    return inputs;
}

}  // namespace korvalin
