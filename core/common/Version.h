// The program's version: the one version of the project (project() in the
// top CMakeLists.txt), compiled in from a file CMake generates.
#pragma once

namespace korvalin {

const char* ProgramVersion();

}  // namespace korvalin
