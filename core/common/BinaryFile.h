// A binary file stream with 64-bit positions and honest results: every
// read and write says how much it moved, every failure is kept for the
// caller's message. Opened with the C modes "rb", "r+b", "wb", "wbx",
// "a+b".
//
// Only regular files are opened: a folder, a named pipe, a socket or a
// block device under the name is refused with its reason, and a named pipe
// never blocks the open (the open does not wait for a writer or reader).
// The creating and appending modes also accept a character device (such as
// /dev/null or /dev/full), which writes nothing to a disk. A file opened
// "rb" is noted in the run's input logs (TInputLog).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/FolderAccess.h"  // SystemReason

namespace korvalin {

class TBinaryFile {
public:
    TBinaryFile() = default;
    ~TBinaryFile();
    TBinaryFile(const TBinaryFile&) = delete;
    TBinaryFile& operator=(const TBinaryFile&) = delete;
    TBinaryFile(TBinaryFile&& other) noexcept;
    TBinaryFile& operator=(TBinaryFile&& other) noexcept;

    bool Open(const std::string& path, const char* mode);
    // Why the last open, write, flush or close failed, as the system says
    // it ("Permission denied", "No space left on device"), or "Is a
    // folder" / "Is a named pipe, not a regular file" and the like; empty
    // when nothing failed.
    const std::string& Error() const { return ErrorText; }
    // Closes the stream; false when buffered data could not be written.
    bool Close();
    bool IsOpen() const { return File != nullptr; }
    const std::string& Path() const { return FilePath; }

    // Bytes read; fewer than n at the end of the file or on an error.
    std::size_t Read(void* buffer, std::size_t n);
    // True only when all n bytes were read.
    bool ReadExact(void* buffer, std::size_t n) { return Read(buffer, n) == n; }
    // True only when all n bytes were handed to the system.
    bool Write(const void* buffer, std::size_t n);
    // Pushes buffered bytes to the system; false on a write error (full disk).
    bool Flush();
    // Flushes and waits until the system has the bytes on the disk.
    bool Sync();
    bool Seek(std::int64_t position);
    bool SeekEnd();
    // Cuts the file to `length` bytes and places the position there.
    bool Truncate(std::int64_t length);
    std::int64_t Tell() const;
    // Length of the file; the position is kept. -1 when unknown.
    std::int64_t Length() const;
    // True once a read or write has failed (other than reaching the end).
    bool Failed() const { return HadError; }
    // The system's error number of the last failure kept in Error() (0:
    // none, or a refusal of the system's own, such as a named pipe).
    int LastError() const { return ErrorNumber; }
    // Gives the open file another name (replacing a file of that name).
    bool RenameTo(const std::string& path);
    // Writes n bytes at a position and returns to the position before.
    bool WriteAt(std::int64_t position, const void* buffer, std::size_t n);

    // For tests of what a failure leaves behind: the writes of every
    // TBinaryFile of this process stop once `bytes` more bytes have been
    // written (the write that crosses the limit is cut there). Then, with
    // NoSpace, that write and every later one fail with "No space left on
    // device"; with Kill, the process ends at once, as kill -9 ends it. A
    // negative count turns the fault off (the default).
    enum class TWriteFault { NoSpace, Kill };
    static void InjectWriteFault(std::int64_t bytes, TWriteFault fault = TWriteFault::NoSpace);
    // For tests of what a failed sync leaves behind: while `error` is not
    // 0, every Sync of this process fails with it (as fsync does on a disk
    // that loses its writes: EIO). 0 turns the fault off (the default).
    static void InjectSyncFault(int error);

private:
    std::FILE* File = nullptr;
    std::string FilePath;
    bool HadError = false;
    bool Writable = false;
    int ErrorNumber = 0;
    std::string ErrorText;

    // Keeps a failure: the system's error number (0 when the system gave
    // none) and its text, or `text` when given.
    void SetError(int error, std::string text);
};

// Why nothing but a regular file may be opened under `path` ("Is a
// folder"); empty when it is a regular file or does not exist.
std::string NotRegularReason(const std::string& path);

// A file message of the core: the words, the path and the reason, as
// "Cannot open data file /data/rat7.ODF: Permission denied".
std::string FileMessage(std::string_view words, const std::string& path, const std::string& reason);
// The reason alone in a message about `path` (what follows "path: " in
// "Cannot open Score file x.slp: Is a folder"); the whole message when it
// does not name the file that way.
std::string ReasonIn(const std::string& message, const std::string& path);

// Length of a file by name; -1 when it cannot be examined.
std::int64_t FileLength(const std::string& path);

}  // namespace korvalin
