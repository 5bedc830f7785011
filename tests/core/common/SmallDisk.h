// A small tmpfs mounted for a test (the test command runs as root), to see
// what a full or read-only disk does to a writer. Where mounting is not
// allowed Ok() is false and the test says so. Unmounted at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "CliRun.h"

namespace korvalin::test {

class TMount {
public:
    // A tmpfs of `kilobytes` at `folder`, filled to the last byte when asked.
    TMount(const std::string& folder, int kilobytes, bool readOnly, bool full) : Folder(folder), ReadOnly(readOnly) {
        std::filesystem::create_directories(folder);
        const std::string mount =
            "mount -t tmpfs -o size=" + std::to_string(kilobytes) + "k tmpfs " + ShellQuote(folder) + " 2>/dev/null";
        Mounted = std::system(mount.c_str()) == 0;
        if (Mounted && full) Mounted = Fill("fill");
    }
    // Puts files in, then makes it read-only when asked.
    void Finish(const std::function<void(const std::string&)>& put) {
        if (!Mounted) return;
        put(Folder);
        if (ReadOnly) Mounted = std::system(("mount -o remount,ro " + ShellQuote(Folder) + " 2>/dev/null").c_str()) == 0;
    }
    // Fills what is left with the file `name` (removed again to make room).
    bool Fill(const std::string& name) {
        return std::system(("dd if=/dev/zero of=" + ShellQuote(Folder + "/" + name) + " bs=1k 2>/dev/null").c_str()) != -1;
    }
    ~TMount() {
        if (std::system(("umount " + ShellQuote(Folder) + " 2>/dev/null").c_str()) != 0) return;  // nothing was mounted
    }
    TMount(const TMount&) = delete;
    TMount& operator=(const TMount&) = delete;
    bool Ok() const { return Mounted; }

private:
    std::string Folder;
    bool ReadOnly = false;
    bool Mounted = false;
};

}  // namespace korvalin::test
