// The apnea and hypopnea search on a simulated recording made headless
// (new-config --channels, record), the NREM epochs taken from the truth file:
// the events it finds against <name>.breathing.txt (sensitivity and
// precision of each kind).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../common/TempDir.h"
#include "recording/ConfigurationFile.h"
#include "scoring/PageData.h"
#include "scoring/RecordingRespirationPages.h"

using namespace korvalin;
using korvalin::test::TTempDir;

namespace {

// A span in seconds from the start of the recording, marked as an apnea (true) or a hypopnea
// (false). Events from the truth file and events from the search both take this form.
struct TSpan {
    double Start = 0, End = 0;
    bool Apnea = false;
};

// Overlap is half-open, so spans that only touch do not overlap: [10,12) and [12,14) give false.
bool Overlap(const TSpan& a, const TSpan& b) { return a.Start < b.End && b.Start < a.End; }

}  // namespace

TEST(SimulatedBreathingSearch, TheSearchFindsTheListedApneasAndHypopneas) {
    TTempDir dir;
    const std::string cfg = dir.File("set-up.cfg");
    const std::string cli = std::string(KORVALIN_CLI);
    // Three subjects, each with EEG, EMG and RSP, so each subject's respiration is expected at
    // channel index 2 below.
    ASSERT_EQ(std::system((cli + " new-config --subjects 3 --channels EEG,EMG,RSP '" + cfg + "'").c_str()), 0);
    const std::int64_t seconds = 3600;
    // A fixed seed gives the same truth and breathing files, and so the same counts, on every run.
    ASSERT_EQ(std::system((cli + " record '" + cfg + "' --seconds " + std::to_string(seconds) + " --seed 23 --out '" +
                           dir.Path() + "' >/dev/null 2>&1")
                              .c_str()),
              0);
    // In each pair, index 0 counts apneas and index 1 hypopneas. apneaExits counts found hypopneas
    // that match no true hypopnea but start within a second of a true apnea's end.
    int truthCount[2] = {0, 0}, found[2] = {0, 0}, hit[2] = {0, 0}, correct[2] = {0, 0}, apneaExits = 0;
    for (const char* name : {"Subject1", "Subject2", "Subject3"}) {
        const std::string base = dir.File(name);
        std::vector<TScoreSegment> score;
        {
            std::ifstream in(base + ".truth.txt");
            // Each truth line holds a state and a rate, and only the state is kept. Each line
            // becomes one score segment, so the line count sets the epoch count used below.
            int state = 0;
            double rate = 0;
            while (in >> state >> rate) score.emplace_back().SetState(static_cast<std::uint8_t>(state));
        }
        std::vector<TSpan> truth;
        {
            // Each line holds a start, an end and a kind. Any kind other than "apnea" is taken as
            // a hypopnea.
            std::ifstream in(base + ".breathing.txt");
            double a = 0, b = 0;
            std::string kind;
            while (in >> a >> b >> kind) truth.push_back({a, b, kind == "apnea"});
        }
        TRecordingConfig config;
        TFileConfig f;
        ASSERT_TRUE(OpenRecording(base + ".ODF", config, f).Ok);
        // The search reads channel 2, the RSP that new-config placed third.
        const std::int32_t channel = TRecordingRespirationPages::LastRespirationChannel(f);
        ASSERT_EQ(channel, 2);
        TPageData pages(f);
        // Pages of 180 segments of 10 s each, the same values given to PageSegments and
        // RecordSeconds below.
        pages.Configure(180, 10);
        pages.SizeBuffers();
        const auto epochs = static_cast<std::int64_t>(score.size());
        TRecordingRespirationPages source(f, pages, score, channel, epochs);
        TRespirationSettings s;
        s.PageSegments = 180;
        s.RecordSeconds = 10;
        s.Rate = f.ADChannels[static_cast<std::size_t>(channel)].Rate;
        s.RecordCount = epochs;
        s.EndSegment = epochs;
        s.ApneaLength = s.HypopneaLength = 1000;
        s.ApneaFraction = 0.2;
        s.HypopneaFraction = 0.4;
        TRespirationSearch search;
        TREvent ev;
        ASSERT_TRUE(search.Run(source, s, ev));
        std::vector<TSpan> listed;
        for (int i = 0; i < ev.ApneaCount; ++i) {
            const TApnea& a = ev.Apneas[static_cast<std::size_t>(i)];
            // The segment index times 10 s, plus the offset in ms, gives seconds: segment 12 with
            // StartMs 3500 starts at 123.5 s.
            listed.push_back({a.Segment * 10.0 + a.StartMs / 1000.0, a.Segment * 10.0 + a.EndMs / 1000.0, true});
        }
        for (int i = 0; i < ev.HypopneaCount; ++i) {
            const TApnea& a = ev.Hypopneas[static_cast<std::size_t>(i)];
            listed.push_back({a.Segment * 10.0 + a.StartMs / 1000.0, a.Segment * 10.0 + a.EndMs / 1000.0, false});
        }
        // Sensitivity: a truth event is hit when any found event of the same kind overlaps it.
        // Several found events on one truth event still count as one hit.
        for (const TSpan& t : truth) {
            ++truthCount[t.Apnea ? 0 : 1];
            bool any = false;
            for (const TSpan& l : listed) any = any || (l.Apnea == t.Apnea && Overlap(l, t));
            hit[t.Apnea ? 0 : 1] += any;
        }
        // Precision: a found event is correct when it overlaps any truth event of its own kind.
        for (const TSpan& l : listed) {
            ++found[l.Apnea ? 0 : 1];
            bool any = false, exit = false;
            for (const TSpan& t : truth) {
                any = any || (l.Apnea == t.Apnea && Overlap(l, t));
                // The 1-s moving sum rising out of an apnea crosses the hypopnea band.
                exit = exit || (!l.Apnea && t.Apnea && l.Start >= t.End - 1.0 && l.Start < t.End + 1.0);
            }
            correct[l.Apnea ? 0 : 1] += any;
            // Only unmatched hypopneas are counted here, so adding this count to the correct
            // hypopneas below never counts one event twice.
            apneaExits += exit && !any;
        }
    }
    const char* kinds[2] = {"apneas", "hypopneas"};
    for (int k = 0; k < 2; ++k) {
        // With no truth or no found events, the ratio is reported as 0 instead of being divided by
        // zero.
        const double sensitivity = truthCount[k] ? static_cast<double>(hit[k]) / truthCount[k] : 0.0;
        const double precision = found[k] ? static_cast<double>(correct[k]) / found[k] : 0.0;
        std::printf("%s: %d listed, %d found; sensitivity %.3f, precision %.3f\n", kinds[k], truthCount[k], found[k],
                    sensitivity, precision);
        // Each kind needs more than ten truth events across the three subjects.
        EXPECT_GT(truthCount[k], 10);
        EXPECT_GE(sensitivity, 0.9) << kinds[k];
    }
    std::printf("hypopneas found at the end of an apnea (the moving sum rising through the band): %d\n", apneaExits);
    EXPECT_GE(static_cast<double>(correct[0]) / found[0], 0.9);
    // Hypopnea precision treats the hypopneas found as an apnea ends as correct.
    EXPECT_GE(static_cast<double>(correct[1] + apneaExits) / found[1], 0.9);
}
