// Records a channel embeds: microsegment statistics, spectral edge
// frequencies, channel operations and the per-epoch automatic-scoring figures.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/ByteImage.h"

namespace korvalin {

struct TMicroSegment {
    std::vector<double> Max, Min, Mean, SD;  // one value per microsegment
    double MaxOfMax = 0, MinOfMax = 0, MeanOfMax = 0;
    double MaxOfMin = 0, MinOfMin = 0, MeanOfMin = 0;
    double MaxOfMean = 0, MinOfMean = 0, MeanOfMean = 0;
    double SDOfMax = 0, SDOfMin = 0, SDOfMean = 0;
    double Threshold = 0;      // activity threshold
    double ActivePercent = 0;  // share of active microsegments, percent
    std::int32_t ActivityState = 0;
    std::int32_t MicroSegmentsPerSegment = 20;
    std::int32_t Count = 20;
    std::int32_t ActiveCount = 0;

    TMicroSegment() { AllocateBuffers(); }
    void SetParameters(std::int32_t perSegment, std::int32_t count) {
        MicroSegmentsPerSegment = perSegment;
        Count = count;
        AllocateBuffers();
    }
    void AllocateBuffers() {
        const auto n = static_cast<std::size_t>(Count > 0 ? Count : 0);
        Max.assign(n, 0.0);
        Min.assign(n, 0.0);
        Mean.assign(n, 0.0);
        SD.assign(n, 0.0);
    }
};

// Spectral edge frequencies of one channel's power spectrum.
struct TSEF {
    static constexpr int kCount = 5;
    std::int32_t BinCount = 0;      // bins to use
    std::int32_t SegmentCount = 0;  // epochs the result arrays hold
    std::array<std::string, kCount> Names;
    std::array<float, kCount> Values{};  // SEF50, SEF75, SEF90, SEF95 in Hz; the fifth unused
    const double* Spectrum = nullptr;    // current power values, not owned
    float BinWidth = 0;                  // Hz per bin
    std::array<std::vector<float>, kCount> Results;  // per-epoch values, SEF50..SEF95 in the first four

    TSEF() {
        static constexpr int percent[kCount] = {50, 75, 90, 95, 0};
        for (int i = 0; i < 4; ++i) Names[i] = "SEF" + std::to_string(percent[i]);
    }
    void SetSpectrum(const double* spectrum) { Spectrum = spectrum; }
    void SetSegmentNumber(std::int32_t n) {
        SegmentCount = n;
        for (auto& r : Results) r.assign(static_cast<std::size_t>(n > 0 ? n : 0), 0.0f);
    }
    void ClearResults() {
        for (auto& r : Results) std::fill(r.begin(), r.end(), 0.0f);
    }
    void ResetValues() { Values.fill(0.0f); }
    // The spectral edges of Spectrum over bins 1 .. BinCount - 1 (bin 0 left
    // out) at BinWidth Hz per bin, in single precision: Values[0..3] take
    // i x BinWidth of the first bin i at which the cumulative share of the
    // total reaches 50, 75, 90 and 95 percent. Edges never reached (a
    // spectrum without power) keep the values the caller set.
    void Calculate();
};

// One entry of a channel's operation list.
struct TChOperation {
    std::int32_t Type = 0;      // operation code
    std::int32_t Operand1 = 0;  // source channels of a two-channel operation
    std::int32_t Operand2 = 0;
    double Value = 0;           // numeric operand
    TFixedText<32> Description;
    std::uint8_t Dual = 0;      // 1 for a two-channel operation
};

// Per-epoch amplitude figures of one channel for automatic scoring.
struct TChAutoScore {
    static constexpr int kValues = 70;
    static constexpr int kHalfSecondMeans = 0;   // 0..21: rounded mean of each half second
    static constexpr int kHalfSecondMaxima = 22; // 22..43: largest sample of each half second
    static constexpr int kEpochMean = 61;
    static constexpr int kEpochMax = 64;
    static constexpr int kEpochMin = 65;
    std::array<float, kValues> Values{};
};

}  // namespace korvalin
