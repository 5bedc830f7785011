// Numeric helpers over plain sample arrays of the three sample types
// (int16 channel samples, floats, doubles): extremes and their positions,
// mean, sample standard deviation, the centred moving average with
// shrinking end windows, and the Pearson correlation with t and Fisher z.
//
// None of them allocates or keeps state. Each takes a pointer to the first
// element and a count. Outside their natural preconditions they return
// defined values and never read outside [x, x + n):
//   - extremes of n < 1 values are 0, their index 0;
//   - mean of n < 1 values is 0, standard deviation of n < 2 values is 0;
//   - a moving average over fewer than 2k + 1 values averages, for every
//     output, the samples that exist within its window; k < 0 acts as 0;
//   - Pearson r of n < 3 pairs or of a constant series is 0 (t = z = 0).
#pragma once

#include <cstdint>

namespace korvalin {

// Largest and smallest value; on ties the first occurrence wins.
std::int16_t MaxShort(const std::int16_t* x, std::int32_t n);
std::int16_t MinShort(const std::int16_t* x, std::int32_t n);
float MaxFloat(const float* x, std::int32_t n);
float MinFloat(const float* x, std::int32_t n);
double MaxDouble(const double* x, std::int32_t n);
double MinDouble(const double* x, std::int32_t n);

// Index of the first largest or smallest value.
std::int32_t MaxIndexShort(const std::int16_t* x, std::int32_t n);
std::int32_t MinIndexShort(const std::int16_t* x, std::int32_t n);
std::int32_t MaxIndexFloat(const float* x, std::int32_t n);
std::int32_t MinIndexFloat(const float* x, std::int32_t n);
std::int32_t MaxIndexDouble(const double* x, std::int32_t n);
std::int32_t MinIndexDouble(const double* x, std::int32_t n);

// Arithmetic mean, summed in double precision.
double MeanShort(const std::int16_t* x, std::int32_t n);
double MeanFloat(const float* x, std::int32_t n);
double MeanDouble(const double* x, std::int32_t n);

// Sample standard deviation (divisor n - 1).
double StdDevShort(const std::int16_t* x, std::int32_t n);
double StdDevFloat(const float* x, std::int32_t n);
double StdDevDouble(const double* x, std::int32_t n);

// Centred moving average of half-width k into y (y must not overlap x).
// The int16 and float variants sum in single precision, the double
// variant in double precision. Every output 0 .. n-1 is written.
void MovingAverageShort(const std::int16_t* x, float* y, std::int32_t n, std::int32_t k);
void MovingAverageFloat(const float* x, float* y, std::int32_t n, std::int32_t k);
void MovingAverageDouble(const double* x, double* y, std::int32_t n, std::int32_t k);

// Pearson r of n pairs. t = r / sqrt((1 - r^2) / (n - 2)) and
// z = 0.5 ln((1 + r) / (1 - r)) are written only when -1 < r < 1; at
// r = 1 or -1 they keep what the caller put in them.
double PearsonCorrelation(const std::int16_t* x, const std::int16_t* y, std::int32_t n, double& t, double& z);
double PearsonCorrelationFloat(const float* x, const float* y, std::int32_t n, double& t, double& z);

}  // namespace korvalin
