// korvalin-cli new-config --channels and record: the subjects get the
// channel types named, with their defaults; record writes beside each
// recording the truth ("state rate" per 10-s epoch) and the breathing file
// ("start end apnea|hypopnea"), both agreeing with a board of the same seed
// run here.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../common/TempDir.h"
#include "recording/ADChannelConfig.h"
#include "recording/ConfigurationFile.h"
#include "recording/TypeNameTable.h"
#include "simulation/SimulatedBoard.h"

using namespace korvalin;
using korvalin::test::TTempDir;

namespace {

// Runs the CLI through the shell with standard output discarded and standard error sent to a
// temporary file. It reads that file into err, deletes it, and returns the exit code, or -1 if the
// process did not exit normally. Arguments are pasted in unquoted, so callers single-quote paths
// themselves.
int Cli(const std::string& arguments, std::string& err) {
    // The process id in the name keeps concurrently running test processes from writing to the
    // same error file.
    const std::string errPath = std::filesystem::temp_directory_path() / ("korvalin-cli-" + std::to_string(getpid()) + ".err");
    const std::string command = std::string(KORVALIN_CLI) + " " + arguments + " >/dev/null 2>'" + errPath + "'";
    const int status = std::system(command.c_str());
    std::ifstream in(errPath);
    std::stringstream text;
    text << in.rdbuf();
    err = text.str();
    std::remove(errPath.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Uses printf's %.*f so the expected text rounds the way a printf-formatted file would; e.g.
// Fixed(412.3456, 2) gives "412.35".
std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace

TEST(NewConfigChannels, EverySubjectGetsTheTypesNamedWithTheirDefaults) {
    TTempDir dir;
    std::string err;
    const std::string cfg = dir.File("set-up.cfg");
    // RSP is listed twice to check that a repeated type is accepted and that each occurrence gets
    // its own input.
    ASSERT_EQ(Cli("new-config --subjects 3 --channels RSP,EEG,PZA,TMP,RSP '" + cfg + "'", err), 0) << err;
    TRecordingConfig config;
    std::vector<TFileConfig> subjects;
    ASSERT_TRUE(LoadConfiguration(cfg, config, subjects).Ok);
    ASSERT_EQ(subjects.size(), 3u);
    const std::int32_t types[] = {ctRSP, ctEEG, ctPZA, ctTMP, ctRSP};
    // Ports are numbered on across all subjects in order, so subject 2's first channel sits on
    // port 5 and subject 3's last on port 14.
    std::int32_t port = 0;
    for (const TFileConfig& s : subjects) {
        ASSERT_EQ(s.Info.ADCount, 5);
        for (int c = 0; c < 5; ++c) {
            const TADChannelConfig& ch = s.ADChannels[static_cast<std::size_t>(c)];
            // The expectations come from SetChannelType's defaults on a fresh channel, so only the
            // RSP calibration below is pinned by hand.
            TADChannelConfig expected;
            SetChannelType(expected, types[c]);
            if (types[c] == ctRSP) {
                // Calibrated in µL, as the simulated board breathes: 0-2500 µL
                // over 0-5 V, 2000 µV a µL.
                expected.InHigh = 2500;
                // 5 V in µV, which is 2500 µL times 2000 µV per µL.
                expected.OutHigh = 5000000;
                expected.Slope = 2000;
                EXPECT_EQ(ch.InputUnit.Str(), "uL");
                EXPECT_EQ(ch.InLow, 0.0);
                EXPECT_EQ(ch.OutLow, 0.0);
            }
            EXPECT_EQ(ch.ChannelType, types[c]);
            EXPECT_EQ(ch.Name.Str(), expected.Name.Str());
            EXPECT_EQ(ch.DataType, expected.DataType);
            EXPECT_EQ(ch.Rate, expected.Rate);
            EXPECT_EQ(ch.InHigh, expected.InHigh);
            EXPECT_EQ(ch.OutHigh, expected.OutHigh);
            EXPECT_EQ(ch.Slope, expected.Slope);
            EXPECT_EQ(ch.AIRange, expected.AIRange);
            EXPECT_EQ(ch.ADPort, port++);
        }
    }
    // 3 subjects of 5 channels each.
    EXPECT_EQ(config.UsedADChannels, 15);
    // Refused: a clear message, exit 1, nothing written.
    const struct {
        const char* Arguments;
        const char* Message;
    } refused[] = {
        {"--subjects 2 --channels ''", "--channels needs a list of channel types (EEG EMG TMP ACT EOG ECG BLP RSP ERP PZA)"},
        {"--subjects 2 --channels EEG,Piezo", "--channels: unknown channel type \"Piezo\" (expected EEG EMG"},
        {"--subjects 2 --channels EEG,", "--channels: unknown channel type \"\""},
        {"--subjects 32 --channels EEG,EMG,ECG", "--channels: 32 subjects of 3 channels need 96 inputs; the board has 64"},
    };
    // All cases reuse one output path, so the existence check also relies on no earlier refused
    // case having left a file behind.
    for (const auto& r : refused) {
        const std::string out = dir.File("refused.cfg");
        EXPECT_EQ(Cli(std::string("new-config ") + r.Arguments + " '" + out + "'", err), 1) << r.Arguments;
        // A containment check, so the expected messages can be leading parts of the full text,
        // such as the cut-off type list.
        EXPECT_NE(err.find(std::string("korvalin-cli: ") + r.Message), std::string::npos) << err;
        EXPECT_FALSE(std::filesystem::exists(out)) << r.Arguments;
    }
    // 64 inputs exactly are taken.
    EXPECT_EQ(Cli("new-config --subjects 16 --channels EEG,EMG,ECG,RSP '" + dir.File("full.cfg") + "'", err), 0) << err;
}

TEST(RecordBreathingFiles, TruthRatesAndBreathingEventsBesideEachRecording) {
    TTempDir dir;
    std::string err;
    const std::string cfg = dir.File("set-up.cfg");
    ASSERT_EQ(Cli("new-config --subjects 3 --channels EEG,EMG,RSP '" + cfg + "'", err), 0) << err;
    const std::int64_t seconds = 1800;
    ASSERT_EQ(Cli("record '" + cfg + "' --seconds 1800 --seed 8 --out '" + dir.Path() + "'", err), 0) << err;

    // The same seed on a board run here: events and heart rates depend only
    // on the seed, the subject, the scan rate (1024 per second) and the
    // rates its inputs are recorded at (which set how fast its model runs).
    TRecordingConfig config;
    std::vector<TFileConfig> subjects;
    ASSERT_TRUE(LoadConfiguration(cfg, config, subjects).Ok);
    // The replay below scans at 1024 per second, so the file must name the same base or events and
    // rates would not match.
    ASSERT_EQ(config.FrequencyBase, 1024);
    TManualClock clock;
    // Seed 8, the same as the --seed given to record.
    TSimulatedBoard board(clock, 8);
    for (int s = 0; s < 3; ++s)
        for (const auto& ch : subjects[static_cast<std::size_t>(s)].ADChannels) ASSERT_TRUE(board.ConnectChannel(s, ch));
    // A two-second ring; its samples are never read here, only the board's per-subject event and
    // heart-rate lists.
    const std::int64_t points = 1024LL * kScanEntries * 2;
    std::uint16_t* buffer = board.AllocateScanBuffer(points);
    TScanList channels{}, kinds{}, gains{};
    std::int32_t rate = 1024, pre = 0;
    std::int64_t p = points;
    ASSERT_EQ(board.StartBackgroundScan(0, channels, kinds, gains, kScanEntries, rate, pre, p, buffer, 11), kBoardNoError);
    // 1024 / 128 = 8 scans per model sample for every subject.
    for (int s = 0; s < 3; ++s) ASSERT_EQ(board.ModelDecimation(s), 8);  // EEG, EMG at 128 Hz, RSP at 32 Hz
    // 1800 one-second steps, each polled, so the board renders the full recording length before
    // its lists are compared.
    for (std::int64_t ms = 0; ms < seconds * 1000; ms += 1000) {
        clock.Advance(1000);
        std::int16_t status = 0;
        std::int64_t count = 0, index = 0;
        board.ScanStatus(0, status, count, index);
    }

    // One state digit from 1 to 3, a space, then a rate with exactly two decimals.
    const std::regex truthLine(R"([123] \d+\.\d\d)");
    const std::regex breathingLine(R"(\d+\.\d{3} \d+\.\d{3} (apnea|hypopnea))");
    std::size_t events = 0;
    for (int s = 0; s < 3; ++s) {
        const std::string base = dir.File("Subject" + std::to_string(s + 1));
        const auto truth = Lines(base + ".truth.txt");
        // 1800 / 10 = 180 epoch lines.
        ASSERT_EQ(truth.size(), static_cast<std::size_t>(seconds / 10));
        std::vector<int> states;
        for (std::size_t e = 0; e < truth.size(); ++e) {
            ASSERT_TRUE(std::regex_match(truth[e], truthLine)) << truth[e];
            std::istringstream line(truth[e]);
            int state = 0;
            double bpm = 0;
            line >> state >> bpm;
            states.push_back(state);
            // substr(2) drops the state digit and its space, leaving the rate text to compare with
            // the board's rate for the same epoch.
            EXPECT_EQ(truth[e].substr(2), Fixed(board.HeartRates(s)[e], 2)) << "epoch " << e;
            EXPECT_GT(bpm, 280.0);
            EXPECT_LT(bpm, 480.0);
        }
        const auto breathing = Lines(base + ".breathing.txt");
        // Checked explicitly because Lines returns nothing for a missing file, which would pass
        // whenever no events are expected.
        ASSERT_TRUE(std::filesystem::exists(base + ".breathing.txt"));
        const auto& listed = board.BreathingEvents(s);
        std::size_t expected = 0;
        // Each event starting before 1800 s adds 1 through the bool; later ones are not written.
        for (const auto& e : listed) expected += e.Start < static_cast<double>(seconds);
        ASSERT_EQ(breathing.size(), expected);
        for (std::size_t i = 0; i < breathing.size(); ++i) {
            ASSERT_TRUE(std::regex_match(breathing[i], breathingLine)) << breathing[i];
            const auto& e = listed[i];
            const std::string kind = e.Kind == TSimulatedSignals::bkApnea ? "apnea" : "hypopnea";
            // The file must keep the board's order, and an end past the recording is cut to 1800;
            // e.g. 1795.5 to 1810 gives "1795.500 1800.000 apnea".
            EXPECT_EQ(breathing[i], Fixed(e.Start, 3) + " " + Fixed(std::min(e.End, 1800.0), 3) + " " + kind);
            // Start / 10, truncated on indexing, is the epoch; e.g. 1234.5 s falls in epoch 123,
            // whose state must be NREM.
            EXPECT_EQ(states[static_cast<std::size_t>(e.Start / 10)], kStateNREM) << breathing[i];
        }
        events += breathing.size();
    }
    // At least four events over the three subjects, so the per-event checks above are not vacuous.
    EXPECT_GE(events, 4u);
}
