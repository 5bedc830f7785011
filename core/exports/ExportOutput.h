// The file an extraction writes: bytes gathered in a large buffer and handed
// to the system in big writes, every write checked. A new file is written
// under a temporary name beside its final name and renamed over it only when
// it is complete, so a failure, a cancel or a kill leaves whatever stood
// under the final name before (or nothing). A file appended to is cut back
// to the length it had. Nothing is left that looks like a finished output.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/BinaryFile.h"
#include "common/OutputGuard.h"
#include "common/Result.h"
#include "common/TemporaryFile.h"

namespace korvalin {

class TExportOutput {
public:
    TExportOutput() = default;
    ~TExportOutput();
    TExportOutput(const TExportOutput&) = delete;
    TExportOutput& operator=(const TExportOutput&) = delete;

    // Starts a new `path` (replacing a file of that name when finished);
    // `openFailure` begins the message when it cannot be started. A path
    // that is one of `inputs` is refused, and so is the recording, score or
    // FFT file of a recording open in a Score window or command. A
    // character device under the name (such as /dev/null) is written
    // directly.
    TResult Create(const std::string& path, const std::string& openFailure, const TOutputGuard& inputs = {});
    // Opens an existing `path` to add bytes at its end.
    TResult OpenAppend(const std::string& path, const std::string& openFailure);

    // Adds bytes; false once a write has failed (the reason is kept).
    bool Put(const void* data, std::size_t n);
    bool Put(std::string_view text) { return Put(text.data(), text.size()); }
    bool Failed() const { return WriteFailed; }

    // Writes what is buffered, puts it on the disk and closes the file (a
    // new file then takes its final name). `beforeCommit`, when given, runs
    // once every byte is on the disk and before the new file takes its name
    // (or the appended file is closed): when it fails, the output is
    // abandoned and its failure returned. On a failed write the output is
    // abandoned and the message names the file and the reason.
    TResult Finish(const std::function<TResult()>& beforeCommit = {});
    // Drops a new file (the final name keeps what it held) or cuts an
    // appended file back.
    void Abandon();

    const std::string& Path() const { return FilePath; }
    bool IsOpen() const { return Direct ? File.IsOpen() : Part.IsOpen(); }

    static constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

private:
    bool Drain();
    std::string FailureText() const;
    TBinaryFile& Out() { return Direct ? File : Part.Stream(); }

    TTemporaryFile Part;  // a new file, until it is finished
    TBinaryFile File;     // an appended file or a device
    bool Direct = true;   // writing File, not Part
    std::string FilePath;
    std::vector<std::uint8_t> Buffer;
    bool Appending = false;
    bool WriteFailed = false;
    int Errno = 0;
    std::int64_t StartLength = 0;
};

}  // namespace korvalin
