/*
 * Summarises one block of scored epochs for each sleep state. Analyse folds every epoch to a state
 * from 0 to 5, FindEpisodes splits the folded sequence into episodes, and FindClusters groups each
 * state's episodes that are separated by short gaps. The episode and cluster tables are members
 * that Analyse fills in that order and then reads into the block's value table, so FindClusters
 * relies on FindEpisodes having run on the same sequence. K, the number of epochs in 30 s, is the
 * shortest run that opens an episode.
 */
#include "summaries/SleepBlockAnalysis.h"

#include <algorithm>

namespace korvalin {

// A zero epoch length is taken as 1 s, so K and the minutes per epoch stay defined. K truncates:
// 10 s gives 3, 4 s gives 7, and anything above 30 s gives 0.
TSleepBlockAnalysis::TSleepBlockAnalysis(std::uint32_t recordSeconds,
                                         const std::array<std::int32_t, kSleepStateSlots>& clusterInterval)
    : RecordSeconds(recordSeconds == 0 ? 1 : recordSeconds),
      K(static_cast<std::int32_t>(30u / (recordSeconds == 0 ? 1 : recordSeconds))),
      ClusterInterval(clusterInterval) {}

void TSleepBlockAnalysis::FindEpisodes(std::span<const std::uint8_t> x) {
    for (auto& episodes : EpisodeTable) episodes.clear();
    // An epoch length above 30 s would make K 0: no episode ever begins.
    if (K <= 0) return;
    int current = 0;           // state of the open episode; 0: none open
    int previous = 0;          // state of the epoch before
    std::int32_t run = 0;      // epochs of `previous` in a row
    std::int32_t interruption = 0;
    const auto n = static_cast<std::int32_t>(x.size());
    for (std::int32_t i = 0; i < n; ++i) {
        const int t = x[static_cast<std::size_t>(i)];
        // interruption counts the epochs off the open episode's state. Returning to that state
        // before K such epochs wipes the count; after K or more, it keeps counting.
        if (t != current) ++interruption;
        else if (interruption < K) interruption = 0;  // a short interruption is forgotten
        run = t == previous ? run + 1 : 1;
        previous = t;
        // A run of K epochs opens an episode of its state when that state differs from the open
        // one, or is the same but returned after a long interruption. Example with K = 3: 1 1 1 2
        // 2 2 1 opens state 1 at 0 and state 2 at 3, while 1 1 1 2 1 1 1 opens only the first.
        if (run == K && (t != current || interruption >= K)) {
            const std::int32_t start = i - K + 1;
            // The previous episode ends where the new one starts. The new one's End is n until a
            // later episode ends it.
            if (current != 0) EpisodeTable[static_cast<std::size_t>(current)].back().End = start;
            EpisodeTable[static_cast<std::size_t>(t)].push_back({start, n});
            current = t;
            interruption = 0;
        }
    }
    // The open episode (its End is already the block's end) stays as it is;
    // an open episode of state 0 was ended by every later episode.
}

void TSleepBlockAnalysis::FindClusters(int s, std::span<const std::uint8_t> x) {
    TClusters& result = ClusterTable[static_cast<std::size_t>(s)];
    result = {};
    const std::vector<TEpisode>& episodes = EpisodeTable[static_cast<std::size_t>(s)];
    // This counts only the epochs of s inside an episode, not the episode's length, which may
    // include short interruptions.
    auto ownEpochs = [&](const TEpisode& e) {
        return static_cast<std::int64_t>(std::count(x.begin() + e.Start, x.begin() + e.End, static_cast<std::uint8_t>(s)));
    };
    std::int32_t chain = 0;
    std::int64_t epochs = 0;
    bool open = false;
    auto close = [&] {
        if (open) {
            result.Epochs += epochs;
            result.Count += 1;
            result.Episodes += chain + 1;
        }
        chain = 0;
        epochs = 0;
        open = false;
    };
    for (std::size_t k = 1; k < episodes.size(); ++k) {
        // gap is the number of epochs between two episodes of s; it is 0 when the second follows
        // the first directly.
        const std::int32_t gap = episodes[k].Start - episodes[k - 1].End;
        if (gap <= ClusterInterval[static_cast<std::size_t>(s)]) {
            chain += 1;
            if (chain == 1) epochs += ownEpochs(episodes[k - 1]);
            epochs += ownEpochs(episodes[k]);
            // A cluster needs two short gaps in a row, so three or more episodes. With interval 10
            // and gaps 5, 5 and 50, the first three episodes form one cluster, and a lone pair of
            // close episodes counts for nothing.
            if (chain == 2) open = true;
        } else {
            close();
        }
    }
    // A cluster still open after the state's last episode counts as well.
    close();
}

TRBlock TSleepBlockAnalysis::Analyse(std::span<const std::uint8_t> epochs) {
    TRBlock block;
    block.EpochCount = static_cast<std::int32_t>(epochs.size());
    // Folded is a member reused from block to block, and both finders read it.
    Folded.resize(epochs.size());
    std::array<std::int64_t, kFoldedStates> time{};
    for (std::size_t i = 0; i < epochs.size(); ++i) {
        // Only the low four bits count, folded modulo 6, so a value of 7 becomes state 1.
        const auto t = static_cast<std::uint8_t>((epochs[i] & 0x0F) % 6);
        Folded[i] = t;
        ++time[t];
    }
    FindEpisodes(Folded);
    ClusterTable = {};
    const double minutesPerEpoch = RecordSeconds / 60.0;
    // State 0 gets no values; the loop covers slots 1 to kSleepStateSlots - 1.
    for (int s = 1; s < kSleepStateSlots; ++s) {
        FindClusters(s, Folded);
        const auto slot = static_cast<std::size_t>(s);
        auto& v = block.Values;
        auto& valid = block.Valid;
        const TClusters& c = ClusterTable[slot];
        // The rows of Values are: 0 state minutes, 1 episodes, 3 minutes outside clusters, 4
        // episodes outside clusters, 6 and 9 clustered minutes, 7 clusters, and 10 clustered
        // episodes.
        v[0][slot] = static_cast<double>(time[slot]) * minutesPerEpoch;
        v[1][slot] = static_cast<double>(EpisodeTable[slot].size());
        v[6][slot] = static_cast<double>(c.Epochs) * minutesPerEpoch;
        v[9][slot] = v[6][slot];
        v[3][slot] = static_cast<double>(time[slot] - c.Epochs) * minutesPerEpoch;
        v[7][slot] = c.Count;
        v[10][slot] = c.Episodes;
        v[4][slot] = v[1][slot] - v[10][slot];
        for (const int m : {0, 1, 3, 4, 6, 7, 9, 10}) valid[static_cast<std::size_t>(m)][slot] = 1;
        // Mean durations in seconds, defined when there is something to divide by.
        const std::array<std::array<int, 3>, 4> means{{{2, 0, 1}, {5, 3, 4}, {8, 6, 7}, {11, 9, 10}}};
        // Each mean is total / count * 60; for example, 15 minutes over 3 episodes gives 300 s. A
        // zero count leaves the mean unwritten and not marked valid.
        for (const auto& [m, total, count] : means) {
            const double divisor = v[static_cast<std::size_t>(count)][slot];
            if (divisor != 0) {
                v[static_cast<std::size_t>(m)][slot] = v[static_cast<std::size_t>(total)][slot] / divisor * 60.0;
                valid[static_cast<std::size_t>(m)][slot] = 1;
            }
        }
    }
    return block;
}

}  // namespace korvalin
