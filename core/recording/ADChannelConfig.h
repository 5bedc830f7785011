// An analog input channel: its 512-byte persisted head and, after it, the
// live buffers, spectra, statistics and operation list of the channel.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/ByteImage.h"
#include "recording/ChannelParts.h"
#include "recording/TypeNameTable.h"

namespace korvalin {

struct TADChannelHead {
    KORVALIN_RECORD_IMAGE(512);

    std::int32_t ChannelNumber = 0;
    std::int32_t ADPort = 0;
    std::int32_t ChannelType = 0;
    std::int32_t DataType = 0;
    TFixedText<16> Name;
    TFixedText<16> TypeName;
    TFixedText<16> InputUnit;
    TFixedText<16> OutputUnit;
    std::int32_t Rate = 0;
    std::int32_t SamplesPerBlock = 0;
    std::int32_t AIRange = 0;
    std::array<std::uint8_t, 3> Reserved96{};
    std::uint8_t Compress = 0;
    std::uint8_t OnlineAnalysis = 0;
    std::array<std::uint8_t, 3> Reserved101{};
    std::uint8_t SaveFlag = 0;
    std::uint8_t ShowChannel = 0;
    std::uint8_t Reserved106 = 0;
    std::uint8_t DerivedDeletable = 0;
    std::uint8_t SpectrumSelected = 0;
    std::uint8_t Invert = 0;
    std::uint8_t Reserved110 = 0;
    std::uint8_t CalibrationSkip = 0;
    double InLow = 0;
    double InHigh = 0;
    double OutLow = 0;
    double OutHigh = 0;
    double Slope = 0;
    std::int32_t FFTLow = 0;
    std::int32_t FFTHigh = 0;
    std::int32_t FFTSize = 0;
    std::int32_t FFTWindow = 0;
    std::int32_t FFTWindowCount = 0;
    std::int32_t FFTHighBin = 0;
    std::int32_t FFTOverlap = 0;
    std::int32_t FFTStep = 0;
    std::int32_t SourceChannel = 0;
    double FFTResolution = 0;
    double ShowScale = 0;
    std::int32_t FFTShownBins = 0;

    static constexpr auto Fields() {
        using R = TADChannelHead;
        return std::make_tuple(
            Field("ChannelNumber", &R::ChannelNumber, 0), Field("ADPort", &R::ADPort, 4),
            Field("ChannelType", &R::ChannelType, 8), Field("DataType", &R::DataType, 12),
            Field("Name", &R::Name, 16), Field("TypeName", &R::TypeName, 32),
            Field("InputUnit", &R::InputUnit, 48), Field("OutputUnit", &R::OutputUnit, 64),
            Field("Rate", &R::Rate, 80), Field("SamplesPerBlock", &R::SamplesPerBlock, 88),
            Field("AIRange", &R::AIRange, 92), Field("Reserved96", &R::Reserved96, 96),
            Field("Compress", &R::Compress, 99), Field("OnlineAnalysis", &R::OnlineAnalysis, 100),
            Field("Reserved101", &R::Reserved101, 101), Field("SaveFlag", &R::SaveFlag, 104),
            Field("ShowChannel", &R::ShowChannel, 105), Field("Reserved106", &R::Reserved106, 106),
            Field("DerivedDeletable", &R::DerivedDeletable, 107),
            Field("SpectrumSelected", &R::SpectrumSelected, 108), Field("Invert", &R::Invert, 109),
            Field("Reserved110", &R::Reserved110, 110), Field("CalibrationSkip", &R::CalibrationSkip, 111),
            Field("InLow", &R::InLow, 112), Field("InHigh", &R::InHigh, 120), Field("OutLow", &R::OutLow, 128),
            Field("OutHigh", &R::OutHigh, 136), Field("Slope", &R::Slope, 144), Field("FFTLow", &R::FFTLow, 176),
            Field("FFTHigh", &R::FFTHigh, 180), Field("FFTSize", &R::FFTSize, 184),
            Field("FFTWindow", &R::FFTWindow, 188), Field("FFTWindowCount", &R::FFTWindowCount, 192),
            Field("FFTHighBin", &R::FFTHighBin, 196), Field("FFTOverlap", &R::FFTOverlap, 200),
            Field("FFTStep", &R::FFTStep, 204), Field("SourceChannel", &R::SourceChannel, 208),
            Field("FFTResolution", &R::FFTResolution, 240), Field("ShowScale", &R::ShowScale, 248),
            Field("FFTShownBins", &R::FFTShownBins, 340));
    }

    // Checks a head read from a file against the recording's frequency base;
    // empty when it can be used.
    std::string Validate(std::int32_t frequencyBase) const;
};
static_assert(LayoutIsValid<TADChannelHead>());

// The analog input ranges of the board, ± µV, in the order of its range list.
inline constexpr std::int32_t kAIRanges[] = {10000000, 5000000, 2000000, 1000000, 500000, 200000, 100000};
// Largest FFT window a channel may ask for.
inline constexpr std::int32_t kMaxFFTSize = 65536;

struct TADChannelConfig : TADChannelHead {
    std::array<TMicroSegment, 5> MicroSegments;  // current epoch, all epochs, wake, NREM, REM
    std::uint8_t SegmentReady = 0;
    float LastValue = 0;
    std::int32_t OperationCount = 0;
    TSEF SEF;
    float TraceGain = 0.1f;
    float TraceOffset = 0.0f;
    float SpectrumScale = 0.002f;
    static constexpr TTypeNameTable TypeNames{};
    std::vector<TChOperation> Operations;
    std::vector<TChAutoScore> AutoScore;
    std::vector<TMicroSegment> MicroSegmentList;
    std::vector<std::uint16_t> Raw;      // raw board samples of the current save segment
    std::vector<std::int16_t> History16; // newest 60 s rounded to 16 bits; Score window page buffer
    std::vector<float> Work;             // Rate x block seconds, for float channels
    std::vector<float> History;          // newest 60 s of converted values; Score window page buffer
    std::vector<double> Spectrum;        // online power spectrum
    std::vector<double> Buffer64;        // double page buffer of channel operations

    TADChannelHead& Head() { return *this; }
    const TADChannelHead& Head() const { return *this; }
    // Bytes one sample takes in a data block.
    int SampleBytes() const { return DataType == kDataFloat32 ? 4 : 2; }
};

// Gives a channel the defaults of a channel type; returns the channel.
TADChannelConfig& SetChannelType(TADChannelConfig& channel, std::int32_t type);

}  // namespace korvalin
