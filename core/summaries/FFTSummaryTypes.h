// The records of the group FFT summary: the run's settings, the file rows
// and treatments it is given, and the result tree (treatments → subjects →
// states → blocks → band powers) with the group statistics. Plain values:
// every window owns its own summary.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korvalin {

inline constexpr std::int32_t kFFTStateCount = 4;   // index 0 unused, 1 Wake, 2 NREMS, 3 REMS
inline constexpr std::int32_t kFFTMaxBins = 1024;   // longest spectrum the summary reads
inline constexpr std::int32_t kFFTMaxGroups = 8;
inline constexpr std::int32_t kFFTMaxMinutes = 8784 * 60;  // a leap year
inline constexpr std::int32_t kFFTMaxBlocks = 100000;
inline constexpr const char* kFFTStateNames[kFFTStateCount] = {"", "Wake", "NREMS", "REMS"};

// One frequency band: 0-based bins FirstBin .. EndBin - 1 (the band grid's
// 1-based "Low Limit" .. "High Limit", both inclusive).
struct TFFTBand {
    std::int32_t FirstBin = 0;
    std::int32_t EndBin = 0;
    static TFFTBand FromLimits(std::int32_t low, std::int32_t high) { return {low - 1, high}; }
};

struct TFFTParameter {
    std::int32_t HighBin = 101;   // the total covers bins 1 .. HighBin - 1
    std::int32_t TotalFirstBin = 1;
    std::int32_t TotalEndBin = 101;
    std::int32_t TotalMinutes = 24 * 60;
    std::int32_t BlockMinutes = 120;
    std::int32_t PowerMode = 1;   // 1 Absolute, 2 Relative, 3 Normalized
    // Per state s = 1..3: [s] DC power, [s+5] DC percent, [s+10] 0.5-Hz power, [s+15] 0.5-Hz percent.
    std::array<float, 21> NoiseLimits{};
    std::vector<TFFTBand> Bands;

    TFFTParameter() { SetNoiseLimits(100000, 10, 100000, 10); }
    void SetNoiseLimits(float dc, float dcPercent, float half, float halfPercent) {
        for (int s = 1; s <= 3; ++s) {
            NoiseLimits[s] = dc;
            NoiseLimits[s + 5] = dcPercent;
            NoiseLimits[s + 10] = half;
            NoiseLimits[s + 15] = halfPercent;
        }
    }
    std::int32_t BandCount() const { return static_cast<std::int32_t>(Bands.size()); }
    std::int32_t BlockCount() const {
        return BlockMinutes > 0 ? (TotalMinutes + BlockMinutes - 1) / BlockMinutes : 0;
    }
};

// A file row of the window (or of the command line), as numbers.
struct TFFTFileRow {
    std::string SpectrumPath;
    std::string ScorePath;
    std::int32_t Group = 0;       // 0-based treatment
    std::int32_t SubjectID = 0;
    bool Baseline = false;
    std::int32_t Channel = 0;     // 0-based analog channel
    std::int32_t DelayHours = 0;
    std::int32_t DelayMinutes = 0;
};

struct TFFTTreatment {
    std::string Name;
    std::string Description;
    bool Baseline = false;
};

struct TFFTBlock {
    std::int32_t Valid = 0;       // at least one accepted epoch of the state fell in the block
    std::vector<float> Powers;    // per band
};

struct TFFTState {
    std::vector<float> Factors;   // normalisation factor per band
    std::vector<TFFTBlock> Blocks;
};

struct TFFTSubject {
    std::string SpectrumPath, ScorePath;
    std::int32_t SubjectID = 0;
    std::int32_t Baseline = 0;
    std::int32_t Channel = 0;
    std::int32_t DelayHours = 0, DelayMinutes = 0;
    std::int32_t BlockEpochs = 0;
    std::int64_t EpochsRead = 0;
    // Epochs of Wake, NREMS and REMS (index 1..3) read in the analysis: those
    // the noise limits rejected (an epoch without power included) and those
    // counted in the band powers.
    std::array<std::int64_t, kFFTStateCount> Rejected{};
    std::array<std::int64_t, kFFTStateCount> Accepted{};
    bool Read = false;            // both files were read
    bool Excluded = false;        // left out of the statistics (no data, no baseline partner)
    std::vector<TFFTState> States;  // kFFTStateCount entries
};

// Group statistics of one state, block and band over the subjects with data.
struct TFFTStatistics {
    std::vector<std::vector<std::vector<float>>> Mean, SD, SEM;  // [state 0..3][block][band]; NaN over no subject
    std::vector<std::vector<std::int32_t>> Count;                // [state][block] subjects with data
};

struct TFFTGroup {
    std::int32_t Index = 0;
    std::string Treatment;
    std::string Description;
    std::vector<TFFTSubject> Subjects;
    TFFTStatistics Stats;
};

}  // namespace korvalin
