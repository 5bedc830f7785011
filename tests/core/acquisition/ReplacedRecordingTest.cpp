// A new recording under the name of an earlier one, as the Record window
// runs it: every file of that name in any case is asked about before the
// run, the earlier recording's companions are moved aside under names no
// reader takes for a companion, byte for byte, and the notice after says
// where they went.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "../common/CliRun.h"
#include "EngineRig.h"
#include "common/BinaryFile.h"
#include "recording/RecordingReplacement.h"
#include "recording/CompanionFiles.h"
#include "recording/RecordingLock.h"

using namespace korvalin;
using namespace korvalin::test;

namespace {

// The rig's clock: 2026-12-12 09:59:50.
const std::string kAside = ".replaced-20261212-095950";

class TNotices : public IAcquisitionListener {
public:
    void Notice(const std::string&, const std::string& text) override { List.push_back(text); }
    std::vector<std::string> List;
};

std::map<std::string, std::string> Contents(const std::string& folder) { return FolderFiles(folder); }

void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace

TEST(ReplacedRecording, EveryFileOfTheNameInAnyCaseIsAskedAboutAndMovedAside) {
    struct TCase {
        const char* Name;
        std::vector<std::string> Files;  // earlier files in the folder
        std::string Head;                // the question's first sentence ("" when nothing is asked)
        std::vector<std::string> Moved;  // names moved aside
    };
    const TCase cases[] = {
        {"nothing there", {}, "", {}},
        {"a recording and what was made from it",
         {"Subject1.ODF", "Subject1.slp", "Subject1.PDD", "Subject1.Txt", "Subject1.EVE", "Subject1.VMK"},
         "The recording @/Subject1.ODF exists.",
         {"Subject1.EVE", "Subject1.PDD", "Subject1.Txt", "Subject1.VMK", "Subject1.slp"}},
        {"the recording in other case",
         {"Subject1.odf", "SUBJECT1.SLP"},
         "The recording @/Subject1.odf exists.",
         {"SUBJECT1.SLP", "Subject1.odf"}},
        {"only an event log and a side file",
         {"subject1.eve", "Subject1.truth.txt"},
         "Files of an earlier recording exist.",
         {"Subject1.truth.txt", "subject1.eve"}},
        {"another subject's files and look-alikes stay",
         {"Subject2.slp", "Subject1.slp.bak", "Subject10.ODF"},
         "", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const bool ok : {false, true}) {
            TEngineRig rig(1, 20);
            TNotices notices;
            rig.Engine->SetListener(&notices);
            rig.Settings.OwnSuffixes = {".truth.txt"};
            for (const std::string& f : c.Files) Put(rig.Dir.File(f), "earlier " + f);
            const auto before = Contents(rig.Dir.Path());
            rig.Prompt.Answers = {ok ? TPromptAnswer::Ok : TPromptAnswer::Cancel};
            const TResult r = rig.Engine->StartRecording(rig.Settings);
            if (c.Head.empty()) {
                EXPECT_TRUE(rig.Prompt.Asked.empty());
                EXPECT_TRUE(r.Ok) << r.Message;
                EXPECT_TRUE(notices.List.empty());
                break;
            }
            ASSERT_EQ(rig.Prompt.Asked.size(), 1u);
            const std::string& question = rig.Prompt.Asked[0].Text;
            std::string head = c.Head;
            if (head.find('@') != std::string::npos) head.replace(head.find('@'), 1, rig.Dir.Path());
            EXPECT_EQ(question.find(head + " Overwrite?"), 0u) << question;
            // Each file to be moved is named with the name it will have.
            for (const std::string& m : c.Moved)
                EXPECT_NE(question.find("\n" + rig.Dir.File(m) + " becomes " + rig.Dir.File(m + kAside)),
                          std::string::npos)
                    << question;
            if (!ok) {
                // Cancel: nothing runs, nothing is touched or made.
                EXPECT_FALSE(r.Ok);
                EXPECT_EQ(Contents(rig.Dir.Path()), before);
                continue;
            }
            ASSERT_TRUE(r.Ok) << r.Message;
            const auto after = Contents(rig.Dir.Path());
            for (const std::string& m : c.Moved) {
                EXPECT_EQ(after.count(m), 0u) << m;
                ASSERT_EQ(after.count(m + kAside), 1u) << m;
                EXPECT_EQ(after.at(m + kAside), before.at(m)) << m;  // byte for byte
            }
            // The notice after names them and where they went.
            ASSERT_EQ(notices.List.size(), 1u);
            for (const std::string& m : c.Moved)
                EXPECT_NE(notices.List[0].find(rig.Dir.File(m) + " is now " + rig.Dir.File(m + kAside)),
                          std::string::npos)
                    << notices.List[0];
            // No reader finds a companion of the new recording among them.
            const TCompanionFiles files(rig.Engine->DataPath(0));
            for (const std::string_view e : {kScoreExtension, kSpectraExtension, kEventExtension, kMarkerExtension})
                EXPECT_FALSE(files.Exists(e)) << e;
            EXPECT_EQ(TCompanionFiles::FindInFolder(rig.Dir.Path(), "Subject1.Txt"), "");
            rig.Engine->Stop();
        }
    }
}

TEST(ReplacedRecording, AnEarlierMovedFileIsNeverOverwritten) {
    TEngineRig rig(1, 20);
    Put(rig.Dir.File("Subject1.ODF"), "second");
    Put(rig.Dir.File("Subject1.slp"), "second score");
    Put(rig.Dir.File("Subject1.slp" + kAside), "first score");
    const TRecordingReplacement plan = TRecordingReplacement::Survey({rig.Dir.File("Subject1")}, {}, rig.Clock.NowDateTime());
    ASSERT_EQ(plan.MovedFiles().size(), 1u);
    EXPECT_EQ(plan.MovedFiles()[0].To, rig.Dir.File("Subject1.slp" + kAside + "-2"));
    ASSERT_EQ(plan.ReplacedFiles().size(), 1u);
    ASSERT_TRUE(rig.Engine->StartRecording(rig.Settings).Ok);
    const auto after = Contents(rig.Dir.Path());
    EXPECT_EQ(after.at("Subject1.slp" + kAside), "first score");
    EXPECT_EQ(after.at("Subject1.slp" + kAside + "-2"), "second score");
    rig.Engine->Stop();
}

TEST(ReplacedRecording, ASubjectWhoseFilesCannotBeMovedDoesNotRecord) {
    // A side file whose name leaves no room for the stamp cannot be moved
    // aside: the earlier recording is then kept as it is, and said so.
    TEngineRig rig(1, 20);
    const std::string suffix = "." + std::string(230, 't');
    rig.Settings.OwnSuffixes = {suffix};
    const std::string base = rig.Dir.File("Subject1");
    Put(base + ".ODF", "earlier recording");
    Put(base + ".slp", "earlier score");
    Put(base + suffix, "earlier side file");
    const TResult r = rig.Engine->StartRecording(rig.Settings);
    EXPECT_FALSE(r.Ok);
    EXPECT_NE(r.Message.find("Cannot move " + base + suffix + " aside to " + base + suffix + kAside + ": " +
                             std::strerror(ENAMETOOLONG)),
              std::string::npos)
        << r.Message;
    EXPECT_NE(r.Message.find(base + ".ODF was not replaced"), std::string::npos) << r.Message;
    const auto after = Contents(rig.Dir.Path());
    EXPECT_EQ(after.at("Subject1.ODF"), "earlier recording");
    EXPECT_EQ(after.at("Subject1" + suffix), "earlier side file");
}

TEST(ReplacedRecording, AQuestionAboutManyFilesListsTwentyAndSaysWhereTheRestGo) {
    TTempDir dir;
    std::vector<std::string> bases;
    for (int s = 1; s <= 5; ++s) {
        bases.push_back(dir.File("Rat" + std::to_string(s)));
        for (const char* e : {".ODF", ".slp", ".PDD", ".EVE", ".Txt", ".VMK"}) Put(bases.back() + e, e);
    }
    // 2026-12-12 09:59:50 (days since 1899-12-30, as the rig's clock).
    const double when = EncodeDate(2026, 12, 12) + EncodeTime(9, 59, 50);
    const TRecordingReplacement plan = TRecordingReplacement::Survey(bases, {}, when);
    EXPECT_EQ(plan.ReplacedFiles().size(), 5u);
    ASSERT_EQ(plan.MovedFiles().size(), 25u);
    const std::string q = plan.Question();
    EXPECT_EQ(q.find("The recordings " + dir.File("Rat1.ODF") + ", " + dir.File("Rat2.ODF") + ", "), 0u) << q;
    EXPECT_EQ(std::count(q.begin(), q.end(), '\n'), 1 + 20 + 1) << q;
    EXPECT_NE(q.find("\nand 5 more, each under its name + " + kAside), std::string::npos) << q;
}

TEST(ReplacedRecording, ARunThatCannotStartPutsBackWhatItMoved) {
    // A full disk at Run: the new recordings cannot be created. The files of
    // the earlier recordings moved aside get their names back (and the run
    // says so); a subject that does record keeps its files moved aside.
    struct TCase {
        const char* Name;
        std::int64_t Room;     // bytes the disk takes before it is full
        bool Starts;           // the run starts (the first subject records)
    } const cases[] = {
        {"no subject can record", 0, false},
        {"the second subject cannot record", 1224 + 1496 + 2 * 512, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEngineRig rig(2, 20);
        TNotices notices;
        rig.Engine->SetListener(&notices);
        rig.Settings.OwnSuffixes = {".truth.txt"};
        rig.Settings.OwnFiles = {rig.Dir.File("outputs.txt")};
        for (const std::string s : {"Subject1", "Subject2"})
            for (const std::string e : {".ODF", ".slp", ".PDD", ".EVE", ".truth.txt"}) Put(rig.Dir.File(s + e), "earlier " + s + e);
        Put(rig.Dir.File("outputs.txt"), "earlier outputs");
        const auto before = Contents(rig.Dir.Path());
        TBinaryFile::InjectWriteFault(c.Room);
        const TResult r = rig.Engine->StartRecording(rig.Settings);
        TBinaryFile::InjectWriteFault(-1);
        const auto after = Contents(rig.Dir.Path());
        // Subject2 is left as it was in both cases: every file whole and under its name.
        for (const std::string e : {".ODF", ".slp", ".PDD", ".EVE", ".truth.txt"}) {
            ASSERT_EQ(after.count("Subject2" + e), 1u) << e;
            EXPECT_EQ(after.at("Subject2" + e), before.at("Subject2" + e)) << e;
            EXPECT_EQ(after.count("Subject2" + e + kAside), 0u) << e;
        }
        const std::string said = c.Starts ? (rig.Prompt.Asked.empty() ? std::string() : rig.Prompt.Asked.back().Text)
                                          : r.Message;
        EXPECT_NE(said.find("Cannot open data file " + rig.Dir.File("Subject2.ODF") + ": No space left on device"),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find("The files moved aside have their names back:\n"), std::string::npos) << said;
        for (const std::string e : {".slp", ".PDD", ".EVE", ".truth.txt"})
            EXPECT_NE(said.find("\n" + rig.Dir.File("Subject2" + e)), std::string::npos) << said;
        if (!c.Starts) {
            EXPECT_FALSE(r.Ok);
            EXPECT_NE(r.Message.find("nothing was started"), std::string::npos) << r.Message;
            // Nothing moved, nothing made: the folder as it was, byte for byte.
            EXPECT_EQ(after, before);
            EXPECT_TRUE(notices.List.empty());
            continue;
        }
        ASSERT_TRUE(r.Ok) << r.Message;
        // Subject1 records: its earlier files are aside, the notice names them only.
        for (const std::string e : {".slp", ".PDD", ".EVE", ".truth.txt"}) {
            EXPECT_EQ(after.count("Subject1" + e), 0u) << e;
            ASSERT_EQ(after.count("Subject1" + e + kAside), 1u) << e;
            EXPECT_EQ(after.at("Subject1" + e + kAside), before.at("Subject1" + e)) << e;
        }
        EXPECT_EQ(after.count("outputs.txt" + kAside), 1u);
        // (The disk stays full: the start time written into Subject1.ODF next fails too, and says so.)
        ASSERT_GE(notices.List.size(), 1u);
        EXPECT_EQ(notices.List[0].rfind("Files of the earlier recording kept under new names", 0), 0u) << notices.List[0];
        EXPECT_EQ(notices.List[0].find("Subject2"), std::string::npos) << notices.List[0];
        rig.Engine->Stop();
    }
}

// A run does not replace a recording that a Score window (or a command)
// has open: the window writes its scores. Refused by name before the
// question; nothing is moved.
TEST(ReplacedRecording, ARecordingOpenForScoringIsNotReplaced) {
    TEngineRig rig(1, 20);
    Put(rig.Dir.File("Subject1.ODF"), "earlier recording");
    Put(rig.Dir.File("Subject1.slp"), "earlier score");
    const auto before = Contents(rig.Dir.Path());
    TRecordingLock window;
    ASSERT_TRUE(window.Acquire(rig.Dir.File("Subject1.ODF")).Ok);
    rig.Prompt.Answers = {TPromptAnswer::Ok};
    const TResult r = rig.Engine->StartRecording(rig.Settings);
    EXPECT_FALSE(r.Ok);
    EXPECT_NE(r.Message.find("Subject1.ODF is open in a Score window or command"), std::string::npos) << r.Message;
    EXPECT_TRUE(rig.Prompt.Asked.empty());
    EXPECT_EQ(Contents(rig.Dir.Path()), before);
    window.Release();
    ASSERT_TRUE(rig.Engine->StartRecording(rig.Settings).Ok);
}
