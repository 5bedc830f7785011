/*
 * Builds the respiration window's tables as rows of text cells: the apnea or hypopnea event list
 * under a heading of thresholds, the per-epoch "RSP Data" table, and the tab-separated text the
 * rows become when saved. The event rows take their number from RespirationEventCount, so a stated
 * count larger than the event list never reads past it. Both data tables share the eleven value
 * cells of AddValues, whose clock column counts epochs as kReviewEpochSeconds whatever the score's
 * own epoch length.
 */
#include "analyses/RespirationTables.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "analyses/ReviewEpochSeconds.h"
#include "summaries/TableOutput.h"

namespace korvalin {

namespace {

// A number in the shortest general format (15 significant digits at
// most), "." as the decimal point whatever the locale.
std::string General(double value) {
    // 64 characters hold any 15-digit general form; if the conversion fails, r.ptr is ignored and
    // the result is an empty string. Example: 0.2 gives "0.2", 1000.0 gives "1000".
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return std::string(buffer, r.ec == std::errc() ? r.ptr : buffer);
}

// Pads on the left with spaces up to `width`; a longer number is never cut. Example: Whole(7, 3)
// gives "  7", and width 0 adds nothing.
std::string Whole(std::int64_t value, int width = 0) {
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

// The eleven values of an epoch from its state on.
void AddValues(std::vector<std::string>& row, const TSegmentRSP& s, std::int64_t segment) {
    // The push order must match kValueTitles, cell for cell, or the columns shift under the wrong
    // titles.
    row.push_back(Whole(s.State));
    row.push_back(RespirationEpochTime(segment));
    row.push_back(FormatFixed(s.MeanRate, 2, 5));
    row.push_back(FormatFixed(s.RateSD, 2, 5));
    row.push_back(FormatFixed(s.MeanDuration, 2, 5));
    row.push_back(FormatFixed(s.DurationSD, 2, 5));
    row.push_back(Whole(s.MarkerCount, 3));
    row.push_back(FormatFixed(s.MeanPeak, 2, 7));
    row.push_back(FormatFixed(s.PeakSD, 2, 7));
    row.push_back(FormatFixed(s.MeanValley, 2, 7));
    row.push_back(FormatFixed(s.ValleySD, 2, 7));
}

// Exactly eleven titles, one per AddValues cell; each data table puts its own leading cells before
// them.
const char* const kValueTitles[] = {"State",    "HH:MM:SS",  "Mean Rate", "Rate SD",     "Duration",  "Duration SD",
                                    "Peak Num", "Mean Peak", "Peak SD",   "Mean Valley", "Valley SD"};

}  // namespace

std::int32_t RespirationEventCount(const TREvent& events, TRespirationKind kind) {
    const bool apnea = kind == TRespirationKind::Apnea;
    const std::int32_t stated = apnea ? events.ApneaCount : events.HypopneaCount;
    const std::size_t held = (apnea ? events.Apneas : events.Hypopneas).size();
    // A negative stated count becomes 0, and one above the list size is cut to it: stated 5 with 3
    // events held gives 3.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(stated, 0, static_cast<std::int64_t>(held)));
}

TTextRows RespirationEventRows(const TREvent& events, TRespirationKind kind, const TRespirationThresholds& thresholds,
                               const std::vector<std::string>& notes) {
    const bool apnea = kind == TRespirationKind::Apnea;
    const std::vector<TApnea>& list = apnea ? events.Apneas : events.Hypopneas;
    // Bounded by the list size, so list[i] below stays in range.
    const auto n = static_cast<std::size_t>(RespirationEventCount(events, kind));
    TTextRows rows;
    rows.reserve(n + 2);
    rows.push_back({apnea ? "Apnea" : "Hypopnea", "n = " + std::to_string(n), "ATh = " + General(thresholds.ApneaFraction),
                    "HTh = " + General(thresholds.HypopneaFraction), "MS = " + General(thresholds.ApneaLength)});
    rows.push_back({"No.", "Segment", "Start (ms)", "End (ms)", "Length (ms)", "Notes"});
    for (std::size_t i = 0; i < n; ++i) {
        const TApnea& e = list[i];
        // The 0-based epoch is widened to 64 bits and shown from 1; a note is taken only where the
        // notes reach, otherwise the cell is empty.
        rows.push_back({std::to_string(i + 1), std::to_string(static_cast<std::int64_t>(e.Segment) + 1),
                        std::to_string(e.StartMs), std::to_string(e.EndMs), std::to_string(e.DurationMs),
                        i < notes.size() ? notes[i] : std::string()});
    }
    return rows;
}

std::string RespirationTableText(const TTextRows& rows) {
    std::string text;
    // Cells are joined by a tab and every row, the last included, ends in "\n"; no rows give an
    // empty text, a row with no cells a bare "\n".
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0) text += '\t';
            text += row[c];
        }
        text += '\n';
    }
    return text;
}

TTextRows RespirationDataRows(const std::vector<TSegmentRSP>& segments, std::int32_t state) {
    TTextRows rows;
    char heading[32];
    // State 0 lists every epoch with a 12-cell row (epoch number, then the values); any other
    // state keeps only exact matches and adds a "Segment" column, 13 cells per row.
    if (state == 0) {
        rows.reserve(segments.size() + 1);
        // "%4lld" pads the count to four places: 12 epochs give "Segment=  12".
        std::snprintf(heading, sizeof heading, "Segment=%4lld", static_cast<long long>(segments.size()));
        std::vector<std::string> row{heading};
        row.insert(row.end(), std::begin(kValueTitles), std::end(kValueTitles));
        rows.push_back(std::move(row));
        for (std::size_t i = 0; i < segments.size(); ++i) {
            std::vector<std::string> r{std::to_string(i + 1)};
            AddValues(r, segments[i], static_cast<std::int64_t>(i));
            rows.push_back(std::move(r));
        }
        return rows;
    }
    // Exact equality, so a state value that no epoch holds gives a heading "n=   0" and no data
    // rows.
    const auto n = std::count_if(segments.begin(), segments.end(), [&](const TSegmentRSP& s) { return s.State == state; });
    rows.reserve(static_cast<std::size_t>(n) + 1);
    std::snprintf(heading, sizeof heading, "n=%4lld", static_cast<long long>(n));
    std::vector<std::string> row{heading, "Segment"};
    row.insert(row.end(), std::begin(kValueTitles), std::end(kValueTitles));
    rows.push_back(std::move(row));
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (segments[i].State != state) continue;
        // Both leading cells hold the epoch's 1-based index, not a running count of the rows kept.
        std::vector<std::string> r{std::to_string(i + 1), std::to_string(i + 1)};
        AddValues(r, segments[i], static_cast<std::int64_t>(i));
        rows.push_back(std::move(r));
    }
    return rows;
}

std::string RespirationEpochTime(std::int64_t segment) {
    // A negative epoch is taken as 0; hours wrap modulo 24.
    const std::int64_t seconds = std::max<std::int64_t>(segment, 0) * kReviewEpochSeconds;
    char text[48];
    // Fields are padded with spaces, not zeros: epoch 7 is 70 s, giving " 0: 1:10".
    std::snprintf(text, sizeof text, "%2d:%2d:%2d", static_cast<int>((seconds / 3600) % 24),
                  static_cast<int>((seconds / 60) % 60), static_cast<int>(seconds % 60));
    return text;
}

std::string RespirationTablePath(const std::string& basePath) { return basePath + ".Txt"; }

std::string RespirationTableReplaceText(const std::string& path) { return path + " already exists. Replace it?"; }

TResult SaveRespirationTable(const std::string& path, const TTextRows& rows, const TOutputGuard& inputs) {
    // The rows are turned into the same tab-separated text RespirationTableText returns before
    // being written.
    return SaveTextFile(path, RespirationTableText(rows), inputs);
}

}  // namespace korvalin
