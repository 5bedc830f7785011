// A file written whole under a short name of its own in the folder of its
// final name (".kv-" and six random letters or digits) and renamed over
// the final name only when complete: an interrupted write leaves the old
// file (or none) under the final name, and the temporary name never grows
// past the file-name limit before the final name does.
//
// The final name is checked before anything is created: a name longer
// than its folder allows (usually 255 bytes) is refused with a message, and
// so is a final name that is one of the run's inputs (TOutputGuard). A
// final name that is a symbolic link is written through: the file it leads
// to is replaced and the link stays. A file that is replaced keeps its
// permissions.
#pragma once

#include <string>
#include <string_view>

#include "common/BinaryFile.h"
#include "common/OutputGuard.h"
#include "common/Result.h"

namespace korvalin {

class TTemporaryFile {
public:
    static constexpr std::string_view kPrefix = ".kv-";

    TTemporaryFile() = default;
    ~TTemporaryFile() { Abort(); }
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;

    // Why a file cannot be given this name ("File name too long (300
    // bytes; at most 255)"); empty when it can.
    static std::string NameProblem(const std::string& path);

    // Checks the final name (against `inputs` too) and creates the
    // temporary file, open for writing. `words` begin the failure message
    // ("Cannot create FFT file"), which then names the final path and the
    // reason.
    TResult Create(const std::string& finalPath, std::string_view words, const TOutputGuard& inputs = {});
    TBinaryFile& Stream() { return File; }
    bool IsOpen() const { return File.IsOpen(); }
    const std::string& Path() const { return Temporary; }
    const std::string& FinalPath() const { return Final; }

    // Syncs and closes the stream and renames the file to the final name;
    // on any failure the temporary file is removed and the final name
    // untouched.
    TResult Commit(std::string_view words);
    // Closes and removes the temporary file; the final name is untouched.
    void Abort();

private:
    TBinaryFile File;
    std::string Temporary;
    std::string Final;
    std::string Target;  // what the rename replaces: Final, or the file its link leads to
};

}  // namespace korvalin
