#include "signal/Statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>

namespace korvalin {

namespace {

// The running extreme starts at x[0]; a later value replaces it only when
// strictly greater (or smaller), so the first of equal extremes wins.
template <class T, class Better>
std::int32_t ExtremeIndex(const T* x, std::int32_t n, Better better) {
    if (x == nullptr || n < 1) return 0;
    std::int32_t at = 0;
    for (std::int32_t i = 1; i < n; ++i)
        if (better(x[i], x[at])) at = i;
    return at;
}

template <class T>
std::int32_t MaxIndex(const T* x, std::int32_t n) {
    return ExtremeIndex(x, n, [](T a, T b) { return a > b; });
}

template <class T>
std::int32_t MinIndex(const T* x, std::int32_t n) {
    return ExtremeIndex(x, n, [](T a, T b) { return a < b; });
}

template <class T>
T MaxValue(const T* x, std::int32_t n) {
    return x == nullptr || n < 1 ? T{} : x[MaxIndex(x, n)];
}

template <class T>
T MinValue(const T* x, std::int32_t n) {
    return x == nullptr || n < 1 ? T{} : x[MinIndex(x, n)];
}

template <class T>
double Mean(const T* x, std::int32_t n) {
    if (x == nullptr || n <= 0) return 0.0;
    double sum = 0.0;
    for (std::int32_t i = 0; i < n; ++i) sum += static_cast<double>(x[i]);
    return sum / n;
}

template <class T>
double StdDev(const T* x, std::int32_t n) {
    if (x == nullptr || n < 2) return 0.0;
    const double mean = Mean(x, n);
    double sum = 0.0;
    for (std::int32_t i = 0; i < n; ++i) {
        const double d = static_cast<double>(x[i]) - mean;
        sum += d * d;
    }
    return std::sqrt(sum / (n - 1));
}

// True when every partial sum of x[from .. n-1] is an integer below 2^24,
// so that single-precision sums of these int16 samples are exact in any
// order.
bool ExactInFloat(const std::int16_t* x, std::int64_t from, std::int64_t n) {
    std::int64_t total = 0;
    for (std::int64_t i = from; i < n; ++i) total += std::abs(static_cast<std::int32_t>(x[i]));
    return total < (std::int64_t{1} << 24);
}

// Centred moving average, Acc being the precision of every sum and output.
//   head   i = 0 .. k:          mean of x[0 .. i+k]   (sums in order from x[0])
//   middle i = k+1 .. n-k-1:    running sum of 2k+1 samples
//   tail   i = n-k .. n-1:      mean of x[i-k .. n-1] (sums in order from x[i-k])
// With fewer than 2k + 1 samples every window is cut to the samples that
// exist.
template <class In, class Acc>
void MovingAverage(const In* x, Acc* y, std::int32_t count, std::int32_t half) {
    if (x == nullptr || y == nullptr || count <= 0) return;
    const std::int64_t n = count;
    const std::int64_t k = std::max<std::int32_t>(half, 0);
    const bool full = n >= 2 * k + 1;

    // Head. Adding each sample once to one running prefix gives the very
    // sums that summing each window afresh from x[0] gives.
    Acc prefix = 0;
    std::int64_t next = 0;
    const std::int64_t headEnd = std::min(k, n - 1);
    for (std::int64_t i = 0; i <= headEnd; ++i) {
        const std::int64_t hi = std::min(i + k, n - 1);
        while (next <= hi) prefix = prefix + static_cast<Acc>(x[next++]);
        y[i] = prefix / static_cast<Acc>(hi + 1);
    }

    std::int64_t tailBegin = k + 1;
    if (full) {
        Acc running = 0;
        for (std::int64_t j = 0; j <= 2 * k; ++j) running = running + static_cast<Acc>(x[j]);
        const Acc width = static_cast<Acc>(2 * k + 1);
        for (std::int64_t i = k + 1; i <= n - k - 1; ++i) {
            running = running - static_cast<Acc>(x[i - k - 1]);
            running = running + static_cast<Acc>(x[i + k]);
            y[i] = running / width;
        }
        tailBegin = n - k;
    }
    if (tailBegin >= n) return;

    // Tail: windows [i-k, n-1]. Summed from the end when the order cannot
    // change the sums (exact int16 sums) or when the windows are cut
    // anyway; otherwise each afresh from its first sample.
    bool suffix = !full;
    if constexpr (std::is_same_v<In, std::int16_t>) {
        if (!suffix) suffix = ExactInFloat(x, tailBegin - k, n);
    }
    if (suffix) {
        Acc sum = 0;
        std::int64_t lo = n;  // sum holds x[lo .. n-1]
        for (std::int64_t i = n - 1; i >= tailBegin; --i) {
            while (lo > i - k) sum = sum + static_cast<Acc>(x[--lo]);
            y[i] = sum / static_cast<Acc>(n - lo);
        }
        return;
    }
    for (std::int64_t i = tailBegin; i < n; ++i) {
        Acc sum = 0;
        for (std::int64_t j = i - k; j < n; ++j) sum = sum + static_cast<Acc>(x[j]);
        y[i] = sum / static_cast<Acc>(n - i + k);
    }
}

}  // namespace

std::int16_t MaxShort(const std::int16_t* x, std::int32_t n) { return MaxValue(x, n); }
std::int16_t MinShort(const std::int16_t* x, std::int32_t n) { return MinValue(x, n); }
float MaxFloat(const float* x, std::int32_t n) { return MaxValue(x, n); }
float MinFloat(const float* x, std::int32_t n) { return MinValue(x, n); }
double MaxDouble(const double* x, std::int32_t n) { return MaxValue(x, n); }
double MinDouble(const double* x, std::int32_t n) { return MinValue(x, n); }

std::int32_t MaxIndexShort(const std::int16_t* x, std::int32_t n) { return MaxIndex(x, n); }
std::int32_t MinIndexShort(const std::int16_t* x, std::int32_t n) { return MinIndex(x, n); }
std::int32_t MaxIndexFloat(const float* x, std::int32_t n) { return MaxIndex(x, n); }
std::int32_t MinIndexFloat(const float* x, std::int32_t n) { return MinIndex(x, n); }
std::int32_t MaxIndexDouble(const double* x, std::int32_t n) { return MaxIndex(x, n); }
std::int32_t MinIndexDouble(const double* x, std::int32_t n) { return MinIndex(x, n); }

double MeanShort(const std::int16_t* x, std::int32_t n) { return Mean(x, n); }
double MeanFloat(const float* x, std::int32_t n) { return Mean(x, n); }
double MeanDouble(const double* x, std::int32_t n) { return Mean(x, n); }

double StdDevShort(const std::int16_t* x, std::int32_t n) { return StdDev(x, n); }
double StdDevFloat(const float* x, std::int32_t n) { return StdDev(x, n); }
double StdDevDouble(const double* x, std::int32_t n) { return StdDev(x, n); }

void MovingAverageShort(const std::int16_t* x, float* y, std::int32_t n, std::int32_t k) {
    MovingAverage<std::int16_t, float>(x, y, n, k);
}
void MovingAverageFloat(const float* x, float* y, std::int32_t n, std::int32_t k) {
    MovingAverage<float, float>(x, y, n, k);
}
void MovingAverageDouble(const double* x, double* y, std::int32_t n, std::int32_t k) {
    MovingAverage<double, double>(x, y, n, k);
}

namespace {

template <class T>
double Pearson(const T* x, const T* y, std::int32_t n, double& t, double& z) {
    if (x == nullptr || y == nullptr || n < 3) {
        t = z = 0.0;
        return 0.0;
    }
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const double a = x[i];
        const double b = y[i];
        sx += a;
        sy += b;
        sxx += a * a;
        syy += b * b;
        sxy += a * b;
    }
    const double varX = (sxx - sx * sx / n) / (n - 1);
    const double varY = (syy - sy * sy / n) / (n - 1);
    if (!(varX > 0.0) || !(varY > 0.0)) {  // a constant series has no correlation
        t = z = 0.0;
        return 0.0;
    }
    const double covariance = (sxy - sx * sy / n) / (n - 1);
    // Rounding can carry |r| a hair past 1; it is a correlation all the same.
    const double r = std::clamp(covariance / (std::sqrt(varX) * std::sqrt(varY)), -1.0, 1.0);
    if (r > -1.0 && r < 1.0) {
        t = r / std::sqrt((1.0 - r * r) / (n - 2));
        z = 0.5 * std::log((1.0 + r) / (1.0 - r));
    }
    return r;
}

}  // namespace

double PearsonCorrelation(const std::int16_t* x, const std::int16_t* y, std::int32_t n, double& t, double& z) {
    return Pearson(x, y, n, t, z);
}

double PearsonCorrelationFloat(const float* x, const float* y, std::int32_t n, double& t, double& z) {
    return Pearson(x, y, n, t, z);
}

}  // namespace korvalin
