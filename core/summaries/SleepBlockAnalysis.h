// One block of one subject in the group sleep summary: the episodes of every
// state, the clusters of the Wake, NREMS, REMS and Undefined episodes, and
// the twelve block measures of each state.
//
// An episode of a state begins where a run of K epochs of that state begins
// (K = 30 s / epoch length) and either another state's episode is open or an
// interruption of K or more epochs came before; it ends where the next
// episode begins, or at the block's end. A cluster is three or more episodes
// of a state linked by gaps of at most the state's cluster interval. A
// cluster's time is the state's own epochs inside its episodes, so that the
// time in the state is the time in clusters plus the time out of clusters.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace korvalin {

// State slots of the summary: codes 0 (unscored) to 4 (undefined).
inline constexpr int kSleepStateSlots = 5;
// Measures of a state per block: 12 from the block, the 13th (per cent of
// the block) added by the summary.
inline constexpr int kBlockMeasures = 12;
inline constexpr int kSleepMeasures = 13;

// The results of one block of one subject: Values[m][s] is measure m of
// state slot s; Valid[m][s] is 1 when that value is defined.
struct TRBlock {
    std::array<std::array<double, kSleepStateSlots>, kBlockMeasures> Values{};
    std::array<std::array<std::int32_t, kSleepStateSlots>, kBlockMeasures> Valid{};
    std::int32_t EpochCount = 0;
};

struct TEpisode {
    std::int32_t Start = 0;  // first epoch
    std::int32_t End = 0;    // epoch after the last
};

class TSleepBlockAnalysis {
public:
    // Folded states 0 to 5 (codes mod 6).
    static constexpr int kFoldedStates = 6;

    // `recordSeconds` is the epoch length (one of 4, 5, 6, 10, 12, 15, 20,
    // 30 s); clusterInterval[s] the cluster interval of state s in epochs
    // (slot 0 unused).
    TSleepBlockAnalysis(std::uint32_t recordSeconds, const std::array<std::int32_t, kSleepStateSlots>& clusterInterval);

    // Analyses a block of epoch bytes (the low four bits are the state).
    TRBlock Analyse(std::span<const std::uint8_t> epochs);

    // The run length K in epochs.
    std::int32_t RunLength() const { return K; }

    // Of the last block analysed: the episodes of folded state s (0 to 5)
    // and the cluster figures of state s (1 to 4).
    const std::vector<TEpisode>& Episodes(int s) const { return EpisodeTable[static_cast<std::size_t>(s)]; }
    struct TClusters {
        std::int32_t Count = 0;       // clusters
        std::int32_t Episodes = 0;    // episodes inside clusters
        std::int64_t Epochs = 0;      // the state's own epochs inside them
    };
    const TClusters& Clusters(int s) const { return ClusterTable[static_cast<std::size_t>(s)]; }

private:
    void FindEpisodes(std::span<const std::uint8_t> folded);
    void FindClusters(int s, std::span<const std::uint8_t> folded);

    std::uint32_t RecordSeconds;
    std::int32_t K;
    std::array<std::int32_t, kSleepStateSlots> ClusterInterval;
    std::array<std::vector<TEpisode>, kFoldedStates> EpisodeTable;
    std::array<TClusters, kSleepStateSlots> ClusterTable{};
    std::vector<std::uint8_t> Folded;  // reused for every block
};

}  // namespace korvalin
