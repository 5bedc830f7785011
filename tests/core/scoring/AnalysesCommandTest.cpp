// korvalin-cli spectra and autoscore: the files they write read by an
// independent reader (Python struct and numpy, when Debian's python3 has
// them), the automatic scorer on a simulated recording against the
// simulator's truth, and the epoch-length guard of both commands.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "AnalysisFixtures.h"
#include "scoring/AutoScorer.h"
#include "scoring/ScoreFile.h"
#include "../common/Shell.h"

using namespace korvalin;
using namespace korvalin::testing;
using korvalin::test::Shell;
using korvalin::test::PythonWithNumpy;

namespace {

// Every test runs this CLI path through Shell, which hands back the command's output and sets its
// exit status.
const std::string kCli = KORVALIN_CLI;

// A simulated recording of `seconds` and its truth (one state per 10 s; each
// line "state rate").
std::string Record(const TTempDir& dir, std::int64_t seconds, std::vector<int>& truth) {
    int status = -1;
    const std::string cfg = dir.Path("set-up.cfg");
    // Paths go in single quotes so that a temporary folder whose name has spaces reaches the shell
    // as one argument.
    Shell(kCli + " new-config --subjects 1 '" + cfg + "' 2>&1", status);
    EXPECT_EQ(status, 0);
    // The record command writes Subject1.ODF and Subject1.truth.txt into the folder, with a fixed
    // --seed.
    Shell(kCli + " record '" + cfg + "' --seconds " + std::to_string(seconds) + " --out '" + dir.Path("") +
            "' --seed 21 2>&1",
        status);
    EXPECT_EQ(status, 0);
    std::ifstream in(dir.Path("Subject1.truth.txt"));
    int s = 0;
    double rate = 0;
    while (in >> s >> rate) truth.push_back(s);
    return dir.Path("Subject1.ODF");
}

}  // namespace

TEST(AnalysesCommand, IndependentReadersAcceptTheSpectralAndScoreFiles) {
    // A missing numpy skips the test instead of failing it.
    if (!PythonWithNumpy()) GTEST_SKIP() << "/usr/bin/python3 with numpy is needed";
    int status = -1;
    const std::string out =
        Shell("/usr/bin/python3 " + std::string(KORVALIN_FIXTURES) + "/../tools/check_spectra_autoscore.py " + kCli +
                " 1800 0.85 2>&1",
            status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("spectra match numpy"), std::string::npos) << out;
}

TEST(AnalysesCommand, AutoscoreOfASimulatedRecordingAgreesWithItsTruth) {
    TTempDir dir;
    std::vector<int> truth;
    const std::string odf = Record(dir, 7200, truth);
    // 7200 s at one state per 10 s gives 720 truth lines, the same count as the epochs checked
    // below.
    ASSERT_EQ(truth.size(), 720u);
    int status = -1;
    const std::string out = Shell(kCli + " autoscore '" + odf + "' 2>/dev/null", status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("\"epochs\":720"), std::string::npos) << out;
    TScoreFile score;
    ASSERT_TRUE(score.Read(dir.Path("Subject1.slp")).Ok);
    ASSERT_EQ(score.EpochsInFile(), 720);
    int agree = 0;
    for (std::size_t e = 0; e < truth.size(); ++e) {
        const auto s = score.Score[e];
        ASSERT_EQ(s.State(), s.AutoState());
        ASSERT_TRUE(s.State() == vsWake || s.State() == vsNREMS);
        // An epoch agrees when both sides call it Wake or both do not; a truth state of 1 counts
        // as Wake.
        agree += (s.State() == vsWake) == (truth[e] == 1);
    }
    const double share = static_cast<double>(agree) / static_cast<double>(truth.size());
    std::printf("Wake/sleep agreement with the simulator's truth: %.4f\n", share);
    // 0.9 of 720 epochs means at least 648 must agree.
    EXPECT_GE(share, 0.9);
}

TEST(AnalysesCommand, ArgumentsAndTheEpochLengthGuard) {
    TTempDir dir;
    TSignalRecording r;
    r.Seconds = 600;
    TSignalChannel eeg;
    eeg.Type = ctEEG;
    eeg.Spectra = true;
    // The EEG steps by 13 through the values -100 .. 99; the EMG is a square wave of 100 and 0
    // with a period of 8 samples.
    eeg.Sample = [](std::int64_t i) { return static_cast<double>((i * 13) % 200) - 100.0; };
    TSignalChannel emg;
    emg.Sample = [](std::int64_t i) { return (i / 4) % 2 == 0 ? 100.0 : 0.0; };
    r.Channels = {eeg, emg};
    const std::string odf = WriteSignalRecording(dir, "Rat.ODF", r);
    int status = -1;
    // Each of these three bad arguments must end the command with a non-zero status.
    Shell(kCli + " autoscore '" + odf + "' --type XYZ 2>/dev/null", status);
    EXPECT_NE(status, 0);
    Shell(kCli + " spectra '" + odf + "' --size 100 2>/dev/null", status);
    EXPECT_NE(status, 0);
    Shell(kCli + " spectra '" + odf + "' --window None 2>/dev/null", status);
    EXPECT_NE(status, 0);

    // A score file without states takes the spectra's epoch length, over
    // exactly the recording's epochs.
    TBytes empty(520 + 60, 0);
    PutI32(empty, 472, 10);
    WriteAll(dir.Path("Rat.slp"), empty);
    // 600 s at 30 s gives the 20 epochs checked next; at 128 Hz an epoch has 3840 samples.
    std::string out = Shell(kCli + " spectra '" + odf + "' --epoch-seconds 30 --window Hamming --size 512 2>&1", status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("\"epochs\":20"), std::string::npos) << out;
    // 3840 samples, w 512, by hand: 3328 / 7 leaves 3, 3328 / 8 = 416.
    EXPECT_NE(out.find("\"windows\":9,\"step\":416"), std::string::npos) << out;
    // The spectra run rewrote the header's epoch length to 30 and cut the states to 20 bytes.
    EXPECT_EQ(GetI32(ReadAll(dir.Path("Rat.slp")), 472), 30);
    EXPECT_EQ(ReadAll(dir.Path("Rat.slp")).size(), 520u + 20) << "rewritten over the recording's 20 epochs of 30 s";

    // Scored at 30 s, the score keeps its epoch length.
    out = Shell(kCli + " autoscore '" + odf + "' 2>&1", status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("\"epochSeconds\":30"), std::string::npos) << out;
    const TBytes scored = ReadAll(dir.Path("Rat.slp"));
    const TBytes pdd = ReadAll(dir.Path("Rat.PDD"));
    // A 10-s request against a score kept at 30 s must fail, and neither this call nor the next
    // may touch the .slp or .PDD files.
    Shell(kCli + " autoscore '" + odf + "' --epoch-seconds 10 2>/dev/null", status);
    EXPECT_NE(status, 0);
    Shell(kCli + " spectra '" + odf + "' --epoch-seconds 10 2>/dev/null", status);
    EXPECT_NE(status, 0);
    EXPECT_EQ(ReadAll(dir.Path("Rat.slp")), scored);
    EXPECT_EQ(ReadAll(dir.Path("Rat.PDD")), pdd);
    // Without --epoch-seconds, spectra takes its epoch length from the score file.
    out = Shell(kCli + " spectra '" + odf + "' 2>&1", status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("\"epochSeconds\":30"), std::string::npos) << "the score's epoch length is the default";
}
