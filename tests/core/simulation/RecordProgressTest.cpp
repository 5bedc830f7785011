// korvalin-cli record tells its progress on standard error, one line per
// recorded hour; standard output and the files stay as they were.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../common/TempDir.h"

namespace korvalin::test {
namespace {

// Wraps s in single quotes and writes each embedded quote as '\'' (close, escaped quote, reopen),
// so a path with spaces or quotes reaches the CLI as one argument.
std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(RecordProgress, OneLinePerRecordedHourOnStandardError) {
    TTempDir dir;
    const std::string cfg = dir.File("p.cfg"), out = dir.File("night");
    std::filesystem::create_directory(out);
    const std::string cli = Quoted(KORVALIN_CLI);
    // No --channels is given here; the standard-output check below expects the resulting 2
    // channels.
    ASSERT_EQ(std::system((cli + " new-config --subjects 1 " + Quoted(cfg)).c_str()), 0);
    // Two hours and 30 seconds.
    const int status = std::system((cli + " record " + Quoted(cfg) + " --seconds 7230 --out " + Quoted(out) +
                                    " --seed 3 >" + Quoted(dir.File("out.txt")) + " 2>" + Quoted(dir.File("err.txt")))
                                       .c_str());
    // A CLI killed by a signal fails here rather than yielding a meaningless exit status.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    std::vector<std::string> progress;
    for (const std::string& line : Lines(dir.File("err.txt")))
        if (line.rfind("korvalin-cli record:", 0) == 0) progress.push_back(line);
    // 7230 s is 2 h 30 s: two whole hours get a line each, and the trailing 30 s get none.
    EXPECT_EQ(progress, (std::vector<std::string>{"korvalin-cli record: recorded 1 h of 2 h 30 s",
                                                  "korvalin-cli record: recorded 2 h of 2 h 30 s"}));
    // Standard output: the one line per subject it always printed.
    EXPECT_EQ(Lines(dir.File("out.txt")),
              (std::vector<std::string>{out + "/Subject1.ODF: 7230 blocks of 1 s, 2 channels; " + out +
                                        "/Subject1.truth.txt: 723 epochs; " + out + "/Subject1.breathing.txt"}));
}

}  // namespace
}  // namespace korvalin::test
