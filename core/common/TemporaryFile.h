// A file written whole under a hidden name of its own in the folder of its
// final name and renamed over the final name only when complete: an
// interrupted write leaves the old file (or none) under the final name.
// The temporary name says what it belongs to and who writes it:
// ".kv-" + the final file name + "." + the writer's process id + "." + six
// random letters or digits (".kv-Rat7.ODF.4711.a8Xk2Q"); the final file
// name in it is shortened so that it never grows past the file-name limit.
// The writer holds a lock (flock) on its temporary file until it is renamed
// or removed (a file it cannot lock is not written). A temporary file of the
// same final name that nobody holds the lock of was left by a writer that
// was killed, whatever process id its name carries (ids are reused): it is
// removed when the next writer of that name starts.
//
// The final name is checked before anything is created: a name longer
// than its folder allows (usually 255 bytes) is refused with a message, and
// so is a final name that is one of the run's inputs (TOutputGuard). A
// final name that is a symbolic link is written through: the file it leads
// to is replaced and the link stays. A file that is replaced keeps its
// permissions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

    // Whether Create would start for this final name: the name, what it
    // stands for, the input check and whether its folder takes a new file;
    // nothing is created. For runs that check every output before they
    // write the first.
    static TResult Check(const std::string& finalPath, std::string_view words, const TOutputGuard& inputs = {});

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
    // Syncs and closes the stream without renaming: only the rename of
    // Commit is left. On a failure the temporary file is removed.
    TResult Finish(std::string_view words);
    // A whole file of `n` bytes in one go: Create, one write and Commit,
    // each failure told as `words`, the final path and the reason.
    static TResult WriteWhole(const std::string& finalPath, const void* bytes, std::size_t n, std::string_view words);
    // Two files that change together or not at all: both are synced first,
    // then `first` takes its final name and then `second`; when the second
    // rename fails the first final name gets back what it held (or is
    // removed when it did not exist). `words` begin the failure messages.
    static TResult CommitTogether(TTemporaryFile& first, std::string_view firstWords, TTemporaryFile& second,
                                  std::string_view secondWords);

    // The temporary files of `finalPath` (a link is followed to its file)
    // whose lock nobody holds: left by a writer that was killed. Removed
    // by Create; given here for tests and reports.
    static std::vector<std::string> StaleTemporaries(const std::string& finalPath);
    // Removes them (for writers that change the file in place, such as an
    // append); the names removed.
    static std::vector<std::string> RemoveStaleTemporaries(const std::string& finalPath);
    // The final file name a temporary name belongs to (shortened as it was
    // in the temporary name) and the process id of its writer; false when
    // the name is no temporary name of this writer.
    static bool ParseName(const std::string& name, std::string& finalName, long& pid);
    // Closes and removes the temporary file; the final name is untouched.
    void Abort();

    // For tests of what a kill between renames leaves behind: the process
    // ends at once, as kill -9 ends it, just before the `rename`-th rename
    // of a finished file from now on (1: the next). 0 turns it off (the default).
    static void InjectRenameKill(int rename);

private:
    // Renames the finished file; removes it on a failure.
    TResult Rename(std::string_view words);
    void Unlock();

    TBinaryFile File;
    int LockDescriptor = -1;  // holds the flock while the file is ours
    std::string Temporary;
    std::string Final;
    std::string Target;  // what the rename replaces: Final, or the file its link leads to
};

}  // namespace korvalin
