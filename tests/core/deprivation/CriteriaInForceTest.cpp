// The criteria in force and the file they come from: "Save" writes what the
// editor shows (edits not applied with "OK" applied first, or nothing
// written); the file read or saved last is the file in force; subjects that
// join the set take that file's criteria for them; and the difference
// between the criteria in force and what a configuration naming the file
// would come back with is told exactly.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>

#include "../common/TempDir.h"
#include "acquisition/SubjectSetup.h"
#include "deprivation/CriteriaEditor.h"
#include "deprivation/CriteriaFile.h"

namespace korvalin {
namespace {

struct TSet {
    TRecordingConfig Config;
    std::vector<TFileConfig> Subjects;
    TProtocolSettings Protocol;
    TCriteriaEditor Editor;
    explicit TSet(int n) {
        Config.SubjectCount = n;
        Subjects = BuildSubjects(Config);
        Protocol.SizeSubjects(n);
        EXPECT_TRUE(Editor.SetDefaultCriteria(Subjects, Protocol, Config));
    }
};

// Column `column` of subject `subject` (0-based) and state `state` as the
// independent reader prints it: "low high".
std::string RangeInFile(const std::string& path, int subject, int column, int state) {
    FILE* pipe = popen(("/usr/bin/python3 " + std::string(KORVALIN_FIXTURES) + "/deprivation/read_criteria.py '" + path + "'").c_str(), "r");
    if (!pipe) return {};
    std::string out;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, pipe)) out += buf;
    pclose(pipe);
    std::istringstream lines(out);
    std::string line;
    const std::string head = std::to_string(subject) + " " + std::to_string(column) + " ";
    while (std::getline(lines, line)) {
        if (line.rfind(head, 0) != 0) continue;
        // The ranges follow the name, " | " apart, in file order (state 0 first).
        std::size_t at = line.find(" | ");
        for (int k = 0; k < state && at != std::string::npos; ++k) at = line.find(" | ", at + 3);
        if (at == std::string::npos) return {};
        const std::size_t end = line.find(" | ", at + 3);
        return line.substr(at + 3, end == std::string::npos ? std::string::npos : end - at - 3);
    }
    return {};
}

// Whether the editor shows an edit not applied: one case per kind of cell.
TEST(CriteriaInForce, TheEditorTellsWhatIsNotApplied) {
    const struct {
        const char* Name;
        std::function<void(TSet&)> Edit;
        bool Unapplied;
    } cases[] = {
        {"as stored", [](TSet&) {}, false},
        {"a cell as Load writes it", [](TSet& s) { s.Editor.Columns[0].High[0] = "  45.0"; }, false},
        {"a Wake High of 55", [](TSet& s) { s.Editor.Columns[0].High[0] = "55"; }, true},
        {"a No signal Low", [](TSet& s) { s.Editor.Columns[5].Low[4] = "0.01"; }, true},
        {"a cell that is no number", [](TSet& s) { s.Editor.Columns[2].Low[1] = "abc"; }, true},
        {"a weight", [](TSet& s) { s.Editor.Columns[3].Weight = 60; }, true},
        {"a channel", [](TSet& s) { s.Editor.Columns[2].Channel = 1; }, true},
        {"a parameter choice", [](TSet& s) { s.Protocol.ParameterKind[0] = 3; }, true},
        {"a use box (read live)", [](TSet& s) { s.Protocol.Use[1] = 0; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TSet s(2);
        c.Edit(s);
        EXPECT_EQ(s.Editor.ShowsUnapplied(s.Subjects, s.Protocol), c.Unapplied);
    }
}

TEST(CriteriaInForce, SaveWritesWhatTheEditorShows) {
    test::TTempDir dir;
    const std::string path = dir.File("K.ASC");
    TSet s(3);
    // 55 typed into Wake High of column 0, "Use" of column 2 cleared, no "OK".
    s.Editor.Columns[0].High[0] = "55";
    s.Protocol.Use[2] = 0;
    ASSERT_TRUE(s.Editor.SaveFile(path, s.Subjects, s.Protocol, s.Config));
    EXPECT_EQ(s.Editor.FileInForce, path);
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(RangeInFile(path, a, 0, 1), "18 55") << a;  // state 1, Wake
        EXPECT_EQ(s.Subjects[static_cast<std::size_t>(a)].AutoScores[0].States[1].High, 55.0f);
    }
    // Read back into a fresh set-up, the Use box comes back cleared.
    TSet t(3);
    ASSERT_TRUE(t.Editor.ReadFile(path, t.Subjects, t.Protocol, true));
    EXPECT_EQ(t.Protocol.Use[2], 0);
    EXPECT_EQ(t.Protocol.Use[1], 1);
    EXPECT_EQ(t.Editor.FileInForce, path);

    // A cell that is no number: nothing written, the file in force unchanged.
    const std::string other = dir.File("L.ASC");
    s.Editor.Columns[1].Low[2] = "eight";
    const TResult r = s.Editor.SaveFile(other, s.Subjects, s.Protocol, s.Config);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.Message, "The criteria shown cannot be saved: Column 2, REMS: \"eight\" / \"8\" is not a number.");
    EXPECT_FALSE(std::filesystem::exists(other));
    EXPECT_EQ(s.Editor.FileInForce, path);
}

TEST(CriteriaInForce, TheFileInForceFollowsReadsSavesAndDefaults) {
    test::TTempDir dir;
    const std::string path = dir.File("K.ASC");
    TSet s(2);
    EXPECT_EQ(s.Editor.FileInForce, "");
    ASSERT_TRUE(s.Editor.SaveFile(path, s.Subjects, s.Protocol, s.Config));
    // A file that cannot be read leaves the file in force as it was.
    EXPECT_FALSE(s.Editor.ReadFile(dir.File("missing.ASC"), s.Subjects, s.Protocol, true));
    EXPECT_EQ(s.Editor.FileInForce, path);
    // "Default " for one subject: the file stays named (the others keep its criteria).
    s.Editor.All = false;
    ASSERT_TRUE(s.Editor.SetDefaultCriteria(s.Subjects, s.Protocol, s.Config));
    EXPECT_EQ(s.Editor.FileInForce, path);
    // For all: the built-in criteria are in force.
    s.Editor.All = true;
    ASSERT_TRUE(s.Editor.SetDefaultCriteria(s.Subjects, s.Protocol, s.Config));
    EXPECT_EQ(s.Editor.FileInForce, "");
}

// Subjects that join take what the file in force holds for them; those that
// stay keep theirs; past the file's subjects, the built-in criteria.
TEST(CriteriaInForce, JoiningSubjectsTakeTheFileInForce) {
    test::TTempDir dir;
    const std::string path = dir.File("K.ASC");
    TSet file(2);
    file.Subjects[0].AutoScores[0].States[1].High = 50.0f;
    file.Subjects[1].AutoScores[0].States[1].High = 55.0f;
    file.Subjects[1].AutoScores[3].Weight = 40.0f;
    ASSERT_TRUE(TCriteriaFile::Save(path, file.Subjects));

    TSet s(1);
    ASSERT_TRUE(s.Editor.ReadFile(path, s.Subjects, s.Protocol, true));
    s.Subjects[0].AutoScores[0].States[1].High = 60.0f;  // changed since
    TRecordingConfig grown = s.Config;
    grown.SubjectCount = 3;
    auto more = BuildSubjects(grown);
    more[0].AutoScores = s.Subjects[0].AutoScores;
    ASSERT_TRUE(s.Editor.GiveJoiningSubjects(more));
    EXPECT_EQ(more[0].AutoScores[0].States[1].High, 60.0f);
    EXPECT_EQ(more[1].AutoScores[0].States[1].High, 55.0f);
    EXPECT_EQ(more[1].AutoScores[3].Weight, 40.0f);
    EXPECT_EQ(more[2].AutoScores[0].States[1].High, 45.0f);  // the built-in Wake High
    EXPECT_EQ(more[2].AutoScores[3].Weight, 100.0f);

    // The file gone: the built-in criteria, and the reason.
    std::filesystem::remove(path);
    auto again = BuildSubjects(grown);
    again[0].AutoScores = s.Subjects[0].AutoScores;
    const TResult r = s.Editor.GiveJoiningSubjects(again);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.Message, "Cannot open score criteria file " + path + ": No such file or directory");
    EXPECT_EQ(again[1].AutoScores[0].States[1].High, 45.0f);
    EXPECT_TRUE(TCriteriaEditor::HasCriteria(again[2]));
}

TEST(CriteriaInForce, WhatWouldNotComeBackIsTold) {
    test::TTempDir dir;
    const std::string path = dir.File("K.ASC");
    TSet s(2);
    EXPECT_EQ(s.Editor.NotKeptBy(s.Subjects, s.Protocol), "");
    s.Subjects[1].AutoScores[0].States[1].High = 55.0f;
    EXPECT_EQ(s.Editor.NotKeptBy(s.Subjects, s.Protocol),
              "Subject 2, column 1, WAKE High: 55 here, 45 in the built-in criteria");
    ASSERT_TRUE(s.Editor.SaveFile(path, s.Subjects, s.Protocol, s.Config));
    EXPECT_EQ(s.Editor.NotKeptBy(s.Subjects, s.Protocol), "");
    const struct {
        const char* Name;
        std::function<void(TSet&)> Change;
        std::string Told;
    } cases[] = {
        {"a threshold", [](TSet& t) { t.Subjects[0].AutoScores[4].States[0].Low = 0.01f; },
         "Subject 1, column 5, No Signal Low: 0.01 here, 0 in " + path},
        {"a weight", [](TSet& t) { t.Subjects[1].AutoScores[2].Weight = 70.0f; },
         "Subject 2, column 3: weight 70 here, 100 in " + path},
        {"a channel", [](TSet& t) { t.Subjects[0].AutoScores[3].ChannelIndex = 1; },
         "Subject 1, column 4: channel 2 here, 1 in " + path},
        {"a use box", [](TSet& t) { t.Protocol.Use[5] = 0; }, "column 6: \"Use\" off here, on in " + path},
        {"a parameter choice", [](TSet& t) { t.Protocol.ParameterKind[0] = 1; },
         "column 1: another parameter here than in " + path},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TSet t(2);
        ASSERT_TRUE(t.Editor.ReadFile(path, t.Subjects, t.Protocol, true));
        EXPECT_EQ(t.Editor.NotKeptBy(t.Subjects, t.Protocol), "");
        c.Change(t);
        EXPECT_EQ(t.Editor.NotKeptBy(t.Subjects, t.Protocol), c.Told);
    }
    std::filesystem::remove(path);
    EXPECT_EQ(s.Editor.NotKeptBy(s.Subjects, s.Protocol), "Cannot open score criteria file " + path + ": No such file or directory");
}

}  // namespace
}  // namespace korvalin
