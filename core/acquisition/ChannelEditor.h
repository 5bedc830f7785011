// The Record window's channel editor as plain texts, the lists it offers
// (input ranges, channel rates per frequency base, FFT sizes, windows) and
// the reading of its texts into checked channel values.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/Result.h"
#include "recording/ADChannelConfig.h"
#include "recording/RecordingConfig.h"

namespace korvalin {

// Characters a 16-byte channel text (the name) holds besides its terminator.
inline constexpr std::size_t kChannelTextChars = 15;

// What the editor shows, field by field, as the window's controls hold it.
// The defaults are the editor's designed values.
struct TChannelEditor {
    std::int32_t TypeIndex = 0;         // item of the type list = channel type
    std::string Name = "EEG";
    std::string InputUnit = "\xCE\xBCV";  // "μV"; shown only, the unit comes from the type
    std::int32_t RangeItem = 1;         // item of the range list ("+/-5.0V")
    std::string InLow = "0";
    std::string InHigh = "100";
    std::string OutLow = "0";
    std::string OutHigh = "500000";
    std::string Slope;                  // shown only: the slope of the channel
    std::string Rate = "128";           // text of the rate list
    bool OnlineFFT = true;
    bool Show = true;                   // "Show": the channel is shown in the Score window
    std::string FFTSize = "256";        // text of the FFT size list
    std::string FFTLow = "0";
    std::string FFTHigh = "50";
    std::string WindowName = "Hanning";
    std::string ShowScale = "400";
    std::string Port = "0";             // text of the port list
    // Captions that follow the channel shown.
    std::string BoxCaption;             // "Subject s; Channel c"
    std::string SetAllCaption;          // "Set All EEG Chs"
    std::string InputLabel;             // "Input (uV)"
    std::string OutputLabel;            // "Output (uV)"
};

// The channel values an editor's texts stand for, once every text is checked.
struct TChannelEditorValues {
    std::int32_t Type = 0;
    std::string TypeName;
    std::string Name;
    std::int32_t AIRange = 0;
    double InLow = 0, InHigh = 0, OutLow = 0, OutHigh = 0, Slope = 0;
    std::int32_t Rate = 0;
    bool OnlineAnalysis = false;
    bool Show = true;
    std::int32_t FFTSize = 0;           // used only with OnlineAnalysis
    std::int32_t FFTLow = 0, FFTHigh = 0;
    std::int32_t FFTWindow = 0;
    double ShowScale = 0;
    std::int32_t Port = 0;              // only when the port was asked for
};

// ---------------------------------------------------------------- lists

inline constexpr int kRangeItemCount = 7;
// Caption of a range item ("+/-10.0V" ... "+/-0.1V"); empty outside 0-6.
std::string_view RangeCaption(std::int32_t item);
// Range item of a caption; -1 when the caption is not in the list.
std::int32_t RangeItemOfCaption(std::string_view caption);
// AIRange (± µV) of a range item; 0 outside 0-6.
std::int32_t AIRangeOfItem(std::int32_t item);
// Range item of an AIRange; -1 for a range the board does not offer.
std::int32_t RangeItemOfAIRange(std::int32_t aiRange);

// Item of the frequency-base list (0 = 1024, 1 = 10000, 2 = 20000); -1 for another base.
std::int32_t FrequencyBaseItem(std::int32_t frequencyBase);
// The rate list of a frequency base, and the rate and FFT size a base change selects.
std::vector<std::string> RateItems(std::int32_t frequencyBase);
std::int32_t DefaultRate(std::int32_t frequencyBase);     // 128 for 1024, 200 otherwise
std::int32_t DefaultFFTSize(std::int32_t frequencyBase);  // 128 for 1024, 64 otherwise
// The FFT size list: "64" ... "1024".
const std::vector<std::string>& FFTSizeItems();
inline constexpr std::int32_t kMinEditorFFTSize = 64;
inline constexpr std::int32_t kMaxEditorFFTSize = 1024;
// Names of the FFT window list, in id order ("Blackman" 0 ... "None" 6).
const std::vector<std::string>& FFTWindowItems();

// ---------------------------------------------------------------- texts

// A number as the editor and grids show it: the shortest text that reads back
// as the same double ("0", "100", "5000", "16666.666666666668").
std::string NumberText(double value);
// Whole texts only (surrounding blanks allowed); false for anything else,
// including infinities and NaN.
bool ParseNumber(std::string_view text, double& value);
bool ParseWholeNumber(std::string_view text, std::int32_t& value);

// ---------------------------------------------------------------- editor

// Shows a channel in the editor: every field from the channel, the FFT size
// only when the channel has online analysis, and the captions of the channel
// (subject and channel 0-based).
void ShowChannelInEditor(TChannelEditor& editor, const TADChannelConfig& channel, int subject, int channelIndex);
// Shows a type's defaults: as above without the port, the FFT size and the box caption.
void ShowTypeDefaultsInEditor(TChannelEditor& editor, const TADChannelConfig& defaults);

// Checks every text of the editor against the frequency base; on success fills
// `values` (the port too when `withPort`). The message names the first bad field.
TResult ReadChannelEditor(const TChannelEditor& editor, std::int32_t frequencyBase, bool withPort,
                          TChannelEditorValues& values);

}  // namespace korvalin
