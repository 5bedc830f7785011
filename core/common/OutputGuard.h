// The files one run reads, and the check every writer makes against them
// before it touches anything: an output that is one of the run's inputs is
// refused, whatever name it is given: the same path, another spelling of it
// ("sub/../a.slp", a relative name), a symbolic link to it, a hard link of
// it, and, for a file a reader found under its name in other case, a new
// file under the name looked for in any case (the readers find the files
// beside a recording whatever their case, so it would be read in its
// place). The refusal names the output and the input it would replace. The
// inputs are the files named to the run and every file its readers opened
// (TInputLog).
//
//   TOutputGuard inputs{"a.slp", "b.slp"};
//   inputs.Check("summary.txt")   success
//   inputs.Check("./a.slp")       "Cannot write ./a.slp: it is a.slp, one of
//                                  the files this run reads. Choose another
//                                  file name."
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/Result.h"

namespace korvalin {

class TInputLog;

// True when both names lead to the same file: the same file on the same
// device once links are followed (hard links included), or, when one of
// them does not exist, the same absolute path once "..", "." and links of
// its folders are resolved.
bool SameFile(const std::string& a, const std::string& b);
// The test SameFile makes of two existing files: the same inode on the same
// device.
bool SameIdentity(std::uint64_t deviceA, std::uint64_t inodeA, std::uint64_t deviceB, std::uint64_t inodeB);

class TOutputGuard {
public:
    TOutputGuard() = default;
    TOutputGuard(std::initializer_list<std::string> inputs);
    explicit TOutputGuard(std::vector<std::string> inputs);

    // Adds a file the run reads; an empty name is ignored.
    TOutputGuard& Add(const std::string& input);
    TOutputGuard& Add(const TOutputGuard& other);
    // Adds every file the log noted, and the names looked for.
    TOutputGuard& Add(const TInputLog& log);
    // Adds `found`, a file a reader took for `wanted` (its name in other case).
    TOutputGuard& AddLookup(const std::string& wanted, const std::string& found);
    const std::vector<std::string>& Inputs() const { return Files; }
    bool Empty() const { return Files.empty(); }

    // The input `output` would replace, or empty when it is none of them.
    std::string InputAt(const std::string& output) const;
    // Why `output` cannot be written ("it is a.slp, one of the files this
    // run reads. Choose another file name."), or empty when it can.
    std::string Reason(const std::string& output) const;
    // Refuses an output that is one of the inputs; `words` begin the
    // message, which then names the output and the input.
    TResult Check(const std::string& output, std::string_view words = "Cannot write") const;

private:
    std::vector<std::string> Files;
    std::vector<std::pair<std::string, std::string>> Lookups;  // name looked for, file found
};

}  // namespace korvalin
