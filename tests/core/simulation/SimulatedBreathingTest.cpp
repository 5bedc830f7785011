// The simulated board's apneas and hypopneas (only in NREM sleep, within one
// bout, of rodent lengths and frequencies, reducing the breathing on every
// channel that carries it by the stated share) and its heart (rodent rates
// by state, beat-to-beat variability, and the 10-s heart rates it reports
// against the R peaks of its own ECG).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "recording/TypeNameTable.h"
#include "simulation/SimulatedBoard.h"

using namespace korvalin;

namespace {

using TEvent = TSimulatedSignals::TBreathingEvent;

// A board on a manual clock whose inputs are collected scan by scan.
struct TRecorder {
    TManualClock Clock;
    TSimulatedBoard Board;
    std::uint16_t* Buffer = nullptr;
    std::int32_t Rate = 0;
    std::int64_t Points = 0, Taken = 0;
    std::vector<int> Ports;
    std::vector<std::vector<std::uint16_t>> Samples;  // per port in Ports

    explicit TRecorder(std::uint64_t seed) : Board(Clock, seed) {}
    void Start(std::int32_t rate, std::vector<int> ports) {
        Ports = std::move(ports);
        Samples.assign(Ports.size(), {});
        Rate = rate;
        Points = static_cast<std::int64_t>(rate) * kScanEntries * 2;
        Buffer = Board.AllocateScanBuffer(Points);
        TScanList channels{}, types{}, gains{};
        for (int i = 0; i < 64; ++i) channels[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i);
        std::int32_t preTrigger = 0;
        ASSERT_EQ(Board.StartBackgroundScan(0, channels, types, gains, kScanEntries, Rate, preTrigger, Points, Buffer, 11),
                  kBoardNoError);
    }
    // Runs the scan on for `seconds` in polls of `pollMs`, keeping every scan of the ports.
    void Run(std::int64_t seconds, std::int64_t pollMs = 100) {
        for (std::int64_t ms = 0; ms < seconds * 1000; ms += pollMs) {
            Clock.Advance(pollMs);
            std::int16_t status = 0;
            std::int64_t count = 0, index = 0;
            Board.ScanStatus(0, status, count, index);
            for (; Taken < count / kScanEntries; ++Taken)
                for (std::size_t p = 0; p < Ports.size(); ++p)
                    Samples[p].push_back(Buffer[static_cast<std::size_t>((Taken * kScanEntries + Ports[p]) % Points)]);
        }
    }
};

// Mean rectified amplitude about the baseline over a moving window of
// `window` samples, as a share of `reference`, at every window position
// wholly inside [first, last).
std::vector<double> MovingShares(const std::vector<std::uint16_t>& x, double baseline, double reference, std::int64_t first,
                                 std::int64_t last, std::int64_t window) {
    std::vector<double> shares;
    for (std::int64_t i = first; i + window <= last; ++i) {
        double sum = 0;
        for (std::int64_t j = i; j < i + window; ++j) sum += std::fabs(x[static_cast<std::size_t>(j)] - baseline);
        shares.push_back(sum / static_cast<double>(window) / reference);
    }
    return shares;
}

bool Inside(const std::vector<TEvent>& events, double second, double margin) {
    for (const TEvent& e : events)
        if (second >= e.Start - margin && second < e.End + margin) return true;
    return false;
}

}  // namespace

TEST(SimulatedBreathing, EventsFallInOneNremBoutWithRodentLengthsAndRates) {
    // Eight subjects following their scripts for two hours; RSP on a fine range.
    TRecorder rec(314);
    std::vector<int> ports;
    for (int s = 0; s < 8; ++s) {
        ASSERT_TRUE(rec.Board.ConnectInput(s, s, ctRSP, 0, 0, 2, 100000));
        ports.push_back(s);
    }
    rec.Start(64, ports);
    const std::int64_t seconds = 2 * 3600;
    rec.Run(seconds, 1000);
    int apneas = 0, hypopneas = 0;
    double nremSeconds = 0;
    for (int s = 0; s < 8; ++s) {
        for (std::int64_t t = 0; t < seconds; ++t) nremSeconds += rec.Board.StateAt(s, t) == kStateNREM;
        const auto& events = rec.Board.BreathingEvents(s);
        double previousEnd = -1;
        for (const TEvent& e : events) {
            ASSERT_LT(e.Start, static_cast<double>(seconds));
            ASSERT_GT(e.Start, previousEnd) << "in time order, never overlapping";
            previousEnd = e.End;
            const double length = e.End - e.Start;
            if (e.Kind == TSimulatedSignals::bkApnea) {
                ++apneas;
                EXPECT_GE(length, 1.5 - 0.02);
                EXPECT_LE(length, 6.0);
            } else {
                ASSERT_EQ(e.Kind, TSimulatedSignals::bkHypopnea);
                ++hypopneas;
                EXPECT_GE(length, 2.0 - 0.02);
                EXPECT_LE(length, 10.0);
            }
            // NREM from 5 s before to 3 s after, every second: one bout.
            for (auto t = static_cast<std::int64_t>(std::floor(e.Start)) - 4; t < static_cast<std::int64_t>(std::ceil(e.End)) + 2; ++t)
                ASSERT_EQ(rec.Board.StateAt(s, t), kStateNREM) << "subject " << s << " event at " << e.Start << " s, second " << t;
        }
    }
    const double perHour = (apneas + hypopneas) / (nremSeconds / 3600.0);
    std::printf("%d apneas, %d hypopneas in %.0f NREM s: %.1f events per NREM hour\n", apneas, hypopneas, nremSeconds, perHour);
    EXPECT_GT(apneas, 10);
    EXPECT_GT(hypopneas, 15);
    EXPECT_GT(perHour, 6.0);
    EXPECT_LT(perHour, 60.0);
    // Other subjects' lists stay empty; wake and REM subjects get none.
    EXPECT_TRUE(rec.Board.BreathingEvents(20).empty());
}

TEST(SimulatedBreathing, EventsReduceTheBreathingOnEveryChannelThatCarriesIt) {
    // Two subjects held in NREM sleep for 20 minutes: RSP and piezo on fine
    // ranges, at 128 scans per second taken at every scan, and at 1024 scans
    // per second recorded at 32 and 128 Hz (the model at every 8th scan).
    struct TCase {
        int Rate;
        std::int32_t Recorded[2];  // RSP, PZA
    };
    for (const TCase& c : {TCase{128, {0, 0}}, TCase{1024, {32, 128}}}) {
        SCOPED_TRACE(std::to_string(c.Rate) + " scans/s");
        TRecorder rec(2718);
        std::vector<int> ports;
        for (int s = 0; s < 2; ++s) {
            ASSERT_TRUE(rec.Board.ConnectInput(2 * s, s, ctRSP, 0, 0, 2, 100000, c.Recorded[0]));
            ASSERT_TRUE(rec.Board.ConnectInput(2 * s + 1, s, ctPZA, 0, 0, 200, 100000, c.Recorded[1]));
            ASSERT_TRUE(rec.Board.HoldState(s, kStateNREM));
            ports.push_back(2 * s);
            ports.push_back(2 * s + 1);
        }
        rec.Start(c.Rate, ports);
        const std::int64_t seconds = 20 * 60;
        rec.Run(seconds);
        int checked[3] = {0, 0, 0};
        double worst[3] = {0, 1, 0};  // apnea: highest share; hypopnea: lowest and highest
        for (int s = 0; s < 2; ++s) {
            const auto& events = rec.Board.BreathingEvents(s);
            EXPECT_GE(events.size(), 5u) << "subject " << s;
            for (int k = 0; k < 2; ++k) {
                // The channel as recorded: every scan, or every stride-th.
                const int rate = c.Recorded[k] > 0 ? c.Recorded[k] : c.Rate;
                std::vector<std::uint16_t> x;
                const auto& scans = rec.Samples[static_cast<std::size_t>(2 * s + k)];
                for (std::size_t i = 0; i < scans.size(); i += static_cast<std::size_t>(c.Rate / rate)) x.push_back(scans[i]);
                // Baseline and mean rectified amplitude of normal breathing (away from every event).
                double sum = 0, n = 0;
                for (std::size_t i = 0; i < x.size(); ++i)
                    if (!Inside(events, static_cast<double>(i) / rate, 2.0)) sum += x[i], ++n;
                const double baseline = sum / n;
                double rectified = 0;
                for (std::size_t i = 0; i < x.size(); ++i)
                    if (!Inside(events, static_cast<double>(i) / rate, 2.0)) rectified += std::fabs(x[i] - baseline);
                rectified /= n;
                // Normal breathing itself stays well above the hypopnea threshold.
                const auto normal = MovingShares(x, baseline, rectified, 30 * rate, 40 * rate, rate);
                if (!Inside(events, 29, 2) && !Inside(events, 40, 2)) {
                    EXPECT_GT(*std::min_element(normal.begin(), normal.end()), 0.6);
                }
                for (const TEvent& e : events) {
                    if (e.End > static_cast<double>(seconds) - 1) continue;
                    // 1-s windows wholly inside the event, after the 0.3-s edge.
                    const auto first = static_cast<std::int64_t>((e.Start + 0.3) * rate);
                    const auto last = static_cast<std::int64_t>(e.End * rate);
                    const auto shares = MovingShares(x, baseline, rectified, first, last, rate);
                    if (shares.empty()) continue;
                    const double low = *std::min_element(shares.begin(), shares.end());
                    const double high = *std::max_element(shares.begin(), shares.end());
                    if (e.Kind == TSimulatedSignals::bkApnea) {
                        EXPECT_LT(high, 0.20) << "channel " << k << " apnea at " << e.Start;
                        worst[0] = std::max(worst[0], high);
                        ++checked[0];
                    } else {
                        EXPECT_GE(low, 0.20) << "channel " << k << " hypopnea at " << e.Start;
                        EXPECT_LT(high, 0.40) << "channel " << k << " hypopnea at " << e.Start;
                        worst[1] = std::min(worst[1], low);
                        worst[2] = std::max(worst[2], high);
                        ++checked[1];
                    }
                }
            }
        }
        std::printf("1-s rectified amplitude / normal: apneas (%d) at most %.3f; hypopneas (%d) %.3f to %.3f\n", checked[0],
                    worst[0], checked[1], worst[1], worst[2]);
        EXPECT_GT(checked[0], 2);
        EXPECT_GT(checked[1], 2);
    }
}

TEST(SimulatedBreathing, EventsAndHeartRatesDependOnlyOnTheSeed) {
    auto run = [](std::uint64_t seed, std::int64_t pollMs) {
        TRecorder rec(seed);
        rec.Board.ConnectInput(0, 0, ctRSP, 0, 0, 2000, 5000000);
        rec.Board.ConnectInput(1, 0, ctECG, 0, 0, 2000, 5000000);
        rec.Board.HoldState(0, kStateNREM);
        rec.Start(1024, {});
        rec.Run(600, pollMs);
        return std::make_pair(rec.Board.BreathingEvents(0), rec.Board.HeartRates(0));
    };
    const auto a = run(5, 100), b = run(5, 37), c = run(6, 100);
    ASSERT_FALSE(a.first.empty());
    ASSERT_EQ(a.first.size(), b.first.size());
    for (std::size_t i = 0; i < a.first.size(); ++i) {
        EXPECT_EQ(a.first[i].Start, b.first[i].Start);
        EXPECT_EQ(a.first[i].End, b.first[i].End);
        EXPECT_EQ(a.first[i].Kind, b.first[i].Kind);
    }
    EXPECT_EQ(a.second, b.second);
    EXPECT_EQ(a.second.size(), 60u);
    EXPECT_NE(a.second, c.second);
}

TEST(SimulatedHeart, RodentRatesByStateAndTheReportedRatesMatchTheRPeaks) {
    // Three subjects held in wake, NREM and REM, ECG at 1024 scans per second
    // for 2 minutes, taken at every scan and recorded at 256 Hz (the hearts
    // then beat at 256 model samples a second).
    for (const std::int32_t recorded : {0, 256}) {
        SCOPED_TRACE("recorded at " + std::to_string(recorded));
        TRecorder rec(99);
        const int states[3] = {kStateWake, kStateNREM, kStateREM};
        for (int s = 0; s < 3; ++s) {
            ASSERT_TRUE(rec.Board.ConnectInput(s, s, ctECG, 0, 0, 2000, 5000000, recorded));
            ASSERT_TRUE(rec.Board.HoldState(s, states[s]));
        }
        rec.Start(1024, {0, 1, 2});
        rec.Run(120);
        const int rate = recorded > 0 ? recorded : 1024;
        double mean[3];
        for (int s = 0; s < 3; ++s) {
            // The ECG as recorded: every scan, or every 4th for 256 Hz.
            std::vector<std::uint16_t> x;
            const auto& scans = rec.Samples[static_cast<std::size_t>(s)];
            for (std::size_t i = 0; i < scans.size(); i += static_cast<std::size_t>(1024 / rate)) x.push_back(scans[i]);
            // R peaks: local maxima above half the largest deflection, at least 80 ms apart.
            const double top = *std::max_element(x.begin(), x.end());
            const double threshold = 32768 + (top - 32768) * 0.5;
            std::vector<double> peaks;
            for (std::size_t i = 1; i + 1 < x.size(); ++i)
                if (x[i] > threshold && x[i] >= x[i - 1] && x[i] > x[i + 1] &&
                    (peaks.empty() || static_cast<double>(i) / rate - peaks.back() > 0.08))
                    peaks.push_back(static_cast<double>(i) / rate);
            std::vector<double> rr;
            for (std::size_t i = 1; i < peaks.size(); ++i) rr.push_back(peaks[i] - peaks[i - 1]);
            double m = 0, v = 0;
            for (double d : rr) m += d;
            m /= static_cast<double>(rr.size());
            for (double d : rr) v += (d - m) * (d - m);
            const double cv = std::sqrt(v / static_cast<double>(rr.size())) / m;
            mean[s] = 60.0 / m;
            // Beat-to-beat variability of a few percent.
            EXPECT_GT(cv, 0.005) << "state " << states[s];
            EXPECT_LT(cv, 0.06) << "state " << states[s];
            // Each 10-s rate against the R-R intervals of the beats inside it.
            const auto& rates = rec.Board.HeartRates(s);
            ASSERT_EQ(rates.size(), 12u);
            double worst = 0;
            for (std::size_t e = 0; e < rates.size(); ++e) {
                std::vector<double> in;
                for (double p : peaks)
                    if (p >= 10.0 * e && p < 10.0 * (e + 1)) in.push_back(p);
                ASSERT_GE(in.size(), 40u);
                const double measured = 60.0 * static_cast<double>(in.size() - 1) / (in.back() - in.front());
                worst = std::max(worst, std::fabs(measured / rates[e] - 1.0));
                EXPECT_NEAR(measured, rates[e], 0.015 * rates[e]) << "state " << states[s] << " epoch " << e;
            }
            std::printf("state %d: %.1f bpm, R-R variation %.2f %%, 10-s rates within %.2f %% of the R peaks\n", states[s],
                        mean[s], 100.0 * cv, 100.0 * worst);
        }
        EXPECT_GT(mean[0], 380.0);
        EXPECT_LT(mean[0], 460.0);
        EXPECT_GT(mean[1], 300.0);
        EXPECT_LT(mean[1], 360.0);
        EXPECT_GT(mean[2], 345.0);
        EXPECT_LT(mean[2], 410.0);
        EXPECT_GT(mean[0], mean[2]);
        EXPECT_GT(mean[2], mean[1]);    }
}

TEST(SimulatedBreathing, AnArousalCutsAnEventShortAndNoneStartsWhileAwake) {
    // At 128 scans per second with the model at every scan, and at 1024 with
    // the respiration recorded at 128 Hz (the model at every 8th scan).
    const std::pair<int, std::int32_t> cases[] = {{128, 0}, {1024, 128}};
    for (const auto& [rate, recorded] : cases) {
        SCOPED_TRACE(std::to_string(rate) + " scans/s, recorded at " + std::to_string(recorded));
        TSimulatedSignals signals(77);
        TSimulatedInput rsp;
        rsp.Subject = 0;
        rsp.ChannelType = ctRSP;
        rsp.Rate = recorded;
        ASSERT_TRUE(signals.Connect(0, rsp));
        ASSERT_TRUE(signals.HoldState(0, kStateNREM));
        signals.Start(rate);
        ASSERT_EQ(signals.Decimation(0), recorded > 0 ? rate / recorded : 1);
        const int quarter = rate / 4;  // scans of a quarter second
        std::vector<std::uint16_t> stage(static_cast<std::size_t>(TSimulatedSignals::kBlockScans) * kScanEntries);
        const auto& events = signals.BreathingEvents(0);
        auto now = [&] { return static_cast<double>(signals.ScansRendered()) / rate; };
        // On until an event has run for a while and has more than a second to go.
        while (events.empty() || now() < events.back().Start + 0.5 || now() > events.back().End - 1.0) {
            signals.Render(quarter, stage.data(), 0, 0);
            ASSERT_LT(now(), 3600.0) << "no event in an hour of NREM sleep";
        }
        const double planned = events.back().End;
        const std::size_t count = events.size();
        signals.MotorChanged(0, true);
        for (int i = 0; i < 4 * 120; ++i) signals.Render(quarter, stage.data(), 0, 0);  // 2 minutes turned
        ASSERT_EQ(events.size(), count) << "no event while the motor keeps the subject awake";
        EXPECT_LT(events.back().End, planned);
        EXPECT_NEAR(events.back().End, signals.Arousals(0).back().Start, 1.0);
        signals.MotorChanged(0, false);
        for (int i = 0; i < 4 * 1800; ++i) signals.Render(quarter, stage.data(), 0, 0);  // 30 minutes of sleep again
        ASSERT_GT(events.size(), count);
        const double awakeUntil = static_cast<double>(signals.Arousals(0).back().End);
        EXPECT_GE(events[count].Start, awakeUntil + 5.0) << "at least 5 s into the NREM sleep that follows";
    }
}
