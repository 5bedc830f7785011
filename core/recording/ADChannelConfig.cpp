/*
 * Fills a channel with the defaults of its type from a per-type table, and checks a channel head
 * read from a file. SetChannelType first resets the flags and reserved bytes common to every type.
 * Only for a known type does it then copy the table row, add the EEG online-spectrum settings and
 * derive Slope from the ranges. Validate returns the first problem it finds as text, or an empty
 * string when the head can be used.
 */
#include "recording/ADChannelConfig.h"

#include <bit>

#include "recording/SpectrumSettings.h"

namespace korvalin {

namespace {

// One row of kTypeDefaults; the rows must follow the channel type numbers, since SetChannelType
// indexes the table by type.
struct TTypeDefaults {
    const char* Name;
    const char* TypeName;
    std::int32_t DataType;
    std::int32_t Rate;
    double InLow, InHigh, OutHigh;
    const char* InputUnit;
    const char* OutputUnit;
    double ShowScale;
};

// Per-type defaults, indexed by channel type.
constexpr TTypeDefaults kTypeDefaults[kChannelTypeCount] = {
    {"EEG", "EEG", kDataInt16, 128, 0, 100, 500000, "uV", "uV", 500},
    {"EMG", "EMG", kDataInt16, 128, 0, 100, 200000, "uV", "uV", 500},
    {"TMP", "TMP", kDataFloat32, 1, 30, 42, 200000, "C", "uV", 5},
    {"ACT", "ACT", kDataInt16, 4, 0, 100, 200000, "uV", "uV", 500},
    {"EOG", "EOG", kDataInt16, 128, 0, 100, 200000, "uV", "uV", 500},
    {"ECG", "ECG", kDataInt16, 1024, 0, 100, 200000, "uV", "uV", 2000},
    {"BLP", "BLP", kDataInt16, 32, 0, 500, 200000, "mmHg", "uV", 100},
    {"RSP", "RSP", kDataInt16, 32, 0, 10, 20000, "mL", "uV", 10000},
    {"ERP", "ERP", kDataInt16, 1024, 0, 100, 500000, "uV", "uV", 1000},
    {"Piezo", "PZA", kDataInt16, 128, 0, 100, 20000, "uV", "uV", 10},
};

}  // namespace

TADChannelConfig& SetChannelType(TADChannelConfig& c, std::int32_t t) {
    c.ChannelType = t;
    c.FFTWindow = fwiNone;
    c.DataType = kDataInt16;
    c.AIRange = 5000000;
    c.OnlineAnalysis = 0;
    c.ShowChannel = 1;
    c.SaveFlag = 1;
    c.Compress = 0;
    c.DerivedDeletable = 0;
    c.SpectrumSelected = 0;
    c.Invert = 0;
    c.Reserved96 = {};
    c.Reserved101 = {};
    c.Reserved106 = 0;
    c.Reserved110 = 0;
    c.OperationCount = 0;
    // An unknown type keeps its earlier name, units, rate, ranges and Slope; only the resets above
    // apply to it.
    if (t >= 0 && t < kChannelTypeCount) {
        const TTypeDefaults& d = kTypeDefaults[t];
        c.Name = d.Name;
        c.TypeName = d.TypeName;
        c.DataType = d.DataType;
        c.Rate = d.Rate;
        c.InLow = d.InLow;
        c.InHigh = d.InHigh;
        c.OutLow = 0;
        c.OutHigh = d.OutHigh;
        c.InputUnit = d.InputUnit;
        c.OutputUnit = d.OutputUnit;
        c.ShowScale = d.ShowScale;
        // Only EEG gets an online spectrum by default: a 256-point Hanning FFT with 41 bins shown.
        if (t == ctEEG) {
            c.OnlineAnalysis = 1;
            c.FFTLow = 0;
            c.FFTHigh = 101;
            c.FFTHighBin = 101;
            c.FFTShownBins = 41;
            c.FFTSize = 256;
            c.FFTWindow = fwiHanning;
            c.SpectrumSelected = 1;
        }
        // Output units per input unit: EEG gives (500000 - 0) / (100 - 0) = 5000, and TMP gives
        // (200000 - 0) / (42 - 30) ≈ 16666.7.
        c.Slope = (c.OutHigh - c.OutLow) / (c.InHigh - c.InLow);
    }
    return c;
}

std::string TADChannelHead::Validate(std::int32_t frequencyBase) const {
    if (!TextsTerminated(*this)) return "channel text without terminator";
    if (ChannelType < 0 || ChannelType >= kChannelTypeCount) return "unknown channel type";
    if (DataType != kDataInt16 && DataType != kDataFloat32) return "unknown sample data type";
    if (ADPort < 0 || ADPort > 63) return "board input out of range (0-63)";
    // The rate must divide the base evenly: with a base of 1024, a rate of 128 passes and a rate
    // of 100 fails.
    if (Rate < 1 || Rate > frequencyBase || frequencyBase % Rate != 0)
        return "sample rate does not divide the frequency base";
    if (FFTWindow < 0 || FFTWindow >= kFFTWindowIdCount) return "unknown FFT window";
    // Size 0 passes here; negative sizes are rejected before the unsigned cast, so has_single_bit
    // only ever sees 1 to 65536.
    if (FFTSize < 0 || FFTSize > kMaxFFTSize || (FFTSize != 0 && !std::has_single_bit(static_cast<unsigned>(FFTSize))))
        return "FFT size is not a power of 2";
    // An online channel must also pass IsValidSpectrumSize, so a size of 0 fails for it here.
    if (OnlineAnalysis && !IsValidSpectrumSize(FFTSize))
        return "FFT size of an online spectrum must be a power of 2 from 2 to 1024";
    // Bins may reach 65536 / 2 + 1 = 32769, the bin count of the largest FFT allowed.
    const std::int32_t maxBin = kMaxFFTSize / 2 + 1;
    for (std::int32_t bin : {FFTLow, FFTHigh, FFTHighBin, FFTShownBins})
        if (bin < 0 || bin > maxBin) return "FFT bin out of range";
    return {};
}

}  // namespace korvalin
