/*
 * Holds the calibration window's state: the subject, channel, scan rate and segment length, plus
 * one captured segment and its statistics. Prepare sets up a run, and StartScan drops any capture
 * so ShownValues follows the live history again. Capture copies a segment from that history and
 * computes the maximum, minimum, mean and cursor value that the text getters format. UsePair
 * writes a low or high input/output pair and the slope derived from it into the selected channel
 * of the subjects passed in, showing a refusal through the prompt. Grid and ChannelLabel read the
 * same subjects without changing them.
 */
#include "acquisition/Calibrator.h"

#include <algorithm>
#include <cmath>

#include "acquisition/ChannelEditor.h"
#include "signal/Conversion.h"
#include "signal/SampleRounding.h"

namespace korvalin {

std::int32_t TCalibrator::ValuesPerSecondFor(std::int32_t frequencyBaseItem) {
    // Item 0 gives 64 values per second; any other item, including an unknown one, gives 50.
    return frequencyBaseItem == 0 ? 64 : 50;
}

// At a range of +/-10,000,000 µV this gives 20,000,000 / 65536 = 305.17578125 µV per count.
double TCalibrator::MicrovoltsPerCount(std::int32_t range) { return 2.0 * range / 65536.0; }

void TCalibrator::Prepare(std::int32_t subject, std::int32_t channel, std::int32_t valuesPerSecond,
                          std::int32_t segmentSeconds) {
    SubjectIndex = subject;
    ChannelIndex = channel;
    // A rate below 1 is raised to 1, so ScanLength stays at least 1 x the clamped segment length.
    PerSecond = std::max<std::int32_t>(valuesPerSecond, 1);
    SetSegmentSeconds(segmentSeconds);
    IsCaptured = false;
    Values.clear();
    CursorPosition = 0;
}

void TCalibrator::StartScan(std::int32_t subject, std::int32_t channel) {
    // Dropping the capture makes ShownValues draw the live history again, and it makes the text
    // getters return empty.
    IsCaptured = false;
    Select(subject, channel);
}

void TCalibrator::SetSegmentSeconds(std::int32_t seconds) {
    Seconds = std::clamp(seconds, MinSegmentSeconds, MaxSegmentSeconds);
}

void TCalibrator::Select(std::int32_t subject, std::int32_t channel) {
    SubjectIndex = subject;
    ChannelIndex = channel;
}

std::int32_t TCalibrator::HistoryStart(const std::vector<float>& history) const {
    // The history must hold at least 60 x PerSecond values. The segment ends at that position. For
    // example, 64 per second and 10 seconds give 3840 - 640 = 3200 as the first index.
    const std::int64_t full = static_cast<std::int64_t>(kHistorySeconds) * PerSecond;
    if (static_cast<std::int64_t>(history.size()) < full) return -1;
    return static_cast<std::int32_t>(full - ScanLength());
}

bool TCalibrator::Capture(const std::vector<float>& history, std::int32_t cursor) {
    const std::int32_t start = HistoryStart(history);
    const std::int32_t n = ScanLength();
    // With a short history nothing is assigned, so an earlier capture and its statistics stay as
    // they were.
    if (start < 0 || n <= 0) return false;
    Values.assign(history.begin() + start, history.begin() + start + n);
    // The extremes start at index 0 and move only on a strict comparison, so they always name a
    // valid position.
    MaxIndex = 0;
    MinIndex = 0;
    double sum = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const float v = Values[static_cast<std::size_t>(i)];
        // The first one found wins a tie.
        if (v > Values[static_cast<std::size_t>(MaxIndex)]) MaxIndex = i;
        if (v < Values[static_cast<std::size_t>(MinIndex)]) MinIndex = i;
        sum += v;
    }
    MeanValue = sum / n;
    IsCaptured = true;
    // The requested cursor is clamped into the capture. For example, a cursor of 900 on 640 values
    // lands on 639.
    CursorPosition = std::clamp(cursor, 0, n - 1);
    CurrentValue = Values[static_cast<std::size_t>(CursorPosition)];
    return true;
}

bool TCalibrator::SetCursor(std::int32_t position) {
    // Refused before a capture or outside 0..size-1, so CurrentValue is always read from a real
    // captured value.
    if (!IsCaptured || position < 0 || position >= static_cast<std::int32_t>(Values.size())) return false;
    CursorPosition = position;
    CurrentValue = Values[static_cast<std::size_t>(position)];
    return true;
}

std::string TCalibrator::MaxText() const {
    // The extremes are truncated, not rounded, so 12.9 shows as 12.
    return IsCaptured ? std::to_string(TruncToInt32(Values[static_cast<std::size_t>(MaxIndex)])) : std::string();
}

std::string TCalibrator::MinText() const {
    return IsCaptured ? std::to_string(TruncToInt32(Values[static_cast<std::size_t>(MinIndex)])) : std::string();
}

std::string TCalibrator::MeanText() const {
    // Adding 0.5 before truncating rounds positive means to the nearest whole number, so 12.5
    // shows as 13.
    return IsCaptured ? std::to_string(TruncToInt32(MeanValue + 0.5)) : std::string();
}

std::string TCalibrator::CurrentText() const {
    return IsCaptured ? std::to_string(TruncToInt32(static_cast<double>(CurrentValue) + 0.5)) : std::string();
}

std::string TCalibrator::ChoiceText(TCalibrationChoice choice) const {
    switch (choice) {
        case TCalibrationChoice::Max: return MaxText();
        case TCalibrationChoice::Min: return MinText();
        case TCalibrationChoice::Mean: return MeanText();
        case TCalibrationChoice::Current: return CurrentText();
    }
    // Reached only for a value outside the four enumerators, which gets an empty text.
    return {};
}

std::vector<float> TCalibrator::ShownValues(const std::vector<float>& history) const {
    if (IsCaptured) return Values;
    const std::int32_t start = HistoryStart(history);
    if (start < 0) return {};
    // Before a capture the live segment is cut with the same start as Capture, so the drawing
    // shows what a capture would take.
    return std::vector<float>(history.begin() + start, history.begin() + start + ScanLength());
}

void TCalibrator::ZoomBy(double factor) {
    // The negated comparison also rejects NaN, and infinities are rejected as well, so the zoom
    // stays a finite positive number.
    if (!(factor > 0) || !std::isfinite(factor)) return;
    // Kept within a range where a pixel still means something.
    ZoomFactor = std::clamp(ZoomFactor * factor, 1e-3, 1e6);
}

int TCalibrator::TraceY(float value, int height) const {
    const int baseline = height / 2 + BaselineDrop;
    // Larger values plot higher. At zoom 1, 1,000,000 µV is 20 px above the baseline, and the
    // baseline sits 30 px below the image middle.
    const double y = baseline - static_cast<double>(value) * PixelsPerMicrovolt * ZoomFactor;
    // Far off-image values are held a little outside the image.
    return TruncToInt32(std::clamp(y, -1.0e6, 1.0e6));
}

int TCalibrator::TraceX(std::int32_t i, std::int32_t n, int width) {
    if (n <= 0) return Margin;
    // The width minus both margins is shared evenly. For example, width 740 and n 640 give dx 1,
    // so value 320 lands at column 370.
    const double dx = static_cast<double>(width - 2 * Margin) / n;
    return TruncToInt32(i * dx + Margin);
}

int TCalibrator::CursorX(int width) const {
    if (!IsCaptured || Values.empty()) return -1;
    // Uses the same geometry as TraceX, with the capture size as n, so the cursor line falls on
    // its value's column.
    return TruncToInt32(Margin + static_cast<double>(CursorPosition) * (width - 2 * Margin) /
                                     static_cast<double>(Values.size()));
}

TADChannelConfig* TCalibrator::ChannelOf(std::vector<TFileConfig>& subjects) const {
    if (SubjectIndex < 0 || SubjectIndex >= static_cast<std::int32_t>(subjects.size())) return nullptr;
    auto& s = subjects[static_cast<std::size_t>(SubjectIndex)];
    // Both the channel count in the subject's info and the real vector size bound the index, so a
    // mismatch between them cannot reach past the vector.
    if (ChannelIndex < 0 || ChannelIndex >= s.Info.ADCount ||
        ChannelIndex >= static_cast<std::int32_t>(s.ADChannels.size()))
        return nullptr;
    return &s.ADChannels[static_cast<std::size_t>(ChannelIndex)];
}

bool TCalibrator::UseAsLowPair(std::vector<TFileConfig>& subjects, std::string_view inputText,
                               std::string_view outputText, IPrompt& prompt) const {
    return UsePair(true, subjects, inputText, outputText, prompt);
}

bool TCalibrator::UseAsHighPair(std::vector<TFileConfig>& subjects, std::string_view inputText,
                                std::string_view outputText, IPrompt& prompt) const {
    return UsePair(false, subjects, inputText, outputText, prompt);
}

bool TCalibrator::UsePair(bool low, std::vector<TFileConfig>& subjects, std::string_view inputText,
                          std::string_view outputText, IPrompt& prompt) const {
    if (!IsCaptured) return false;
    TADChannelConfig* ch = ChannelOf(subjects);
    if (!ch) return false;
    const auto refuse = [&](const char* text) {
        prompt.Ask(kErrorTitle, text, TPromptButtons::OkCancel);
        return false;
    };
    double input = 0;
    if (!ParseNumber(inputText, input)) return refuse(InputNotNumberText);
    // The pair not being set is read back from the channel, so the new pair is checked against the
    // stored other end.
    const double otherInput = low ? ch->InHigh : ch->InLow;
    if (input == otherInput) return refuse(SameInputsText);
    double output = 0;
    if (!ParseNumber(outputText, output)) return refuse(OutputNotNumberText);
    const double otherOutput = low ? ch->OutHigh : ch->OutLow;
    // Equal outputs give a slope of 0, which the conversion would divide by.
    if (output == otherOutput) return refuse(SameOutputsText);
    // Both branches give (OutHigh - OutLow) / (InHigh - InLow). For example, a stored high pair
    // (10, 100) and a new low pair (0, 0) give 10.
    const double slope = low ? (otherOutput - output) / (otherInput - input) : (output - otherOutput) / (input - otherInput);
    // Checked before anything is written, so a refused pair leaves inputs, outputs and slope
    // unchanged.
    if (!std::isfinite(slope) || slope == 0) return refuse(SlopeNotNumberText);
    if (low) {
        ch->InLow = input;
        ch->OutLow = output;
    } else {
        ch->InHigh = input;
        ch->OutHigh = output;
    }
    ch->Slope = slope;
    return true;
}

std::vector<std::vector<std::string>> TCalibrator::Grid(const std::vector<TFileConfig>& subjects) {
    std::vector<std::vector<std::string>> rows(GridRows, std::vector<std::string>(GridColumns));
    for (int c = 0; c < GridColumns; ++c) rows[0][static_cast<std::size_t>(c)] = GridHeaders[c];
    // Column 0 numbers every row from 1 to 64, whether or not a channel fills the row.
    for (int r = 1; r < GridRows; ++r) rows[static_cast<std::size_t>(r)][0] = std::to_string(r);
    std::size_t row = 1;
    for (std::size_t s = 0; s < subjects.size(); ++s) {
        const auto& f = subjects[s];
        for (std::int32_t c = 0; c < f.Info.ADCount && c < static_cast<std::int32_t>(f.ADChannels.size()); ++c) {
            // Channels beyond the 64 data rows are dropped once the grid is full.
            if (row >= rows.size()) return rows;
            const auto& ch = f.ADChannels[static_cast<std::size_t>(c)];
            auto& cells = rows[row++];
            // Subject and channel are shown 1-based.
            cells[1] = std::to_string(s + 1);
            cells[2] = std::to_string(c + 1);
            cells[3] = ch.TypeName.Str();
            cells[4] = NumberText(ch.InLow);
            cells[5] = NumberText(ch.OutLow);
            cells[6] = NumberText(ch.InHigh);
            cells[7] = NumberText(ch.OutHigh);
            cells[8] = NumberText(ch.Slope);
        }
    }
    return rows;
}

std::string TCalibrator::ChannelLabel(const std::vector<TFileConfig>& subjects, std::int32_t subject,
                                      std::int32_t channel) {
    // An unknown subject gives an empty label; an unknown channel of a known subject gives the
    // name alone.
    if (subject < 0 || subject >= static_cast<std::int32_t>(subjects.size())) return {};
    const auto& f = subjects[static_cast<std::size_t>(subject)];
    if (channel < 0 || channel >= static_cast<std::int32_t>(f.ADChannels.size())) return f.Info.SubjectName.Str();
    return f.Info.SubjectName.Str() + "  " + f.ADChannels[static_cast<std::size_t>(channel)].TypeName.Str();
}

}  // namespace korvalin
