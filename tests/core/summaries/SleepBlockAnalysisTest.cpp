// Episodes, clusters and block measures of the group sleep summary, worked
// by hand from the episode and cluster rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "summaries/SleepBlockAnalysis.h"

namespace korvalin {
namespace {

// "2221" -> bytes; 'A'..'F' stand for codes 10 to 15.
std::vector<std::uint8_t> Epochs(const std::string& states) {
    std::vector<std::uint8_t> v;
    // Digits map through c - '0' and letters from 'A' through c - 'A' + 10, so "2D" gives the
    // bytes 2 and 13.
    for (const char c : states) v.push_back(static_cast<std::uint8_t>(c >= 'A' ? c - 'A' + 10 : c - '0'));
    return v;
}
std::string Repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

using TEpisodes = std::vector<std::pair<int, int>>;
// Flattens the episodes of state s into (Start, End) pairs; the cases below show End is exclusive,
// as "222" gives {0, 3}.
TEpisodes Of(const TSleepBlockAnalysis& a, int s) {
    TEpisodes e;
    for (const TEpisode& x : a.Episodes(s)) e.emplace_back(x.Start, x.End);
    return e;
}

// Cluster intervals by state slot, in epochs: the listed slots for states 1 to 3 link episodes
// whose gaps are at most 18 epochs, as the cluster table shows with gaps of 18 and 19.
constexpr std::array<std::int32_t, kSleepStateSlots> kDefaultClusters{0, 18, 18, 18, 0};

TEST(SleepBlockAnalysis, RunLengthIsThirtySecondsOfEpochs) {
    // Each expected K matches 30 / seconds with integer division: 4 s gives 7, 12 s gives 2 and 20
    // s gives 1.
    const std::pair<std::uint32_t, int> cases[] = {{4, 7}, {5, 6}, {6, 5}, {10, 3}, {12, 2}, {15, 2}, {20, 1}, {30, 1}};
    for (const auto& [seconds, k] : cases) EXPECT_EQ(TSleepBlockAnalysis(seconds, kDefaultClusters).RunLength(), k);
}

TEST(SleepBlockAnalysis, EpisodeTable) {
    struct TCase {
        const char* Name;
        std::uint32_t Seconds;
        std::string States;
        TEpisodes Wake, NREMS, REMS;
    };
    // At 10 s, K is 3, so a state needs three epochs in a row to open an episode. In "2221313222",
    // Wake and REMS never reach three in a row, so the first NREMS episode runs on to 7 and the
    // return to NREMS opens the second.
    const TCase cases[] = {
        {"two NREMS episodes around a Wake episode", 10, "222111222", {{3, 6}}, {{0, 3}, {6, 9}}, {}},
        {"single Wake epochs never form an episode", 10, "222121222", {}, {{0, 9}}, {}},
        {"an interruption of K or more starts a second NREMS episode", 10, "2221313222", {}, {{0, 7}, {7, 10}}, {}},
        {"K = 1: every change opens an episode", 20, "1121", {{0, 2}, {3, 4}}, {{2, 3}}, {}},
        {"K = 1: three states", 30, "1123", {{0, 2}}, {{2, 3}}, {{3, 4}}},
        {"K = 7: six Wake epochs are forgotten", 4, Repeat('2', 7) + Repeat('1', 6) + Repeat('2', 7), {}, {{0, 20}}, {}},
        {"K = 7: seven Wake epochs are an episode", 4, Repeat('2', 7) + Repeat('1', 7) + Repeat('2', 7),
         {{7, 14}}, {{0, 7}, {14, 21}}, {}},
        {"codes 7, 8, 9 count as Wake, NREMS, REMS", 10, "777888999", {{0, 3}}, {{3, 6}}, {{6, 9}}},
        {"code 5 forms an episode that ends the open one", 10, "2225552", {}, {{0, 3}}, {}},
        {"the last episode ends at the block's end", 10, "2221112", {{3, 7}}, {{0, 3}}, {}},
        {"codes 13 to 15 fold like 1 to 3", 10, "DDDEEEFFF", {{0, 3}}, {{3, 6}}, {{6, 9}}},
        {"an all-zero block has no episodes of states 1 to 4", 10, "000000000", {}, {}, {}},
    };
    // Each case gets a fresh analysis so no episodes carry over from the one before.
    for (const TCase& c : cases) {
        TSleepBlockAnalysis a(c.Seconds, kDefaultClusters);
        a.Analyse(Epochs(c.States));
        EXPECT_EQ(Of(a, 1), c.Wake) << c.Name;
        EXPECT_EQ(Of(a, 2), c.NREMS) << c.Name;
        EXPECT_EQ(Of(a, 3), c.REMS) << c.Name;
    }
    // Code 5 has its own episode.
    TSleepBlockAnalysis a(10, kDefaultClusters);
    // The three 5s end the NREMS episode at 3, and the last single 2 is shorter than K, so it
    // stays in the code 5 episode, which runs to 7.
    a.Analyse(Epochs("2225552"));
    EXPECT_EQ(Of(a, 5), (TEpisodes{{3, 7}}));
}

TEST(SleepBlockAnalysis, MeasuresOfSmallBlocks) {
    TSleepBlockAnalysis a(10, kDefaultClusters);
    // 2 2 2 1 2 1 2 2 2: one NREMS episode of 9 epochs; Wake has 2 epochs of
    // time and no episode, so its mean episode duration is not valid.
    const TRBlock b = a.Analyse(Epochs("222121222"));
    // Values and Valid are indexed [measure][state]. Measure 0 is minutes in the state, measure 1
    // the episode count and measure 2 the mean episode length in seconds.
    EXPECT_EQ(b.EpochCount, 9);
    // Only the 7 NREMS epochs count as NREMS time, not the 9 epochs the episode spans: 7 × 10 / 60
    // minutes.
    EXPECT_DOUBLE_EQ(b.Values[0][2], 7 * 10 / 60.0);
    EXPECT_EQ(b.Values[1][2], 1);
    EXPECT_DOUBLE_EQ(b.Values[2][2], 70.0);  // 7 epochs of 10 s in 1 episode
    EXPECT_DOUBLE_EQ(b.Values[0][1], 2 * 10 / 60.0);
    EXPECT_EQ(b.Values[1][1], 0);
    // No Wake episode means a divisor of zero, so the mean is marked invalid even though the Wake
    // time itself is valid.
    EXPECT_EQ(b.Valid[2][1], 0);
    EXPECT_EQ(b.Valid[0][1], 1);
    // State slot 0 gets no measures.
    for (int m = 0; m < kBlockMeasures; ++m) EXPECT_EQ(b.Valid[static_cast<std::size_t>(m)][0], 0);

    const TRBlock zero = a.Analyse(Epochs("000000000"));
    for (int s = 1; s <= 4; ++s)
        for (int m = 0; m < kBlockMeasures; ++m) {
            const auto mi = static_cast<std::size_t>(m), si = static_cast<std::size_t>(s);
            EXPECT_EQ(zero.Values[mi][si], 0) << s << " " << m;
            // Measures 2, 5, 8 and 11 are means over the counts in measures 1, 4, 7 and 10. All
            // those counts are zero here, so only the means are invalid.
            EXPECT_EQ(zero.Valid[mi][si], (m == 2 || m == 5 || m == 8 || m == 11) ? 0 : 1) << s << " " << m;
        }
}

// NREMS episodes of 3 epochs separated by Wake episodes of the given lengths.
std::string NremsWithGaps(const std::vector<int>& gaps) {
    // For example {5, 10} gives "222", five 1s, "222", ten 1s, "222".
    std::string s = "222";
    for (const int g : gaps) s += Repeat('1', g) + "222";
    return s;
}

TEST(SleepBlockAnalysis, ClusterTable) {
    struct TCase {
        const char* Name;
        std::vector<int> Gaps;
        int Clusters, InCluster;
        std::int64_t Epochs;
    };
    // A gap of at most 18 epochs links two episodes, and a cluster needs three or more linked
    // episodes. In the fourth case, the gaps 18, 18, 18 link four episodes, 19 breaks the chain,
    // and 4, 4 link three more: 2 clusters, 7 episodes, 7 × 3 = 21 epochs.
    const TCase cases[] = {
        {"gaps 5, 10, 30: one cluster of three, closed by the gap of 30", {5, 10, 30}, 1, 3, 9},
        {"gaps 5, 30, 5: two linked episodes are no cluster", {5, 30, 5}, 0, 0, 0},
        {"gaps 5, 10 at the block's end: the open cluster counts", {5, 10}, 1, 3, 9},
        {"gaps 18, 18, 18, 19, 4, 4: two clusters", {18, 18, 18, 19, 4, 4}, 2, 7, 21},
        {"gap 19 is beyond the interval", {19, 19}, 0, 0, 0},
        {"one episode", {}, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        TSleepBlockAnalysis a(10, kDefaultClusters);
        const TRBlock b = a.Analyse(Epochs(NremsWithGaps(c.Gaps)));
        EXPECT_EQ(a.Clusters(2).Count, c.Clusters) << c.Name;
        EXPECT_EQ(a.Clusters(2).Episodes, c.InCluster) << c.Name;
        EXPECT_EQ(a.Clusters(2).Epochs, c.Epochs) << c.Name;
        EXPECT_EQ(b.Values[7][2], c.Clusters) << c.Name;
        EXPECT_EQ(b.Values[10][2], c.InCluster) << c.Name;
        // Measure 4, the episodes outside clusters, is the episode count less those inside.
        EXPECT_EQ(b.Values[4][2], b.Values[1][2] - c.InCluster) << c.Name;
        // Measure 6 is the minutes in clusters: epochs × 10 s / 60 s.
        EXPECT_DOUBLE_EQ(b.Values[6][2], static_cast<double>(c.Epochs) / 6.0) << c.Name;
        EXPECT_EQ(b.Values[9][2], b.Values[6][2]) << c.Name;
        EXPECT_EQ(b.Valid[8][2], c.Clusters > 0 ? 1 : 0) << c.Name;
        if (c.Clusters > 0) {
            // Measure 8 is the mean cluster length in seconds: minutes per cluster × 60.
            EXPECT_DOUBLE_EQ(b.Values[8][2], b.Values[6][2] / c.Clusters * 60) << c.Name;
            EXPECT_DOUBLE_EQ(b.Values[11][2], b.Values[9][2] / c.InCluster * 60) << c.Name;
        }
    }
}

TEST(SleepBlockAnalysis, ClusterTimeIsTheStatesOwnEpochs) {
    // NREMS episodes (0,5) with one Wake epoch inside, (8,11), (14,17),
    // linked by gaps of 3: the cluster spans 11 epochs, 10 of them NREMS.
    // Counting spans would give 11 epochs in clusters out of 10 of NREMS.
    TSleepBlockAnalysis a(10, kDefaultClusters);
    // Episode (0,5) holds 4 NREMS epochs and the other two hold 3 each, so the cluster has 4 + 3 +
    // 3 = 10 NREMS epochs.
    const TRBlock b = a.Analyse(Epochs("22212" "111" "222" "111" "222"));
    EXPECT_EQ(Of(a, 2), (TEpisodes{{0, 5}, {8, 11}, {14, 17}}));
    EXPECT_EQ(a.Clusters(2).Epochs, 10);
    EXPECT_DOUBLE_EQ(b.Values[0][2], 10 / 6.0);
    EXPECT_DOUBLE_EQ(b.Values[6][2], 10 / 6.0);
    // Every NREMS epoch lies inside the cluster, so there is no time, no episode and no valid mean
    // outside clusters.
    EXPECT_DOUBLE_EQ(b.Values[3][2], 0.0);
    EXPECT_EQ(b.Values[4][2], 0);
    EXPECT_EQ(b.Valid[5][2], 0);
}

TEST(SleepBlockAnalysis, TimeInStateIsInPlusOutOfClustersOnRandomBlocks) {
    std::uint32_t seed = 12345;
    // A fixed-seed linear congruential generator keeps every trial the same from run to run. The
    // comma operator updates seed and then yields bits 16 to 30.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (const std::uint32_t seconds : {4u, 10u, 20u}) {
        // Intervals that differ by state, so the check covers more than the default table.
        TSleepBlockAnalysis a(seconds, {0, 6, 12, 24, 3});
        for (int trial = 0; trial < 50; ++trial) {
            std::vector<std::uint8_t> epochs;
            while (epochs.size() < 2000) {
                const auto code = static_cast<std::uint8_t>(next() % 10);
                // Runs of 1 to 12 epochs of codes 0 to 9, until at least 2,000 epochs.
                epochs.insert(epochs.end(), 1 + next() % 12, code);
            }
            const TRBlock b = a.Analyse(epochs);
            for (std::size_t s = 1; s <= 4; ++s) {
                EXPECT_GE(b.Values[3][s], 0);
                // The invariant under test: time in the state equals time outside clusters plus
                // time in clusters.
                EXPECT_NEAR(b.Values[0][s], b.Values[3][s] + b.Values[6][s], 1e-9);
                EXPECT_GE(b.Values[4][s], 0);
            }
        }
    }
}

TEST(SleepBlockAnalysis, LongBlocksAndManyEpisodesGrow) {
    // 20,000 epochs with 10,000 two-epoch runs at 20 s (K = 1): beyond any
    // fixed buffer of 16,000 epochs or 1,024 episodes.
    std::string states;
    for (int i = 0; i < 10000; ++i) states += i % 2 ? "11" : "22";
    TSleepBlockAnalysis a(20, kDefaultClusters);
    // At 20 s K is 1, so each two-epoch run is its own episode: 5,000 of Wake and 5,000 of NREMS.
    const TRBlock b = a.Analyse(Epochs(states));
    EXPECT_EQ(b.EpochCount, 20000);
    EXPECT_EQ(b.Values[1][1], 5000);
    EXPECT_EQ(b.Values[1][2], 5000);
    // Every gap is 2 epochs: one cluster of all 5,000 NREMS episodes.
    EXPECT_EQ(b.Values[7][2], 1);
    EXPECT_EQ(b.Values[10][2], 5000);
}

}  // namespace
}  // namespace korvalin
