#include "common/OutputGuard.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>
#include <utility>

#include "common/BinaryFile.h"
#include "common/FolderAccess.h"
#include "common/InputLog.h"

namespace korvalin {

namespace {

// The absolute path with "." and ".." and the links of its existing part resolved.
std::filesystem::path Resolved(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    if (ec) p = path;
    std::filesystem::path r = std::filesystem::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : r;
}

// True when `output` names no file yet and would be created in the folder
// of `wanted` under its name in any case.
bool CaseVariant(const std::string& output, const std::string& wanted) {
    struct stat st {};
    if (::lstat(output.c_str(), &st) == 0) return false;
    const std::filesystem::path o(output), i(wanted);
    if (!SameIgnoringCase(o.filename().string(), i.filename().string())) return false;
    const auto folder = [](const std::filesystem::path& p) {
        return p.parent_path().empty() ? std::string(".") : p.parent_path().string();
    };
    return Resolved(folder(o)) == Resolved(folder(i));
}

}  // namespace

bool SameIdentity(std::uint64_t deviceA, std::uint64_t inodeA, std::uint64_t deviceB, std::uint64_t inodeB) {
    // An inode number is unique on its device only.
    return deviceA == deviceB && inodeA == inodeB;
}

bool SameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return SameIdentity(sa.st_dev, sa.st_ino, sb.st_dev, sb.st_ino);
    return Resolved(a) == Resolved(b);
}

TOutputGuard::TOutputGuard(std::initializer_list<std::string> inputs) {
    for (const std::string& input : inputs) Add(input);
}

TOutputGuard::TOutputGuard(std::vector<std::string> inputs) {
    for (std::string& input : inputs)
        if (!input.empty()) Files.push_back(std::move(input));
}

TOutputGuard& TOutputGuard::Add(const std::string& input) {
    if (!input.empty()) Files.push_back(input);
    return *this;
}

TOutputGuard& TOutputGuard::Add(const TOutputGuard& other) {
    for (const std::string& input : other.Files) Files.push_back(input);
    for (const auto& lookup : other.Lookups) Lookups.push_back(lookup);
    return *this;
}

TOutputGuard& TOutputGuard::Add(const TInputLog& log) {
    for (const std::string& input : log.Files()) Add(input);
    for (const auto& [wanted, found] : log.Lookups()) AddLookup(wanted, found);
    return *this;
}

TOutputGuard& TOutputGuard::AddLookup(const std::string& wanted, const std::string& found) {
    if (!wanted.empty() && !found.empty()) Lookups.emplace_back(wanted, found);
    return *this;
}

std::string TOutputGuard::InputAt(const std::string& output) const {
    if (output.empty()) return {};
    for (const std::string& input : Files)
        if (SameFile(output, input)) return input;
    // A new file under the name looked for, in any case, would be found in
    // place of the file taken for it.
    for (const auto& [wanted, found] : Lookups)
        if (SameFile(output, wanted) || CaseVariant(output, wanted)) return found;
    return {};
}

std::string TOutputGuard::Reason(const std::string& output) const {
    const std::string input = InputAt(output);
    return input.empty() ? std::string() : "it is " + input + ", one of the files this run reads. Choose another file name.";
}

TResult TOutputGuard::Check(const std::string& output, std::string_view words) const {
    const std::string reason = Reason(output);
    return reason.empty() ? TResult::Success() : TResult::Failure(FileMessage(words, output, reason));
}

}  // namespace korvalin
