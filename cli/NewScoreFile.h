// The score file a command may create beside a recording when it opens it
// as the Score window does. A command refused after that leaves no new file
// behind: unless the command keeps it, a score file that did not exist when
// the command began is removed again when the command ends.
#pragma once

#include <string>

namespace korvalin::cli {

class TNewScoreFile {
public:
    explicit TNewScoreFile(const std::string& recordingPath);
    ~TNewScoreFile();
    TNewScoreFile(const TNewScoreFile&) = delete;
    TNewScoreFile& operator=(const TNewScoreFile&) = delete;

    // The command succeeded: a score file it created stays.
    void Keep() { Existed = true; }

private:
    std::string Recording;
    bool Existed = true;
};

}  // namespace korvalin::cli
