#include "common/BinaryFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace korvalin {

TBinaryFile::~TBinaryFile() { Close(); }

TBinaryFile::TBinaryFile(TBinaryFile&& other) noexcept
    : File(std::exchange(other.File, nullptr)),
      FilePath(std::move(other.FilePath)),
      HadError(other.HadError),
      Writable(other.Writable),
      ErrorNumber(other.ErrorNumber) {}

TBinaryFile& TBinaryFile::operator=(TBinaryFile&& other) noexcept {
    if (this != &other) {
        Close();
        File = std::exchange(other.File, nullptr);
        FilePath = std::move(other.FilePath);
        HadError = other.HadError;
        Writable = other.Writable;
        ErrorNumber = other.ErrorNumber;
    }
    return *this;
}

bool TBinaryFile::Open(const std::string& path, const char* mode) {
    Close();
    HadError = false;
    errno = 0;
    File = std::fopen(path.c_str(), mode);
    ErrorNumber = File ? 0 : errno;
    if (File) FilePath = path;
    const std::string m(mode);
    Writable = m.find_first_of("wa+") != std::string::npos;
    // Writers hand whole blocks to the system at once: no bytes linger in a
    // buffer where a failed write could leave them to be written later.
    if (File && Writable) std::setvbuf(File, nullptr, _IONBF, 0);
    return File != nullptr;
}

bool TBinaryFile::Close() {
    if (!File) return true;
    const bool ok = std::fclose(File) == 0 && !HadError;
    File = nullptr;
    return ok;
}

std::size_t TBinaryFile::Read(void* buffer, std::size_t n) {
    if (!File || n == 0) return 0;
    const std::size_t got = std::fread(buffer, 1, n, File);
    if (got < n && std::ferror(File)) HadError = true;
    return got;
}

bool TBinaryFile::Write(const void* buffer, std::size_t n) {
    if (!File) return false;
    if (n == 0) return true;
    errno = 0;
    const bool ok = std::fwrite(buffer, 1, n, File) == n;
    if (!ok) {
        HadError = true;
        ErrorNumber = errno;
    }
    return ok;
}

bool TBinaryFile::RenameTo(const std::string& path) {
    if (!File) return false;
    if (std::rename(FilePath.c_str(), path.c_str()) != 0) {
        ErrorNumber = errno;
        return false;
    }
    FilePath = path;
    return true;
}

bool TBinaryFile::WriteAt(std::int64_t position, const void* buffer, std::size_t n) {
    const std::int64_t back = Tell();
    if (back < 0 || !Seek(position)) return false;
    const bool ok = Write(buffer, n) && Flush();
    return Seek(back) && ok;
}

bool TBinaryFile::Flush() {
    if (!File) return false;
    const bool ok = std::fflush(File) == 0;
    if (!ok) HadError = true;
    return ok && !HadError;
}

bool TBinaryFile::Seek(std::int64_t position) {
    if (!File || position < 0) return false;
    return fseeko(File, static_cast<off_t>(position), SEEK_SET) == 0;
}

bool TBinaryFile::Truncate(std::int64_t length) {
    if (!File || length < 0) return false;
    std::fflush(File);
    if (ftruncate(fileno(File), static_cast<off_t>(length)) != 0) return false;
    std::clearerr(File);
    HadError = false;
    return Seek(length);
}

bool TBinaryFile::SeekEnd() { return File && fseeko(File, 0, SEEK_END) == 0; }

std::int64_t TBinaryFile::Tell() const { return File ? static_cast<std::int64_t>(ftello(File)) : -1; }

std::int64_t TBinaryFile::Length() const {
    if (!File) return -1;
    if (Writable) std::fflush(File);
    struct stat st {};
    if (fstat(fileno(File), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

std::int64_t FileLength(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

}  // namespace korvalin
