// The hourly summary of a score: per hour of the recording, the time
// scored Wake, NREMS and REMS (codes folded mod 6, so 7, 8, 9 count as 1,
// 2, 3) in minutes or in percent of a full hour, and the scored seconds.
// It is sized from the epochs it counts, so it always covers them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/XlsxTable.h"
#include "scoring/ScoreFile.h"

namespace korvalin {

// One hour of the summary.
struct TBlock {
    struct TChData {
        std::int32_t Count = 0;
        float Sum = 0;
    };
    std::int32_t ChannelCount = 0;
    std::int32_t ScoredSeconds = 5;           // rebuilt as Wake + NREMS + REMS seconds
    std::array<float, 6> StateCounts{};       // epochs per folded state 0..5
    std::array<float, 5> Further1{}, Further2{};  // not used by the summary
    std::vector<TChData> ChannelData;         // sized, not used by the summary
};

class THourlySummary {
public:
    static constexpr std::int32_t kSecondsPerHour = 3600;
    static constexpr std::int32_t kGridColumns = 7;

    std::int32_t HourCount = 0;
    std::int32_t SecondsPerHour = kSecondsPerHour;
    std::int32_t ChannelCount = 0;
    std::vector<TBlock> Blocks;

    THourlySummary() { Resize(24, 0); }

    // Hours needed for `epochs` epochs: ceiling(epochs x recordSeconds / 3600).
    static std::int32_t HoursFor(std::int64_t epochs, std::int64_t recordSeconds);
    void Resize(std::int32_t hours, std::int32_t channelCount);

    // Recounts epochs [0, recordCount) of the score (epochs past its end
    // count as unscored), sizing the summary to their hours first.
    void Count(std::span<const TScoreSegment> score, std::int64_t recordCount, std::int32_t recordSeconds);

    // One grid row: hour number (from 1), Wake, NREMS, REMS values (minutes
    // or percent of 60 minutes) and the scored seconds.
    struct TRow {
        std::int32_t Hour = 0;
        std::array<double, 3> Values{};
        std::int32_t ScoredSeconds = 0;
    };
    std::vector<TRow> Rows(bool percent) const;

    // The header of the fifth column.
    static constexpr const char* kScoredSecondsHeader = "Scored Seconds";
    // The grid as shown: row 0 the headers "Hour", "Wake", "NREMS", "REMS",
    // "Scored Seconds";
    // row h + 1 hour h: its number, the three values as "%7.2f" and the
    // scored seconds; kGridColumns cells per row, the last two empty.
    std::vector<std::vector<std::string>> Grid(bool percent) const;
    // The grid's rows as lines of tab-separated cells (trailing empty cells
    // left out), for the clipboard and the command line.
    std::string GridText(bool percent) const;
    static std::string FormatValue(double value);
    // The grid as a spreadsheet sheet "Summary": the header texts, then per
    // hour its number, the three values as numbers of two decimals (the
    // values shown, format "0.00") and the scored seconds; G1 says the unit
    // (UnitText). The document properties name this program and
    // `recording`.
    TXlsxTable Table(bool percent, const std::string& recording = {}) const;
    // "Wake, NREMS and REMS in minutes" or "... in percent of the hour".
    static std::string UnitText(bool percent);

private:
    std::int32_t RecordSeconds = 10;
};

}  // namespace korvalin
