/*
 * Tests of TFFTSummary.Run, which reads each row's spectrum and score files and averages band
 * powers per state and time block, then sums each group into mean, SD, SEM and count. Subject
 * blocks are checked against reference values from numpy in fft.txt. Problems found while reading
 * go through the prompt, or into Notices, and the affected subject is left out of the statistics.
 * The later tests lay the results out as grids and text with the FFTSummaryTables functions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

#include "../common/ScriptedPrompt.h"
#include "../common/TempDir.h"
#include "SummaryFixtures.h"
#include "summaries/FFTSummary.h"
#include "summaries/FFTSummaryTables.h"

namespace korvalin::test {
namespace {

// Three bands by bin limits; PowerMode 1, 2 and 3 are the cases named abs, rel and norm in
// fft.txt. HighBin and TotalEndBin are set together.
TFFTParameter Parameter(std::int32_t minutes, std::int32_t block, std::int32_t mode, std::int32_t highBin = 101) {
    TFFTParameter p;
    p.TotalMinutes = minutes;
    p.BlockMinutes = block;
    p.PowerMode = mode;
    p.HighBin = p.TotalEndBin = highBin;
    p.Bands = {TFFTBand::FromLimits(2, 9), TFFTBand::FromLimits(10, 17), TFFTBand::FromLimits(18, 40)};
    return p;
}

// Both files share the fixture base name. Group is a 0-based index into the treatments passed to
// Run.
TFFTFileRow Row(const std::string& base, std::int32_t group, std::int32_t id, std::int32_t channel = 0,
                bool baseline = false, std::int32_t delayMinutes = 0) {
    TFFTFileRow r;
    r.SpectrumPath = SummaryFixture(base + ".PDD");
    r.ScorePath = SummaryFixture(base + ".slp");
    r.Group = group;
    r.SubjectID = id;
    r.Channel = channel;
    r.Baseline = baseline;
    r.DelayMinutes = delayMinutes;
    return r;
}

// Compares one subject with the numpy case of fft.txt.
void ExpectCase(const TFFTSubject& s, const std::string& name) {
    int lines = 0;
    for (const auto& w : ReferenceLines(SummaryFixture("fft.txt"))) {
        if (w[0] != name) continue;
        const int st = std::stoi(w[1]);
        const auto b = std::stoul(w[2]);
        ASSERT_LT(b, s.States[st].Blocks.size()) << name;
        const TFFTBlock& block = s.States[st].Blocks[b];
        EXPECT_EQ(block.Valid, std::stoi(w[3])) << name << " state " << st << " block " << b;
        for (std::size_t i = 0; i < 3; ++i) {
            const double want = std::stod(w[4 + i]);
            EXPECT_NEAR(block.Powers[i], want, 1e-5 * std::max(1.0, std::fabs(want))) << name << " " << st << " " << b << " " << i;
        }
        ++lines;
    }
    EXPECT_GT(lines, 0) << name;
}

TEST(FFTSummary, BandPowersAgainstNumpy) {
    // Blocks are the total over the block length rounded up: 5 minutes in 2-minute blocks make 3,
    // and 10 minutes make 5.
    struct Case { std::string name; TFFTParameter p; TFFTFileRow row; std::int32_t blocks; } cases[] = {
        {"abs_ch1", Parameter(5, 2, 1), Row("two", 0, 1), 3},
        {"rel_ch1", Parameter(5, 2, 2), Row("two", 0, 1), 3},
        // The second channel with spectra, after an EMG channel and before a digital output.
        {"abs_ch3_delay", Parameter(5, 2, 1), Row("two", 0, 1, 2, false, 1), 3},
        // 10 minutes of a 400-s file: block 4 has no data.
        {"abs_ch1_end", Parameter(10, 2, 1), Row("two", 0, 1), 5},
        {"abs_ch1_high41", Parameter(5, 2, 2, 41), Row("two", 0, 1), 3},
    };
    for (const auto& c : cases) {
        TFFTSummary summary;
        TScriptedPrompt prompt;
        ASSERT_TRUE(summary.Run(c.p, {{"A", "", false}}, {c.row}, &prompt)) << c.name;
        // The streamed message is built only on failure, so Asked[0] is read only when the prompt
        // was used.
        EXPECT_TRUE(prompt.Asked.empty()) << c.name << ": " << prompt.Asked[0].Text;
        EXPECT_EQ(summary.BlockCount, c.blocks);
        const TFFTSubject& s = summary.Groups[0].Subjects[0];
        EXPECT_TRUE(s.Read);
        ExpectCase(s, c.name);
        // One subject: the group mean is the subject, SD and SEM 0; no data is no statistic.
        for (int st = 1; st <= 3; ++st)
            for (std::int32_t b = 0; b < c.blocks; ++b) {
                const auto& stats = summary.Groups[0].Stats;
                if (s.States[st].Blocks[b].Valid) {
                    // States 1 to 3 are Wake, NREMS and REMS; state 0 is not looked at.
                    EXPECT_FLOAT_EQ(stats.Mean[st][b][1], s.States[st].Blocks[b].Powers[1]);
                    EXPECT_EQ(stats.SD[st][b][1], 0.0f);
                    EXPECT_EQ(stats.Count[st][b], 1);
                } else {
                    EXPECT_TRUE(std::isnan(stats.Mean[st][b][1])) << c.name << st << b;
                    EXPECT_EQ(stats.Count[st][b], 0);
                }
            }
    }
}

TEST(FFTSummary, EndOfDataIsReported) {
    TFFTSummary summary;
    ASSERT_TRUE(summary.Run(Parameter(10, 2, 1), {{"A", "", false}}, {Row("two", 0, 1)}, nullptr));
    ASSERT_EQ(summary.Notices.size(), 1u);
    // 400 s of data are 6 min 40 s, reported in whole minutes. The 40 epochs read cover those 400
    // s.
    EXPECT_NE(summary.Notices[0].find("end after 0 h 6 min"), std::string::npos) << summary.Notices[0];
    EXPECT_EQ(summary.Groups[0].Subjects[0].EpochsRead, 40);
}

TEST(FFTSummary, NormalisationToTheBaselineSubject) {
    TFFTSummary summary;
    TScriptedPrompt prompt;
    // Mode 3 scales each subject by the baseline subject of the same ID; the true third field
    // marks the Base treatment as the baseline.
    ASSERT_TRUE(summary.Run(Parameter(5, 2, 3), {{"Base", "", true}, {"Drug", "", false}},
                            {Row("base", 0, 1, 0, true), Row("two", 1, 1)}, &prompt));
    ExpectCase(summary.Groups[0].Subjects[0], "norm_base");
    ExpectCase(summary.Groups[1].Subjects[0], "norm_treated");
    // The baseline's valid blocks average 100 %.
    const auto& base = summary.Groups[0].Subjects[0].States[2].Blocks;
    // Normalisation is over the baseline's own valid blocks, so their mean in NREMS band 0 comes
    // out at 100.
    EXPECT_NEAR((base[0].Powers[0] + base[1].Powers[0] + base[2].Powers[0]) / 3, 100.0, 1e-4);
}

TEST(FFTSummary, SubjectWithoutBaselineIsReportedAndLeftOut) {
    TFFTSummary summary;
    TScriptedPrompt prompt;
    ASSERT_TRUE(summary.Run(Parameter(5, 2, 3), {{"Base", "", true}, {"Drug", "", false}},
                            {Row("base", 0, 1, 0, true), Row("two", 1, 1), Row("two", 1, 2)}, &prompt));
    ASSERT_EQ(prompt.Asked.size(), 1u);
    EXPECT_EQ(prompt.Asked[0].Title, "Message");
    EXPECT_NE(prompt.Asked[0].Text.find("Subject ID 2"), std::string::npos);
    const TFFTGroup& drug = summary.Groups[1];
    EXPECT_TRUE(drug.Subjects[1].Excluded);
    // n counts the one subject with a partner: its mean is that subject.
    EXPECT_EQ(drug.Stats.Count[1][0], 1);
    EXPECT_FLOAT_EQ(drug.Stats.Mean[1][0][0], drug.Subjects[0].States[1].Blocks[0].Powers[0]);
}

TEST(FFTSummary, StatisticsLeaveInvalidBlocksOut) {
    // base.slp has no REMS: REMS statistics of the group are over two.PDD alone.
    TFFTSummary summary;
    ASSERT_TRUE(summary.Run(Parameter(5, 2, 1), {{"A", "", false}}, {Row("two", 0, 1), Row("base", 0, 2)}, nullptr));
    const TFFTGroup& g = summary.Groups[0];
    EXPECT_EQ(g.Stats.Count[3][0], 1);
    EXPECT_FLOAT_EQ(g.Stats.Mean[3][0][2], g.Subjects[0].States[3].Blocks[0].Powers[2]);
    EXPECT_EQ(g.Stats.Count[1][0], 2);
    const double a = g.Subjects[0].States[1].Blocks[0].Powers[2], b = g.Subjects[1].States[1].Blocks[0].Powers[2];
    EXPECT_NEAR(g.Stats.Mean[1][0][2], (a + b) / 2, 1e-4);
    // SD divides by n − 1 and SEM is SD / √n. With a = 1 and b = 3: mean 2, SD √2 = 2 / √2, SEM √2
    // / √2 = 1 = |a − b| / 2.
    EXPECT_NEAR(g.Stats.SD[1][0][2], std::fabs(a - b) / std::sqrt(2.0), 1e-4);
    EXPECT_NEAR(g.Stats.SEM[1][0][2], std::fabs(a - b) / 2, 1e-4);
}

TEST(FFTSummary, MeanAndSDTwoPass) {
    // A first pass takes the mean and a second sums squared deviations. For {1, 2, 4}: mean 7/3,
    // squares 16/9 + 1/9 + 25/9 = 42/9, divided by 2 gives 21/9, whose root is 1.5275.
    struct Case { std::vector<double> v; double mean, sd; } cases[] = {
        {{1, 2, 4}, 7.0 / 3, 1.5275252316519468},            // numpy.std(ddof=1)
        {{1e6 + 1, 1e6 + 2, 1e6 + 3}, 1e6 + 2, 1.0},        // one-pass float sums lose this
        {{5}, 5, 0},
    };
    for (const auto& c : cases) {
        double mean = 0, sd = 0;
        FFTMeanAndSD(c.v, mean, sd);
        EXPECT_NEAR(mean, c.mean, 1e-9);
        EXPECT_NEAR(sd, c.sd, 1e-9);
    }
    double mean = 0, sd = 0;
    // No values give a NaN mean rather than a division by zero.
    FFTMeanAndSD({}, mean, sd);
    EXPECT_TRUE(std::isnan(mean));
}

TEST(FFTSummary, NoiseLimitZeroRejectsEveryEpoch) {
    TFFTParameter p = Parameter(5, 2, 1);
    // A first noise limit of 0 rejects every epoch, so no block of any state has a valid epoch.
    p.SetNoiseLimits(0, 100, 100000, 100);
    TFFTSummary summary;
    ASSERT_TRUE(summary.Run(p, {{"A", "", false}}, {Row("two", 0, 1)}, nullptr));
    for (int st = 1; st <= 3; ++st)
        for (const auto& b : summary.Groups[0].Subjects[0].States[st].Blocks) EXPECT_EQ(b.Valid, 0);
}

TEST(FFTSummary, BlockCounts) {
    // 1440 / 100 = 14.4 rounds up to 15; a 1440-minute block over 60 minutes is still one block.
    struct Case { std::int32_t minutes, block, blocks; } cases[] = {{24 * 60, 100, 15}, {24 * 60, 120, 12}, {60, 1440, 1}, {25, 10, 3}};
    for (const auto& c : cases) EXPECT_EQ(Parameter(c.minutes, c.block, 1).BlockCount(), c.blocks);
}

// A good run comes first so the refused runs can be seen to leave its results untouched. They
// cover zero lengths, no bands, a reversed band, a band past the bins, a bin limit of 1, power
// mode 4, and totals that are too long or have too many blocks.
TEST(FFTSummary, RefusesBadSettingsAndRowsBeforeReading) {
    TFFTSummary summary;
    ASSERT_TRUE(summary.Run(Parameter(5, 2, 1), {{"A", "", false}}, {Row("two", 0, 1)}, nullptr));
    auto bad = [](auto change) { TFFTParameter p = Parameter(5, 2, 1); change(p); return p; };
    const TFFTParameter params[] = {
        bad([](TFFTParameter& p) { p.BlockMinutes = 0; }), bad([](TFFTParameter& p) { p.TotalMinutes = 0; }),
        bad([](TFFTParameter& p) { p.Bands.clear(); }), bad([](TFFTParameter& p) { p.Bands[0] = {5, 3}; }),
        bad([](TFFTParameter& p) { p.Bands[0] = {0, 1025}; }), bad([](TFFTParameter& p) { p.HighBin = p.TotalEndBin = 1; }),
        bad([](TFFTParameter& p) { p.PowerMode = 4; }),
        bad([](TFFTParameter& p) { p.TotalMinutes = 8785 * 60; }),
        bad([](TFFTParameter& p) { p.TotalMinutes = 8000 * 60, p.BlockMinutes = 1; })};
    for (const auto& p : params) EXPECT_FALSE(summary.Run(p, {{"A", "", false}}, {Row("two", 0, 1)}, nullptr));
    // Group 1 has no treatment here because only one is given; a group or channel of −1 and an
    // empty row list are refused too.
    const std::vector<TFFTFileRow> rows[] = {{Row("two", 1, 1)}, {Row("two", -1, 1)}, {Row("two", 0, 1, -1)}, {}};
    for (const auto& r : rows) EXPECT_FALSE(summary.Run(Parameter(5, 2, 1), {{"A", "", false}}, r, nullptr));
    EXPECT_FALSE(summary.Run(Parameter(5, 2, 1), std::vector<TFFTTreatment>(9), {Row("two", 0, 1)}, nullptr));
    // The results of the last good run stand.
    EXPECT_EQ(summary.BlockCount, 3);
    EXPECT_TRUE(summary.Groups[0].Subjects[0].Read);
}

TEST(FFTSummary, FilesItCannotReadAreReportedAndLeftOut) {
    TTempDir dir;
    std::filesystem::copy_file(SummaryFixture("rat1.FFT"), dir.File("rat1.FFT"));
    std::filesystem::copy_file(SummaryFixture("rat1.SCR"), dir.File("rat1.SCR"));
    TFFTFileRow fft = Row("two", 0, 1);
    fft.SpectrumPath = dir.File("rat1.FFT");
    TFFTFileRow scr = Row("two", 0, 2);
    scr.ScorePath = dir.File("rat1.SCR");
    TFFTFileRow missing = Row("two", 0, 3);
    missing.SpectrumPath = dir.File("none.PDD");
    // A spectrum longer than the summary reads (FFT size 2048, 1025 values).
    auto wide = ReadBytes(SummaryFixture("two.PDD"));
    const std::size_t ad0 = 1224 + 1496;
    const std::int32_t high = 1025, size = 2048;
    std::memcpy(&wide[ad0 + 180], &high, 4);
    std::memcpy(&wide[ad0 + 184], &size, 4);
    WriteBytes(dir.File("wide.PDD"), wide);
    std::filesystem::copy_file(SummaryFixture("two.slp"), dir.File("wide.slp"));
    TFFTFileRow tooWide = Row("two", 0, 5);
    tooWide.SpectrumPath = dir.File("wide.PDD");
    tooWide.ScorePath = dir.File("wide.slp");
    struct Case { TFFTFileRow row; const char* text; } cases[] = {
        {tooWide, "Can't open FFT file."},
        {fft, "Can't open FFT file."}, {scr, "Can't open score file."}, {missing, "Can't open FFT file."},
        {Row("two", 0, 4, 1), "Can't open FFT file."},  // the EMG channel has no spectra
    };
    for (const auto& c : cases) {
        TFFTSummary summary;
        TScriptedPrompt prompt;
        // A readable subject 9 comes first, so the failing row is always Subjects[1]. Each case
        // gives exactly one prompt, whose text starts with the case's message.
        ASSERT_TRUE(summary.Run(Parameter(5, 2, 1), {{"A", "", false}}, {Row("two", 0, 9), c.row}, &prompt));
        ASSERT_EQ(prompt.Asked.size(), 1u);
        EXPECT_EQ(prompt.Asked[0].Text.rfind(c.text, 0), 0u) << prompt.Asked[0].Text;
        EXPECT_FALSE(summary.Groups[0].Subjects[1].Read);
        EXPECT_EQ(summary.Groups[0].Stats.Count[1][0], 1);  // only the readable subject counts
    }
}

TEST(FFTSummaryTables, LayoutsAndSavedText) {
    TFFTSummary summary;
    // Two groups of one subject each, three states and three blocks make 18 result rows under one
    // heading row.
    ASSERT_TRUE(summary.Run(Parameter(5, 2, 1), {{"Saline", "", false}, {"Drug", "", false}},
                            {Row("two", 0, 1), Row("base", 1, 1)}, nullptr));
    // In these labels bin b stands for (b − 1) / 2 Hz: bins 2 to 9 are 0.5 to 4 Hz and 74 to 81
    // are 36.5 to 40 Hz.
    EXPECT_EQ(FFTBandLabel(TFFTBand::FromLimits(2, 9)), "0.5-4Hz");
    EXPECT_EQ(FFTBandLabel(TFFTBand::FromLimits(74, 81)), "36.5-40Hz");
    const TTextGrid results = FFTResultsTable(summary, false);
    EXPECT_EQ(results.At(0, 4), "0.5-4Hz");
    // Each band takes two columns, mean then SEM, so the third band (bins 18 to 40, 8.5 to 19.5
    // Hz) is at column 8.
    EXPECT_EQ(results.At(0, 8), "8.5-19.5Hz");
    EXPECT_EQ(results.LastUsedRow() + 1, 1 + 3 * 2 * 3);
    EXPECT_EQ(results.At(1, 1), "Wake");
    EXPECT_EQ(results.At(4, 2), "2");
    // REMS of the Drug group (base.slp has none): no mean, no SEM.
    EXPECT_EQ(results.At(16, 1), "REMS");
    EXPECT_EQ(results.At(16, 4), "");
    const auto lines = Lines(FFTSavedText(results));
    // The saved text starts at the State column.
    EXPECT_EQ(lines[0], "State,Group,Block,0.5-4Hz,,4.5-8Hz,,8.5-19.5Hz,,");
    const TTextGrid rotated = FFTResultsTable(summary, true);
    EXPECT_EQ(rotated.At(0, 3), "Band");
    EXPECT_EQ(rotated.At(0, 8), "Block 3");
    EXPECT_EQ(rotated.At(1, 3), "0.5-4Hz");
    const TTextGrid stat = FFTStatSheet(summary);
    EXPECT_EQ(stat.At(0, 5), "Treatmnet");
    EXPECT_EQ(stat.At(1, 3), "two.PDD");
    EXPECT_EQ(stat.At(1, 9), "1--0");  // 2-min blocks in whole hours
    EXPECT_EQ(stat.LastUsedRow() + 1, 1 + 3 * 2 * 3);
    const char* value = stat.At(1, 10).c_str();
    EXPECT_EQ(std::string(value).size(), 7u);
}

// The epochs each treatment's means rest on, summed over its subjects by
// hand: kept of read, and the share rounded to whole per cent.
TEST(FFTSummaryTables, KeptEpochLinesSumTheSubjects) {
    TFFTSummary summary;
    summary.Groups.resize(2);
    summary.Groups[0].Treatment = "Saline";
    summary.Groups[0].Subjects.resize(2);
    // Wake 90 + 30 kept of 100 + 40; NREMS 10 + 5 of 60 + 40 (15%); REMS 1 + 0 of 3 + 3 (17%).
    summary.Groups[0].Subjects[0].Accepted = {0, 90, 10, 1};
    summary.Groups[0].Subjects[0].Rejected = {0, 10, 50, 2};
    summary.Groups[0].Subjects[1].Accepted = {0, 30, 5, 0};
    summary.Groups[0].Subjects[1].Rejected = {0, 10, 35, 3};
    // A group with no name is labelled by Index + 1. With no epochs read, no share is printed.
    summary.Groups[1].Index = 1;  // no name, no subject read
    summary.Groups[1].Subjects.resize(1);
    const auto lines = FFTKeptEpochLines(summary);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Saline: Wake 120 of 140 (86%), NREMS 15 of 100 (15%), REMS 1 of 6 (17%)");
    EXPECT_EQ(lines[1], "Group 2: Wake 0 of 0, NREMS 0 of 0, REMS 0 of 0");
}

}  // namespace
}  // namespace korvalin::test
