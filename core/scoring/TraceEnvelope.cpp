/*
 * Turns a run of samples into one column per screen pixel x. Each column keeps the screen y of the
 * first, the last, the lowest and the highest sample drawn at that x, so a dense trace can be
 * drawn as one vertical span per pixel. Trace places sample i at margin + step x i. Cell instead
 * takes its sample ranges from TScoreLayout::CellColumns and gives each range its own column at x0
 * + j.
 */
#include "scoring/TraceEnvelope.h"

#include <algorithm>
#include <cmath>

#include "scoring/ScoreLayout.h"

namespace korvalin {

namespace {

std::int32_t Clamp(double v) {
    // NaN maps to 0; other values are clamped to plus or minus kLimit before the integer cast,
    // since converting an out-of-range double to int32 is undefined.
    if (std::isnan(v)) return 0;
    const double limit = TTraceEnvelope::kLimit;
    return static_cast<std::int32_t>(std::clamp(v, -limit, limit));
}

// Adds sample y at pixel x: a new column when x moved on.
void Add(std::vector<TEnvelopeColumn>& columns, std::int32_t x, std::int32_t y) {
    // Only consecutive samples that share an x are merged, so samples must arrive in increasing x
    // order for each x to get one column.
    if (columns.empty() || columns.back().X != x) {
        // The first sample sets all four y values; the one field never updated afterwards keeps
        // the first sample's y.
        columns.push_back({x, y, y, y, y});
        return;
    }
    TEnvelopeColumn& c = columns.back();
    c.Last = y;
    c.Low = std::min(c.Low, y);
    c.High = std::max(c.High, y);
}

template <class T>
std::vector<TEnvelopeColumn> TraceOf(std::span<const T> samples, float margin, double step, float baseline,
                                     float scale) {
    std::vector<TEnvelopeColumn> columns;
    const double pixels = step * static_cast<double>(samples.size());
    // The reserve estimate is the pixel span, clamped to 1..100000, plus one.
    columns.reserve(static_cast<std::size_t>(std::clamp(pixels, 1.0, 100000.0)) + 1);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // With margin 10 and step 0.25, samples 0..3 truncate to x 10 and samples 4..7 to x 11,
        // giving one column each.
        const std::int32_t x = Clamp(std::trunc(margin + step * static_cast<double>(i)));
        Add(columns, x, TTraceEnvelope::Y(baseline, scale, static_cast<double>(samples[i])));
    }
    return columns;
}

template <class T>
std::vector<TEnvelopeColumn> CellOf(std::span<const T> samples, float x0, float cellWidth, float baseline,
                                    float scale) {
    std::vector<TEnvelopeColumn> columns;
    const auto parts = TScoreLayout::CellColumns(static_cast<std::int64_t>(samples.size()), cellWidth);
    columns.reserve(parts.size());
    for (std::size_t j = 0; j < parts.size(); ++j) {
        const std::int32_t x = Clamp(std::trunc(static_cast<double>(x0) + static_cast<double>(j)));
        // A range with no samples leaves its column at y 0 for all four values.
        TEnvelopeColumn c{x, 0, 0, 0, 0};
        for (std::int64_t k = parts[j].First; k < parts[j].End; ++k) {
            const std::int32_t y = TTraceEnvelope::Y(baseline, scale, static_cast<double>(samples[k]));
            if (k == parts[j].First) {
                c = {x, y, y, y, y};
            } else {
                c.Last = y;
                c.Low = std::min(c.Low, y);
                c.High = std::max(c.High, y);
            }
        }
        columns.push_back(c);
    }
    return columns;
}

}  // namespace

std::int32_t TTraceEnvelope::Y(float baseline, float scale, double value) {
    // y is the baseline minus the scaled value, truncated toward zero; baseline 100, scale 0.5 and
    // value 30 give 85, so larger values sit higher on screen.
    return Clamp(std::trunc(static_cast<double>(baseline) - static_cast<double>(scale) * value));
}

std::vector<TEnvelopeColumn> TTraceEnvelope::Trace(std::span<const std::int16_t> samples, float margin, double step,
                                                   float baseline, float scale) {
    return TraceOf(samples, margin, step, baseline, scale);
}

std::vector<TEnvelopeColumn> TTraceEnvelope::Trace(std::span<const float> samples, float margin, double step,
                                                   float baseline, float scale) {
    return TraceOf(samples, margin, step, baseline, scale);
}

std::vector<TEnvelopeColumn> TTraceEnvelope::Cell(std::span<const std::int16_t> samples, float x0, float cellWidth,
                                                  float baseline, float scale) {
    return CellOf(samples, x0, cellWidth, baseline, scale);
}

std::vector<TEnvelopeColumn> TTraceEnvelope::Cell(std::span<const float> samples, float x0, float cellWidth,
                                                  float baseline, float scale) {
    return CellOf(samples, x0, cellWidth, baseline, scale);
}

}  // namespace korvalin
