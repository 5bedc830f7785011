/*
 * Computes one channel's epoch measurements from float samples and formats them as table cells.
 * MeasureEpoch finds extremes, their positions and times, the mean and the deviations |x - mean|;
 * the Sevcik dimension is taken from the deviations and the Higuchi dimension from a double copy
 * of the samples. MeasurementCells turns the record into the 21 cell texts, leaving a cell empty
 * where its value is not finite.
 */
#include "analyses/EpochMeasurements.h"

#include <cmath>
#include <limits>

#include "analyses/Fractal.h"
#include "signal/FloatText.h"
#include "signal/OnlineSpectrum.h"
#include "signal/Statistics.h"
#include "summaries/TableOutput.h"

namespace korvalin {

TEpochMeasurements MeasureEpoch(const float* x, std::int32_t n, std::int32_t rate, std::int32_t seconds, double slope,
                                std::vector<float>* deviations) {
    constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();
    TEpochMeasurements m;
    m.Rate = rate;
    m.Seconds = seconds;
    m.Samples = n;
    m.Scale = slope;
    // A null pointer or a negative count measures an empty epoch instead of reading x.
    if (x == nullptr || n < 0) n = 0;
    m.Samples = n;
    m.Maximum = MaxFloat(x, n);
    m.Minimum = MinFloat(x, n);
    m.Difference = m.Maximum - m.Minimum;
    m.MaxPos = MaxIndexFloat(x, n);
    m.MinPos = MinIndexFloat(x, n);
    m.MinToMax = m.MaxPos - m.MinPos;
    // Times keep the divisor N - 1 the window always used (the last sample
    // of a 10 s epoch at 10000 ms); one sample has no time scale.
    if (n >= 2) {
        // 10 s over 1280 samples gives 10000 / 1279 ms per sample, so position 1279 lies at 10000
        // ms.
        const double perSample = static_cast<double>(seconds) * 1000.0 / (n - 1);
        m.MaxMs = m.MaxPos * perSample;
        m.MinMs = m.MinPos * perSample;
        m.MinToMaxMs = m.MaxMs - m.MinMs;
    } else {
        m.MaxMs = m.MinMs = m.MinToMaxMs = kUndefined;
    }
    m.Mean = MeanFloat(x, n);
    std::vector<float> own;
    // The caller's vector when given, so the ECG analysis can reuse the deviations; otherwise a
    // local one.
    std::vector<float>& dev = deviations ? *deviations : own;
    dev.assign(static_cast<std::size_t>(n), 0.0f);
    float sum = 0.0f;  // single precision, as the table always summed
    for (std::int32_t i = 0; i < n; ++i) {
        dev[static_cast<std::size_t>(i)] = static_cast<float>(std::fabs(x[i] - m.Mean));
        sum += dev[static_cast<std::size_t>(i)];
    }
    // 0 for an empty epoch instead of a division by zero.
    m.MAmp = n > 0 ? static_cast<double>(sum) / n : 0.0;
    m.AmpSD = StdDevFloat(dev.data(), n);
    m.FD = ComputeSevcikDimension(dev.data(), n);
    THiguchi higuchi;
    std::vector<double> samples(x, x + n);
    higuchi.Compute(samples.data(), n, 16);
    m.HFD = higuchi.Dimension;
    return m;
}

std::array<std::string, 21> MeasurementCells(const TEpochMeasurements& m) {
    // Two decimals in a width of 7 unless told otherwise; NaN or infinity gives an empty cell.
    auto fixed = [](double v, int decimals = 2) { return std::isfinite(v) ? FormatFixed(v, decimals, 7) : std::string(); };
    std::array<std::string, 21> c;
    c[0] = std::to_string(m.Rate);
    c[1] = std::to_string(m.Seconds);
    c[2] = std::to_string(m.Samples);
    // The samples are floats: each shown as the shortest text of its float.
    c[3] = PlainFloatText(static_cast<float>(m.Maximum));
    c[4] = PlainFloatText(static_cast<float>(m.Minimum));
    c[5] = PlainFloatText(static_cast<float>(m.Difference));
    c[6] = std::to_string(m.MaxPos);
    c[7] = std::to_string(m.MinPos);
    c[8] = std::to_string(m.MinToMax);
    c[9] = fixed(m.MaxMs);
    c[10] = fixed(m.MinMs);
    c[11] = fixed(m.MinToMaxMs);
    // Cells 12 to 14 (rows 13 to 15) are never set and stay empty.
    c[15] = fixed(m.Mean);
    c[16] = fixed(m.MAmp);
    c[17] = fixed(m.AmpSD);
    c[18] = FormatGeneral(m.Scale);
    c[19] = fixed(m.FD, 4);
    c[20] = fixed(m.HFD, 4);
    return c;
}

}  // namespace korvalin
