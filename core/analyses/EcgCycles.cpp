/*
 * Finds the beats of one epoch and turns them into the cycle table. WindowSamples converts the
 * fixed millisecond windows to sample counts. Analyze clears every result and finds the first R
 * peak in the first 210 ms. It then repeatedly searches 100 to 210 ms after the last beat for the
 * next one, taking P, Q onset, T and the sums for the means as it goes. TableRows and TableText
 * only read what Analyze left.
 */
#include "analyses/EcgCycles.h"

#include <algorithm>
#include <bit>

#include "summaries/TableOutput.h"

namespace korvalin {

std::int32_t TEcgCycles::WindowSamples(std::int32_t rate, std::int32_t milliseconds) {
    if (rate <= 0 || milliseconds <= 0) return 0;
    const std::int64_t p = static_cast<std::int64_t>(rate) * milliseconds;
    const std::int64_t whole = p / 1000;
    if (p % 1000 != 0) return static_cast<std::int32_t>(whole);
    // p x 0.001 in extended precision: 0.001 is held as m x 2^-73 with
    // m = round(2^73 / 1000), 0.392 x 2^-73 below a thousandth, so the
    // exact product falls 392 x I x 2^-73 below the whole number I. It
    // rounds back to I only while that is below half the spacing of the
    // extended numbers just under I (2^(e - 64) for 2^e < I < 2^(e + 1)).
    const auto i = static_cast<std::uint64_t>(whole);
    const int e = std::bit_width(i) - 1;
    const bool power = std::has_single_bit(i);
    // Example: rate 1000 and 15 ms give whole 15 and e = 3; 392 x 15 = 5880 exceeds 2^12 = 4096,
    // so the result is 14. Rate 100 and 100 ms give 10; 3920 does not exceed 4096, so it stays 10.
    // An exact power of two always drops by one.
    const bool below = power || 392u * i > (std::uint64_t{1} << (e + 9));
    return static_cast<std::int32_t>(below ? whole - 1 : whole);
}

namespace {

// Index of the first largest value of x[a, b), clipped to [0, size);
// -1 when the range is empty.
std::int64_t ArgMax(const float* x, std::size_t size, std::int64_t a, std::int64_t b) {
    a = std::max<std::int64_t>(a, 0);
    b = std::min<std::int64_t>(b, static_cast<std::int64_t>(size));
    if (a >= b) return -1;
    std::int64_t at = a;
    for (std::int64_t i = a + 1; i < b; ++i)
        if (x[i] > x[at]) at = i;
    return at;
}

}  // namespace

void TEcgCycles::Analyze(const float* x, std::size_t size, std::int32_t n, std::int32_t rate) {
    Beats.clear();
    RMarkers.clear();
    PMarkers.clear();
    TMarkers.clear();
    MeanRR = MeanRate = MeanPR = MeanQT = TEcgBeat::kNone;
    HeartRate = 0;
    // A null buffer, a zero count or rate, or fewer samples than one epoch leaves the cleared
    // results.
    if (x == nullptr || n <= 0 || rate <= 0 || size < static_cast<std::size_t>(n)) return;
    const std::int64_t w15 = WindowSamples(rate, 15), w30 = WindowSamples(rate, 30), w50 = WindowSamples(rate, 50),
                       w60 = WindowSamples(rate, 60), w100 = WindowSamples(rate, 100),
                       w210 = WindowSamples(rate, 210);
    // Below 10 samples per second the windows are empty: no beat can be told.
    if (w100 < 1 || w210 <= w100) return;
    const auto ms = [rate](std::int64_t i) { return static_cast<double>(i) / rate * 1000.0; };
    const auto limit = static_cast<std::int64_t>(size);
    double rrSum = 0, rateSum = 0, prSum = 0, qtSum = 0;
    int rrCount = 0, rateCount = 0, prCount = 0, qtCount = 0;

    // The first R peak, moved to an earlier peak that reaches 3/4 of it.
    std::int64_t r = ArgMax(x, size, 0, std::min<std::int64_t>(w210, n));
    if (r < 0) return;
    // Only new running maxima before r - w100 are tested. The chosen peak is the first sample that
    // rises above all before it and reaches 3/4 of the largest.
    if (r > w100) {
        const float threshold = 0.75f * x[r];
        float running = x[0];
        for (std::int64_t i = 1; i < r - w100; ++i)
            if (x[i] > running) {
                running = x[i];
                if (x[i] >= threshold) {
                    r = i;
                    break;
                }
            }
    }
    const double t0 = ms(r);
    double previous = t0;
    std::int64_t previousIndex = r;
    TEcgBeat first;
    first.R = t0;
    Beats.push_back(first);
    RMarkers.push_back(static_cast<std::int32_t>(r));
    if (r > w60) {
        // P is the largest sample from 60 ms to 30 ms before R.
        const std::int64_t p = ArgMax(x, size, r - w60, r - w60 + w30);
        if (p >= 0) {
            prSum += t0 - ms(p);
            ++prCount;
            PMarkers.push_back(static_cast<std::int32_t>(p));
        }
    }
    if (r + w50 < n) {
        // T is sought in a 50 ms window that starts a quarter of 50 ms after R.
        const std::int64_t t = ArgMax(x, size, r + w50 / 4, r + w50 / 4 + w50);
        if (t >= 0) {
            qtSum += ms(t) - t0 + 10.0;  // the first beat's QT: from R, plus 10 ms
            ++qtCount;
            TMarkers.push_back(static_cast<std::int32_t>(t));
        }
    }

    // The following beats, up to 10 seconds from the epoch's start.
    const std::int64_t end = std::min<std::int64_t>(static_cast<std::int64_t>(n) + 1024, limit);
    // Each beat found sets pos to itself, so with ++pos the next search starts 100 ms after beat +
    // 1.
    for (std::int64_t pos = r; pos < end; ++pos) {
        if (pos + w100 >= n) continue;
        const std::int64_t c = ArgMax(x, size, pos + w100, pos + w210);
        if (c < 0) continue;
        std::int64_t beat = c;
        // The candidate is refined only when 50 ms before it and 15 ms after it are in range. An
        // earlier sample above 0.8 of the candidate, found before the last third of the 50 ms
        // lead, wins; otherwise the start of the steepest fall over w15 / 2 samples is taken. If
        // nothing rises above x[c - w50], earlier stays c, and a positive peak keeps c.
        if (c > w50 && c + w15 < end) {
            const float threshold = 0.8f * x[c];
            std::int64_t earlier = c, steepest = c;
            float running = x[c - w50], fall = 0.0f;
            for (std::int64_t j = c - w50; j < c + w15 / 2 && j + w15 / 2 < limit; ++j) {
                if (j < c - w50 / 3 && x[j] > running) {
                    running = x[j];
                    earlier = j;
                }
                const float d = x[j + w15 / 2] - x[j];
                if (d < fall) {
                    fall = d;
                    steepest = j;
                }
            }
            beat = x[earlier] > threshold ? earlier : steepest;
        }
        if (beat <= previousIndex) continue;  // no later beat here
        const double tR = ms(beat);
        if (tR >= kScanEndMs) break;
        TEcgBeat b;
        b.Number = static_cast<std::int32_t>(Beats.size());
        b.R = tR;
        b.RR = tR - previous;
        // Rate is in beats per second: an RR of 800 ms gives 1.25.
        b.Rate = 1000.0 / b.RR;
        previous = tR;
        previousIndex = beat;
        rrSum += b.RR;
        ++rrCount;
        rateSum += b.Rate;
        ++rateCount;
        RMarkers.push_back(static_cast<std::int32_t>(beat));
        pos = beat;
        if (beat > w60) {
            const std::int64_t p = ArgMax(x, size, beat - w60, beat - w60 + w30);
            if (p >= 0) {
                b.P = ms(p);
                b.PR = tR - b.P;
                prSum += b.PR;
                ++prCount;
                PMarkers.push_back(static_cast<std::int32_t>(p));
            }
        }
        double onset = tR;
        if (beat > w60 / 2) {
            const std::int64_t lo = beat - w60 / 2;
            std::int64_t i = beat;
            while (i > lo && x[i - 1] < x[i]) --i;
            const std::int64_t q1 = i;
            std::int64_t q2 = q1;
            for (i = q1; i > lo && x[i] < x[i - 1]; --i) q2 = i;
            onset = ms(q2);
        }
        if (beat + w50 < end) {
            const std::int64_t t = ArgMax(x, size, beat + w50 / 4, beat + w50 / 4 + w50);
            if (t >= 0) {
                b.T = ms(t);
                b.RT = b.T - tR + 10.0;
                b.QT = b.T - onset;
                qtSum += b.QT;
                ++qtCount;
                TMarkers.push_back(static_cast<std::int32_t>(t));
            }
        }
        Beats.push_back(b);
    }

    if (rrCount > 0) MeanRR = rrSum / rrCount;
    if (rateCount > 0) MeanRate = rateSum / rateCount;
    if (prCount > 0) MeanPR = prSum / prCount;
    if (qtCount > 0) MeanQT = qtSum / qtCount;
    const double span = previous - t0;
    const auto following = static_cast<double>(Beats.size() - 1);
    // Example: first R at 200 ms and ten more beats, the last at 8200 ms, give 10 x 1000 / 8000 =
    // 1.25 per second. With the first beat alone nothing is averaged and HeartRate stays 0.
    HeartRate = span > 0 ? following * 1000.0 / span : (rateCount > 0 ? MeanRate : 0.0);
}

std::string TEcgCycles::HeartRateText() const {
    return FormatFixed(HeartRate, 2, 7) + "/Sec, " + FormatFixed(HeartRate * 60.0, 2, 7) + "/Min";
}

}  // namespace korvalin

namespace korvalin {

std::vector<std::vector<std::string>> TEcgCycles::TableRows() const {
    // NaN marks a missing value and becomes an empty cell.
    auto cell = [](double v) { return std::isfinite(v) ? FormatFixed(v, 2, 7) : std::string(); };
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"Cycle", "QRS(ms)", "RR(ms)", "Rate", "P(ms)", "PR(ms)", "T(ms)", "QT(ms)", "", "", ""});
    rows.push_back({"Means", "", cell(MeanRR), cell(MeanRate), "", cell(MeanPR), "", cell(MeanQT), "", "", ""});
    // These four rows carry only their titles, so the beat rows start at row 6.
    for (const char* title : {"SD", "SE", "Max", "Min"}) {
        rows.emplace_back(kColumns);
        rows.back()[0] = title;
    }
    for (const TEcgBeat& b : Beats) {
        std::vector<std::string> r(kColumns);
        r[0] = std::to_string(b.Number);
        r[1] = cell(b.R);
        // Beat 0 has no preceding beat, so only its number and R time are shown.
        if (b.Number > 0) {
            r[2] = cell(b.RR);
            r[3] = cell(b.Rate);
            r[4] = cell(b.P);
            r[5] = cell(b.PR);
            r[6] = cell(b.T);
            r[7] = cell(b.QT);
            r[8] = cell(b.RT);
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

std::string TEcgCycles::TableText() const {
    std::string out;
    auto rows = TableRows();
    // A short table is padded to 100 rows with empty 11-cell rows, each still ending in 11 commas.
    if (rows.size() < kTableRows) rows.resize(kTableRows, std::vector<std::string>(kColumns));
    for (const auto& row : rows) {
        for (const auto& c : row) out += c + ",";
        out += "\n";
    }
    return out;
}

}  // namespace korvalin
