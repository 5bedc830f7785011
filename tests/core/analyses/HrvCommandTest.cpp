// korvalin-cli hrv on recordings with a synthetic ECG of known R, P, Q and
// T positions (16-bit and float channels), its JSON read back by Python's
// json module, and the refused requests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "../scoring/AnalysisFixtures.h"
#include "../common/Shell.h"

using namespace korvalin;
using namespace korvalin::testing;
using korvalin::test::Shell;

namespace {

const std::string kCli = KORVALIN_CLI;

// R waves at 1000 per second with intervals cycling through 150, 160, 140
// and 175 ms (625 ms in all, so every 10-s epoch begins alike: R at 80 ms
// and, at its end, 95 ms before the next epoch); P 45 ms before R, a Q dip
// from 11 to 5 ms before it, T 30 ms after it.
struct TSyntheticEcg {
    std::vector<std::int64_t> R;
    explicit TSyntheticEcg(std::int64_t samples) {
        const std::int64_t rr[] = {150, 160, 140, 175};
        for (std::int64_t r = 80, k = 0; r < samples + 200; r += rr[k++ % 4]) R.push_back(r);
    }
    static double Bump(std::int64_t d, std::int64_t half, double height) {
        const auto a = static_cast<double>(std::llabs(d));
        return a > half ? 0.0 : std::trunc(height * (1.0 - a / (half + 1)));
    }
    double operator()(std::int64_t i) const {
        double v = 0;
        for (std::int64_t r : R) {
            if (r < i - 100) continue;
            if (r > i + 100) break;
            v += Bump(i - r, 5, 800) + Bump(i - (r - 45), 8, 100) + Bump(i - (r + 30), 12, 200) + Bump(i - (r - 8), 3, -100);
        }
        return v;
    }
};

std::string WriteEcgRecording(const TTempDir& dir, const std::string& name, bool floats, const TSyntheticEcg& ecg) {
    TSignalRecording r;
    r.Seconds = 200;
    r.FrequencyBase = 10000;
    r.Channels = {{ctEEG, 100, false, false, [](std::int64_t i) { return 100 * std::sin(0.2 * i); }},
                  {ctECG, 1000, floats, false, [&ecg](std::int64_t i) { return ecg(i); }}};
    return WriteSignalRecording(dir, name, r);
}

// "index r rr p pr t qt" per beat (nan where a key is missing), then
// "means rr rate pr qt", then "bpm", "channel", "samples".
const char* const kReader =
    "import json,sys\n"
    "d=json.load(sys.stdin)\n"
    "g=lambda b,k: b.get(k, float('nan'))\n"
    "for b in d['beats']: print(b['index'], *[g(b,k) for k in ('r_ms','rr_ms','p_ms','pr_ms','t_ms','qt_ms')])\n"
    "m=d['means']; print('means', m['rr_ms'], m['rate'], m['pr_ms'], m['qt_ms'])\n"
    "print('bpm', d['mean_rate_bpm']); print('channel', d['channel']); print('samples', d['samples'])\n";

struct TBeatLine {
    long Index;
    double R, RR, P, PR, T, QT;
};

struct TParsed {
    std::vector<TBeatLine> Beats;
    double MeanRR = 0, MeanRate = 0, MeanPR = 0, MeanQT = 0, Bpm = 0;
    long Channel = 0, Samples = 0;
};

TParsed RunHrv(const std::string& args, int& status) {
    const std::string out = Shell(kCli + " hrv " + args + " | /usr/bin/python3 -c \"" + kReader + "\"", status);
    TParsed p;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        std::string tag;
        s >> tag;
        auto number = [&s] {
            std::string t;
            s >> t;
            return t == "nan" ? std::nan("") : std::stod(t);
        };
        if (tag == "means") {
            p.MeanRR = number();
            p.MeanRate = number();
            p.MeanPR = number();
            p.MeanQT = number();
        } else if (tag == "bpm") {
            p.Bpm = number();
        } else if (tag == "channel") {
            s >> p.Channel;
        } else if (tag == "samples") {
            s >> p.Samples;
        } else {
            TBeatLine b{std::stol(tag), 0, 0, 0, 0, 0, 0};
            b.R = number();
            b.RR = number();
            b.P = number();
            b.PR = number();
            b.T = number();
            b.QT = number();
            p.Beats.push_back(b);
        }
    }
    return p;
}

TEST(HrvCommand, BeatsOfTheStretchFromTheEpoch) {
    TTempDir dir;
    const TSyntheticEcg ecg(200'000);
    const std::string shorts = WriteEcgRecording(dir, "Rat.ODF", false, ecg);
    const std::string floats = WriteEcgRecording(dir, "RatF.ODF", true, ecg);
    const struct {
        int Epoch, Seconds;
    } cases[] = {{3, 120}, {0, 60}, {7, 10}, {17, 120}};
    for (const auto& c : cases) {
        for (const std::string& path : {shorts, floats}) {
            SCOPED_TRACE(path + " epoch " + std::to_string(c.Epoch) + ", " + std::to_string(c.Seconds) + " s");
            int status = -1;
            const TParsed p = RunHrv("'" + path + "' --epoch " + std::to_string(c.Epoch) + " --seconds " + std::to_string(c.Seconds),
                                  status);
            ASSERT_EQ(status, 0);
            EXPECT_EQ(p.Channel, 2);
            // The stretch: from the epoch's start, L seconds, but never past
            // the recorded 200 s (epoch 17 has 30 s left).
            const std::int64_t start = c.Epoch * 10'000LL;
            const std::int64_t end = std::min<std::int64_t>(start + c.Seconds * 1000LL, 200'000);
            EXPECT_EQ(p.Samples, end - start);
            // Every R of the stretch, in ms from its start (the times are
            // index / rate x 1000: a few ulps from the whole numbers).
            std::vector<double> rs;
            for (std::int64_t r : ecg.R)
                if (r >= start && r < end) rs.push_back(static_cast<double>(r - start));
            ASSERT_EQ(p.Beats.size(), rs.size());
            double sumRR = 0;
            for (std::size_t k = 0; k < rs.size(); ++k) {
                SCOPED_TRACE("beat " + std::to_string(k));
                EXPECT_EQ(p.Beats[k].Index, static_cast<long>(k));
                EXPECT_NEAR(p.Beats[k].R, rs[k], 1e-6);
                if (k == 0) {
                    EXPECT_TRUE(std::isnan(p.Beats[k].RR));
                    continue;
                }
                EXPECT_NEAR(p.Beats[k].RR, rs[k] - rs[k - 1], 1e-6);
                sumRR += rs[k] - rs[k - 1];
                EXPECT_NEAR(p.Beats[k].P, rs[k] - 45, 1e-6);
                EXPECT_NEAR(p.Beats[k].PR, 45.0, 1e-6);
                // T 30 ms after R; QT from the Q onset 11 ms before R.
                EXPECT_NEAR(p.Beats[k].T, rs[k] + 30, 1e-6);
                EXPECT_NEAR(p.Beats[k].QT, 41.0, 1e-6);
            }
            const auto beats = static_cast<double>(rs.size() - 1);
            EXPECT_NEAR(p.MeanRR, sumRR / beats, 1e-9);
            EXPECT_NEAR(p.MeanQT, (40.0 + 41.0 * beats) / (beats + 1), 1e-9);  // the first: T - R + 10
            EXPECT_NEAR(p.MeanPR, 45.0, 1e-9);  // the first beat's P is its P wave too
            EXPECT_NEAR(p.Bpm, beats * 60'000.0 / (rs.back() - rs.front()), 1e-9);
            EXPECT_NEAR(p.Bpm, 384.0, 1.0);  // about 4 beats every 625 ms
        }
    }
}

TEST(HrvCommand, RefusedRequests) {
    TTempDir dir;
    const TSyntheticEcg ecg(200'000);
    const std::string odf = WriteEcgRecording(dir, "Rat.ODF", false, ecg);
    TSignalRecording eegOnly;
    eegOnly.Seconds = 30;
    eegOnly.FrequencyBase = 10000;
    eegOnly.Channels = {{ctEEG, 100, false, false, [](std::int64_t i) { return 100 * std::sin(0.2 * i); }}};
    const std::string noEcg = WriteSignalRecording(dir, "Eeg.ODF", eegOnly);
    std::FILE* bad = std::fopen(dir.Path("Bad.ODF").c_str(), "wb");
    ASSERT_NE(bad, nullptr);
    std::fputs("not a recording", bad);
    std::fclose(bad);
    const struct {
        std::string Args;
        std::string Message;
    } cases[] = {
        {"'" + noEcg + "' --epoch 0", "no ECG channel in " + noEcg},
        {"'" + odf + "' --epoch 20", "epoch 20 is past the last whole epoch 19 of " + odf},
        {"'" + odf + "' --epoch 1 --seconds 125", "--seconds must be 10, 20, ... or 120"},
        {"'" + odf + "' --epoch 1 --seconds 0", "--seconds must be"},
        {"'" + odf + "' --epoch -2", "--epoch needs a whole number from 0"},
        {"'" + dir.Path("missing.ODF") + "' --epoch 0", "missing.ODF"},
        {"'" + dir.Path("Bad.ODF") + "' --epoch 0", "Bad.ODF"},
        {"'" + odf + "'", "usage:"},
    };
    for (const auto& c : cases) {
        int status = -1;
        const std::string out = Shell(kCli + " hrv " + c.Args + " 2>&1", status);
        EXPECT_NE(status, 0) << c.Args;
        EXPECT_NE(out.find(c.Message), std::string::npos) << c.Args << "\n" << out;
    }
}

}  // namespace
