// Channel operations: in-place transforms and reductions over a range
// [start, end) of one of a channel's sample buffers, and the executor of a
// channel's operation list (applied by the Score window on every page load).
//
// The buffer selector: 1 = History16 (int16), 2 = History (float),
// 3 = Buffer64 (double; MovingSum and Smooth only). On int16 samples every
// result is computed in integers wide enough to hold it and saturated to
// -32768..32767; constants are truncated toward zero first. On float
// samples the same rule applies in single precision with the constant as
// given.
//
// Invalid requests change nothing: an unknown selector, a range outside the
// buffer or reversed, a divisor that truncates to 0, a lag or window below
// 1, a negative shift or one that reaches outside the buffer, operand
// channels that do not exist or whose buffers have another length.
// Undefined values (the logarithm of a value <= 0, the square root of a
// negative value) are stored as 0.
//
// Difference runs in place; MovingSum and Smooth use one scratch array per
// thread that grows to the largest range seen and is then reused, so
// repeated calls allocate nothing.
#pragma once

#include <cstdint>
#include <span>

#include "recording/ADChannelConfig.h"

namespace korvalin {

// Values of TChOperation::Type.
enum TChOperationType : std::int32_t {
    coAdd = 0, coSubtract = 1, coMultiply = 2, coDivide = 3, coAbs = 4, coFlip = 5,
    coClipAbove = 6, coClipBelow = 7, coLog = 8, coLn = 9, coSquare = 10, coSquareRoot = 11,
    coPeaks = 12, coTroughs = 13, coLowPass = 14, coHighPass = 15, coBandPass = 16, coNotch = 17,
    coDelayShift = 18, coAdvanceShift = 19, coDerivative = 20, coIntegral = 21, coMovingAverage = 22,
    coSum = 26, coMean = 27, coMedian = 28, coMode = 29, coVariance = 30, coCovariance = 31,
    coSD = 32, coSE = 33, coMaximum = 34, coMinimum = 35,
    coDownSampling = 40, coCubicSpline = 41, coInterpolate = 42,
    coChAddition = 100, coChSubtract = 101
};

// Buffer selectors.
inline constexpr std::int32_t kSelectHistory16 = 1;
inline constexpr std::int32_t kSelectHistory = 2;
inline constexpr std::int32_t kSelectBuffer64 = 3;

void AddConstant(TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end, float c);
void SubtractConstant(TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end, float c);
void MultiplyConstant(TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end, float c);
// Integer division truncating toward zero on int16 samples.
void DivideConstant(TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end, float c);
void Absolute(TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end);
void Flip(TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end);
// Samples above (below) c become c (trunc(c) on int16 samples).
void ClipAbove(TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end, float c);
void ClipBelow(TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end, float c);
void Log10(TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end);
void Ln(TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end);
void Square(TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end);
void Sqrt(TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end);
// x[i] := x[i - d] for i from end - 1 down to start; needs d <= start.
void ShiftRight(TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end, std::int32_t d);
// x[i] := x[i + d] for i from start up to end - 1; needs end + d <= size.
void ShiftLeft(TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end, std::int32_t d);
// x[i] := (x[i] - x[i - lag]) / lag for i from max(start, lag) to end - 1,
// from the unchanged samples; the samples before max(start, lag) stay.
void Difference(TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end, std::int32_t lag);
// Running sum of the n samples ending at i. Selectors 1 and 2: the first n
// samples of the range become 0. Selector 3: every output is a full window
// reaching back before start (needs start >= n).
void MovingSum(TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end, std::int32_t n);
// Centred moving average of half-width k over the range (rounded as
// trunc(v + 0.5) on int16 samples).
void Smooth(TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end, std::int32_t k);
// Sum (and mean) of the range in double precision; 0 for an invalid or
// empty range.
double Sum(const TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end);
double Mean(const TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end);

// Copies the source channel's samples of the range into the same positions
// of ch (selectors 1, 2 and 3).
void CopyFrom(TADChannelConfig& ch, const TADChannelConfig& source, std::int32_t selector, std::int32_t start,
              std::int32_t end);
// History16[i] = a[i] + b[i] (or a[i] - b[i]) for i from 0 to count - 1.
void SetSum(TADChannelConfig& ch, std::span<const std::int16_t> a, std::span<const std::int16_t> b,
            std::int32_t count);
void SetDifference(TADChannelConfig& ch, std::span<const std::int16_t> a, std::span<const std::int16_t> b,
                   std::int32_t count);

// Applies the first OperationCount entries of channels[channel].Operations,
// in order, to its History16 over [start, end): n = trunc(Value) for every
// entry; the two-channel codes fill [0, end) from the History16 of the
// channels Operand1 and Operand2 (0-based indexes into channels). Codes
// without an operation stay in the list and change nothing.
void ExecuteOperationList(std::span<TADChannelConfig> channels, std::int32_t channel, std::int32_t start,
                          std::int32_t end);

}  // namespace korvalin
