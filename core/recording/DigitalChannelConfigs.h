// Analog output, digital input and digital output channels: persisted heads
// of 144, 256 and 128 bytes and their in-memory buffers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/ByteImage.h"

namespace korvalin {

struct TDAChannelHead {
    KORVALIN_RECORD_IMAGE(144);
    std::int32_t Rate = 0;
    static constexpr auto Fields() { return std::make_tuple(Field("Rate", &TDAChannelHead::Rate, 136)); }
};
static_assert(LayoutIsValid<TDAChannelHead>());

// The recorder never creates analog outputs; the buffers exist for files that have them.
struct TDAChannelConfig : TDAChannelHead {
    std::vector<std::int8_t> Bytes;
    std::vector<std::int16_t> Samples16;
    std::vector<std::uint8_t> UBytes;
    std::vector<float> Samples32;
};

struct TDIChannelHead {
    KORVALIN_RECORD_IMAGE(256);
    std::int32_t Rate = 4;
    std::int32_t Value20 = 2;   // meaning unknown; nothing reads it
    std::int32_t Value24 = 8;   // meaning unknown; nothing reads it
    std::uint8_t Flag224 = 1;   // meaning unknown; nothing reads it
    std::uint8_t ShowChannel = 0;
    static constexpr auto Fields() {
        using R = TDIChannelHead;
        return std::make_tuple(Field("Rate", &R::Rate, 16), Field("Value20", &R::Value20, 20),
                               Field("Value24", &R::Value24, 24), Field("Flag224", &R::Flag224, 224),
                               Field("ShowChannel", &R::ShowChannel, 225));
    }
};
static_assert(LayoutIsValid<TDIChannelHead>());

// The recorder never creates digital inputs; samples land in Samples on reading.
struct TDIChannelConfig : TDIChannelHead {
    std::vector<std::uint8_t> Samples;
};

struct TDOChannelHead {
    KORVALIN_RECORD_IMAGE(128);
    std::int32_t Rate = 0;             // states per second (1 for "Stim")
    std::int32_t BlockSeconds = 0;     // = save segment seconds
    std::int32_t HistoryLength = 0;    // Rate x 60
    std::int32_t SamplesPerBlock = 0;  // Rate x BlockSeconds
    TFixedText<16> Name;
    std::uint8_t ShowChannel = 0;
    static constexpr auto Fields() {
        using R = TDOChannelHead;
        return std::make_tuple(Field("Rate", &R::Rate, 16), Field("BlockSeconds", &R::BlockSeconds, 20),
                               Field("HistoryLength", &R::HistoryLength, 24),
                               Field("SamplesPerBlock", &R::SamplesPerBlock, 28), Field("Name", &R::Name, 80),
                               Field("ShowChannel", &R::ShowChannel, 97));
    }
};
static_assert(LayoutIsValid<TDOChannelHead>());

inline constexpr std::uint8_t kOutputOn = 10;  // output state byte when on

struct TDOChannelConfig : TDOChannelHead {
    float Scale = 1.0f;   // Score window trace scale
    float Offset = 0.0f;  // Score window trace offset
    std::vector<std::uint8_t> History;  // output state of each of the last 60 s, newest last

    void SetRate(std::int32_t r) { Rate = r; }
    void SetHistoryLength(std::int32_t n) {
        HistoryLength = n;
        History.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    }
};

}  // namespace korvalin
