/*
 * Splits each epoch of a rectified EMG channel into MS equal microsegments and records the mean,
 * SD, maximum and minimum of each. Prepare must come first: it fixes MS, the epoch length N and
 * the microsegment length L, keeps the epoch states and sizes the records. AddEpoch rectifies one
 * epoch into Work, and AddValues stores it in the all-epochs record by position and in its state's
 * record in arrival order. Finish summarises each state record and sets its activity threshold;
 * ShowSegment copies one epoch out of the all-epochs record.
 */
#include "analyses/EmgMicrosegments.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "analyses/ReviewEpochSeconds.h"

namespace korvalin {

namespace {

double Mean(const std::vector<double>& v, std::size_t n) {
    double s = 0;
    for (std::size_t i = 0; i < n; ++i) s += v[i];
    return n > 0 ? s / static_cast<double>(n) : 0.0;
}

double SampleSD(const std::vector<double>& v, std::size_t n, double mean) {
    if (n < 2) return 0;
    double s = 0;
    for (std::size_t i = 0; i < n; ++i) s += (v[i] - mean) * (v[i] - mean);
    return std::sqrt(s / static_cast<double>(n - 1));
}

// Mean, SD, maximum and minimum of the first n means of a record.
void SummariseMeans(TMicroSegment& r, std::size_t n) {
    r.MeanOfMean = Mean(r.Mean, n);
    r.SDOfMean = SampleSD(r.Mean, n, r.MeanOfMean);
    r.MaxOfMean = n > 0 ? *std::max_element(r.Mean.begin(), r.Mean.begin() + static_cast<long>(n)) : 0.0;
    r.MinOfMean = n > 0 ? *std::min_element(r.Mean.begin(), r.Mean.begin() + static_cast<long>(n)) : 0.0;
}

}  // namespace

// Only the low four bits count. Codes 1 and 7, 2 and 8, and 3 and 9 select the first, second and
// third state record; any other code selects none.
int TEmgMicrosegments::StateOf(std::uint8_t code) {
    switch (code & 0x0F) {
        case 1: case 7: return 0;
        case 2: case 8: return 1;
        case 3: case 9: return 2;
        default: return -1;
    }
}

void TEmgMicrosegments::Prepare(TRecords& records, std::int32_t microSegments, std::span<const std::uint8_t> states,
                                std::int32_t segmentSamples) {
    MS = microSegments > 0 ? microSegments : 1;
    N = segmentSamples > 0 ? segmentSamples : 0;
    // Truncated: N 6000 with MS 7 gives L 857, so the last sample is never used.
    L = N / MS;
    States.assign(states.begin(), states.end());
    Segments = {};
    for (std::uint8_t s : States)
        if (const int k = StateOf(s); k >= 0) ++Segments[k];
    for (int k = 0; k < 3; ++k) records[kWake + k].SetParameters(MS, Segments[k] * MS);
    records[kAll].SetParameters(MS, static_cast<std::int32_t>(States.size()) * MS);
    records[kCurrent].SetParameters(MS, MS);
    Reset();
}

void TEmgMicrosegments::AddEpoch(TRecords& records, std::int64_t epoch, std::span<const std::int16_t> samples) {
    // Zero-filled to N, so a short epoch is padded and a long one cut.
    Work.assign(static_cast<std::size_t>(N), 0);
    const std::size_t n = std::min(samples.size(), Work.size());
    // Rectified into 32 bits: |-32768| does not fit 16.
    for (std::size_t i = 0; i < n; ++i) Work[i] = std::abs(static_cast<std::int32_t>(samples[i]));
    AddValues(records, epoch, Work);
}

void TEmgMicrosegments::AddEpoch(TRecords& records, std::int64_t epoch, std::span<const float> samples) {
    // Float channels: the rectified values in whole units, as the int16
    // work buffer held them.
    Work.assign(static_cast<std::size_t>(N), 0);
    const std::size_t n = std::min(samples.size(), Work.size());
    for (std::size_t i = 0; i < n; ++i) {
        const double v = std::fabs(static_cast<double>(samples[i]));
        // Truncated toward zero and capped at the int32 maximum; NaN fails the comparison and
        // takes the cap too.
        Work[i] = v < 2147483647.0 ? static_cast<std::int32_t>(v) : 2147483647;
    }
    AddValues(records, epoch, Work);
}

void TEmgMicrosegments::AddValues(TRecords& records, std::int64_t epoch, const std::vector<std::int32_t>& x) {
    // Epochs before Next are ignored, so each epoch is taken once and only in rising order.
    if (epoch < Next || epoch < 0 || epoch >= static_cast<std::int64_t>(States.size()) || L <= 0) return;
    Next = epoch + 1;
    TMicroSegment& all = records[kAll];
    const int state = StateOf(States[static_cast<std::size_t>(epoch)]);
    for (std::int32_t q = 0; q < MS; ++q) {
        // Microsegment q of the epoch starts at q x L of the epoch's samples.
        const std::int32_t* p = x.data() + static_cast<std::size_t>(q) * L;
        double sum = 0;
        std::int32_t mx = p[0], mn = p[0];
        for (std::int32_t i = 0; i < L; ++i) {
            sum += p[i];
            mx = std::max(mx, p[i]);
            mn = std::min(mn, p[i]);
        }
        const double mean = sum / L;
        double ss = 0;
        for (std::int32_t i = 0; i < L; ++i) ss += (p[i] - mean) * (p[i] - mean);
        const double sd = L > 1 ? std::sqrt(ss / (L - 1)) : 0.0;
        // Epoch 3 with MS 4 fills entries 12 to 15.
        const auto i = static_cast<std::size_t>(epoch * MS + q);
        if (i < all.Mean.size()) {
            all.Mean[i] = mean;
            all.SD[i] = sd;
            all.Max[i] = mx;
            all.Min[i] = mn;
        }
        if (state >= 0) {
            TMicroSegment& r = records[kWake + state];
            // State records are packed: entry j is the j-th microsegment of that state received,
            // whatever its epoch.
            const auto j = static_cast<std::size_t>(Filled[state]);
            if (j < r.Mean.size()) {
                r.Mean[j] = mean;
                r.SD[j] = sd;
                r.Max[j] = mx;
                r.Min[j] = mn;
                ++Filled[state];
            }
        }
    }
}

void TEmgMicrosegments::Finish(TRecords& records) {
    for (int k = 0; k < 3; ++k) {
        TMicroSegment& r = records[kWake + k];
        const std::size_t n = r.Mean.size();
        // Summarised over the whole record as Prepare sized it, whether every entry was filled or
        // not.
        SummariseMeans(r, n);
        // Example: mean 10 and SD 3 give threshold 16, and 5 of 50 means above it give 10 percent.
        r.Threshold = r.MeanOfMean + 2 * r.SDOfMean;
        r.ActiveCount = 0;
        for (std::size_t i = 0; i < n; ++i)
            if (r.Mean[i] > r.Threshold) ++r.ActiveCount;
        r.ActivePercent = n > 0 ? r.ActiveCount / static_cast<double>(n) * 100.0 : 0.0;
    }
    Ready = true;
}

void TEmgMicrosegments::ShowSegment(TRecords& records, std::int64_t epoch) const {
    TMicroSegment& cur = records[kCurrent];
    const TMicroSegment& all = records[kAll];
    if (epoch < 0) return;
    if (cur.Mean.size() != static_cast<std::size_t>(MS)) cur.SetParameters(MS, MS);
    for (std::int32_t q = 0; q < MS; ++q) {
        const auto i = static_cast<std::size_t>(epoch * MS + q);
        // Entries past the end of the all-epochs record read as 0.
        const bool in = i < all.Mean.size();
        cur.Mean[q] = in ? all.Mean[i] : 0.0;
        cur.Max[q] = in ? all.Max[i] : 0.0;
        cur.Min[q] = in ? all.Min[i] : 0.0;
        cur.SD[q] = in ? all.SD[i] : 0.0;
    }
    SummariseMeans(cur, static_cast<std::size_t>(MS));
}

std::array<double, 3> TEmgMicrosegments::StateMinutes() const {
    // Epochs per minute; with s-second epochs a count becomes count x s / 60 minutes.
    const double perMinute = 60.0 / kReviewEpochSeconds;
    return {Segments[0] / perMinute, Segments[1] / perMinute, Segments[2] / perMinute};
}

double TEmgMicrosegments::TotalMinutes() const {
    const auto m = StateMinutes();
    return m[0] + m[1] + m[2];
}

std::array<double, 3> TEmgMicrosegments::StatePercent() const {
    const auto m = StateMinutes();
    const double total = TotalMinutes();
    std::array<double, 3> p{};
    // A zero total gives zero percentages instead of dividing by zero.
    for (int k = 0; k < 3; ++k) p[k] = total > 0 ? m[k] / total * 100.0 : 0.0;
    return p;
}

}  // namespace korvalin
