// EEG-based online scoring of one subject for the current second: the six
// criteria columns' values from the last two seconds of each channel and
// its online spectrum, the per-state epoch scores, the epoch winner, the
// smoother, the best state, the simulation override and the parameter
// history point. Also the Score Process grid as a table of texts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "deprivation/ProtocolSettings.h"
#include "deprivation/SubjectScore.h"
#include "recording/FileConfig.h"

namespace korvalin {

class TOnlineScorer {
public:
    static constexpr int kGridColumns = 11;
    static constexpr int kGridRows = 50;
    using TGrid = std::vector<std::vector<std::string>>;

    // The column's value for this second, from its channel's history and
    // spectrum; false (and value untouched) when it gets none: channel out
    // of range, a kind not computed online, a window the history does not
    // hold, or band bins without power.
    static bool ParameterValue(const TADChannelConfig& channel, std::int32_t kind, float& value);

    // The whole second of subject `s` (OnlineState is set).
    void ScoreOnlineEEG(TFileConfig& s, TSubjectScore& score, const TProtocolSettings& protocol);

    // Only the part after the values: epoch scores, winner, smoothing, best,
    // override, history point (used by the tests with hand-set values).
    // Columns not `present` (on a channel the subject lacks) take no part.
    using TPresent = std::array<bool, kParameterCount>;
    static void ScoreValues(TFileConfig& s, TSubjectScore& score, const TProtocolSettings& protocol,
                            const TPresent& present = AllPresent());
    static constexpr TPresent AllPresent() { return {true, true, true, true, true, true}; }

    // The Score Process grid (50 x 11 texts, row 0 the headers).
    static void ShowOnlineScoreGrid(const TFileConfig& s, const TSubjectScore& score, const TProtocolSettings& protocol,
                                    TGrid& grid);

    // One parameter history point of a column (mean of SecPerPoint values).
    static void AddHistoryPoint(TAutoScore& column, std::int32_t state);

private:
    std::vector<float> Scratch;  // |x| of the EMG window
};

}  // namespace korvalin
