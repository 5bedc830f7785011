// The "ECG - HRV" window's beat detection on one stretch of an ECG
// channel: the first R wave, then every later beat's R wave (with its
// refinement), P wave, Q onset and T wave; RR, rate, PR and QT per beat,
// their means and the mean heart rate.
//
// Times are ms from the start of the stretch; rates are beats per second
// (1000 / RR). A value whose window does not fit (P near the start, T near
// the end) repeats the most recent one found. The beat list grows with the
// beats found.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "analyses/EcgCycles.h"

namespace korvalin {

class THrvBeats {
public:
    // Runs the detection on the stretch x sampled at `rate` per second.
    void Detect(std::span<const std::int16_t> x, std::int32_t rate);

    // Beats[0] is the first R wave (R, and P and T when found), Beats[k]
    // beat k.
    std::vector<TEcgBeat> Beats;
    // Number of RR intervals.
    std::int32_t BeatCount = 0;
    double PeakThreshold = 0;
    // Means over the values found (NaN when none).
    double MeanRR = TEcgBeat::kNone, MeanRate = TEcgBeat::kNone;
    double MeanPR = TEcgBeat::kNone, MeanQT = TEcgBeat::kNone;
    // Beats per second: k x 1000 / (last R - first R), or the mean rate
    // when that span is not positive, 0 without beats.
    double HeartRate = 0;
    // Sample index of every beat's R wave (first beat included).
    std::vector<std::int32_t> RIndexes;

    // "%7.2f/Sec, %7.2f/Min" of the heart rate.
    std::string HeartRateText() const;

    // The RR tachogram: every later beat's R time (s) and RR (ms).
    void Tachogram(std::vector<double>& seconds, std::vector<double>& rr) const;
    // Its natural cubic spline at 16 points per second, at i / 16 + 0.1 s
    // for i = 0 .. 1915 (a 120-s span), only where the abscissa lies within
    // the tachogram's span; nothing through fewer than two points.
    void ResampledTachogram(std::vector<double>& seconds, std::vector<double>& rr) const;

    static constexpr int kColumns = 15;
    // The per-beat table, 15 cells a row: the titles, "Means" (RR, rate,
    // PR, QT), "SD", "SE", "Max", "Min" (no values), the first beat (its
    // number, R, P and T) and one row per later beat (number, R, RR, rate,
    // P, PR, T, QT, and T - R + 10 in column 8). Missing values are empty;
    // figures "%7.2f".
    std::vector<std::vector<std::string>> TableRows() const;
};

}  // namespace korvalin
