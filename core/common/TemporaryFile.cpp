#include "common/TemporaryFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <random>

namespace korvalin {

namespace {

std::string FolderOf(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// The file a final name stands for: the name itself, or the file its
// symbolic link leads to (a link may lead to another folder).
std::string LinkTarget(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    return ec || target.empty() ? path : target.string();
}

// The longest file name the folder takes; 255 where it cannot be asked.
long NameLimit(const std::string& folder) {
    errno = 0;
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? limit : NAME_MAX;
}

constexpr std::size_t kRandomLetters = 6;

// InjectRenameKill: the rename that ends the process (0: none), and the
// renames of finished files so far.
int KillAtRename = 0;
int Renames = 0;

bool IsLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The final file name as far as it fits before `tail` within `limit`
// bytes, cut at a whole character.
std::string NamePart(const std::string& finalName, std::size_t tail, long limit) {
    const long room = limit - static_cast<long>(TTemporaryFile::kPrefix.size() + tail);
    if (room <= 0) return {};
    if (static_cast<long>(finalName.size()) <= room) return finalName;
    std::string part = finalName.substr(0, static_cast<std::size_t>(room));
    // Not ending inside a UTF-8 character.
    std::size_t end = part.size();
    std::size_t lead = end;
    while (lead > 0 && (static_cast<unsigned char>(part[lead - 1]) & 0xC0) == 0x80) --lead;
    if (lead > 0 && static_cast<unsigned char>(part[lead - 1]) >= 0xC0) {
        const unsigned char c = static_cast<unsigned char>(part[lead - 1]);
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        if (end - (lead - 1) < length) end = lead - 1;
    }
    part.resize(end);
    return part;
}

// Removes `path` when nothing holds its lock and it is still the file that
// was examined; true when it was removed.
bool RemoveUnlocked(const std::string& path, bool remove) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool free = false;
    struct stat held {};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        struct stat named {};
        free = ::lstat(path.c_str(), &named) == 0 && SameIdentity(named.st_dev, named.st_ino, held.st_dev, held.st_ino);
        if (free && remove) free = ::unlink(path.c_str()) == 0;
    }
    ::close(fd);
    return free;
}

// The stale temporary files of `target` (no link), removed when `remove`.
std::vector<std::string> StaleOf(const std::string& target, bool remove) {
    std::vector<std::string> found;
    const std::filesystem::path t(target);
    const std::string finalName = t.filename().string();
    if (finalName.empty()) return found;
    const std::string folder = FolderOf(target);
    const long limit = NameLimit(folder);
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::string part;
        long pid = 0;
        if (!TTemporaryFile::ParseName(name, part, pid) || part.empty()) continue;
        // The whole final name, or its beginning where the name was cut at the limit.
        const bool ours = part == finalName || (part.size() < finalName.size() && finalName.rfind(part, 0) == 0 &&
                                                static_cast<long>(name.size()) + 4 > limit);
        // Whose it is decides nothing: a live writer holds the lock on its
        // file (process ids are reused, and a writer elsewhere has one of
        // another system's).
        if (!ours) continue;
        const std::string path = (std::filesystem::path(folder) / name).string();
        if (RemoveUnlocked(path, remove)) found.push_back(path);
    }
    return found;
}

}  // namespace

bool TTemporaryFile::ParseName(const std::string& name, std::string& finalName, long& pid) {
    if (name.rfind(kPrefix, 0) != 0) return false;
    const std::size_t lastDot = name.rfind('.');
    if (lastDot == std::string::npos || lastDot < kPrefix.size() || name.size() - lastDot - 1 != kRandomLetters) return false;
    for (std::size_t i = lastDot + 1; i < name.size(); ++i)
        if (!IsLetterOrDigit(name[i])) return false;
    const std::size_t pidDot = name.rfind('.', lastDot - 1);
    if (pidDot == std::string::npos || pidDot < kPrefix.size() || pidDot + 1 >= lastDot) return false;
    const std::string digits = name.substr(pidDot + 1, lastDot - pidDot - 1);
    if (digits.size() > 9) return false;
    long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    finalName = name.substr(kPrefix.size(), pidDot - kPrefix.size());
    pid = value;
    return true;
}

std::vector<std::string> TTemporaryFile::StaleTemporaries(const std::string& finalPath) {
    return StaleOf(LinkTarget(finalPath), false);
}

std::vector<std::string> TTemporaryFile::RemoveStaleTemporaries(const std::string& finalPath) {
    return StaleOf(LinkTarget(finalPath), true);
}

std::string TTemporaryFile::NameProblem(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    if (name.empty()) return "No file name";
    const long limit = NameLimit(FolderOf(path));
    if (static_cast<long>(name.size()) > limit)
        return "File name too long (" + std::to_string(name.size()) + " bytes; at most " + std::to_string(limit) + ")";
    if (path.size() >= PATH_MAX) return "Path too long (" + std::to_string(path.size()) + " bytes)";
    return {};
}

namespace {

// The checks of a final name before anything is created; `target` is the
// file it stands for (the name itself, or the file its link leads to).
TResult CheckFinalName(const std::string& finalPath, std::string_view words, const TOutputGuard& inputs,
                       std::string& target) {
    if (TResult r = inputs.Check(finalPath, words); !r) return r;
    if (std::string problem = TTemporaryFile::NameProblem(finalPath); !problem.empty())
        return TResult::Failure(FileMessage(words, finalPath, problem));
    // Nothing but a file is replaced.
    if (std::string problem = NotRegularReason(finalPath); !problem.empty())
        return TResult::Failure(FileMessage(words, finalPath, problem));
    target = LinkTarget(finalPath);
    if (target != finalPath)
        if (std::string problem = TTemporaryFile::NameProblem(target); !problem.empty())
            return TResult::Failure(FileMessage(words, finalPath, problem));
    return TResult::Success();
}

}  // namespace

TResult TTemporaryFile::Check(const std::string& finalPath, std::string_view words, const TOutputGuard& inputs) {
    std::string target;
    if (TResult r = CheckFinalName(finalPath, words, inputs, target); !r) return r;
    // The folder must take the temporary file.
    if (::access(FolderOf(target).c_str(), W_OK | X_OK) != 0)
        return TResult::Failure(FileMessage(words, finalPath, SystemReason(errno)));
    return TResult::Success();
}

TResult TTemporaryFile::Create(const std::string& finalPath, std::string_view words, const TOutputGuard& inputs) {
    Abort();
    std::string target;
    if (TResult r = CheckFinalName(finalPath, words, inputs, target); !r) return r;
    struct stat replaced {};
    const bool replacing = ::stat(target.c_str(), &replaced) == 0;
    const std::string folder = std::filesystem::path(target).parent_path().string();
    // What earlier writers of this name left when they were killed.
    StaleOf(target, true);
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device device;
    std::minstd_rand random(device() ^ static_cast<unsigned>(::getpid()));
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof(kLetters)) - 2);
    const std::string pid = "." + std::to_string(::getpid()) + ".";
    const std::string part =
        NamePart(std::filesystem::path(target).filename().string(), pid.size() + kRandomLetters, NameLimit(FolderOf(target)));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = std::string(kPrefix) + part + pid;
        for (std::size_t i = 0; i < kRandomLetters; ++i) name += kLetters[pick(random)];
        const std::string candidate = folder.empty() ? name : folder + "/" + name;
        // Created only when the name is free ("x"), with the usual permissions
        // or those of the file it replaces.
        if (File.Open(candidate, "wbx")) {
            Temporary = candidate;
            Final = finalPath;
            Target = target;
            // Held until the file is renamed or removed: the lock alone tells
            // a live writer's file from a stale one. Opened for writing, as
            // NFS refuses an exclusive lock on a file opened for reading.
            LockDescriptor = ::open(candidate.c_str(), O_RDWR | O_CLOEXEC);
            if (LockDescriptor < 0) {
                const std::string reason = "its temporary file cannot be locked: " + SystemReason(errno);
                Abort();
                return TResult::Failure(FileMessage(words, finalPath, reason));
            }
            if (::flock(LockDescriptor, LOCK_EX | LOCK_NB) != 0) {
                if (errno == EWOULDBLOCK) {
                    // Another writer's clean-up holds the fresh file and may
                    // remove it: this name is given up for another.
                    Abort();
                    continue;
                }
                // A file system that keeps no locks: the file is written
                // unlocked, and no clean-up can lock it either, so none
                // removes it as stale.
            }
            // The file is still the one under this name (a clean-up that
            // locked it first may have removed it).
            struct stat named {}, held {};
            if (::lstat(candidate.c_str(), &named) != 0 || ::fstat(LockDescriptor, &held) != 0 ||
                !SameIdentity(named.st_dev, named.st_ino, held.st_dev, held.st_ino)) {
                Abort();
                continue;
            }
            if (replacing) ::chmod(candidate.c_str(), replaced.st_mode & 07777);
            return TResult::Success();
        }
        if (File.Error() != SystemReason(EEXIST)) break;
    }
    return TResult::Failure(FileMessage(words, finalPath, File.Error()));
}

void TTemporaryFile::Unlock() {
    if (LockDescriptor >= 0) {
        ::close(LockDescriptor);
        LockDescriptor = -1;
    }
}

TResult TTemporaryFile::Finish(std::string_view words) {
    if (Temporary.empty()) return TResult::Failure(FileMessage(words, Final, "it was not created"));
    if (!File.IsOpen()) return TResult::Success();
    // On the disk before it takes the final name.
    const bool flushed = File.Sync();
    const bool closed = File.Close();
    if (!flushed || !closed) {
        const std::string reason = File.Error();
        Abort();
        return TResult::Failure(FileMessage(words, Final, reason));
    }
    return TResult::Success();
}

void TTemporaryFile::InjectRenameKill(int rename) {
    KillAtRename = rename;
    Renames = 0;
}

TResult TTemporaryFile::Rename(std::string_view words) {
    if (KillAtRename > 0 && ++Renames == KillAtRename) std::raise(SIGKILL);
    if (std::rename(Temporary.c_str(), Target.c_str()) != 0) {
        const std::string reason = SystemReason(errno);
        Abort();
        return TResult::Failure(FileMessage(words, Final, reason));
    }
    Temporary.clear();
    Unlock();
    SyncFolder(FolderOf(Target));
    return TResult::Success();
}

TResult TTemporaryFile::Commit(std::string_view words) {
    if (TResult r = Finish(words); !r) return r;
    return Rename(words);
}

TResult TTemporaryFile::WriteWhole(const std::string& finalPath, const void* bytes, std::size_t n,
                                   std::string_view words) {
    TTemporaryFile part;
    if (TResult r = part.Create(finalPath, words); !r) return r;
    if (!part.Stream().Write(bytes, n)) return TResult::Failure(FileMessage(words, finalPath, part.Stream().Error()));
    return part.Commit(words);
}

TResult TTemporaryFile::CommitTogether(TTemporaryFile& first, std::string_view firstWords, TTemporaryFile& second,
                                       std::string_view secondWords) {
    TResult r = first.Finish(firstWords);
    if (r) r = second.Finish(secondWords);
    if (!r) {
        first.Abort();
        second.Abort();
        return r;
    }
    // What the first final name holds now, kept under a name of its own
    // until the second rename has succeeded.
    std::string kept;
    struct stat before {};
    if (::lstat(first.Target.c_str(), &before) == 0) {
        // A name of this writer's own: removed as stale if the run is killed here.
        kept = first.Temporary.substr(0, first.Temporary.size() - kRandomLetters) + "kept00";
        ::unlink(kept.c_str());
        if (::link(first.Target.c_str(), kept.c_str()) != 0) {
            const std::string reason = SystemReason(errno);
            first.Abort();
            second.Abort();
            return TResult::Failure(FileMessage(firstWords, first.Final, "its present contents cannot be kept while it is replaced: " + reason));
        }
    }
    if (TResult f = first.Rename(firstWords); !f) {
        if (!kept.empty()) ::unlink(kept.c_str());
        second.Abort();
        return f;
    }
    if (TResult s = second.Rename(secondWords); !s) {
        // Back as it was: the first file's earlier contents, or no file.
        if (!kept.empty()) ::rename(kept.c_str(), first.Target.c_str());
        else ::unlink(first.Target.c_str());
        SyncFolder(FolderOf(first.Target));
        return TResult::Failure(s.Message + " (" + first.Final + " was left as it was)");
    }
    if (!kept.empty()) ::unlink(kept.c_str());
    return TResult::Success();
}

void TTemporaryFile::Abort() {
    File.Close();
    if (!Temporary.empty()) {
        std::remove(Temporary.c_str());
        Temporary.clear();
    }
    Unlock();
}

}  // namespace korvalin
