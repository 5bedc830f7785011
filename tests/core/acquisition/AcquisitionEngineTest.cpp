// The acquisition engine against a pattern board and a manual clock.
#include <gtest/gtest.h>

#include <map>

#include "EngineRig.h"

using namespace korvalin;
using namespace korvalin::test;

namespace {

// Remembers what every processed second of every subject held.
class TRecorder : public IOnlineControl, public IAcquisitionListener {
public:
    explicit TRecorder(std::vector<TFileConfig>& subjects) : Subjects(subjects) {}
    void ScoreSubject(int subject) override {
        const auto& ch = Subjects[static_cast<std::size_t>(subject)].ADChannels[0];
        // The newest second of the channel starts at the position of the second in its segment.
        FirstRaw[subject].push_back(ch.Raw);
    }
    void SecondsProcessed(int count) override {
        ++Draws;
        Seconds += count;
    }
    void Notice(const std::string& title, const std::string& text) override { Notices.push_back(title + ": " + text); }
    bool Noticed(const std::string& part) const {
        for (const auto& n : Notices)
            if (n.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<TFileConfig>& Subjects;
    std::map<int, std::vector<std::vector<std::uint16_t>>> FirstRaw;
    int Draws = 0;
    int Seconds = 0;
    std::vector<std::string> Notices;
};

struct TRig : TEngineRig {
    explicit TRig(int subjects = 1, std::int32_t saveSeg = 10, std::int32_t base = 1024)
        : TEngineRig(subjects, 3600, saveSeg, base), Recorder(Subjects) {
        Engine->SetOnlineControl(&Recorder);
        Engine->SetListener(&Recorder);
    }
    TRecorder Recorder;
};

// The raw samples the engine must take for a channel: sample j of scan-second T.
std::uint16_t Expected(std::int64_t second, std::int32_t base, std::int32_t rate, int port, std::int32_t j) {
    return PatternValue(second * base + static_cast<std::int64_t>(j) * (base / rate), port);
}

}  // namespace

TEST(AcquisitionEngine, TakesEverySecondOnceInOrderForEverySegmentLength) {
    for (std::int32_t seg : {1, 2, 5, 10}) {
        SCOPED_TRACE("save segment " + std::to_string(seg));
        TRig rig(2, seg);
        ASSERT_TRUE(rig.Engine->StartRecording(rig.Settings).Ok);
        rig.RunFor(static_cast<std::int64_t>(4 * seg + 3) * 1000);
        const auto& seen = rig.Recorder.FirstRaw[1];
        // One second of margin: the second being scanned is not taken yet.
        ASSERT_EQ(static_cast<std::int64_t>(seen.size()), 4 * seg + 2);
        for (std::size_t t = 0; t < seen.size(); ++t) {
            const std::int32_t inSeg = static_cast<std::int32_t>(t % static_cast<std::size_t>(seg));
            // Channel 0 of subject 2 is on input 2.
            for (std::int32_t j : {0, 1, 127})
                ASSERT_EQ(seen[t][static_cast<std::size_t>(128 * inSeg + j)],
                          Expected(static_cast<std::int64_t>(t), 1024, 128, 2, j))
                    << "second " << t << " sample " << j;
        }
        EXPECT_EQ(rig.Engine->SecondsLost(), 0);
        EXPECT_TRUE(rig.Recorder.Notices.empty());
        rig.Engine->Stop();
    }
}

TEST(AcquisitionEngine, DeinterleavesEveryRateAndPort) {
    struct TCase {
        std::int32_t Base, Rate, Port;
    };
    for (const TCase c : {TCase{1024, 128, 0}, TCase{1024, 1, 63}, TCase{1024, 1024, 17}, TCase{10000, 200, 5},
                          TCase{20000, 20000, 40}, TCase{20000, 4, 1}}) {
        SCOPED_TRACE(std::to_string(c.Base) + " Hz base, " + std::to_string(c.Rate) + " Hz on input " +
                     std::to_string(c.Port));
        TRig rig(1, 2, c.Base);
        auto& ch = rig.Subjects[0].ADChannels[0];
        ch.Rate = c.Rate;
        ch.ADPort = c.Port;
        ch.OnlineAnalysis = 0;
        rig.Subjects[0].ADChannels[1].ADPort = c.Port == 0 ? 1 : 0;
        rig.Subjects[0].ADChannels[1].Rate = c.Rate;
        ASSERT_TRUE(rig.Engine->StartRecording(rig.Settings).Ok) << rig.Prompt.Asked.size();
        rig.RunFor(3500);
        ASSERT_GE(rig.Recorder.FirstRaw[0].size(), 3u);
        for (std::size_t t = 0; t < 3; ++t) {
            const auto& raw = rig.Recorder.FirstRaw[0][t];
            const std::int32_t inSeg = static_cast<std::int32_t>(t % 2);
            for (std::int32_t j = 0; j < c.Rate; j += std::max(1, c.Rate / 7))
                ASSERT_EQ(raw[static_cast<std::size_t>(c.Rate * inSeg + j)],
                          Expected(static_cast<std::int64_t>(t), c.Base, c.Rate, c.Port, j));
        }
        rig.Engine->Stop();
    }
}

TEST(AcquisitionEngine, CatchesUpAfterStallsAndReportsOverruns) {
    TRig rig(1, 5);  // a ring of 10 seconds
    ASSERT_TRUE(rig.Engine->StartRecording(rig.Settings).Ok);
    rig.RunFor(3000);  // seconds 0, 1 taken
    EXPECT_EQ(rig.Engine->SecondsProcessedTotal(), 2);
    // A stall of exactly one half: five seconds arrive at once, all taken in one tick.
    rig.Clock.Advance(5000);
    rig.Engine->Tick();
    EXPECT_EQ(rig.Engine->SecondsProcessedTotal(), 7);
    EXPECT_EQ(rig.Recorder.Draws, 3);  // drawn once per tick that took seconds
    // A stall longer than the ring: the overwritten seconds are counted and reported.
    rig.Clock.Advance(15000);
    rig.Engine->Tick();
    EXPECT_EQ(rig.Engine->SecondsLost(), 6);  // seconds 7..12 were overwritten
    EXPECT_TRUE(rig.Recorder.Noticed("fell behind"));
    // After the overrun every second still in the ring is taken in order.
    const auto& seen = rig.Recorder.FirstRaw[0];
    const std::int64_t processed = rig.Engine->SecondsProcessedTotal();
    EXPECT_EQ(processed, 22);  // the scan is in second 22
    const auto& last = seen.back();
    EXPECT_EQ(last[static_cast<std::size_t>(128 * (21 % 5))], Expected(21, 1024, 128, 0, 0));
    rig.Engine->Stop();
}

TEST(AcquisitionEngine, RingWrapsCountTheSecondsBetweenTicks) {
    // With 10-second segments the ring holds 20 s: index moving from second 19 to 0 is one new second;
    // with 5-second segments a move from second 9 to 1 is two.
    struct TCase {
        std::int32_t Seg;
        std::int64_t FirstMs, NextMs;
        std::int64_t Fresh;
    };
    for (const TCase c : {TCase{10, 19500, 20500, 1}, TCase{5, 9500, 11500, 2}}) {
        TRig rig(1, c.Seg);
        ASSERT_TRUE(rig.Engine->StartRecording(rig.Settings).Ok);
        rig.Clock.Set(c.FirstMs);
        rig.Engine->Tick();
        const std::int64_t before = rig.Engine->SecondsProcessedTotal();
        rig.Clock.Set(c.NextMs);
        rig.Engine->Tick();
        EXPECT_EQ(rig.Engine->SecondsProcessedTotal() - before, c.Fresh);
        rig.Engine->Stop();
    }
}
