// Runs a shell command for the command-line tests: its standard output,
// and its wait status (from pclose) through `status`.
#pragma once

#include <cstdio>
#include <string>

namespace korvalin::test {

inline std::string Shell(const std::string& command, int& status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    status = pclose(pipe);
    return out;
}

// Whether Debian's python3 has numpy, for the checks that read our files
// with it.
inline bool PythonWithNumpy() {
    int status = -1;
    Shell("/usr/bin/python3 -c 'import numpy' 2>/dev/null", status);
    return status == 0;
}

}  // namespace korvalin::test
