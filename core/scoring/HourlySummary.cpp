/*
 * Tallies each hour's epochs by state, turns the tallies into minutes or percent of an hour, and
 * shows them as a text grid, tab-separated text, or a spreadsheet table. Count fills Blocks and
 * RecordSeconds, and Rows reads both, so Count must run before the results mean anything. Grid,
 * GridText and Table all build on Rows, so all three show the same values.
 */
#include "scoring/HourlySummary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "common/CNumberFormat.h"

namespace korvalin {

namespace {

// The value a shown text stands for, read as it was written ("." whatever the locale).
double ShownValue(double value) {
    // Formats then parses back, so the stored number equals the two-decimal text, e.g. 12.3456
    // shows as "  12.35" and becomes 12.35.
    const std::string text = THourlySummary::FormatValue(value);
    const TCNumberFormat cNumbers;
    return std::strtod(text.c_str(), nullptr);
}

}  // namespace

// Rounds up to whole hours, e.g. 361 epochs of 10 s give 3610 s, which is 2 hours, capped at the
// largest int32.
std::int32_t THourlySummary::HoursFor(std::int64_t epochs, std::int64_t recordSeconds) {
    if (epochs <= 0 || recordSeconds <= 0) return 0;
    const std::int64_t seconds = epochs * recordSeconds;
    return static_cast<std::int32_t>(
        std::min<std::int64_t>((seconds + kSecondsPerHour - 1) / kSecondsPerHour, std::numeric_limits<std::int32_t>::max()));
}

// Negative sizes become 0. Every block is replaced, which discards all earlier counts.
void THourlySummary::Resize(std::int32_t hours, std::int32_t channelCount) {
    HourCount = std::max(hours, 0);
    ChannelCount = std::max(channelCount, 0);
    Blocks.assign(static_cast<std::size_t>(HourCount), TBlock{});
    for (auto& b : Blocks) {
        b.ChannelCount = ChannelCount;
        b.ChannelData.assign(static_cast<std::size_t>(ChannelCount), TBlock::TChData{});
    }
}

// A record length of 0 or less counts no epochs and leaves no hours. Resize runs only when the
// hour count changes and keeps ChannelCount; the counts are cleared either way.
void THourlySummary::Count(std::span<const TScoreSegment> score, std::int64_t recordCount, std::int32_t recordSeconds) {
    if (recordSeconds <= 0) recordCount = 0;
    RecordSeconds = recordSeconds;
    const std::int32_t hours = HoursFor(recordCount, recordSeconds);
    if (hours != HourCount) Resize(hours, ChannelCount);
    for (auto& b : Blocks) b.StateCounts.fill(0.0f);
    for (std::int64_t e = 0; e < recordCount; ++e) {
        // E.g. with 10-second epochs, epoch 360 starts at 3600 s and so falls in hour index 1.
        const auto hour = static_cast<std::size_t>(e * recordSeconds / kSecondsPerHour);
        // Epochs past the end of the score count as state 0. FoldState's result indexes the
        // six-entry StateCounts array.
        const std::uint8_t state = e < static_cast<std::int64_t>(score.size()) ? FoldState(score[e].State()) : 0;
        Blocks[hour].StateCounts[state] += 1.0f;
    }
    for (auto& b : Blocks) {
        std::int64_t seconds = 0;
        // Only states 1 to 3 count as scored time, so unscored and other states add nothing.
        for (int s = 1; s <= 3; ++s) seconds += static_cast<std::int64_t>(b.StateCounts[s]) * recordSeconds;
        b.ScoredSeconds = static_cast<std::int32_t>(seconds);
    }
}

std::vector<THourlySummary::TRow> THourlySummary::Rows(bool percent) const {
    std::vector<TRow> rows;
    rows.reserve(Blocks.size());
    for (std::size_t h = 0; h < Blocks.size(); ++h) {
        TRow row;
        row.Hour = static_cast<std::int32_t>(h + 1);
        for (int s = 1; s <= 3; ++s) {
            // Minutes are RecordSeconds × count / 60; percent is measured against a full 60
            // minutes even for a partial last hour, e.g. 180 epochs of 10 s give 30 minutes, which
            // is 50.
            double value = static_cast<double>(RecordSeconds) * Blocks[h].StateCounts[s] / 60.0;  // minutes
            if (percent) value = value / 60.0 * 100.0;
            row.Values[s - 1] = value;
        }
        row.ScoredSeconds = Blocks[h].ScoredSeconds;
        rows.push_back(row);
    }
    return rows;
}

std::string THourlySummary::FormatValue(double value) {
    const TCNumberFormat cNumbers;  // "." whatever the locale
    char text[64];
    // The width 7 pads the text on the left, e.g. 5 becomes "   5.00".
    std::snprintf(text, sizeof text, "%7.2f", value);
    return text;
}

std::vector<std::vector<std::string>> THourlySummary::Grid(bool percent) const {
    std::vector<std::vector<std::string>> grid;
    grid.push_back({"Hour", "Wake", "NREMS", "REMS", kScoredSecondsHeader, "", ""});
    for (const TRow& r : Rows(percent)) {
        grid.push_back({std::to_string(r.Hour), FormatValue(r.Values[0]), FormatValue(r.Values[1]),
                        FormatValue(r.Values[2]), std::to_string(r.ScoredSeconds), "", ""});
    }
    return grid;
}

std::string THourlySummary::UnitText(bool percent) {
    return percent ? "Wake, NREMS and REMS in percent of the hour" : "Wake, NREMS and REMS in minutes";
}

TXlsxTable THourlySummary::Table(bool percent, const std::string& recording) const {
    TXlsxTable table("Summary");
    // The header reuses the grid's first row; its seventh cell, empty in the grid, takes the unit
    // text.
    auto header = Grid(percent).front();
    header[6] = UnitText(percent);
    table.AddTextRow(header);
    const std::string name = recording.empty() ? std::string("the open recording") : recording;
    table.Properties.Title = "Hourly summary of " + name;
    table.Properties.Author = "Korvalin";
    table.Properties.Comments = "Hourly Wake, NREMS and REMS of the recording " + name +
                                ", written by Korvalin's Score window. " + UnitText(percent) + ".";
    for (const TRow& r : Rows(percent)) {
        auto& row = table.AddRow();
        row.push_back(TXlsxCell::FromNumber(r.Hour));
        // The shown text's value, so the sheet holds what the grid shows.
        for (const double v : r.Values)
            row.push_back(TXlsxCell::FromNumber(ShownValue(v), "0.00"));
        row.push_back(TXlsxCell::FromNumber(r.ScoredSeconds));
    }
    return table;
}

std::string THourlySummary::GridText(bool percent) const {
    std::string text;
    for (const auto& row : Grid(percent)) {
        // Trailing empty cells are trimmed so that no line ends in tabs; the two empty columns
        // drop out of every row.
        std::size_t used = row.size();
        while (used > 0 && row[used - 1].empty()) --used;
        for (std::size_t c = 0; c < used; ++c) {
            if (c > 0) text += '\t';
            text += row[c];
        }
        text += '\n';
    }
    return text;
}

}  // namespace korvalin
