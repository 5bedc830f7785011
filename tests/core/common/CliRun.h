// Runs korvalin-cli for a test (standard output and error kept in files of
// a scratch folder), and reads a folder's files whole, to compare it
// before and after a run.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace korvalin::test {

struct TCliRun {
    int Exit = -1;
    std::string Out, Err;
};

// A shell word holding `s` exactly.
inline std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string FileText(const std::string& path) {
    std::string text;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    return text;
}

// `program` with `args` (already shell words), its output kept in
// scratch + "/cli.out" and "/cli.err".
inline TCliRun RunProgram(const std::string& program, const std::string& args, const std::string& scratch) {
    const std::string out = scratch + "/cli.out", err = scratch + "/cli.err";
    const int status =
        std::system((ShellQuote(program) + " " + args + " >" + ShellQuote(out) + " 2>" + ShellQuote(err)).c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), FileText(out), FileText(err)};
}

// Every file of a folder by name, with its bytes.
inline std::map<std::string, std::string> FolderFiles(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        files[e.path().filename().string()] = FileText(e.path().string());
    return files;
}

}  // namespace korvalin::test
