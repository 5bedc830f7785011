/*
 * Computes two fractal-dimension estimates of a sampled signal. The Sevcik function rescales the
 * samples into a unit square and turns the length of the resulting curve into a dimension. The
 * Higuchi calculator measures the mean curve length at scales k = 2 .. kmax, keeps the log-log
 * points in its public vectors and stores the fitted slope. The float and 16-bit overloads copy
 * their input into doubles and hand it to the double version.
 */
#include "analyses/Fractal.h"

#include <cmath>
#include <limits>

namespace korvalin {

namespace {
constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();
}

double ComputeSevcikDimension(const float* samples, std::int32_t n) {
    if (samples == nullptr || n < 2) return kUndefined;
    std::vector<double> y(samples, samples + n);
    return ComputeSevcikDimension(y.data(), n);
}

double ComputeSevcikDimension(const double* y, std::int32_t n) {
    if (y == nullptr || n < 2) return kUndefined;
    double ymax = y[0], ymin = y[0];
    for (std::int32_t i = 1; i < n; ++i) {
        if (y[i] > ymax) ymax = y[i];
        if (y[i] < ymin) ymin = y[i];
    }
    const double span = ymax - ymin;
    if (!(span > 0.0) || !std::isfinite(span)) return kUndefined;  // a flat signal has no curve to measure
    const double dx = 1.0 / n;
    double length = 0.0;
    double previous = (y[0] - ymin) / span;
    for (std::int32_t i = 1; i < n; ++i) {
        const double current = (y[i] - ymin) / span;
        const double dy = current - previous;
        length += std::sqrt(dx * dx + dy * dy);
        previous = current;
    }
    // Worked example: n = 2 and y = {0, 1} give dx = 0.5 and one step of length sqrt(0.25 + 1) ≈
    // 1.118, so the result is 1 + ln 1.118 / ln 2 ≈ 1.161.
    return 1.0 + std::log(length) / std::log(2.0 * (n - 1));
}

void THiguchi::Compute(const std::int16_t* samples, std::int32_t n, std::int32_t kmax) {
    std::vector<double> x;
    if (samples != nullptr && n > 0) x.assign(samples, samples + n);
    Compute(x.data(), static_cast<std::int32_t>(x.size()), kmax);
}

void THiguchi::Compute(const double* x, std::int32_t n, std::int32_t kmax) {
    Lengths.clear();
    LogInverseK.clear();
    LogLengths.clear();
    Dimension = kUndefined;
    // The results are cleared before the input checks, so a rejected call leaves empty vectors and
    // a NaN Dimension instead of the previous run's values.
    if (x == nullptr || n < 3 || kmax < 2) return;
    bool zeroLength = false;
    for (std::int32_t k = 2; k <= kmax; ++k) {
        double sum = 0.0;
        std::int32_t offsets = 0;
        for (std::int32_t m = 0; m < k; ++m) {
            const std::int32_t count = (n - m - 1) / k;
            if (count <= 0) continue;  // no complete sub-series at this offset
            double s = 0.0;
            for (std::int32_t i = 0; i < count; ++i) s += std::fabs(x[m + (i + 1) * k] - x[m + i * k]);
            // This is Higuchi's normalisation of one offset's length by (n - 1) / (count * k) / k.
            // The further division by k averages over the k offsets, because a scale is kept only
            // when all k of them contributed.
            sum += (static_cast<double>(n - 1) * s / (static_cast<double>(k) * count)) / k / k;
            ++offsets;
        }
        if (offsets < k) break;  // larger k have even fewer complete sub-series
        // A zero mean length cannot enter the log-log fit, so it marks the whole fit undefined,
        // although its point is still recorded.
        if (!(sum > 0.0)) zeroLength = true;
        Lengths.push_back(sum);
        LogInverseK.push_back(std::log(1.0 / k));
        LogLengths.push_back(std::log(sum));
    }
    const auto count = static_cast<double>(Lengths.size());
    if (Lengths.size() < 2 || zeroLength) return;
    double sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (std::size_t i = 0; i < Lengths.size(); ++i) {
        sx += LogInverseK[i];
        sy += LogLengths[i];
        sxy += LogInverseK[i] * LogLengths[i];
        sxx += LogInverseK[i] * LogInverseK[i];
    }
    // Least-squares slope of ln L(k) against ln(1/k), which is the dimension; the distinct k
    // values keep the denominator nonzero.
    Dimension = (count * sxy - sx * sy) / (count * sxx - sx * sx);
}

}  // namespace korvalin
