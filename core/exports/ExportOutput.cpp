#include "exports/ExportOutput.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace korvalin {

TExportOutput::~TExportOutput() {
    if (File.IsOpen()) Abandon();
}

TResult TExportOutput::Create(const std::string& path, const std::string& openFailure) {
    Appending = false;
    WriteFailed = false;
    Errno = 0;
    if (!File.Open(path, "wb")) return TResult::Failure(FileMessage(openFailure, path, File.Error()));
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
    if (!File.Open(path, "r+b") || !File.SeekEnd()) {
        const std::string reason = File.Error();
        File.Close();
        return TResult::Failure(FileMessage(openFailure, path, reason));
    }
    FilePath = path;
    StartLength = File.Tell();
    Buffer.clear();
    Buffer.reserve(kBufferBytes);
    return TResult::Success();
}

bool TExportOutput::Drain() {
    if (WriteFailed) return false;
    if (Buffer.empty()) return true;
    errno = 0;
    if (!File.Write(Buffer.data(), Buffer.size())) {
        WriteFailed = true;
        Errno = errno;
        return false;
    }
    Buffer.clear();
    return true;
}

bool TExportOutput::Put(const void* data, std::size_t n) {
    if (WriteFailed || !File.IsOpen()) return false;
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (n > 0) {
        const std::size_t room = kBufferBytes - Buffer.size();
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
    return "Cannot write " + FilePath + ": " + reason +
           (Appending ? ". The file was cut back to its former length." : ". The unfinished file was removed.");
}

TResult TExportOutput::Finish() {
    if (!File.IsOpen()) return TResult::Failure("Cannot write " + FilePath + ": the file is not open.");
    bool ok = Drain();
    if (ok) {
        errno = 0;
        ok = File.Flush();
        if (!ok) {
            WriteFailed = true;
            Errno = errno;
        }
    }
    if (!ok) {
        const std::string text = FailureText();
        Abandon();
        return TResult::Failure(text);
    }
    errno = 0;
    if (!File.Close()) {
        WriteFailed = true;
        Errno = errno;
        const std::string text = FailureText();
        Abandon();
        return TResult::Failure(text);
    }
    return TResult::Success();
}

void TExportOutput::Abandon() {
    Buffer.clear();
    if (Appending) {
        if (!File.IsOpen()) File.Open(FilePath, "r+b");
        if (File.IsOpen()) File.Truncate(StartLength);
        File.Close();
        return;
    }
    File.Close();
    // Only a file of our own making goes: never a device or anything else
    // that the name may point at.
    std::error_code ec;
    if (!FilePath.empty() && std::filesystem::is_regular_file(FilePath, ec)) std::filesystem::remove(FilePath, ec);
}

}  // namespace korvalin
