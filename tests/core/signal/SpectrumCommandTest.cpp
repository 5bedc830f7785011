// korvalin-cli spectrum against numpy's averaged spectra of the same files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "NumericFixtures.h"

using korvalin::test::FixturePath;
using korvalin::test::MaxAbs;
using korvalin::test::ReadFixture;

namespace {

// Exit status and standard output of one command run. Status stays -1 if the pipe could not be
// opened.
struct TRun {
    int Status = -1;
    std::string Out;
};

// Runs the spectrum command through a shell with its standard error discarded, so Out holds only
// standard output. It reads 4096-byte chunks until fread returns 0. The pclose status is only
// compared with 0 by the tests.
TRun RunCli(const std::string& arguments) {
    TRun run;
    const std::string command = std::string(KORVALIN_CLI) + " spectrum " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) run.Out.append(buf, n);
    run.Status = pclose(pipe);
    return run;
}

// The number after "key": in a flat JSON object.
double NumberOf(const std::string& json, const std::string& key) {
    // Only the first occurrence of the key is used. If the key is absent, a failure is recorded
    // and 0 is returned.
    const auto at = json.find("\"" + key + "\":");
    EXPECT_NE(at, std::string::npos) << key;
    if (at == std::string::npos) return 0;
    // The key's length plus 3 skips the two quotes and the colon, leaving strtod at the value.
    return std::strtod(json.c_str() + at + key.size() + 3, nullptr);
}

// Collects the comma-separated numbers after "key":[ and returns an empty vector when the key is
// absent.
std::vector<double> ArrayOf(const std::string& json, const std::string& key) {
    std::vector<double> values;
    auto at = json.find("\"" + key + "\":[");
    EXPECT_NE(at, std::string::npos) << key;
    if (at == std::string::npos) return values;
    // The key's length plus 4 skips the quotes, the colon and the opening bracket.
    const char* p = json.c_str() + at + key.size() + 4;
    for (;;) {
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        // Parsing stops when strtod consumes nothing, as for an empty array, or when the next
        // character is not a comma, as at the closing bracket.
        if (end == p) break;
        values.push_back(v);
        if (*end != ',') break;
        p = end + 1;
    }
    return values;
}

}  // namespace

// Cases come in groups of three lines. The first line gives the size in token 1, rate in token 2,
// bin count in token 3, expected window count in token 4, step in token 5, file in token 6 and
// window name in token 7. The second line holds the expected powers and the third the four edge
// frequencies.
TEST(SpectrumCommand, AgreesWithNumpyToOneBillionthOfThePeak) {
    const auto lines = ReadFixture("cli_expected.txt");
    int checked = 0;
    for (std::size_t i = 0; i + 2 < lines.size(); i += 3) {
        const auto& c = lines[i];
        const std::string file = c.Tokens.at(6), window = c.Tokens.at(7);
        std::string args = "--size " + c.Tokens[1] + " --window " + window;
        // The rate and bin options are passed only when they differ from 128 and 81, so the other
        // runs rely on the command's own values matching these.
        if (c.Int(2) != 128) args += " --rate " + c.Tokens[2];
        if (c.Int(3) != 81) args += " --bins " + c.Tokens[3];
        const TRun run = RunCli(args + " " + FixturePath(file));
        ASSERT_EQ(run.Status, 0) << args;
        EXPECT_EQ(NumberOf(run.Out, "windowCount"), c.Num(4));
        EXPECT_EQ(NumberOf(run.Out, "step"), c.Num(5));
        const auto power = ArrayOf(run.Out, "power");
        const auto expected = lines[i + 1].Numbers();
        ASSERT_EQ(power.size(), expected.size());
        const double peak = MaxAbs(expected);
        for (std::size_t j = 0; j < power.size(); ++j) EXPECT_NEAR(power[j], expected[j], 1e-9 * peak) << "bin " << j;
        const auto sef = lines[i + 2].Numbers();
        const char* names[] = {"SEF50", "SEF75", "SEF90", "SEF95"};
        // The edge frequencies are compared as floats, to within a few units in the last place.
        for (int e = 0; e < 4; ++e) EXPECT_FLOAT_EQ(NumberOf(run.Out, names[e]), sef[e]) << names[e];
        ++checked;
    }
    EXPECT_EQ(checked, 2);
}

// Each bad argument list must end with a nonzero status and write nothing at all to standard
// output. The bad lists are a size that is not a power of two, a size too large, size 0, an
// unknown window, a negative rate, a missing file, a file of non-numbers and no size at all.
TEST(SpectrumCommand, RefusesBadSizesWindowsAndShortFiles) {
    const std::string samples = FixturePath("cli_samples_a.txt");
    for (const std::string& args : {"--size 100 --window Hanning " + samples, "--size 2048 --window Hanning " + samples,
                                   "--size 0 --window Hanning " + samples, "--size 64 --window Kaiser " + samples,
                                   "--size 64 --window Hanning --rate -5 " + samples,
                                   "--size 64 --window Hanning " + FixturePath("no-such-file.txt"),
                                   "--size 64 --window Hanning " + FixturePath("cli_expected.txt"),  // not numbers
                                   "--window Hanning " + samples}) {
        const TRun run = RunCli(args);
        EXPECT_NE(run.Status, 0) << args;
        EXPECT_EQ(run.Out, "") << args;
    }
    // 1000 samples hold no window of 1024.
    EXPECT_NE(RunCli("--size 1024 --window None " + samples).Status, 0);
}
