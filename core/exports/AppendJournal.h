// An append to an existing file, all or nothing. Before the first byte is
// added, the file's length is kept in a journal beside it (a hidden file
// ".kv-" + its name + ".appending", written whole and put on the disk); the
// journal goes once the appended bytes are on the disk and the append is
// done. A journal found beside a file means that an append to it was
// stopped before it was done (killed, the power lost): Recover cuts the
// file back to the length kept there, so that the same append run again
// gives exactly what one uninterrupted run gives.
//
// The journal names the file it belongs to by its identity (device and
// inode): a journal beside a file that has been replaced since is dropped
// without touching the file.
#pragma once

#include <cstdint>
#include <string>

#include "common/Result.h"

namespace korvalin {

class TAppendJournal {
public:
    // The beginning of the failure when a file cannot be cut back.
    static constexpr const char* kCannotCutBackText = "Cannot cut back";

    TAppendJournal() = default;
    ~TAppendJournal();
    TAppendJournal(const TAppendJournal&) = delete;
    TAppendJournal& operator=(const TAppendJournal&) = delete;

    // Keeps the length of `target` (an existing file) before an append.
    TResult Begin(const std::string& target);
    // The append is done (its bytes on the disk): the journal goes.
    TResult Commit();
    // The append is undone: the file is cut back to its length before it,
    // then the journal goes.
    TResult Rollback();
    bool Active() const { return !Journal.empty(); }

    // Cuts `path` to `length` bytes and puts it on the disk; a failure
    // begins with `words`, then names the file and the reason.
    static TResult CutBack(const std::string& path, std::int64_t length, const std::string& words = kCannotCutBackText);
    // The journal of `target` (a link is followed to its file).
    static std::string PathOf(const std::string& target);
    // Undoes an append to `target` that was stopped, if its journal is
    // there: cuts the file back to its length before that append and
    // removes the journal. `found` says whether there was one, `dropped`
    // the bytes cut off. A journal that cannot be read, or a cut that
    // cannot be made, fails naming the file and the reason; the file is
    // then untouched.
    static TResult Recover(const std::string& target, bool& found, std::int64_t& dropped);

private:
    std::string Target;
    std::string Journal;
    std::int64_t Length = 0;
};

}  // namespace korvalin
