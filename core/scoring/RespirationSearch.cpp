/*
 * Finds apneas and hypopneas from moving sums of rectified respiration samples. Run makes two
 * passes: one for the baseline B, then one for the mean rectified amplitude per NREMS sample. From
 * that it derives reference moving sums and thresholds, then calls Search once per event kind.
 * Every pass walks each page's middle third, buffer epochs k in [P, 2P), which is absolute epoch
 * m·P + k − P. The hypopnea search also reads ApneaThreshold, which Run sets before either search.
 */
#include "scoring/RespirationSearch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace korvalin {

namespace {

constexpr std::uint8_t kNrems = 2;

// |x - B| truncated toward zero.
inline std::int64_t Rectified(std::int16_t x, double baseline) {
    // The cast truncates: with x = 3 and B = 1.5 the value is 1.
    return static_cast<std::int64_t>(std::fabs(static_cast<double>(x) - baseline));
}

std::string Hour(std::int32_t page, const TRespirationSettings& s) {
    // Gives the one-based hour of the page's first epoch: page 2 with 180 epochs of 10 s starts at
    // 3600 s, which is hour 2.
    return std::to_string(static_cast<std::int64_t>(page) * s.PageSegments * s.RecordSeconds / 3600 + 1);
}

}  // namespace

bool TRespirationSearch::Run(IRespirationPages& pages, const TRespirationSettings& s, TREvent& events) {
    // Cleared first, so that any early false leaves empty events and zero thresholds.
    events = TREvent{};
    ApneaThreshold = HypopneaThreshold = 0.0;
    if (s.PageSegments <= 0 || s.RecordSeconds <= 0 || s.Rate <= 0 || s.RecordCount <= 0) return false;
    const std::int64_t n = static_cast<std::int64_t>(s.Rate) * s.RecordSeconds;
    const std::int64_t P = s.PageSegments;
    const std::int64_t last = std::min(s.EndSegment, s.RecordCount);
    // Page count rounded up: 500 epochs at P = 180 give 3 pages.
    const auto pageCount = static_cast<std::int32_t>((s.RecordCount + P - 1) / P);
    events.Samples.assign(static_cast<std::size_t>(3 * P * n), 0);

    // 1. Baseline: mean of the NREMS samples, minus 0.5.
    double sum = 0;
    std::int64_t count = 0;
    for (std::int32_t m = 0; m < pageCount; ++m) {
        if (!pages.LoadPage(m)) return false;
        const auto x = pages.Samples();
        if (static_cast<std::int64_t>(x.size()) < 3 * P * n) return false;
        for (std::int64_t k = P; k < 2 * P; ++k) {
            const std::int64_t t = m * P + (k - P);
            // Epochs at or past the range end or the score count end the page; every pass uses
            // this same cut-off.
            if (t >= last) break;
            const std::uint8_t state = pages.State(t);
            const auto epoch = x.subspan(static_cast<std::size_t>(k * n), static_cast<std::size_t>(n));
            if (state == kNrems) {
                for (std::int16_t v : epoch) sum += v;
                count += n;
            }
            // The hook sees every epoch of the range, whatever its state.
            if (AnalyzeBreaths) AnalyzeBreaths(epoch, s.Rate, t, state, static_cast<std::int32_t>(n));
        }
        // This pass reports progress 0–25; page m = 0 of 3 reports 8.
        if (Progress) Progress((m * 25 + 25) / pageCount, "Calculating baseline shift. working on hour " + Hour(m, s));
    }
    // Without NREMS samples B is −0.5, and the searches below are skipped.
    const double B = count > 0 ? sum / static_cast<double>(count) - 0.5 : -0.5;
    events.Baseline = B;

    // 2. Overall rectified amplitude of the NREMS epochs of the range.
    double A = 0;
    std::int64_t c = 0;
    for (std::int32_t m = 0; m < pageCount; ++m) {
        if (!pages.LoadPage(m)) return false;
        const auto x = pages.Samples();
        for (std::int64_t k = P; k < 2 * P; ++k) {
            const std::int64_t t = m * P + (k - P);
            if (t >= last) break;
            if (pages.State(t) != kNrems) continue;
            for (std::int64_t i = k * n; i < (k + 1) * n; ++i) A += static_cast<double>(Rectified(x[i], B));
            c += n;
        }
        if (Progress)
            Progress((m * 33 + 33) / pageCount + 25, "Calculate overall respiration amplitude. Working on hour " + Hour(m, s));
    }

    // 3. Thresholds.
    const auto Ga = static_cast<std::int64_t>(s.ApneaLength * 0.001 * s.Rate);
    const auto Gh = static_cast<std::int64_t>(s.HypopneaLength * 0.001 * s.Rate);
    const double mean = c > 0 ? A / static_cast<double>(c) : std::numeric_limits<double>::quiet_NaN();
    // The reference is the moving sum a G-sample window reaches at mean amplitude: mean 50 and G =
    // 100 (1000 ms at 100 Hz) give 5000. A fraction of 0.2 then gives an apnea threshold of 1000.
    events.ApneaReference = mean * static_cast<double>(Ga);
    events.HypopneaReference = mean * static_cast<double>(Gh);
    // c counts NREMS samples, so this is the number of NREMS epochs.
    events.NREMSSegments = static_cast<std::int32_t>(c / s.Rate / s.RecordSeconds);
    ApneaThreshold = events.ApneaReference * s.ApneaFraction;
    HypopneaThreshold = events.HypopneaReference * s.HypopneaFraction;
    events.Apneas.reserve(500);
    events.Hypopneas.reserve(1000);

    // 4. and 5. The searches; nothing to find without NREMS samples.
    std::int32_t apneas = 0, hypopneas = 0;
    if (c > 0) {
        Search(pages, s, true, events, apneas);
        Search(pages, s, false, events, hypopneas);
    }
    events.ApneaCount = apneas;
    events.HypopneaCount = hypopneas;
    if (Progress) Progress(100, "Please wait. Computing Respiration Parameters");
    return true;
}

void TRespirationSearch::Search(IRespirationPages& pages, const TRespirationSettings& s, bool apnea, TREvent& events,
                                std::int32_t& count) {
    const std::int64_t n = static_cast<std::int64_t>(s.Rate) * s.RecordSeconds;
    const std::int64_t P = s.PageSegments;
    const std::int64_t last = std::min(s.EndSegment, s.RecordCount);
    const auto pageCount = static_cast<std::int32_t>((s.RecordCount + P - 1) / P);
    const double lengthMs = apnea ? s.ApneaLength : s.HypopneaLength;
    const auto G = static_cast<std::int64_t>(lengthMs * 0.001 * s.Rate);
    const double reference = apnea ? events.ApneaReference : events.HypopneaReference;
    const double threshold = apnea ? ApneaThreshold : HypopneaThreshold;
    const double B = events.Baseline;
    auto& list = apnea ? events.Apneas : events.Hypopneas;
    // The moving sums need a full window before the first sample they
    // cover (one epoch before the page).
    if (G <= 0 || G > n * (P - 1)) return;
    std::vector<double> sums(static_cast<std::size_t>(3 * P * n));
    // Absolute sample at which the scan continues after the last run: a
    // run that continues into the next epoch is not found there again.
    std::int64_t resume = 0;
    for (std::int32_t m = 0; m < pageCount; ++m) {
        if (!pages.LoadPage(m)) return;
        const auto x = pages.Samples();
        const std::int64_t first = n * (P - 1);
        // Moving sums cover one epoch on each side of the page, and never
        // reach past the end of the range.
        const std::int64_t end = std::min(n * (2 * P + 1), (last - m * P + P) * n);
        if (end <= first) continue;
        // Every index starts as a rectified sample. Only [first, end) then becomes moving sums,
        // each covering the G samples that end at its index.
        for (std::int64_t i = 0; i < 3 * P * n; ++i) sums[i] = static_cast<double>(Rectified(x[i], B));
        {
            double run = 0;
            // The sums go to a separate vector because the sliding step subtracts sums[i − G],
            // which must still be a rectified sample when it is read.
            std::vector<double> out(static_cast<std::size_t>(end - first));
            for (std::int64_t j = first - G + 1; j <= first; ++j) run += sums[std::max<std::int64_t>(j, 0)];
            for (std::int64_t i = first; i < end; ++i) {
                if (i > first) run += sums[i] - sums[i - G];
                out[i - first] = run;
            }
            std::copy(out.begin(), out.end(), sums.begin() + first);
        }
        for (std::int64_t k = P; k < 2 * P; ++k) {
            const std::int64_t t = m * P + (k - P);
            if (t >= last) break;
            if (pages.State(t) != kNrems) continue;
            const std::int64_t base = (m * P - P) * n;  // absolute sample of buffer index 0
            // Starting G samples into the epoch keeps the event start i − G inside it, so r ≥ 0
            // below. resume skips samples that an earlier run already covered.
            std::int64_t i = std::max(k * n + G, resume - base);
            while (i < (k + 1) * n && i < end) {
                const double v = sums[i];
                // A hypopnea candidate lies between the two thresholds; anything below the apnea
                // threshold belongs to the apnea search.
                const bool starts = apnea ? v < threshold : (v >= ApneaThreshold && v < threshold);
                if (!starts) {
                    ++i;
                    continue;
                }
                std::int64_t L = 0;
                bool dips = false;
                while (i + L < end && sums[i + L] < threshold) {
                    // A hypopnea whose run later sinks below the apnea threshold is not recorded.
                    if (L > 0 && sums[i + L] < ApneaThreshold) dips = true;
                    ++L;
                }
                if (i + L < end && sums[i + L] < ApneaThreshold) dips = true;
                if (apnea || !dips) {
                    TApnea e;
                    e.Segment = static_cast<std::int32_t>(t);
                    // r is the offset of the event start i − G in its epoch. For example, n =
                    // 1000, G = 100, i = k·n + 350 and L = 200 at 100 Hz give StartMs 2500, EndMs
                    // 5500 and DurationMs 3000.
                    const std::int64_t r = (i % n) - G;
                    e.StartMs = static_cast<std::int32_t>(r * 1000 / s.Rate);
                    e.EndMs = static_cast<std::int32_t>((L + r + G) * 1000 / s.Rate);
                    e.DurationMs = static_cast<std::int32_t>((L + G) * 1000 / s.Rate);
                    double a = 0;
                    for (std::int64_t j = std::max<std::int64_t>(i - G, 0); j < i + L; ++j)
                        a += static_cast<double>(Rectified(x[j], B));
                    // The amplitude is summed over the event's L + G samples, then scaled by
                    // lengthMs / DurationMs to a G-sample window, so it compares directly with the
                    // reference.
                    a = e.DurationMs > 0 ? a * lengthMs / e.DurationMs : 0.0;
                    e.AmplitudePercent = static_cast<float>(a / reference * 100.0);
                    list.push_back(e);
                    ++count;
                }
                // The scan jumps past the run. resume keeps that position absolute, so the next
                // epoch or page starts behind it.
                i += 2 * L + G + 1;
                resume = base + i;
            }
        }
        // The apnea pass reports progress 50–75 and the hypopnea pass 75–100.
        if (Progress)
            Progress((m * 25 + 25) / pageCount + (apnea ? 50 : 75),
                     std::string(apnea ? "Searching apnea events. Working on hour " : "Searching hypopnea events. Working on hour ") +
                         Hour(m, s));
    }
}

}  // namespace korvalin
