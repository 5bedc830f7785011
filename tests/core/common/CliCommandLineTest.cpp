// korvalin-cli's command line, run as a separate program: every command's
// help (standard output, exit 0) names the command and every option the
// README gives it; an unknown option, a missing value and a number that is
// not a plain decimal are refused naming the word, changing nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "TempDir.h"

namespace korvalin::test {
namespace {

namespace fs = std::filesystem;

// Wraps s in single quotes for the shell and writes each quote inside it as '\'' (close, escaped
// quote, reopen); for example a'b becomes 'a'\''b'. An empty s becomes '', so an empty argument
// still reaches the program as an empty word, which the empty-name tests rely on.
std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Reads the whole file as bytes; a missing file gives an empty string.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The result of one run: its exit code and everything it wrote to standard output and to standard
// error.
struct TRun {
    int Exit = -1;
    std::string Out, Err;
};

// Runs "cd DIR && CLI args >out.txt 2>err.txt" through std::system, so relative names such as
// set-up.cfg are resolved in the temporary folder.
TRun Cli(const TTempDir& dir, const std::vector<std::string>& args) {
    std::string command = "cd " + Quoted(dir.Path()) + " && " + Quoted(KORVALIN_CLI);
    for (const auto& a : args) command += " " + Quoted(a);
    command += " >" + Quoted(dir.File("out.txt")) + " 2>" + Quoted(dir.File("err.txt"));
    const int status = std::system(command.c_str());
    TRun r;
    // A run that did not exit normally is given 128, which differs from the 0, 1 and 2 the tests
    // expect.
    r.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    r.Out = Slurp(dir.File("out.txt"));
    r.Err = Slurp(dir.File("err.txt"));
    // The two capture files are removed after each run, so Listing shows only what the command
    // itself left behind.
    fs::remove(dir.File("out.txt"));
    fs::remove(dir.File("err.txt"));
    return r;
}

// The files of a folder (names), to see that a refused command wrote none.
std::vector<std::string> Listing(const TTempDir& dir) {
    std::vector<std::string> names;
    // Sorting makes the comparison with Before independent of the order the directory returns.
    for (const auto& e : fs::directory_iterator(dir.Path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Every command with the options the README gives it, the words that make
// its command line complete (files need not exist: numbers are read first),
// and an option taking a whole or decimal number. The configuration
// "set-up.cfg" exists in the folder.
struct TCommandCase {
    std::string Name;
    // Each of these names must appear somewhere in the command's help text.
    std::vector<std::string> Options;   // as the README lists them
    // Words that follow the command name to make a line that parses; options are then appended
    // after them.
    std::vector<std::string> Complete;  // the rest of a complete command line
    // Some commands already name this option in Complete (new-config's --subjects, fir's --low); a
    // bad value appended later must still be refused.
    std::string NumberOption;           // "" when it takes no number
};

// Built once, on first call, as a function-local static; each test loops over every command in it.
const std::vector<TCommandCase>& Cases() {
    static const std::vector<TCommandCase> cases = {
        {"new-config", {"--subjects", "--channels"}, {"--subjects", "2", "new.cfg"}, "--subjects"},
        {"info", {}, {"set-up.cfg"}, ""},
        {"record", {"--seconds", "--out", "--seed", "--start", "--board", "--yes"},
         {"set-up.cfg", "--seconds", "10", "--out", "."}, "--seconds"},
        {"spectrum", {"--size", "--window", "--rate", "--bins"}, {"--size", "64", "--window", "Hanning", "s.txt"},
         "--rate"},
        {"spectra", {"--epoch-seconds", "--window", "--size", "--yes"}, {"REC.ODF"}, "--size"},
        {"autoscore", {"--type", "--epoch-seconds", "--yes"}, {"REC.ODF"}, "--epoch-seconds"},
        {"hourly", {"--percent"}, {"REC.slp"}, ""},
        {"protocol",
         {"--type", "--block-minutes", "--control-window-minutes", "--allowance-mode", "--allowance", "--latency",
          "--duration", "--motor-length", "--direction", "--pairs", "--do-mode", "--pulse-ms", "--timeout-s",
          "--override", "--criteria", "--scoring"},
         {"set-up.cfg"},
         "--allowance"},
        {"sleep-summary",
         {"--length-minutes", "--block-minutes", "--delay-minutes", "--cluster-epochs", "--group", "--out", "--json"},
         {"--length-minutes", "60", "--block-minutes", "60", "--group", "a.slp"},
         "--delay-minutes"},
        {"extract", {"--format", "--from", "--to", "--channels", "--out"},
         {"REC.ODF", "--format", "edf", "--out", "x.EDF"}, "--from"},
        {"append", {"--to", "--from", "--to-time", "--channels"}, {"REC.ODF", "--to", "T.ODF"}, "--to-time"},
        {"repair", {}, {"T.ODF"}, ""},
        {"score-list", {}, {"REC.slp"}, ""},
        {"sef-list", {}, {"REC.PDD"}, ""},
        {"stim-summary", {"--block-minutes"}, {"REC.ODF", "--block-minutes", "60"}, "--block-minutes"},
        {"fft-summary",
         {"--hours", "--block-minutes", "--high-bin", "--bands", "--mode", "--noise", "--delay-minutes", "--channel",
          "--group", "--baseline", "--out", "--json"},
         {"--hours", "1", "--block-minutes", "60", "--bands", "1-8", "--group", "G", "a.PDD"},
         "--high-bin"},
        {"measure", {"--epoch", "--epoch-seconds", "--microsegments"}, {"REC.ODF", "--epoch", "0"}, "--microsegments"},
        {"correlate", {"--epoch", "--epoch-seconds"}, {"REC.ODF", "--epoch", "0"}, "--epoch"},
        {"hrv", {"--epoch", "--epoch-seconds", "--seconds"}, {"REC.ODF", "--epoch", "0"}, "--seconds"},
        {"respiration",
         {"--type", "--apnea-ms", "--hypopnea-ms", "--apnea-percent", "--hypopnea-percent", "--epoch-seconds", "--save",
          "--yes"},
         {"REC.ODF"},
         "--apnea-percent"},
        {"fir", {"--rate", "--taps", "--low", "--high"}, {"--rate", "128", "--taps", "11", "--low", "0", "--high", "10"},
         "--low"},
        {"emg-microsegments", {"--microsegments"}, {"REC.ODF"}, "--microsegments"},
    };
    return cases;
}

// Each test gets a new temporary folder holding set-up.cfg, made by new-config. It also records
// the folder's file names and the configuration's bytes, which ExpectUntouched compares after each
// refused run.
class CliCommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        // If new-config fails, the ASSERT in SetUp stops the test before any case runs.
        ASSERT_EQ(Cli(Dir, {"new-config", "--subjects", "2", "set-up.cfg"}).Exit, 0);
        Before = Listing(Dir);
        ConfigBytes = Slurp(Dir.File("set-up.cfg"));
    }
    // Nothing written, nothing changed.
    void ExpectUntouched(const std::string& what) {
        EXPECT_EQ(Listing(Dir), Before) << what;
        // Compares the configuration's bytes as they are now with the bytes read in SetUp.
        EXPECT_TRUE(Slurp(Dir.File("set-up.cfg")) == ConfigBytes) << what;
    }
    TTempDir Dir;
    std::vector<std::string> Before;
    std::string ConfigBytes;
};

TEST_F(CliCommandLine, EveryCommandHasItsOwnHelpOnStandardOutput) {
    for (const TCommandCase& c : Cases()) {
        for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
                 {c.Name, "--help"}, {c.Name, "-h"}, {"help", c.Name}, {"--help", c.Name}}) {
            SCOPED_TRACE(words[0] + " " + words[1]);
            const TRun r = Cli(Dir, words);
            EXPECT_EQ(r.Exit, 0) << r.Err;
            EXPECT_EQ(r.Err, "");
            // rfind starting at position 0 can only match at index 0, so this checks that the
            // output begins with the usage line.
            EXPECT_EQ(r.Out.rfind("usage: korvalin-cli " + c.Name + " ", 0), 0u) << r.Out;
            for (const std::string& option : c.Options) EXPECT_TRUE(Contains(r.Out, option)) << option << "\n" << r.Out;
            EXPECT_TRUE(Contains(r.Out, "--help")) << r.Out;
        }
        // The help wins wherever it stands, after complete command lines too:
        // nothing is run.
        std::vector<std::string> words = {c.Name};
        words.insert(words.end(), c.Complete.begin(), c.Complete.end());
        words.push_back("--help");
        // --help after an otherwise complete command line must still print help and stop, so
        // nothing runs and the folder is unchanged.
        const TRun r = Cli(Dir, words);
        EXPECT_EQ(r.Exit, 0) << c.Name << r.Err;
        EXPECT_EQ(r.Out.rfind("usage: korvalin-cli " + c.Name + " ", 0), 0u) << c.Name;
        ExpectUntouched(c.Name + " ... --help");
    }
}

TEST_F(CliCommandLine, UnknownOptionsAndMissingValuesAreNamed) {
    for (const TCommandCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> words = {c.Name};
        words.insert(words.end(), c.Complete.begin(), c.Complete.end());
        // --sise looks like --size but is not an option of any command; this usage error must exit
        // 2, print nothing on standard output and show the command's usage.
        words.push_back("--sise");
        TRun r = Cli(Dir, words);
        EXPECT_EQ(r.Exit, 2);
        EXPECT_EQ(r.Out, "");
        EXPECT_TRUE(Contains(r.Err, "korvalin-cli " + c.Name + ": unknown option '--sise'\n")) << r.Err;
        EXPECT_TRUE(Contains(r.Err, "usage: korvalin-cli " + c.Name + " ")) << r.Err;
        ExpectUntouched("--sise");
        // An option with a value at the end of the line.
        for (const std::string& option : c.Options) {
            words = {c.Name};
            words.insert(words.end(), c.Complete.begin(), c.Complete.end());
            words.push_back(option);
            // A flag takes no value, so a flag at the end still leaves a complete line and is
            // skipped here. sleep-summary's --group is skipped for the same reason, because its
            // files follow it as operands (see Complete).
            const bool flag = option == "--yes" || option == "--json" || option == "--percent" ||
                              option == "--baseline" || (c.Name == "sleep-summary" && option == "--group");
            if (flag) continue;
            r = Cli(Dir, words);
            // An option that takes a value, placed last with nothing after it, is a usage error:
            // exit 2.
            EXPECT_EQ(r.Exit, 2) << option;
            EXPECT_TRUE(Contains(r.Err, "korvalin-cli " + c.Name + ": option '" + option + "' needs a value")) << r.Err;
            EXPECT_EQ(r.Out, "");
            ExpectUntouched(option);
        }
    }
}

TEST_F(CliCommandLine, NumbersAreReadWholeAndInDecimal) {
    // Words strtol, strtod or stoi would have read as something else.
    const std::vector<std::string> bad = {"0x10", "1x", "16 ", " 16", "+16", "1e", "nan", "inf", "1,5", ""};
    for (const TCommandCase& c : Cases()) {
        if (c.NumberOption.empty()) continue;
        for (const std::string& word : bad) {
            SCOPED_TRACE(c.Name + " " + c.NumberOption + " '" + word + "'");
            std::vector<std::string> words = {c.Name};
            words.insert(words.end(), c.Complete.begin(), c.Complete.end());
            // The option and its bad value go after the complete line, so the line would otherwise
            // run.
            words.push_back(c.NumberOption);
            words.push_back(word);
            const TRun r = Cli(Dir, words);
            // A bad value is refused as every value a command checks is: exit 1.
            EXPECT_EQ(r.Exit, 1) << r.Err;
            EXPECT_EQ(r.Out, "");
            EXPECT_TRUE(Contains(r.Err, c.NumberOption)) << r.Err;
            // The word may be quoted either way, but it must appear in its quotes; this also holds
            // for the empty word, which shows as '' or "".
            EXPECT_TRUE(Contains(r.Err, "'" + word + "'") || Contains(r.Err, "\"" + word + "\"")) << r.Err;
            ExpectUntouched(word);
        }
    }
}

TEST_F(CliCommandLine, DecimalNumbersInTheirPlainForms) {
    // 2 Hz low-pass, 128 Hz rate: the same filter however the numbers are written.
    const TRun reference = Cli(Dir, {"fir", "--rate", "128", "--taps", "11", "--low", "0", "--high", "2"});
    ASSERT_EQ(reference.Exit, 0) << reference.Err;
    for (const std::vector<std::string>& rate :
         std::vector<std::vector<std::string>>{{"128.0"}, {"1.28e2"}, {"12800e-2"}, {"128."}}) {
        // 12800e-2 is 12800 / 100 = 128, and .2e1 is 0.2 * 10 = 2. A trailing dot (128.) and a
        // leading dot (.2e1) are both accepted decimal forms.
        const TRun r = Cli(Dir, {"fir", "--rate", rate[0], "--taps", "11", "--low", "0", "--high", ".2e1"});
        EXPECT_EQ(r.Exit, 0) << rate[0] << r.Err;
        EXPECT_EQ(r.Out, reference.Out) << rate[0];
    }
    // --name=value is the same as --name value.
    const TRun joined = Cli(Dir, {"fir", "--rate=128", "--taps=11", "--low=0", "--high=2"});
    EXPECT_EQ(joined.Exit, 0) << joined.Err;
    EXPECT_EQ(joined.Out, reference.Out);
    // A flag takes no value.
    const TRun flag = Cli(Dir, {"hourly", "REC.slp", "--percent=1"});
    EXPECT_EQ(flag.Exit, 2);
    EXPECT_TRUE(Contains(flag.Err, "korvalin-cli hourly: option '--percent' takes no value")) << flag.Err;
}

TEST_F(CliCommandLine, ProgramHelpVersionAndUnknownCommands) {
    // Each of these three words shows the program's own help, not the help of any one command.
    for (const std::string word : {"--help", "-h", "help"}) {
        const TRun r = Cli(Dir, {word});
        EXPECT_EQ(r.Exit, 0) << word;
        EXPECT_EQ(r.Err, "") << word;
        EXPECT_EQ(r.Out.rfind("usage: korvalin-cli COMMAND [ARGS]\n", 0), 0u) << r.Out;
        // The program's help lists each command at the start of an indented line: a newline, two
        // spaces, the name and a space.
        for (const TCommandCase& c : Cases()) EXPECT_TRUE(Contains(r.Out, "\n  " + c.Name + " ")) << c.Name;
    }
    // Without a command: the same usage on standard error, exit 2.
    const TRun none = Cli(Dir, {});
    EXPECT_EQ(none.Exit, 2);
    EXPECT_EQ(none.Out, "");
    // With no command, standard error must match exactly the standard output of --help.
    EXPECT_EQ(none.Err, Cli(Dir, {"--help"}).Out);

    // The version as the project states it (project() in the top CMakeLists.txt).
    std::smatch project;
    // KORVALIN_FIXTURES is a build-time path; two folders above it is the top CMakeLists.txt. The
    // regex captures the digits and dots after VERSION.
    const std::string lists = Slurp(std::string(KORVALIN_FIXTURES) + "/../../CMakeLists.txt");
    ASSERT_TRUE(std::regex_search(lists, project, std::regex("project\\(Korvalin VERSION ([0-9.]+)")));
    const TRun version = Cli(Dir, {"--version"});
    EXPECT_EQ(version.Exit, 0);
    EXPECT_EQ(version.Out, "korvalin-cli " + project[1].str() + "\n");
    EXPECT_EQ(version.Err, "");

    // An unknown command, help for an unknown command, and an unknown top-level option all exit 2,
    // quote the word that was refused, and show the program's usage.
    for (const std::vector<std::string>& words :
         std::vector<std::vector<std::string>>{{"frobnicate"}, {"help", "frobnicate"}, {"--frobnicate"}}) {
        const TRun r = Cli(Dir, words);
        EXPECT_EQ(r.Exit, 2) << words.back();
        EXPECT_EQ(r.Out, "");
        EXPECT_TRUE(Contains(r.Err, "'" + words.back() + "'")) << r.Err;
        EXPECT_TRUE(Contains(r.Err, "usage: korvalin-cli COMMAND [ARGS]")) << r.Err;
    }
}

TEST_F(CliCommandLine, OperandsAndEndOfOptions) {
    const struct {
        std::vector<std::string> Words;
        std::string Message;
    } cases[] = {
        {{"info"}, "korvalin-cli info: missing FILE"},
        {{"info", "a.cfg", "b.cfg"}, "korvalin-cli info: unexpected argument 'b.cfg'"},
        {{"hrv", "REC.ODF"}, "korvalin-cli hrv: missing option '--epoch N'"},
        {{"new-config", "--subjects", "2"}, "korvalin-cli new-config: missing OUT.cfg"},
        {{"spectra", "-x.ODF"}, "korvalin-cli spectra: unknown option '-x.ODF'"},
        {{"sleep-summary", "--length-minutes", "60", "--block-minutes", "60", "a.slp", "--group", "b.slp"},
         "korvalin-cli sleep-summary: the score file 'a.slp' belongs after --group"},
        {{"record", "set-up.cfg", "--seconds", "10", "--out", "--yes"}, "option '--out' needs a value (DIR)"},
    };
    // Each line is a usage error: exit 2, the exact message on standard error, nothing on standard
    // output, and the folder unchanged.
    for (const auto& c : cases) {
        const TRun r = Cli(Dir, c.Words);
        EXPECT_EQ(r.Exit, 2) << c.Message;
        EXPECT_TRUE(Contains(r.Err, c.Message)) << r.Err;
        EXPECT_EQ(r.Out, "");
        ExpectUntouched(c.Message);
    }
    // After "--" a word starting with '-' is a file.
    std::ofstream(Dir.File("-odd.cfg")) << "not a configuration";
    const TRun r = Cli(Dir, {"info", "--", "-odd.cfg"});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_TRUE(Contains(r.Err, "-odd.cfg")) << r.Err;
    EXPECT_FALSE(Contains(r.Err, "unknown option")) << r.Err;
}


// spectra has --epoch-seconds but no --epoch, so --epoch is refused even though it begins another
// option's name.
TEST_F(CliCommandLine, OptionNamesAreWholeAndHelpIsNoValue) {
    // An option is named whole: a beginning of its name is unknown.
    const struct {
        std::vector<std::string> Words;
        std::string Message;
    } prefixes[] = {
        {{"hourly", "X.slp", "--perc"}, "korvalin-cli hourly: unknown option '--perc'"},
        {{"fir", "--rat", "128", "--taps", "11", "--low", "0", "--high", "10"}, "korvalin-cli fir: unknown option '--rat'"},
        {{"spectra", "REC.ODF", "--epoch", "10"}, "korvalin-cli spectra: unknown option '--epoch'"},
        {{"extract", "REC.ODF", "--form", "edf", "--out", "x.EDF"}, "korvalin-cli extract: unknown option '--form'"},
    };
    for (const auto& c : prefixes) {
        const TRun r = Cli(Dir, c.Words);
        EXPECT_EQ(r.Exit, 2) << c.Message;
        EXPECT_TRUE(Contains(r.Err, c.Message)) << r.Err;
        EXPECT_EQ(r.Out, "");
        ExpectUntouched(c.Message);
    }
    // "-h" or "--help" where a value belongs is that value, not a request for help.
    const std::vector<std::vector<std::string>> values = {
        {"fir", "--rate", "-h", "--taps", "11", "--low", "0", "--high", "10"},
        {"fir", "--rate", "--help", "--taps", "11", "--low", "0", "--high", "10"},
        {"fir", "--rate=-h", "--taps", "11", "--low", "0", "--high", "10"},
        {"hrv", "REC.ODF", "--epoch", "-h"},
    };
    // The value taken here is -h or --help, so no help may be printed; each line must be refused
    // (nonzero exit) and leave the folder unchanged.
    for (const auto& words : values) {
        const TRun r = Cli(Dir, words);
        EXPECT_NE(r.Exit, 0) << words[0] << " " << words[2];
        EXPECT_FALSE(Contains(r.Out, "usage:")) << r.Out;
        // Refused as a value that is no number, or as an option where a value belongs.
        EXPECT_TRUE(Contains(r.Err, "not '-h'") || Contains(r.Err, "option '--rate' needs a value")) << r.Err;
        ExpectUntouched(words[0]);
    }
}

TEST_F(CliCommandLine, AnEmptyOutputNameIsRefused) {
    const std::vector<std::vector<std::string>> lines = {
        {"sleep-summary", "--length-minutes", "60", "--block-minutes", "60", "--group", "a.slp", "--out", ""},
        {"sleep-summary", "--length-minutes", "60", "--block-minutes", "60", "--group", "a.slp", "--out="},
        {"fft-summary", "--hours", "1", "--block-minutes", "60", "--bands", "1-8", "--group", "G", "a.PDD", "--out", ""},
        {"fft-summary", "--hours", "1", "--block-minutes", "60", "--bands", "1-8", "--group", "G", "a.PDD", "--out="},
        {"extract", "REC.ODF", "--format", "edf", "--out", ""},
    };
    // --out "" and --out= both give an empty name; each is a usage error (exit 2) that names
    // --out.
    for (const auto& words : lines) {
        const TRun r = Cli(Dir, words);
        EXPECT_EQ(r.Exit, 2) << words[0] << " " << words.back();
        EXPECT_EQ(r.Out, "");
        EXPECT_TRUE(Contains(r.Err, "korvalin-cli " + words[0] + ": option '--out' needs a file name")) << r.Err;
        ExpectUntouched(words[0]);
    }
}

TEST_F(CliCommandLine, AnEmptyFileNameIsRefusedNamingIt) {
    // As an empty --out: the empty word is named and nothing is read or written.
    const struct {
        std::vector<std::string> Words;
        std::string Said;
    } lines[] = {
        {{"info", ""}, "info: FILE needs a file name, not ''"},
        {{"hourly", ""}, "hourly: FILE.slp needs a file name, not ''"},
        {{"extract", "", "--format", "edf", "--out", "x.edf"}, "extract: REC.ODF needs a file name, not ''"},
        {{"repair", ""}, "repair: TARGET.ODF needs a file name, not ''"},
        {{"sleep-summary", "--length-minutes", "60", "--block-minutes", "60", "--group", "a.slp", ""},
         "sleep-summary: each file needs a file name, not ''"},
    };
    // The error line must be followed at once by the command's usage line.
    for (const auto& line : lines) {
        const TRun r = Cli(Dir, line.Words);
        EXPECT_EQ(r.Exit, 2) << line.Words[0];
        EXPECT_EQ(r.Out, "");
        EXPECT_TRUE(Contains(r.Err, "korvalin-cli " + line.Said + "\nusage: korvalin-cli " + line.Words[0]))
            << r.Err;
        // ": : " would show an empty name printed between two separators.
        EXPECT_FALSE(Contains(r.Err, ": : ")) << r.Err;
        ExpectUntouched(line.Words[0]);
    }
}

}  // namespace
}  // namespace korvalin::test
