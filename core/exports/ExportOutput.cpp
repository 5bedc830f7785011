/*
 * Writes an extraction's output through a 1 MiB buffer, to a temporary part file, to an appended
 * file or to a character device. Create uses the part file unless a device stands under the name;
 * OpenAppend writes the existing file directly and keeps its starting length. Put fills the buffer
 * and Drain hands it over, keeping the first failure. Finish drains, then flushes or syncs, runs
 * beforeCommit, and commits the part or closes the file; every failure along that path calls
 * Abandon.
 */
#include "exports/ExportOutput.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "recording/RecordingLock.h"

namespace korvalin {

TExportOutput::~TExportOutput() {
    if (IsOpen()) Abandon();
}

TResult TExportOutput::Create(const std::string& path, const std::string& openFailure, const TOutputGuard& inputs) {
    Appending = false;
    WriteFailed = false;
    Errno = 0;
    // Any earlier output is dropped before the new one is checked and started.
    Part.Abort();
    File.Close();
    if (TResult r = inputs.Check(path); !r) return r;
    // A device takes the bytes as they come: there is nothing to replace.
    struct stat st {};
    // A device is written directly, since a temporary file renamed over it cannot replace it.
    Direct = ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
    if (Direct) {
        if (!File.Open(path, "wb")) return TResult::Failure(FileMessage(openFailure, path, File.Error()));
    } else if (const std::string held = TRecordingLock::HeldFileReason(path); !held.empty()) {
        // The recording, score or spectra of a recording open in a Score window.
        return TResult::Failure(FileMessage(openFailure, path, held));
    } else if (TResult r = Part.Create(path, openFailure, inputs); !r) {
        return r;
    }
    FilePath = path;
    StartLength = 0;
    Buffer.clear();
    Buffer.reserve(kBufferBytes);
    return TResult::Success();
}

TResult TExportOutput::OpenAppend(const std::string& path, const std::string& openFailure) {
    Appending = true;
    WriteFailed = false;
    Errno = 0;
    Part.Abort();
    Direct = true;
    if (!File.Open(path, "r+b") || !File.SeekEnd()) {
        const std::string reason = File.Error();
        File.Close();
        return TResult::Failure(FileMessage(openFailure, path, reason));
    }
    FilePath = path;
    // The length after seeking to the end is what Abandon truncates back to.
    StartLength = File.Tell();
    // What a killed extraction to this name left beside it.
    TTemporaryFile::RemoveStaleTemporaries(path);
    Buffer.clear();
    Buffer.reserve(kBufferBytes);
    return TResult::Success();
}

bool TExportOutput::Drain() {
    // Once a write has failed no later drain is tried, so Errno keeps the first reason.
    if (WriteFailed) return false;
    if (Buffer.empty()) return true;
    TBinaryFile& out = Out();
    if (!out.Write(Buffer.data(), Buffer.size())) {
        WriteFailed = true;
        Errno = out.LastError();
        return false;
    }
    Buffer.clear();
    return true;
}

bool TExportOutput::Put(const void* data, std::size_t n) {
    if (WriteFailed || !IsOpen()) return false;
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (n > 0) {
        const std::size_t room = kBufferBytes - Buffer.size();
        // Example: putting 1.5 MiB into an empty buffer fills and drains 1 MiB, then keeps 0.5 MiB
        // buffered.
        const std::size_t take = n < room ? n : room;
        Buffer.insert(Buffer.end(), p, p + take);
        p += take;
        n -= take;
        if (Buffer.size() == kBufferBytes && !Drain()) return false;
    }
    return true;
}

std::string TExportOutput::FailureText() const {
    const std::string reason = Errno != 0 ? std::strerror(Errno) : "the data could not be written";
    // The appended file is cut back by Abandon, which Finish runs right after this text is built.
    if (Appending) return "Cannot write " + FilePath + ": " + reason + ". The file was cut back to its former length.";
    if (Direct) return "Cannot write " + FilePath + ": " + reason + ".";
    return "Cannot write " + FilePath + ": " + reason + ". Nothing was written under that name.";
}

TResult TExportOutput::Finish(const std::function<TResult()>& beforeCommit) {
    if (!IsOpen()) return TResult::Failure("Cannot write " + FilePath + ": the file is not open.");
    TBinaryFile& out = Out();
    bool ok = Drain();
    // A device has no disk to wait for; a new file and an appended one do.
    if (ok && !(ok = Direct && !Appending ? out.Flush() : out.Sync())) {
        WriteFailed = true;
        Errno = out.LastError();
    }
    if (!ok) {
        const std::string text = FailureText();
        Abandon();
        return TResult::Failure(text);
    }
    // beforeCommit runs with every byte already on disk; if it fails, the output is abandoned and
    // nothing is committed.
    if (beforeCommit) {
        if (TResult r = beforeCommit(); !r) {
            Abandon();
            return r;
        }
    }
    if (!Direct) {
        // Synced, closed and renamed over the final name.
        if (TResult r = Part.Commit("Cannot write"); !r) {
            Abandon();
            return r;
        }
        return TResult::Success();
    }
    if (!File.Close()) {
        WriteFailed = true;
        Errno = File.LastError();
        const std::string text = FailureText();
        Abandon();
        return TResult::Failure(text);
    }
    return TResult::Success();
}

void TExportOutput::Abandon() {
    Buffer.clear();
    if (Appending) {
        // The file may already be closed after a failed Close, so it is reopened to be cut back.
        if (!File.IsOpen()) File.Open(FilePath, "r+b");
        if (File.IsOpen() && File.Truncate(StartLength)) File.Sync();
        File.Close();
        return;
    }
    // A new file was never given its final name: only the temporary one goes.
    Part.Abort();
    File.Close();
}

}  // namespace korvalin
