/*
 * Converts between a channel's stored settings and the texts of the channel editor's fields, and
 * validates the texts the user enters. Index lookups map range items to captions and board ranges,
 * and frequency bases to their items and rate lists. NumberText formats the numbers that
 * ShowChannelInEditor and ShowTypeDefaultsInEditor put into fields, and ParseNumber and
 * ParseWholeNumber read them back. ReadChannelEditor checks every field in a fixed order into a
 * local copy. It returns the first failure as a message for the user, and only a fully valid
 * editor reaches `out`.
 */
#include "acquisition/ChannelEditor.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>

namespace korvalin {

namespace {

// The captions are listed in the same item order as kAIRanges, and the assertion below keeps the
// two the same length.
constexpr std::string_view kRangeCaptions[kRangeItemCount] = {"+/-10.0V", "+/-5.0V", "+/-2.0V", "+/-1.0V",
                                                              "+/-0.5V",  "+/-0.2V", "+/-0.1V"};
static_assert(std::size(kAIRanges) == kRangeItemCount);

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Largest bin a channel head may name.
constexpr std::int32_t kMaxFFTBin = kMaxFFTSize / 2 + 1;

}  // namespace

// ---------------------------------------------------------------- lists

std::string_view RangeCaption(std::int32_t item) {
    // An out-of-range item gives an empty view rather than reading past the table.
    return item >= 0 && item < kRangeItemCount ? kRangeCaptions[item] : std::string_view();
}

std::int32_t RangeItemOfCaption(std::string_view caption) {
    // The caption must match exactly, with no trimming; no match gives -1.
    for (std::int32_t i = 0; i < kRangeItemCount; ++i)
        if (kRangeCaptions[i] == caption) return i;
    return -1;
}

// An unknown item maps to range 0, which RangeItemOfAIRange finds in no item.
std::int32_t AIRangeOfItem(std::int32_t item) { return item >= 0 && item < kRangeItemCount ? kAIRanges[item] : 0; }

std::int32_t RangeItemOfAIRange(std::int32_t aiRange) {
    for (std::int32_t i = 0; i < kRangeItemCount; ++i)
        if (kAIRanges[i] == aiRange) return i;
    return -1;
}

std::int32_t FrequencyBaseItem(std::int32_t frequencyBase) {
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(kFrequencyBases)); ++i)
        if (kFrequencyBases[i] == frequencyBase) return i;
    return -1;
}

std::vector<std::string> RateItems(std::int32_t frequencyBase) {
    std::vector<std::string> items;
    // Base 1024 lists the powers of two from 1 to 1024, which is 11 items.
    if (frequencyBase == 1024) {
        for (std::int32_t r = 1; r <= 1024; r *= 2) items.push_back(std::to_string(r));
    } else if (frequencyBase == 10000 || frequencyBase == 20000) {
        items = {"1",   "2",   "4",   "5",   "8",   "10",   "15",   "16",   "20",   "25",   "40",    "50",
                 "80",  "100", "125", "200", "250", "400",  "500",  "1000", "2000", "2500", "5000", "10000"};
        // Only the 20000 Hz base adds its own rate, 20000.
        if (frequencyBase == 20000) items.push_back("20000");
    }
    // Any other base gives an empty list, so ReadChannelEditor refuses every rate for it.
    return items;
}

std::int32_t DefaultRate(std::int32_t frequencyBase) { return frequencyBase == 1024 ? 128 : 200; }
std::int32_t DefaultFFTSize(std::int32_t frequencyBase) { return frequencyBase == 1024 ? 128 : 64; }

const std::vector<std::string>& FFTSizeItems() {
    static const std::vector<std::string> items = {"64", "128", "256", "512", "1024"};
    return items;
}

const std::vector<std::string>& FFTWindowItems() {
    // Built once from the window name table, in its order, on first use.
    static const std::vector<std::string> items(TTypeNameTable::FFTWindows.begin(), TTypeNameTable::FFTWindows.end());
    return items;
}

// ---------------------------------------------------------------- texts

std::string NumberText(double value) {
    if (value == 0) return "0";  // also -0
    // Plain digits for the magnitudes a calibration or scale has; exponents
    // only where plain digits would run long.
    const double magnitude = std::fabs(value);
    // For example, 0.5 becomes "0.5" in fixed notation, while 1e-7 falls outside the plain range
    // and gets the shortest form, "1e-07".
    const bool plain = magnitude >= 1e-6 && magnitude < 1e15;
    char buffer[400];
    // Without a precision, to_chars writes the shortest digits that read back to the same double.
    const auto r = plain ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                         : std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

bool ParseNumber(std::string_view text, double& value) {
    text = Trim(text);
    if (text.empty()) return false;
    double v = 0;
    // from_chars accepts no leading '+'. The trailing-position test refuses text such as "3x", and
    // isfinite refuses "inf" and "nan".
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v)) return false;
    // `value` is written only on success, so a failed parse leaves the caller's number as it was.
    value = v;
    return true;
}

bool ParseWholeNumber(std::string_view text, std::int32_t& value) {
    text = Trim(text);
    if (text.empty()) return false;
    std::int32_t v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // A fraction such as "12.5" stops at the '.', and a number beyond the int32 range sets an
    // error code, so both are refused.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
    value = v;
    return true;
}

// ---------------------------------------------------------------- editor

namespace {

void ShowCommon(TChannelEditor& e, const TADChannelConfig& c) {
    e.TypeIndex = c.ChannelType;
    e.Name = c.Name.Str();
    e.InputUnit = c.InputUnit.Str();
    e.InputLabel = "Input (" + c.InputUnit.Str() + ")";
    e.OutputLabel = "Output (" + c.OutputUnit.Str() + ")";
    e.RangeItem = RangeItemOfAIRange(c.AIRange);
    e.InLow = NumberText(c.InLow);
    e.InHigh = NumberText(c.InHigh);
    e.OutLow = NumberText(c.OutLow);
    e.OutHigh = NumberText(c.OutHigh);
    e.Slope = NumberText(c.Slope);
    e.Rate = std::to_string(c.Rate);
    e.ShowScale = NumberText(c.ShowScale);
    e.OnlineFFT = c.OnlineAnalysis != 0;
    e.Show = c.ShowChannel != 0;
    // The FFT range is shown with the channel, so that setting a channel
    // without touching it keeps the channel's own range.
    e.FFTLow = std::to_string(c.FFTLow);
    e.FFTHigh = std::to_string(c.FFTHigh);
    e.WindowName = std::string(TTypeNameTable::FFTWindowName(c.FFTWindow));
    e.SetAllCaption = "Set All " + c.TypeName.Str() + " Chs";
}

}  // namespace

void ShowChannelInEditor(TChannelEditor& e, const TADChannelConfig& c, int subject, int channelIndex) {
    ShowCommon(e, c);
    if (c.OnlineAnalysis) e.FFTSize = std::to_string(c.FFTSize);
    e.BoxCaption = "Subject " + std::to_string(subject + 1) + "; Channel " + std::to_string(channelIndex + 1);
    // Only a real channel shows its caption box and board input; the type defaults leave those
    // fields untouched.
    e.Port = std::to_string(c.ADPort);
}

void ShowTypeDefaultsInEditor(TChannelEditor& e, const TADChannelConfig& defaults) { ShowCommon(e, defaults); }

TResult ReadChannelEditor(const TChannelEditor& e, std::int32_t frequencyBase, bool withPort,
                          TChannelEditorValues& out) {
    // All results go into this local copy, so `out` is untouched when any check fails.
    TChannelEditorValues v;
    auto fail = [](std::string text) { return TResult::Failure(std::move(text)); };

    if (e.TypeIndex < 0 || e.TypeIndex >= kChannelTypeCount) return fail("Choose a channel type.");
    v.Type = e.TypeIndex;
    v.TypeName = std::string(TTypeNameTable::ChannelTypeName(e.TypeIndex));
    // The length is counted in bytes of the text.
    if (e.Name.size() > kChannelTextChars)
        return fail("The channel name " + Quoted(e.Name) + " is longer than 15 characters.");
    v.Name = e.Name;
    if (e.RangeItem < 0 || e.RangeItem >= kRangeItemCount) return fail("Choose an input range.");
    v.AIRange = AIRangeOfItem(e.RangeItem);

    // The table ties each label to its field text and target, so the first field that does not
    // parse is named in the message.
    const struct {
        const char* Label;
        const std::string& Text;
        double& Value;
    } numbers[] = {{"In Low", e.InLow, v.InLow},
                   {"In High", e.InHigh, v.InHigh},
                   {"Out Low", e.OutLow, v.OutLow},
                   {"Out High", e.OutHigh, v.OutHigh}};
    for (const auto& n : numbers)
        if (!ParseNumber(n.Text, n.Value)) return fail(std::string(n.Label) + " is not a number: " + Quoted(n.Text) + ".");
    if (v.InHigh == v.InLow) return fail("In High equals In Low: the calibration needs two different inputs.");
    if (v.OutHigh == v.OutLow) return fail("Out High equals Out Low: the calibration slope would be 0.");
    // For example, In 0 to 10 and Out 0 to 100 give a slope of 10.
    v.Slope = (v.OutHigh - v.OutLow) / (v.InHigh - v.InLow);
    if (!std::isfinite(v.Slope) || v.Slope == 0)
        return fail("The calibration slope of these inputs and outputs cannot be used.");

    const std::vector<std::string> rates = RateItems(frequencyBase);
    const std::string_view rateText = Trim(e.Rate);
    // The trimmed text must equal one list entry exactly, so "0128" is refused even though it
    // parses as 128.
    if (std::find(rates.begin(), rates.end(), rateText) == rates.end() || !ParseWholeNumber(rateText, v.Rate))
        return fail("The rate " + Quoted(e.Rate) + " is not in the rate list of the frequency base " +
                    std::to_string(frequencyBase) + " Hz.");
    // A rate that does not divide the base would take its samples from other inputs.
    if (frequencyBase % v.Rate != 0)
        return fail("The rate " + std::to_string(v.Rate) + " Hz does not divide the frequency base " +
                    std::to_string(frequencyBase) + " Hz.");

    v.OnlineAnalysis = e.OnlineFFT;
    v.Show = e.Show;
    if (v.OnlineAnalysis) {
        // The size is checked only with online FFT on; without it, any FFTSize text is ignored and
        // v keeps its default.
        if (!ParseWholeNumber(e.FFTSize, v.FFTSize) || v.FFTSize < kMinEditorFFTSize || v.FFTSize > kMaxEditorFFTSize ||
            !std::has_single_bit(static_cast<unsigned>(v.FFTSize)))
            return fail("The FFT size " + Quoted(e.FFTSize) + " is not a power of two from 64 to 1024.");
    }
    // Both ends of the range are checked even without online FFT, since the channel stores them
    // either way.
    if (!ParseWholeNumber(e.FFTLow, v.FFTLow) || !ParseWholeNumber(e.FFTHigh, v.FFTHigh) || v.FFTLow < 0 ||
        v.FFTHigh > kMaxFFTBin || v.FFTLow > v.FFTHigh)
        return fail("The FFT range " + Quoted(e.FFTLow) + " to " + Quoted(e.FFTHigh) +
                    " must be whole numbers from 0 to " + std::to_string(kMaxFFTBin) + ", low not above high.");
    // The trimmed window name must be one of the table's names; an unknown name gives a negative
    // id and is refused.
    v.FFTWindow = TTypeNameTable::FFTWindowId(Trim(e.WindowName));
    if (v.FFTWindow < 0) return fail("Unknown FFT window " + Quoted(e.WindowName) + ".");
    if (!ParseNumber(e.ShowScale, v.ShowScale) || v.ShowScale <= 0)
        return fail("The show scale " + Quoted(e.ShowScale) + " is not a number above 0.");
    if (withPort) {
        // The board input is read only when withPort is set, so reading the type defaults skips
        // it.
        if (!ParseWholeNumber(e.Port, v.Port) || v.Port < 0 || v.Port >= kMaxADInputs)
            return fail("The board input " + Quoted(e.Port) + " is not a whole number from 0 to 63.");
    }
    out = std::move(v);
    return TResult::Success();
}

}  // namespace korvalin
