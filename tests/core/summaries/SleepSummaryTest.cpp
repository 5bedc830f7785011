// The group sleep summary over a fixture group of score files, against the
// values of an independent analysis (tests/fixtures/summaries/
// make_sleep_reference.py: plain Python, numpy and scipy.stats.sem), and its
// handling of short, unreadable and misnamed files and of bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include "summaries/SleepSummary.h"
#include "../common/TempDir.h"

namespace korvalin {
namespace {

// The fixture folder holding the score files and the sleep_reference.txt that the tests compare
// against.
const std::string kFixtures = std::string(KORVALIN_FIXTURES) + "/summaries";

// The settings of the reference run.
TSleepSummaryParameters ReferenceParameters(const std::string& folder = kFixtures) {
    TSleepSummaryParameters p;
    p.AnalysisMinutes = 360;
    p.BlockMinutes = 120;
    // The cluster settings must equal the reference run's, or the cluster measures compared below
    // would differ from the reference values.
    p.ClusterInterval = {0, 18, 18, 18, 0};
    p.Treatments = {"Control", "Treated"};
    // Group 2 holds four files. bad.slp among them is unreadable, so it shows up in Problems and
    // adds no values to the statistics.
    const std::vector<std::vector<std::string>> groups = {{"a1.slp", "a2.slp", "a3.slp"},
                                                          {"b1.slp", "b2.slp", "b3.slp", "bad.slp"}};
    // g is the 0-based group index and k + 1 the subject number. The last three arguments are the
    // delay's day, hour and minute, so each file starts 30 minutes in.
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (std::size_t k = 0; k < groups[g].size(); ++k)
            p.Subjects.push_back(p.MakeRecord(folder, groups[g][k], static_cast<std::int32_t>(g),
                                              static_cast<std::int32_t>(k + 1), 0, 0, 30));
    return p;
}

// The score file layout is a 520-byte zeroed header with the epoch length in seconds as a
// little-endian 32-bit value at offset 472, followed by one state byte per epoch.
void WriteScoreFile(const std::string& path, std::uint32_t seconds, const std::vector<std::uint8_t>& epochs) {
    std::vector<std::uint8_t> bytes(520, 0);
    for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(472 + i)] = static_cast<std::uint8_t>(seconds >> (8 * i));
    bytes.insert(bytes.end(), epochs.begin(), epochs.end());
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the summary reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

TEST(SleepSummary, FixtureGroupMatchesTheIndependentAnalysis) {
    const TSleepSummaryParameters p = ReferenceParameters();
    ASSERT_TRUE(p.Check().Ok) << p.Check().Message;
    const TSummary summary = TSummary::Calculate(p);
    ASSERT_EQ(summary.GroupCount, 2);
    ASSERT_EQ(summary.BlockCount, 3);

    // "V" lines hold group, subject, state, block, measure and a value, or "-" for not valid. "S"
    // lines hold group, state, block, measure, the valid count n, mean, SD and SEM. All indices
    // are 0-based, as used directly here.
    std::ifstream in(kFixtures + "/sleep_reference.txt");
    ASSERT_TRUE(in) << "run make_sleep_reference.py";
    std::string line;
    int values = 0, statistics = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string tag;
        words >> tag;
        if (tag == "V") {
            int g, k, s, b, m;
            std::string v;
            words >> g >> k >> s >> b >> m >> v;
            const auto& subject = summary.Groups[g].States[s].Blocks[b].Subjects[k];
            const std::string where = line;
            if (v == "-") {
                EXPECT_EQ(subject.Valid[m], 0) << where;
            } else {
                EXPECT_EQ(subject.Valid[m], 1) << where;
                EXPECT_FLOAT_EQ(subject.Values[m], std::stof(v)) << where;
            }
            ++values;
        } else if (tag == "S") {
            int g, s, b, m, n;
            std::string mean, sd, sem;
            words >> g >> s >> b >> m >> n >> mean >> sd >> sem;
            const auto& block = summary.Groups[g].States[s].Blocks[b];
            EXPECT_EQ(block.ValidCount[m], n) << line;
            if (n > 0) {
                // The tolerance is relative with an absolute floor. For example, a mean of 100
                // allows a difference of 1e-6 x 101, about 1.01e-4.
                const double tolerance = 1e-6;
                EXPECT_NEAR(block.Mean.Values[m], std::stod(mean), tolerance * (1 + std::fabs(std::stod(mean)))) << line;
                EXPECT_NEAR(block.SD.Values[m], std::stod(sd), tolerance * (1 + std::fabs(std::stod(sd)))) << line;
                EXPECT_NEAR(block.SEM.Values[m], std::stod(sem), tolerance * (1 + std::fabs(std::stod(sem)))) << line;
            } else {
                EXPECT_EQ(block.Mean.Valid[m], 0) << line;
            }
            ++statistics;
        }
    }
    // These counts prove the reference covered every cell. 7 files x 5 states x 3 blocks x 13
    // measures gives 1365 values, and 2 groups x 5 x 3 x 13 gives 390 statistics, with the
    // unreadable file still counted among the values.
    EXPECT_EQ(values, 7 * 5 * 3 * 13);
    EXPECT_EQ(statistics, 2 * 5 * 3 * 13);

    // bad.slp (epoch length 0) is named with its reason and left out.
    ASSERT_EQ(summary.Problems.size(), 1u);
    EXPECT_NE(summary.Problems[0].find("bad.slp"), std::string::npos);
    EXPECT_NE(summary.Problems[0].find("epoch length of 0"), std::string::npos);
}

TEST(SleepSummary, SecondBlockSeriesIsNotValid) {
    const TSummary summary = TSummary::Calculate(ReferenceParameters());
    for (const auto& group : summary.Groups)
        for (const auto& state : group.States) {
            // Blocks2 is built with the same shape as Blocks, one entry per subject, but no value
            // in it is ever valid.
            ASSERT_EQ(state.Blocks2.size(), 3u);
            for (const auto& block : state.Blocks2) {
                EXPECT_EQ(block.Subjects.size(), static_cast<std::size_t>(group.SubjectCount));
                for (const auto& s : block.Subjects)
                    for (const auto v : s.Valid) EXPECT_EQ(v, 0);
                for (const auto n : block.ValidCount) EXPECT_EQ(n, 0);
            }
        }
}

TEST(SleepSummary, ShortFilesCountMissingEpochsAsUnscoredAndEmptyBlocksAsNotValid) {
    test::TTempDir dir;
    // 10-s epochs, 1.5 blocks of 60 min: 540 epochs of NREMS.
    WriteScoreFile(dir.File("short.slp"), 10, std::vector<std::uint8_t>(540, 2));
    TSleepSummaryParameters p;
    p.AnalysisMinutes = 240;
    p.BlockMinutes = 60;
    p.Treatments = {"T"};
    p.Subjects.push_back(p.MakeRecord(dir.Path(), "short.slp", 0, 1, 0, 0, 0));
    const TSummary summary = TSummary::Calculate(p);
    const auto& nrems = summary.Groups[0].States[2].Blocks;
    ASSERT_EQ(nrems.size(), 4u);
    // Measure 0 is minutes in the state (360 x 10 s = 60 min) and measure 12 is the per cent of
    // the block.
    EXPECT_FLOAT_EQ(nrems[0].Subjects[0].Values[0], 60.0f);
    EXPECT_FLOAT_EQ(nrems[0].Subjects[0].Values[12], 100.0f);
    // The second block holds 180 epochs; the other 180 are missing, and
    // count as unscored, never as NREMS.
    EXPECT_FLOAT_EQ(nrems[1].Subjects[0].Values[0], 30.0f);
    // 180 of the 360 epochs give 50 per cent, because the missing half is counted as unscored.
    EXPECT_FLOAT_EQ(nrems[1].Subjects[0].Values[12], 50.0f);
    EXPECT_EQ(nrems[1].Subjects[0].Values[1], 1);
    // Blocks past the end: not valid.
    for (int b = 2; b < 4; ++b)
        for (const auto v : nrems[static_cast<std::size_t>(b)].Subjects[0].Valid) EXPECT_EQ(v, 0);
    EXPECT_TRUE(summary.Problems.empty());

    // A delay past the end of the file: nothing to analyse, and said so.
    p.Subjects[0] = p.MakeRecord(dir.Path(), "short.slp", 0, 1, 1, 0, 0);
    const TSummary late = TSummary::Calculate(p);
    ASSERT_EQ(late.Problems.size(), 1u);
    EXPECT_NE(late.Problems[0].find("short.slp"), std::string::npos);
    EXPECT_EQ(late.Groups[0].States[2].Blocks[0].ValidCount[0], 0);
}

TEST(SleepSummary, UnreadableFilesAreNamedAndLeftOut) {
    test::TTempDir dir;
    // 360 epochs of 10 s in state 1 fill the one 60-min block, giving a Wake mean of 60 min.
    WriteScoreFile(dir.File("good.slp"), 10, std::vector<std::uint8_t>(360, 1));
    WriteScoreFile(dir.File("len7.slp"), 7, std::vector<std::uint8_t>(360, 1));
    // 300 bytes is less than the 520-byte header, so the file holds no epochs.
    std::ofstream(dir.File("header-only.slp")).write(std::string(300, '\0').data(), 300);
    std::filesystem::create_directory(dir.File("folder.slp"));
    TSleepSummaryParameters p;
    p.AnalysisMinutes = 60;
    p.BlockMinutes = 60;
    p.Treatments = {"T"};
    for (const char* name : {"good.slp", "len7.slp", "missing.slp", "header-only.slp", "folder.slp"})
        p.Subjects.push_back(p.MakeRecord(dir.Path(), name, 0, 1, 0, 0, 0));
    const TSummary summary = TSummary::Calculate(p);
    // Problems keep the order of Subjects, which is how each index below finds its file.
    ASSERT_EQ(summary.Problems.size(), 4u);
    EXPECT_NE(summary.Problems[0].find("len7.slp"), std::string::npos);
    EXPECT_NE(summary.Problems[1].find("missing.slp: it does not exist"), std::string::npos);
    EXPECT_NE(summary.Problems[2].find("header-only.slp holds no epochs"), std::string::npos);
    EXPECT_NE(summary.Problems[3].find("folder.slp: it is a folder"), std::string::npos);
    const auto& wake = summary.Groups[0].States[1].Blocks[0];
    EXPECT_EQ(wake.ValidCount[0], 1);
    EXPECT_FLOAT_EQ(wake.Mean.Values[0], 60.0f);
    // With n = 1 the statistics are set to 0 rather than divided by n - 1 = 0.
    EXPECT_EQ(wake.SD.Values[0], 0.0f);  // one valid subject: SD and SEM 0
    EXPECT_EQ(wake.SEM.Values[0], 0.0f);
}

TEST(SleepSummary, FilesAreFoundWhateverTheCaseOfTheirName) {
    TSubjectRecord r;
    r.Path = kFixtures + "/b3.slp";  // B3.SLP on disk
    // The path is matched without regard to case, and the name as it is on disk is returned.
    EXPECT_EQ(TSummary::ResolvePath(r), kFixtures + "/B3.SLP");
    r.Path = kFixtures + "/a1.slp";
    EXPECT_EQ(TSummary::ResolvePath(r), kFixtures + "/a1.slp");
    // Dots inside a folder or file name are kept.
    test::TTempDir dir;
    std::filesystem::create_directory(dir.File("run.2.d"));
    WriteScoreFile(dir.File("run.2.d/Rat.1.SLP"), 10, {1, 1, 1});
    // Only the case differs from the file on disk. Dots in the folder and in the name must not be
    // taken as the start of the extension.
    r.Path = dir.File("run.2.d/rat.1.slp");
    EXPECT_EQ(TSummary::ResolvePath(r), dir.File("run.2.d/Rat.1.SLP"));
}

TEST(SleepSummary, StatisticsInDoublePrecisionNeverGoBelowZero) {
    TSummary s;
    s.Groups.resize(1);
    s.Groups[0].States.resize(1);
    s.Groups[0].States[0].Blocks.resize(1);
    // Statistics are calculated straight from hand-built subjects, with no score file read.
    auto& block = s.Groups[0].States[0].Blocks[0];
    // Large equal values: Σx² − (Σx)²/n in single precision is far from 0.
    // 4097.1 and friends: numpy.std([4097.1, 4097.1, 4097.1] as float32, ddof=1) = 0.
    const float values[] = {4097.1f, 4097.1f, 4097.1f, 4097.1f};
    for (const float v : values) {
        TSummary::TSubject subject;
        subject.Values.fill(v);
        subject.Valid.fill(1);
        block.Subjects.push_back(subject);
    }
    // Making one subject invalid for measure 5 alone shows that counts are kept per measure: 4 for
    // measure 0, 3 for measure 5.
    block.Subjects[3].Valid[5] = 0;
    s.CalculateStatistics();
    EXPECT_EQ(block.ValidCount[0], 4);
    EXPECT_EQ(block.ValidCount[5], 3);
    EXPECT_FLOAT_EQ(block.Mean.Values[0], 4097.1f);
    EXPECT_EQ(block.SD.Values[0], 0.0f);
    EXPECT_EQ(block.SEM.Values[0], 0.0f);
    // 1, 2, 3, 4 (hand-worked): mean 2.5, SD sqrt(5/3) = 1.2909944, SEM 0.6454972.
    for (int k = 0; k < 4; ++k) block.Subjects[static_cast<std::size_t>(k)].Values[1] = static_cast<float>(k + 1);
    s.CalculateStatistics();
    EXPECT_FLOAT_EQ(block.Mean.Values[1], 2.5f);
    EXPECT_FLOAT_EQ(block.SD.Values[1], 1.2909944f);
    EXPECT_FLOAT_EQ(block.SEM.Values[1], 0.6454972f);
}

TEST(SleepSummary, CheckRefusesWhatCannotBeSummarised) {
    struct TCase {
        const char* Name;
        std::function<void(TSleepSummaryParameters&)> Change;
        // Only a fragment is matched, so the wording around it may change.
        const char* Message;  // a part of it
    };
    const TCase cases[] = {
        {"analysis length 0", [](auto& p) { p.AnalysisMinutes = 0; }, "Analysis length should be greater than 0 minutes"},
        {"both 0", [](auto& p) { p.AnalysisMinutes = 0, p.BlockMinutes = 0; }, "Analysis length should be greater"},
        {"block length 0", [](auto& p) { p.BlockMinutes = 0; }, "Block length should be greater than 0 minutes"},
        {"block longer than the analysis", [](auto& p) { p.BlockMinutes = 400; }, "no block would be analysed"},
        {"no treatment", [](auto& p) { p.Treatments.clear(); }, "between 1 and 8"},
        {"nine treatments", [](auto& p) { p.Treatments.assign(9, "x"); }, "between 1 and 8"},
        {"group index 0", [](auto& p) { p.Subjects[1].GroupIndex = -1; }, "File 2 (a2.slp) has the treatment index 0"},
        {"group index 3 of 2", [](auto& p) { p.Subjects[6].GroupIndex = 2; }, "must be between 1 and 2"},
        {"negative delay", [](auto& p) { p.Subjects[0].DelayMinute = -5; }, "File 1 (a1.slp) has a negative delay"},
        {"negative cluster interval", [](auto& p) { p.ClusterInterval[2] = -1; }, "cannot be negative"},
        {"no file", [](auto& p) { p.Subjects.clear(); }, "No score file"},
        {"too many blocks", [](auto& p) { p.AnalysisMinutes = 43200, p.BlockMinutes = 1; }, "at most 100000"},
    };
    // Each case starts from the valid reference settings and breaks one thing, so the message must
    // name that fault. Indices show 1-based: GroupIndex -1 reads as 0 and GroupIndex 2 as 3.
    for (const TCase& c : cases) {
        TSleepSummaryParameters p = ReferenceParameters();
        c.Change(p);
        const TResult r = p.Check();
        EXPECT_FALSE(r.Ok) << c.Name;
        EXPECT_NE(r.Message.find(c.Message), std::string::npos) << c.Name << ": " << r.Message;
    }
    EXPECT_TRUE(ReferenceParameters().Check().Ok);
}

TEST(SleepSummary, RecordTakesTheDelayAndLengths) {
    TSleepSummaryParameters p;
    p.AnalysisMinutes = 1440 + 90;
    p.BlockMinutes = 420;
    p.Treatments = {"A", "B"};
    const TSubjectRecord r = p.MakeRecord("/data/run.1", "rat.7.slp", 1, 12, 1, 2, 30);
    EXPECT_EQ(r.Path, "/data/run.1/rat.7.slp");
    EXPECT_EQ(r.Treatment, "B");
    // Delay day 1, hour 2, minute 30 gives 1440 + 120 + 30 = 1590 minutes.
    EXPECT_EQ(r.DelayMinutes, 1440 + 120 + 30);
    EXPECT_EQ(r.BlockCount, 3);  // 1530 / 420: the remainder is not analysed
    EXPECT_EQ(r.EndDay, 2);
    // The end hour and minute are not carried into days or hours, as 27 and 60 show.
    EXPECT_EQ(r.EndHour, 2 + 25);
    EXPECT_EQ(r.EndMinute, 30 + 30);
    EXPECT_EQ(r.Subject, 12);
}

}  // namespace
}  // namespace korvalin
