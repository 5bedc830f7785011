/*
 * Makes an append undoable by keeping the target's length, device and inode in a journal beside
 * it. Begin writes the journal before any member is set, so Active means a journal is on disk.
 * Commit only removes the journal; Rollback, which the destructor also runs, cuts the file back
 * first. Recover handles a journal left by a stopped run and cuts the file only when the journal
 * still matches it.
 */
#include "exports/AppendJournal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "common/BinaryFile.h"
#include "common/FolderAccess.h"
#include "common/TemporaryFile.h"

namespace korvalin {

namespace {

constexpr const char* kFirstLine = "korvalin append journal";

std::string FolderOf(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare file name has an empty parent, so the current folder is used instead.
    return folder.empty() ? "." : folder;
}

TResult RemoveJournal(const std::string& journal) {
    // A journal that is already gone (ENOENT) counts as removed.
    if (::unlink(journal.c_str()) != 0 && errno != ENOENT)
        return TResult::Failure(FileMessage("Cannot remove", journal, SystemReason(errno)));
    // Syncing the folder puts the removal itself on the disk; the result of that sync is not
    // checked.
    SyncFolder(FolderOf(journal));
    return TResult::Success();
}

}  // namespace

TResult TAppendJournal::CutBack(const std::string& path, std::int64_t length, const std::string& words) {
    TBinaryFile file;
    if (!file.Open(path, "r+b") || !file.Truncate(length) || !file.Sync()) {
        // The file's own error is used first; errno gives the reason only when that error is
        // empty.
        const std::string reason = file.Error().empty() ? SystemReason(errno) : file.Error();
        return TResult::Failure(FileMessage(words, path, reason));
    }
    if (!file.Close()) return TResult::Failure(FileMessage(words, path, file.Error()));
    return TResult::Success();
}

TAppendJournal::~TAppendJournal() {
    // An append that ended without being done is undone.
    if (Active()) Rollback();
}

std::string TAppendJournal::PathOf(const std::string& target) {
    std::error_code ec;
    // Resolving links keeps one journal per real file; on an error the path is used as given.
    std::filesystem::path file = std::filesystem::weakly_canonical(std::filesystem::absolute(target, ec), ec);
    if (ec || file.empty()) file = target;
    return (file.parent_path() / (std::string(TTemporaryFile::kPrefix) + file.filename().string() + ".appending")).string();
}

TResult TAppendJournal::Begin(const std::string& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) return TResult::Failure(FileMessage("Cannot append to", target, SystemReason(errno)));
    const std::string journal = PathOf(target);
    std::ostringstream text;
    text << kFirstLine << '\n'
         << static_cast<long long>(st.st_size) << ' ' << static_cast<unsigned long long>(st.st_dev) << ' '
         << static_cast<unsigned long long>(st.st_ino) << '\n';
    const std::string bytes = text.str();
    constexpr const char* kWords = "Cannot keep the length of the file appended to in";
    if (TResult r = TTemporaryFile::WriteWhole(journal, bytes.data(), bytes.size(), kWords); !r) return r;
    Target = target;
    Journal = journal;
    Length = static_cast<std::int64_t>(st.st_size);
    return TResult::Success();
}

TResult TAppendJournal::Commit() {
    if (!Active()) return TResult::Success();
    TResult r = RemoveJournal(Journal);
    if (!r) return r;
    // Journal is cleared only after the removal succeeds, so a failed Commit leaves Active true.
    Journal.clear();
    return r;
}

TResult TAppendJournal::Rollback() {
    if (!Active()) return TResult::Success();
    // Kept when the cut cannot be made: the next append or repair makes it.
    if (TResult r = CutBack(Target, Length); !r) return r;
    TResult r = RemoveJournal(Journal);
    // Cleared even when the removal fails: the file is already cut, so a leftover journal would
    // only cut it to the same length in Recover.
    Journal.clear();
    return r;
}

TResult TAppendJournal::Recover(const std::string& target, bool& found, std::int64_t& dropped) {
    found = false;
    dropped = 0;
    const std::string journal = PathOf(target);
    struct stat js {};
    // No journal means no stopped append: found stays false and dropped stays 0.
    if (::lstat(journal.c_str(), &js) != 0) return TResult::Success();
    // Written whole by Begin: a line of words, then length, device and inode.
    std::string text(256, '\0');
    TBinaryFile file;
    if (!file.Open(journal, "rb"))
        return TResult::Failure(FileMessage("Cannot read", journal, file.Error()) +
                                " (it keeps the length of " + target + " before an append that was stopped)");
    // At most 256 bytes are read, enough for the first line and the three numbers.
    text.resize(file.Read(text.data(), text.size()));
    file.Close();
    std::istringstream in(text);
    std::string first;
    long long length = -1;
    unsigned long long device = 0, inode = 0;
    // Contents that cannot be read fail without removing the journal or touching the target.
    if (!std::getline(in, first) || first != kFirstLine || !(in >> length >> device >> inode) || length < 0)
        return TResult::Failure("Cannot read " + journal + " (it keeps the length of " + target +
                                " before an append that was stopped): it is not a journal of this program");
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0 || static_cast<unsigned long long>(st.st_dev) != device ||
        static_cast<unsigned long long>(st.st_ino) != inode || st.st_size < length) {
        // The file was replaced or changed since: the journal is not its.
        return RemoveJournal(journal);
    }
    if (TResult r = CutBack(target, length); !r) return r;
    found = true;
    // Example: a 1000-byte file journaled at 800 is cut to 800, giving dropped = 200.
    dropped = static_cast<std::int64_t>(st.st_size) - length;
    return RemoveJournal(journal);
}

}  // namespace korvalin
