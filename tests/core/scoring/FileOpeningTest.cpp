// Files the readers and writers are given: only regular files are opened
// and a named pipe never holds an open up; a file that will not open is
// reported with its path and the system's reason; files written under a
// temporary name can take every name the final file can.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "AnalysisFixtures.h"
#include "ScoringFixtures.h"
#include "common/BinaryFile.h"
#include "common/TemporaryFile.h"
#include "common/XlsxTable.h"
#include "deprivation/CriteriaFile.h"
#include "recording/ConfigurationFile.h"
#include "recording/StimulationData.h"
#include "scoring/AnalysisTexts.h"
#include "scoring/EpochSpectra.h"
#include "scoring/ScoreFile.h"
#include "scoring/ScoringSession.h"
#include "scoring/SpectralFile.h"
#include "summaries/TableOutput.h"

using namespace korvalin;
using namespace korvalin::testing;
using korvalin::test::TScriptedPrompt;

namespace {

// Every scoring session in these tests is built with this value.
constexpr std::int32_t kNarrow = 1024;
// These are the reasons that the refusals below must report after the path.
const std::string kPipe = "Is a named pipe, not a regular file";
const std::string kFolder = "Is a folder";

// mkfifo returns 0 on success. A failed ASSERT here leaves only this helper.
void MakePipe(const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path; }

// Runs `f` and says whether it came back within five seconds. When it did
// not (it waits on the pipe), the pipe is opened from this side so that
// the wait ends, and the run is reported as a failure.
bool ReturnsWithoutWaiting(const std::string& pipe, const std::function<void()>& f) {
    // With SIGPIPE ignored, a write to a pipe that has no reader fails with an error instead of
    // ending the test process.
    signal(SIGPIPE, SIG_IGN);
    // The call runs on its own thread, so an open that blocks on the pipe can be timed out from
    // here.
    auto done = std::async(std::launch::async, f);
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
        done.get();
        return true;
    }
    // On Linux, opening a FIFO read-write and non-blocking returns at once and gives a blocked
    // opener, reading or writing, the other end it waits for.
    const int fd = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    // The pause gives the blocked open time to finish before this end is closed again.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (fd >= 0) ::close(fd);
    // Waits for the task to end and rethrows any exception it raised.
    done.get();
    return false;
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TSignalRecording SpectraRecording() {
    TSignalRecording r;
    r.Seconds = 60;
    // One 128-Hz EEG channel over 60 s, which gives six 10-s epochs.
    r.Channels = {TSignalChannel{ctEEG, 128, false, true, [](std::int64_t i) { return 50.0 * std::sin(0.3 * i); }}};
    return r;
}

}  // namespace

// ------------------------------------------------------------- the stream

TEST(BinaryFileOpen, RefusesEverythingButRegularFilesWithTheReason) {
    TTempDir dir;
    const std::string pipe = dir.Path("pipe");
    MakePipe(pipe);
    const std::string folder = dir.Path("folder");
    std::filesystem::create_directory(folder);
    const std::string file = dir.Path("file");
    WriteAll(file, TBytes{1, 2, 3});
    struct TCase {
        std::string Path;
        const char* Mode;
        bool Opens;
        std::string Reason;
    };
    // The modes cover read, update, write, append and exclusive create on a pipe, a folder, a
    // device, missing paths and a regular file. Exclusive create fails on an existing file.
    const TCase cases[] = {
        {pipe, "rb", false, kPipe},          {pipe, "r+b", false, kPipe},
        {pipe, "wb", false, kPipe},          {pipe, "a+b", false, kPipe},
        {pipe, "wbx", false, kPipe},         {folder, "rb", false, kFolder},
        {folder, "r+b", false, kFolder},     {folder, "wb", false, kFolder},
        {"/dev/null", "rb", false, "Is a device, not a regular file"},
        {"/dev/null", "wb", true, ""},       // a device takes writes (the tests' full disk is one)
        {dir.Path("none"), "rb", false, "No such file or directory"},
        {dir.Path("none/x"), "wb", false, "No such file or directory"},
        {file + "/x", "rb", false, "Not a directory"},
        {file, "wbx", false, "File exists"}, {file, "rb", true, ""},
        {file, "r+b", true, ""},
    };
    for (const TCase& c : cases) {
        TBinaryFile f;
        // The flag starts as the opposite of the expected result, so an open that never returns
        // cannot pass.
        bool opened = !c.Opens;
        // Every open runs under the pipe guard, even those that do not name the pipe, and a hang
        // fails the whole test.
        ASSERT_TRUE(ReturnsWithoutWaiting(pipe, [&] { opened = f.Open(c.Path, c.Mode); })) << c.Path << " " << c.Mode;
        EXPECT_EQ(opened, c.Opens) << c.Path << " " << c.Mode;
        EXPECT_EQ(f.Error(), c.Reason) << c.Path << " " << c.Mode;
    }
    // After the refused exclusive create and the other opens, the file still holds its three
    // bytes.
    EXPECT_EQ(ReadAll(file), (TBytes{1, 2, 3})) << "never truncated by a refused open";
}

// ------------------------------------------------ recordings and companions

TEST(FileOpening, APipeOrAFolderUnderARecordingsNameIsRefusedWithoutWaiting) {
    struct TCase {
        const char* Name;
        std::function<void(const std::string&)> Make;
        std::string Reason;
    };
    const TCase cases[] = {
        {"pipe", [](const std::string& p) { MakePipe(p); }, kPipe},
        {"folder", [](const std::string& p) { std::filesystem::create_directory(p); }, kFolder},
    };
    for (const TCase& c : cases) {
        TTempDir dir;
        const std::string path = dir.Path("Rat.ODF");
        // The recording's own name is taken by a pipe or a folder.
        c.Make(path);
        TScriptedPrompt prompt;
        TResult r;
        ASSERT_TRUE(ReturnsWithoutWaiting(path, [&] {
            TScoringSession s(prompt, kNarrow);
            r = s.OpenRecording(path);
        })) << c.Name;
        EXPECT_FALSE(r.Ok) << c.Name;
        // The message is "Cannot open data file", the path, a colon and the reason. It is shown
        // once, with the same text, under the title "Error message".
        EXPECT_EQ(r.Message, "Cannot open data file " + path + ": " + c.Reason);
        ASSERT_EQ(prompt.Asked.size(), 1u) << c.Name;
        EXPECT_EQ(prompt.Asked[0].Title, "Error message");
        EXPECT_EQ(prompt.Asked[0].Text, r.Message);
    }
}

TEST(FileOpening, APipeAmongTheCompanionsIsRefusedWithoutWaiting) {
    struct TCase {
        const char* Extension;
        std::string Message;  // "" when the open goes on without it
    };
    const TCase cases[] = {
        {".slp", "Cannot open Score file "},
        {".EVE", ""},  // no events, as when the file is missing
    };
    for (const TCase& c : cases) {
        TTempDir dir;
        const std::string recording = WriteTestRecording(dir, "Rat.ODF", TTestRecording{});
        const std::string pipe = dir.Path(std::string("Rat") + c.Extension);
        MakePipe(pipe);
        TScriptedPrompt prompt;
        bool opened = false, canScore = true, events = true;
        ASSERT_TRUE(ReturnsWithoutWaiting(pipe, [&] {
            TScoringSession s(prompt, kNarrow);
            opened = s.OpenRecording(recording).Ok;
            canScore = s.CanScore();
            events = s.EventsLoaded;
        })) << c.Extension;
        EXPECT_TRUE(opened) << c.Extension;
        // A pipe as the event file is treated like a missing one, and scoring stays possible. A
        // pipe as the score file opens the recording but blocks scoring and shows the path and
        // reason.
        if (c.Message.empty()) {
            EXPECT_TRUE(canScore);
            EXPECT_FALSE(events);
        } else {
            EXPECT_FALSE(canScore);
            ASSERT_FALSE(prompt.Asked.empty());
            EXPECT_EQ(prompt.Asked.back().Text, c.Message + pipe + ": " + kPipe);
        }
    }
}

TEST(FileOpening, ASpectralFileThatIsNotAFileIsNamedNotMissing) {
    TTempDir dir;
    const std::string recording = WriteSignalRecording(dir, "Rat.ODF", SpectraRecording());
    TRecordingConfig config;
    TFileConfig reader;
    ASSERT_TRUE(OpenRecording(recording, config, reader).Ok);
    struct TCase {
        const char* Name;
        std::function<void(const std::string&)> Make;
        std::string Message;  // the path follows, then the reason
    };
    const TCase cases[] = {
        {"missing", [](const std::string&) {}, kFFTFileMissingText},
        {"pipe", [](const std::string& p) { MakePipe(p); }, "Cannot open FFT file @: " + kPipe},
        {"folder", [](const std::string& p) { std::filesystem::create_directory(p); },
         "Cannot open FFT file @: " + kFolder},
    };
    for (const TCase& c : cases) {
        // Each case gets its own name, so earlier cases cannot get in the way.
        const std::string pdd = dir.Path(std::string("Rat-") + c.Name + ".PDD");
        c.Make(pdd);
        std::string expected = c.Message;
        // "@" marks where the spectral file's path goes. The missing case expects its text alone.
        if (const auto at = expected.find('@'); at != std::string::npos) expected.replace(at, 1, pdd);
        TSpectralFile file;
        TResult r;
        ASSERT_TRUE(ReturnsWithoutWaiting(pdd, [&] { r = file.Open(pdd, reader, 10); })) << c.Name;
        EXPECT_EQ(r.Message, expected) << c.Name;
    }
}

TEST(FileOpening, SpectraAreNotWrittenOverAPipeOrAFolder) {
    TTempDir dir;
    const std::string recording = WriteSignalRecording(dir, "Rat.ODF", SpectraRecording());
    const std::string pdd = dir.Path("Rat.PDD");
    MakePipe(pdd);
    TRecordingConfig config;
    TFileConfig reader;
    ASSERT_TRUE(OpenRecording(recording, config, reader).Ok);
    TEpochSpectra spectra;
    TSpectraOutcome out;
    // The pipe takes the spectral file's name, so Compute must refuse without blocking on it.
    ASSERT_TRUE(ReturnsWithoutWaiting(pdd, [&] { out = spectra.Compute(reader, config, 10, pdd); }));
    EXPECT_EQ(out.Result.Message, std::string(kCannotCreateFFTFileText) + " " + pdd + ": " + kPipe);
    struct stat st {};
    // lstat does not follow links, so it shows what is really under the name.
    ASSERT_EQ(::lstat(pdd.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "left as it was";
    // Only the recording and the untouched pipe remain, so no temporary file is left over.
    EXPECT_EQ(FilesIn(dir.Path("")), (std::vector<std::string>{"Rat.ODF", "Rat.PDD"})) << "nothing left behind";
}

TEST(FileOpening, ADeviceUnderAScoreFilesNameIsRefusedWithTheReason) {
    // The test needs a writable /dev/full and is skipped where there is none.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is not available";
    TTempDir dir;
    const std::string link = dir.Path("Rat.slp");
    // The score file's name is a link to the device, so its open follows the link to a character
    // device.
    std::filesystem::create_symlink("/dev/full", link);
    TScoreFile file;
    TScriptedPrompt prompt;
    // A device is no score file: refused at the open (it is not created
    // over either), with the reason.
    EXPECT_FALSE(file.Open(link, prompt).Ok);
    ASSERT_FALSE(prompt.Asked.empty());
    EXPECT_EQ(prompt.Asked.back().Text, "Cannot open Score file " + link + ": Is a device, not a regular file");
}

// ------------------------------------------------------------ long names

TEST(TemporaryNames, EveryWriterTakesTheLongestNameItsFolderAllows) {
    TTempDir dir;
    // The longest file name this folder allows. For example, with 255, the name "n...n.ODF" has
    // 251 'n's.
    const long limit = pathconf(dir.Path("").c_str(), _PC_NAME_MAX);
    // Anything above 20 leaves room for the extensions used below.
    ASSERT_GT(limit, 20);
    const auto named = [&](const std::string& extension) {
        return dir.Path(std::string(static_cast<std::size_t>(limit) - extension.size(), 'n') + extension);
    };

    // A spectral file whose name is as long as its recording's.
    const std::string recording = WriteSignalRecording(dir, std::filesystem::path(named(".ODF")).filename(),
                                                       SpectraRecording());
    TRecordingConfig config;
    TFileConfig reader;
    ASSERT_TRUE(OpenRecording(recording, config, reader).Ok);
    TEpochSpectra spectra;
    // The spectral file's name is as long as the folder allows, so a writer that stages under a
    // longer temporary name would fail here.
    const TSpectraOutcome out = spectra.Compute(reader, config, 10, named(".PDD"));
    EXPECT_TRUE(out.Complete()) << out.Result.Message;
    EXPECT_EQ(out.Epochs, 6);

    // A configuration and a spreadsheet.
    TRecordingConfig cfg;
    cfg.SubjectCount = 1;
    std::vector<TFileConfig> subjects(1);
    subjects[0].SetVersion(kCurrentVersion);
    const TResult saved = SaveConfiguration(named(".cfg"), cfg, subjects);
    EXPECT_TRUE(saved.Ok) << saved.Message;
    TXlsxTable table;
    table.AddTextRow({"Hour", "Wake"});
    const TResult sheet = table.Save(named(".xlsx"));
    EXPECT_TRUE(sheet.Ok) << sheet.Message;
    // A summary table as text and a criteria file.
    const TResult text = SaveTextFile(named(".txt"), "Hour\tWake\n");
    EXPECT_TRUE(text.Ok) << text.Message;
    const TResult criteria = TCriteriaFile::Save(named(".ASC"), subjects);
    EXPECT_TRUE(criteria.Ok) << criteria.Message;

    // Only the finished files are left.
    EXPECT_EQ(FilesIn(dir.Path("")).size(), 6u);
    // Every file left is exactly as long as the folder allows.
    for (const std::string& name : FilesIn(dir.Path("")))
        EXPECT_EQ(static_cast<long>(name.size()), limit) << name;
}

TEST(TemporaryNames, ANameLongerThanTheFolderAllowsIsRefusedBeforeAnythingIsMade) {
    TTempDir dir;
    const long limit = pathconf(dir.Path("").c_str(), _PC_NAME_MAX);
    const std::string name(static_cast<std::size_t>(limit) + 1, 'n');
    const std::string path = dir.Path(name);
    // With a limit of 255, the reason reads "File name too long (256 bytes; at most 255)".
    const std::string reason = "File name too long (" + std::to_string(limit + 1) + " bytes; at most " +
                               std::to_string(limit) + ")";
    TTemporaryFile file;
    const TResult r = file.Create(path, "Cannot create FFT file");
    EXPECT_EQ(r.Message, "Cannot create FFT file " + path + ": " + reason);
    EXPECT_EQ(TTemporaryFile::NameProblem(path), reason);
    // A name exactly at the limit has no problem.
    EXPECT_EQ(TTemporaryFile::NameProblem(dir.Path(std::string(static_cast<std::size_t>(limit), 'n'))), "");
    // The refused create makes no file at all.
    EXPECT_TRUE(FilesIn(dir.Path("")).empty());
}

TEST(TemporaryNames, TheCommandLineRecorderRefusesATruthNameThatCannotBeMade) {
    // A subject name that fits its recording's name but not its truth file's
    // ("<name>.truth.txt"), or fits both but not its breathing file's
    // ("<name>.breathing.txt"): refused before the recording starts.
    TTempDir dir;
    const long limit = pathconf(dir.Path("").c_str(), _PC_NAME_MAX);
    const struct {
        long Length;
        const char* Refused;
    } cases[] = {{limit - 4 - 2, ".truth.txt"}, {limit - 14 + 2, ".breathing.txt"}};
    for (const auto& c : cases) {
        const std::string subject(static_cast<std::size_t>(c.Length), 's');  // "<subject>.ODF" fits
        TRecordingConfig cfg;
        cfg.SubjectCount = 1;
        cfg.SaveSegSeconds = 10;
        std::vector<TFileConfig> subjects(1);
        subjects[0].SetVersion(kCurrentVersion);
        subjects[0].Info.FileName = subject;
        subjects[0].Info.BlockSeconds = 10;
        subjects[0].SetADNumber(1);
        subjects[0].ADChannels[0].Rate = 128;
        subjects[0].ADChannels[0].SamplesPerBlock = 1280;
        const std::string cfgPath = dir.Path("set-up.cfg");
        ASSERT_TRUE(SaveConfiguration(cfgPath, cfg, subjects).Ok);
        const std::string out = dir.Path("out");
        std::filesystem::create_directory(out);
        // The paths are put in single quotes for the shell. Output and errors go to files so that
        // the error text can be searched.
        const std::string command = std::string(KORVALIN_CLI) + " record '" + cfgPath + "' --seconds 20 --out '" + out +
                                    "' >'" + dir.Path("cli.out") + "' 2>'" + dir.Path("cli.err") + "'";
        const int status = std::system(command.c_str());
        // The recorder must end normally, with a non-zero status.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 0);
        const TBytes err = ReadAll(dir.Path("cli.err"));
        const std::string text(err.begin(), err.end());
        // The error must name the full path that cannot be made, followed by the system's reason.
        EXPECT_NE(text.find(out + "/" + subject + c.Refused + ": File name too long"), std::string::npos) << text;
        EXPECT_TRUE(FilesIn(out).empty()) << "nothing recorded";
    }
}

TEST(TemporaryNames, TheProtocolBesideAConfigurationTakesTheLongestName) {
    // "<set-up>.cfg.protocol" as long as the folder allows: it is staged
    // under a short name and written with the configuration.
    TTempDir dir;
    const long limit = pathconf(dir.Path("").c_str(), _PC_NAME_MAX);
    // The name "<set-up>.cfg" is limit - 9 bytes long, so adding ".protocol" (9 bytes) makes it
    // exactly the limit.
    const std::string cfg = dir.Path(std::string(static_cast<std::size_t>(limit) - 13, 'c') + ".cfg");
    const auto run = [&](const std::string& args) {
        const std::string command = std::string(KORVALIN_CLI) + " " + args + " >'" + dir.Path("cli.out") + "' 2>'" +
                                    dir.Path("cli.err") + "'";
        const int status = std::system(command.c_str());
        // A run that did not end normally counts as -1, so it fails both checks.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    ASSERT_EQ(run("new-config --subjects 2 '" + cfg + "'"), 0);
    EXPECT_EQ(run("protocol '" + cfg + "' --type tsd"), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(cfg + ".protocol"));
    const TBytes err = ReadAll(dir.Path("cli.err"));
    // cli.err is written over by each run, so this checks only the protocol run, which must print
    // no errors.
    EXPECT_EQ(std::string(err.begin(), err.end()), "");
}
