#include "recording/RecordingLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "common/BinaryFile.h"
#include "common/FolderAccess.h"
#include "common/OutputGuard.h"
#include "recording/CompanionFiles.h"

namespace korvalin {

namespace {

constexpr const char* kCannotOpenRecording = "Cannot open data file";

// Opens the recording for its lock (not blocking on a named pipe; the
// readers refuse anything but a file); -1 when it cannot be opened.
int OpenForLock(const std::string& recordingPath) {
    return ::open(recordingPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

// Tries the exclusive lock without waiting: 0 when taken, else the error
// (EWOULDBLOCK: another holder has it).
int TryLock(int descriptor) {
    int r;
    while ((r = ::flock(descriptor, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    return r == 0 ? 0 : errno;
}

}  // namespace

TRecordingLock::TRecordingLock(TRecordingLock&& other) noexcept { *this = std::move(other); }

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
    next.Descriptor = OpenForLock(recordingPath);
    if (next.Descriptor < 0) return TResult::Failure(FileMessage(kCannotOpenRecording, recordingPath, SystemReason(errno)));
    struct stat s {};
    if (::fstat(next.Descriptor, &s) != 0)
        return TResult::Failure(FileMessage(kCannotOpenRecording, recordingPath, SystemReason(errno)));
    next.Device = s.st_dev;
    next.Inode = s.st_ino;
    next.Recording = recordingPath;
    const int error = TryLock(next.Descriptor);
    if (error == EWOULDBLOCK) return TResult::Failure(RefusalText(recordingPath));
    // Any other error: the file system keeps no such locks (an exclusive
    // flock on a file opened for reading is refused on NFS, for one), and
    // the recording is opened as before, without the lock.
    next.Locked = error == 0;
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
    const int fd = OpenForLock(recordingPath);
    if (fd < 0) return false;
    const bool held = TryLock(fd) == EWOULDBLOCK;
    ::close(fd);
    return held;
}

std::string TRecordingLock::HeldFileReason(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart) return {};
    const std::string_view extension = std::string_view(path).substr(dot);
    if (!SameIgnoringCase(extension, kRecordingExtension) && !SameIgnoringCase(extension, kScoreExtension) &&
        !SameIgnoringCase(extension, kSpectraExtension))
        return {};
    const std::string folder = nameStart == 0 ? std::string() : path.substr(0, slash);
    const std::string name = path.substr(nameStart, dot - nameStart);
    const std::string recording = TCompanionFiles::FindInFolder(folder, name + std::string(kRecordingExtension));
    if (recording.empty() || !HeldElsewhere(recording)) return {};
    return RefusalText(recording);
}

TResult TRecordingLock::Check(const std::string& recordingPath) {
    TRecordingLock probe;
    return probe.Acquire(recordingPath);
}

}  // namespace korvalin
