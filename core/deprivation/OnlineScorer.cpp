/*
 * Scores each subject's online sleep state once per second from its recorded channels.
 * ScoreOnlineEEG computes a value for each parameter column with ParameterValue, using a
 * two-second window of raw samples or the online spectrum. ScoreValues then checks every value
 * against the per-state ranges, adds up the weights of the ranges that hold, and pushes each
 * state's win or loss into its smoothed score. The subject's OnlineState is taken from the
 * smoothed best, and each column averages a history point through AddHistoryPoint.
 * ShowOnlineScoreGrid lays out the same values, ranges and scores as a text grid.
 */
#include "deprivation/OnlineScorer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/CNumberFormat.h"
#include "signal/FloatText.h"
#include "deprivation/ParameterKinds.h"
#include "recording/TypeNameTable.h"
#include "signal/OnlineSpectrum.h"
#include "signal/Statistics.h"

namespace korvalin {

namespace {

// For example, at a rate of 200, the window is samples 11600 to 11999 of the history.
constexpr std::int32_t kWindowStartSecond = 58;  // the window is the last 2 of the 60 seconds

std::string Format(const char* format, double v) {
    const TCNumberFormat cNumbers;  // "." whatever the locale
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// Plain float text, "." whatever the locale.
std::string PlainFloat(float v) { return PlainFloatText(v); }

// The spectrum holds power in bins 0 .. last when it was computed online
// with enough bins.
bool SpectrumHolds(const TADChannelConfig& ch, int last) {
    if (!TOnlineSpectrum::HasOnlineSpectrum(ch)) return false;
    // The FFT must produce bins past last, and the stored spectrum must actually hold them.
    return ch.FFTSize / 2 > last && static_cast<int>(ch.Spectrum.size()) > last;
}

bool HasChannel(const TFileConfig& s, std::int32_t c) {
    return c >= 0 && c < s.Info.ADCount && c < static_cast<std::int32_t>(s.ADChannels.size());
}

}  // namespace

bool TOnlineScorer::ParameterValue(const TADChannelConfig& ch, std::int32_t kind, float& value) {
    const std::int32_t rate = ch.Rate;
    if (rate <= 0) return false;
    const std::int64_t n = 2 * static_cast<std::int64_t>(rate);
    const std::int64_t from = kWindowStartSecond * static_cast<std::int64_t>(rate);
    // If the history does not hold the whole window, x stays null and the amplitude kinds fail.
    const bool windowHeld = static_cast<std::int64_t>(ch.History16.size()) >= from + n;
    const std::int16_t* x = windowHeld ? ch.History16.data() + from : nullptr;
    auto meanAbs = [&] {
        float sum = 0.0f;
        // Each sample is widened to int before abs, so -32768 becomes 32768 instead of
        // overflowing.
        for (std::int64_t j = 0; j < n; ++j) sum += static_cast<float>(std::abs(static_cast<int>(x[j])));
        return sum / static_cast<float>(n);
    };
    if (ch.ChannelType == ctEEG) {
        if (kind == kEEGAmp) {
            if (!x) return false;
            value = meanAbs();
            return true;
        }
        if (kind == kDCPower) {
            if (!SpectrumHolds(ch, 0)) return false;
            value = static_cast<float>(ch.Spectrum[0]);
            return true;
        }
        // A band's value is its share of the total power over all seven bands, with bin ranges
        // taken inclusively. For example, a band sum of 20 out of a total of 80 gives 25.
        if (kind >= kFirstBand && kind <= kLastBand) {
            if (!SpectrumHolds(ch, kBandTopBin)) return false;
            std::array<float, 7> bands{};
            float total = 0.0f;
            for (std::size_t b = 0; b < bands.size(); ++b) {
                for (int k = kBandBins[b][0]; k <= kBandBins[b][1]; ++k)
                    bands[b] += static_cast<float>(ch.Spectrum[static_cast<std::size_t>(k)]);
                total += bands[b];
            }
            const float band = bands[static_cast<std::size_t>(kind - kFirstBand)];
            value = total > 0.0f ? band / total * 100.0f : 0.0f;
            return true;
        }
        return false;
    }
    if (ch.ChannelType == ctEMG) {
        if (!x) return false;
        if (kind == kEMGAmp) {
            value = meanAbs();
            return true;
        }
        if (kind == kSDMean) {
            // Sample SD over mean of |x| (n - 1 divisor), in double as the statistics do.
            double sum = 0.0;
            for (std::int64_t j = 0; j < n; ++j) sum += std::abs(static_cast<int>(x[j]));
            const double mean = sum / static_cast<double>(n);
            double squares = 0.0;
            for (std::int64_t j = 0; j < n; ++j) {
                const double d = std::abs(static_cast<int>(x[j])) - mean;
                squares += d * d;
            }
            const double sd = n > 1 ? std::sqrt(squares / static_cast<double>(n - 1)) : 0.0;
            // A zero mean gives 0 rather than a division by zero.
            value = mean != 0.0 ? static_cast<float>(sd / mean) : 0.0f;
            return true;
        }
    }
    // A false return leaves value untouched, so the caller keeps the previous value.
    return false;
}

void TOnlineScorer::ScoreOnlineEEG(TFileConfig& s, TSubjectScore& score, const TProtocolSettings& protocol) {
    TPresent present{};
    for (int i = 0; i < kParameterCount; ++i) {
        TAutoScore& column = s.AutoScores[static_cast<std::size_t>(i)];
        const std::int32_t c = column.ChannelIndex;
        // A column off the subject's channels is skipped.
        present[static_cast<std::size_t>(i)] = HasChannel(s, c);
        if (!present[static_cast<std::size_t>(i)]) continue;
        // Starting from the column's old value means that a parameter that cannot be computed
        // keeps last second's value.
        float v = column.Value;
        if (ParameterValue(s.ADChannels[static_cast<std::size_t>(c)], protocol.ParameterKind[static_cast<std::size_t>(i)], v))
            column.Value = v;
    }
    ScoreValues(s, score, protocol, present);
}

void TOnlineScorer::ScoreValues(TFileConfig& s, TSubjectScore& score, const TProtocolSettings& protocol,
                                const TPresent& present) {
    if (score.Scores.size() < kOnlineStateCount) score.SetStateCount(kOnlineStateCount);
    for (int st = 0; st < kOnlineStateCount; ++st) {
        float sum = 0.0f;
        for (int i = 0; i < kParameterCount; ++i) {
            TAutoScore& column = s.AutoScores[static_cast<std::size_t>(i)];
            auto& range = column.States[static_cast<std::size_t>(st)];
            // A column on a channel the subject lacks takes no part.
            if (!protocol.Use[static_cast<std::size_t>(i)] || !present[static_cast<std::size_t>(i)]) {
                range.InRange = 0;
                continue;
            }
            // Each range is half-open, [Low, High). Weights are percentages, so a weight of 50
            // adds 0.5.
            const bool in = range.Low <= column.Value && column.Value < range.High;
            range.InRange = in ? 1 : 0;
            if (in) sum += column.Weight * 0.01f;
        }
        score.Scores[static_cast<std::size_t>(st)].EpochScore = sum;
    }
    // The epoch winner: the strictly largest score, ties to the lower state;
    // nothing above 0 keeps the previous second's state.
    std::int32_t winner = s.OnlineState;
    float best = 0.0f;
    for (int st = 0; st < kOnlineStateCount; ++st)
        if (score.Scores[static_cast<std::size_t>(st)].EpochScore > best) {
            best = score.Scores[static_cast<std::size_t>(st)].EpochScore;
            winner = st;
        }
    for (int st = 0; st < kOnlineStateCount; ++st) {
        TPScore& p = score.Scores[static_cast<std::size_t>(st)];
        // Every state records a win or a loss each second, and the smoothed score comes from that
        // record, either weighted or plain.
        if (st == winner) p.PushWin();
        else p.PushLoss();
        p.SmoothedScore = protocol.WeightedSum ? p.SumWeighted() : p.SumPlain();
    }
    score.FindBest();
    // The final state comes from the smoothed scores through FindBest, not from this second's
    // winner. A SimulatedState from 1 to 3 replaces it.
    s.OnlineState = score.BestState;
    if (protocol.SimulatedState >= 1 && protocol.SimulatedState <= 3) s.OnlineState = protocol.SimulatedState;
    // The history points are labelled with the final state, simulated or not.
    for (int i = 0; i < kParameterCount; ++i) AddHistoryPoint(s.AutoScores[static_cast<std::size_t>(i)], s.OnlineState);
}

void TOnlineScorer::AddHistoryPoint(TAutoScore& column, std::int32_t state) {
    column.Sum += column.Value;
    ++column.PointCount;
    // Values are summed and averaged over SecPerPoint seconds; with SecPerPoint 10, every tenth
    // call writes one point.
    if (column.SecPerPoint <= 0 || column.PointCount < column.SecPerPoint) return;
    const std::int32_t length = column.HistoryLength;
    if (length > 0 && static_cast<std::int64_t>(column.HistoryValues.size()) >= length &&
        static_cast<std::int64_t>(column.HistoryStates.size()) >= length) {
        // This is a ring buffer whose newest point goes to slot HistoryCount % length. Once the
        // buffer has wrapped, HistoryStart points at the slot after it, which holds the oldest
        // point.
        const std::int32_t t = column.HistoryCount % length;
        column.HistoryValues[static_cast<std::size_t>(t)] = column.Sum / static_cast<float>(column.SecPerPoint);
        column.HistoryStates[static_cast<std::size_t>(t)] = static_cast<std::uint8_t>(state);
        column.HistoryStart = column.HistoryCount < length ? 0 : (column.HistoryCount + 1) % length;
        // The count saturates at the int32 maximum.
        if (column.HistoryCount < 2147483647) ++column.HistoryCount;
    }
    // The sum is reset even when the buffers are too short, so that point is dropped.
    column.PointCount = 0;
    column.Sum = 0;
}

void TOnlineScorer::ShowOnlineScoreGrid(const TFileConfig& s, const TSubjectScore& score,
                                        const TProtocolSettings& protocol, TGrid& grid) {
    // Reused from second to second: sized once.
    if (grid.size() != static_cast<std::size_t>(kGridRows)) grid.assign(kGridRows, std::vector<std::string>(kGridColumns));
    static const char* headers[kGridColumns] = {"State ID", "State", "Channel", "Parameter", "Pmin", "Pmax",
                                                "Value",    "SP Fit", "State Fit", "Sum", "Score"};
    for (int c = 0; c < kGridColumns; ++c) grid[0][static_cast<std::size_t>(c)] = headers[c];
    for (int st = 0; st < kOnlineStateCount; ++st) {
        // Each state's block of rows starts kParameterCount + 1 rows after the previous one. Row 0
        // holds the headers, and the last row of each block is not written here.
        const int first = (kParameterCount + 1) * st + 1;
        for (int i = 0; i < kParameterCount; ++i) {
            auto& row = grid[static_cast<std::size_t>(first + i)];
            const TAutoScore& column = s.AutoScores[static_cast<std::size_t>(i)];
            const auto& range = column.States[static_cast<std::size_t>(st)];
            std::int32_t type = -1;
            if (column.ChannelIndex >= 0 && column.ChannelIndex < static_cast<std::int32_t>(s.ADChannels.size()))
                type = s.ADChannels[static_cast<std::size_t>(column.ChannelIndex)].ChannelType;
            row[0] = std::to_string(st);
            row[1] = kOnlineStateNames[static_cast<std::size_t>(st)];
            // The Channel cell is left blank when the column's channel index lies outside the
            // subject's channels.
            row[2] = type >= 0 ? std::to_string(type) : std::string();
            row[3] = ParameterName(type, protocol.ParameterKind[static_cast<std::size_t>(i)]);
            row[4] = PlainFloat(range.Low);
            row[5] = PlainFloat(range.High);
            row[6] = Format("%7.3f", column.Value);
            row[7] = range.InRange ? "Yes" : "";
        }
        // The epoch score, smoothed score and current state go only in each state's first row.
        auto& head = grid[static_cast<std::size_t>(first)];
        if (static_cast<std::size_t>(st) < score.Scores.size()) {
            head[8] = Format("%5.2f", score.Scores[static_cast<std::size_t>(st)].EpochScore);
            head[9] = Format("%5.2f", score.Scores[static_cast<std::size_t>(st)].SmoothedScore);
        }
        // The Score column names the state only on the subject's current state and shows "No" on
        // the others.
        head[10] = st == s.OnlineState ? kOnlineStateNames[static_cast<std::size_t>(st)] : "No";
    }
}

}  // namespace korvalin
