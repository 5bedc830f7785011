// The file an extraction writes: bytes gathered in a large buffer and handed
// to the system in big writes, every write checked. A new file that cannot
// be finished is removed; a file appended to is cut back to the length it
// had. Nothing is left that looks like a finished output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/BinaryFile.h"
#include "common/Result.h"

namespace korvalin {

class TExportOutput {
public:
    TExportOutput() = default;
    ~TExportOutput();
    TExportOutput(const TExportOutput&) = delete;
    TExportOutput& operator=(const TExportOutput&) = delete;

    // Creates (or replaces) `path`; `openFailure` is the message when it
    // cannot be created.
    TResult Create(const std::string& path, const std::string& openFailure);
    // Opens an existing `path` to add bytes at its end.
    TResult OpenAppend(const std::string& path, const std::string& openFailure);

    // Adds bytes; false once a write has failed (the reason is kept).
    bool Put(const void* data, std::size_t n);
    bool Put(std::string_view text) { return Put(text.data(), text.size()); }
    bool Failed() const { return WriteFailed; }

    // Writes what is buffered and closes the file. On a failed write the
    // output is abandoned and the message names the file and the reason.
    TResult Finish();
    // Removes a new file (only a regular one) or cuts an appended file back.
    void Abandon();

    const std::string& Path() const { return FilePath; }
    bool IsOpen() const { return File.IsOpen(); }

    static constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

private:
    bool Drain();
    std::string FailureText() const;

    TBinaryFile File;
    std::string FilePath;
    std::vector<std::uint8_t> Buffer;
    bool Appending = false;
    bool WriteFailed = false;
    int Errno = 0;
    std::int64_t StartLength = 0;
};

}  // namespace korvalin
