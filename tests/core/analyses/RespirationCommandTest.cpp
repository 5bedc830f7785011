// korvalin-cli respiration on small recordings with apneas and hypopneas of
// known position: the events as JSON (read back by Python's json module),
// the saved table, the questions it answers only with --yes, and refused
// requests with their exit codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "RespirationRecording.h"
#include "scoring/ScoringSession.h"

using namespace korvalin;
using namespace korvalin::testing;
using korvalin::test::TScriptedPrompt;

namespace {

// The command every test runs, taken from the KORVALIN_CLI macro; each call appends one space and
// then the arguments exactly as the caller quoted them.
const std::string kCli = KORVALIN_CLI;

// The outcome of one run: Status stays -1 when the pipe cannot be opened or the program ends
// without a normal exit, Out holds standard output and Err holds standard error.
struct TShell {
    int Status = -1;
    std::string Out, Err;
};

// The shell parses the arguments, so callers wrap paths in single quotes themselves. popen reads
// only standard output, so standard error is sent to stderr.txt in dir, which each call
// overwrites, and is read back after the program has ended.
TShell Cli(const TTempDir& dir, const std::string& arguments) {
    TShell r;
    const std::string err = dir.Path("stderr.txt");
    FILE* pipe = popen((kCli + " " + arguments + " 2>'" + err + "'").c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) r.Out += buffer;
    // pclose returns the wait status. The exit code is taken only after a normal exit, so a crash
    // or a signal leaves Status at -1.
    const int status = pclose(pipe);
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(err);
    std::ostringstream s;
    s << in.rdbuf();
    r.Err = s.str();
    return r;
}

// One event as the Python script prints it; Epoch keeps -1 when a printed line cannot be read as
// four fields.
struct TEventLine {
    std::string Kind;
    long Epoch = -1;
    double Start = 0, End = 0;
};

// The events of the JSON text, parsed by Python's json module (which also
// refuses anything but the exact object of one key).
std::vector<TEventLine> Parse(const TTempDir& dir, const std::string& json, bool& ok) {
    // Cleared first so that an early return, with no pipe, reports failure.
    ok = false;
    const std::string file = dir.Path("events.json");
    { std::ofstream(file) << json; }
    // Any failed assert makes Python exit with a non-zero status. Each event is printed as kind,
    // epoch, start and end separated by spaces, with the floats written by repr so they read back
    // unchanged.
    const std::string script =
        "import json,sys\n"
        "d=json.load(open(sys.argv[1]))\n"
        "assert list(d.keys())==['events'], d.keys()\n"
        "for e in d['events']:\n"
        "  assert sorted(e.keys())==['end','epoch','kind','start'], e.keys()\n"
        "  assert e['kind'] in ('apnea','hypopnea') and isinstance(e['epoch'], int)\n"
        "  print(e['kind'], e['epoch'], repr(float(e['start'])), repr(float(e['end'])))\n";
    { std::ofstream(dir.Path("parse.py")) << script; }
    FILE* pipe = popen(("/usr/bin/python3 '" + dir.Path("parse.py") + "' '" + file + "'").c_str(), "r");
    std::vector<TEventLine> lines;
    if (!pipe) return lines;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        std::istringstream s(buffer);
        TEventLine l;
        // operator>> takes the four space-separated fields in the order the script prints them.
        s >> l.Kind >> l.Epoch >> l.Start >> l.End;
        lines.push_back(l);
    }
    // ok holds only when the script exited with 0, so every assertion held; lines printed before a
    // failing assert are still returned.
    ok = pclose(pipe) == 0;
    return lines;
}

// Tests that read JSON call this first and skip, rather than fail, when the interpreter or its
// json module is missing.
bool Python() { return std::system("/usr/bin/python3 -c 'import json' 2>/dev/null") == 0; }

// As in the run's test: apneas 3-6 s into epoch 5 and (Wake, not searched)
// epoch 10, hypopneas 2-6 s into epoch 130 and 4-7 s into epoch 245; and
// an apnea 3-6 s into epoch 60, a hypopnea 3-6 s into epoch 61.
TRespirationRecording Standard(std::int32_t motion = ctPZA) {
    TRespirationRecording r;
    r.MotionType = motion;
    // The stretches are whole seconds from the start, at 10 per epoch, listed out of time order,
    // so the sorted output checked below comes from the command and not from this list.
    r.Stretches = {{53, 56, true},     {1302, 1306, false}, {103, 106, true},
                   {2454, 2457, false}, {603, 606, true},   {613, 616, false}};
    return r;
}

}  // namespace

TEST(RespirationCommand, PrintsTheEventsInOrderOfTheirStart) {
    if (!Python()) GTEST_SKIP() << "/usr/bin/python3 is needed";
    TTempDir dir;
    // PZA runs with no --type option and EMG only with --type EMG, so both motion channels are
    // scored and searched.
    for (const std::int32_t motion : {ctPZA, ctEMG}) {
        SCOPED_TRACE(motion);
        const std::string odf = WriteRespirationRecording(dir, "Rat.ODF", Standard(motion));
        // Removing the score file left by the previous pass lets each motion type be scored from
        // scratch.
        std::filesystem::remove(dir.Path("Rat.slp"));
        const TShell r = Cli(dir, "respiration '" + odf + "'" + (motion == ctEMG ? " --type EMG" : ""));
        ASSERT_EQ(r.Status, 0) << r.Err;
        bool ok = false;
        const auto events = Parse(dir, r.Out, ok);
        ASSERT_TRUE(ok) << r.Out;
        // numpy moving sums (respiration_reference.py): the apnea 2.78 to
        // 6.22 s into its epoch, a hypopnea from 2 s 1.82 to 6.18 s, one
        // from 4 s 3.82 to 7.18 s (and one from 3 s 2.82 to 6.18 s).
        const struct {
            const char* Kind;
            long Epoch;
            double Start, End;
        } expected[] = {{"apnea", 5, 52.78, 56.22},        {"apnea", 60, 602.78, 606.22},
                        {"hypopnea", 61, 612.82, 616.18}, {"hypopnea", 130, 1301.82, 1306.18},
                        {"hypopnea", 245, 2453.82, 2457.18}};
        // Five events, not six, because the apnea in Wake epoch 10 is never searched. The kinds
        // are mixed and ordered by start alone: the apnea of epoch 60 comes before the hypopnea of
        // epoch 61.
        ASSERT_EQ(events.size(), std::size(expected)) << r.Out;
        for (std::size_t i = 0; i < events.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(events[i].Kind, expected[i].Kind);
            EXPECT_EQ(events[i].Epoch, expected[i].Epoch);
            // Start and End are seconds from the start of the recording; 0.03 s is the allowed
            // distance from the numpy reference.
            EXPECT_NEAR(events[i].Start, expected[i].Start, 0.03);
            EXPECT_NEAR(events[i].End, expected[i].End, 0.03);
        }
    }
}

TEST(RespirationCommand, ThresholdsAndEpochLength) {
    if (!Python()) GTEST_SKIP() << "/usr/bin/python3 is needed";
    TTempDir dir;
    const std::string odf = WriteRespirationRecording(dir, "Rat.ODF", Standard());
    // Hypopneas breathe at 30 %: above a hypopnea threshold of 25 %, so
    // only the apneas remain; with a 2-s minimum length the apneas run
    // from 2.64 to 6.35 s into their epochs (numpy, as above).
    TShell r = Cli(dir, "respiration '" + odf + "' --hypopnea-percent 25 --apnea-ms 2000");
    ASSERT_EQ(r.Status, 0) << r.Err;
    bool ok = false;
    auto events = Parse(dir, r.Out, ok);
    ASSERT_TRUE(ok) << r.Out;
    ASSERT_EQ(events.size(), 2u) << r.Out;
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(events[i].Kind, "apnea");
        // Epoch 5 begins at 50 s and epoch 60 at 600 s, so the expected start is 52.64 s and then
        // 602.64 s.
        EXPECT_NEAR(events[i].Start, (i == 0 ? 50 : 600) + 2.64, 0.03);
        EXPECT_NEAR(events[i].End, (i == 0 ? 50 : 600) + 6.35, 0.03);
    }
    // Equal apnea and hypopnea fractions leave no room for a hypopnea.
    r = Cli(dir, "respiration '" + odf + "' --apnea-percent 25 --hypopnea-percent 25");
    ASSERT_EQ(r.Status, 0) << r.Err;
    events = Parse(dir, r.Out, ok);
    ASSERT_TRUE(ok) << r.Out;
    // The hypopneas at 30 % stay above a 25 % hypopnea threshold, so the same two apneas are the
    // only events.
    ASSERT_EQ(events.size(), 2u) << r.Out;
    EXPECT_EQ(events[1].Kind, "apnea");

    // 20-s epochs put the first apnea into epoch 2, at the same time.
    // The score now holds states: another epoch length only with --yes.
    r = Cli(dir, "respiration '" + odf + "' --epoch-seconds 20");
    // Exit status 1 marks an unanswered question, unlike status 2 for a malformed command line;
    // nothing is printed to standard output.
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("The Score file holds states of 10-second epochs"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("Not answered: run again with --yes"), std::string::npos) << r.Err;
    EXPECT_TRUE(r.Out.empty());
    r = Cli(dir, "respiration '" + odf + "' --epoch-seconds 20 --yes");
    ASSERT_EQ(r.Status, 0) << r.Err;
    events = Parse(dir, r.Out, ok);
    ASSERT_TRUE(ok) << r.Out;
    ASSERT_FALSE(events.empty()) << r.Out;
    EXPECT_EQ(events[0].Kind, "apnea");
    // 52.78 s at 20 s an epoch falls in epoch 2, which covers 40 to 60 s; the times themselves do
    // not change.
    EXPECT_EQ(events[0].Epoch, 2);
    EXPECT_NEAR(events[0].Start, 52.78, 0.03);
    EXPECT_NEAR(events[0].End, 56.22, 0.03);
}

TEST(RespirationCommand, SavesTheTableBesideTheRecording) {
    if (!Python()) GTEST_SKIP() << "/usr/bin/python3 is needed";
    TTempDir dir;
    const std::string odf = WriteRespirationRecording(dir, "Rat.ODF", Standard());
    TShell r = Cli(dir, "respiration '" + odf + "' --save apnea");
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The table takes the recording's base name with the extension .Txt.
    std::ifstream in(dir.Path("Rat.Txt"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // Two heading rows and one row for each of the two apneas.
    ASSERT_EQ(lines.size(), 4u);
    // The defaults appear as fractions (0.2 and 0.4) and a minimum length in milliseconds (1000).
    EXPECT_EQ(lines[0], "Apnea\tn = 2\tATh = 0.2\tHTh = 0.4\tMS = 1000");
    EXPECT_EQ(lines[1], "No.\tSegment\tStart (ms)\tEnd (ms)\tLength (ms)\tNotes");
    // The Segment column counts from 1, so the apneas of epochs 5 and 60 show as 6 and 61.
    EXPECT_EQ(lines[2].substr(0, 4), "1\t6\t");
    EXPECT_EQ(lines[3].substr(0, 5), "2\t61\t");

    // An existing table is replaced only with --yes.
    { std::ofstream(dir.Path("Rat.Txt")) << "kept"; }
    r = Cli(dir, "respiration '" + odf + "' --save hypopnea");
    EXPECT_EQ(r.Status, 1);
    // A refused replacement exits with 1 and leaves the old file's text in place.
    EXPECT_NE(r.Err.find("Rat.Txt already exists. Replace it? Not answered"), std::string::npos) << r.Err;
    std::ifstream kept(dir.Path("Rat.Txt"));
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "kept");
    r = Cli(dir, "respiration '" + odf + "' --save hypopnea --yes");
    EXPECT_EQ(r.Status, 0) << r.Err;
    std::ifstream replaced(dir.Path("Rat.Txt"));
    std::getline(replaced, text);
    // Three hypopneas, in epochs 61, 130 and 245.
    EXPECT_EQ(text, "Hypopnea\tn = 3\tATh = 0.2\tHTh = 0.4\tMS = 1000");
}

TEST(RespirationCommand, HandScoresAreReplacedOnlyWithYes) {
    if (!Python()) GTEST_SKIP() << "/usr/bin/python3 is needed";
    TTempDir dir;
    const std::string odf = WriteRespirationRecording(dir, "Rat.ODF", Standard());
    {
        TScriptedPrompt prompt;
        TScoringSession s(prompt, 1400);
        ASSERT_TRUE(s.OpenRecording(odf).Ok);
        ASSERT_TRUE(s.StartScoring(0, s.RecordingSeconds()).Ok);
        // State 3 is set by hand on epoch 7. It is saved to Rat.slp so the command finds one
        // hand-scored epoch.
        s.ScoreFile.Score[7].SetState(3);
        s.ScoresChanged(7, 8);
        ASSERT_TRUE(s.SaveScoreFile().Ok);
        s.Close();
    }
    // The time and the bytes taken before the run show below that the refused run did not write
    // the score file at all.
    const auto before = std::filesystem::last_write_time(dir.Path("Rat.slp"));
    std::ifstream a(dir.Path("Rat.slp"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(a)), {});
    TShell r = Cli(dir, "respiration '" + odf + "'");
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("1 epoch scored by hand"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("run again with --yes"), std::string::npos) << r.Err;
    EXPECT_TRUE(r.Out.empty());
    std::ifstream b(dir.Path("Rat.slp"), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(b)), {}), bytes);
    EXPECT_EQ(std::filesystem::last_write_time(dir.Path("Rat.slp")), before);
    r = Cli(dir, "respiration '" + odf + "' --yes");
    EXPECT_EQ(r.Status, 0) << r.Err;
    bool ok = false;
    // With --yes the hand score is scored over and all five events are found.
    EXPECT_EQ(Parse(dir, r.Out, ok).size(), 5u);
    EXPECT_TRUE(ok);
}

TEST(RespirationCommand, RefusedRequests) {
    TTempDir dir;
    TRespirationRecording none = Standard();
    // The Bare recording is written without its respiration channel.
    none.WithRespiration = false;
    const std::string bare = WriteRespirationRecording(dir, "Bare.ODF", none);
    const std::string odf = WriteRespirationRecording(dir, "Rat.ODF", Standard());
    // Status 1 marks a refused value or recording, and status 2 a malformed command line: no
    // recording given, or an option with no value. A value of 12.5 is refused because the lengths
    // must be whole numbers.
    const struct {
        std::string Arguments;
        int Status;
        std::string Message;
    } cases[] = {
        {"'" + bare + "'", 1, "The recording has no respiration channel. (" + bare + ")"},
        {"'" + bare + "' --epoch-seconds 20", 1, "The recording has no respiration channel."},
        {"'" + odf + "' --apnea-ms 499", 1, "--apnea-ms must be a whole number from 500 to 3000"},
        {"'" + odf + "' --apnea-ms 3001", 1, "--apnea-ms must be a whole number from 500 to 3000"},
        {"'" + odf + "' --hypopnea-ms 12.5", 1, "--hypopnea-ms must be a whole number from 500 to 3000"},
        {"'" + odf + "' --apnea-percent 0", 1, "--apnea-percent must be a whole number from 1 to 25"},
        {"'" + odf + "' --apnea-percent 26", 1, "--apnea-percent must be a whole number from 1 to 25"},
        {"'" + odf + "' --hypopnea-percent 24", 1, "--hypopnea-percent must be a whole number from 25 to 60"},
        {"'" + odf + "' --hypopnea-percent 61", 1, "--hypopnea-percent must be a whole number from 25 to 60"},
        {"'" + odf + "' --type ACT", 1, "--type must be EMG or PZA"},
        {"'" + odf + "' --epoch-seconds 7", 1, "--epoch-seconds must be 4, 5, 6, 10, 12, 15, 20 or 30"},
        {"'" + odf + "' --save both", 1, "--save must be apnea or hypopnea"},
        {"'" + dir.Path("Missing.ODF") + "'", 1, "Missing.ODF"},
        {"", 2, "usage: korvalin-cli"},
        {"'" + odf + "' --apnea-ms", 2, "usage: korvalin-cli"},
    };
    // Each refused request names its reason on standard error and prints nothing on standard
    // output.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments);
        const TShell r = Cli(dir, "respiration " + c.Arguments);
        EXPECT_EQ(r.Status, c.Status) << r.Err;
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
        EXPECT_TRUE(r.Out.empty()) << r.Out;
    }
    // Nothing was scored: the refused recording has no states.
    std::ifstream in(dir.Path("Bare.slp"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // Every byte from offset 520 to the end must be zero, so none of the refused runs wrote a
    // state.
    for (std::size_t i = 520; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], 0) << i;
}
