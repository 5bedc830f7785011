// A write that fails, is cancelled or is killed half-way never costs the
// file that stood under the output's name before: the score file saved or
// rewritten at a new epoch length and every new export file (ODF, header, DAT, TXT,
// RSP, EDF, the ".dat" copy) and text table are written under a temporary
// name and renamed at the end. The failures are injected: a full disk after
// 600 bytes (a header and a little more), and a kill -9 of a child process
// at the same point.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "../common/ScriptedPrompt.h"
#include "../recording/RecordingFileHelpers.h"
#include "common/BinaryFile.h"
#include "exports/OriginalDataExport.h"
#include "scoring/ScoreFile.h"
#include "summaries/TableOutput.h"

using namespace korvalin;
using namespace korvalin::testing;

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kFaultAfter = 600;

// A 10-s score of 1,440 epochs.
TBytes TenSecondScore() {
    TBytes b(520 + 1440, 0);
    PutI32(b, 472, 10);
    for (std::size_t e = 0; e < 1440; ++e) b[520 + e] = static_cast<std::uint8_t>(e % 7 < 4 ? 0x22 : 0x11);
    return b;
}

// Whatever stood under the output's name before.
TBytes Earlier() {
    TBytes b(5000);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 31 + 7);
    return b;
}

struct TWriter {
    const char* Name;
    const char* Output;
    bool Cancels;  // takes a progress callback that can cancel
    // Writes `out` (next to the recording Rat7.ODF); true when it succeeded.
    std::function<bool(const std::string& recording, const std::string& out, const TProgressCallback&)> Run;
};

std::vector<TWriter> Writers() {
    const TExportTime all{1, 0, 0, 0};
    return {
        {"score file at a new epoch length", "Rat7.slp", false,
         [](const std::string&, const std::string& out, const TProgressCallback&) {
             TScoreFile score;
             test::TScriptedPrompt prompt;
             return score.Open(out, prompt).Ok && score.ChangeEpochLength(4, 3600).Ok;
         }},
        {"score file saved", "Rat7.slp", false,
         [](const std::string&, const std::string& out, const TProgressCallback&) {
             TScoreFile score;
             test::TScriptedPrompt prompt;
             if (!score.Open(out, prompt).Ok) return false;
             for (TScoreSegment& e : score.Score) e.SetState(vsREMS);
             return score.Save(static_cast<std::int64_t>(score.Score.size())).Ok;
         }},
        // (A recording written over one: the user agreed to replace it.)
        {"ODF", "x.ODF", true,
         [=](const std::string& in, const std::string& out, const TProgressCallback& p) {
             TOriginalDataExport d;
             return d.Open(in).Ok && d.ExtractToOdf(out, {}, all, {0, 1}, p, true).Ok;
         }},
        {"header", "h.ODF", false,
         [](const std::string& in, const std::string& out, const TProgressCallback&) {
             TOriginalDataExport d;
             return d.Open(in).Ok && d.WriteHeaderOnly(out, {0, 1}, true).Ok;
         }},
        {"DAT", "x.DAT", true,
         [=](const std::string& in, const std::string& out, const TProgressCallback& p) {
             TOriginalDataExport d;
             return d.Open(in).Ok && d.ExtractToDat(out, {}, all, {0, 1}, p).Ok;
         }},
        {"TXT", "x.TXT", true,
         [=](const std::string& in, const std::string& out, const TProgressCallback& p) {
             TOriginalDataExport d;
             return d.Open(in).Ok && d.ExtractToText(out, {}, all, {0, 1}, p).Ok;
         }},
        {"RSP", "x.rsp", true,
         [=](const std::string& in, const std::string& out, const TProgressCallback& p) {
             TOriginalDataExport d;
             return d.Open(in).Ok && d.ExtractToRsp(out, {}, all, {0}, p).Ok;
         }},
        {"EDF", "x.edf", true,
         [=](const std::string& in, const std::string& out, const TProgressCallback& p) {
             TOriginalDataExport d;
             return d.Open(in).Ok && d.ExtractToEdf(out, {}, all, {0, 1}, p).Ok;
         }},
        {".dat copy", "x.dat", true,
         [](const std::string& in, const std::string& out, const TProgressCallback& p) {
             return TOriginalDataExport::DropAlternateBlocks(in, out, p).Ok;
         }},
        {"text table", "x.txt", false,
         [](const std::string&, const std::string& out, const TProgressCallback&) {
             return SaveTextFile(out, std::string(4000, 'x')).Ok;
         }},
    };
}

// A folder with the recording and the earlier file under the writer's output name.
struct TScene {
    TTempDir Dir;
    std::string Recording, Out;
    TBytes Before;
    explicit TScene(const TWriter& w) {
        Recording = WriteRecording(Dir, "Rat7.ODF", 6);
        Out = Dir.Path(w.Output);
        Before = std::string(w.Output) == "Rat7.slp" ? TenSecondScore() : Earlier();
        WriteAll(Out, Before);
    }
    // The names in the folder besides the recording and the output.
    std::vector<std::string> Others() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(fs::path(Out).parent_path()))
            if (e.path() != Out && e.path() != Recording) names.push_back(e.path().filename().string());
        return names;
    }
};

}  // namespace

TEST(FailedWrites, EveryWriterWorksWhenNothingFails) {
    for (const TWriter& w : Writers()) {
        TScene scene(w);
        EXPECT_TRUE(w.Run(scene.Recording, scene.Out, {})) << w.Name;
        EXPECT_NE(ReadAll(scene.Out), scene.Before) << w.Name;
        EXPECT_TRUE(scene.Others().empty()) << w.Name;
    }
}

TEST(FailedWrites, AFullDiskOrACancelLeavesTheEarlierFile) {
    for (const TWriter& w : Writers()) {
        for (const char* fault : {"full disk", "cancel"}) {
            const bool cancel = std::string(fault) == "cancel";
            if (cancel && !w.Cancels) continue;
            SCOPED_TRACE(std::string(w.Name) + ", " + fault);
            TScene scene(w);
            if (!cancel) TBinaryFile::InjectWriteFault(kFaultAfter);
            const bool done = w.Run(scene.Recording, scene.Out, [&](double, const std::string&) { return !cancel; });
            TBinaryFile::InjectWriteFault(-1);
            EXPECT_FALSE(done);
            EXPECT_EQ(ReadAll(scene.Out), scene.Before);
            EXPECT_TRUE(scene.Others().empty()) << "no temporary file is left";
        }
    }
}

TEST(FailedWrites, AKillHalfWayLeavesTheEarlierFile) {
    for (const TWriter& w : Writers()) {
        SCOPED_TRACE(w.Name);
        TScene scene(w);
        EXPECT_EXIT(
            {
                TBinaryFile::InjectWriteFault(kFaultAfter, TBinaryFile::TWriteFault::Kill);
                w.Run(scene.Recording, scene.Out, {});
                std::_Exit(0);  // not reached: the write is killed
            },
            ::testing::KilledBySignal(SIGKILL), "");
        EXPECT_EQ(ReadAll(scene.Out), scene.Before);
        // At most the temporary file of the killed write is left, under its hidden name.
        for (const std::string& name : scene.Others()) EXPECT_EQ(name.rfind(".kv-", 0), 0u) << name;
    }
}
