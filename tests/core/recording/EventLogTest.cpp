// Event logs (".EVE"): loading files of every length, writing events, the
// 64-bit millisecond counter, the stimulation summary, and the log of every
// protocol as a run writes it.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "../common/CliRun.h"
#include "RecordingFileHelpers.h"
#include "recording/StimulationData.h"

using namespace korvalin;
using namespace korvalin::testing;

namespace {

// A log image built by hand: header fields at their offsets, then events of
// {second, millisecond, state, 7 zero bytes}.
TBytes EventLogBytes(std::size_t headerBytes, int events, std::size_t extra = 0) {
    // The header is 512 zero bytes with five fields set; the stored event count of 77 matches no
    // case, so the tests show the count is taken from the file size instead.
    TBytes b(512, 0);
    PutI32(b, 0, 2);        // Kind
    PutI32(b, 56, 3);       // StimulationType: REM sleep
    PutI32(b, 60, 2);       // DOMode
    PutI32(b, 344, 250);    // PulseLength
    PutI32(b, 380, 77);     // EventCount as stored: not trusted
    for (int i = 0; i < events; ++i) {
        TBytes e(16, 0);
        // Event i is at second 100 + 10i and millisecond 100000 + 10000i + 3; its state alternates
        // 1, 0, 1, and so on, starting with 1.
        PutI32(e, 0, 100 + 10 * i);
        PutI32(e, 4, 100000 + 10000 * i + 3);
        e[8] = static_cast<std::uint8_t>(i % 2 == 0 ? 1 : 0);
        b.insert(b.end(), e.begin(), e.end());
    }
    // The extra bytes are filled with 0xee and stand for an event that was only partly written.
    b.resize(b.size() + extra, 0xee);
    // The image is cut to headerBytes + 16 × events + extra when that is shorter. A headerBytes of
    // 300 with no events cuts the 512-byte header to 300; a headerBytes of 512 cuts nothing.
    b.resize(std::min(b.size(), headerBytes + 16 * events + extra));
    return b;
}

// One file length to load, with the counts the loader must derive from it.
struct TLoadCase {
    const char* Name;
    std::size_t HeaderBytes;  // bytes of the header present
    int Events;
    std::size_t Extra;        // bytes of a partly written event
    // ExpectOn counts events with state 1; ExpectPairs is the event count halved and rounded down.
    int ExpectEvents, ExpectOn, ExpectPairs;
    bool ExpectHeader;        // header fields come from the file
};

class EventLogLoad : public ::testing::TestWithParam<TLoadCase> {};

TEST_P(EventLogLoad, CountsEventsFromTheFileSize) {
    const TLoadCase& c = GetParam();
    TTempDir dir;
    const std::string path = dir.Path("Rat.EVE");
    WriteAll(path, EventLogBytes(c.HeaderBytes, c.Events, c.Extra));

    TStimulationData d;
    ASSERT_TRUE(d.LoadEventFile(path));
    EXPECT_EQ(d.FileOpen, 1);
    EXPECT_EQ(d.Header.EventCount, c.ExpectEvents);
    EXPECT_EQ(d.Header.OnEventCount, c.ExpectOn);
    EXPECT_EQ(d.Header.EventPairs, c.ExpectPairs);
    ASSERT_EQ(d.Events.size(), static_cast<std::size_t>(c.ExpectEvents));
    for (int i = 0; i < c.ExpectEvents; ++i) {
        EXPECT_EQ(d.Events[i].Second, 100 + 10 * i);
        EXPECT_EQ(d.Events[i].Millisecond, 100000 + 10000 * i + 3);
        EXPECT_EQ(d.Events[i].State, i % 2 == 0 ? 1 : 0);
    }
    if (c.ExpectHeader) {
        EXPECT_EQ(d.Header.StimulationType, 3);
        EXPECT_EQ(d.Header.DOMode, 2);
        EXPECT_EQ(d.Header.PulseLength, 250);
        // EventBytes counts every byte after the header, including a partial event's; for
        // FiveAndAPart it is 16 × 5 + 9 = 89.
        EXPECT_EQ(d.Header.EventBytes, 16 * c.Events + static_cast<int>(c.Extra));
    } else {
        // A file shorter than the 512-byte header gives no header fields, and its EventBytes stays
        // 0.
        EXPECT_EQ(d.Header.EventBytes, 0);
    }
}

// The counts follow from the alternating states. Five events (1,0,1,0,1) give 3 on and 2 pairs;
// six give 3 and 3; one gives 1 and 0. The 9 stray bytes of FiveAndAPart make no sixth event, and
// 511 bytes hold no header at all.
INSTANTIATE_TEST_SUITE_P(
    Sizes, EventLogLoad,
    ::testing::Values(TLoadCase{"Empty", 0, 0, 0, 0, 0, 0, false},
                      TLoadCase{"ShorterThanHeader", 300, 0, 0, 0, 0, 0, false},
                      TLoadCase{"OneByteShort", 511, 0, 0, 0, 0, 0, false},
                      TLoadCase{"HeaderOnly", 512, 0, 0, 0, 0, 0, true},
                      TLoadCase{"OneEvent", 512, 1, 0, 1, 1, 0, true},
                      TLoadCase{"FiveEvents", 512, 5, 0, 5, 3, 2, true},
                      TLoadCase{"SixEvents", 512, 6, 0, 6, 3, 3, true},
                      TLoadCase{"FiveAndAPart", 512, 5, 9, 5, 3, 2, true}),
    [](const ::testing::TestParamInfo<TLoadCase>& i) { return std::string(i.param.Name); });

TEST(EventLog, FiveEventsOfTheExactSize) {
    TTempDir dir;
    const std::string path = dir.Path("Rat.EVE");
    WriteAll(path, EventLogBytes(512, 5));
    // 512 + 5 × 16 = 592 bytes: five whole events and nothing more.
    ASSERT_EQ(ReadAll(path).size(), 512u + 5 * 16);
    TStimulationData d;
    d.LoadEventFile(path);
    EXPECT_EQ(d.Header.EventCount, 5);
    EXPECT_EQ(d.Header.OnEventCount, 3);
    EXPECT_EQ(d.Header.EventPairs, 2);
}

TEST(EventLog, MissingFileLeavesEverythingAsItWas) {
    TTempDir dir;
    const std::string path = dir.Path("Rat.EVE");
    WriteAll(path, EventLogBytes(512, 5));
    TStimulationData d;
    ASSERT_TRUE(d.LoadEventFile(path));
    // The header is snapshotted by its encoded bytes and the events by copy, so a failed load can
    // be checked field by field.
    const auto header = EncodeRecord(d.Header);
    const auto events = d.Events;

    EXPECT_FALSE(d.LoadEventFile(dir.Path("Missing.EVE")));
    EXPECT_EQ(d.FileOpen, 0);
    EXPECT_EQ(EncodeRecord(d.Header), header);
    ASSERT_EQ(d.Events.size(), events.size());
    for (std::size_t i = 0; i < events.size(); ++i) EXPECT_EQ(EncodeRecord(d.Events[i]), EncodeRecord(events[i]));
}

TEST(EventLog, MissingFileOnAFreshRecordKeepsTheDefaults) {
    TStimulationData d;
    const auto header = EncodeRecord(d.Header);
    EXPECT_FALSE(d.LoadEventFile("/nonexistent/korvalin/Rat.EVE"));
    EXPECT_EQ(d.FileOpen, 0);
    EXPECT_EQ(EncodeRecord(d.Header), header);
    // A fresh record starts with 10000 events, and a failed load neither clears nor shrinks them.
    EXPECT_EQ(d.Events.size(), 10000u);
}

TEST(EventLog, WrittenEventsReadBack) {
    TTempDir dir;
    const std::string path = dir.Path("Rat.EVE");
    TStimulationData w;
    w.Header.StimulationType = 2;
    // The file is opened, then the header is written, then each event is written from
    // CurrentEvent.
    ASSERT_TRUE(w.OpenEventFile(path));
    ASSERT_TRUE(w.WriteHeader());
    for (int i = 0; i < 3; ++i) {
        w.CurrentEvent.Second = 60 * i;
        w.CurrentEvent.Millisecond = 60000 * i + 400;
        w.CurrentEvent.State = static_cast<std::uint8_t>(1 - i % 2);
        ASSERT_TRUE(w.WriteEvent());
    }
    // Each event reaches the file at once: a crash loses nothing written.
    const TBytes bytes = ReadAll(path);
    ASSERT_EQ(bytes.size(), 512u + 3 * 16);
    // The third event starts at 512 + 32: second 120, millisecond 120400, state 1 − 0 = 1, and its
    // seven bytes 9 to 15 are zero.
    EXPECT_EQ(GetI32(bytes, 512 + 32), 120);
    EXPECT_EQ(GetI32(bytes, 512 + 32 + 4), 120400);
    EXPECT_EQ(bytes[512 + 32 + 8], 1);
    for (int k = 9; k < 16; ++k) EXPECT_EQ(bytes[512 + 32 + k], 0);
    w.CloseEventFile();

    TStimulationData r;
    ASSERT_TRUE(r.LoadEventFile(path));
    EXPECT_EQ(r.Header.StimulationType, 2);
    ASSERT_EQ(r.Events.size(), 3u);
    EXPECT_EQ(r.Events[1].Second, 60);
    EXPECT_EQ(r.Events[1].State, 0);
}

TEST(EventLog, WriteOnAFullDiskFails) {
    // Opening /dev/full succeeds, but every write to it fails with no space, so both writes below
    // must report failure.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is not available";
    TStimulationData d;
    ASSERT_TRUE(d.OpenEventFile("/dev/full"));
    EXPECT_FALSE(d.WriteHeader());
    EXPECT_FALSE(d.WriteEvent());
}

// ------------------------------------------------- millisecond counter

TEST(MillisecondCounter, CountsIn64BitsAndStoresTheLow32) {
    struct TCase {
        std::int64_t Counter;
        std::array<std::uint8_t, 4> Stored;
    };
    // The stored bytes are the low 32 bits, low byte first: 2^32 + 5 is stored like 5, and (3 <<
    // 32) + 0x01020304 is stored as 04 03 02 01.
    const TCase cases[] = {
        {5, {5, 0, 0, 0}},
        {(std::int64_t{1} << 32) + 5, {5, 0, 0, 0}},
        {(std::int64_t{1} << 32) - 1, {0xff, 0xff, 0xff, 0xff}},
        {(std::int64_t{3} << 32) + 0x01020304, {4, 3, 2, 1}},
    };
    for (const auto& c : cases) {
        TStimulation h;
        h.MillisecondCounter = c.Counter;
        const auto bytes = EncodeRecord(h);
        // The counter occupies bytes 428 to 431 of the encoded header.
        EXPECT_EQ((std::array<std::uint8_t, 4>{bytes[428], bytes[429], bytes[430], bytes[431]}), c.Stored)
            << c.Counter;
        // Nothing spills into the reserved bytes after the counter.
        for (int k = 432; k < 488; ++k) EXPECT_EQ(bytes[k], 0) << k;
    }
}

TEST(MillisecondCounter, DoesNotWrapAfter49Days) {
    TStimulation h;
    h.MillisecondCounter = 0xffffffffLL;  // 49.7 days
    // Three ticks of 100 take 4294967295 to 4294967595, past 2^32 without wrapping back to a small
    // value.
    for (int tick = 0; tick < 3; ++tick) h.MillisecondCounter += 100;
    EXPECT_EQ(h.MillisecondCounter, 4294967595LL);
    // Clear sets the counter back to 0.
    h.Clear();
    EXPECT_EQ(h.MillisecondCounter, 0);
}

// ---------------------------------------------------- stimulation summary

struct TSummaryCase {
    // The arrays of five are indexed by state: 0 undefined, 1 wake, 2 NREM, 3 REM, and 4 sleep,
    // which is NREM + REM, as the per-block checks below require.
    const char* Name;
    std::vector<std::int16_t> States;
    std::vector<std::int16_t> Stim;
    std::int32_t Start, BlockCount, End, BlockSeconds;
    // expected
    std::array<float, 5> TotalTime, TotalStim, TotalPercent;
    std::int32_t TotalStimSeconds;
    std::vector<std::array<float, 5>> BlockTime;  // per block
};

// Cycles through the pattern until n values are held, stopping partway through the pattern if it
// must: Repeat({1, 2, 3}, 4) gives 1, 2, 3, 1.
std::vector<std::int16_t> Repeat(std::initializer_list<std::int16_t> pattern, std::size_t n) {
    std::vector<std::int16_t> v;
    while (v.size() < n)
        for (auto x : pattern)
            if (v.size() < n) v.push_back(x);
    return v;
}

class StimSummary : public ::testing::TestWithParam<TSummaryCase> {};

TEST_P(StimSummary, SumsStatesPerBlockAndInTotal) {
    const TSummaryCase& c = GetParam();
    TStimSum sum;
    sum.States = c.States;
    sum.StimSeconds = c.Stim;
    ASSERT_TRUE(sum.Summarize(c.Start, c.BlockCount, c.End, c.BlockSeconds));
    EXPECT_EQ(sum.BlockCount, c.BlockCount);
    EXPECT_EQ(sum.BlockSeconds, c.BlockSeconds);
    EXPECT_EQ(sum.EndSegment, c.End);
    EXPECT_EQ(sum.TotalStim, c.TotalStimSeconds);
    for (int s = 0; s < 5; ++s) {
        EXPECT_FLOAT_EQ(sum.Total.Time[s], c.TotalTime[s]) << "state " << s;
        EXPECT_FLOAT_EQ(sum.Total.Stim[s], c.TotalStim[s]) << "state " << s;
        EXPECT_FLOAT_EQ(sum.Total.Percent[s], c.TotalPercent[s]) << "state " << s;
        // Percent is stimulated time over state time; a state with no time must give 0, not the
        // NaN of 0/0.
        EXPECT_FALSE(std::isnan(sum.Total.Percent[s]));
    }
    ASSERT_EQ(sum.Blocks.size(), c.BlockTime.size());
    for (std::size_t b = 0; b < c.BlockTime.size(); ++b) {
        for (int s = 0; s < 5; ++s) EXPECT_FLOAT_EQ(sum.Blocks[b].Time[s], c.BlockTime[b][s]) << b << "/" << s;
        // In every block, sleep time and sleep stimulation are the NREM and REM figures added
        // together.
        EXPECT_FLOAT_EQ(sum.Blocks[b].Time[4], sum.Blocks[b].Time[2] + sum.Blocks[b].Time[3]);
        EXPECT_FLOAT_EQ(sum.Blocks[b].Stim[4], sum.Blocks[b].Stim[2] + sum.Blocks[b].Stim[3]);
    }
}

// Figures worked out by hand.
INSTANTIATE_TEST_SUITE_P(
    Cases, StimSummary,
    ::testing::Values(
        // 360 epochs of wake, NREM, REM in turn; NREM epochs stimulated 5 s:
        // 120 epochs x 10 s = 1200 s each; NREM 600/1200 = 50 %, sleep 600/2400 = 25 %.
        TSummaryCase{"OneHourInOneBlock", Repeat({1, 2, 3}, 360), Repeat({0, 5, 0}, 360), 0, 1, 360, 3600,
                     {0, 1200, 1200, 1200, 2400}, {0, 0, 600, 0, 600}, {0, 0, 50, 0, 25}, 600,
                     {{0, 1200, 1200, 1200, 2400}}},
        // No REM: its percentage stays 0, not NaN.
        TSummaryCase{"StateWithoutTime", Repeat({2}, 6), Repeat({10}, 6), 0, 1, 6, 60,
                     {0, 0, 60, 0, 60}, {0, 0, 60, 0, 60}, {0, 0, 100, 0, 100}, 60, {{0, 0, 60, 0, 60}}},
        // The end lies beyond the arrays: only the ten epochs there are counted.
        TSummaryCase{"EndBeyondTheArrays", Repeat({1}, 10), Repeat({1}, 10), 0, 1, 1000, 100,
                     {0, 100, 0, 0, 0}, {0, 10, 0, 0, 0}, {0, 10, 0, 0, 0}, 10, {{0, 100, 0, 0, 0}}},
        // States 5 and -1 index nothing; their stimulated seconds still count in the total.
        TSummaryCase{"StatesOutOfRange", {5, -1, 2, 4}, {3, 4, 2, 0}, 0, 1, 4, 40,
                     {0, 0, 10, 0, 10}, {0, 0, 2, 0, 2}, {0, 0, 20, 0, 20}, 9, {{0, 0, 10, 0, 10}}},
        // 30 epochs, 10 per block, 2 blocks: the last 10 epochs go to the totals only.
        TSummaryCase{"EpochsBeyondTheBlocks", Repeat({3}, 30), Repeat({0}, 30), 0, 2, 30, 100,
                     {0, 0, 0, 300, 300}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 0,
                     {{0, 0, 0, 100, 100}, {0, 0, 0, 100, 100}}},
        // Starting at epoch 4: blocks count from the start epoch.
        TSummaryCase{"FromALaterStart", {1, 1, 1, 1, 2, 2, 3, 3}, {0, 0, 0, 0, 0, 0, 0, 0}, 4, 2, 8, 20,
                     {0, 0, 20, 20, 40}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 0,
                     {{0, 0, 20, 0, 20}, {0, 0, 0, 20, 20}}},
        // Undefined epochs (state 0) are counted but get no percentage.
        TSummaryCase{"UndefinedEpochs", {0, 0, 4}, {5, 0, 0}, 0, 1, 3, 30, {20, 0, 0, 0, 0}, {5, 0, 0, 0, 0},
                     {0, 0, 0, 0, 0}, 5, {{20, 0, 0, 0, 0}}}),
    [](const ::testing::TestParamInfo<TSummaryCase>& i) { return std::string(i.param.Name); });

TEST(StimSummary, RefusesBlocksUnderTenSecondsAndChangesNothing) {
    // Every block length under ten seconds is refused, down to the least int32, where negating or
    // dividing could overflow.
    for (std::int32_t blockSeconds : {9, 5, 0, -10, std::numeric_limits<std::int32_t>::min()}) {
        TStimSum sum;
        sum.States = Repeat({1, 2}, 20);
        sum.StimSeconds = Repeat({1}, 20);
        // A first sound summary fixes the state to compare against: 20 epochs, each stimulated 1
        // s, give a TotalStim of 20.
        ASSERT_TRUE(sum.Summarize(0, 2, 20, 100));
        const auto blocks = sum.Blocks;
        const TStimBlock total = sum.Total;
        // The refused call asks for 3 blocks, so a partial update would show in BlockCount or in
        // the size of Blocks.
        EXPECT_FALSE(sum.Summarize(0, 3, 20, blockSeconds)) << blockSeconds;
        EXPECT_EQ(sum.BlockCount, 2);
        EXPECT_EQ(sum.BlockSeconds, 100);
        EXPECT_EQ(sum.EndSegment, 20);
        EXPECT_EQ(sum.TotalStim, 20);
        EXPECT_EQ(sum.Blocks.size(), blocks.size());
        EXPECT_EQ(sum.Total.Time, total.Time);
        EXPECT_EQ(sum.Total.Stim, total.Stim);
    }
}

TEST(StimSummary, RefusesANegativeBlockCount) {
    TStimSum sum;
    sum.States = Repeat({1}, 4);
    sum.StimSeconds = Repeat({0}, 4);
    // A negative block count is refused, and no blocks are made.
    EXPECT_FALSE(sum.Summarize(0, -1, 4, 10));
    EXPECT_TRUE(sum.Blocks.empty());
}

TEST(StimSummary, ArraysOfDifferentLengthsAreReadOnlyWhereBothHoldEpochs) {
    TStimSum sum;
    sum.States = Repeat({2}, 10);
    sum.StimSeconds = Repeat({1}, 4);
    // Only the first 4 epochs are read: 4 NREM epochs of 10 s give 40 s, and 4 × 1 s gives a
    // TotalStim of 4.
    ASSERT_TRUE(sum.Summarize(0, 1, 10, 100));
    EXPECT_FLOAT_EQ(sum.Total.Time[2], 40);
    EXPECT_EQ(sum.TotalStim, 4);
}

}  // namespace

namespace {

// A file that cannot be an event log is refused by name with the reason,
// leaving the log in memory as it was: what a header and its events allow.
TEST(EventLogRefusal, AFileThatCannotBeALogIsRefusedByName) {
    // Each case spoils a valid four-event image with Spoil; an empty Reason means the spoiled file
    // must still load.
    struct TCase {
        const char* Name;
        void (*Spoil)(TBytes&);
        const char* Reason;  // empty: loads
    };
    // Stimulation types 0, 1, 2 and 5 load, and so does the image's own 3, while 4 and 6 are
    // refused. In the messages, event n starts at byte 512 + 16(n − 1). Byte 8 of an event must be
    // 0 or 1, and bytes 9 to 15 must be zero. A negative second is accepted.
    const TCase cases[] = {
        {"a log", [](TBytes&) {}, ""},
        {"another record kind", [](TBytes& b) { PutI32(b, 0, 1074580685); },
         "its first field (the record kind) is 1074580685, an event log's is 2"},
        {"a stimulation type no protocol sets", [](TBytes& b) { PutI32(b, 56, 4); }, "its stimulation type is 4"},
        {"no stimulation type", [](TBytes& b) { PutI32(b, 56, 0); }, ""},
        {"the wake stimulation type", [](TBytes& b) { PutI32(b, 56, 1); }, ""},
        {"the NREM stimulation type", [](TBytes& b) { PutI32(b, 56, 2); }, ""},
        {"the sleep stimulation type", [](TBytes& b) { PutI32(b, 56, 5); }, ""},
        {"a stimulation type past the sleep one", [](TBytes& b) { PutI32(b, 56, 6); }, "its stimulation type is 6"},
        {"an output mode of 0", [](TBytes& b) { PutI32(b, 60, 0); }, ""},
        {"an event that is no switch", [](TBytes& b) { b[512 + 16 * 2 + 8] = 2; },
         "event 3 (at byte 544) switches the output to 2"},
        {"an event before the recording (bounded by the readers)", [](TBytes& b) { PutI32(b, 512 + 16, -5); }, ""},
        {"an event with reserved bytes", [](TBytes& b) { b[512 + 15] = 1; }, "event 1 (at byte 512) has bytes"},
        {"an event with its first reserved byte set", [](TBytes& b) { b[512 + 16 + 9] = 1; },
         "event 2 (at byte 528) has bytes"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        const std::string path = dir.Path("Rat.EVE");
        TBytes bytes = EventLogBytes(512, 4);
        c.Spoil(bytes);
        WriteAll(path, bytes);
        // A log loaded before: the refusal must close it (FileOpen back to 0)
        // and leave its header and events as they were.
        const std::string before = dir.Path("Before.EVE");
        WriteAll(before, EventLogBytes(512, 3));
        TStimulationData d;
        // A three-event log is loaded first, so the refusal can be seen to close it and keep its
        // header and events.
        ASSERT_TRUE(d.ReadEventFile(before));
        ASSERT_EQ(d.FileOpen, 1);
        const auto header = EncodeRecord(d.Header);
        const auto events = d.Events;
        const TResult r = d.ReadEventFile(path);
        if (std::string(c.Reason).empty()) {
            // The result converts to true when the read succeeded; an accepted file replaces the
            // log and its four events are counted.
            ASSERT_TRUE(r) << r.Message;
            EXPECT_EQ(d.FileOpen, 1);
            EXPECT_EQ(d.Header.EventCount, 4);
            EXPECT_EQ(d.Header.StimulationType, GetI32(bytes, 56));
            continue;
        }
        ASSERT_FALSE(r);
        // The message must begin with this prefix, naming the path and then the reason given in
        // the case.
        EXPECT_EQ(r.Message.rfind("Damaged event file " + path + ": it cannot be an event log: " + c.Reason, 0), 0u)
            << r.Message;
        EXPECT_EQ(d.FileOpen, 0);
        EXPECT_EQ(EncodeRecord(d.Header), header);
        ASSERT_EQ(d.Events.size(), events.size());
        for (std::size_t i = 0; i < events.size(); ++i) EXPECT_EQ(EncodeRecord(d.Events[i]), EncodeRecord(events[i]));
        // The same through the loader that answers yes or no.
        ASSERT_TRUE(d.LoadEventFile(before));
        EXPECT_FALSE(d.LoadEventFile(path));
        EXPECT_EQ(d.FileOpen, 0);
    }
    // A spectral file's bytes under the name: refused.
    TTempDir dir;
    // Its first field is 520 rather than an event log's 2, so the record-kind check refuses it.
    TBytes pdd(520 + 3 * 404, 0);
    PutI32(pdd, 0, 520);
    for (std::size_t i = 520; i < pdd.size(); i += 4) PutI32(pdd, i, 0x3f800000);  // 1.0f powers
    WriteAll(dir.Path("Rat.EVE"), pdd);
    TStimulationData d;
    EXPECT_FALSE(d.ReadEventFile(dir.Path("Rat.EVE")));
    // A named pipe is refused with its reason, without waiting for a writer.
    ASSERT_EQ(::mkfifo(dir.Path("Pipe.EVE").c_str(), 0644), 0);
    // The message must match exactly, telling the user why the named pipe is refused.
    const TResult pipe = d.ReadEventFile(dir.Path("Pipe.EVE"));
    EXPECT_EQ(pipe.Message, "Cannot open event file " + dir.Path("Pipe.EVE") + ": Is a named pipe, not a regular file");
}

}  // namespace

namespace {

// The log of every protocol, set up by the protocol command and written by
// a run on the simulated board, reads back: a stimulation protocol's log
// gives its state (1 wake, 2 NREM sleep, 3 REM sleep, 5 sleep) and holds
// switches of the output only; the other protocols write no log.
TEST(EventLog, EveryProtocolsLogReadsBack) {
    struct TCase {
        const char* Type;
        // The stimulation type the log must hold for this protocol, or 0 when the run must write
        // no log at all.
        std::int32_t Stimulated;  // 0: no log
    };
    const TCase cases[] = {{"none", 0},      {"tsd", 0},        {"rsd", 0},       {"fragmentation", 0},
                           {"wake-stim", 1}, {"nrems-stim", 2}, {"rems-stim", 3}, {"sleep-stim", 5}};
    // The paths are shell-quoted because the command line is run through std::system.
    const std::string cli = korvalin::test::ShellQuote(KORVALIN_CLI);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Type);
        TTempDir dir;
        const std::string cfg = korvalin::test::ShellQuote(dir.Path("p.cfg"));
        // The three commands are chained with &&, so any failure makes std::system return nonzero.
        // The run lasts 10800 s (three hours) with a fixed seed, and its output is discarded.
        const std::string run = cli + " new-config --subjects 1 " + cfg + " && " + cli + " protocol " + cfg +
                                " --type " + c.Type + " --latency 0:0:0 && " + cli + " record " + cfg +
                                " --seconds 10800 --seed 5 --out " + korvalin::test::ShellQuote(dir.Path("")) +
                                " >/dev/null 2>&1";
        ASSERT_EQ(std::system(run.c_str()), 0);
        const std::string log = dir.Path("Subject1.EVE");
        if (c.Stimulated == 0) {
            // For the four protocols that stimulate nothing, no event file may exist after the
            // run.
            EXPECT_FALSE(std::filesystem::exists(log));
            continue;
        }
        TStimulationData d;
        const TResult r = d.ReadEventFile(log);
        ASSERT_TRUE(r) << r.Message;
        EXPECT_EQ(d.Header.StimulationType, c.Stimulated);
        EXPECT_EQ(d.Header.StimulationType2, c.Stimulated);
        EXPECT_GT(d.Header.EventCount, 0) << "three hours hold no stimulated state";
        for (std::int32_t i = 0; i < d.Header.EventCount; ++i) {
            // The events alternate between switching on (even indices) and switching off (odd
            // indices), and none falls after the last second of the run.
            EXPECT_EQ(d.Events[static_cast<std::size_t>(i)].State, i % 2 == 0 ? 1 : 0) << "event " << i;
            EXPECT_LE(d.Events[static_cast<std::size_t>(i)].Second, 10800) << "event " << i;
        }
    }
}

}  // namespace
