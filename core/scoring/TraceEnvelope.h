// A trace reduced to one entry per pixel column: for every x the samples
// drawn there give the y of the first and the last of them and the
// smallest and largest y. Drawing each column from Low to High and joining
// one column's Last to the next column's First covers the same pixels as
// the polyline through every sample, at the cost of one column per pixel
// however many samples the trace has.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace korvalin {

struct TEnvelopeColumn {
    std::int32_t X = 0;
    std::int32_t First = 0;  // y of the column's first sample
    std::int32_t Last = 0;   // y of its last sample
    std::int32_t Low = 0;    // smallest y of its samples
    std::int32_t High = 0;   // largest y of its samples
    friend bool operator==(const TEnvelopeColumn&, const TEnvelopeColumn&) = default;
};

class TTraceEnvelope {
public:
    // Coordinates are kept within this range, whatever the gain.
    static constexpr std::int32_t kLimit = 1000000;

    // y of a sample value: trunc(baseline - scale x value).
    static std::int32_t Y(float baseline, float scale, double value);

    // The trace of the detail columns: sample i at
    // x = trunc(margin + step x i), y = Y(value i).
    static std::vector<TEnvelopeColumn> Trace(std::span<const std::int16_t> samples, float margin, double step,
                                              float baseline, float scale);
    static std::vector<TEnvelopeColumn> Trace(std::span<const float> samples, float margin, double step,
                                              float baseline, float scale);

    // An overview cell from x0: pixel column j (x = trunc(x0 + j)) shows the
    // samples of TScoreLayout::CellColumns(samples, cellWidth)[j].
    static std::vector<TEnvelopeColumn> Cell(std::span<const std::int16_t> samples, float x0, float cellWidth,
                                             float baseline, float scale);
    static std::vector<TEnvelopeColumn> Cell(std::span<const float> samples, float x0, float cellWidth,
                                             float baseline, float scale);
};

}  // namespace korvalin
