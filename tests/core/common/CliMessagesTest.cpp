// korvalin-cli's messages under faults: every refusal names the file it is
// about and the reason, in the window's words. One table: the command, the
// fault made for it, the exit code and a fragment its last message holds.
// Full and read-only folders are small tmpfs mounts (the test command runs
// as root, which a read-only permission would not stop); where mounting is
// not allowed those rows are skipped with a note.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "SmallDisk.h"
#include "TempDir.h"

namespace korvalin::test {
namespace {

namespace fs = std::filesystem;

// Single-quotes a word for the shell and writes each quote inside it as '\''; callers quote the
// paths they build into Args.
std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Keeps only standard error, since Cli sends standard output to /dev/null.
struct TRun {
    int Exit = -1;
    std::string Err;
    // The last line korvalin-cli itself wrote ("korvalin-cli: ...").
    std::string Last() const {
        // The last "korvalin-cli: " in the text marks the start of the last line the program
        // wrote; nothing found gives "".
        const std::size_t at = Err.rfind("korvalin-cli: ");
        if (at == std::string::npos) return {};
        const std::size_t end = Err.find('\n', at);
        // The line is cut just before its newline, or runs to the end of the text when there is no
        // newline.
        return Err.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }
};

// Args is passed to the shell as it stands, and the shell does not change folder, so paths in Args
// are absolute. err.txt is overwritten by each run.
TRun Cli(const TTempDir& dir, const std::string& args) {
    const std::string command = Quoted(KORVALIN_CLI) + " " + args + " >/dev/null 2>" + Quoted(dir.File("err.txt"));
    const int status = std::system(command.c_str());
    TRun r;
    r.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    std::ifstream in(dir.File("err.txt"));
    r.Err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return r;
}

void WriteBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string Head(const std::string& path, std::size_t n) {
    std::ifstream in(path, std::ios::binary);
    std::string s(n, '\0');
    in.read(s.data(), static_cast<std::streamsize>(n));
    // gcount trims the string to the bytes actually read, so a file shorter than n gives a shorter
    // string.
    s.resize(static_cast<std::size_t>(in.gcount()));
    return s;
}

// A simulated recording of 10 minutes with its spectra and scores, made once.
const TTempDir& Recording() {
    // The folder and the lambda are both function-local statics, so the recording is made once, on
    // the first call, and shared by every test.
    static const TTempDir dir;
    static const bool made = [] {
        const std::string cli = Quoted(KORVALIN_CLI), d = Quoted(dir.Path());
        const std::string odf = Quoted(dir.File("Subject1.ODF"));
        // The steps are joined with &&, so made is true only if new-config, record (600 s, seed
        // 3), spectra and autoscore all exit 0.
        return std::system((cli + " new-config --subjects 1 " + Quoted(dir.File("s.cfg")) + " && " + cli + " record " +
                            Quoted(dir.File("s.cfg")) + " --seconds 600 --out " + d + " --seed 3 >/dev/null 2>&1 && " +
                            cli + " spectra " + odf + " >/dev/null 2>&1 && " + cli + " autoscore " + odf +
                            " >/dev/null 2>&1")
                               .c_str()) == 0;
    }();
    // This check runs on every call, so each test using the recording fails if it could not be
    // made.
    EXPECT_TRUE(made);
    return dir;
}

TEST(CliMessages, EveryRefusalNamesItsFileAndTheReason) {
    const TTempDir& rec = Recording();
    const std::string odf = rec.File("Subject1.ODF"), cfg = rec.File("s.cfg");
    TTempDir dir;
    // Faults made in `dir` before each command runs.
    const std::string full = dir.File("full"), ro = dir.File("ro"), tight = dir.File("tight");
    const std::string pipe = dir.File("pipe"), folder = dir.File("folder"), d = dir.Path();
    // The named pipe has no writer; a command that opened it for reading would block, so a refusal
    // must come before that.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    fs::create_directory(folder);
    // Folders named d.slp and d.PDD stand where a score file and a spectral file are expected.
    fs::create_directory(dir.File("d.slp"));
    fs::create_directory(dir.File("d.PDD"));
    fs::copy_file(rec.File("Subject1.PDD"), dir.File("e.PDD"));
    WriteBytes(dir.File("e.slp"), Head(rec.File("Subject1.slp"), 520));  // a score file without epochs
    const std::string q = Quoted(odf);

    struct TCase {
        const char* What;
        std::string Args;
        int Exit;
        std::string Fragment;    // the last message holds it
        // The message must not hold this text; for example "Cannot open data file\n" would mean
        // the name and the reason were split across lines.
        std::string Never = {};  // and does not hold this
        const char* Mount = "";  // "full", "tight", "ro": needs that tmpfs
    } const cases[] = {
        {"record into a full folder", "record " + Quoted(cfg) + " --seconds 60 --out " + Quoted(full), 1,
         "Cannot open data file " + full + "/Subject1.ODF: No space left on device", "Cannot open data file\n", "full"},
        {"record until the disk is full", "record " + Quoted(cfg) + " --seconds 600 --out " + Quoted(tight), 1,
         "", "", "tight"},  // checked below: the online file named with its reason
        {"autoscore in a read-only folder", "autoscore " + Quoted(ro + "/Subject1.ODF"), 1,
         "korvalin-cli: Cannot open Score file " + ro + "/Subject1.slp: Read-only file system", "", "ro"},
        {"emg-microsegments in a read-only folder", "emg-microsegments " + Quoted(ro + "/Subject1.ODF"), 1,
         "korvalin-cli: Cannot open Score file " + ro + "/Subject1.slp: Read-only file system", "Subject1.ODF", "ro"},
        {"info on a named pipe", "info " + Quoted(pipe), 1, "korvalin-cli: " + pipe + ": Is a named pipe",
         "unknown file kind"},
        {"info on a folder", "info " + Quoted(folder), 1, "korvalin-cli: " + folder + ": Is a folder",
         "unknown file kind"},
        {"fft-summary with a score file without epochs",
         "fft-summary --hours 1 --block-minutes 20 --bands 2-9 --group A " + Quoted(dir.File("e.PDD")), 0,
         "korvalin-cli: " + dir.File("e.slp") + ": the data end after 0 h 0 min", "e.PDD:"},
        {"fft-summary with an empty group",
         "fft-summary --hours 1 --block-minutes 20 --bands 2-9 --group A " + Quoted(dir.File("e.PDD")) + " --group B",
         1, "korvalin-cli: --group B needs at least one spectral file"},
        {"sleep-summary with a score file shorter than the analysis",
         "sleep-summary --length-minutes 60 --block-minutes 20 --group " + Quoted(rec.File("Subject1.slp")), 0,
         "korvalin-cli: " + rec.File("Subject1.slp") + ": the data end after 0 h 10 min of the analysis"},
        {"extract a channel the recording lacks", "extract " + q + " --format edf --channels 7 --out " +
                                                      Quoted(dir.File("x.edf")),
         1, "korvalin-cli: " + odf + ": The recording has no channel 7."},
        {"extract from past the end", "extract " + q + " --format edf --from 0:1:00:00 --out " +
                                          Quoted(dir.File("x.edf")),
         1, "korvalin-cli: " + odf + ": --from 0:01:00:00 lies at or after the end of the recording (0:00:10:00)",
         "End Time must be greater than Start Time"},
        {"extract two channels as the special RSP file", "extract " + q + " --format rsp --out " +
                                                             Quoted(dir.File("x.dat")),
         1, "korvalin-cli: " + odf + ": The special RSP file takes exactly one channel"},
        {"score-list of a folder", "score-list " + Quoted(dir.File("d.slp")), 1,
         "korvalin-cli: Cannot open score file " + dir.File("d.slp") + ": Is a folder", "Cannot open Score file"},
        {"stim-summary of a recording whose score is a folder",
         "stim-summary " + Quoted(dir.File("d.ODF")) + " --block-minutes 10", 1,
         "korvalin-cli: Cannot open score file " + dir.File("d.slp") + ": Is a folder", "Cannot open Score file"},
        {"sef-list of a folder", "sef-list " + Quoted(dir.File("d.PDD")), 1,
         "korvalin-cli: Cannot open FFT file " + dir.File("d.PDD") + ": Is a folder", "FFT file " + dir.File("d.PDD") + ": Cannot"},
    };
    TMount fullMount(full, 4, false, true), tightMount(tight, 64, false, false), roMount(ro, 2048, true, false);
    // The callback puts a recording into the read-only mount, so autoscore and emg-microsegments
    // there have something to read and fail only when they write.
    roMount.Finish([&](const std::string& f) { fs::copy_file(odf, f + "/Subject1.ODF"); });
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string mount = c.Mount;
        // A row whose mount could not be made is reported as not tried and skipped, not failed.
        if ((mount == "full" && !fullMount.Ok()) || (mount == "tight" && !tightMount.Ok()) ||
            (mount == "ro" && !roMount.Ok())) {
            std::printf("  (not tried: %s needs a tmpfs mount, which is not allowed here)\n", c.What);
            continue;
        }
        const TRun r = Cli(dir, c.Args);
        EXPECT_EQ(r.Exit, c.Exit) << r.Err;
        if (mount == "tight") {
            // The recording stops with the disk full; the online file is named with its reason.
            EXPECT_NE(r.Err.find("Cannot write " + tight + "/Subject1.online.txt: No space left on device"),
                      std::string::npos)
                << r.Err;
            continue;
        }
        // For the full mount the whole of standard error is searched, because the expected text
        // there has no "korvalin-cli: " prefix; other rows look only at the last such line.
        const std::string message = mount == "full" ? r.Err : r.Last();
        EXPECT_NE(message.find(c.Fragment), std::string::npos) << r.Err;
        if (!c.Never.empty()) { EXPECT_EQ(message.find(c.Never), std::string::npos) << r.Err; }
    }
}


// A recording with an ECG and a respiration channel and an event log, for
// the commands that print: each one's standard output on a full device is
// named with its reason.
const TTempDir& EcgRecording() {
    static const TTempDir dir;
    static const bool made = [] {
        const std::string cli = Quoted(KORVALIN_CLI), cfg = Quoted(dir.File("s.cfg"));
        const std::string odf = Quoted(dir.File("Subject1.ODF"));
        // The protocol step (wake-stim) comes before record, and the chain returns true only if
        // all five commands exit 0.
        return std::system((cli + " new-config --subjects 1 --channels EEG,EMG,ECG,RSP " + cfg + " >/dev/null && " +
                            cli + " protocol " + cfg + " --type wake-stim >/dev/null && " + cli + " record " + cfg +
                            " --seconds 600 --out " + Quoted(dir.Path()) + " --seed 3 >/dev/null 2>&1 && " + cli +
                            " spectra " + odf + " >/dev/null 2>&1 && " + cli + " autoscore " + odf + " >/dev/null 2>&1")
                               .c_str()) == 0;
    }();
    EXPECT_TRUE(made);
    return dir;
}

// /dev/full makes every write to standard output fail with "No space left on device"; each command
// must exit 1 and report this exactly once, including --version and --help.
TEST(CliMessages, StandardOutputThatCannotBeWrittenIsNamedWithItsReason) {
    const TTempDir& rec = EcgRecording();
    const std::string odf = Quoted(rec.File("Subject1.ODF")), slp = Quoted(rec.File("Subject1.slp"));
    const std::vector<std::string> commands = {
        "hourly " + slp,
        "info " + odf,
        "emg-microsegments " + odf,
        "measure " + odf + " --epoch 0",
        "correlate " + odf + " --epoch 0",
        "hrv " + odf + " --epoch 0",
        "fir --rate 128 --taps 11 --low 0 --high 10",
        "spectra " + odf,
        "--version",
        "--help",
        "hourly --help",
        "score-list " + slp,
        "sef-list " + Quoted(rec.File("Subject1.PDD")),
        "stim-summary " + odf + " --block-minutes 10",
        "sleep-summary --length-minutes 10 --block-minutes 10 --group " + slp,
        "protocol " + Quoted(rec.File("s.cfg")),
    };
    TTempDir dir;
    for (const std::string& args : commands) {
        SCOPED_TRACE(args);
        const std::string command =
            Quoted(KORVALIN_CLI) + " " + args + " >/dev/full 2>" + Quoted(dir.File("err.txt"));
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        std::ifstream in(dir.File("err.txt"));
        const std::string err{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const std::string told = "korvalin-cli: Cannot write standard output: No space left on device\n";
        const std::size_t at = err.find(told);
        EXPECT_NE(at, std::string::npos) << err;
        // The search starts again just past the first report; a second match would mean the
        // failure was reported twice.
        EXPECT_EQ(err.find(told, at + 1), std::string::npos) << "told once: " << err;
    }
}

TEST(CliMessages, NamedPipesAndFilesThatAreNoEventLogAreRefusedByName) {
    const TTempDir& rec = EcgRecording();
    TTempDir dir;
    const std::string eve = dir.File("f.EVE"), odf = dir.File("f.ODF"), cfg = dir.File("p.cfg");
    ASSERT_EQ(mkfifo(eve.c_str(), 0644), 0);
    ASSERT_EQ(mkfifo(odf.c_str(), 0644), 0);
    fs::copy_file(rec.File("s.cfg"), cfg);
    // The protocol file next to the configuration is a named pipe, so both protocol and record
    // must refuse it by name.
    ASSERT_EQ(mkfifo((cfg + ".protocol").c_str(), 0644), 0);
    // A spectral file copied over a recording's event log.
    fs::create_directory(dir.File("copy"));
    for (const char* ext : {".ODF", ".slp", ".PDD"})
        fs::copy_file(rec.File(std::string("Subject1") + ext), dir.File(std::string("copy/Subject1") + ext));
    // A spectral file takes the place of the event log; the expected message is cut before the
    // field's value, so any value matches.
    fs::copy_file(rec.File("Subject1.PDD"), dir.File("copy/Subject1.EVE"));
    const std::string notLog =
        "Damaged event file " + dir.File("copy/Subject1.EVE") + ": it cannot be an event log: its first field (the record kind) is ";
    const struct {
        std::string Args;
        std::string Fragment;
    } cases[] = {
        {"info " + Quoted(eve), "korvalin-cli: Cannot open event file " + eve + ": Is a named pipe"},
        {"spectrum --size 4 --window Hanning " + Quoted(eve),
         "korvalin-cli: cannot open " + eve + ": Is a named pipe, not a regular file"},
        {"extract " + Quoted(odf) + " --format edf --out " + Quoted(dir.File("x.edf")),
         "korvalin-cli: Cannot open original data file " + odf + ": Is a named pipe"},
        {"protocol " + Quoted(cfg) + " --type tsd", "korvalin-cli: Cannot open protocol file " + cfg + ".protocol: Is a named pipe"},
        {"record " + Quoted(cfg) + " --seconds 10 --out " + Quoted(dir.Path()),
         "korvalin-cli: Cannot open protocol file " + cfg + ".protocol: Is a named pipe"},
        {"info " + Quoted(dir.File("copy/Subject1.EVE")), "korvalin-cli: " + notLog},
        {"stim-summary " + Quoted(dir.File("copy/Subject1.ODF")) + " --block-minutes 10", "korvalin-cli: " + notLog},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args);
        // A command that waited for a writer would be stopped here (exit 124).
        const std::string command = "timeout 30 " + Quoted(KORVALIN_CLI) + " " + c.Args + " >/dev/null 2>" +
                                    Quoted(dir.File("err.txt"));
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        std::ifstream in(dir.File("err.txt"));
        const std::string err{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_NE(err.find(c.Fragment), std::string::npos) << err;
    }
    // The configuration was not changed, and the real event log still loads.
    EXPECT_TRUE(fs::exists(cfg));
    // The ECG recording's real event log must still load: stim-summary exits 0.
    const TRun real = Cli(dir, "stim-summary " + Quoted(rec.File("Subject1.ODF")) + " --block-minutes 10");
    EXPECT_EQ(real.Exit, 0) << real.Err;
}

TEST(CliMessages, ASpectraWhoseScoreCannotBeRewrittenSaysThePairDoesNotFit) {
    const TTempDir& rec = Recording();
    TTempDir dir;
    const std::string ro = dir.File("ro");
    // A read-only tmpfs holding a copy of the score file; when the mount cannot be made, the test
    // is skipped.
    TMount roMount(ro, 2048, true, false);
    roMount.Finish([&](const std::string& f) { fs::copy_file(rec.File("Subject1.slp"), f + "/Subject1.slp"); });
    if (!roMount.Ok()) GTEST_SKIP() << "a read-only tmpfs cannot be mounted here";
    fs::copy_file(rec.File("Subject1.ODF"), dir.File("Subject1.ODF"));
    fs::copy_file(rec.File("Subject1.PDD"), dir.File("Subject1.PDD"));
    // The symlink makes a write to dir/Subject1.slp land on the read-only mount, while
    // Subject1.PDD in dir stays writable.
    fs::create_symlink(ro + "/Subject1.slp", dir.File("Subject1.slp"));
    // --epoch-seconds 5 differs from the recording's 10-s epochs. The expected messages show that
    // the spectral file is rewritten first and the score file then fails, and the last line must
    // say both.
    const TRun r = Cli(dir, "spectra " + Quoted(dir.File("Subject1.ODF")) + " --epoch-seconds 5 --yes");
    EXPECT_EQ(r.Exit, 1) << r.Err;
    const std::string last = r.Last();
    EXPECT_NE(last.find("Cannot open Score file " + dir.File("Subject1.slp") + ": Read-only file system"), std::string::npos)
        << r.Err;
    EXPECT_NE(last.find(dir.File("Subject1.PDD") + " was already written at the new epoch length of 5 s; the score file "
                                                   "keeps its 10-s epochs, so the two do not pair"),
              std::string::npos)
        << r.Err;
}

}  // namespace
}  // namespace korvalin::test
