// The arithmetic of the calibration window: which stretch of a channel's
// calibration history is shown and captured, the statistics of a capture
// (maximum, minimum, mean, the value under the cursor), the overview grid,
// the drawing geometry of the scan, and the low and high input/output pairs
// that set a channel's slope. The window reads its controls into this
// object and shows what it returns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/Prompt.h"
#include "recording/FileConfig.h"

namespace korvalin {

// Which statistic fills the output field.
enum class TCalibrationChoice { Max, Min, Mean, Current };

class TCalibrator {
public:
    static constexpr const char* Caption = "Calibration";
    static constexpr int FormWidth = 840;
    static constexpr int FormHeight = 680;
    static constexpr int GridColumns = 9;
    static constexpr int GridRows = 65;
    static constexpr int GridColumnWidth = 68;
    static constexpr int GridRowHeight = 18;
    static constexpr const char* GridHeaders[GridColumns] = {"Port No.",   "Subject",    "Ch No.",
                                                             "Ch Type",    "Low Input",  "Low Output",
                                                             "High Input", "High Output", "Slope"};
    static constexpr int MinSegmentSeconds = 1;
    static constexpr int MaxSegmentSeconds = 60;
    static constexpr int DefaultSegmentSeconds = 10;
    static constexpr int InitialScrollMaximum = 20000;
    // Drawing: 50 px margins left and right, the baseline 30 px below the middle,
    // 0.00002 px per microvolt at zoom 1.
    static constexpr int Margin = 50;
    static constexpr int BaselineDrop = 30;
    static constexpr double PixelsPerMicrovolt = 0.00002;
    static constexpr double ZoomIn = 1.2;
    static constexpr double ZoomOut = 0.8;

    static constexpr const char* SameInputsText = "Low and high input values should not be same";
    static constexpr const char* SameOutputsText = "Low and high output values should not be same";
    static constexpr const char* InputNotNumberText = "The input value is not a number.";
    static constexpr const char* OutputNotNumberText = "The output value is not a number.";
    static constexpr const char* SlopeNotNumberText = "The slope of these values is not a number.";

    // Values per second of the calibration scan: 64 when the maximal channel
    // rate is its first item (1024 Hz), otherwise 50.
    static std::int32_t ValuesPerSecondFor(std::int32_t frequencyBaseItem);
    // Microvolts of one board count at an input range of +/- range microvolts:
    // 2 x range / 65536 (152.587890625 at +/-5 V), as the calibration scan converts.
    static double MicrovoltsPerCount(std::int32_t range);

    // A calibration run begins: subject and channel 0-based; the segment length
    // is clamped to 1..60 seconds. Nothing is captured.
    void Prepare(std::int32_t subject, std::int32_t channel, std::int32_t valuesPerSecond,
                 std::int32_t segmentSeconds);
    // "Scan": the live trace runs again for the subject and channel chosen.
    void StartScan(std::int32_t subject, std::int32_t channel);
    void SetSegmentSeconds(std::int32_t seconds);
    void Select(std::int32_t subject, std::int32_t channel);

    std::int32_t Subject() const { return SubjectIndex; }
    std::int32_t Channel() const { return ChannelIndex; }
    std::int32_t ValuesPerSecond() const { return PerSecond; }
    std::int32_t SegmentSeconds() const { return Seconds; }
    // Values shown and captured: values per second x segment length.
    std::int32_t ScanLength() const { return PerSecond * Seconds; }
    bool Captured() const { return IsCaptured; }

    // "Capture": the newest ScanLength values of the 60-second calibration
    // history (60 x values per second values, oldest first). False, and
    // nothing changes, when the history is shorter than that.
    bool Capture(const std::vector<float>& history, std::int32_t cursor = 0);
    // The scroll bar: false (nothing changes) before a capture or outside it.
    bool SetCursor(std::int32_t position);
    std::int32_t Cursor() const { return CursorPosition; }

    const std::vector<float>& CapturedValues() const { return Values; }
    std::int32_t MaxPosition() const { return MaxIndex; }
    std::int32_t MinPosition() const { return MinIndex; }
    double Mean() const { return MeanValue; }
    float Current() const { return CurrentValue; }
    // The four edits: trunc of the largest and smallest, trunc(x + 0.5) of the
    // mean and of the value under the cursor. Empty before a capture.
    std::string MaxText() const;
    std::string MinText() const;
    std::string MeanText() const;
    std::string CurrentText() const;
    std::string ChoiceText(TCalibrationChoice choice) const;

    // The values the scan draws: the capture, or the newest segment of the history.
    std::vector<float> ShownValues(const std::vector<float>& history) const;

    // Vertical zoom of the drawing (1 at start; x1.2 and x0.8 by the two buttons).
    void ZoomBy(double factor);
    double Zoom() const { return ZoomFactor; }
    // Pixel row of a value on an image `height` pixels high.
    int TraceY(float value, int height) const;
    // Pixel column of value i of n on an image `width` pixels wide.
    static int TraceX(std::int32_t i, std::int32_t n, int width);
    // Pixel column of the cursor, -1 before a capture.
    int CursorX(int width) const;

    // "Use As Low IO Pair" / "Use As High IO Pair" on the window's channel of
    // `subjects`: only after a capture; input and output must be numbers, the
    // inputs of the two pairs must differ and so must their outputs, and the
    // slope must be a number. A refusal is shown titled "Error Message" and
    // leaves the channel as it was. True when the channel took the pair.
    bool UseAsLowPair(std::vector<TFileConfig>& subjects, std::string_view inputText, std::string_view outputText,
                      IPrompt& prompt) const;
    bool UseAsHighPair(std::vector<TFileConfig>& subjects, std::string_view inputText, std::string_view outputText,
                       IPrompt& prompt) const;

    // The overview grid: row 0 the headers, column 0 of rows 1-64 the port
    // numbers 1-64, and from row 1 one row per analog channel of every subject.
    static std::vector<std::vector<std::string>> Grid(const std::vector<TFileConfig>& subjects);
    // The label over the scan: subject name, two blanks, channel type.
    static std::string ChannelLabel(const std::vector<TFileConfig>& subjects, std::int32_t subject,
                                    std::int32_t channel);

private:
    bool UsePair(bool low, std::vector<TFileConfig>& subjects, std::string_view inputText,
                 std::string_view outputText, IPrompt& prompt) const;
    TADChannelConfig* ChannelOf(std::vector<TFileConfig>& subjects) const;
    std::int32_t HistoryStart(const std::vector<float>& history) const;

    std::int32_t SubjectIndex = 0;
    std::int32_t ChannelIndex = 0;
    std::int32_t PerSecond = 64;
    std::int32_t Seconds = DefaultSegmentSeconds;
    bool IsCaptured = false;
    std::vector<float> Values;
    std::int32_t MaxIndex = 0;
    std::int32_t MinIndex = 0;
    double MeanValue = 0;
    float CurrentValue = 0;
    std::int32_t CursorPosition = 0;
    double ZoomFactor = 1.0;
};

}  // namespace korvalin
