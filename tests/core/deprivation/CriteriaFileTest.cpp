/*
 * Tests the score criteria file and the criteria editor. Default criteria are built for a set of
 * subjects, saved, checked against an independent Python reader, and loaded back so that the file
 * comes out byte-identical. Loads into more or fewer subjects are covered, and so are loads of
 * corrupted files, which must change nothing. The editor tests cover the checks made before
 * storing, subjects with a single channel together with the online scorer, and the text formats
 * cells take after a load. Every test builds its subjects with the local helpers, which also run
 * the reader and move raw bytes.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "../common/TempDir.h"
#include "acquisition/SubjectSetup.h"
#include "common/BinaryFile.h"
#include "deprivation/CriteriaEditor.h"
#include "deprivation/CriteriaFile.h"
#include "deprivation/OnlineScorer.h"
#include "recording/TypeNameTable.h"

namespace korvalin {
namespace {

// Sets SubjectCount on the caller's config, so the config is changed, then builds that many
// subjects and applies the defaults; a refusal fails the current test but the subjects are still
// returned.
std::vector<TFileConfig> DefaultSubjects(int n, TRecordingConfig& config) {
    config.SubjectCount = n;
    auto subjects = BuildSubjects(config);
    TProtocolSettings protocol;
    TCriteriaEditor editor;
    EXPECT_TRUE(editor.SetDefaultCriteria(subjects, protocol, config));
    return subjects;
}

// Collects everything the command prints on standard output; if the pipe cannot be opened the
// result is empty, so a comparison fails instead of the test crashing.
std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    // fgets stops at 4095 characters, so longer lines arrive in several pieces; appending them
    // rebuilds each line whole.
    char buf[4096];
    while (std::fgets(buf, sizeof buf, pipe)) out += buf;
    pclose(pipe);
    return out;
}

// Whole file as bytes; a file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Truncates any earlier file, so the bytes given are the whole new content.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& b) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The defaults as the criteria table gives them, read back by an independent reader.
TEST(CriteriaFile, EightSubjectsAsAnIndependentReaderSeesThem) {
    test::TTempDir dir;
    TRecordingConfig config;
    auto subjects = DefaultSubjects(8, config);
    const std::string path = dir.Path() + "/" + kCriteriaFileName;
    ASSERT_TRUE(TCriteriaFile::Save(path, subjects));
    // 28240 minus a 208-byte header leaves 28032, which is 8 × 3504 bytes, or 3504 / 6 = 584 per
    // parameter.
    EXPECT_EQ(TCriteriaFile::FileSize(8, 6, 5), 28240);
    const std::string out = RunCommand("/usr/bin/python3 " + std::string(KORVALIN_FIXTURES) +
                                "/deprivation/read_criteria.py '" + path + "'");
    std::istringstream lines(out);
    std::string line;
    std::getline(lines, line);
    // The reader's first line sums up the header, and it must agree with FileSize.
    EXPECT_EQ(line, "size 28240 version 2 subjects 8 parameters 6 states 5");
    // State order in the file: No signal, Wake, NREMS, REMS, Artifact.
    const char* expected[6] = {
        "1 0 0 0 100 0 160 10 [] | 0 15 | 18 45 | 45 150 | 35 48 | 150 1000",
        "1 1 1 0 100 0 100 10 [] | 0 0.5 | 15 200 | 8 15 | 0.5 8 | 200 1000",
        "1 0 0 2 100 0 100 10 [] | 0 2 | 0 90 | 35 95 | 2 30 | 50 90",
        "1 0 0 3 100 0 100 10 [] | 0 0.5 | 10 90 | 10 40 | 40 99 | 0 20",
        "1 0 0 8 100 0 6 1 [] | 0 0.05 | 1 6 | 0.05 1 | 1 5 | 0 0.3",
        "1 1 1 1 100 0 5 0.1 [] | 0 0.05 | 1 5 | 0.2 1 | 0.2 2 | 1 5",
    };
    int rows = 0;
    while (std::getline(lines, line)) {
        // Rows come subject by subject, six parameters each: row 13 is subject 2, parameter 1, and
        // it is matched against the second expected line.
        const int s = rows / 6, p = rows % 6;
        EXPECT_EQ(line, std::to_string(s) + " " + std::to_string(p) + " " + expected[p]) << rows;
        ++rows;
    }
    // 8 subjects × 6 parameters.
    EXPECT_EQ(rows, 48);
}

TEST(CriteriaFile, WrittenFilesAreByteIdenticalAfterARead) {
    test::TTempDir dir;
    TRecordingConfig config;
    auto subjects = DefaultSubjects(3, config);
    // One value that differs from the defaults, so equal bytes prove a real round trip and not
    // just two sets of defaults.
    subjects[1].AutoScores[2].States[3].Low = 7.25f;
    const std::string a = dir.Path() + "/a.ASC", b = dir.Path() + "/b.ASC";
    ASSERT_TRUE(TCriteriaFile::Save(a, subjects));
    TRecordingConfig other;
    // The fresh subjects are built from a copy of the same config and get their criteria only from
    // Load.
    other = config;
    auto fresh = BuildSubjects(other);
    ASSERT_TRUE(TCriteriaFile::Load(a, fresh));
    EXPECT_FLOAT_EQ(fresh[1].AutoScores[2].States[3].Low, 7.25f);
    ASSERT_TRUE(TCriteriaFile::Save(b, fresh));
    // Equal bytes mean that Load followed by Save loses and reorders nothing, padding included.
    EXPECT_EQ(Bytes(a), Bytes(b));
}

TEST(CriteriaFile, FewerOrMoreSubjectsThanTheSetUp) {
    test::TTempDir dir;
    TRecordingConfig config;
    auto four = DefaultSubjects(4, config);
    for (auto& s : four) s.AutoScores[0].States[1].Low = 11.0f;
    const std::string path = dir.Path() + "/four.ASC";
    ASSERT_TRUE(TCriteriaFile::Save(path, four));
    auto eight = DefaultSubjects(8, config);
    ASSERT_TRUE(TCriteriaFile::Load(path, eight));
    // Subjects 0 to 3 take the file's 11, and subjects 4 to 7, which the file does not hold, keep
    // the default Wake Low of 18.
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(eight[i].AutoScores[0].States[1].Low, i < 4 ? 11.0f : 18.0f) << i;
    auto sixteen = DefaultSubjects(16, config);
    sixteen[9].AutoScores[0].States[1].Low = 99.0f;
    ASSERT_TRUE(TCriteriaFile::Save(path, sixteen));
    // Only the first eight of the file's sixteen subjects are read, so the changed subject 9 does
    // not matter; subject 3 goes from 11 back to the default 18, which shows its value was
    // overwritten.
    ASSERT_TRUE(TCriteriaFile::Load(path, eight));
    EXPECT_FLOAT_EQ(eight[3].AutoScores[0].States[1].Low, 18.0f);
}

TEST(CriteriaFile, HistoryLayoutInMemoryIsKept) {
    test::TTempDir dir;
    TRecordingConfig config;
    auto subjects = DefaultSubjects(1, config);
    // A file whose history fields would divide by zero or overrun the buffers.
    const std::string path = dir.Path() + "/hist.ASC";
    ASSERT_TRUE(TCriteriaFile::Save(path, subjects));
    auto b = Bytes(path);
    // Subject 0, parameter 0 starts right after the 208-byte header.
    const std::size_t head = 208;
    b[head + 38] = 0, b[head + 39] = 0;                           // SecPerPoint 0
    b[head + 40] = 0xff, b[head + 41] = 0xff, b[head + 42] = 0x7f;  // HistoryLength huge
    for (std::size_t k = 16; k < 36; ++k) b[head + k] = 'A';        // name without terminator
    WriteBytes(path, b);
    auto loaded = DefaultSubjects(1, config);
    // Set before the load so the check below can tell that the zero read from the file was not
    // taken.
    loaded[0].AutoScores[0].SetSecPerPoint(1);
    // The load succeeds, but the history layout in memory wins: SecPerPoint stays 1, HistoryLength
    // stays 8640 with 17280 values, and the unterminated 20-byte name is cut to 19 characters.
    ASSERT_TRUE(TCriteriaFile::Load(path, loaded));
    EXPECT_EQ(loaded[0].AutoScores[0].SecPerPoint, 1);
    EXPECT_EQ(loaded[0].AutoScores[0].HistoryLength, 8640);
    EXPECT_EQ(loaded[0].AutoScores[0].HistoryValues.size(), 17280u);
    EXPECT_EQ(loaded[0].AutoScores[0].ParameterName.Str(), std::string(19, 'A'));
}

TEST(CriteriaFile, BadFilesChangeNothing) {
    test::TTempDir dir;
    TRecordingConfig config;
    auto subjects = DefaultSubjects(2, config);
    const std::string good = dir.Path() + "/good.ASC";
    ASSERT_TRUE(TCriteriaFile::Save(good, subjects));
    const auto bytes = Bytes(good);
    struct TCase {
        const char* Name;
        std::vector<std::uint8_t> (*Spoil)(std::vector<std::uint8_t>);
    };
    auto setInt = [](std::vector<std::uint8_t> b, std::size_t at, std::int32_t v) {
        StoreLE(b.data() + at, v);
        return b;
    };
    (void)setInt;
    // Each case spoils a copy of a sound two-subject file; "3 subjects announced" leaves the size
    // of two subjects, so the header and the length disagree.
    const TCase cases[] = {
        {"empty", [](std::vector<std::uint8_t>) { return std::vector<std::uint8_t>(); }},
        {"short header", [](std::vector<std::uint8_t> b) { b.resize(100); return b; }},
        {"truncated subject", [](std::vector<std::uint8_t> b) { b.resize(b.size() - 50); return b; }},
        {"trailing bytes", [](std::vector<std::uint8_t> b) { b.push_back(0); return b; }},
        {"zero subjects", [](std::vector<std::uint8_t> b) { StoreLE<std::int32_t>(b.data() + 4, 0); return b; }},
        {"33 subjects", [](std::vector<std::uint8_t> b) { StoreLE<std::int32_t>(b.data() + 4, 33); return b; }},
        {"9 parameters", [](std::vector<std::uint8_t> b) { StoreLE<std::int32_t>(b.data() + 8, 9); return b; }},
        {"0 states", [](std::vector<std::uint8_t> b) { StoreLE<std::int32_t>(b.data() + 12, 0); return b; }},
        {"-1 states", [](std::vector<std::uint8_t> b) { StoreLE<std::int32_t>(b.data() + 12, -1); return b; }},
        {"3 subjects announced", [](std::vector<std::uint8_t> b) { StoreLE<std::int32_t>(b.data() + 4, 3); return b; }},
    };
    for (const TCase& c : cases) {
        const std::string path = dir.Path() + "/bad.ASC";
        auto spoiled = c.Spoil(bytes);
        // Mark the data so that a partial read would show.
        if (spoiled.size() > 208 + 104 + 80) StoreLE<float>(spoiled.data() + 208 + 104 + 96 + 72, 123.0f);
        WriteBytes(path, spoiled);
        auto target = DefaultSubjects(2, config);
        const TResult r = TCriteriaFile::Load(path, target);
        EXPECT_FALSE(r) << c.Name;
        // The message names the file that was refused.
        EXPECT_NE(r.Message.find("bad.ASC"), std::string::npos) << c.Name << ": " << r.Message;
        EXPECT_FLOAT_EQ(target[0].AutoScores[0].States[1].Low, 18.0f) << c.Name;
    }
    auto target = DefaultSubjects(2, config);
    EXPECT_FALSE(TCriteriaFile::Load(dir.Path() + "/missing.ASC", target));
}

TEST(CriteriaEditor, StoreChecksChannelsNumbersAndSubjects) {
    TRecordingConfig config;
    auto subjects = DefaultSubjects(3, config);
    TProtocolSettings protocol;
    TCriteriaEditor editor;
    // Subjects are counted from 1 here, and 0 and 4 of 3 are refused below. Editor row 0 is Wake
    // and row 4 is No signal, while the file puts No signal first: Columns[0].High[4] is the
    // file's state 0 High of 15.
    editor.Subject = 2;
    ASSERT_TRUE(editor.ShowSubjectCriteria(subjects));
    EXPECT_EQ(editor.Columns[0].Low[0], "18");
    EXPECT_EQ(editor.Columns[4].Low[1], "0.05");
    EXPECT_EQ(editor.Columns[0].High[4], "15");  // row 4 is No signal
    struct TCase {
        const char* Name;
        void (*Spoil)(TCriteriaEditor&);
    } cases[] = {
        {"channel -1", [](TCriteriaEditor& e) { e.Columns[2].Channel = -1; }},
        {"channel 3 of 2", [](TCriteriaEditor& e) { e.Columns[2].Channel = 2; }},
        {"text", [](TCriteriaEditor& e) { e.Columns[1].High[2] = "abc"; }},
        {"empty", [](TCriteriaEditor& e) { e.Columns[1].Low[0] = ""; }},
        {"weight 101", [](TCriteriaEditor& e) { e.Columns[5].Weight = 101; }},
        {"subject 0", [](TCriteriaEditor& e) { e.All = false, e.Subject = 0; }},
        {"subject 4 of 3", [](TCriteriaEditor& e) { e.All = false, e.Subject = 4; }},
    };
    for (const auto& c : cases) {
        // A copy per case keeps the spoilings apart; the valid "1" shows that a store is all or
        // nothing, since no subject's Wake Low may become 1.
        TCriteriaEditor e = editor;
        e.Columns[0].Low[0] = "1";  // would be stored if the check passed
        c.Spoil(e);
        EXPECT_FALSE(e.StoreCriteria(subjects, protocol, config)) << c.Name;
        for (const auto& s : subjects) EXPECT_FLOAT_EQ(s.AutoScores[0].States[1].Low, 18.0f) << c.Name;
    }
    // The upper bound is inclusive: subject 3 of 3 can be chosen, 4 of 3 cannot.
    EXPECT_FALSE(editor.SelectSubject(4, 3));
    EXPECT_TRUE(editor.SelectSubject(3, 3));
    // One subject only.
    editor.All = false;
    // Leading spaces are accepted; with All false only subject 3 (index 2) takes the value.
    editor.Columns[0].Low[0] = " 12.5";
    ASSERT_TRUE(editor.StoreCriteria(subjects, protocol, config));
    EXPECT_FLOAT_EQ(subjects[2].AutoScores[0].States[1].Low, 12.5f);
    EXPECT_FLOAT_EQ(subjects[1].AutoScores[0].States[1].Low, 18.0f);
}

TEST(CriteriaEditor, SubjectsOfOneChannelTakeTheDefaultsAndTheScorerSkipsTheRest) {
    // Activity scoring (one PZA channel) and EEG alone: the defaults put
    // columns 2 and 6 on channel 2, which these subjects lack.
    for (const std::int32_t type : {ctPZA, ctEEG}) {
        TRecordingConfig config;
        config.SubjectCount = 2;
        auto subjects = BuildSubjects(config);
        for (auto& s : subjects) {
            // One AD channel only, so channel index 1 does not exist for these subjects.
            s.SetADNumber(1);
            s.ADChannels[0] = TADChannelConfig{};
            SetChannelType(s.ADChannels[0], type);
        }
        TProtocolSettings protocol;
        TCriteriaEditor editor;
        const TResult r = editor.SetDefaultCriteria(subjects, protocol, config);
        ASSERT_TRUE(r) << type << ": " << r.Message;
        for (const auto& s : subjects) {
            // The defaults still put column 1 on channel index 1 and are accepted.
            EXPECT_EQ(s.AutoScores[1].ChannelIndex, 1) << type;
            EXPECT_EQ(s.AutoScores[0].ChannelType, type) << type;
            EXPECT_FLOAT_EQ(s.AutoScores[1].States[2].Low, 8.0f) << type;  // the NREMS default
        }
        // "OK" with the editor's channels blank (the subject has no second
        // channel) keeps each subject's channel; a channel chosen that a
        // subject lacks is still refused.
        editor.Columns[1].KeepChannel = editor.Columns[5].KeepChannel = true;
        editor.Columns[0].Low[0] = "19";
        ASSERT_TRUE(editor.StoreCriteria(subjects, protocol, config)) << type;
        EXPECT_FLOAT_EQ(subjects[1].AutoScores[0].States[1].Low, 19.0f);
        EXPECT_EQ(subjects[1].AutoScores[1].ChannelIndex, 1);
        editor.Columns[1].KeepChannel = false;
        EXPECT_FALSE(editor.StoreCriteria(subjects, protocol, config)) << type;
        // A column on the missing channel takes no part in the scoring: its
        // value 0 lies in the "No signal" range 0 to 0.5 but is not counted.
        TOnlineScorer scorer;
        TSubjectScore score;
        // Scoring the subject must leave InRange at 0 for each state of both columns on the
        // missing channel.
        scorer.ScoreOnlineEEG(subjects[0], score, protocol);
        for (int column : {1, 5})
            for (int state = 0; state < kOnlineStateCount; ++state)
                EXPECT_EQ(subjects[0].AutoScores[column].States[state].InRange, 0) << type << " column " << column;
    }
}

TEST(CriteriaEditor, LoadAndOpenFormats) {
    TRecordingConfig config;
    auto subjects = DefaultSubjects(1, config);
    TProtocolSettings protocol;
    TCriteriaEditor editor;
    // With the flag false a Wake Low shows as "  18.0" and a small value as "   0.05"; with it
    // true, "  0.05", one space narrower.
    ASSERT_TRUE(editor.ShowLoadedCriteria(subjects, protocol, false));
    EXPECT_EQ(editor.Columns[0].Low[0], "  18.0");
    EXPECT_EQ(editor.Columns[4].Low[1], "   0.05");
    ASSERT_TRUE(editor.ShowLoadedCriteria(subjects, protocol, true));
    EXPECT_EQ(editor.Columns[4].Low[1], "  0.05");
    EXPECT_EQ(editor.Columns[5].Weight, 100);
    // Parameter 4 is of kind 8, matching the fourth field of the fifth line the reader prints.
    EXPECT_EQ(protocol.ParameterKind[4], 8);
}

}  // namespace
}  // namespace korvalin
