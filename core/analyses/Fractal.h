// Fractal dimensions of a sampled signal: the Sevcik dimension (a free
// function) and the Higuchi dimension (the calculator THiguchi).
//
// Both are undefined (NaN) where their formulas are: Sevcik of fewer than
// two samples or of a flat signal; Higuchi when fewer than two scales k
// have a complete sub-series, or when a curve length is 0 (a flat signal).
// Callers show an undefined dimension as an empty cell.
#pragma once

#include <cstdint>
#include <vector>

namespace korvalin {

double ComputeSevcikDimension(const float* samples, std::int32_t n);
double ComputeSevcikDimension(const double* samples, std::int32_t n);

class THiguchi {
public:
    // The last computed dimension; 0 before the first computation, NaN
    // when the last one was undefined.
    double Dimension = 0.0;
    std::vector<std::int32_t> Work;
    // Per scale k = 2 .. kmax whose every offset m = 0 .. k - 1 has a
    // complete sub-series (N - m - 1 >= k): L(k), ln(1/k), ln L(k). Scales
    // without one are left out.
    std::vector<double> Lengths;
    std::vector<double> LogInverseK;
    std::vector<double> LogLengths;

    void Compute(const std::int16_t* samples, std::int32_t n, std::int32_t kmax);
    void Compute(const double* samples, std::int32_t n, std::int32_t kmax);
};

}  // namespace korvalin
