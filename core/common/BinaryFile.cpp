/*
 * Wraps a C stdio stream that is opened from a POSIX descriptor, checking the file type both
 * before and after the open. Only regular files pass, plus character devices for the creating and
 * appending modes. Each failing step stores an errno and a text through SetError. HadError stays
 * set across reads, writes, flushes and syncs until Open or Truncate resets it, and Close and
 * Flush report it. Process-wide atomics let tests end writes after a byte budget or make every
 * Sync fail; writers get unbuffered streams, and read-only opens are noted in TInputLog.
 */
#include "common/BinaryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include "common/InputLog.h"

namespace korvalin {

// The result of Close is dropped here, so a caller that needs to know about a failed final write
// must call Close itself.
TBinaryFile::~TBinaryFile() { Close(); }

// The source's File is set to null so that its destructor does not close the stream that now
// belongs to this object.
TBinaryFile::TBinaryFile(TBinaryFile&& other) noexcept
    : File(std::exchange(other.File, nullptr)),
      FilePath(std::move(other.FilePath)),
      HadError(other.HadError),
      Writable(other.Writable),
      ErrorNumber(other.ErrorNumber),
      ErrorText(std::move(other.ErrorText)) {}

TBinaryFile& TBinaryFile::operator=(TBinaryFile&& other) noexcept {
    // Without this guard, a self-move would close the stream and then take over the null pointer.
    if (this != &other) {
        Close();
        File = std::exchange(other.File, nullptr);
        FilePath = std::move(other.FilePath);
        HadError = other.HadError;
        Writable = other.Writable;
        ErrorNumber = other.ErrorNumber;
        ErrorText = std::move(other.ErrorText);
    }
    return *this;
}

namespace {

// The injected write fault: bytes still to be written (negative: none).
std::atomic<std::int64_t> FaultBudget{-1};
std::atomic<TBinaryFile::TWriteFault> FaultKind{TBinaryFile::TWriteFault::NoSpace};
// The injected sync fault: the error every sync fails with (0: none).
std::atomic<int> SyncFault{0};

// What a file that is not a regular one is, for the message.
std::string KindReason(mode_t mode) {
    if (S_ISDIR(mode)) return "Is a folder";
    if (S_ISFIFO(mode)) return "Is a named pipe, not a regular file";
    if (S_ISSOCK(mode)) return "Is a socket, not a regular file";
    if (S_ISBLK(mode) || S_ISCHR(mode)) return "Is a device, not a regular file";
    return "Is not a regular file";
}

// Regular files always; character devices only for writing.
bool Acceptable(mode_t mode, bool writing) { return S_ISREG(mode) || (writing && S_ISCHR(mode)); }

}  // namespace

// Returns empty both when stat fails, as for a missing name, and when the name is a regular file.
std::string NotRegularReason(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
    return KindReason(st.st_mode);
}

// FileMessage("Cannot open", "a.bin", "Is a folder") gives "Cannot open a.bin: Is a folder"; with
// an empty reason it gives "Cannot open a.bin".
std::string FileMessage(std::string_view words, const std::string& path, const std::string& reason) {
    std::string text(words);
    text += ' ';
    text += path;
    if (!reason.empty()) text += ": " + reason;
    return text;
}

// Uses the first "path: " in the message: for "Cannot open a.bin: Is a folder" and "a.bin", at is
// 12, so the text from 12+5+2=19 gives "Is a folder".
std::string ReasonIn(const std::string& message, const std::string& path) {
    const std::size_t at = message.find(path + ": ");
    return at == std::string::npos ? message : message.substr(at + path.size() + 2);
}

bool TBinaryFile::Open(const std::string& path, const char* mode) {
    Close();
    HadError = false;
    ErrorNumber = 0;
    ErrorText.clear();
    const std::string m(mode);
    const bool plus = m.find('+') != std::string::npos;
    int flags = 0;
    std::string streamMode;
    // Only the first character picks the mode, and an empty mode reads. A '+' anywhere adds
    // reading and writing, and an 'x' anywhere adds O_EXCL.
    switch (m.empty() ? 'r' : m[0]) {
        case 'w':
            flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
            streamMode = plus ? "w+b" : "wb";
            break;
        case 'a':
            flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
            streamMode = plus ? "a+b" : "ab";
            break;
        default:
            flags = plus ? O_RDWR : O_RDONLY;
            streamMode = plus ? "r+b" : "rb";
            break;
    }
    if (m.find('x') != std::string::npos) flags |= O_EXCL;
    // Only the "w" and "a" modes set O_CREAT, so "r+b" does not count as writing here and a
    // character device is refused for it.
    const bool writing = (flags & (O_WRONLY | O_RDWR)) != 0 && (flags & O_CREAT) != 0;
    auto refuse = [&](int error, std::string reason) {
        SetError(error, std::move(reason));
        return false;
    };
    // Refused before the open: a named pipe would make it wait, and a
    // truncating open must not touch anything but a file.
    struct stat before {};
    // When stat fails, for example because the name does not exist yet, the open goes ahead and
    // may create the file. A refusal stores error number 0 with the type's reason.
    if (::stat(path.c_str(), &before) == 0 && !Acceptable(before.st_mode, writing)) return refuse(0, KindReason(before.st_mode));
    // Without waiting, in case the name was changed to a pipe in between.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return refuse(errno, {});
    struct stat st {};
    // When fstat fails, st_mode stays zero from the initializer and the saved errno is reported.
    // Otherwise the file type's reason is reported with error number 0.
    if (::fstat(fd, &st) != 0 || !Acceptable(st.st_mode, writing)) {
        const int error = errno;
        ::close(fd);
        return S_ISREG(st.st_mode) || st.st_mode == 0 ? refuse(error, {}) : refuse(0, KindReason(st.st_mode));
    }
    // O_NONBLOCK is cleared once the checks pass, so later reads and writes on a pipe-free regular
    // file block normally.
    const int status = ::fcntl(fd, F_GETFL);
    if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
        const int error = errno;
        ::close(fd);
        return refuse(error, {});
    }
    // The stream mode matches the open flags. On failure the descriptor is closed here, because no
    // stream has taken it over.
    File = ::fdopen(fd, streamMode.c_str());
    if (!File) {
        const int error = errno;
        ::close(fd);
        return refuse(error, {});
    }
    FilePath = path;
    Writable = m.find_first_of("wa+") != std::string::npos;
    // Writers hand whole blocks to the system at once: no bytes linger in a
    // buffer where a failed write could leave them to be written later.
    if (Writable) std::setvbuf(File, nullptr, _IONBF, 0);
    // A file opened only to be read is one of the run's inputs.
    else TInputLog::Note(path);
    return true;
}

// Returns false when fclose fails or when an earlier failure was kept. An earlier error text is
// not overwritten. File is cleared either way, because fclose releases the stream even when it
// fails.
bool TBinaryFile::Close() {
    if (!File) return true;
    errno = 0;
    const bool closed = std::fclose(File) == 0;
    if (!closed && ErrorText.empty()) SetError(errno, {});
    const bool ok = closed && !HadError;
    File = nullptr;
    return ok;
}

// A short read at the end of the file is not an error, and ferror tells the two apart. errno is
// zeroed first, so a failure that sets no errno gets the fixed text.
std::size_t TBinaryFile::Read(void* buffer, std::size_t n) {
    if (!File || n == 0) return 0;
    errno = 0;
    const std::size_t got = std::fread(buffer, 1, n, File);
    if (got < n && std::ferror(File)) {
        HadError = true;
        SetError(errno, errno != 0 ? std::string() : "the data could not be read");
    }
    return got;
}

void TBinaryFile::InjectWriteFault(std::int64_t bytes, TWriteFault fault) {
    FaultKind = fault;
    // Any negative count is stored as -1, which is the value Write tests for "no fault".
    FaultBudget = bytes < 0 ? -1 : bytes;
}

bool TBinaryFile::Write(const void* buffer, std::size_t n) {
    if (!File) return false;
    if (n == 0) return true;
    // Example: with a budget of 10, a 6-byte write leaves 4 and goes on normally. A following
    // 16-byte write puts 4 bytes out, sets the budget to 0 and fails, and since any nonzero n then
    // exceeds 0, every later write fails too.
    if (const std::int64_t budget = FaultBudget.load(); budget >= 0) {
        if (static_cast<std::uint64_t>(n) > static_cast<std::uint64_t>(budget)) {
            if (budget > 0) std::fwrite(buffer, 1, static_cast<std::size_t>(budget), File);
            FaultBudget = 0;
            // For Kill, the partial bytes were already handed to the system by the unbuffered
            // stream before the process ends.
            if (FaultKind == TWriteFault::Kill) std::raise(SIGKILL);
            HadError = true;
            SetError(ENOSPC, {});
            return false;
        }
        FaultBudget -= static_cast<std::int64_t>(n);
    }
    errno = 0;
    const bool ok = std::fwrite(buffer, 1, n, File) == n;
    if (!ok) {
        HadError = true;
        SetError(errno, errno != 0 ? std::string() : "the data could not be written");
    }
    return ok;
}

// The rename uses the stored path, not the descriptor, and the stream keeps pointing at the same
// file afterwards. A failed rename stores the error but does not set HadError.
bool TBinaryFile::RenameTo(const std::string& path) {
    if (!File) return false;
    if (std::rename(FilePath.c_str(), path.c_str()) != 0) {
        SetError(errno, {});
        return false;
    }
    FilePath = path;
    return true;
}

// The write is flushed before seeking back. Even when the write fails, the position is still
// restored, and the result is false if either the write or the return seek fails.
bool TBinaryFile::WriteAt(std::int64_t position, const void* buffer, std::size_t n) {
    const std::int64_t back = Tell();
    if (back < 0 || !Seek(position)) return false;
    const bool ok = Write(buffer, n) && Flush();
    return Seek(back) && ok;
}

void TBinaryFile::SetError(int error, std::string text) {
    ErrorNumber = error;
    // An empty text means the system's text for the error number is used.
    ErrorText = text.empty() ? SystemReason(error) : std::move(text);
}

bool TBinaryFile::Flush() {
    if (!File) return false;
    errno = 0;
    const bool ok = std::fflush(File) == 0;
    if (!ok) {
        HadError = true;
        SetError(errno, errno != 0 ? std::string() : "the data could not be written");
    }
    // Returns false after any earlier kept failure, even when this fflush succeeds.
    return ok && !HadError;
}

void TBinaryFile::InjectSyncFault(int error) { SyncFault = error; }

bool TBinaryFile::Sync() {
    // The flush comes first, so that stream-buffered bytes reach the system before fsync and also
    // before an injected fault.
    if (!Flush()) return false;
    if (const int fault = SyncFault.load(); fault != 0) {
        HadError = true;
        SetError(fault, {});
        return false;
    }
    // Devices (such as /dev/null) take no sync; only a file's failure counts.
    if (::fsync(fileno(File)) != 0 && errno != EINVAL && errno != EROFS) {
        HadError = true;
        SetError(errno, {});
        return false;
    }
    return true;
}

bool TBinaryFile::Seek(std::int64_t position) {
    // A closed stream and negative positions are rejected before fseeko is called.
    if (!File || position < 0) return false;
    return fseeko(File, static_cast<off_t>(position), SEEK_SET) == 0;
}

bool TBinaryFile::Truncate(std::int64_t length) {
    if (!File || length < 0) return false;
    // The flush puts buffered bytes out before the cut, so none of them land beyond the new end
    // later. Clearing the stream and HadError treats the file as sound again once it is cut back.
    std::fflush(File);
    if (ftruncate(fileno(File), static_cast<off_t>(length)) != 0) return false;
    std::clearerr(File);
    HadError = false;
    return Seek(length);
}

bool TBinaryFile::SeekEnd() { return File && fseeko(File, 0, SEEK_END) == 0; }

// Returns -1 for a closed stream, and ftello also yields -1 on its own failure.
std::int64_t TBinaryFile::Tell() const { return File ? static_cast<std::int64_t>(ftello(File)) : -1; }

std::int64_t TBinaryFile::Length() const {
    if (!File) return -1;
    // Writers are flushed so that st_size also counts bytes still held by the stream.
    if (Writable) std::fflush(File);
    struct stat st {};
    if (fstat(fileno(File), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

// Uses stat, so a symbolic link reports the size of its target.
std::int64_t FileLength(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

}  // namespace korvalin
