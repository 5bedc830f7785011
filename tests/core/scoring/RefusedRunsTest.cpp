// A command-line run that is refused touches nothing: it exits 1, creates no
// companion file (no score file made on the way) and leaves every file that
// was there byte for byte. Among the refusals: automatic scoring without a
// channel of its type, which would otherwise report a run that classified
// nothing as a success.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <map>

#include "../common/Shell.h"
#include "AnalysisFixtures.h"

using namespace korvalin;
using namespace korvalin::testing;
using korvalin::test::Shell;

namespace {

// Path of the command-line program from the KORVALIN_CLI macro. It is single-quoted in the shell
// commands below.
const std::string kCli = KORVALIN_CLI;

// Snapshot of the folder's top level as file name to full contents. Two snapshots compare equal
// only if no file was added, removed or changed by a byte.
std::map<std::string, TBytes> Folder(const std::string& folder) {
    std::map<std::string, TBytes> files;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        files[e.path().filename().string()] = ReadAll(e.path().string());
    return files;
}

TSignalChannel Channel(std::int32_t type) {
    TSignalChannel c;
    c.Type = type;
    c.Spectra = type == ctEEG;
    // A square wave of ±100 that flips every 4 samples, giving an 8-sample period; spectra are
    // kept for EEG channels only.
    c.Sample = [](std::int64_t i) { return (i / 4) % 2 == 0 ? 100.0 : -100.0; };
    return c;
}

// Rat.ODF of the channel types given, `seconds` long.
std::string Recording(const TTempDir& dir, std::vector<std::int32_t> types, std::int64_t seconds = 600) {
    // Defaults to 600 s. The whole-epoch cases pass 20 s, shorter than their 30-s epoch.
    TSignalRecording r;
    r.Seconds = seconds;
    for (std::int32_t t : types) r.Channels.push_back(Channel(t));
    return WriteSignalRecording(dir, "Rat.ODF", r);
}

}  // namespace

TEST(RefusedRuns, LeaveEveryFileAsItWasAndCreateNone) {
    const struct {
        const char* Name;
        std::vector<std::int32_t> Types;
        std::int64_t Seconds;
        // Scored is true only when a real score file must already be present.
        bool Scored;  // the recording's score file exists, with automatic EMG states
        std::string Arguments;
        std::string Message;
    } cases[] = {
        {"Auto Act without a PZA channel", {ctEEG, ctEMG}, 600, false, "autoscore Rat.ODF --type ACT --yes",
         "Rat.ODF: no PZA channel to score; nothing was changed."},
        {"Auto Act over an EMG score", {ctEEG, ctEMG}, 600, true, "autoscore Rat.ODF --type ACT --yes",
         "Rat.ODF: no PZA channel to score; nothing was changed."},
        {"Auto EMG without an EMG channel", {ctEEG, ctPZA}, 600, false, "autoscore Rat.ODF --yes",
         "Rat.ODF: no EMG channel to score; nothing was changed."},
        {"respiration without a respiration channel", {ctEEG, ctPZA}, 600, false, "respiration Rat.ODF --yes",
         "The recording has no respiration channel."},
        {"respiration without a respiration channel, scored", {ctEEG, ctEMG}, 600, true,
         "respiration Rat.ODF --type EMG --yes", "The recording has no respiration channel."},
        {"respiration without a PZA channel to score", {ctEEG, ctEMG, ctRSP}, 600, false, "respiration Rat.ODF --yes",
         "Rat.ODF: no PZA channel to score; nothing was changed."},
        {"autoscore without a whole epoch", {ctEEG, ctEMG}, 20, false, "autoscore Rat.ODF --epoch-seconds 30 --yes",
         "no whole epoch"},
        {"spectra without a whole epoch", {ctEEG, ctEMG}, 20, false, "spectra Rat.ODF --epoch-seconds 30 --yes",
         "no whole epoch"},
        {"EMG microsegments without an EMG channel", {ctEEG, ctPZA}, 600, false, "emg-microsegments Rat.ODF", "EMG"},
        {"heart rate without an ECG channel", {ctEEG, ctEMG}, 600, false, "hrv Rat.ODF --epoch 0", "no ECG channel"},
        {"measurements past the end", {ctEEG, ctEMG}, 600, false, "measure Rat.ODF --epoch 60", "past the last"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        Recording(dir, c.Types, c.Seconds);
        // The cd makes the relative Rat.ODF and any companion files resolve inside the temporary
        // folder. The quotes keep paths with spaces intact.
        const std::string cd = "cd '" + dir.Path("") + "' && '" + kCli + "' ";
        int status = -1;
        if (c.Scored) {
            // Scored cases first run a plain autoscore, which must succeed. The later refusal is
            // then checked against an existing score file, not just an empty folder.
            Shell(cd + "autoscore Rat.ODF >/dev/null 2>&1", status);
            ASSERT_EQ(status, 0);
        }
        // Snapshot taken after the setup run, so only the refused command is judged.
        const auto before = Folder(dir.Path(""));
        // The order of redirections matters: stderr is joined to the captured stream before stdout
        // goes to /dev/null, so err holds only error output.
        const std::string err = Shell(cd + c.Arguments + " 2>&1 >/dev/null", status);
        // status is a wait status, so WEXITSTATUS extracts the exit code, which must be exactly 1.
        EXPECT_EQ(WEXITSTATUS(status), 1) << err;
        // A substring match, so short expectations such as "EMG" or "past the last" may appear
        // anywhere in the output.
        EXPECT_NE(err.find(c.Message), std::string::npos) << err;
        EXPECT_TRUE(Folder(dir.Path("")) == before) << "files changed or created";
    }
}
