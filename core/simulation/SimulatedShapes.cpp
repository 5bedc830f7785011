/*
 * Builds the four waveform tables once and computes the coefficients of the small filters.
 * MakeShapes samples one cycle of each shape at kTableSize + 1 evenly spaced phases, and Shapes
 * caches the result in a function-local static that every caller shares. Evoked adds up Bump
 * terms, and Smoother and Resonator set their input gain so that unit-variance noise gives a
 * unit-variance output.
 */
#include "simulation/SimulatedShapes.h"

namespace korvalin::simulated {

float Bump(double x) {  // smooth bump of half-width 1
    if (x <= -1.0 || x >= 1.0) return 0.0f;
    const double u = 1.0 - x * x;
    return static_cast<float>(u * u);
}

namespace {

TShapes MakeShapes() {
    TShapes t;
    double pulseSum = 0.0;
    std::array<double, kTableSize + 1> pulse{};
    // The loop includes i == kTableSize, which stores phase 1. For each of these periodic shapes
    // that entry equals the one at phase 0, so Look can interpolate out of the last cell.
    for (int i = 0; i <= kTableSize; ++i) {
        const double p = static_cast<double>(i) / kTableSize;
        t.Sine[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(2.0 * kPi * p));
        // ECG of one beat, µV: P, Q, R, S, T.
        t.Ecg[static_cast<std::size_t>(i)] = 60.0f * Bump((p - 0.90) / 0.06) - 80.0f * Bump((p - 0.12) / 0.02) +
                                             800.0f * Bump((p - 0.15) / 0.035) - 200.0f * Bump((p - 0.19) / 0.025) +
                                             150.0f * Bump((p - 0.42) / 0.12);
        // Arterial pulse: upstroke, decay to the next beat, dicrotic wave.
        double w;
        // The upstroke is sin², rising smoothly from 0 at p = 0 to 1 at p = 0.15.
        if (p < 0.15) {
            const double s = std::sin(0.5 * kPi * p / 0.15);
            w = s * s;
        } else {
            // Subtracting `end` and rescaling makes the decay equal 1 at p = 0.15, where it joins
            // the upstroke, and exactly 0 at p = 1.
            const double k = 3.5, end = std::exp(-k * (1.0 - 0.15));
            w = (std::exp(-k * (p - 0.15)) - end) / (1.0 - end);
        }
        w += 0.08 * Bump((p - 0.40) / 0.05);
        pulse[static_cast<std::size_t>(i)] = w;
        // The duplicate endpoint at i == kTableSize is left out of the sum, so each phase of the
        // cycle counts once in the mean.
        if (i < kTableSize) pulseSum += w;
        // Breath volume: inspiration over 40 % of the cycle, expiration over 60 %.
        const double b = p < 0.4 ? 0.5 - 0.5 * std::cos(kPi * p / 0.4) : 0.5 + 0.5 * std::cos(kPi * (p - 0.4) / 0.6);
        // Rises from 0 to 1 and falls back; the offset centres it on zero, so it runs from −0.5 to
        // 0.5.
        t.Breath[static_cast<std::size_t>(i)] = static_cast<float>(b - 0.5);
    }
    // Removing the mean makes the pulse table average zero over a beat, so the mean pressure can
    // be added separately.
    const double pulseMean = pulseSum / kTableSize;
    for (int i = 0; i <= kTableSize; ++i)
        t.Pulse[static_cast<std::size_t>(i)] = static_cast<float>(pulse[static_cast<std::size_t>(i)] - pulseMean);
    return t;
}

}  // namespace

const TShapes& Shapes() {
    // The table is built on the first call. C++ guarantees that this initialisation runs once,
    // even with concurrent callers.
    static const TShapes shapes = MakeShapes();
    return shapes;
}

// Four bumps centred 25, 55, 120 and 220 ms after the stimulus. Ages outside about 13 to 290 ms,
// negative ages included, give 0.
float Evoked(float age) {
    const double a = age;
    return 25.0f * Bump((a - 0.025) / 0.012) - 60.0f * Bump((a - 0.055) / 0.020) + 45.0f * Bump((a - 0.120) / 0.045) -
           20.0f * Bump((a - 0.220) / 0.070);
}

// For y = a·y + g·e with unit-variance e, g = √(1 − a²) keeps y at unit variance. For example, dt
// = tau gives a ≈ 0.368 and g ≈ 0.930.
void Smoother(double dt, double tau, float& a, float& g) {
    const double e = std::exp(-dt / tau);
    a = static_cast<float>(e);
    g = static_cast<float>(std::sqrt(1.0 - e * e));
}

// Poles sit at radius exp(−π·width·dt) and angle 2π·centre·dt. g is the square root of the inverse
// of the AR(2) stationary variance, so the output has unit variance.
void Resonator(double dt, double centre, double width, float& a1, float& a2, float& g) {
    const double r = std::exp(-kPi * width * dt);
    const double c1 = 2.0 * r * std::cos(2.0 * kPi * centre * dt), c2 = -r * r;
    a1 = static_cast<float>(c1);
    a2 = static_cast<float>(c2);
    g = static_cast<float>(std::sqrt((1.0 + c2) * ((1.0 - c2) * (1.0 - c2) - c1 * c1) / (1.0 - c2)));
}

}  // namespace korvalin::simulated
