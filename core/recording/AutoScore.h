// One online-scoring parameter of a subject: a 104-byte persisted head
// (stored in the score-criteria file), eight per-state criteria and the
// parameter's history ring.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "common/ByteImage.h"

namespace korvalin {

// The per-state part of a parameter, a 96-byte image; Fields places only six members, at offsets
// 12, 24, 28, 72, 76 and 82, so the other bytes have no named member here.
struct TAutoScoreStateHead {
    KORVALIN_RECORD_IMAGE(96);
    std::int32_t Counter12 = 0;
    std::int32_t Counter24 = 0;
    std::int32_t Counter28 = 0;
    float Low = 0;   // lower threshold
    float High = 0;  // upper threshold
    std::uint8_t InRange = 0;
    static constexpr auto Fields() {
        using R = TAutoScoreStateHead;
        return std::make_tuple(Field("Counter12", &R::Counter12, 12), Field("Counter24", &R::Counter24, 24),
                               Field("Counter28", &R::Counter28, 28), Field("Low", &R::Low, 72),
                               Field("High", &R::High, 76), Field("InRange", &R::InRange, 82));
    }
};
static_assert(LayoutIsValid<TAutoScoreStateHead>());

// The persisted head, 104 bytes; ParameterName fills bytes 16 to 35, and bytes 1-15, 60-63 and
// 96-99 have no named member.
struct TAutoScoreHead {
    KORVALIN_RECORD_IMAGE(104);
    std::uint8_t Use = 1;
    TFixedText<20> ParameterName;
    std::int16_t PointCount = 0;
    std::int16_t SecPerPoint = 5;
    // 8640 points of 5 s each cover 43200 s, which is 12 hours.
    std::int32_t HistoryLength = 8640;
    std::int32_t HistoryCount = 0;
    std::int32_t HistoryIndex = 0;
    std::int32_t ChannelIndex = 0;
    std::int32_t ChannelType = 0;
    std::int32_t ParameterIndex = 0;
    std::int32_t HistoryStart = 0;
    float Value = 0;
    float Weight = 100.0f;
    float AxisMin = 0;
    float AxisMax = 0;
    float Sum = 0;
    std::int32_t SumCount = 0;
    float AxisStep = 0;
    static constexpr auto Fields() {
        using R = TAutoScoreHead;
        return std::make_tuple(
            Field("Use", &R::Use, 0), Field("ParameterName", &R::ParameterName, 16),
            Field("PointCount", &R::PointCount, 36), Field("SecPerPoint", &R::SecPerPoint, 38),
            Field("HistoryLength", &R::HistoryLength, 40), Field("HistoryCount", &R::HistoryCount, 44),
            Field("HistoryIndex", &R::HistoryIndex, 48), Field("ChannelIndex", &R::ChannelIndex, 52),
            Field("ChannelType", &R::ChannelType, 56), Field("ParameterIndex", &R::ParameterIndex, 64),
            Field("HistoryStart", &R::HistoryStart, 68), Field("Value", &R::Value, 72),
            Field("Weight", &R::Weight, 76), Field("AxisMin", &R::AxisMin, 80), Field("AxisMax", &R::AxisMax, 84),
            Field("Sum", &R::Sum, 88), Field("SumCount", &R::SumCount, 92), Field("AxisStep", &R::AxisStep, 100));
    }
};
static_assert(LayoutIsValid<TAutoScoreHead>());

// The full parameter: the head, plus one TState for each of the eight states and the two history
// buffers.
struct TAutoScore : TAutoScoreHead {
    struct TState : TAutoScoreStateHead {
        std::vector<float> Values;
        void Reset() { Counter12 = Counter24 = Counter28 = 0; }
    };
    static constexpr int kStates = 8;
    static constexpr std::int32_t kDefaultHistoryLength = 8640;

    std::array<TState, kStates> States;
    // Both buffers hold twice HistoryLength entries and are sized by SetBufferLength.
    std::vector<float> HistoryValues;         // 2 x HistoryLength
    std::vector<std::uint8_t> HistoryStates;  // 2 x HistoryLength

    // Sets up a parameter with an 8640-point history: 17280 zeroed values and states, counters and
    // sums cleared, and 5 s per point.
    TAutoScore() {
        Reset();
        SetBufferLength(kDefaultHistoryLength);
        Weight = 100.0f;
        Use = 1;
        SetSecPerPoint(5);
    }
    // Restarts the history without resizing it: the buffers, HistoryLength, thresholds and
    // per-state Values are left as they are.
    void Reset() {
        HistoryCount = 0;
        HistoryStart = 0;
        HistoryIndex = 0;
        for (auto& s : States) s.Reset();
    }
    // Reallocates and zero-fills both buffers to 2 x n, so 8640 gives 17280; an n of 0 or less
    // empties them, but HistoryLength still takes n. The 64-bit product keeps 2 x n from
    // overflowing int32.
    void SetBufferLength(std::int32_t n) {
        HistoryLength = n;
        const auto size = static_cast<std::size_t>(n > 0 ? 2 * static_cast<std::int64_t>(n) : 0);
        HistoryValues.assign(size, 0.0f);
        HistoryStates.assign(size, 0);
    }
    // Changing the point length drops the partial point (Sum, SumCount, PointCount) and
    // HistoryStart, but keeps HistoryCount and HistoryIndex.
    void SetSecPerPoint(std::int16_t k) {
        PointCount = 0;
        SecPerPoint = k;
        HistoryStart = 0;
        Sum = 0;
        SumCount = 0;
    }
};

}  // namespace korvalin
