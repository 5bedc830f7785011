// Activity-based online scoring: a movement detector on a subject's piezo
// (PZA) channels that says Wake (1) or Sleep (2) from the spread of eight
// sub-segment means and maxima of the rectified, smoothed last seconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "deprivation/ProtocolSettings.h"
#include "recording/FileConfig.h"

namespace korvalin {

class TActivityDetector {
public:
    static constexpr int kSubSegments = 8;
    static constexpr int kGridRows = 17;  // header and subjects 1 to 16

    // One row of the "ActScoreSG" grid.
    struct TRow {
        float SDMeanRatio = 0;  // r1
        float SDMaxRatio = 0;   // r2
        bool Wake = false;
        double MeanOfMax = 0;
        bool Valid = false;
    };

    // Scores subject `p` (OnlineState set when a PZA channel was analysed).
    // The channels' histories are unchanged afterwards.
    void DetectActivityState(int p, TFileConfig& s, const TProtocolSettings& protocol);
    // The grid texts of row p + 1: "Subject", "SD/Mean", "MaxSD/MaxMean", "State" and MeanOfMax.
    std::vector<std::string> GridRow(int p) const;
    const TRow& Row(int p) const;

private:
    std::vector<std::int16_t> ActivityBackup;  // sized to what the channel needs
    std::vector<TRow> Rows;
};

}  // namespace korvalin
