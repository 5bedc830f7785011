/*
 * Builds the European Data Format header bytes of an extraction. BuildEdfHeader fills the 256-byte
 * fixed part of TEDF and one TSignalHeader per channel, taking each channel's scale from its data
 * type and unit. EncodeEdfHeader then writes the fixed part, followed by each field for all
 * signals. Every field goes through EdfField, EdfDecimal or EdfInteger, which give text of a fixed
 * width that does not depend on the locale, and EdfFloatSample applies the same tenth scale to
 * float samples.
 */
#include "exports/EdfHeader.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "common/Clock.h"
#include "recording/TypeNameTable.h"

namespace korvalin {

namespace {

// The 16-bit sample range; every digital range uses all of it.
constexpr std::int64_t kEdfMinimum = -32768;
constexpr std::int64_t kEdfMaximum = 32767;

std::string Dimension(std::int32_t channelType) {
    switch (channelType) {
        case 2: return "degC";   // TMP
        case 6: return "mmHg";   // BLP
        case 7: return "ml";     // RSP
        default: return "uV";
    }
}

// A respiration volume recorded in microlitres ("uL", "µL").
bool Microlitres(const std::string& unit) {
    return unit == "uL" || unit == "ul" || unit == "\xC2\xB5L" || unit == "\xC2\xB5l";
}

// Writes each value as its last two decimal digits (2024 gives 24), joined by dots into 8
// characters.
std::string TwoDigits(std::int64_t a, std::int64_t b, std::int64_t c) {
    char text[16];
    const auto put = [](char* p, std::int64_t v) {
        p[0] = static_cast<char>('0' + v / 10 % 10);
        p[1] = static_cast<char>('0' + v % 10);
    };
    put(text, a);
    text[2] = '.';
    put(text + 3, b);
    text[5] = '.';
    put(text + 6, c);
    return std::string(text, 8);
}

}  // namespace

void TSignalHeader::SetDefault() {
    Label.clear();
    Transducer.clear();
    Dimension.clear();
    // A default signal header maps -1000..1000 physical onto the full digital range, with 128
    // samples.
    PhysicalMinimum = "-1000";
    PhysicalMaximum = "1000";
    DigitalMinimum = EdfInteger(kEdfMinimum);
    DigitalMaximum = EdfInteger(kEdfMaximum);
    Prefiltering.clear();
    Samples = "128";
    Reserved.clear();
}

std::string EdfField(const std::string& text, std::size_t width) {
    std::string out;
    out.reserve(width);
    for (char c : text) {
        // Text longer than width is cut; any byte outside printable ASCII, including each byte of
        // a multibyte character, becomes '_'.
        if (out.size() == width) break;
        const auto u = static_cast<unsigned char>(c);
        out.push_back(u >= 32 && u <= 126 ? c : '_');
    }
    out.resize(width, ' ');
    return out;
}

std::string EdfDecimal(double value, int precision) {
    char text[64];
    // to_chars ignores the locale, so the decimal point is always '.'.
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, precision);
    return std::string(text, r.ptr);
}

std::string EdfInteger(std::int64_t value) {
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, value);
    return std::string(text, r.ptr);
}

void EdfStartTexts(const TEdfStart& start, std::string& date, std::string& time) {
    // Dates from 1985 up to, but not including, 2085 fit the two-digit year without ambiguity.
    const double first = EncodeDate(1985, 1, 1);
    const double last = EncodeDate(2085, 1, 1);
    double day = std::floor(start.StartDate);
    std::int64_t second = SecondOfDay(start.StartTime);
    // Because the test is negated, it also catches a NaN date.
    if (!(day >= first && day < last)) {
        // Never stamped (or outside the years the two-digit field can say).
        day = first;
        second = 0;
    }
    second += start.OffsetSeconds;
    // Example: 23:30:00 (84600 s) plus a 3600 s offset gives 88200, which carries to the next day
    // at 1800 s, shown as 00.30.00.
    day += static_cast<double>(second / 86400);
    second %= 86400;
    int y = 0, m = 0, d = 0;
    DecodeDate(day, y, m, d);
    date = TwoDigits(d, m, y % 100);
    time = TwoDigits(second / 3600, second / 60 % 60, second % 60);
}

void BuildEdfHeader(const std::string& subjectName, const TEdfStart& start, std::int32_t recordSeconds,
                    std::int64_t recordCount, const std::vector<TEdfChannel>& channels, TEDF& edf,
                    std::vector<TSignalHeader>& signals) {
    const auto ns = static_cast<std::int32_t>(channels.size());
    edf.SignalCount = ns;
    edf.RecordDuration = recordSeconds;
    // 256 bytes of fixed header plus 256 per signal, so 3 channels give 1024.
    edf.HeaderBytes = 256 * (ns + 1);
    std::string date, time;
    EdfStartTexts(start, date, time);
    // The widths 8+80+80+8+8+8+44+8+8+4 add up to exactly 256, the size copied into Header.
    const std::string fixed = EdfField("0", 8) + EdfField(subjectName, 80) + EdfField("", 80) + EdfField(date, 8) +
                              EdfField(time, 8) + EdfField(EdfInteger(edf.HeaderBytes), 8) + EdfField("", 44) +
                              EdfField(EdfInteger(recordCount), 8) + EdfField(EdfInteger(recordSeconds), 8) +
                              EdfField(EdfInteger(ns), 4);
    std::memcpy(edf.Header.data(), fixed.data(), edf.Header.size());

    signals.assign(channels.size(), TSignalHeader{});
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const TEdfChannel& c = channels[i];
        TSignalHeader& s = signals[i];
        const bool tenths = c.DataType == kDataFloat32;
        // Whole microlitres of a respiration channel: its "ml" in thousandths.
        const bool thousandths = !tenths && c.ChannelType == 7 && Microlitres(c.Unit);
        s.Label = c.Name;
        s.Transducer = "Undefined";
        s.Dimension = Dimension(c.ChannelType);
        // Example: a float channel divides by 10, giving -3276.8..3276.7; a microlitre channel
        // divides by 1000, giving -32.768..32.767 with three decimals.
        const double scale = tenths ? 10.0 : thousandths ? 1000.0 : 1.0;
        s.PhysicalMinimum = EdfDecimal(static_cast<double>(kEdfMinimum) / scale, thousandths ? 3 : 1);
        s.PhysicalMaximum = EdfDecimal(static_cast<double>(kEdfMaximum) / scale, thousandths ? 3 : 1);
        s.DigitalMinimum = EdfInteger(kEdfMinimum);
        s.DigitalMaximum = EdfInteger(kEdfMaximum);
        s.Prefiltering.clear();
        // Samples per record are the rate times the record length: 128 Hz over 30 s gives 3840.
        s.Samples = EdfInteger(static_cast<std::int64_t>(c.Rate) * recordSeconds);
        s.Reserved.clear();
    }
}

std::vector<std::uint8_t> EncodeEdfHeader(const TEDF& edf, const std::vector<TSignalHeader>& signals) {
    // Fields are grouped by kind rather than by signal, the order in which the format lays them
    // out.
    std::string out(edf.Header.begin(), edf.Header.end());
    const auto each = [&](std::string TSignalHeader::*field, std::size_t width) {
        for (const auto& s : signals) out += EdfField(s.*field, width);
    };
    each(&TSignalHeader::Label, 16);
    each(&TSignalHeader::Transducer, 80);
    each(&TSignalHeader::Dimension, 8);
    each(&TSignalHeader::PhysicalMinimum, 8);
    each(&TSignalHeader::PhysicalMaximum, 8);
    each(&TSignalHeader::DigitalMinimum, 8);
    each(&TSignalHeader::DigitalMaximum, 8);
    each(&TSignalHeader::Prefiltering, 80);
    each(&TSignalHeader::Samples, 8);
    each(&TSignalHeader::Reserved, 32);
    return std::vector<std::uint8_t>(out.begin(), out.end());
}

std::int16_t EdfFloatSample(float x) {
    const double v = static_cast<double>(x) * 10.0;
    // Example: 12.34 becomes 123.4, which rounds to 123; 5000 would give 50000, held to 32767.
    if (std::isnan(v)) return 0;
    const double r = std::round(v);
    if (r <= static_cast<double>(kEdfMinimum)) return static_cast<std::int16_t>(kEdfMinimum);
    if (r >= static_cast<double>(kEdfMaximum)) return static_cast<std::int16_t>(kEdfMaximum);
    return static_cast<std::int16_t>(r);
}

}  // namespace korvalin
