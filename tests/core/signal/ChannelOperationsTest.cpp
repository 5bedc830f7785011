// Channel operations on int16, float and double buffers, and the executor
// of operation lists.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "signal/ChannelOperations.h"

using namespace korvalin;

namespace {

using TShorts = std::vector<std::int16_t>;
using TOperation = std::function<void(TADChannelConfig&)>;

// Only History16 is filled; the float and double buffers stay empty, so a case that picks another
// buffer finds its range past the end.
TADChannelConfig WithShorts(TShorts samples) {
    TADChannelConfig c;
    c.History16 = std::move(samples);
    return c;
}

// One int16 case: the samples going in, the call made on the channel, and the History16 it must
// leave.
struct TShortCase {
    std::string Name;
    TShorts In;
    TOperation Apply;
    TShorts Out;
};

// Each case gets a fresh channel built from its input, so no case sees another's result; the name
// tags any failing expectation.
void RunShortCases(const std::vector<TShortCase>& cases) {
    for (const auto& c : cases) {
        TADChannelConfig ch = WithShorts(c.In);
        c.Apply(ch);
        EXPECT_EQ(ch.History16, c.Out) << c.Name;
    }
}

// Operand1 and Operand2 are channel indices that only the two-channel codes read; the others leave
// them at 0.
TChOperation Entry(std::int32_t type, double value, std::int32_t operand1 = 0, std::int32_t operand2 = 0) {
    TChOperation e;
    e.Type = type;
    e.Value = value;
    e.Operand1 = operand1;
    e.Operand2 = operand2;
    return e;
}

}  // namespace

TEST(ChannelOperations, Int16RulesOfEveryOperation) {
    // The selector picks the channel buffer: History16 here, History for floats, Buffer64 for
    // doubles.
    constexpr int s = kSelectHistory16;
    RunShortCases({
        {"add", {1, -5, 100}, [](auto& c) { AddConstant(c, s, 0, 3, 2.9f); }, {3, -3, 102}},
        {"subtract", {1, -5, 100}, [](auto& c) { SubtractConstant(c, s, 0, 3, -2.9f); }, {3, -3, 102}},
        {"multiply", {1, -5, 100}, [](auto& c) { MultiplyConstant(c, s, 0, 3, 1.5f); }, {1, -5, 100}},
        {"divide", {7, -7, 100}, [](auto& c) { DivideConstant(c, s, 0, 3, 2.0f); }, {3, -3, 50}},
        {"absolute", {-4, 4, 0}, [](auto& c) { Absolute(c, s, 0, 3); }, {4, 4, 0}},
        {"flip", {-4, 4, 0}, [](auto& c) { Flip(c, s, 0, 3); }, {4, -4, 0}},
        {"clip above", {6, 5, -9}, [](auto& c) { ClipAbove(c, s, 0, 3, 5.5f); }, {5, 5, -9}},
        {"clip below", {-3, -2, 9}, [](auto& c) { ClipBelow(c, s, 0, 3, -2.5f); }, {-2, -2, 9}},
        {"log10", {1000, 999, 1}, [](auto& c) { Log10(c, s, 0, 3); }, {3, 2, 0}},
        {"ln", {3, 20000, 1}, [](auto& c) { Ln(c, s, 0, 3); }, {1, 9, 0}},
        {"square", {-3, 181, 0}, [](auto& c) { Square(c, s, 0, 3); }, {9, 32761, 0}},
        {"square root", {10, 32767, 0}, [](auto& c) { Sqrt(c, s, 0, 3); }, {3, 181, 0}},
        {"only the range", {1, 1, 1, 1}, [](auto& c) { AddConstant(c, s, 1, 3, 5.0f); }, {1, 6, 6, 1}},
        {"shift right", {9, 1, 2, 3}, [](auto& c) { ShiftRight(c, s, 1, 4, 1); }, {9, 9, 1, 2}},
        {"shift left", {9, 1, 2, 3}, [](auto& c) { ShiftLeft(c, s, 0, 2, 2); }, {2, 3, 2, 3}},
        {"difference", {0, 2, 6, 12, 20}, [](auto& c) { Difference(c, s, 0, 5, 2); }, {0, 2, 3, 5, 7}},
        {"difference from start", {0, 2, 6, 12, 20}, [](auto& c) { Difference(c, s, 3, 5, 1); }, {0, 2, 6, 6, 8}},
        {"difference truncates", {0, -3, 5}, [](auto& c) { Difference(c, s, 0, 3, 2); }, {0, -3, 2}},
        {"moving sum", {1, 2, 3, 4}, [](auto& c) { MovingSum(c, s, 0, 4, 2); }, {0, 0, 5, 7}},
        {"moving sum in a range", {1, 2, 3, 4, 5, 6}, [](auto& c) { MovingSum(c, s, 2, 6, 2); }, {1, 2, 0, 0, 9, 11}},
        {"moving sum wider than the range", {1, 2, 3, 4}, [](auto& c) { MovingSum(c, s, 1, 3, 5); }, {1, 0, 0, 4}},
        {"smooth", {1, 2, 4, 8, 3}, [](auto& c) { Smooth(c, s, 0, 5, 1); }, {2, 2, 5, 5, 6}},
        // trunc(v + 0.5): -1 becomes 0 and -2 becomes -1, as everywhere samples are rounded.
        {"smooth rounds as trunc(v + 0.5)", {-1, -2, 3, 0}, [](auto& c) { Smooth(c, s, 0, 4, 0); }, {0, -1, 3, 0}},
        {"smooth with cut windows", {1, 2, 3, 4}, [](auto& c) { Smooth(c, s, 0, 4, 2); }, {2, 3, 3, 3}},
    });
}

// Every guard leaves the whole page as it was rather than doing part of the work. Results beyond
// int16 saturate at -32768 or 32767. The difference of -32768 and 32767 is 65535, which clamps to
// 32767. Three sums of 30000 would be 60000 and also clamp.
TEST(ChannelOperations, GuardedCasesLeaveThePageOrSaturate) {
    constexpr int s = kSelectHistory16;
    const TShorts page = {5, -7, 300, 0, -32768, 32767};
    RunShortCases({
        {"divisor truncating to 0", page, [](auto& c) { DivideConstant(c, s, 0, 6, 0.5f); }, page},
        {"divisor -0.9", page, [](auto& c) { DivideConstant(c, s, 0, 6, -0.9f); }, page},
        {"lag 0", page, [](auto& c) { Difference(c, s, 0, 6, 0); }, page},
        {"lag -2", page, [](auto& c) { Difference(c, s, 0, 6, -2); }, page},
        {"window 0", page, [](auto& c) { MovingSum(c, s, 0, 6, 0); }, page},
        {"half-width -1", page, [](auto& c) { Smooth(c, s, 0, 6, -1); }, page},
        {"shift before the buffer", page, [](auto& c) { ShiftRight(c, s, 1, 6, 2); }, page},
        {"negative shift right", page, [](auto& c) { ShiftRight(c, s, 2, 6, -1); }, page},
        {"shift past the buffer", page, [](auto& c) { ShiftLeft(c, s, 0, 5, 2); }, page},
        {"negative shift left", page, [](auto& c) { ShiftLeft(c, s, 0, 5, -1); }, page},
        {"range past the end", page, [](auto& c) { Flip(c, s, 0, 7); }, page},
        {"negative start", page, [](auto& c) { Flip(c, s, -1, 3); }, page},
        {"reversed range", page, [](auto& c) { Flip(c, s, 4, 2); }, page},
        {"unknown selector", page, [](auto& c) { Flip(c, 7, 0, 6); }, page},
        {"selector 3 for a transform", page, [](auto& c) { Flip(c, kSelectBuffer64, 0, 6); }, page},
        {"log of values <= 0", {0, -5, 10}, [](auto& c) { Log10(c, s, 0, 3); }, {0, 0, 1}},
        {"ln of values <= 0", {0, -5, 10}, [](auto& c) { Ln(c, s, 0, 3); }, {0, 0, 2}},
        {"root of negatives", {-4, 4, -32768}, [](auto& c) { Sqrt(c, s, 0, 3); }, {0, 2, 0}},
        {"square of 200", {200, -200}, [](auto& c) { Square(c, s, 0, 2); }, {32767, 32767}},
        {"absolute of -32768", {-32768}, [](auto& c) { Absolute(c, s, 0, 1); }, {32767}},
        {"flip of -32768", {-32768}, [](auto& c) { Flip(c, s, 0, 1); }, {32767}},
        {"-32768 / -1", {-32768}, [](auto& c) { DivideConstant(c, s, 0, 1, -1.0f); }, {32767}},
        {"huge product", {3, -3}, [](auto& c) { MultiplyConstant(c, s, 0, 2, 1e10f); }, {32767, -32768}},
        {"huge sum", {3, -3}, [](auto& c) { AddConstant(c, s, 0, 2, -1e12f); }, {-32768, -32768}},
        {"NaN constant", {3, -3}, [](auto& c) { AddConstant(c, s, 0, 2, std::nanf("")); }, {3, -3}},
        {"clip at a huge constant", {3, -3}, [](auto& c) { ClipBelow(c, s, 0, 2, 1e9f); }, {32767, 32767}},
        {"difference of extremes", {-32768, 32767}, [](auto& c) { Difference(c, s, 0, 2, 1); }, {-32768, 32767}},
        {"moving sum overflow", {30000, 30000, 30000}, [](auto& c) { MovingSum(c, s, 0, 3, 1); }, {0, 30000, 30000}},
        {"moving sum saturates", {30000, 30000, 30000}, [](auto& c) { MovingSum(c, s, 0, 3, 2); }, {0, 0, 32767}},
    });
}

// Float samples use the constant as given, with no truncation, and results are not rounded. Log10
// of -1 and of 0 gives 0, and the root of -7 gives 0.
TEST(ChannelOperations, FloatSamplesUseTheConstantAsGiven) {
    TADChannelConfig c;
    c.History = {1.0f, -4.0f, 9.0f, 0.0f};
    AddConstant(c, kSelectHistory, 0, 4, 0.5f);
    EXPECT_EQ(c.History, (std::vector<float>{1.5f, -3.5f, 9.5f, 0.5f}));
    DivideConstant(c, kSelectHistory, 0, 4, 0.0f);  // division by 0: unchanged
    EXPECT_EQ(c.History, (std::vector<float>{1.5f, -3.5f, 9.5f, 0.5f}));
    DivideConstant(c, kSelectHistory, 0, 4, 0.5f);
    EXPECT_EQ(c.History, (std::vector<float>{3.0f, -7.0f, 19.0f, 1.0f}));
    Sqrt(c, kSelectHistory, 0, 4);
    EXPECT_EQ(c.History, (std::vector<float>{std::sqrt(3.0f), 0.0f, std::sqrt(19.0f), 1.0f}));
    c.History = {100.0f, -1.0f, 0.0f};
    Log10(c, kSelectHistory, 0, 3);
    EXPECT_EQ(c.History, (std::vector<float>{2.0f, 0.0f, 0.0f}));
    // Lag 2 over [0, 5): each sample from index 2 on becomes (x[i] - x[i-2]) / 2, taken from the
    // old values. So 6 becomes (6 - 0) / 2 = 3 and 20 becomes (20 - 6) / 2 = 7.
    c.History = {0, 2, 6, 12, 20};
    Difference(c, kSelectHistory, 0, 5, 2);
    EXPECT_EQ(c.History, (std::vector<float>{0, 2, 3, 5, 7}));
    // Window 2: the first 2 samples become 0 and each later one becomes the sum of the 2 ending at
    // it, so 2 + 3 = 5 and 3 + 4 = 7.
    c.History = {1, 2, 3, 4};
    MovingSum(c, kSelectHistory, 0, 4, 2);
    EXPECT_EQ(c.History, (std::vector<float>{0, 0, 5, 7}));
    // Half-width 1 averages the samples at i - 1, i and i + 1, so the middle gives (2 + 4 + 8) /
    // 3. At the edges only the samples that exist count: (1 + 2) / 2 = 1.5 and (8 + 3) / 2 = 5.5.
    c.History = {1, 2, 4, 8, 3};
    Smooth(c, kSelectHistory, 0, 5, 1);
    EXPECT_EQ(c.History, (std::vector<float>{1.5f, 7.0f / 3.0f, 14.0f / 3.0f, 5.0f, 5.5f}));
    c.History = {9.5f, 1, 2, 3};
    ShiftRight(c, kSelectHistory, 1, 4, 1);
    EXPECT_EQ(c.History, (std::vector<float>{9.5f, 9.5f, 1, 2}));
    c.History16 = {1, 2};
    Square(c, kSelectHistory, 0, 5);  // range past the end of History: nothing
    EXPECT_EQ(c.History, (std::vector<float>{9.5f, 9.5f, 1, 2}));
    // The range is checked against History's own four samples. History16, which holds two, is
    // neither read nor changed.
    Square(c, kSelectHistory, 0, 2);  // the float buffer only
    EXPECT_EQ(c.History, (std::vector<float>{90.25f, 90.25f, 1, 2}));
    EXPECT_EQ(c.History16, (TShorts{1, 2}));
}

// Unlike the int16 sum, the double sum takes samples from before the range. Index 2 becomes 2 + 3
// = 5 instead of 0.
TEST(ChannelOperations, DoubleBufferMovingSumReachesBackBeforeTheRange) {
    TADChannelConfig c;
    c.Buffer64 = {1, 2, 3, 4, 5, 6};
    // Over [2, 6) with window 2, index 2 becomes x[1] + x[2] = 5 and index 5 becomes x[4] + x[5] =
    // 11. The samples before start stay as they are.
    MovingSum(c, kSelectBuffer64, 2, 6, 2);
    EXPECT_EQ(c.Buffer64, (std::vector<double>{1, 2, 5, 7, 9, 11}));
    MovingSum(c, kSelectBuffer64, 1, 6, 2);  // start below n: unchanged
    EXPECT_EQ(c.Buffer64, (std::vector<double>{1, 2, 5, 7, 9, 11}));
    c.Buffer64 = {1, 2, 4, 8, 3};
    Smooth(c, kSelectBuffer64, 0, 5, 1);
    EXPECT_DOUBLE_EQ(c.Buffer64[1], 7.0 / 3.0);
    EXPECT_DOUBLE_EQ(c.Buffer64[4], 5.5);
}

// Sum over [1, 4) is 2 + 3 + 4 = 9. Mean over [0, 4) is 10 / 4 = 2.5.
TEST(ChannelOperations, SumMeanCopyAndChannelCombinations) {
    TADChannelConfig c = WithShorts({1, 2, 3, 4});
    EXPECT_EQ(Sum(c, kSelectHistory16, 1, 4), 9.0);
    EXPECT_EQ(Mean(c, kSelectHistory16, 0, 4), 2.5);
    EXPECT_EQ(Mean(c, kSelectHistory16, 2, 2), 0.0);   // empty range
    EXPECT_EQ(Sum(c, kSelectHistory16, 0, 9), 0.0);    // range past the end

    TADChannelConfig source = WithShorts({7, 8, 9, 10});
    // The samples of the source over [1, 3) replace those of c. A range past either buffer's end
    // copies nothing.
    CopyFrom(c, source, kSelectHistory16, 1, 3);
    EXPECT_EQ(c.History16, (TShorts{1, 8, 9, 4}));
    CopyFrom(c, source, kSelectHistory16, 1, 5);
    EXPECT_EQ(c.History16, (TShorts{1, 8, 9, 4}));

    const TShorts a = {30000, -5, 1}, b = {30000, 7, 1};
    // SetSum writes a[i] + b[i] into the first count samples and keeps the rest. Here 30000 +
    // 30000 clamps to 32767, and -5 + 7 gives 2.
    SetSum(c, a, b, 2);
    EXPECT_EQ(c.History16, (TShorts{32767, 2, 9, 4}));
    // The difference is a - b over the first 3 samples: 0, -12 and 0. The 4 at index 3 stays.
    SetDifference(c, a, b, 3);
    EXPECT_EQ(c.History16, (TShorts{0, -12, 0, 4}));
    SetSum(c, a, b, 4);  // longer than the operands: unchanged
    EXPECT_EQ(c.History16, (TShorts{0, -12, 0, 4}));
}

// The call takes the channel list, the index of the channel to change, and the range. Entries
// apply one after another, each to the output of the one before.
TEST(ChannelOperations, ListsApplyTheirEntriesInOrder) {
    std::vector<TADChannelConfig> channels(3);
    channels[0].History16 = {10, 20, 30, 40, 50, 60};
    channels[1].History16 = {1, 2, 3, 4, 5, 6};
    channels[2].History16 = {0, 0, 0, 0, 0, 0};
    auto& ch = channels[2];

    // Codes without an operation (median, sum, filters) change nothing.
    ch.History16 = {5, 4, 3, 2, 1, 0};
    ch.Operations = {Entry(coMedian, 3), Entry(coSum, 0), Entry(coLowPass, 10), Entry(coMaximum, 1), Entry(77, 1)};
    ch.OperationCount = 5;
    ExecuteOperationList(channels, 2, 0, 6);
    EXPECT_EQ(ch.History16, (TShorts{5, 4, 3, 2, 1, 0}));

    // Values are truncated toward zero: 2.9 acts as 2, -2.9 as -2.
    ch.Operations = {Entry(coMultiply, 2.9), Entry(coAdd, -2.9)};
    ch.OperationCount = 2;
    // Over [1, 5) each sample becomes x * 2 - 2, so 4 goes to 6 and 1 goes to 0. Index 0 and index
    // 5 are outside the range and keep 5 and 0.
    ExecuteOperationList(channels, 2, 1, 5);
    EXPECT_EQ(ch.History16, (TShorts{5, 6, 4, 2, 0, 0}));

    // Only the first OperationCount entries apply; a count above the list is cut.
    ch.Operations = {Entry(coFlip, 0), Entry(coFlip, 0)};
    ch.OperationCount = 1;
    ExecuteOperationList(channels, 2, 0, 6);
    EXPECT_EQ(ch.History16, (TShorts{-5, -6, -4, -2, 0, 0}));
    // The count is held to the list's two entries. The two flips cancel each other and the page
    // stays as it was.
    ch.OperationCount = 9;
    ExecuteOperationList(channels, 2, 0, 6);
    EXPECT_EQ(ch.History16, (TShorts{-5, -6, -4, -2, 0, 0}));

    // The automatic scorer's list: first difference, then the sum of 4.
    ch.History16 = {0, 1, 3, 6, 10, 15};
    ch.Operations = {Entry(coDerivative, 1), Entry(coIntegral, 4)};
    ch.OperationCount = 2;
    // Window 4 over [1, 6) zeroes indices 1 to 4. Index 5 sums the differences at 2 to 5: 2 + 3 +
    // 4 + 5 = 14.
    ExecuteOperationList(channels, 2, 1, 6);
    // difference from 1: {0, 1, 2, 3, 4, 5}; sum of 4 over [1, 6): {0, 0, 0, 0, 0, 14}
    EXPECT_EQ(ch.History16, (TShorts{0, 0, 0, 0, 0, 14}));

    // Two-channel codes fill [0, end) from the operand channels.
    ch.Operations = {Entry(coChAddition, 1, 0, 1)};
    ch.OperationCount = 1;
    // The two-channel code ignores the start of 2 and fills [0, 4) with channel 0 plus channel 1.
    // Indices 4 and 5 keep 0 and 14.
    ExecuteOperationList(channels, 2, 2, 4);
    EXPECT_EQ(ch.History16, (TShorts{11, 22, 33, 44, 0, 14}));
    ch.Operations = {Entry(coChSubtract, 1, 0, 1)};
    // OperationCount is still 1 from the addition, so only the subtraction runs. Each sample
    // becomes channel 0 minus channel 1 over all six.
    ExecuteOperationList(channels, 2, 0, 6);
    EXPECT_EQ(ch.History16, (TShorts{9, 18, 27, 36, 45, 54}));
}

// Channel 1 is shorter than channel 0, so no pair that includes it can be combined sample by
// sample.
TEST(ChannelOperations, TwoChannelCodesRefuseMissingOrUnequalOperands) {
    std::vector<TADChannelConfig> channels(3);
    channels[0].History16 = {10, 20, 30};
    channels[1].History16 = {1, 2};  // another length
    channels[2].History16 = {7, 7, 7};
    auto& ch = channels[2];
    const TShorts before = ch.History16;
    // The cases are, in order: operands of unequal length, a missing operand channel, a negative
    // index, and equal operands with an end of 4 past their three samples.
    for (const auto& entry : {Entry(coChAddition, 1, 0, 1), Entry(coChAddition, 1, 0, 3),
                              Entry(coChSubtract, 1, -1, 0), Entry(coChSubtract, 1, 0, 0)}) {
        ch.Operations = {entry};
        ch.OperationCount = 1;
        // For equal operands the end is 4, so that case fails on length rather than on the
        // operands being the same channel.
        ExecuteOperationList(channels, 2, 0, entry.Operand1 == entry.Operand2 ? 4 : 3);
        EXPECT_EQ(ch.History16, before) << entry.Operand1 << " " << entry.Operand2;
    }
    ExecuteOperationList(channels, 5, 0, 3);  // no such channel
    ExecuteOperationList(channels, -1, 0, 3);
    EXPECT_EQ(ch.History16, before);
}
