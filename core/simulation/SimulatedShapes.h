// What the simulated board's signals are made of: amplitudes and rates of
// each vigilance state (wake, NREM, REM), the waveform tables of a heart
// beat, an arterial pulse and a breath, and the small filters the
// generators use.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace korvalin::simulated {

inline constexpr double kPi = 3.14159265358979323846;

// ---- Amplitudes and rates per state: wake, NREM, REM ----

// EEG components, µV rms.
inline constexpr float kEEGBackground[3] = {22.0f, 35.0f, 16.0f};  // 1/f background
inline constexpr float kEEGDelta[3] = {10.0f, 115.0f, 8.0f};       // 0.5-4 Hz
inline constexpr float kEEGWakeTheta[3] = {16.0f, 45.0f, 0.0f};    // irregular 6-9 Hz
inline constexpr float kEEGRemTheta[3] = {0.0f, 0.0f, 47.0f};      // regular theta near 7 Hz
inline constexpr float kEEGGamma[3] = {4.0f, 3.0f, 7.0f};          // 30-50 Hz
inline constexpr double kDeltaCentre = 1.6, kDeltaWidth = 3.0;    // Hz, two resonators in a row
inline constexpr double kWakeThetaCentre = 7.5, kWakeThetaWidth = 3.0;
inline constexpr double kGammaCentre = 40.0, kGammaWidth = 18.0;
inline constexpr double kPinkCorners[3] = {0.6, 2.5, 10.0};
inline constexpr float kRemThetaFrequency = 7.0f;  // Hz, wandering by about ±0.35 Hz
// EMG: µV rms of the tonic activity; movements multiply it by up to 1 + kMoveGain.
inline constexpr float kEMG[3] = {24.0f, 13.5f, 5.5f};
inline constexpr float kMoveGain = 7.0f;
inline constexpr float kTwitchGain = 2.5f;
inline constexpr double kNoiseCorner = 250.0;  // Hz
// EOG: muscle noise plus eye movements (µV of a full-size eye movement).
inline constexpr float kEOG[3] = {10.0f, 6.0f, 4.0f};
inline constexpr float kEyeMovement = 120.0f;
// Heart (beats per minute), blood pressure (mmHg).
inline constexpr float kHeartRate[3] = {420.0f, 330.0f, 380.0f};
inline constexpr float kMeanPressure[3] = {108.0f, 95.0f, 100.0f};
inline constexpr float kPulsePressure[3] = {38.0f, 32.0f, 36.0f};
// Breathing (Hz), tidal volume (mL) and their irregularity (relative).
inline constexpr float kBreathRate[3] = {2.3f, 1.7f, 2.1f};
inline constexpr float kBreathJitter[3] = {0.18f, 0.03f, 0.15f};
inline constexpr float kTidalVolume[3] = {1.4f, 1.8f, 1.3f};
inline constexpr float kTidalJitter[3] = {0.15f, 0.03f, 0.12f};
// The respiration input carries the breathing volume in µL, so that a
// channel calibrated in µL (TSimulatedBoard::CalibrateRespiration, recorded
// as whole units) resolves each breath in hundreds of units.
inline constexpr float kRespirationUnitsPerMl = 1000.0f;
// Piezo: µV of breathing, of heart beats and of movement.
inline constexpr float kPiezoBreath = 160.0f, kPiezoPulse = 6.0f, kPiezoMove = 2600.0f;
// Temperature, °C.
inline constexpr float kTempBase = 36.75f, kTempDaily = 0.25f, kTempWake = 0.7f;
// Activity units per full movement.
inline constexpr float kActivity = 75.0f;
// Apneas and hypopneas in NREM sleep: events per NREM hour by subject, the
// share of apneas, lengths (s), breathing depth (share of normal), and the
// NREM seconds an event keeps from the start and the end of its bout.
inline constexpr double kEventsPerHourLow = 6.0, kEventsPerHourHigh = 60.0;
inline constexpr double kApneaShare = 0.4;
inline constexpr double kApneaShortest = 1.5, kApneaLongest = 6.0;
inline constexpr double kHypopneaShortest = 2.0, kHypopneaLongest = 10.0;
inline constexpr double kApneaDepthLow = 0.01, kApneaDepthHigh = 0.05;
inline constexpr double kHypopneaDepthLow = 0.25, kHypopneaDepthHigh = 0.31;
inline constexpr double kEventAfterStart = 5.0, kEventBeforeEnd = 3.0;
inline constexpr double kEventRecovery = 10.0;  // s of normal breathing at least between two events
inline constexpr double kDepthTimeConstant = 0.1;  // s, how fast the depth changes at an event's edges

// ---- Waveform tables, indexed by the phase of a cycle ----

inline constexpr int kTableSize = 1024;
using TTable = std::array<float, kTableSize + 1>;

float Bump(double x);  // smooth bump of half-width 1

struct TShapes {
    TTable Sine{}, Ecg{}, Pulse{}, Breath{};
};
// The waveform tables, made once.
const TShapes& Shapes();

// Table value at a phase in [0, 1).
inline float Look(const TTable& t, float phase) {
    const float x = phase * static_cast<float>(kTableSize);
    int i = static_cast<int>(x);
    if (i < 0) i = 0;
    if (i >= kTableSize) i = kTableSize - 1;
    const float f = x - static_cast<float>(i);
    return t[static_cast<std::size_t>(i)] + (t[static_cast<std::size_t>(i) + 1] - t[static_cast<std::size_t>(i)]) * f;
}

inline float Wrap(float phase) {
    while (phase >= 1.0f) phase -= 1.0f;
    while (phase < 0.0f) phase += 1.0f;
    return phase;
}

inline float Mixed(const float (&a)[3], float w, float n, float r) { return a[0] * w + a[1] * n + a[2] * r; }

// A value that decays towards 0 is 0 once it is far below anything it can
// show. Left alone it would creep into the subnormal floats and stay there
// (a step of x * alpha under half a unit of the last place changes nothing),
// and arithmetic on subnormals is many times slower on every sample.
inline float Settled(float x) { return std::fabs(x) < 1e-20f ? 0.0f : x; }

// Evoked potential, µV, at `age` seconds after the stimulus.
float Evoked(float age);

// Unit-variance AR(1) coefficients for a correlation time.
void Smoother(double dt, double tau, float& a, float& g);

// Unit-variance resonator y = a1 y1 + a2 y2 + g e around a centre frequency.
void Resonator(double dt, double centre, double width, float& a1, float& a2, float& g);

inline std::uint16_t ToCount(float c) {
    c = c > 0.0f ? c : 0.0f;  // also NaN
    c = c < 65535.0f ? c : 65535.0f;
    return static_cast<std::uint16_t>(c + 0.5f);
}

}  // namespace korvalin::simulated
