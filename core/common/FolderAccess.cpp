/*
 * Helpers for placing files in folders: a writability test that creates and removes a probe file,
 * a directory sync, case-insensitive name comparison, and error texts. The temporary names used
 * for the probe and for replace-by-rename join the process id with a process-wide atomic counter.
 */
#include "common/FolderAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace korvalin {

void SyncFolder(const std::string& folder) {
    // Failures to open or sync the folder are ignored.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    // The comparison folds byte by byte with the C tolower, so only single-byte letters compare
    // equal across case.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string SystemReason(int error) {
    // A folder is called a folder.
    if (error == EISDIR) return "Is a folder";
    char buffer[256];
    // GNU strerror_r returns the text (which need not be in the buffer).
    return std::string(strerror_r(error, buffer, sizeof buffer));
}

// Example: "out/a.bin" in process 1234 first gives "out/.korvalin-1234-0.tmp", and a path without
// a slash gives a name in the current folder.
std::string TemporaryPathBeside(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return folder + ".korvalin-" + std::to_string(static_cast<long>(getpid())) + "-" +
           std::to_string(counter.fetch_add(1)) + ".tmp";
}

TResult CheckFolderWritable(const std::string& folder) {
    const std::string shown = folder.empty() ? std::string(".") : folder;
    struct stat st {};
    if (stat(shown.c_str(), &st) != 0) {
        const int error = errno;
        if (error == ENOENT) return TResult::Failure("The folder " + shown + " does not exist.");
        return TResult::Failure("The folder " + shown + " cannot be used: " + SystemReason(error) + ".");
    }
    if (!S_ISDIR(st.st_mode)) return TResult::Failure("The folder " + shown + " cannot be used: it is not a folder.");
    // Appending "/x" puts the probe inside the folder itself, and O_EXCL keeps it from opening a
    // file that already exists.
    const std::string probe = TemporaryPathBeside(shown + "/x");
    const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        return TResult::Failure("The folder " + shown + " cannot be written: " + SystemReason(error) + ".");
    }
    // The probe is closed and removed without checking either result.
    close(fd);
    unlink(probe.c_str());
    return TResult::Success();
}

}  // namespace korvalin
