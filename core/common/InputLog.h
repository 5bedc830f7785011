// The files a run reads, as its readers open them. While a log is open on a
// thread, every file opened there for reading (TBinaryFile in mode "rb":
// named by the user or found beside another file, such as the recording a
// score is checked against) is noted in it, and in every log open around
// it; so is every name a reader looked for and found in other case (a file
// created under that name, or another case of it, would be read in place
// of the one found). A run keeps what its log noted among its inputs
// (TOutputGuard::Add), so that none of its outputs lands on a file it read,
// however the file was found.
//
//   TInputLog log;
//   TSummary summary = TSummary::Calculate(parameters);  // opens a.slp, a.ODF
//   TOutputGuard inputs;
//   inputs.Add(log);                                      // a.slp, a.ODF
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace korvalin {

class TInputLog {
public:
    // Starts noting on this thread.
    TInputLog();
    // Stops noting; the logs must end in the reverse order they began.
    ~TInputLog();
    TInputLog(const TInputLog&) = delete;
    TInputLog& operator=(const TInputLog&) = delete;

    // The files noted, each once (as first named), in the order first opened.
    const std::vector<std::string>& Files() const { return Noted; }
    // The names looked for and the files found for them in other case.
    const std::vector<std::pair<std::string, std::string>>& Lookups() const { return Found; }

    // Notes a file opened for reading in every log open on this thread.
    static void Note(const std::string& path);
    // Notes that `wanted` was looked for and `found` (its name in other
    // case) taken for it.
    static void NoteLookup(const std::string& wanted, const std::string& found);

private:
    std::vector<std::string> Noted;
    std::vector<std::pair<std::string, std::string>> Found;
    TInputLog* Outer = nullptr;
};

}  // namespace korvalin
