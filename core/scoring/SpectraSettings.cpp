/*
 * Holds the Auto FFT dialog's rows, one per recorded AD channel, and the FFT options they share,
 * and derives each row's window layout through WindowRule. FillChannelGrid builds the rows from
 * the recording. SelectRow and StoreFFTRow move the Apply flag between the options and the current
 * row. The setters rerun the rule on every applied row, and ApplyToChannels writes the rows into a
 * channel configuration. The text methods format the dialog's fields and grid cells from the
 * current options.
 */
#include "scoring/SpectraSettings.h"

#include <algorithm>
#include <charconv>

namespace korvalin {

TWindowLayout TSpectraSettings::WindowRule(std::int64_t n, std::int32_t w) {
    TWindowLayout layout;
    // With no window size, or an epoch shorter than one window, the default layout is returned
    // unchanged.
    if (w < 1 || n < w) return layout;
    std::int64_t count = 0;
    std::int64_t step = 0;
    // Divisible case: windows overlap by half. With n = 1000 and w = 250, count is 7 and step is
    // 125, so the last window starts at 750 and ends at 1000.
    if (n % w == 0) {
        count = 2 * (n / w) - 1;
        step = w - w / 2;
    } else {
        // n > w here, so count starts at 2 or more and (n - w) itself is a
        // divisor the search reaches before count - 1 passes it.
        count = n / w + 1;
        while ((n - w) % (count - 1) != 0 && count < n) ++count;
        // Since count - 1 divides n - w, the windows start at 0 and the last one ends exactly at
        // n. With n = 1100 and w = 256, count 5 works (844 / 4), giving step 211 and overlap 45.
        step = (n - w) / (count - 1);
    }
    layout.Count = static_cast<std::int32_t>(count);
    layout.Step = static_cast<std::int32_t>(step);
    layout.Overlap = static_cast<std::int32_t>(w - step);
    return layout;
}

const TSpectraRow* TSpectraSettings::Current() const {
    if (CurrentRow < 0 || static_cast<std::size_t>(CurrentRow) >= Rows.size()) return nullptr;
    return &Rows[static_cast<std::size_t>(CurrentRow)];
}

void TSpectraSettings::FillChannelGrid(const TFileConfig& recording, std::int32_t epochSeconds) {
    EpochSeconds = epochSeconds;
    Options = TFFTOptions{};
    Rows.clear();
    // The row count comes from ADCount, held between 0 and kMaxChannelsPerKind, and never exceeds
    // the stored channel records.
    const auto recorded = static_cast<std::size_t>(std::clamp<std::int32_t>(recording.Info.ADCount, 0, kMaxChannelsPerKind));
    for (std::size_t i = 0; i < recorded && i < recording.ADChannels.size(); ++i) {
        const TADChannelConfig& c = recording.ADChannels[i];
        TSpectraRow row;
        row.Channel = static_cast<std::int32_t>(i);
        row.TypeName = c.TypeName.Str();
        row.Name = c.Name.Str();
        row.Rate = c.Rate;
        row.Apply = c.OnlineAnalysis != 0;
        row.WindowId = c.FFTWindow;
        row.Size = c.FFTSize;
        row.Low = c.FFTLow;
        row.High = c.FFTHigh;
        // With rate 250, size 256 and 30-second epochs, this gives resolution 0.9765625, count
        // 7500 / 256 = 29 and step 256 (no overlap). Rows that are not applied, or have no size,
        // keep their defaults.
        if (row.Apply && c.FFTSize > 0) {
            // What the grid shows before the rule: the online layout.
            row.Resolution = static_cast<double>(c.Rate) / c.FFTSize;
            row.Count = static_cast<std::int32_t>(static_cast<std::int64_t>(c.Rate) * epochSeconds / c.FFTSize);
            row.Step = c.FFTSize;
        }
        Rows.push_back(row);
    }
    // The earlier row choice is kept when it still exists. With no rows it becomes 0, and
    // Current() is null.
    CurrentRow = std::clamp<std::int32_t>(CurrentRow, 0, std::max<std::int32_t>(static_cast<std::int32_t>(Rows.size()) - 1, 0));
    if (const TSpectraRow* c = Current()) {
        Options.Low = c->Low;
        Options.High = c->High;
    }
    StoreFFTRow();
}

void TSpectraSettings::SelectRow(std::int32_t row) {
    if (row < 0 || static_cast<std::size_t>(row) >= Rows.size()) return;
    CurrentRow = row;
    // Does not store the options into the previously selected row; StoreFFTRow does that.
    Options.Apply = Rows[static_cast<std::size_t>(row)].Apply;
}

void TSpectraSettings::StoreFFTRow() {
    if (Current() == nullptr) return;
    Rows[static_cast<std::size_t>(CurrentRow)].Apply = Options.Apply;
    // The rule reruns on every applied row, not only the current one, since all of them share the
    // options.
    if (Options.Apply) ApplyWindowRule();
}

void TSpectraSettings::ApplyRule(TSpectraRow& row) const {
    const TWindowLayout layout = WindowRule(static_cast<std::int64_t>(row.Rate) * EpochSeconds, Options.Size);
    // Fits is recorded even when the layout does not fit, so the grid and the run can tell.
    row.Fits = layout.Fits();
    if (!row.Fits) return;  // keeps its previous settings; the run leaves it out
    row.Size = Options.Size;
    row.WindowId = Options.WindowId;
    row.Low = Options.Low;
    row.High = Options.High;
    // With rate 250 and size 256, this is 0.9765625 Hz per bin.
    row.Resolution = static_cast<double>(row.Rate) / Options.Size;
    row.Count = layout.Count;
    row.Step = layout.Step;
    row.Overlap = layout.Overlap;
}

void TSpectraSettings::ApplyWindowRule() {
    // Rows that are not applied keep whatever values they last had.
    for (TSpectraRow& row : Rows)
        if (row.Apply) ApplyRule(row);
}

void TSpectraSettings::SetEpochSeconds(std::int32_t seconds) {
    EpochSeconds = seconds;
    ApplyWindowRule();
}

void TSpectraSettings::SetWindowSize(std::int32_t size) {
    Options.Size = size;
    ApplyWindowRule();
}

void TSpectraSettings::ApplyToChannels(TFileConfig& file) const {
    for (const TSpectraRow& row : Rows) {
        if (row.Channel < 0 || static_cast<std::size_t>(row.Channel) >= file.ADChannels.size()) continue;
        TADChannelConfig& c = file.ADChannels[static_cast<std::size_t>(row.Channel)];
        // A row that is not applied only clears OnlineAnalysis; the channel keeps its FFT fields.
        c.OnlineAnalysis = row.Apply ? 1 : 0;
        if (!row.Apply) continue;
        c.SpectrumSelected = 1;
        c.FFTSize = row.Size;
        c.FFTWindow = row.WindowId;
        c.FFTLow = row.Low;
        c.FFTHigh = row.High;
        // FFTHighBin is given the same value as FFTHigh.
        c.FFTHighBin = row.High;
        c.FFTResolution = row.Resolution;
        c.FFTWindowCount = row.Count;
        c.FFTOverlap = row.Overlap;
        c.FFTStep = row.Step;
    }
}

// ------------------------------------------------------------------ texts

std::string TSpectraSettings::ShortestText(double value) {
    char buffer[64];
    // std::to_chars with no format gives the shortest text that reads back as the same value; 64
    // characters leave room for any double.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

// The float overload gives the float's own shortest text, so 0.1f prints as 0.1 rather than its
// longer double digits.
std::string TSpectraSettings::ShortestText(float value) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

std::string TSpectraSettings::ResolutionText() const {
    const TSpectraRow* c = Current();
    // A window size of 0 or less gives an empty field instead of dividing by zero.
    return c && Options.Size > 0 ? ShortestText(static_cast<double>(c->Rate) / Options.Size) : std::string();
}

std::string TSpectraSettings::WindowNumberText() const {
    const TSpectraRow* c = Current();
    // Computed from the current options rather than the row's stored values, so the field follows
    // edits before StoreFFTRow runs.
    return c ? std::to_string(WindowRule(static_cast<std::int64_t>(c->Rate) * EpochSeconds, Options.Size).Count)
             : std::string();
}

std::string TSpectraSettings::OverlapText() const {
    const TSpectraRow* c = Current();
    return c ? std::to_string(WindowRule(static_cast<std::int64_t>(c->Rate) * EpochSeconds, Options.Size).Overlap)
             : std::string();
}

std::string TSpectraSettings::FromText() const {
    const TSpectraRow* c = Current();
    if (!c || Options.Size <= 0) return {};
    // The low bin times the resolution. With Low 2, rate 256 and size 256, this reads "From 2 Hz".
    return "From " + ShortestText(Options.Low * (static_cast<double>(c->Rate) / Options.Size)) + " Hz";
}

std::string TSpectraSettings::ToText() const {
    const TSpectraRow* c = Current();
    if (!c || Options.Size <= 0) return {};
    // High is one past the last bin. With High 40 at 1 Hz per bin, this reads "To 39 Hz".
    return "To " + ShortestText((Options.High - 1) * (static_cast<double>(c->Rate) / Options.Size)) + " Hz";
}

std::string TSpectraSettings::GridCaption(const TFileConfig& recording) {
    // Counts the channel records held, not Info.ADCount, so the caption can differ from the number
    // of grid rows.
    return "File Information: " + std::to_string(recording.ADChannels.size()) + " AD Channels " +
           std::to_string(recording.DOChannels.size()) + " DO Channels";
}

std::array<std::string, TSpectraSettings::kGridColumns> TSpectraSettings::RowTexts(std::size_t r) const {
    std::array<std::string, kGridColumns> t;
    if (r >= Rows.size()) return t;
    const TSpectraRow& row = Rows[r];
    t[0] = std::to_string(row.Channel + 1);
    t[1] = row.TypeName;
    t[2] = row.Name;
    t[3] = std::to_string(row.Rate);
    t[4] = row.Apply ? "Yes" : "No";
    // The Show column is filled for every row. Columns 5 to 10 and 12 to 14 stay empty for rows
    // that are not applied.
    t[11] = row.Show ? "true" : "false";
    if (!row.Apply) return t;
    t[5] = std::string(TTypeNameTable::FFTWindowName(row.WindowId));
    t[6] = std::to_string(row.Size);
    t[7] = std::to_string(row.Count);
    t[8] = ShortestText(row.Resolution);
    t[9] = std::to_string(row.Low);
    t[10] = std::to_string(row.High);
    t[12] = std::to_string(row.WindowId);
    t[13] = std::to_string(row.Overlap);
    // Column 14 is recomputed as Size minus Overlap rather than read from Step. With size 256 and
    // overlap 45, it shows 211.
    t[14] = std::to_string(row.Size - row.Overlap);
    return t;
}

}  // namespace korvalin
