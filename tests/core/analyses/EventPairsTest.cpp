#include "analyses/EventPairs.h"

#include <gtest/gtest.h>

namespace korvalin {
namespace {

TStimulationData Log(std::vector<std::int32_t> seconds, std::int32_t onCount) {
    TStimulationData d;
    d.Events.clear();
    for (std::int32_t s : seconds) {
        TStimulationEvent e;
        e.Second = s;
        d.Events.push_back(e);
    }
    d.Header.EventCount = static_cast<std::int32_t>(seconds.size());
    d.Header.OnEventCount = onCount;
    d.FileOpen = 1;
    return d;
}

// Three events (on, off, on): two rows, the second without its off-event.
TEST(EventPairs, PairsWithAMissingOffEvent) {
    const auto d = Log({125, 131, 300}, 2);
    const auto rows = TEventPairs::Pair(d);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(TEventPairs::Cells(rows[0]), (std::vector<std::string>{"1", "125", "131", "6", "13"}));
    EXPECT_EQ(TEventPairs::Cells(rows[1]), (std::vector<std::string>{"2", "300", "", "", "31"}));
    EXPECT_EQ(TEventPairs::Headings(), (std::vector<std::string>{"Event", "On (S)", "Off (S)", "DT (S)", "Segment"}));

    // Second 125: epoch 12, box from 5000 ms for 6 s.
    TEventJump j = TEventPairs::Jump(rows[0], 100);
    EXPECT_TRUE(j.Valid);
    EXPECT_TRUE(j.Box);
    EXPECT_EQ(j.Segment, 12);
    EXPECT_EQ(j.StartMs, 5000);
    EXPECT_EQ(j.EndMs, 11000);  // an event past its epoch's end keeps its end
    // Without an off-event: to the end of that epoch.
    j = TEventPairs::Jump(rows[1], 100);
    EXPECT_EQ(j.Segment, 30);
    EXPECT_EQ(j.StartMs, 0);
    EXPECT_EQ(j.EndMs, 10000);
    // The target epoch is bounded by the recording: no box past its end.
    j = TEventPairs::Jump(rows[1], 20);
    EXPECT_TRUE(j.Valid);
    EXPECT_EQ(j.Segment, 19);
    EXPECT_FALSE(j.Box);
    EXPECT_FALSE(TEventPairs::Jump(rows[0], 0).Valid);
}

// Counts that disagree with the events loaded never read past them.
TEST(EventPairs, CountsBeyondTheLoadedEvents) {
    EXPECT_TRUE(TEventPairs::Pair(Log({}, 0)).empty());
    EXPECT_TRUE(TEventPairs::Pair(Log({10, 20}, -3)).empty());
    auto d = Log({10, 20}, 5);
    d.Header.EventCount = 9;
    const auto rows = TEventPairs::Pair(d);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].HasOff);
}

}  // namespace
}  // namespace korvalin
