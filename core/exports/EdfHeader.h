// The European Data Format header of an extraction: the 256-byte fixed
// header and one 256-byte signal header per channel, every field printable
// ASCII, left-aligned and padded with blanks, every number written the same
// whatever the locale.
//
// One data record is one data block of the recording. A 16-bit channel is
// written as stored, one count a microvolt (a unit of its own quantity); a
// float channel times 10, rounded and held to the 16-bit range, so one count
// is a tenth. A 16-bit respiration channel recorded in microlitres ("uL")
// keeps the dimension "ml" with one count a thousandth of a ml. The digital
// and physical ranges follow the data type, so that no sample lies outside
// them and every reader scales them back exactly.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korvalin {

// One signal header: the standard's fields in its order and widths.
struct TSignalHeader {
    std::string Label;             // 16
    std::string Transducer;        // 80
    std::string Dimension;         // 8
    std::string PhysicalMinimum;   // 8
    std::string PhysicalMaximum;   // 8
    std::string DigitalMinimum;    // 8
    std::string DigitalMaximum;    // 8
    std::string Prefiltering;      // 80
    std::string Samples;           // 8
    std::string Reserved;          // 32

    TSignalHeader() { SetDefault(); }
    void SetDefault();
};

// The fixed header under construction.
struct TEDF {
    std::array<char, 256> Header{};
    std::int32_t HeaderBytes = 256;
    std::int32_t RecordDuration = 0;
    std::int32_t SignalCount = 0;
};

// What the header needs of one exported channel.
struct TEdfChannel {
    std::string Name;
    std::int32_t ChannelType = 0;
    std::int32_t DataType = 2;
    std::int32_t Rate = 0;
    std::string Unit;  // the channel's input unit: a respiration channel in µL is written in ml
};

struct TEdfStart {
    // Date-times (days since 1899-12-30) as the recording stores them; a
    // date before 1985 (never stamped) gives the standard's 01.01.85.
    double StartDate = 0;
    double StartTime = 0;
    // Seconds from the recording's start to the first exported record.
    std::int64_t OffsetSeconds = 0;
};

// Printable ASCII of `text`, cut or padded with blanks to `width`.
std::string EdfField(const std::string& text, std::size_t width);
// A number as "%-8.1f" and "%-8d" would write it in the C locale.
std::string EdfDecimal(double value, int precision);
std::string EdfInteger(std::int64_t value);

// "dd.mm.yy" and "hh.mm.ss" of the first exported record.
void EdfStartTexts(const TEdfStart& start, std::string& date, std::string& time);

// Fills the fixed header and one signal header per channel.
void BuildEdfHeader(const std::string& subjectName, const TEdfStart& start, std::int32_t recordSeconds,
                    std::int64_t recordCount, const std::vector<TEdfChannel>& channels, TEDF& edf,
                    std::vector<TSignalHeader>& signals);

// The header bytes as written: the fixed header, then each field for every
// signal in turn (all labels, all transducers, ...).
std::vector<std::uint8_t> EncodeEdfHeader(const TEDF& edf, const std::vector<TSignalHeader>& signals);

// A float sample as written: x times 10, rounded half away from zero and
// held to -32768..32767 (0 for a sample that is not a number).
std::int16_t EdfFloatSample(float x);

}  // namespace korvalin
