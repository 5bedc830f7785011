// What the file-level fuzz targets share: a private folder for the run in
// which each input is written as a real file (so companions are looked up
// and created beside it, as in use), and a prompt that answers OK.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/Prompt.h"

namespace korvalin::fuzz {

class TFuzzScratch {
public:
    TFuzzScratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvalin-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        Dir = pattern;
    }
    ~TFuzzScratch() {
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
    std::string File(const std::string& name) const { return Dir + "/" + name; }

    // Empties the folder, then writes the input under `name`.
    std::string Put(const std::string& name, const std::uint8_t* data, std::size_t size) const {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(Dir, ec)) std::filesystem::remove(entry.path(), ec);
        const std::string path = File(name);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) std::abort();
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::write(fd, data + done, size - done);
            if (n <= 0) std::abort();
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
        return path;
    }

    // The bytes of a file of the folder (empty when it cannot be read).
    std::vector<std::uint8_t> Contents(const std::string& path) const {
        std::vector<std::uint8_t> bytes;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return bytes;
        std::uint8_t buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
        ::close(fd);
        return bytes;
    }

private:
    std::string Dir;
};

// One folder for the whole run, removed at exit.
inline const TFuzzScratch& Scratch() {
    static const TFuzzScratch scratch;
    return scratch;
}

class TOkPrompt : public IPrompt {
public:
    TPromptAnswer Ask(const std::string&, const std::string&, TPromptButtons buttons) override {
        return buttons == TPromptButtons::YesNo || buttons == TPromptButtons::YesNoCancel ? TPromptAnswer::Yes
                                                                                             : TPromptAnswer::Ok;
    }
};

}  // namespace korvalin::fuzz
