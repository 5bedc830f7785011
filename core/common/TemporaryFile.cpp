#include "common/TemporaryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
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

}  // namespace

std::string TTemporaryFile::NameProblem(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    if (name.empty()) return "No file name";
    const long limit = NameLimit(FolderOf(path));
    if (static_cast<long>(name.size()) > limit)
        return "File name too long (" + std::to_string(name.size()) + " bytes; at most " + std::to_string(limit) + ")";
    if (path.size() >= PATH_MAX) return "Path too long (" + std::to_string(path.size()) + " bytes)";
    return {};
}

TResult TTemporaryFile::Create(const std::string& finalPath, std::string_view words, const TOutputGuard& inputs) {
    Abort();
    if (TResult r = inputs.Check(finalPath, words); !r) return r;
    if (std::string problem = NameProblem(finalPath); !problem.empty())
        return TResult::Failure(FileMessage(words, finalPath, problem));
    // Nothing but a file is replaced.
    if (std::string problem = NotRegularReason(finalPath); !problem.empty())
        return TResult::Failure(FileMessage(words, finalPath, problem));
    const std::string target = LinkTarget(finalPath);
    if (target != finalPath)
        if (std::string problem = NameProblem(target); !problem.empty())
            return TResult::Failure(FileMessage(words, finalPath, problem));
    struct stat replaced {};
    const bool replacing = ::stat(target.c_str(), &replaced) == 0;
    const std::string folder = std::filesystem::path(target).parent_path().string();
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device device;
    std::minstd_rand random(device() ^ static_cast<unsigned>(::getpid()));
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof(kLetters)) - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name(kPrefix);
        for (int i = 0; i < 6; ++i) name += kLetters[pick(random)];
        const std::string candidate = folder.empty() ? name : folder + "/" + name;
        // Created only when the name is free ("x"), with the usual permissions
        // or those of the file it replaces.
        if (File.Open(candidate, "wbx")) {
            Temporary = candidate;
            Final = finalPath;
            Target = target;
            if (replacing) ::chmod(candidate.c_str(), replaced.st_mode & 07777);
            return TResult::Success();
        }
        if (File.Error() != SystemReason(EEXIST)) break;
    }
    return TResult::Failure(FileMessage(words, finalPath, File.Error()));
}

TResult TTemporaryFile::Commit(std::string_view words) {
    if (Temporary.empty()) return TResult::Failure(FileMessage(words, Final, "it was not created"));
    // On the disk before it takes the final name.
    const bool flushed = !File.IsOpen() || File.Sync();
    const bool closed = File.Close();
    if (!flushed || !closed) {
        const std::string reason = File.Error();
        Abort();
        return TResult::Failure(FileMessage(words, Final, reason));
    }
    if (std::rename(Temporary.c_str(), Target.c_str()) != 0) {
        const std::string reason = SystemReason(errno);
        Abort();
        return TResult::Failure(FileMessage(words, Final, reason));
    }
    Temporary.clear();
    // The new name on the disk too, where the system can say so.
    const std::string folder = std::filesystem::path(Target).parent_path().string();
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return TResult::Success();
}

void TTemporaryFile::Abort() {
    File.Close();
    if (!Temporary.empty()) {
        std::remove(Temporary.c_str());
        Temporary.clear();
    }
}

}  // namespace korvalin
