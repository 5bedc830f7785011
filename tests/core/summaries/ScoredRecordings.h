// Simulated recordings made by korvalin-cli as a user makes them (recorded,
// scored, with spectra), and event logs beside them, for the tests of the
// readers that pair a score or spectral file with the recording beside it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../common/CliRun.h"
#include "../common/TempDir.h"
#include "SummaryFixtures.h"

namespace korvalin::test {

// A one-subject configuration (dir/one.cfg), then for each (folder,
// seconds) a recording of that length made from it in dir/folder
// (Subject1.ODF), scored and with spectra. Use under ASSERT_NO_FATAL_FAILURE.
inline void RecordScoredSubjects(const TTempDir& dir, const std::vector<std::pair<std::string, int>>& recordings) {
    const auto cli = [&](const std::string& args) { return RunProgram(KORVALIN_CLI, args, dir.Path()); };
    const std::string cfg = dir.File("one.cfg");
    ASSERT_EQ(cli("new-config --subjects 1 " + ShellQuote(cfg)).Exit, 0);
    for (const auto& [folder, seconds] : recordings) {
        std::filesystem::create_directory(dir.File(folder));
        const std::string odf = ShellQuote(dir.File(folder + "/Subject1.ODF"));
        ASSERT_EQ(cli("record " + ShellQuote(cfg) + " --seconds " + std::to_string(seconds) + " --out " +
                      ShellQuote(dir.File(folder)))
                      .Exit,
                  0);
        ASSERT_EQ(cli("autoscore " + odf).Exit, 0);
        ASSERT_EQ(cli("spectra " + odf).Exit, 0);
    }
}

// Writes the event log of `seconds` to `path`. Use under ASSERT_NO_FATAL_FAILURE.
inline void WriteEvents(const std::string& path, const std::vector<std::int32_t>& seconds) {
    const std::vector<std::uint8_t> bytes = EventBytes(seconds);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(out);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

}  // namespace korvalin::test
