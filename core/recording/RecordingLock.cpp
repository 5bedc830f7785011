#include "recording/RecordingLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <utility>

#include "common/BinaryFile.h"
#include "common/OutputGuard.h"
#include "recording/CompanionFiles.h"

namespace korvalin {

namespace {
constexpr const char* kCannotOpenRecording = "Cannot open data file";
}  // namespace

TRecordingLock::TRecordingLock(TRecordingLock&& other) noexcept
    : Descriptor(std::exchange(other.Descriptor, -1)),
      Locked(std::exchange(other.Locked, false)),
      Device(other.Device),
      Inode(other.Inode),
      Recording(std::move(other.Recording)) {}

TRecordingLock& TRecordingLock::operator=(TRecordingLock&& other) noexcept {
    if (this != &other) {
        Release();
        Descriptor = std::exchange(other.Descriptor, -1);
        Locked = std::exchange(other.Locked, false);
        Device = other.Device;
        Inode = other.Inode;
        Recording = std::move(other.Recording);
    }
    return *this;
}

std::string TRecordingLock::RefusalText(const std::string& recordingPath) {
    const TCompanionFiles files(recordingPath);
    return recordingPath + " is open in another Score window or command, the one writer of its Score file " +
           files.Find(kScoreExtension) + " and FFT file " + files.Find(kSpectraExtension) +
           ". Close it there first; nothing was changed.";
}

TResult TRecordingLock::Acquire(const std::string& recordingPath) {
    if (Holds(recordingPath)) return TResult::Success();  // kept
    TRecordingLock next;
    // Not blocking on a named pipe; the readers refuse anything but a file.
    next.Descriptor = ::open(recordingPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (next.Descriptor < 0) return TResult::Failure(FileMessage(kCannotOpenRecording, recordingPath, SystemReason(errno)));
    struct stat s {};
    if (::fstat(next.Descriptor, &s) != 0)
        return TResult::Failure(FileMessage(kCannotOpenRecording, recordingPath, SystemReason(errno)));
    next.Device = s.st_dev;
    next.Inode = s.st_ino;
    next.Recording = recordingPath;
    int r;
    while ((r = ::flock(next.Descriptor, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (r != 0) {
        if (errno == EWOULDBLOCK) return TResult::Failure(RefusalText(recordingPath));
        // The file system keeps no such locks (an exclusive flock on a file
        // opened for reading is refused on NFS, for one): the recording is
        // opened as before, without the lock.
    }
    next.Locked = r == 0;
    *this = std::move(next);
    return TResult::Success();
}

void TRecordingLock::Release() {
    if (Descriptor >= 0) ::close(Descriptor);  // closing the only descriptor releases the lock
    Descriptor = -1;
    Locked = false;
    Device = Inode = 0;
    Recording.clear();
}

bool TRecordingLock::Holds(const std::string& path) const {
    if (Descriptor < 0) return false;
    struct stat s {};
    return ::stat(path.c_str(), &s) == 0 && SameIdentity(s.st_dev, s.st_ino, Device, Inode);
}

bool TRecordingLock::HeldElsewhere(const std::string& recordingPath) {
    const int fd = ::open(recordingPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    int r;
    while ((r = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    const bool held = r != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

std::string TRecordingLock::HeldFileReason(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = path.substr(dot);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".odf" && extension != ".slp" && extension != ".pdd") return {};
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1, dot - (slash == std::string::npos ? 0 : slash + 1));
    const std::string recording = TCompanionFiles::FindInFolder(folder, name + std::string(kRecordingExtension));
    if (recording.empty() || !HeldElsewhere(recording)) return {};
    return RefusalText(recording);
}

TResult TRecordingLock::Check(const std::string& recordingPath) {
    TRecordingLock probe;
    return probe.Acquire(recordingPath);
}

}  // namespace korvalin
