/*
 * Turns the last two seconds of a channel's int16 history into an averaged power spectrum, reads
 * its spectral edge frequencies, and formats numbers for the SEF line. ComputeOnlineSpectrum lays
 * the block out in windows through Windows, transforms them with FFT and averages their powers.
 * UpdateChannel feeds it from History16 and copies the average into Spectrum, from which
 * ComputeOnlineSEF reads the edges. Reserve sizes both members ahead, and a transform length that
 * cannot be allocated yields an empty result instead of an exception.
 */
#include "signal/OnlineSpectrum.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/CNumberFormat.h"
#include "signal/Conversion.h"
#include "signal/SpectralEdge.h"

namespace korvalin {

namespace {

// Writes FormatGeneral into buf (at least 32 bytes); returns the length.
int FormatGeneralInto(char* buf, std::size_t size, double value) {
    // -0.0 compares equal to 0.0, so this stores a positive zero.
    if (value == 0.0) value = 0.0;  // no "-0"
    const TCNumberFormat cNumbers;  // "." whatever the locale
    int n = std::snprintf(buf, size, "%.15G", value);
    // Exponents as "1.5E-5" and "1E20": no plus sign, no leading zeros.
    if (char* e = std::strchr(buf, 'E')) {
        char* sign = e + 1;
        if (*sign == '+') std::memmove(sign, sign + 1, std::strlen(sign + 1) + 1);
        char* digits = *sign == '-' ? sign + 1 : sign;
        char* first = digits;
        while (*first == '0' && first[1] != '\0') ++first;
        if (first != digits) std::memmove(digits, first, std::strlen(first) + 1);
        n = static_cast<int>(std::strlen(buf));
    }
    return n;
}

}  // namespace

std::string FormatGeneral(double value) {
    char buf[48];
    FormatGeneralInto(buf, sizeof buf, value);
    return buf;
}

TOnlineSpectrum::TOnlineSpectrum() { FFT.SetWgtWin(fwCos2); }

const TFFT& TOnlineSpectrum::ComputeOnlineSpectrum(const std::int16_t* samples, std::int32_t length,
                                                   std::int32_t windowSize) {
    if (!IsValidSpectrumSize(windowSize) || samples == nullptr) {
        Windows.Setup(0, windowSize);
        return Windows;
    }
    // The layout of the previous channel serves again when it is the same:
    // every window's Data is overwritten below.
    if (Windows.WindowCount == 0 || Windows.DataLength != length || Windows.WindowSize != windowSize ||
        static_cast<std::int32_t>(Windows.Windows.size()) != Windows.WindowCount) {
        if (Windows.Setup(length, windowSize) == 0) return Windows;
    }
    // FFT is a public member, so its window is set again before every use.
    FFT.SetWgtWin(fwCos2);
    try {
        Windows.PowerSpectraOf(samples, length, FFT, windowSize / 2);
    } catch (const TFastFourierError&) {  // no memory for a new length: no spectrum this time
        Windows.Setup(0, windowSize);
        return Windows;
    }
    return Windows.AverageWindows();
}

bool TOnlineSpectrum::HasOnlineSpectrum(const TADChannelConfig& c) {
    if (!c.OnlineAnalysis || c.DataType != kDataInt16 || c.Rate <= 0) return false;
    // 64-bit products keep large rates from overflowing. With Rate 256, an FFTSize of 512 fits two
    // seconds and 1024 does not.
    if (!IsValidSpectrumSize(c.FFTSize) || 2 * static_cast<std::int64_t>(c.Rate) < c.FFTSize) return false;
    return static_cast<std::int64_t>(c.History16.size()) >= static_cast<std::int64_t>(kHistorySeconds) * c.Rate &&
           c.Spectrum.size() >= static_cast<std::size_t>(c.FFTSize);
}

bool TOnlineSpectrum::UpdateChannel(TADChannelConfig& c) {
    if (!HasOnlineSpectrum(c)) return false;
    // History16 is oldest first, so seconds 58 and 59 are the newest. With Rate 256 the block
    // starts at 14848 and holds 512 samples.
    const std::size_t from = static_cast<std::size_t>(kHistorySeconds - 2) * static_cast<std::size_t>(c.Rate);
    const TFFT& spectrum = ComputeOnlineSpectrum(c.History16.data() + from, 2 * c.Rate, c.FFTSize);
    if (spectrum.WindowCount == 0) return false;
    const auto w = static_cast<std::size_t>(c.FFTSize);
    std::copy(spectrum.Average.begin(), spectrum.Average.begin() + static_cast<std::ptrdiff_t>(w), c.Spectrum.begin());
    // Entries past FFTSize are zeroed so nothing from a former, larger layout stays.
    std::fill(c.Spectrum.begin() + static_cast<std::ptrdiff_t>(w), c.Spectrum.end(), 0.0);
    return true;
}

bool TOnlineSpectrum::ComputeOnlineSEF(TADChannelConfig& c, std::string& label) {
    if (!HasOnlineSpectrum(c)) return false;
    // Bin width in Hz: Rate 256 and FFTSize 512 give 0.5 Hz, and bin 100 lies at 50 Hz.
    const float width = static_cast<float>(c.Rate) / static_cast<float>(c.FFTSize);
    // Only the bins that hold power: 1 .. FFTSize/2 - 1, at most 100.
    const std::int32_t last = std::min({kSEFBins, c.FFTSize / 2 - 1, static_cast<std::int32_t>(c.Spectrum.size()) - 1});
    const TSpectralEdges edges = FindSpectralEdges(c.Spectrum.data(), last, width);
    // An edge that was not reached keeps its previous entry in SEF.Values unless the spectrum
    // holds no power. The label below is built from edges.Values in every case.
    for (std::size_t e = 0; e < edges.Values.size(); ++e)
        if (edges.Reached[e] || !edges.HasPower) c.SEF.Values[e] = edges.Values[e];

    static constexpr const char* kNames[4] = {"SEF50 = ", "SEF75 = ", "SEF90 = ", "SEF95 = "};
    label.clear();
    char number[48];
    for (std::size_t e = 0; e < 4; ++e) {
        if (e > 0) label += "; ";
        label += kNames[e];
        FormatGeneralInto(number, sizeof number, edges.Values[e]);
        label += number;
        label += " Hz";
    }
    return true;
}

bool TOnlineSpectrum::Reserve(const TADChannelConfig& c) {
    if (!IsValidSpectrumSize(c.FFTSize) || c.Rate <= 0) return false;
    try {
        Windows.Reserve(2 * c.Rate, c.FFTSize, fwCos2);
        FFT.SetNumData(c.FFTSize);  // builds the tables of this length, keeps the largest buffer
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace korvalin
