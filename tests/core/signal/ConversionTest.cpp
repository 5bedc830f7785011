// Raw counts to channel values and the 60-second histories.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "NumericFixtures.h"
#include "signal/Conversion.h"
#include "signal/SampleRounding.h"

using namespace korvalin;
using korvalin::test::ReadFixture;

namespace {

// A channel with the buffers of a recording: Raw and Work for blockSeconds,
// 60-second histories.
TADChannelConfig Channel(std::int32_t rate, std::int32_t blockSeconds = 1) {
    TADChannelConfig c;
    c.Rate = rate;
    c.InLow = 0;
    c.OutLow = 0;
    c.Slope = 1;
    // 32768 is the count the tests convert to zero, so a block nobody fills contributes zeros; Raw
    // and Work each hold rate × blockSeconds values.
    c.Raw.assign(static_cast<std::size_t>(rate * blockSeconds), 32768);
    c.Work.assign(c.Raw.size(), 0.0f);
    c.History.assign(static_cast<std::size_t>(rate * kHistorySeconds), 0.0f);
    c.History16.assign(c.History.size(), 0);
    return c;
}

// The newest n values of a history.
template <class T>
std::vector<T> Newest(const std::vector<T>& h, std::size_t n) {
    // n must not exceed h.size(), or the begin iterator lands before the start of the vector.
    return std::vector<T>(h.end() - static_cast<std::ptrdiff_t>(n), h.end());
}

}  // namespace

// With range 5000000 µV one count is 2 × 5000000 / 65536 = 152.587890625, which History16 rounds
// to 153.
TEST(Conversion, OneCountIsTwiceTheRangeOver65536) {
    TADChannelConfig c = Channel(2);
    c.Raw = {32768, 32769};
    // The arguments are the channel, the first value in Raw/Work, the block length in seconds
    // (rate × seconds values), the range in µV, and whether to convert Raw (true) or take Work as
    // already converted (false).
    ASSERT_TRUE(ConvertBlock(c, 0, 1, 5000000, true));
    EXPECT_EQ(Newest(c.History, 2), (std::vector<float>{0.0f, 152.587890625f}));
    EXPECT_EQ(Newest(c.History16, 2), (std::vector<std::int16_t>{0, 153}));
}

TEST(Conversion, MatchesSinglePrecisionReference) {
    const auto lines = ReadFixture("conversion.txt");
    int checked = 0;
    // Each convert record uses three lines: the record, then its float values, then its int16
    // values; i + 2 keeps a trailing record from reading past the end.
    for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
        if (lines[i].Tag != "convert") continue;
        // Token 0 is the range, tokens 1 to 3 the calibration, and the counts from token 4 on; the
        // rate equals the count of counts, so one second holds the whole case.
        const auto raw = lines[i].Numbers(4);
        TADChannelConfig c = Channel(static_cast<std::int32_t>(raw.size()));
        c.InLow = lines[i].Num(1);
        c.OutLow = lines[i].Num(2);
        c.Slope = lines[i].Num(3);
        for (std::size_t j = 0; j < raw.size(); ++j) c.Raw[j] = static_cast<std::uint16_t>(raw[j]);
        ASSERT_TRUE(ConvertBlock(c, 0, 1, lines[i].Int(0), true));
        const auto values = lines[i + 1].Numbers();
        const auto h16 = lines[i + 2].Numbers();
        const auto history = Newest(c.History, raw.size());
        const auto history16 = Newest(c.History16, raw.size());
        for (std::size_t j = 0; j < raw.size(); ++j) {
            EXPECT_EQ(history[j], static_cast<float>(values[j])) << "case " << checked << " raw " << raw[j];
            EXPECT_EQ(history16[j], static_cast<std::int16_t>(h16[j])) << "case " << checked << " raw " << raw[j];
            // The single-count path must agree bit for bit with the block path, not merely
            // approximately.
            EXPECT_EQ(ConvertCount(c, static_cast<std::uint16_t>(raw[j]), lines[i].Int(0)), history[j]);
        }
        ++checked;
    }
    // Pins the number of parsed cases so a truncated or mistagged fixture cannot pass by checking
    // nothing.
    EXPECT_EQ(checked, 5);
}

TEST(Conversion, HistoryValuesRoundHalfUpTowardZeroTruncation) {
    // The last value is the float just below 0.5; adding 0.5 in single precision would round the
    // sum to 1.0, so the expected 0 shows the half is not added that way.
    const std::vector<float> work = {2.5f, -2.5f, 1.5f, -1.7f, -0.4f, 40000.7f, -40000.0f, 0.49999997f};
    TADChannelConfig c = Channel(static_cast<std::int32_t>(work.size()));
    c.Work = work;
    ASSERT_TRUE(ConvertBlock(c, 0, 1, 5000000, false));
    // With the last argument false, Work reaches History unchanged; only History16 is rounded.
    EXPECT_EQ(Newest(c.History, work.size()), work);
    EXPECT_EQ(Newest(c.History16, work.size()),
              (std::vector<std::int16_t>{3, -2, 2, -1, 0, 32767, -32768, 0}));
}

// Piezo channels replace each value by its difference from the one before. With SegmentReady set,
// the first difference is 0: {5, 7, 4} becomes {0, 2, -3}, and LastValue keeps the undifferenced
// 4.
TEST(Conversion, PiezoChannelsKeepTheFirstDifference) {
    TADChannelConfig c = Channel(3);
    c.ChannelType = ctPZA;
    c.SegmentReady = 1;  // a recording subject: the difference restarts with the block
    c.Work = {5, 7, 4};
    ASSERT_TRUE(ConvertBlock(c, 0, 1, 5000000, false));
    EXPECT_EQ(c.Work, (std::vector<float>{0, 2, -3}));
    EXPECT_EQ(c.LastValue, 4.0f);

    TADChannelConfig d = Channel(2);
    d.ChannelType = ctPZA;
    // A continuing block takes LastValue as the predecessor of its first value: {6, 6} after 4
    // gives {2, 0}.
    d.SegmentReady = 0;  // runs on from the previous block
    d.LastValue = 4;
    d.Work = {6, 6};
    ASSERT_TRUE(ConvertBlock(d, 0, 1, 5000000, false));
    EXPECT_EQ(d.Work, (std::vector<float>{2, 0}));
    EXPECT_EQ(d.LastValue, 6.0f);
    EXPECT_EQ(Newest(d.History16, 2), (std::vector<std::int16_t>{2, 0}));

    // A one-value block is the case where first and last are the same value; the test pins
    // LastValue at 0, not at the input 9.
    TADChannelConfig one = Channel(1);
    one.ChannelType = ctPZA;
    one.SegmentReady = 1;
    one.Work = {9};
    ASSERT_TRUE(ConvertBlock(one, 0, 1, 5000000, false));
    EXPECT_EQ(one.Work[0], 0.0f);
    EXPECT_EQ(one.LastValue, 0.0f);  // taken after the zeroing
}

TEST(Conversion, InvertedChannelsChangeSign) {
    TADChannelConfig c = Channel(2);
    c.Invert = 1;
    // +10 and -3 counts, so inversion gives -10 × 152.587890625 and +3 × 152.587890625.
    c.Raw = {32768 + 10, 32768 - 3};
    ASSERT_TRUE(ConvertBlock(c, 0, 1, 5000000, true));
    EXPECT_EQ(Newest(c.History, 2), (std::vector<float>{-1525.87890625f, 457.763671875f}));
}

TEST(Conversion, ShiftingKeepsBothHistoriesAsAFullRefreshWould) {
    // 70 one-second blocks of 64 values in a two-second segment: the int16
    // history must equal the rounding of the whole float history, and the
    // float history the newest 60 seconds of converted values.
    std::mt19937 random(7);
    // Draws counts over the full 16-bit range, so saturation and both signs are exercised.
    std::uniform_int_distribution<int> counts(0, 65535);
    for (const std::int32_t type : {ctEEG, ctPZA}) {
        // A two-second Raw/Work buffer at 64 values per second; the history holds 64 × 60 = 3840
        // values.
        TADChannelConfig c = Channel(64, 2);
        c.ChannelType = type;
        c.Slope = 0.37;
        c.InLow = -3.25;
        c.Invert = type == ctPZA;
        std::vector<float> all;
        for (int second = 0; second < 70; ++second) {
            // Alternates the block between the first and second second of the buffer.
            const std::int32_t start = 64 * (second % 2);
            for (int j = 0; j < 64; ++j) c.Raw[start + j] = static_cast<std::uint16_t>(counts(random));
            // Every third second restarts the piezo difference; the others continue from
            // LastValue.
            c.SegmentReady = second % 3 == 0;
            ASSERT_TRUE(ConvertBlock(c, start, 1, 1000000, true));
            // Work holds the converted values after the call, so they are collected as the
            // expected stream.
            all.insert(all.end(), c.Work.begin() + start, c.Work.begin() + start + 64);
            const std::size_t h = c.History.size();
            for (std::size_t i = 0; i < h; ++i) {
                // During the first 59 seconds the index is negative for the oldest slots, which
                // must still read as the initial 0.
                const std::int64_t at = static_cast<std::int64_t>(all.size()) - static_cast<std::int64_t>(h) +
                                        static_cast<std::int64_t>(i);
                const float expected = at < 0 ? 0.0f : all[static_cast<std::size_t>(at)];
                // ASSERT stops at the first mismatch instead of reporting thousands of failures
                // per second.
                ASSERT_EQ(c.History[i], expected) << "second " << second << " index " << i;
                ASSERT_EQ(c.History16[i], RoundToInt16(c.History[i])) << "second " << second << " index " << i;
            }
        }
    }
}

// 32768 is a zero offset times infinity, giving NaN; 40000 and 0 give +∞ and -∞, which saturate to
// 32767 and -32768, while NaN becomes 0.
TEST(Conversion, ZeroSlopeAndInfiniteValuesSaturateSafely) {
    TADChannelConfig c = Channel(3);
    c.Slope = 0;  // equal calibration outputs: an infinite gain
    c.Raw = {32768, 40000, 0};
    ASSERT_TRUE(ConvertBlock(c, 0, 1, 5000000, true));
    EXPECT_TRUE(std::isnan(c.History[c.History.size() - 3]));
    EXPECT_EQ(Newest(c.History16, 3), (std::vector<std::int16_t>{0, 32767, -32768}));
}

// Each rejected call must return false and leave History exactly as before.
TEST(Conversion, BuffersTooSmallOrNegativeArgumentsChangeNothing) {
    TADChannelConfig c = Channel(4);
    c.Raw = {40000, 40000, 40000, 40000};
    const auto before = c.History;
    // Four values per second starting at index 1 would read Raw[4], one past its end.
    EXPECT_FALSE(ConvertBlock(c, 1, 1, 5000000, true));   // Raw ends before start + 4
    EXPECT_FALSE(ConvertBlock(c, -1, 1, 5000000, true));
    EXPECT_FALSE(ConvertBlock(c, 0, -1, 5000000, true));
    c.Rate = 0;
    EXPECT_FALSE(ConvertBlock(c, 0, 1, 5000000, true));
    c.Rate = 4;
    c.History16.resize(10);  // shorter than 60 seconds
    EXPECT_FALSE(ConvertBlock(c, 0, 1, 5000000, true));
    EXPECT_EQ(c.History, before);
    // The calibration path fails the same length check, since History16 is still 10 values long.
    EXPECT_FALSE(ConvertCalibrationBlock(c, 0, 1, 4, 5000000));
    EXPECT_EQ(c.History, before);
}

TEST(Conversion, BlocksLongerThanTheHistoryKeepTheirNewestValues) {
    // Rate 1 with a 61-second block: 61 values against a 60-value history.
    TADChannelConfig c = Channel(1, 61);
    for (std::size_t i = 0; i < c.Work.size(); ++i) c.Work[i] = static_cast<float>(i);
    ASSERT_TRUE(ConvertBlock(c, 0, 61, 5000000, false));
    // The oldest value 0 is dropped; the history keeps 1 through 60.
    EXPECT_EQ(c.History.front(), 1.0f);
    EXPECT_EQ(c.History.back(), 60.0f);
    EXPECT_EQ(c.History16.back(), 60);
}

TEST(Conversion, CalibrationCountsAtTheChannelsRange) {
    // One count is 2 x range / 65536 µV: 152.587890625 at ±5 V, 6.103515625 at ±0.2 V.
    struct TCase {
        std::int32_t Range;
        std::vector<float> History;
        std::vector<std::int16_t> History16;
    };
    // At ±5 V, 32760 is -8 counts, giving -1220.703125, and History16 gives -1220.203125 truncated
    // to -1220; at ±0.2 V one count is 6.103515625, which rounds to 6.
    for (const TCase& k : {TCase{5000000, {0.0f, 152.587890625f, -1220.703125f}, {0, 153, -1220}},
                           TCase{200000, {0.0f, 6.103515625f, -48.828125f}, {0, 6, -48}}}) {
        TADChannelConfig c = Channel(1);
        c.Raw = {32768, 32769, 32760};
        c.Work.assign(3, 0);
        // 180 values is 60 × 3, the sixty-second sizing of Channel applied to three values per
        // second.
        c.History.assign(180, 0);
        c.History16.assign(180, 0);
        c.Invert = 1;  // no inversion while calibrating
        c.Slope = 0;   // no calibration points
        ASSERT_TRUE(ConvertCalibrationBlock(c, 0, 1, 3, k.Range));
        EXPECT_EQ(Newest(c.History, 3), k.History);
        EXPECT_EQ(Newest(c.History16, 3), k.History16);
    }
}

// NaN maps to 0, out-of-range values clamp to the type's limits, and truncation goes toward zero,
// so -2.9 gives -2.
TEST(SampleRounding, ConversionsSaturateAndMapNaNToZero) {
    EXPECT_EQ(TruncToInt32(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(TruncToInt32(1e300), 2147483647);
    EXPECT_EQ(TruncToInt32(-1e300), -2147483647 - 1);
    EXPECT_EQ(TruncToInt32(-2.9), -2);
    EXPECT_EQ(TruncToInt16(std::numeric_limits<double>::infinity()), 32767);
    EXPECT_EQ(RoundToInt16(-std::numeric_limits<double>::infinity()), -32768);
    EXPECT_EQ(RoundToInt16(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(SaturateToInt16(40000), 32767);
    EXPECT_EQ(SaturateToInt16(-40000), -32768);
}
