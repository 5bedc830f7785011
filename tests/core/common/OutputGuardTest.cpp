// No output may be one of its run's inputs, whatever name it is given: every
// writer of the core refuses the input itself, a symbolic link to it, a hard
// link of it and a path through ".." before it writes anything, and names
// both files; the input stays byte for byte. The command line's writers are
// checked through korvalin-cli.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <functional>

#include "../common/Shell.h"
#include "../recording/RecordingFileHelpers.h"
#include "analyses/RespirationTables.h"
#include "common/OutputGuard.h"
#include "common/TemporaryFile.h"
#include "common/XlsxTable.h"
#include "exports/ExportOutput.h"
#include "exports/OriginalDataExport.h"
#include "summaries/ScoreList.h"
#include "summaries/TableOutput.h"

using namespace korvalin;
using namespace korvalin::testing;

namespace {

namespace fs = std::filesystem;

// The command line program's path comes from the KORVALIN_CLI macro; every shell line below wraps
// it in single quotes.
const std::string kCli = KORVALIN_CLI;

// Builds a score file of `epochs` epochs: a 520-byte zeroed header holding 10 at offset 472, as
// the 10-s score of the failed-writes test does, then one byte per epoch. For example, 3 epochs
// give 523 bytes.
TBytes ScoreBytes(std::size_t epochs) {
    TBytes b(520 + epochs, 0);
    PutI32(b, 472, 10);
    // e % 3 runs 0, 1, 2, so the epoch bytes cycle 1, 2, 3; 30 epochs give ten such rounds.
    for (std::size_t e = 0; e < epochs; ++e) b[520 + e] = static_cast<std::uint8_t>(1 + e % 3);
    return b;
}

// The names one existing file can be given: itself, a symbolic link, a hard
// link, and a path through "..".
struct TSpelling {
    const char* Name;
    // Returns the other name for `file` and leaves whatever link it made in the folder, so a
    // second call for the same file in the same folder can collide with it.
    std::function<std::string(const TTempDir&, const std::string& file)> Make;
};
// The symlink and hard-link spellings prefix the file name, so their names differ from the file's
// own; the plain and "../" spellings end in the file's own name.
std::vector<TSpelling> Spellings() {
    return {
        {"plain", [](const TTempDir&, const std::string& f) { return f; }},
        {"symlink",
         [](const TTempDir& d, const std::string& f) {
             const std::string link = d.Path("link-" + fs::path(f).filename().string());
             fs::create_symlink(f, link);
             return link;
         }},
        {"hard link",
         [](const TTempDir& d, const std::string& f) {
             const std::string link = d.Path("hard-" + fs::path(f).filename().string());
             fs::create_hard_link(f, link);
             return link;
         }},
        {"../",
         [](const TTempDir& d, const std::string& f) {
             // The "sub/../" path only resolves when "sub" exists; create_directories does not
             // fail when it already does, so repeated calls are fine.
             fs::create_directories(d.Path("sub"));
             return d.Path("sub/../" + fs::path(f).filename().string());
         }},
    };
}

// What a name is on the disk: its kind and, for a link, where it leads.
std::string Describe(const std::string& path) {
    // The error_code overloads keep a missing name from throwing; symlink_status describes a link
    // itself, not what it leads to.
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    if (fs::is_symlink(status)) return "link to " + fs::read_symlink(path, ec).string();
    // stat follows links and reports the inode, so a hard link reads the same as the input, and
    // any rewrite or replacement after a refused write changes the text.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "missing";
    return "file " + std::to_string(st.st_ino) + " of " + std::to_string(st.st_size) + " bytes";
}

}  // namespace

// Each case is judged by the file on disk, not by the text of the names.
TEST(OutputGuard, SameFileByAnyName) {
    TTempDir dir;
    WriteAll(dir.Path("a.slp"), ScoreBytes(3));
    WriteAll(dir.Path("b.slp"), ScoreBytes(3));
    fs::create_symlink(dir.Path("a.slp"), dir.Path("link.slp"));
    fs::create_hard_link(dir.Path("a.slp"), dir.Path("hard.slp"));
    fs::create_directories(dir.Path("sub"));
    // The folder link is only used by the case whose two names do not exist yet, so they can only
    // match through their folders.
    fs::create_directory_symlink(dir.Path("sub"), dir.Path("folder-link"));
    const struct {
        std::string A, B;
        bool Same;
    } cases[] = {
        {dir.Path("a.slp"), dir.Path("a.slp"), true},
        {dir.Path("link.slp"), dir.Path("a.slp"), true},
        {dir.Path("hard.slp"), dir.Path("a.slp"), true},
        {dir.Path("sub/../a.slp"), dir.Path("a.slp"), true},
        {dir.Path("./a.slp"), dir.Path("a.slp"), true},
        {dir.Path("b.slp"), dir.Path("a.slp"), false},  // same bytes, another file
        {dir.Path("new.slp"), dir.Path("a.slp"), false},
        {dir.Path("sub/new.txt"), dir.Path("folder-link/new.txt"), true},  // neither exists yet
        {dir.Path("sub/new.txt"), dir.Path("new.txt"), false},
        {"", dir.Path("a.slp"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(SameFile(c.A, c.B), c.Same) << c.A << " / " << c.B;
}

TEST(OutputGuard, EveryWriterRefusesAnInputByAnyName) {
    // Each writer with the file it reads; `Write` writes to the given name
    // and returns the outcome.
    struct TWriter {
        const char* Name;
        const char* Input;  // the input's name in the folder
        std::function<TResult(const std::string& input, const std::string& out)> Write;
    };
    // Turns an export's outcome into a TResult, so every writer in the table returns the same
    // type.
    const auto exported = [](const TExportResult& r) { return r.Ok ? TResult::Success() : TResult::Failure(r.Message); };
    const std::vector<TWriter> writers = {
        {"text file", "src.slp",
         [](const std::string& in, const std::string& out) { return SaveTextFile(out, "table\n", TOutputGuard{in}); }},
        {"spreadsheet", "src.slp",
         [](const std::string& in, const std::string& out) { return TXlsxTable("S").Save(out, TOutputGuard{in}); }},
        {"temporary-file writer", "src.slp",
         [](const std::string& in, const std::string& out) {
             TTemporaryFile part;
             TResult r = part.Create(out, "Cannot write", TOutputGuard{in});
             // Commit runs only when Create succeeded; otherwise Create's refusal is the result.
             return r ? part.Commit("Cannot write") : r;
         }},
        {"export output", "src.slp",
         [](const std::string& in, const std::string& out) {
             TExportOutput o;
             TResult r = o.Create(out, "Cannot open", TOutputGuard{in});
             return r ? o.Finish() : r;
         }},
        {"respiration table", "Rat7.ODF",
         [](const std::string& in, const std::string& out) { return SaveRespirationTable(out, {}, TOutputGuard{in}); }},
        {"score list text", "src.slp",
         [](const std::string& in, const std::string& out) {
             TScoreList list;
             // The input is opened first, so any refusal comes from writing the list, not from
             // reading.
             if (TResult r = list.OpenScoreFile(in); !r) return r;
             return list.SaveList(out);
         }},
        {"score extract", "src.slp",
         [](const std::string& in, const std::string& out) {
             TScoreList list;
             if (TResult r = list.OpenScoreFile(in); !r) return r;
             return list.ExtractScores(out, 0, 100);
         }},
        {"score append", "src.slp",
         [](const std::string& in, const std::string& out) {
             TScoreList list;
             if (TResult r = list.OpenScoreFile(in); !r) return r;
             return list.AppendScores(out, 0, 100);
         }},
        {"EDF export", "Rat7.ODF",
         [&](const std::string& in, const std::string& out) {
             TOriginalDataExport data;
             if (TResult r = data.Open(in); !r) return r;
             return exported(data.ExtractToEdf(out, {}, {1, 0, 0, 0}, {0}));
         }},
        {".dat copy", "Rat7.ODF",
         [&](const std::string& in, const std::string& out) {
             return exported(TOriginalDataExport::DropAlternateBlocks(in, out));
         }},
    };
    // 10 writers times 4 spellings give 40 fresh folders. ASSERT_FALSE below ends the whole test
    // at the first writer that accepts its input.
    for (const TWriter& w : writers) {
        for (const TSpelling& spelling : Spellings()) {
            SCOPED_TRACE(std::string(w.Name) + " over its input, " + spelling.Name);
            TTempDir dir;
            // Both inputs are written in every folder, whichever one the writer reads; 30 epochs
            // make a 550-byte score file.
            WriteAll(dir.Path("src.slp"), ScoreBytes(30));
            WriteRecording(dir, "Rat7.ODF", 3);
            const std::string input = dir.Path(w.Input);
            const TBytes before = ReadAll(input);
            // The other name is made only after the input exists, because a hard link needs its
            // target.
            const std::string out = spelling.Make(dir, input);
            // The shape is taken before the write, so a replaced link or a new file under that
            // name shows up in the comparison after it.
            const std::string shape = Describe(out);
            const TResult r = w.Write(input, out);
            ASSERT_FALSE(r.Ok);
            // Both names, and nothing written: the input, the name and the folder as they were.
            EXPECT_NE(r.Message.find(out + ": it is " + input + ", one of the files this run reads"), std::string::npos)
                << r.Message;
            EXPECT_EQ(ReadAll(input), before);
            EXPECT_EQ(Describe(out), shape);
            // No hidden ".kv-" temporary file may be left in the folder after a refusal.
            for (const auto& e : fs::directory_iterator(dir.Path("")))
                EXPECT_NE(e.path().filename().string().rfind(".kv-", 0), 0u) << e.path();
        }
    }
}

TEST(OutputGuard, TheCommandLineRefusesAnInputAsOutputBeforeAnyWork) {
    TTempDir dir;
    int status = 0;
    const std::string cfg = dir.Path("set-up.cfg");
    // The steps are joined with &&, so the first failure stops the chain. They build Subject1.ODF
    // from a one-subject set-up of 600 seconds, then its spectral and score files.
    const std::string prepare = "cd '" + dir.Path("") + "' && '" + kCli + "' new-config --subjects 1 '" + cfg +
                                "' >/dev/null && '" + kCli + "' record '" + cfg +
                                "' --seconds 600 --out . --start 2026-01-05T08:00:00 >/dev/null 2>&1 && '" + kCli +
                                "' spectra Subject1.ODF >/dev/null && '" + kCli +
                                "' autoscore Subject1.ODF >/dev/null 2>&1";
    test::Shell(prepare, status);
    ASSERT_EQ(status, 0);
    const std::string odf = dir.Path("Subject1.ODF"), slp = dir.Path("Subject1.slp"), pdd = dir.Path("Subject1.PDD");
    // All four files are compared after every command, not just the one the output is named after.
    const std::vector<std::string> kept = {odf, slp, pdd, cfg};
    std::vector<TBytes> before;
    for (const std::string& f : kept) before.push_back(ReadAll(f));

    // Each command with the input its output is given the name of; {out} is
    // where that name goes.
    struct TCommand {
        const char* Name;
        std::string Input;
        std::string Line;
    };
    // fft-summary appears twice with the same line, because it reads both the spectral file and
    // its score file; each in turn is given as the output.
    const TCommand commands[] = {
        {"sleep-summary --out", slp, "sleep-summary --length-minutes 10 --block-minutes 5 --group '" + slp + "' --out {out}"},
        {"fft-summary --out (spectral file)", pdd,
         "fft-summary --hours 1 --block-minutes 5 --bands 1-8 --group A '" + pdd + "' --out {out}"},
        {"fft-summary --out (its score file)", slp,
         "fft-summary --hours 1 --block-minutes 5 --bands 1-8 --group A '" + pdd + "' --out {out}"},
        {"extract --out", odf, "extract '" + odf + "' --format edf --out {out}"},
        {"append --to", odf, "append '" + odf + "' --to {out}"},
    };
    for (const TCommand& c : commands) {
        for (const TSpelling& spelling : Spellings()) {
            SCOPED_TRACE(std::string(c.Name) + ", " + spelling.Name);
            const std::string out = spelling.Make(dir, c.Input);
            std::string line = c.Line;
            // "{out}" is 5 characters; the output name replaces it in single quotes.
            line.replace(line.find("{out}"), 5, "'" + out + "'");
            const std::string shape = Describe(out);
            // 2>&1 first points standard error at the captured output, then >/dev/null discards
            // standard output, so only the error text is kept.
            const std::string err = test::Shell("'" + kCli + "' " + line + " 2>&1 >/dev/null", status);
            // WEXITSTATUS is only meaningful for a normal exit; the refusal must end the program
            // with 1.
            EXPECT_EQ(WEXITSTATUS(status), 1) << err;
            EXPECT_NE(err.find(out + ": it is " + c.Input + ", one of the files this run reads"), std::string::npos)
                << err;
            EXPECT_EQ(Describe(out), shape);
            for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(ReadAll(kept[i]), before[i]) << kept[i];
            // Only the link spellings end in a name of their own; removing them lets the next
            // command create the same link name again. The plain and "../" names are the input
            // itself and stay.
            if (fs::path(out).filename() != fs::path(c.Input).filename()) fs::remove(out);  // a link made here
        }
    }

    // The companions a command updates may not be the recording by another
    // name: a score or spectral file linked to it is refused.
    for (const char* kind : {"symlink", "hard link"}) {
        for (const std::string& command : {std::string("spectra"), std::string("autoscore")}) {
            SCOPED_TRACE(command + ", " + kind);
            // Each case gets its own folder holding a copy of the recording, so the files compared
            // above are never exposed.
            TTempDir other;
            fs::copy_file(odf, other.Path("Rat.ODF"));
            const std::string companion = other.Path(command == "spectra" ? "Rat.PDD" : "Rat.slp");
            // The companion name the command would write next to the recording is made a link to
            // the recording itself.
            if (std::string(kind) == "symlink") fs::create_symlink(other.Path("Rat.ODF"), companion);
            else fs::create_hard_link(other.Path("Rat.ODF"), companion);
            const std::string err =
                test::Shell("'" + kCli + "' " + command + " '" + other.Path("Rat.ODF") + "' --yes 2>&1 >/dev/null", status);
            EXPECT_EQ(WEXITSTATUS(status), 1) << err;
            // Only the leading part of the message is checked here: the companion's name, then the
            // recording's.
            EXPECT_NE(err.find(companion + ": it is " + other.Path("Rat.ODF")), std::string::npos) << err;
            // Rat.ODF was copied from Subject1.ODF, so before[0] is its expected content.
            EXPECT_EQ(ReadAll(other.Path("Rat.ODF")), before[0]);
        }
    }
}
