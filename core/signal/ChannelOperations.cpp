/*
 * Implements the channel operations as in-place passes over one selected buffer of a
 * TADChannelConfig. Each operation skips an unknown selector or an invalid range and leaves the
 * buffer unchanged. Int16 results are computed in wider integers and then saturated, and
 * reductions accumulate in double. A pass that would overwrite inputs it still needs either walks
 * downward or writes its outputs to a per-thread scratch array first. ExecuteOperationList applies
 * a channel's operation list to History16 with truncated constants, and replaces a Derivative
 * directly followed by an Integral with the fused chunked pass DifferenceThenSum.
 */
#include "signal/ChannelOperations.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "signal/SampleRounding.h"
#include "signal/Statistics.h"
#include "signal/VectorClones.h"

namespace korvalin {

namespace {

// Shared guard of every range operation: 0 <= start <= end <= size, so an empty range (start ==
// end) is valid and just loops zero times.
template <class T>
bool ValidRange(const std::vector<T>& buffer, std::int32_t start, std::int32_t end) {
    return start >= 0 && start <= end && static_cast<std::size_t>(end) <= buffer.size();
}

// Scratch arrays, one per thread, grown to the largest range and reused.
template <class T>
T* Scratch(std::size_t count) {
    // thread_local gives each thread its own array, so concurrent calls on different threads share
    // nothing; the returned pointer stays valid only until a larger request on the same thread
    // resizes it.
    thread_local std::vector<T> scratch;
    if (scratch.size() < count) scratch.resize(count);
    return scratch.data();
}

// Applies f16 to every int16 sample (selector 1) or f32 to every float
// sample (selector 2) of the range.
template <class F16, class F32>
void Map(TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end, F16 f16, F32 f32) {
    // Any other selector, including kSelectBuffer64, falls through both tests, so the elementwise
    // operations never touch Buffer64.
    if (selector == kSelectHistory16) {
        if (!ValidRange(ch.History16, start, end)) return;
        for (std::int32_t i = start; i < end; ++i) ch.History16[i] = f16(ch.History16[i]);
    } else if (selector == kSelectHistory) {
        if (!ValidRange(ch.History, start, end)) return;
        for (std::int32_t i = start; i < end; ++i) ch.History[i] = f32(ch.History[i]);
    }
}

// Calls f with the selected int16 or float buffer (selectors 1 and 2).
template <class F>
void WithBuffer(TADChannelConfig& ch, std::int32_t selector, F f) {
    // The generic lambda is instantiated once for the int16 vector and once for the float vector,
    // so callers branch on the element type inside it.
    if (selector == kSelectHistory16) f(ch.History16);
    else if (selector == kSelectHistory) f(ch.History);
}

// Int16 sums go through RoundToInt16, which rounds and saturates; float and double sums are just
// narrowed.
template <class T>
T StoreSum(double sum) {
    if constexpr (std::is_same_v<T, std::int16_t>) return RoundToInt16(sum);
    else return static_cast<T>(sum);
}

// Writes History16[0, count) regardless of any range start; sign is +1 or -1, and the int64
// arithmetic means -32768 - 32767 saturates instead of wrapping.
void SetCombination(TADChannelConfig& ch, std::span<const std::int16_t> a, std::span<const std::int16_t> b,
                    std::int32_t count, int sign) {
    if (count < 0) return;
    const auto n = static_cast<std::size_t>(count);
    // Every span must hold count values, or nothing is written at all.
    if (n > ch.History16.size() || n > a.size() || n > b.size()) return;
    for (std::size_t i = 0; i < n; ++i)
        ch.History16[i] = SaturateToInt16(static_cast<std::int64_t>(a[i]) + sign * static_cast<std::int64_t>(b[i]));
}

}  // namespace

void AddConstant(TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end, float c) {
    // The constant is truncated toward zero before use on int16 samples, e.g. c = 2.9 gives n = 2,
    // and 32767 + 2 saturates to 32767; float samples use c unchanged.
    const std::int64_t n = TruncToInt32(c);
    Map(ch, selector, start, end, [n](std::int16_t x) { return SaturateToInt16(x + n); },
        [c](float x) { return x + c; });
}

void SubtractConstant(TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end, float c) {
    const std::int64_t n = TruncToInt32(c);
    Map(ch, selector, start, end, [n](std::int16_t x) { return SaturateToInt16(x - n); },
        [c](float x) { return x - c; });
}

void MultiplyConstant(TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end, float c) {
    // n fits 32 bits and x fits 16, so x * n cannot overflow int64 before saturation; e.g. 30000 *
    // 2 becomes 32767.
    const std::int64_t n = TruncToInt32(c);
    Map(ch, selector, start, end, [n](std::int16_t x) { return SaturateToInt16(x * n); },
        [c](float x) { return x * c; });
}

void DivideConstant(TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end, float c) {
    const std::int64_t n = TruncToInt32(c);
    // The zero test is per buffer type: c = 0.5 truncates to 0 and is refused for int16 but
    // divides float samples. On int16, -32768 / -1 = 32768 saturates to 32767.
    if (selector == kSelectHistory16 && n == 0) return;
    if (selector == kSelectHistory && c == 0.0f) return;
    Map(ch, selector, start, end, [n](std::int16_t x) { return SaturateToInt16(x / n); },
        [c](float x) { return x / c; });
}

void Absolute(TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end) {
    Map(ch, selector, start, end, [](std::int16_t x) { return SaturateToInt16(std::abs(std::int64_t{x})); },
        [](float x) { return std::fabs(x); });
}

void Flip(TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end) {
    Map(ch, selector, start, end, [](std::int16_t x) { return SaturateToInt16(-std::int64_t{x}); },
        [](float x) { return -x; });
}

void ClipAbove(TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end, float c) {
    // The test compares against the untruncated c but stores n: with c = 10.7, a sample of 10
    // stays and 11 becomes 10.
    const std::int16_t n = TruncToInt16(c);
    Map(ch, selector, start, end, [c, n](std::int16_t x) { return static_cast<float>(x) > c ? n : x; },
        [c](float x) { return x > c ? c : x; });
}

void ClipBelow(TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end, float c) {
    // Truncation is toward zero, so with c = -2.5 a sample of -3 is below and becomes -2.
    const std::int16_t n = TruncToInt16(c);
    Map(ch, selector, start, end, [c, n](std::int16_t x) { return static_cast<float>(x) < c ? n : x; },
        [c](float x) { return x < c ? c : x; });
}

void Log10(TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end) {
    // Int16 results are truncated, e.g. log10(999) gives 2 and log10(1000) gives 3.
    Map(ch, selector, start, end,
        [](std::int16_t x) { return x <= 0 ? std::int16_t{0} : TruncToInt16(std::log10(static_cast<double>(x))); },
        [](float x) { return x <= 0.0f ? 0.0f : std::log10(x); });
}

void Ln(TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end) {
    Map(ch, selector, start, end,
        [](std::int16_t x) { return x <= 0 ? std::int16_t{0} : TruncToInt16(std::log(static_cast<double>(x))); },
        [](float x) { return x <= 0.0f ? 0.0f : std::log(x); });
}

void Square(TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end) {
    // (-32768)^2 is computed in int64 and saturates to 32767.
    Map(ch, selector, start, end,
        [](std::int16_t x) { return SaturateToInt16(static_cast<std::int64_t>(x) * x); },
        [](float x) { return x * x; });
}

void Sqrt(TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end) {
    // Int16 results are truncated, e.g. sqrt(15) gives 3.
    Map(ch, selector, start, end,
        [](std::int16_t x) { return x < 0 ? std::int16_t{0} : TruncToInt16(std::sqrt(static_cast<double>(x))); },
        [](float x) { return x < 0.0f ? 0.0f : std::sqrt(x); });
}

void ShiftRight(TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end, std::int32_t d) {
    // start >= d keeps every i - d at or above 0. With d == 0 the loop copies each sample onto
    // itself.
    if (d < 0 || start < d) return;
    WithBuffer(ch, selector, [&](auto& x) {
        if (!ValidRange(x, start, end)) return;
        // Walking downward reads each x[i - d] before any write can reach it, since all writes
        // land at or above i.
        for (std::int32_t i = end - 1; i >= start; --i) x[i] = x[i - d];
    });
}

void ShiftLeft(TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end, std::int32_t d) {
    if (d < 0) return;
    WithBuffer(ch, selector, [&](auto& x) {
        // end + d is formed in int64 so a large d cannot overflow; it keeps the highest source
        // x[end - 1 + d] inside the buffer.
        if (!ValidRange(x, start, end) || static_cast<std::int64_t>(end) + d > static_cast<std::int64_t>(x.size()))
            return;
        // Walking upward is safe here because each source x[i + d] lies above every position
        // already written.
        for (std::int32_t i = start; i < end; ++i) x[i] = x[i + d];
    });
}

void Difference(TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end, std::int32_t lag) {
    if (lag < 1) return;
    WithBuffer(ch, selector, [&](auto& x) {
        using T = typename std::decay_t<decltype(x)>::value_type;
        if (!ValidRange(x, start, end)) return;
        // Starting at lag keeps i - lag >= 0; samples in [start, lag) keep their value.
        const std::int32_t s = std::max(start, lag);
        // From the top down each x[i - lag] is still unchanged when read.
        for (std::int32_t i = end - 1; i >= s; --i) {
            // Int16 division truncates toward zero, e.g. lag 2 over samples 0 then 5 gives 2.
            if constexpr (std::is_same_v<T, std::int16_t>)
                x[i] = SaturateToInt16((static_cast<std::int64_t>(x[i]) - x[i - lag]) / lag);
            else
                x[i] = (x[i] - x[i - lag]) / static_cast<float>(lag);
        }
    });
}

void MovingSum(TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end, std::int32_t n) {
    if (n < 1) return;
    // The Buffer64 path needs n samples before start, so its first output is already a full window
    // and no prefix is zeroed.
    if (selector == kSelectBuffer64) {
        auto& x = ch.Buffer64;
        if (start < n || !ValidRange(x, start, end)) return;
        // Outputs go to scratch because writing x[i] in place would corrupt the x[i - n] read n
        // steps later.
        double* scratch = Scratch<double>(static_cast<std::size_t>(end - start));
        double sum = 0;
        // This primes sum with x[start - n, start), so after the first add and subtract it holds
        // x[start - n + 1 .. start].
        for (std::int32_t j = start - n; j < start; ++j) sum += x[j];
        for (std::int32_t i = start; i < end; ++i) {
            sum += x[i];
            sum -= x[i - n];
            scratch[i - start] = sum;
        }
        std::copy(scratch, scratch + (end - start), x.begin() + start);
        return;
    }
    WithBuffer(ch, selector, [&](auto& x) {
        using T = typename std::decay_t<decltype(x)>::value_type;
        if (!ValidRange(x, start, end)) return;
        // With start + n >= end no index i >= start + n exists, so the whole range becomes zero;
        // int64 keeps start + n from overflowing.
        if (static_cast<std::int64_t>(start) + n >= end) {  // no full window ends in the range
            std::fill(x.begin() + start, x.begin() + end, T{});
            return;
        }
        double* scratch = Scratch<double>(static_cast<std::size_t>(end - start));
        double sum = 0;
        for (std::int32_t j = start; j < start + n; ++j) sum += x[j];
        // The running sum is primed with x[start, start + n), and the first output, at start + n,
        // covers x[start + 1 .. start + n]. E.g. range 0..4, n = 2, x = 1,2,3,4 gives 0,0,5,7.
        std::fill(scratch, scratch + n, 0.0);
        for (std::int32_t i = start + n; i < end; ++i) {
            sum += x[i];
            sum -= x[i - n];
            scratch[i - start] = sum;
        }
        // All outputs are written back only after every window is read, because later windows
        // still need the old samples.
        for (std::int32_t i = start; i < end; ++i) x[i] = StoreSum<T>(scratch[i - start]);
    });
}

void Smooth(TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end, std::int32_t k) {
    if (k < 0) return;
    // The count is computed in int64 and clamped at 0, so a reversed range cannot wrap to a huge
    // size before ValidRange rejects it.
    const auto count = static_cast<std::size_t>(std::max<std::int64_t>(std::int64_t{end} - start, 0));
    if (selector == kSelectHistory16) {
        if (!ValidRange(ch.History16, start, end) || count == 0) return;
        float* y = Scratch<float>(count);
        MovingAverageShort(ch.History16.data() + start, y, end - start, k);
        // Each averaged float is rounded and saturated back into int16.
        for (std::size_t i = 0; i < count; ++i) ch.History16[start + i] = RoundToInt16(y[i]);
    } else if (selector == kSelectHistory) {
        if (!ValidRange(ch.History, start, end) || count == 0) return;
        float* y = Scratch<float>(count);
        MovingAverageFloat(ch.History.data() + start, y, end - start, k);
        std::copy(y, y + count, ch.History.begin() + start);
    } else if (selector == kSelectBuffer64) {
        if (!ValidRange(ch.Buffer64, start, end) || count == 0) return;
        double* y = Scratch<double>(count);
        MovingAverageDouble(ch.Buffer64.data() + start, y, end - start, k);
        std::copy(y, y + count, ch.Buffer64.begin() + start);
    }
}

double Sum(const TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end) {
    double sum = 0;
    auto add = [&](const auto& x) {
        if (!ValidRange(x, start, end)) return;
        for (std::int32_t i = start; i < end; ++i) sum += x[i];
    };
    if (selector == kSelectHistory16) add(ch.History16);
    else if (selector == kSelectHistory) add(ch.History);
    return sum;
}

double Mean(const TADChannelConfig& ch, std::int32_t selector, std::int32_t start, std::int32_t end) {
    // Also 0 for an invalid range of positive length, because Sum returns 0 there.
    return end > start ? Sum(ch, selector, start, end) / (end - start) : 0.0;
}

void CopyFrom(TADChannelConfig& ch, const TADChannelConfig& source, std::int32_t selector, std::int32_t start,
              std::int32_t end) {
    auto copy = [&](auto& to, const auto& from) {
        // This also returns when source is ch itself, since copying a buffer onto itself would
        // change nothing.
        if (!ValidRange(to, start, end) || !ValidRange(from, start, end) || &to == &from) return;
        std::copy(from.begin() + start, from.begin() + end, to.begin() + start);
    };
    if (selector == kSelectHistory16) copy(ch.History16, source.History16);
    else if (selector == kSelectHistory) copy(ch.History, source.History);
    else if (selector == kSelectBuffer64) copy(ch.Buffer64, source.Buffer64);
}

void SetSum(TADChannelConfig& ch, std::span<const std::int16_t> a, std::span<const std::int16_t> b,
            std::int32_t count) {
    SetCombination(ch, a, b, count, 1);
}

void SetDifference(TADChannelConfig& ch, std::span<const std::int16_t> a, std::span<const std::int16_t> b,
                   std::int32_t count) {
    SetCombination(ch, a, b, count, -1);
}

namespace {

// A difference with lag `lag` followed by a running sum of n, on int16
// samples, in one pass: the same results as Difference then MovingSum
// (the sums of int16 values are exact integers in double precision, so an
// integer sum rounds the same way). False, with nothing done, where the
// pass does not apply (lag or n outside 1 .. 63, an invalid range, a range
// of no full window).
KORVALIN_VECTOR_CLONES bool DifferenceThenSum(std::vector<std::int16_t>& x, std::int32_t start, std::int32_t end, std::int32_t lag,
                       std::int32_t n) {
    // Lag and window must stay below kRing so every d[i - lag] and d[i - n] falls inside the kRing
    // differences kept from the previous chunk.
    constexpr std::int32_t kRing = 64;
    constexpr std::int32_t kChunk = 1024;
    if (lag < 1 || lag >= kRing || n < 1 || n >= kRing || !ValidRange(x, start, end) ||
        static_cast<std::int64_t>(start) + n >= end)
        return false;
    // The samples go by in chunks: the differences of a chunk are formed
    // from its unchanged samples (and the saved last `lag` ones of the
    // chunk before) into diff, behind the last kRing differences of the
    // chunk before, and then the chunk's sums are written over it.
    std::int16_t tail[kRing];  // unchanged samples of the previous chunk's last lag positions
    // Holds the previous chunk's last kRing differences, then the current chunk; the differences
    // fit int32 because each is saturated to int16 first.
    std::int32_t diff[kRing + kChunk];
    const std::int32_t s = std::max(start, lag);
    std::int16_t* v = x.data();
    std::int64_t sum = 0;
    for (std::int32_t c0 = start; c0 < end; c0 += kChunk) {
        const std::int32_t c1 = std::min(end, c0 + kChunk);
        // Offsetting by c0 lets the loops index d by absolute sample position: d[c0] is
        // diff[kRing], and d[c0 - kRing] is diff[0].
        std::int32_t* d = diff + kRing - c0;  // d[i] for i in [c0 - kRing, c1)
        // Samples before the first difference stay; the first lag ones
        // reach back before the chunk; the rest lie within it.
        const std::int32_t unchanged = std::min(c1, std::max(c0, s));
        // Between unchanged and reaching, i - lag falls before c0. That earlier sample was already
        // overwritten with a sum, except positions before start, which were never touched.
        const std::int32_t reaching = std::min(c1, std::max(unchanged, c0 + lag));
        for (std::int32_t i = c0; i < unchanged; ++i) d[i] = v[i];
        for (std::int32_t i = unchanged; i < reaching; ++i) {
            const std::int32_t back = i - lag;
            // tail index back - (c0 - kRing) lies in [kRing - lag, kRing), the same slots the
            // previous chunk filled at its own c1 == c0.
            const std::int16_t xb = back >= c0 || back < start ? v[back] : tail[back - (c0 - kRing)];
            // The difference of two int16 samples fits 32 bits.
            d[i] = SaturateToInt16((static_cast<std::int32_t>(v[i]) - xb) / lag);
        }
        // Dividing by 1 changes nothing, so the raw difference, which ranges over -65535 .. 65535,
        // is clamped directly.
        if (lag == 1)  // the automatic scorer's: no division
            for (std::int32_t i = reaching; i < c1; ++i)
                d[i] = std::clamp(static_cast<std::int32_t>(v[i]) - v[i - 1], -32768, 32767);
        else
            for (std::int32_t i = reaching; i < c1; ++i)
                d[i] = SaturateToInt16((static_cast<std::int32_t>(v[i]) - v[i - lag]) / lag);
        // The unchanged samples the next chunk's differences reach back to.
        for (std::int32_t i = std::max(c0, c1 - lag); i < c1; ++i) tail[i - (c1 - kRing)] = v[i];
        // The first n samples of the range become 0, the others the sum of
        // the n differences ending there.
        const std::int32_t zero = std::min(c1, std::max(c0, start + n));
        // Differences of the first n positions still feed the running sum even though those
        // samples are zeroed, matching MovingSum's priming.
        for (std::int32_t i = c0; i < zero; ++i) {
            sum += d[i];
            v[i] = 0;
        }
        // The n == 4 branch reads d[i - 3] at most, which is still inside this chunk or the
        // carried ring. It yields the same window as the running sum.
        if (n == 4) {  // the automatic scorer's window: each sum formed anew, no chain from sample to sample
            for (std::int32_t i = zero; i < c1; ++i) {
                const std::int32_t t = d[i] + d[i - 1] + d[i - 2] + d[i - 3];
                // trunc(t + 0.5) of an integer sum
                v[i] = static_cast<std::int16_t>(std::clamp(t >= 0 ? t : t + 1, -32768, 32767));
            }
        } else {
            for (std::int32_t i = zero; i < c1; ++i) {
                sum += d[i];
                sum -= d[i - n];
                // Adding 1 to a negative integer sum is trunc(sum + 0.5); e.g. -3 becomes -2 and 3
                // stays 3.
                v[i] = SaturateToInt16(sum >= 0 ? sum : sum + 1);
            }
        }
        // The last kRing differences lead the next chunk.
        std::copy(diff + (c1 - c0), diff + (c1 - c0) + kRing, diff);
    }
    // True only after the whole range is rewritten; the caller then skips the Integral entry.
    return true;
}

}  // namespace

void ExecuteOperationList(std::span<TADChannelConfig> channels, std::int32_t channel, std::int32_t start,
                          std::int32_t end) {
    // An out-of-range channel index does nothing.
    if (channel < 0 || static_cast<std::size_t>(channel) >= channels.size()) return;
    TADChannelConfig& ch = channels[channel];
    const std::size_t count =
        std::min(static_cast<std::size_t>(std::max(ch.OperationCount, 0)), ch.Operations.size());
    constexpr std::int32_t s = kSelectHistory16;
    for (std::size_t e = 0; e < count; ++e) {
        const TChOperation& op = ch.Operations[e];
        // Every operand is truncated first, so even float-valued constants reach the operations as
        // whole numbers, e.g. Value 2.7 acts as 2.
        const std::int32_t n = TruncToInt32(op.Value);
        const float c = static_cast<float>(n);
        switch (op.Type) {
            case coAdd: AddConstant(ch, s, start, end, c); break;
            case coSubtract: SubtractConstant(ch, s, start, end, c); break;
            case coMultiply: MultiplyConstant(ch, s, start, end, c); break;
            case coDivide: DivideConstant(ch, s, start, end, c); break;
            case coAbs: Absolute(ch, s, start, end); break;
            case coFlip: Flip(ch, s, start, end); break;
            case coClipAbove: ClipAbove(ch, s, start, end, c); break;
            case coClipBelow: ClipBelow(ch, s, start, end, c); break;
            case coLog: Log10(ch, s, start, end); break;
            case coLn: Ln(ch, s, start, end); break;
            case coSquare: Square(ch, s, start, end); break;
            case coSquareRoot: Sqrt(ch, s, start, end); break;
            case coDelayShift: ShiftRight(ch, s, start, end, n); break;
            case coAdvanceShift: ShiftLeft(ch, s, start, end, n); break;
            case coDerivative:
                // Followed by a running sum (the automatic scorer's list): one pass.
                if (e + 1 < count && ch.Operations[e + 1].Type == coIntegral &&
                    DifferenceThenSum(ch.History16, start, end, n, TruncToInt32(ch.Operations[e + 1].Value))) {
                    // This skips the Integral entry that the fused pass already applied.
                    ++e;
                    break;
                }
                Difference(ch, s, start, end, n);
                break;
            case coIntegral: MovingSum(ch, s, start, end, n); break;
            case coMovingAverage: Smooth(ch, s, start, end, n); break;
            case coSum: static_cast<void>(Sum(ch, s, start, end)); break;  // computed, changes nothing
            case coChAddition:
            case coChSubtract: {
                const auto size = ch.History16.size();
                auto valid = [&](std::int32_t i) {
                    return i >= 0 && static_cast<std::size_t>(i) < channels.size() &&
                           channels[i].History16.size() == size;
                };
                // Both operands must exist and have History16 as long as the channel's own, which
                // satisfies SetCombination's length checks for any end up to that size; an operand
                // may be the channel itself.
                if (!valid(op.Operand1) || !valid(op.Operand2) || end < 0 || static_cast<std::size_t>(end) > size)
                    break;
                const std::span<const std::int16_t> a(channels[op.Operand1].History16);
                const std::span<const std::int16_t> b(channels[op.Operand2].History16);
                if (op.Type == coChAddition) SetSum(ch, a, b, end);
                else SetDifference(ch, a, b, end);
                break;
            }
            // Codes without an implementation here, such as the filters and statistics other than
            // Sum, pass without effect.
            default: break;  // kept in the list, no effect
        }
    }
}

}  // namespace korvalin
