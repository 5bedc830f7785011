// The detail view's ECG cycle analysis of one epoch: the first R peak, then
// every following beat with its RR interval, rate, P wave, PR interval, T
// wave and QT interval, the means and the heart rate.
//
// Input x: indexes 0 .. N - 1 hold the epoch's absolute deviations from its
// mean, N .. 2N - 1 the following epoch's samples unchanged (as the
// measurements leave them). Times are milliseconds from the epoch start.
// The scan ends with the first beat at or past 10,000 ms, whatever the
// epoch's length, and never reads past the 2N samples given. The table
// has 100 rows and grows when more beats are found.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace korvalin {

struct TEcgBeat {
    static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    std::int32_t Number = 0;  // 0 for the first R peak
    double R = kNone;         // time of the R peak
    double RR = kNone, Rate = kNone;
    double P = kNone, PR = kNone;
    double T = kNone, QT = kNone;
    double RT = kNone;  // time of T - time of R + 10 (the table's ninth column)
};

class TEcgCycles {
public:
    // Window lengths in samples at `rate`: trunc(rate x ms x 0.001) as the
    // window always computed it in 80-bit extended precision, with 0.001
    // held just below a thousandth (at 1000 per second 15 ms gives 14).
    static std::int32_t WindowSamples(std::int32_t rate, std::int32_t milliseconds);

    // Runs the analysis; `x` holds `size` samples (normally 2N).
    void Analyze(const float* x, std::size_t size, std::int32_t n, std::int32_t rate);

    std::vector<TEcgBeat> Beats;  // Beats[0] is the first R peak, Beats[k] beat k
    // Means over the beats that have them (NaN when none).
    double MeanRR = TEcgBeat::kNone, MeanRate = TEcgBeat::kNone;
    double MeanPR = TEcgBeat::kNone, MeanQT = TEcgBeat::kNone;
    // Beats per second: beats after the first x 1000 / their span, or the
    // mean rate; 0 when no beat follows the first.
    double HeartRate = 0;
    // Sample indexes of the R, P and T markers.
    std::vector<std::int32_t> RMarkers, PMarkers, TMarkers;

    // "%7.2f/Sec, %7.2f/Min" of the heart rate.
    std::string HeartRateText() const;

    // The beat scan ends at this time (ms from the epoch's start).
    static constexpr double kScanEndMs = 10000.0;
    static constexpr int kColumns = 11;
    static constexpr std::size_t kTableRows = 100;
    // The cycle table as the window shows it, 11 cells a row: the titles,
    // "Means" (RR, rate, PR, QT), "SD", "SE", "Max", "Min", then row k + 6
    // for beat k (beat 0 only its number and R time). Missing values are
    // empty; figures "%7.2f".
    std::vector<std::vector<std::string>> TableRows() const;
    // "Save Data Pad": every row's cells each followed by ",", then "\n";
    // at least the table's 100 rows, empty ones included.
    std::string TableText() const;
};

}  // namespace korvalin
