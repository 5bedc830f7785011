// The EDF header fields, the start of the first record and the float
// conversion, worked out by hand from the EDF layout.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "common/Clock.h"
#include "exports/EdfHeader.h"

using namespace korvalin;

namespace {

// Copies the n bytes starting at offset `at` into a string; nothing checks that at + n stays
// within b.
std::string Slice(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t n) {
    return std::string(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

}  // namespace

// An EDF header is 256 bytes plus 256 per signal, so two signals give 256 + 2 × 256 = 768, which
// is both the encoded size and the HeaderBytes field.
TEST(EdfHeader, TwoChannelsEegAndTemperature) {
    TEdfStart start{EncodeDate(2006, 3, 5), EncodeTime(9, 7, 3), 0};
    TEDF edf;
    std::vector<TSignalHeader> signals;
    // The samples-per-record field later reads 1280 and 10: the last tuple value (128 and 1) times
    // the 10-second record duration written at offset 244.
    BuildEdfHeader("Rat7", start, 10, 360, {{"EEG", 0, 2, 128}, {"TMP", 2, 9, 1}}, edf, signals);
    const auto b = EncodeEdfHeader(edf, signals);
    ASSERT_EQ(b.size(), 768u);
    EXPECT_EQ(edf.HeaderBytes, 768);
    EXPECT_EQ(Slice(b, 0, 8), "0       ");
    EXPECT_EQ(Slice(b, 8, 80), "Rat7" + std::string(76, ' '));
    EXPECT_EQ(Slice(b, 88, 80), std::string(80, ' '));
    EXPECT_EQ(Slice(b, 168, 8), "05.03.06");
    EXPECT_EQ(Slice(b, 176, 8), "09.07.03");
    EXPECT_EQ(Slice(b, 184, 8), "768     ");
    EXPECT_EQ(Slice(b, 192, 44), std::string(44, ' '));
    EXPECT_EQ(Slice(b, 236, 8), "360     ");
    EXPECT_EQ(Slice(b, 244, 8), "10      ");
    EXPECT_EQ(Slice(b, 252, 4), "2   ");
    // Each field for both signals in turn.
    std::size_t at = 256;
    // Signal fields are stored field by field, each repeated for every signal, so reading 2 ×
    // width bytes takes one field for both signals. The widths 16 + 80 + 5 × 8 + 80 + 8 + 32 sum
    // to 256 per signal, which is why `at` ends at 768.
    const auto next = [&](std::size_t width) {
        const std::string s = Slice(b, at, 2 * width);
        at += 2 * width;
        return s;
    };
    EXPECT_EQ(next(16), "EEG             TMP             ");
    EXPECT_EQ(next(80), "Undefined" + std::string(71, ' ') + "Undefined" + std::string(71, ' '));
    EXPECT_EQ(next(8), "uV      degC    ");
    // EEG's physical range equals the digital range, while TMP's is one tenth of it, so a raw 368
    // reads as 36.8 degC. This matches EdfFloatSample's scaling by ten.
    EXPECT_EQ(next(8), "-32768.0-3276.8 ");
    EXPECT_EQ(next(8), "32767.0 3276.7  ");
    EXPECT_EQ(next(8), "-32768  -32768  ");
    EXPECT_EQ(next(8), "32767   32767   ");
    EXPECT_EQ(next(80), std::string(160, ' '));
    EXPECT_EQ(next(8), "1280    10      ");
    EXPECT_EQ(next(32), std::string(64, ' '));
    EXPECT_EQ(at, 768u);
}

TEST(EdfHeader, DimensionsByChannelType) {
    TEDF edf;
    std::vector<TSignalHeader> signals;
    // The second tuple value picks the dimension: 0 and 5 give uV, 2 gives degC, 6 gives mmHg and
    // 7 gives ml.
    BuildEdfHeader("", {}, 1, 1, {{"a", 0, 2, 1}, {"b", 2, 9, 1}, {"c", 6, 2, 1}, {"d", 7, 2, 1}, {"e", 5, 2, 1}}, edf,
                   signals);
    ASSERT_EQ(signals.size(), 5u);
    EXPECT_EQ(signals[0].Dimension, "uV");
    EXPECT_EQ(signals[1].Dimension, "degC");
    EXPECT_EQ(signals[2].Dimension, "mmHg");
    EXPECT_EQ(signals[3].Dimension, "ml");
    EXPECT_EQ(signals[4].Dimension, "uV");
}

TEST(EdfHeader, StartOfTheFirstExportedRecord) {
    struct TCase {
        double Date, Time;
        std::int64_t Offset;
        const char* DateText;
        const char* TimeText;
    };
    // The offset seconds are added to the stamp with carries through day, month and year; for
    // example, 23:59:30 + 40 s rolls over to 00.00.10 on the next day. When the date is zero, a
    // fixed date is written and the stored time is ignored: 8:00 plus 3600 s gives 01.00.00, not
    // 09.00.00.
    const TCase cases[] = {
        {EncodeDate(2006, 3, 5), EncodeTime(9, 7, 3), 0, "05.03.06", "09.07.03"},
        {EncodeDate(2006, 3, 5), EncodeTime(9, 7, 3), 20, "05.03.06", "09.07.23"},
        {EncodeDate(2025, 12, 31), EncodeTime(23, 59, 30), 40, "01.01.26", "00.00.10"},
        {EncodeDate(2024, 2, 28), EncodeTime(12, 0, 0), 2 * 86400, "01.03.24", "12.00.00"},
        {EncodeDate(1999, 12, 31), EncodeTime(23, 59, 59), 1, "01.01.00", "00.00.00"},
        {0, 0, 0, "01.01.85", "00.00.00"},         // never stamped
        {0, EncodeTime(8, 0, 0), 3600, "01.01.85", "01.00.00"},
    };
    for (const auto& c : cases) {
        std::string date, time;
        EdfStartTexts({c.Date, c.Time, c.Offset}, date, time);
        EXPECT_EQ(date, c.DateText);
        EXPECT_EQ(time, c.TimeText);
    }
}

// Every byte outside printable ASCII becomes '_', including a tab and each byte of a multibyte
// character. Short text is padded with spaces and long text is cut to the width.
TEST(EdfHeader, FieldsArePrintableAsciiPaddedAndCut) {
    EXPECT_EQ(EdfField("Rat7-M\xc3\xbcller", 16), "Rat7-M__ller    ");
    EXPECT_EQ(EdfField("tab\there", 8), "tab_here");
    EXPECT_EQ(EdfField("0123456789ABCDEFGH", 16), "0123456789ABCDEF");
    EXPECT_EQ(EdfField("", 4), "    ");
    EXPECT_EQ(EdfDecimal(-32768.0, 1), "-32768.0");
    EXPECT_EQ(EdfDecimal(3276.7, 1), "3276.7");
    EXPECT_EQ(EdfInteger(-32768), "-32768");
}

TEST(EdfHeader, FloatSamplesRoundedAndHeldToSixteenBits) {
    struct TCase {
        float X;
        std::int16_t Y;
    };
    // Each value is multiplied by ten, rounded to the nearest integer and clamped to the int16
    // range. Infinities and 1e30 saturate, and NaN gives 0.
    const TCase cases[] = {
        {36.84f, 368}, {-1.23f, -12},   {36.86f, 369},      {-1.27f, -13},    {0.05f, 1},
        {-0.05f, -1},  {0.04f, 0},      {3276.7f, 32767},   {-3276.8f, -32768}, {4000.0f, 32767},
        {-5000.0f, -32768}, {1e30f, 32767}, {-std::numeric_limits<float>::infinity(), -32768},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(EdfFloatSample(c.X), c.Y) << c.X;
}
