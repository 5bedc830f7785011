// The one writer of a recording's score and spectra. A Score window holds
// this lock for as long as it has the recording open, and every command
// that writes a score or spectral file takes it for its run; whoever comes
// second is refused, naming the recording and its files, and writes
// nothing. A new recording written where a held one is (a re-record, an
// extraction), or a score list written over its score, is refused too.
//
// The lock is an advisory flock on the recording file itself, through a
// descriptor of its own opened for reading. The recording is the stable
// thing to lock: the score and spectral files are written whole under a
// temporary name and renamed over the old ones, so each save makes a new
// file and a lock on the old one would be lost at the first save, while no
// score or spectra writer ever touches the recording. Every name of it (a
// relative path, a link, a companion found in another case) leads to the
// same file and so to the same lock. The lock belongs to this object's
// descriptor: a second object, in this process or another, is refused, and
// the system releases it when the holder closes it or dies (a kill
// included). Child processes do not inherit it.
#pragma once

#include <cstdint>
#include <string>

#include "common/Result.h"

namespace korvalin {

class TRecordingLock {
public:
    TRecordingLock() = default;
    ~TRecordingLock() { Release(); }
    TRecordingLock(const TRecordingLock&) = delete;
    TRecordingLock& operator=(const TRecordingLock&) = delete;
    TRecordingLock(TRecordingLock&& other) noexcept;
    // Releases the lock held here first.
    TRecordingLock& operator=(TRecordingLock&& other) noexcept;

    // Takes the lock of the recording at `recordingPath` without waiting.
    // Refused (RefusalText) when another holder has it. The lock of the
    // same recording held here is kept; a lock of another recording is
    // released once the new one is taken (and kept when it is refused).
    // Where the file system keeps no such locks the recording is opened
    // without one.
    TResult Acquire(const std::string& recordingPath);
    void Release();
    // The lock is taken (false where the file system keeps none).
    bool Held() const { return Descriptor >= 0 && Locked; }
    // `path` is the recording this object has open (by any of its names).
    bool Holds(const std::string& path) const;
    const std::string& Path() const { return Recording; }

    // Whether a writer could take the lock now: refused as Acquire is; nothing is kept.
    static TResult Check(const std::string& recordingPath);
    // Another holder has the lock of the recording at `recordingPath` now
    // (false for a file that cannot be opened or locked at all).
    static bool HeldElsewhere(const std::string& recordingPath);
    // "<recording> is open in another Score window or command, the one
    // writer of its Score file <path> and FFT file <path>. Close it there
    // first; nothing was changed."
    static std::string RefusalText(const std::string& recordingPath);
    // Why nobody but the holder may write a file named `path` now: it is a
    // recording (".ODF"), a score (".slp") or an FFT file (".PDD"), in any
    // case, of a recording another holder has (RefusalText of it); empty
    // for any other file.
    static std::string HeldFileReason(const std::string& path);

private:
    int Descriptor = -1;
    bool Locked = false;
    std::uint64_t Device = 0, Inode = 0;
    std::string Recording;
};

}  // namespace korvalin
