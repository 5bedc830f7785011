// The vocabulary of channel types, sample data types, FFT windows and units,
// with the texts exactly as stored and shown.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace korvalin {

enum TChannelType : std::int32_t {
    ctEEG = 0, ctEMG = 1, ctTMP = 2, ctACT = 3, ctEOG = 4,
    ctECG = 5, ctBLP = 6, ctRSP = 7, ctERP = 8, ctPZA = 9
};
inline constexpr int kChannelTypeCount = 10;

// Sample data types in channel heads.
inline constexpr std::int32_t kDataInt16 = 2;
inline constexpr std::int32_t kDataFloat32 = 9;

// FFT window ids of a channel head.
enum TFFTWindowId : std::int32_t {
    fwiBlackman = 0, fwiHanning = 1, fwiGauss = 2, fwiHamming = 3,
    fwiRectangle = 4, fwiTriangle = 5, fwiNone = 6
};
inline constexpr int kFFTWindowIdCount = 7;

struct TTypeNameTable {
    struct TDataTypeName {
        std::int32_t Code;
        std::string_view Name;  // at most 16 characters
    };
    static constexpr std::array<TDataTypeName, 11> DataTypes{{
        {0, "Bool"}, {1, "8-bit integer"}, {2, "16-bit integer"}, {3, "32-bit integer"},
        {4, "64-bit integer"}, {5, "8-bit unsigned"}, {6, "16-bit unsiged"}, {7, "32-bit unsigned"},
        {8, "64-bit unsigned"}, {9, "32-bit float"}, {10, "64bit double"},
    }};
    static constexpr std::array<std::string_view, kChannelTypeCount> ChannelTypes{
        "EEG", "EMG", "TMP", "ACT", "EOG", "ECG", "BLP", "RSP", "ERP", "PZA"};
    static constexpr std::array<std::string_view, 8> Units{"Vol", "Amp", "Ohm", "m", "gm", "L", "mmHg", "C"};
    static constexpr std::array<std::string_view, kFFTWindowIdCount> FFTWindows{
        "Blackman", "Hanning", "Gauss", "Hamming", "Rectangle", "Triangle", "None"};

    // Names by code; empty for a code outside the table.
    static constexpr std::string_view DataTypeName(std::int32_t code) {
        return code >= 0 && code < static_cast<std::int32_t>(DataTypes.size()) ? DataTypes[code].Name : "";
    }
    static constexpr std::string_view ChannelTypeName(std::int32_t id) {
        return id >= 0 && id < kChannelTypeCount ? ChannelTypes[id] : "";
    }
    static constexpr std::string_view UnitName(std::int32_t id) {
        return id >= 0 && id < static_cast<std::int32_t>(Units.size()) ? Units[id] : "";
    }
    static constexpr std::string_view FFTWindowName(std::int32_t id) {
        return id >= 0 && id < kFFTWindowIdCount ? FFTWindows[id] : "";
    }
    // Id of a window name; -1 when the name is not in the table.
    static constexpr std::int32_t FFTWindowId(std::string_view name) {
        for (std::int32_t i = 0; i < kFFTWindowIdCount; ++i)
            if (FFTWindows[i] == name) return i;
        return -1;
    }
    static constexpr std::int32_t ChannelTypeId(std::string_view name) {
        for (std::int32_t i = 0; i < kChannelTypeCount; ++i)
            if (ChannelTypes[i] == name) return i;
        return -1;
    }
};

// One entry of the Record window's channel-type list.
struct TChType {
    std::string_view Code;  // three letters
    std::string_view Name;  // empty for every entry
    std::int32_t Id = 0;
    void Set(std::string_view code, std::string_view name, std::int32_t id) {
        Code = code;
        Name = name;
        Id = id;
    }
};

// The ten entries the Record window fills, in list order.
std::array<TChType, kChannelTypeCount> RecordWindowChannelTypes();

}  // namespace korvalin
