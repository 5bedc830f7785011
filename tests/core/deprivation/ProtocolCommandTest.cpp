// korvalin-cli protocol and the online outputs of record, run as a separate program.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "../common/TempDir.h"
#include "recording/ConfigurationFile.h"
#include "recording/StimulationData.h"

namespace korvalin {
namespace {

struct TRun {
    int Exit = -1;
    std::string Err;
};

// Wraps a value in single quotes for the shell. Each embedded quote becomes '\'' (close the quote,
// add an escaped quote, reopen), so "it's" becomes 'it'\''s' and reaches the program as one
// argument.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, because the
// failed stream makes the iterator range empty.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TRun Cli(const test::TTempDir& dir, const std::vector<std::string>& args) {
    std::string command = Quote(KORVALIN_CLI);
    for (const auto& a : args) command += " " + Quote(a);
    command += " >" + Quote(dir.File("cli.out")) + " 2>" + Quote(dir.File("cli.err"));
    const int status = std::system(command.c_str());
    // Only stderr is returned. Tests that check stdout read cli.out themselves.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128, Slurp(dir.File("cli.err"))};
}

// The protocol text beside a configuration without its last line, which
// must be the CRC-32 (zlib's) of the configuration's bytes.
std::string TextWithoutStamp(const std::string& cfg) {
    // The protocol text is expected in a sibling file named after the configuration with
    // ".protocol" appended.
    const std::string text = Slurp(cfg + ".protocol"), bytes = Slurp(cfg);
    // crc32(0, Z_NULL, 0) yields zlib's initial value, and the configuration's bytes are then
    // folded into it in one call.
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    char line[64];
    // The stamp is lowercase hex, zero-padded to eight digits; a CRC of 0x1a2b is written as
    // "00001a2b".
    std::snprintf(line, sizeof line, "configuration-crc32 = %08lx\n", static_cast<unsigned long>(crc));
    const std::string stamp = line;
    // A mismatch is reported but does not stop the test, so callers still get text to compare.
    EXPECT_TRUE(text.size() >= stamp.size() && text.compare(text.size() - stamp.size(), stamp.size(), stamp) == 0)
        << text << "\nwanted " << stamp;
    // The last stamp-length characters are cut whether or not they matched, and text shorter than
    // the stamp is returned whole.
    return text.size() >= stamp.size() ? text.substr(0, text.size() - stamp.size()) : text;
}

// Splits a file into lines without their newlines. A missing or empty file gives an empty vector,
// which the rotation-log checks below treat as "no rotations".
std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// One protocol call with every option, checked against hand-converted values. Minutes become
// seconds (60 becomes 3600, 10 becomes 600). Latency and duration are days:hours:minutes, so
// 0:1:30 is 5400 s and the window ends 12 h = 43200 s later. Pairs are 1-based on the command line
// but stored 0-based, so "1:sd:3" gives subject index 0 the partner index 2.
TEST(ProtocolCommand, WritesTheConfigurationAndTheWindowSettings) {
    test::TTempDir dir;
    const std::string cfg = dir.File("p.cfg");
    ASSERT_EQ(Cli(dir, {"new-config", "--subjects", "4", cfg}).Exit, 0);
    const TRun r = Cli(dir, {"protocol", cfg, "--type", "rsd", "--block-minutes", "60", "--control-window-minutes", "10",
                             "--allowance", "50", "--latency", "0:1:30", "--duration", "0:12:0", "--motor-length", "30",
                             "--direction", "left", "--pairs", "1:sd:3,3:control:1", "--override", "2,4",
                             "--scoring", "activity", "--timeout-s", "5", "--pulse-ms", "500", "--do-mode", "1"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    TRecordingConfig config;
    std::vector<TFileConfig> subjects;
    ASSERT_TRUE(LoadConfiguration(cfg, config, subjects));
    EXPECT_EQ(config.SDMode, 2);
    EXPECT_EQ(config.MotorRotationLength, 30);
    // 60-minute blocks give 1440 / 60 = 24 history blocks per day.
    EXPECT_EQ(config.HistoryBlocksPerDay, 24);
    EXPECT_EQ(subjects[0].Info.SDBlockSeconds, 3600);
    EXPECT_EQ(subjects[0].Info.ControlWindowSeconds, 600);
    EXPECT_EQ(subjects[0].Info.SDStartSecond, 5400);
    EXPECT_EQ(subjects[0].Info.SDEndSecond, 5400 + 43200);
    // The allowance reaches the last of the 24 blocks of the last of the 4 subjects, so one value
    // fills every block of every subject.
    EXPECT_FLOAT_EQ(subjects[3].Info.SleepAllowance[23], 50.0f);
    EXPECT_EQ(subjects[0].Info.SDRole, 1);
    EXPECT_EQ(subjects[0].Info.PairedSubject, 2);
    EXPECT_EQ(subjects[2].Info.SDRole, 0);
    EXPECT_EQ(subjects[2].Info.PairedSubject, 0);
    EXPECT_EQ(subjects[1].Info.PairedSubject, 0);  // left at the default pairing
    // The .protocol text holds only these eight keys. Block, window, latency, duration, motor and
    // pairing settings are read back from the configuration instead.
    EXPECT_EQ(TextWithoutStamp(cfg),
              "type = rsd\ndirection = left\ndo-mode = 1\npulse-ms = 500\ntimeout-s = 5\noverride = 2,4\n"
              "scoring = activity\ncriteria = \n");
}

// A protocol is applied first so that a .protocol file exists to compare against. Every refused
// case must exit non-zero, write to stderr, and leave both files byte-for-byte unchanged.
TEST(ProtocolCommand, BadValuesChangeNeitherFile) {
    test::TTempDir dir;
    const std::string cfg = dir.File("p.cfg");
    ASSERT_EQ(Cli(dir, {"new-config", "--subjects", "4", cfg}).Exit, 0);
    ASSERT_EQ(Cli(dir, {"protocol", cfg, "--type", "tsd"}).Exit, 0);
    const std::string before = Slurp(cfg), protocolBefore = Slurp(cfg + ".protocol");
    // With 4 subjects, the pair cases cover pairing a subject with itself (1:sd:1), a partner past
    // the last subject (5), subject 0, and an unknown role word. "--type" alone has no value.
    const std::vector<std::vector<std::string>> cases = {
        {"--type", "tsd2"},
        {"--block-minutes", "70"},
        {"--block-minutes", "60", "--allowance", "60,20"},
        {"--allowance", "101"},
        {"--allowance", "abc"},
        {"--latency", "1:24:0"},
        {"--latency", "1:2"},
        {"--duration", "21:0:0"},
        {"--motor-length", "4"},
        {"--direction", "up"},
        {"--type", "tsd", "--pairs", "1:sd:1"},
        {"--type", "tsd", "--pairs", "1:sd:5"},
        {"--type", "rsd", "--pairs", "1:sd:2,1:control:2"},
        {"--type", "tsd", "--pairs", "0:sd:2"},
        {"--type", "tsd", "--pairs", "1:deprived:2"},
        {"--do-mode", "3"},
        {"--pulse-ms", "5"},
        {"--timeout-s", "1"},
        {"--override", "5"},
        {"--criteria", dir.File("missing.ASC")},
        {"--scoring", "both"},
        {"--control-window-minutes", "121"},
        {"--allowance-mode", "never"},
        {"--unknown", "1"},
        {"--type"},
    };
    // Each case is appended to a fresh "protocol <cfg>" argument list. The case's words are joined
    // into a name so that failures say which case broke.
    for (const auto& c : cases) {
        std::vector<std::string> args = {"protocol", cfg};
        args.insert(args.end(), c.begin(), c.end());
        const TRun r = Cli(dir, args);
        std::string name;
        for (const auto& a : c) name += a + " ";
        EXPECT_NE(r.Exit, 0) << name;
        EXPECT_FALSE(r.Err.empty()) << name;
        EXPECT_TRUE(Slurp(cfg) == before) << name;
        EXPECT_TRUE(Slurp(cfg + ".protocol") == protocolBefore) << name;
    }
}

// What a configuration holds of its protocol, with the window-only text beside it.
struct TProtocolState {
    // The fields default to -1 so that a state never filled in cannot equal a loaded one.
    int SDMode = -1, Motor = -1;
    // Each row has 7 leading fields followed by the subject's allowance array; the tests assume 24
    // allowances, so rows have 31 entries.
    std::vector<std::vector<double>> Subjects;  // per subject: block, control, start, end, mode, role, partner, 24 allowances
    std::string Text;
    // The defaulted == compares every member, the doubles exactly. That exactness holds because
    // the values used are whole seconds, small codes, 30 and 12.5, all exactly representable.
    bool operator==(const TProtocolState&) const = default;
};

// Loads the configuration and flattens each subject into a row of doubles, in the order documented
// on Subjects, so whole states can be compared with one ==. It also checks and strips the CRC
// stamp from the protocol text.
TProtocolState StateOf(const std::string& cfg) {
    TRecordingConfig config;
    std::vector<TFileConfig> subjects;
    EXPECT_TRUE(LoadConfiguration(cfg, config, subjects));
    TProtocolState s;
    s.SDMode = config.SDMode;
    s.Motor = config.MotorRotationLength;
    for (const auto& f : subjects) {
        const TFileInfor& i = f.Info;
        std::vector<double> row = {double(i.SDBlockSeconds), double(i.ControlWindowSeconds), double(i.SDStartSecond),
                                   double(i.SDEndSecond), double(i.SleepAllowanceMode), double(i.SDRole),
                                   double(i.PairedSubject)};
        // Allowances are widened from float to double without loss, so they compare equal to the
        // literals in the expected states.
        for (float a : i.SleepAllowance) row.push_back(a);
        s.Subjects.push_back(row);
    }
    s.Text = TextWithoutStamp(cfg);
    return s;
}

// Builds the text a .protocol file should hold. Do-mode 2, pulse-ms 1000 and timeout-s 2 are fixed
// because none of these tests set those options, so these are the values the CLI keeps.
std::string ProtocolText(const std::string& type, const std::string& direction, const std::string& overrides,
                         const std::string& scoring) {
    return "type = " + type + "\ndirection = " + direction + "\ndo-mode = 2\npulse-ms = 1000\ntimeout-s = 2\noverride = " +
           overrides + "\nscoring = " + scoring + "\ncriteria = \n";
}

// Each case starts from a fresh 2-subject configuration, applies the options in "first" and
// confirms the result equals "base". It then applies only the case's options and expects base
// changed by nothing but the case's edit, plus a stdout line naming the type now in force.
TEST(ProtocolCommand, OptionsChangeTheConfigurationsOwnProtocol) {
    // A TSD protocol set once; each later command changes only what it names.
    const std::vector<std::string> first = {"--type", "tsd", "--block-minutes", "60", "--control-window-minutes", "10",
                                            "--allowance", "30", "--latency", "0:2:0", "--duration", "0:6:0",
                                            "--motor-length", "25", "--direction", "left", "--pairs",
                                            "1:control:2,2:sd:1", "--override", "2", "--scoring", "activity"};
    // The state that holds, worked out by hand: 2 subjects, 60-min blocks
    // (24 of them, each 30 %), control window 10 min, SD from 2 h for 6 h.
    TProtocolState base;
    // SDMode 1 is what "tsd" stores, and 2 is "rsd" (see the first test).
    base.SDMode = 1;
    base.Motor = 25;
    for (int k = 0; k < 2; ++k) {
        // Row fields: block 3600 s, control 600 s, start 7200 s (2 h), end 7200 + 21600 (6 h
        // later), and allowance mode 1. For role and partner, "1:control:2,2:sd:1" makes index 0 a
        // control with partner 1, and index 1 deprived with partner 0.
        std::vector<double> row = {3600, 600, 7200, 7200 + 21600, 1, double(k == 0 ? 0 : 1), double(k == 0 ? 1 : 0)};
        // Growing the 7 fields to 31 fills the 24 allowance slots with 30 %.
        row.resize(7 + 24, 30.0);
        base.Subjects.push_back(row);
    }
    base.Text = ProtocolText("tsd", "left", "2", "activity");

    // Options: the second protocol call. Applied: the type named in stdout. Change: turns base
    // into the state expected after the call.
    const struct {
        std::vector<std::string> Options;
        std::string Applied;
        std::function<void(TProtocolState&)> Change;
    } cases[] = {
        {{"--motor-length", "30"}, "tsd", [](TProtocolState& s) { s.Motor = 30; }},
        {{}, "tsd", [](TProtocolState&) {}},
        {{"--latency", "0:3:0"}, "tsd",
         [](TProtocolState& s) {
             // Latency 0:3:0 moves the start to 10800 s, and the end keeps the 6 h duration: 10800
             // + 21600 = 32400.
             for (auto& r : s.Subjects) r[2] = 10800, r[3] = 10800 + 21600;
         }},
        {{"--direction", "right"}, "tsd", [](TProtocolState& s) { s.Text = ProtocolText("tsd", "right", "2", "activity"); }},
        {{"--type", "rsd"}, "rsd",
         [](TProtocolState& s) {
             s.SDMode = 2;
             s.Text = ProtocolText("rsd", "left", "2", "activity");
         }},
        // A longer block keeps the entered percentages, one row per block.
        {{"--block-minutes", "120"}, "tsd",
         [](TProtocolState& s) {
             for (auto& r : s.Subjects) {
                 // Only the block length changes (120 min = 7200 s); the 24 stored percentages
                 // stay as they were.
                 r[0] = 7200;
             }
         }},
        {{"--allowance", "12.5"}, "tsd",
         [](TProtocolState& s) {
             // Index 7 is the first allowance slot, so the 7 leading fields are untouched.
             for (auto& r : s.Subjects) std::fill(r.begin() + 7, r.end(), 12.5);
         }},
        // The default pairing: 1 deprived with 2.
        {{"--pairs", "default"}, "tsd",
         [](TProtocolState& s) {
             // The default pairing makes index 0 deprived (role 1) with partner 1, and index 1 a
             // control (role 0) with partner 0.
             s.Subjects[0][5] = 1, s.Subjects[0][6] = 1;
             s.Subjects[1][5] = 0, s.Subjects[1][6] = 0;
         }},
        {{"--override", ""}, "tsd", [](TProtocolState& s) { s.Text = ProtocolText("tsd", "left", "", "activity"); }},
    };
    for (const auto& c : cases) {
        std::string name;
        for (const auto& o : c.Options) name += o + " ";
        // The trace labels every failure in this pass with the case's options; the empty case gets
        // an empty label.
        SCOPED_TRACE(name);
        test::TTempDir dir;
        const std::string cfg = dir.File("p.cfg");
        ASSERT_EQ(Cli(dir, {"new-config", "--subjects", "2", cfg}).Exit, 0);
        std::vector<std::string> args = {"protocol", cfg};
        args.insert(args.end(), first.begin(), first.end());
        ASSERT_EQ(Cli(dir, args).Exit, 0);
        // Guards the setup: if the first call did not give base, the case's expected state would
        // be built on a wrong start.
        ASSERT_TRUE(StateOf(cfg) == base);
        args = {"protocol", cfg};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const TRun r = Cli(dir, args);
        ASSERT_EQ(r.Exit, 0) << r.Err;
        // cli.out still holds the stdout of the call just made, since Cli has not run again.
        EXPECT_EQ(Slurp(dir.File("cli.out")), cfg + ": " + c.Applied + " protocol applied; " + cfg + ".protocol written\n");
        TProtocolState expected = base;
        c.Change(expected);
        const TProtocolState got = StateOf(cfg);
        // Members are compared one by one, rather than with the struct's ==, so a failure shows
        // which part differs.
        EXPECT_EQ(got.SDMode, expected.SDMode);
        EXPECT_EQ(got.Motor, expected.Motor);
        EXPECT_EQ(got.Subjects, expected.Subjects);
        EXPECT_EQ(got.Text, expected.Text);
    }
}

// A protocol call that names no type keeps "none" (SDMode 0). The block (7200 s) and control
// window (720 s) come from the defaults, and the SD window stays 0..0.
TEST(ProtocolCommand, ANewConfigurationStartsFromTheWindowsDefaults) {
    test::TTempDir dir;
    const std::string cfg = dir.File("p.cfg");
    ASSERT_EQ(Cli(dir, {"new-config", "--subjects", "2", cfg}).Exit, 0);
    ASSERT_EQ(Cli(dir, {"protocol", cfg, "--motor-length", "30"}).Exit, 0);
    EXPECT_EQ(Slurp(dir.File("cli.out")), cfg + ": none protocol applied; " + cfg + ".protocol written\n");
    const TProtocolState s = StateOf(cfg);
    EXPECT_EQ(s.SDMode, 0);
    EXPECT_EQ(s.Motor, 30);
    // 120-min blocks, 12-min control window; no SD window without deprivation or stimulation.
    EXPECT_EQ(s.Subjects[0][0], 7200);
    EXPECT_EQ(s.Subjects[0][1], 720);
    EXPECT_EQ(s.Subjects[0][2], 0);
    EXPECT_EQ(s.Subjects[0][3], 0);
    EXPECT_EQ(s.Text, ProtocolText("none", "semi-random", "", "eeg"));
    // Deprivation chosen next starts from the window's latency and duration of one day each.
    ASSERT_EQ(Cli(dir, {"protocol", cfg, "--type", "tsd"}).Exit, 0);
    const TProtocolState tsd = StateOf(cfg);
    EXPECT_EQ(tsd.SDMode, 1);
    EXPECT_EQ(tsd.Subjects[0][2], 86400);
    EXPECT_EQ(tsd.Subjects[0][3], 2 * 86400);
}

// Every pass starts from a tsd protocol with a 20-minute control window. A control window longer
// than its block is refused in either option order, and an equal one is taken. Numbers must be
// plain decimal: "0x10", a trailing space and an empty value are all refused.
TEST(ProtocolCommand, TheBlockAndTheControlWindowAreCheckedTogether) {
    const struct {
        std::vector<std::string> Options;
        bool Taken;
        double Block, Control;  // seconds, when taken
    } cases[] = {
        {{"--control-window-minutes", "90", "--block-minutes", "60"}, false, 0, 0},
        {{"--block-minutes", "60", "--control-window-minutes", "90"}, false, 0, 0},
        {{"--control-window-minutes", "60", "--block-minutes", "60"}, true, 3600, 3600},
        {{"--block-minutes", "60", "--control-window-minutes", "60"}, true, 3600, 3600},
        {{"--control-window-minutes", "90", "--block-minutes", "90"}, true, 5400, 5400},
        {{"--control-window-minutes", "121", "--block-minutes", "1440"}, false, 0, 0},
        {{"--control-window-minutes", "4"}, false, 0, 0},
        {{"--allowance", "0x10"}, false, 0, 0},
        {{"--allowance", "16 "}, false, 0, 0},
        {{"--allowance", ""}, false, 0, 0},
        {{"--pairs", ""}, false, 0, 0},
        {{"--motor-length", "0x10"}, false, 0, 0},
    };
    for (const auto& c : cases) {
        std::string name;
        for (const auto& o : c.Options) name += "'" + o + "' ";
        SCOPED_TRACE(name);
        test::TTempDir dir;
        const std::string cfg = dir.File("p.cfg");
        ASSERT_EQ(Cli(dir, {"new-config", "--subjects", "2", cfg}).Exit, 0);
        ASSERT_EQ(Cli(dir, {"protocol", cfg, "--type", "tsd", "--control-window-minutes", "20"}).Exit, 0);
        const std::string before = Slurp(cfg), protocolBefore = Slurp(cfg + ".protocol");
        std::vector<std::string> args = {"protocol", cfg};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const TRun r = Cli(dir, args);
        // A refusal must exit with exactly 1, leave both files unchanged, and name in stderr the
        // option and its value in double quotes, such as --allowance "16 ".
        if (!c.Taken) {
            EXPECT_EQ(r.Exit, 1);
            // The message names the option and the value refused.
            const std::string& option = c.Options[c.Options[0] == "--block-minutes" ? 2 : 0];
            const std::string& value = c.Options[c.Options[0] == "--block-minutes" ? 3 : 1];
            EXPECT_NE(r.Err.find(option), std::string::npos) << r.Err;
            EXPECT_NE(r.Err.find("\"" + value + "\""), std::string::npos) << r.Err;
            EXPECT_TRUE(Slurp(cfg) == before);
            EXPECT_TRUE(Slurp(cfg + ".protocol") == protocolBefore);
            continue;
        }
        ASSERT_EQ(r.Exit, 0) << r.Err;
        const TProtocolState s = StateOf(cfg);
        EXPECT_EQ(s.SDMode, 1);
        // Index 1 is checked, the second subject, and both subjects get the same block and window.
        EXPECT_EQ(s.Subjects[1][0], c.Block);
        EXPECT_EQ(s.Subjects[1][1], c.Control);
    }
}

// Records 900 s of a tsd protocol with no sleep allowance, starting at once and lasting a day. The
// subject's per-second online states, its rotation log, and the relay lines in outputs.txt must
// all agree.
TEST(RecordOnline, DeprivationFilesBesideEachRecording) {
    test::TTempDir dir;
    const std::string cfg = dir.File("d.cfg"), out = dir.File("out");
    std::filesystem::create_directory(out);
    ASSERT_EQ(Cli(dir, {"new-config", "--subjects", "2", cfg}).Exit, 0);
    ASSERT_EQ(Cli(dir, {"protocol", cfg, "--type", "tsd", "--allowance", "0", "--latency", "0:0:0", "--duration",
                        "1:0:0", "--direction", "right", "--block-minutes", "60", "--control-window-minutes", "5"})
                  .Exit,
              0);
    const TRun r = Cli(dir, {"record", cfg, "--seconds", "900", "--out", out, "--seed", "4"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const auto online = Lines(out + "/Subject1.online.txt");
    ASSERT_EQ(online.size(), 900u);
    // Each online line is "<second> <state>", with the state 0..4 and the seconds counting up from
    // 1, so line k holds second k + 1.
    const std::regex onlineLine("([0-9]+) ([0-4])");
    for (std::size_t k = 0; k < online.size(); ++k) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(online[k], m, onlineLine)) << online[k];
        EXPECT_EQ(std::stoi(m[1]), static_cast<int>(k) + 1);
    }
    // Subject 1 is deprived with no allowance: it turns only in NREM, at even seconds.
    const auto rotations = Lines(out + "/Subject1.rotations.txt");
    ASSERT_FALSE(rotations.empty());
    std::vector<std::string> motorOn;
    for (const auto& line : Lines(out + "/outputs.txt")) {
        std::smatch m;
        // outputs.txt fields: second, millisecond, board (0/1), port (10/11), bit, value. The
        // fault test's message names "board 1, port 10, bit 0" for motor 1.
        ASSERT_TRUE(std::regex_match(line, m, std::regex("([0-9]+) ([0-9]+) ([01]) (1[01]) ([0-9]+) ([01])"))) << line;
        // The port is not checked here, so any switch-on of board 1, bit 0 counts.
        if (m[3] == "1" && m[5] == "0" && m[6] == "1") motorOn.push_back(m[1]);  // motor 1, "R" is +1: line 0
    }
    // Each switch-on must match one rotation, in the same order and at the same second.
    ASSERT_EQ(motorOn.size(), rotations.size());
    for (std::size_t k = 0; k < rotations.size(); ++k) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(rotations[k], m, std::regex("([0-9]+) \\+1"))) << rotations[k];
        const int second = std::stoi(m[1]);
        EXPECT_EQ(second % 2, 0);
        // The online line for a second is at index second - 1 and must show state 2.
        EXPECT_EQ(online[static_cast<std::size_t>(second - 1)], m[1].str() + " 2");
        EXPECT_EQ(motorOn[k], m[1].str());
    }
    // The control is not in its window before minute 55 of the hour.
    EXPECT_TRUE(Lines(out + "/Subject2.rotations.txt").empty());
}

// record on a simulated board whose motor 1's line 0 takes no writes (the test build
// of the command): the motor never turned, so no rotation of Subject1 is in
// its rotation log and no change of its lines in outputs.txt; the notice
// names the line and the reason, Subject2 and the recordings go on, and the
// command fails.
TEST(RecordOnline, AMotorThatTakesNoWritesIsNotLogged) {
    test::TTempDir dir;
    const std::string cfg = dir.File("f.cfg"), out = dir.File("out");
    std::filesystem::create_directory(out);
    ASSERT_EQ(Cli(dir, {"new-config", "--subjects", "4", cfg}).Exit, 0);
    ASSERT_EQ(Cli(dir, {"protocol", cfg, "--type", "tsd", "--allowance", "0", "--latency", "0:0:0", "--duration",
                        "1:0:0", "--direction", "right"})
                  .Exit,
              0);
    // Motor 1 "R" (+1): line 1 cleared, then line 0 set, which is refused.
    std::string command = "KORVALIN_FAILING_LINES=1:0 " + Quote(KORVALIN_CLI_FAULTS);
    // The list is all const char*, hence the c_str() calls; each element converts to a std::string
    // for Quote.
    for (const std::string a : {"record", cfg.c_str(), "--seconds", "600", "--out", out.c_str(), "--seed", "4"})
        command += " " + Quote(a);
    command += " >" + Quote(dir.File("cli.out")) + " 2>" + Quote(dir.File("cli.err"));
    const int status = std::system(command.c_str());
    const std::string err = Slurp(dir.File("cli.err"));
    // Asserting a normal exit first means a crash is reported with its stderr instead of a
    // meaningless exit code.
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 1) << err;
    EXPECT_NE(err.find("The relay board failed for Subject1: Motor 1 could not be switched on (board 1, port 10, bit 0: "
                       "Simulated relay board: line 0 takes no writes"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find(out + "/Subject1.ODF: Motor 1 could not be switched on"), std::string::npos) << err;
    // Only Subject1's motor is affected, so there must be no notice for Subject3's recording.
    EXPECT_EQ(err.find("Subject3.ODF:"), std::string::npos) << err;
    EXPECT_TRUE(Lines(out + "/Subject1.rotations.txt").empty());
    // Subject3 still turns, showing that the run went on past the failure.
    EXPECT_FALSE(Lines(out + "/Subject3.rotations.txt").empty());
    for (const auto& line : Lines(out + "/outputs.txt")) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, std::regex("([0-9]+) ([0-9]+) ([01]) (1[01]) ([0-9]+) ([01])"))) << line;
        // No line of outputs.txt may show board 1, port 10, bit 0 changing, not even switching
        // off.
        EXPECT_FALSE(m[3] == "1" && m[4] == "10" && m[5] == "0") << line;
    }
    // Every recording is whole.
    for (const char* name : {"Subject1", "Subject2", "Subject3", "Subject4"})
        EXPECT_EQ(std::filesystem::file_size(out + "/" + name + ".ODF"),
                  std::filesystem::file_size(out + "/Subject3.ODF"))
            << name;
}

TEST(RecordOnline, MotorOffLinesCarryTheTimeOfTheChange) {
    // Motor 1 turns "R" on line 0 of the relay board; it stops after the
    // rotation length of 100 ms ticks, and the off line says when.
    for (const int length : {20, 7, 13}) {
        test::TTempDir dir;
        const std::string cfg = dir.File("m.cfg"), out = dir.File("out");
        std::filesystem::create_directory(out);
        ASSERT_EQ(Cli(dir, {"new-config", "--subjects", "2", cfg}).Exit, 0);
        ASSERT_EQ(Cli(dir, {"protocol", cfg, "--type", "tsd", "--allowance", "0", "--latency", "0:0:0", "--duration",
                            "1:0:0", "--direction", "right", "--motor-length", std::to_string(length)})
                      .Exit,
                  0);
        const TRun r = Cli(dir, {"record", cfg, "--seconds", "600", "--out", out, "--seed", "4"});
        ASSERT_EQ(r.Exit, 0) << r.Err;
        std::vector<std::pair<long, int>> changes;  // millisecond, value of line 0
        for (const auto& line : Lines(out + "/outputs.txt")) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(line, m, std::regex("([0-9]+) ([0-9]+) ([01]) (1[01]) ([0-9]+) ([01])"))) << line;
            // The millisecond field is kept for each change of board 1, port 10, bit 0, in file
            // order.
            if (m[3] == "1" && m[4] == "10" && m[5] == "0") changes.emplace_back(std::stol(m[2]), std::stoi(m[6]));
        }
        ASSERT_GT(changes.size(), 4u) << length;
        // Every rotation but the last (which the end of the recording may cut).
        int checked = 0;
        // Stopping two entries before the end skips the last rotation. Each switch-on checked must
        // be followed at once by a switch-off exactly length × 100 ms later, judged on the
        // millisecond field alone.
        for (std::size_t k = 0; k + 2 < changes.size(); ++k) {
            if (changes[k].second != 1) continue;
            ASSERT_EQ(changes[k + 1].second, 0) << length;
            EXPECT_EQ(changes[k + 1].first - changes[k].first, length * 100L) << length << " at " << changes[k].first;
            ++checked;
        }
        // More than one full rotation must have been checked, so the test cannot pass on a single
        // pair.
        EXPECT_GT(checked, 1) << length;
    }
}

TEST(RecordOnline, StimulationEventsFollowTheOutputLines) {
    test::TTempDir dir;
    const std::string cfg = dir.File("s.cfg"), out = dir.File("out");
    std::filesystem::create_directory(out);
    ASSERT_EQ(Cli(dir, {"new-config", "--subjects", "2", cfg}).Exit, 0);
    // With no allowance options given, nrems-stim stimulates from second 0. Subject 2 is
    // overridden, so it gets no events.
    ASSERT_EQ(Cli(dir, {"protocol", cfg, "--type", "nrems-stim", "--latency", "0:0:0", "--override", "2"}).Exit, 0);
    const TRun r = Cli(dir, {"record", cfg, "--seconds", "1200", "--out", out, "--seed", "9"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    TStimulationData log;
    ASSERT_TRUE(log.LoadEventFile(out + "/Subject1.EVE"));
    ASSERT_FALSE(log.Events.empty());
    EXPECT_EQ(log.Header.StimulationType, 2);
    const auto online = Lines(out + "/Subject1.online.txt");
    std::vector<std::string> lines;
    for (const auto& line : Lines(out + "/outputs.txt"))
        if (line.find(" 0 10 0 ") != std::string::npos) lines.push_back(line);
    ASSERT_EQ(lines.size(), log.Events.size());
    for (std::size_t k = 0; k < log.Events.size(); ++k) {
        const auto& e = log.Events[k];
        // Events alternate on, off, on, starting with on.
        EXPECT_EQ(e.State, k % 2 == 0 ? 1 : 0) << k;
        // On when the online state turns NREM, off when it leaves it.
        const std::string state = online[static_cast<std::size_t>(e.Second - 1)].substr(online[0].find(' ') + 0);
        // An event switches on exactly when the online state at its second is 2, and switches off
        // otherwise.
        EXPECT_EQ(online[static_cast<std::size_t>(e.Second - 1)] == std::to_string(e.Second) + " 2", e.State == 1) << k;
        // Each output line must carry the event's own second, millisecond and state, so the log
        // and the relay lines agree to the millisecond.
        EXPECT_EQ(lines[k], std::to_string(e.Second) + " " + std::to_string(e.Millisecond) + " 0 10 0 " +
                                std::to_string(e.State));
    }
    ASSERT_TRUE(log.LoadEventFile(out + "/Subject2.EVE"));
    // The same log object is reused; loading Subject2's file replaces its events, and none are
    // expected.
    EXPECT_TRUE(log.Events.empty());  // overridden
}

}  // namespace
}  // namespace korvalin
