// A binary file stream with 64-bit positions and honest results: every
// read and write says how much it moved, every failure is kept for the
// caller's message. Opened with the C modes "wb", "rb", "r+b", "a+b".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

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
    bool Seek(std::int64_t position);
    bool SeekEnd();
    // Cuts the file to `length` bytes and places the position there.
    bool Truncate(std::int64_t length);
    std::int64_t Tell() const;
    // Length of the file; the position is kept. -1 when unknown.
    std::int64_t Length() const;
    // True once a read or write has failed (other than reaching the end).
    bool Failed() const { return HadError; }
    // The system's error number of the last failed Open, Write or RenameTo (0: none).
    int LastError() const { return ErrorNumber; }
    // Gives the open file another name (replacing a file of that name).
    bool RenameTo(const std::string& path);
    // Writes n bytes at a position and returns to the position before.
    bool WriteAt(std::int64_t position, const void* buffer, std::size_t n);

private:
    std::FILE* File = nullptr;
    std::string FilePath;
    bool HadError = false;
    bool Writable = false;
    int ErrorNumber = 0;
};

// Length of a file by name; -1 when it cannot be examined.
std::int64_t FileLength(const std::string& path);

}  // namespace korvalin
