#include "StandardOutput.h"

#include <cerrno>
#include <cstdio>

#include "common/FolderAccess.h"

namespace korvalin::cli {

namespace {

// The first error of standard output this run, 0 when none; -1 when the
// stream failed without an error number.
int FirstError = 0;
bool Told = false;

int Tell() {
    if (!Told) {
        Told = true;
        const std::string reason = FirstError > 0 ? SystemReason(FirstError) : std::string("the output could not be written");
        std::fprintf(stderr, "korvalin-cli: Cannot write standard output: %s\n", reason.c_str());
    }
    return 1;
}

// Keeps the error of a failed step.
void Note(bool ok) {
    if (!ok && FirstError == 0) FirstError = errno != 0 ? errno : -1;
}

}  // namespace

int PrintStandardOutput(const std::string& text) {
    errno = 0;
    Note(std::fwrite(text.data(), 1, text.size(), stdout) == text.size());
    return FinishStandardOutput(0);
}

int FinishStandardOutput(int code) {
    errno = 0;
    Note(std::fflush(stdout) == 0);
    if (std::ferror(stdout)) Note(false);
    if (FirstError != 0) return Tell();
    return code;
}

}  // namespace korvalin::cli
