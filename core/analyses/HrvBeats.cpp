/*
 * Finds the beats of one ECG stretch in a single forward pass. Detect takes the first R wave from
 * the opening 210 ms and then seeks each next R 100 to 210 ms past the last one. It refines each R
 * and measures P, Q onset and T around it, feeding the running means; window widths in samples
 * come from TEcgCycles::WindowSamples. The tachogram and table methods only read the Beats list
 * that Detect leaves.
 */
#include "analyses/HrvBeats.h"

#include <algorithm>

#include "analyses/NaturalSpline.h"
#include "summaries/TableOutput.h"

namespace korvalin {

namespace {

// First index of the largest value of x[a .. b - 1] (a < b).
std::int64_t MaxIndex(std::span<const std::int16_t> x, std::int64_t a, std::int64_t b) {
    std::int64_t best = a;
    for (std::int64_t i = a + 1; i < b; ++i)
        if (x[i] > x[best]) best = i;
    return best;
}

struct TMean {
    double Sum = 0;
    std::int64_t Count = 0;
    void Add(double v) {
        Sum += v;
        ++Count;
    }
    double Value() const { return Count > 0 ? Sum / static_cast<double>(Count) : TEcgBeat::kNone; }
};

}  // namespace

void THrvBeats::Detect(std::span<const std::int16_t> x, std::int32_t rate) {
    Beats.clear();
    RIndexes.clear();
    BeatCount = 0;
    PeakThreshold = 0;
    MeanRR = MeanRate = MeanPR = MeanQT = TEcgBeat::kNone;
    HeartRate = 0;
    const auto N = static_cast<std::int64_t>(x.size());
    if (N == 0 || rate <= 0) return;
    const std::int64_t W15 = TEcgCycles::WindowSamples(rate, 15), W30 = TEcgCycles::WindowSamples(rate, 30);
    const std::int64_t W50 = TEcgCycles::WindowSamples(rate, 50), W60 = TEcgCycles::WindowSamples(rate, 60);
    const std::int64_t W100 = TEcgCycles::WindowSamples(rate, 100), W210 = TEcgCycles::WindowSamples(rate, 210);
    const auto ms = [rate](std::int64_t i) { return static_cast<double>(i) / rate * 1000.0; };
    TMean rr, rt, pr, qt;

    // First beat.
    std::int64_t R0 = MaxIndex(x, 0, std::clamp<std::int64_t>(W210, 1, N));
    // When the maximum lies beyond 100 ms, an earlier peak reaching 75% of it is preferred. The
    // first new running maximum before R0 - W100 that meets the threshold becomes R0, and because
    // the loop bound follows R0 the scan then stops. Example: a 1000 peak at 180 ms with an 800
    // sample at 40 ms gives R0 at 40 ms.
    if (R0 > W100) {
        PeakThreshold = 0.75 * x[R0];
        std::int16_t top = x[0];
        for (std::int64_t i = 1; i < R0 - W100; ++i) {
            if (x[i] > top) {
                top = x[i];
                if (x[i] >= PeakThreshold) R0 = i;
            }
        }
    }
    TEcgBeat first;
    first.Number = 0;
    first.R = ms(R0);
    double lastP = TEcgBeat::kNone, lastPR = TEcgBeat::kNone, lastT = TEcgBeat::kNone, lastQT = TEcgBeat::kNone;
    // The first beat's P is looked for where every later beat's is, in the
    // 30 ms that begin 60 ms before R: the largest sample of the whole 60 ms
    // before R lies on the R upstroke itself.
    if (R0 > W60 && W30 > 0) {
        first.P = lastP = ms(MaxIndex(x, R0 - W60, R0 - W60 + W30));
        lastPR = first.R - first.P;
        pr.Add(lastPR);
    }
    if (R0 + W50 < N && W50 > 0) {
        first.T = lastT = ms(MaxIndex(x, R0 + W50 / 4, R0 + W50));
        // The first beat has no Q search, so its QT is measured from R, with the same 10 ms added
        // as for RT.
        lastQT = first.T - first.R + 10;
        qt.Add(lastQT);
    }
    Beats.push_back(first);
    RIndexes.push_back(static_cast<std::int32_t>(R0));

    // Later beats.
    double previousR = first.R;
    std::int32_t k = 0;
    // p is the sample index of the last R; the next R is sought at least 100 ms, and at least one
    // sample, past it.
    std::int64_t p = R0;
    while (p < N) {
        const std::int64_t a = p + std::max<std::int64_t>(W100, 1);
        if (a >= N) {
            ++p;
            continue;
        }
        const std::int64_t b = std::min(p + W210, N);
        std::int64_t R = MaxIndex(x, a, std::max(b, a + 1));
        // Refinement runs only when the 50 ms before R and the 15 ms after it lie inside the
        // stretch. E is the largest sample in [R - W50, R - W50/3), and F is the start of the
        // steepest fall over h = W15/2 samples in [R - W50, R + h). An earlier peak above 80% of
        // x[R] wins; otherwise F is taken.
        if (R > W50 && R + W15 < N) {
            PeakThreshold = 0.8 * x[R];
            const std::int64_t h = W15 / 2;
            // E starts at R and is replaced only by a sample above x[R - W50]. Without such a
            // sample the final test compares x[R] with 0.8 x[R], so a positive peak keeps R and a
            // non-positive one takes F. F stays at R when no fall is found, since lowestDrop
            // starts at 0.
            std::int64_t E = R, F = R;
            std::int32_t largest = x[R - W50];
            std::int32_t lowestDrop = 0;
            for (std::int64_t i = R - W50; i < R + h; ++i) {
                if (i < R - W50 / 3 && x[i] > largest) {
                    largest = x[i];
                    E = i;
                }
                const std::int32_t d = x[i + h] - x[i];
                if (d < lowestDrop) {
                    lowestDrop = d;
                    F = i;
                }
            }
            R = x[E] > 0.8 * x[R] ? E : F;
        }
        TEcgBeat beat;
        beat.R = ms(R);
        beat.RR = beat.R - previousR;
        beat.Rate = 1000.0 / beat.RR;
        rr.Add(beat.RR);
        rt.Add(beat.Rate);
        previousR = beat.R;
        p = R;
        if (R > W60 && W30 > 0) {
            lastP = ms(MaxIndex(x, R - W60, R - W60 + W30));
            lastPR = beat.R - lastP;
            pr.Add(lastPR);
        }
        double tq = TEcgBeat::kNone;
        // Q onset: the first walk goes back from R down the upstroke to its foot q1. The second
        // goes on back while the earlier sample is higher, stopping one sample after the preceding
        // local top; both walks are bounded by R - W60/2. Example: samples 5, 9, 7, 3, 8 with R at
        // index 4 give q1 = 3 and q2 = 2.
        if (W60 / 2 < R) {
            const std::int64_t lo = R - W60 / 2;
            std::int64_t q1 = R;
            for (std::int64_t i = R; i > lo; --i) {
                if (x[i] > x[i - 1]) q1 = i - 1;
                else break;
            }
            std::int64_t q2 = q1;
            for (std::int64_t i = q1; i > lo; --i) {
                if (x[i] < x[i - 1]) q2 = i;
                else break;
            }
            tq = ms(q2);
        }
        if (R + W50 < N && W50 > 0) {
            lastT = ms(MaxIndex(x, R + W50 / 4, std::min(R + W50 / 4 + W50, N)));
            beat.RT = lastT - beat.R + 10;
            // Without a Q onset the beat keeps the previous QT and adds nothing to the QT mean.
            if (!std::isnan(tq)) {
                lastQT = lastT - tq;
                qt.Add(lastQT);
            }
        }
        ++k;
        beat.Number = k;
        beat.P = lastP;
        beat.PR = lastPR;
        beat.T = lastT;
        beat.QT = lastQT;
        Beats.push_back(beat);
        RIndexes.push_back(static_cast<std::int32_t>(R));
        ++p;
    }

    BeatCount = k;
    MeanRR = rr.Value();
    MeanRate = rt.Value();
    MeanPR = pr.Value();
    MeanQT = qt.Value();
    // The span is in ms, so k intervals over it give beats per second. With only the first beat,
    // or a span that is not positive, the mean rate is used instead (0 when there are no
    // intervals).
    const double span = Beats.back().R - Beats.front().R;
    if (k > 0 && span > 0) HeartRate = k * 1000.0 / span;
    else HeartRate = rt.Count > 0 ? MeanRate : 0.0;
}

void THrvBeats::Tachogram(std::vector<double>& seconds, std::vector<double>& rr) const {
    seconds.clear();
    rr.clear();
    // Starting at 1 skips the first beat, whose RR Detect never sets.
    for (std::size_t k = 1; k < Beats.size(); ++k) {
        seconds.push_back(Beats[k].R / 1000.0);
        rr.push_back(Beats[k].RR);
    }
}

void THrvBeats::ResampledTachogram(std::vector<double>& seconds, std::vector<double>& rr) const {
    seconds.clear();
    rr.clear();
    std::vector<double> xs, ys;
    Tachogram(xs, ys);
    TNaturalSpline spline;
    for (std::size_t i = 0; i < xs.size(); ++i) spline.AddPoint(xs[i], ys[i]);
    if (!spline.Ready()) return;
    // 16 x 119.8 = 1916.8 truncates to 1916 abscissas, running from 0.1 s to 119.775 s.
    const auto count = static_cast<std::int32_t>(16 * (120 - 0.1 - 0.1));
    for (std::int32_t i = 0; i < count; ++i) {
        const double x = i / 16.0 + 0.1;
        if (x < spline.First() || x > spline.Last()) continue;
        seconds.push_back(x);
        rr.push_back(spline.Value(x));
    }
}

std::string THrvBeats::HeartRateText() const {
    return FormatFixed(HeartRate, 2, 7) + "/Sec, " + FormatFixed(HeartRate * 60.0, 2, 7) + "/Min";
}

std::vector<std::vector<std::string>> THrvBeats::TableRows() const {
    auto cell = [](double v) { return std::isfinite(v) ? FormatFixed(v, 2, 7) : std::string(); };
    std::vector<std::vector<std::string>> rows;
    rows.emplace_back(kColumns);
    const char* titles[] = {"Cycle", "QRS(ms)", "RR(ms)", "Rate", "P(ms)", "PR(ms)", "T(ms)", "QT(ms)"};
    for (int c = 0; c < 8; ++c) rows.back()[c] = titles[c];
    rows.emplace_back(kColumns);
    rows.back()[0] = "Means";
    rows.back()[2] = cell(MeanRR);
    rows.back()[3] = cell(MeanRate);
    rows.back()[5] = cell(MeanPR);
    rows.back()[7] = cell(MeanQT);
    for (const char* title : {"SD", "SE", "Max", "Min"}) {
        rows.emplace_back(kColumns);
        rows.back()[0] = title;
    }
    for (const TEcgBeat& b : Beats) {
        std::vector<std::string> r(kColumns);
        // Column 1, titled QRS, holds the R time. The interval columns are filled only for later
        // beats.
        r[0] = std::to_string(b.Number);
        r[1] = cell(b.R);
        r[4] = cell(b.P);
        r[6] = cell(b.T);
        if (b.Number > 0) {
            r[2] = cell(b.RR);
            r[3] = cell(b.Rate);
            r[5] = cell(b.PR);
            r[7] = cell(b.QT);
            r[8] = cell(b.RT);
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

}  // namespace korvalin
