// The board driver on a fake Comedi device: opening, the refusals before a
// scan, the ring it fills (positions, counts, wraps, every resolution and
// sample width), the end of a scan by an overrun or a device error, and the
// digital lines of both boards.
#include <gtest/gtest.h>

#include "CardRig.h"

using namespace korvalin;
using namespace korvalin::test;

namespace {

// Builds a bit mask of input numbers; for example, {0, 17} gives 0x20001. Each input must be 0 to
// 63 for the shift to be defined.
std::uint64_t Inputs(std::initializer_list<int> inputs) {
    std::uint64_t mask = 0;
    for (int i : inputs) mask |= std::uint64_t{1} << i;
    return mask;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The card and the relay card, the scan lists reading the ports too.
struct TRig : TCardRig {
    // Points is the ring's length in 16-bit entries, set by Start. Rate is kept as a member so a
    // test can read it after the start call.
    std::int64_t Points = 0;
    std::int32_t Rate = 0;

    TRig() {
        // Entries 64 and 65 read the digital ports instead of analog inputs, and the ring's
        // entries 64 and 65 then carry those lines. Gain -1 marks them apart from the analog
        // entries' gain 1.
        Channels[64] = kPortA, Types[64] = 2, Gains[64] = -1;
        Channels[65] = kPortB, Types[65] = 1, Gains[65] = -1;
        // Each sample tells its input and scan.
        Card.Wave = [](int input, std::int64_t scan) {
            // Every sample differs by input and scan and stays within 16 bits; for example, input
            // 5 at scan 3 gives 5021.
            return static_cast<std::uint32_t>((scan * 7 + input * 1000) % 65536);
        };
    }
    // An empty relay device with subdevice -1 opens the card with no relay lines.
    TResult Open(std::string relay = "") { return Board.Open({kCard, relay, -1}); }
    // A scan at `rate` into a ring of `seconds`; the result code.
    std::int32_t Start(std::int32_t rate, int seconds, std::uint64_t inputs) {
        // The needs carry only the inputs, with no output or relay lines, so the only refusals
        // possible come from the analog side.
        Board.SetNeeds({inputs, 0, 0});
        // For example, 100 scans per second for 2 seconds gives a ring of 200 scans of
        // kScanEntries entries each.
        Points = static_cast<std::int64_t>(rate) * kScanEntries * seconds;
        Ring = Board.AllocateScanBuffer(Points);
        Rate = rate;
        std::int32_t pre = 0;
        std::int64_t points = Points;
        return Board.StartBackgroundScan(0, Channels, Types, Gains, kScanEntries, Rate, pre, points, Ring, 11);
    }
    struct TStatus {
        std::int32_t Code;
        std::int16_t Status;
        std::int64_t Count, Index;
    };
    // The board fills the status, the point count and the last index through the references, and
    // returns a code.
    TStatus Poll() {
        TStatus s{};
        s.Code = Board.ScanStatus(0, s.Status, s.Count, s.Index);
        return s;
    }
    // The ring holds scan `scan` of the inputs read (and 0 V elsewhere).
    ::testing::AssertionResult Holds(std::int64_t scan, std::uint64_t inputs) const {
        // The slot wraps on the ring's scan count; with a 200-scan ring, scan 250 sits at slot 50.
        const std::uint16_t* slot = Ring + (scan % (Points / kScanEntries)) * kScanEntries;
        for (int e = 0; e < 64; ++e) {
            // Inputs not read must hold kZeroVoltCount. Only the 64 analog entries are checked
            // here, not the port entries.
            const std::uint16_t want = (inputs >> e & 1u) ? static_cast<std::uint16_t>(Card.Played(e, scan)) : kZeroVoltCount;
            if (slot[e] != want)
                return ::testing::AssertionFailure() << "scan " << scan << " entry " << e << ": " << slot[e] << " not " << want;
        }
        return ::testing::AssertionSuccess();
    }
};

}  // namespace

TEST(ComediBoard, AnOpenThatFailsNamesTheDeviceAndTheReason) {
    struct TCase {
        const char* Name;
        // Each case breaks the rig in one way before the open.
        void (*Set)(TRig&);
        std::string Relay;
        int RelaySubdevice;
        std::vector<std::string> Parts;
    } const cases[] = {
        {"no such device", [](TRig& r) { r.System.Devices.erase(kCard); }, "", -1,
         {"Cannot open the board /dev/comedi0: No such file or directory."}},
        {"no permission", [](TRig& r) { r.System.OpenErrors[kCard] = EACCES; }, "", -1,
         {"Cannot open the board /dev/comedi0: Permission denied.", "The user needs read and write access to it"}},
        {"not a Comedi device", [](TRig& r) { r.System.OpenErrors[kCard] = ENOTTY; }, "", -1,
         {"/dev/comedi0", "(it is not a Comedi device)"}},
        {"no analog input", [](TRig& r) { r.Card.Subdevices.erase(r.Card.Subdevices.begin()); }, "", -1,
         {"/dev/comedi0 (fake-6221): it has no analog inputs."}},
        {"inputs without commands", [](TRig& r) { r.Card.Subdevices[0].Flags = kComediGround; }, "", -1,
         {"/dev/comedi0 (fake-6221): its analog inputs cannot scan continuously (no command support)."}},
        {"relay board missing", [](TRig& r) { r.System.Devices.erase(kRelays); }, kRelays, -1,
         {"Cannot open the relay board /dev/comedi1: No such file or directory."}},
        {"relay subdevice without outputs", [](TRig&) {}, kCard, 1,
         {"/dev/comedi0 (fake-6221): subdevice 1 has no digital outputs for the relays."}},
        {"no second digital subdevice", [](TRig&) {}, kCard, -1,
         {"/dev/comedi0 (fake-6221): it has no digital lines for the relays."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRig rig;
        c.Set(rig);
        const TResult r = rig.Board.Open({kCard, c.Relay, c.RelaySubdevice});
        EXPECT_FALSE(r.Ok);
        for (const auto& part : c.Parts) EXPECT_TRUE(Has(r.Message, part)) << r.Message;
        std::string name;
        // A failed open leaves the board unopened, so even board 0's name is refused.
        EXPECT_EQ(rig.Board.BoardName(0, name), TComediBoard::kNotOpen);
    }
}

TEST(ComediBoard, TheBoardNamesAreTheOnesTheDriversReport) {
    TRig rig;
    // Opening with the relay card makes board 1 the relay card.
    ASSERT_TRUE(rig.Open(kRelays).Ok);
    std::string name;
    EXPECT_EQ(rig.Board.BoardName(0, name), kBoardNoError);
    EXPECT_EQ(name, "fake-6221");
    EXPECT_EQ(rig.Board.BoardName(1, name), kBoardNoError);
    EXPECT_EQ(name, "fake-relays");
    // Who joins the device path and the card's driver name, and every error text below starts with
    // it.
    EXPECT_EQ(rig.Board.Who(), "/dev/comedi0 (fake-6221)");
}

TEST(ComediBoard, WhatTheBoardCannotGiveIsRefusedBeforeAnythingRuns) {
    struct TCase {
        const char* Name;
        void (*Set)(TRig&);
        std::int32_t Rate;
        std::uint64_t Use;
        TBoardNeeds Needs;
        std::string Reason;
    } const cases[] = {
        {"too few inputs", [](TRig&) {}, 1024, Inputs({0, 17}), {}, "it has 16 analog inputs; the set-up reads input 17."},
        {"a range it lacks", [](TRig& r) { r.Card.Subdevices[0].Ranges = {{-1, 1}}; }, 1024, Inputs({0}), {},
         "it has no input range covering ±10 V on input 0."},
        {"too fast", [](TRig& r) { r.Card.FastestConvertNs = 10000; }, 20000, Inputs({0, 1, 2, 3, 4, 5, 6, 7}), {},
         "it cannot scan 8 inputs at 20000 scans per second; the nearest rate it gives is 12500.00."},
        {"a timer that cannot hit the rate", [](TRig& r) { r.Card.TimerNs = 1000; }, 1024, Inputs({0}), {},
         "it cannot scan 1 input at 1024 scans per second; the nearest rate it gives is 1023.54."},
        {"no timed command", [](TRig& r) { r.Card.NoTimedCommand = true; }, 1024, Inputs({0}), {},
         "its analog inputs cannot run a timed scan (Input/output error)."},
        {"no continuous scan", [](TRig& r) { r.Card.ForcedTestResult = kComediBadSources; }, 1024, Inputs({0}), {},
         "it cannot scan 1 input continuously on its own timer."},
        {"a channel list it refuses", [](TRig& r) { r.Card.ForcedTestResult = kComediBadChannelList; }, 1024,
         Inputs({0, 1}), {}, "it cannot scan these 2 inputs at their ranges in one list."},
        {"busy", [](TRig& r) { r.Card.CommandErrno = EBUSY; }, 1024, Inputs({0}), {},
         "the scan did not start: Device or resource busy."},
        {"too few output lines", [](TRig& r) { r.Card.Subdevices[2].Channels = 8; }, 1024, Inputs({0}),
         {0, 12, 0}, "it has 8 digital lines; the set-up switches 12 subject outputs."},
        {"no relay lines for the motors", [](TRig&) {}, 1024, Inputs({0}), {0, 0, 16},
         "no digital lines are chosen for the relays; the motors of the protocol need 16."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRig rig;
        c.Set(rig);
        // Each of these opens succeeds; the refusal comes only at the start of the scan.
        ASSERT_TRUE(rig.Open().Ok);
        TBoardNeeds needs = c.Needs;
        needs.Inputs = c.Use;
        // The ring holds two seconds at the case's rate.
        rig.Points = std::int64_t{c.Rate} * kScanEntries * 2;
        rig.Ring = rig.Board.AllocateScanBuffer(rig.Points);
        std::int32_t rate = c.Rate, pre = 0;
        std::int64_t points = rig.Points;
        // The case's needs are used with their Inputs replaced by the case's inputs. In the "too
        // fast" case, 8 inputs at 10000 ns per conversion take 80000 ns per scan, which gives the
        // 12500.00 in the text. In the timer case, 1e9 / 1024 = 976562.5 ns rounds to 977000 ns on
        // 1000-ns ticks, which gives 1023.54.
        rig.Board.SetNeeds(needs);
        EXPECT_EQ(rig.Board.StartBackgroundScan(0, rig.Channels, rig.Types, rig.Gains, kScanEntries, rate, pre, points,
                                                rig.Ring, 11),
                  TComediBoard::kCannotScan);
        EXPECT_EQ(rig.Board.ErrorText(0), "/dev/comedi0 (fake-6221): " + c.Reason);
        EXPECT_FALSE(rig.Board.Scanning());
        // No command reached the card, so a refused start leaves the device untouched.
        EXPECT_EQ(rig.Card.Commands, 0);
        std::int16_t status = 1;
        std::int64_t count = -1, index = 0;
        // After a refusal the status reads as before any scan: stopped, no points, and index -1.
        rig.Board.ScanStatus(0, status, count, index);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(index, -1);
    }
}

TEST(ComediBoard, ARateWithinTheTimersRoundingRunsAndTheTrueRateIsKept) {
    struct TCase {
        const char* Name;
        bool Follow;
        double TrueRate;  // 1e9 / the scan period the timer gives
    } const cases[] = {
        {"scan timer, 50 ns ticks: 976550 ns", false, 1e9 / 976550.0},
        // Four conversions of 244150 ns each (976563 / 4 = 244140, rounded to 50 ns).
        {"convert timer only: 4 x 244150 ns", true, 1e9 / 976600.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRig rig;
        rig.Card.FollowOnly = c.Follow;
        ASSERT_TRUE(rig.Open().Ok);
        // 1e9 / 1024 = 976562.5 ns per scan. On 50-ns ticks this rounds to 976550 ns, and the scan
        // still runs.
        ASSERT_EQ(rig.Start(1024, 2, Inputs({0, 1, 2, 3})), kBoardNoError) << rig.Board.ErrorText(0);
        // The rate seen by the caller stays the requested 1024; the timer's exact rate is only in
        // TrueRate.
        EXPECT_EQ(rig.Rate, 1024);
        EXPECT_NEAR(rig.Board.TrueRate(), c.TrueRate, 1e-9);
        // No stop source, so the command runs until cancelled.
        EXPECT_EQ(rig.Card.Started.Stop, TComediSource::None);
        // The command lists only the four inputs used, not all 64 analog entries.
        EXPECT_EQ(rig.Card.Started.Channels.size(), 4u);
    }
}

TEST(ComediBoard, EveryResolutionAndSampleWidthLandsAsOffsetBinary) {
    // Hand-worked: 12 bits x 16; 16 bits as they are; 18 and 24 bits divided
    // by 4 and 256, rounded half up, full scale clipped to 65535.
    struct TCase {
        int Bits;
        bool Long;
        std::uint32_t Samples[3];
        std::uint16_t Points[3];
    } const cases[] = {
        {12, false, {4095, 2048, 100}, {65520, 32768, 1600}},
        {16, false, {65535, 32768, 100}, {65535, 32768, 100}},
        {16, true, {65535, 32767, 1}, {65535, 32767, 1}},
        {18, true, {262143, 131072, 1002}, {65535, 32768, 251}},
        {24, true, {16777215, 8388608, 1000}, {65535, 32768, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Bits) + (c.Long ? " bits in 32-bit samples" : " bits in 16-bit samples"));
        TRig rig;
        // The card is made again with the case's resolution and sample width.
        MakeMultifunction(rig.Card, 16, c.Bits, c.Long);
        const auto* samples = c.Samples;
        // Inputs 0 to 2 give the case's fixed samples at every scan; for example, an 18-bit 1002
        // divided by 4 is 250.5, which rounds to 251.
        rig.Card.Wave = [samples](int input, std::int64_t) { return samples[input]; };
        ASSERT_TRUE(rig.Open().Ok);
        ASSERT_EQ(rig.Start(100, 2, Inputs({0, 1, 2})), kBoardNoError) << rig.Board.ErrorText(0);
        // 50 ms at 100 scans per second gives 5 scans.
        rig.Clock.Advance(50);
        const auto s = rig.Poll();
        ASSERT_EQ(s.Count, 5 * kScanEntries);
        for (int scan = 0; scan < 5; ++scan)
            for (int e = 0; e < 3; ++e) EXPECT_EQ(rig.Ring[scan * kScanEntries + e], c.Points[e]) << scan << " " << e;
        // Entry 3 is not read, so it holds the zero-volt count and is not converted.
        EXPECT_EQ(rig.Ring[4 * kScanEntries + 3], kZeroVoltCount);
    }
}

TEST(ComediBoard, TheRingFillsScanByScanAndWrapsWithTheCountGoingOn) {
    // Reads cut anywhere: whole reads, mid-sample and mid-scan.
    for (std::size_t chunk : {std::size_t{0}, std::size_t{7}, std::size_t{3}}) {
        SCOPED_TRACE(chunk);
        TRig rig;
        // A chunk of 0, 7 or 3 bytes makes the fake return whole reads or reads cut inside a
        // sample or a scan, and the ring must come out the same each time.
        rig.Card.ReadChunk = chunk;
        // 0xA55A on the card's digital inputs puts 0x5A on port 10 and 0xA5 on port 11.
        rig.Card.Subdevices[2].Inputs = 0xA55A;
        ASSERT_TRUE(rig.Open().Ok);
        const std::uint64_t used = Inputs({0, 1, 5});
        ASSERT_EQ(rig.Start(100, 2, used), kBoardNoError) << rig.Board.ErrorText(0);
        // Before any data arrives the index is -1.
        EXPECT_EQ(rig.Poll().Index, -1);
        // 51 ticks of 100 ms give 510 scans, so the 200-scan ring wraps twice while Count keeps
        // growing.
        for (int tick = 1; tick <= 51; ++tick) {
            rig.Clock.Advance(100);
            const auto s = rig.Poll();
            const std::int64_t scans = tick * 10;  // 100 scans per second
            ASSERT_EQ(s.Code, kBoardNoError);
            ASSERT_EQ(s.Status, kScanRunning);
            ASSERT_EQ(s.Count, scans * kScanEntries) << tick;
            // Index is the last entry written. At tick 21, 210 scans make the index 10 ×
            // kScanEntries − 1 after one wrap.
            ASSERT_EQ(s.Index, (scans * kScanEntries - 1) % rig.Points) << tick;
            // The last 200 scans are the whole ring, so every slot is checked at each tick.
            for (std::int64_t scan = std::max<std::int64_t>(0, scans - 200); scan < scans; ++scan)
                ASSERT_TRUE(rig.Holds(scan, used));
            // The port entries carry the lines: port 10 the low byte, port 11 the next.
            const std::uint16_t* last = rig.Ring + ((scans - 1) % 200) * kScanEntries;
            ASSERT_EQ(last[64], 0x5A);
            ASSERT_EQ(last[65], 0xA5);
        }
    }
}

TEST(ComediBoard, AStatusCallNeverOverwritesTheSecondBeingRead) {
    // Five seconds without a call on a two-second ring: the rest waits in
    // the device's buffer, and every second reaches the reader whole.
    TRig rig;
    ASSERT_TRUE(rig.Open().Ok);
    const std::uint64_t used = Inputs({0, 2});
    // A two-second ring holds 200 scans.
    ASSERT_EQ(rig.Start(100, 2, used), kBoardNoError);
    const std::int64_t perSecond = 100 * kScanEntries;
    // One poll at 0.1 s, then 4.9 s with none. The 490 scans that come in that gap outnumber the
    // ring, so the board must leave the rest in the device buffer.
    rig.Clock.Advance(100);
    // The reader handles second `next` only once Count has passed into a later second.
    std::int64_t next = 0;  // the reader's next second; it reads every second behind the newest
    auto read = [&](const TRig::TStatus& s) {
        while (s.Count > 0 && (s.Count - 1) / perSecond > next) {
            // A second is intact only while the points written since its start fit in the ring.
            ASSERT_LE(s.Count - next * perSecond, rig.Points) << "second " << next << " was overwritten";
            for (std::int64_t scan = next * 100; scan < next * 100 + 100; ++scan) ASSERT_TRUE(rig.Holds(scan, used));
            ++next;
        }
    };
    read(rig.Poll());
    rig.Clock.Advance(4900);
    // Polls at 5.0 to 5.9 s. By the last one, seconds 0 to 4 are complete and read, so next ends
    // at 5.
    for (int tick = 0; tick < 10; ++tick) {
        read(rig.Poll());
        rig.Clock.Advance(100);
    }
    EXPECT_EQ(next, 5);
    EXPECT_EQ(rig.Poll().Status, kScanRunning);
}

TEST(ComediBoard, AnOverrunOrADeviceErrorEndsTheScanKeepingEveryWholeScanBeforeIt) {
    struct TCase {
        const char* Name;
        void (*Set)(TFakeComediDevice&);
        std::int64_t Scans;  // whole scans delivered
        std::int32_t Code;
        std::string Reason;
    } const cases[] = {
        // 604 bytes hold 100 scans of 3 inputs and 2 samples: after 50 are
        // read, 150 scans and 2 samples fit.
        {"overrun", [](TFakeComediDevice& d) { d.BufferBytes = d.MostBufferBytes = 604; }, 150, TComediBoard::kOverrun,
         "its buffer overran: the scan came faster than it was read (Broken pipe)."},
        // The kernel tells an error of the card as a broken pipe, as it tells an overrun.
        {"device error", [](TFakeComediDevice& d) { d.FailAtScan = 120; }, 120, TComediBoard::kDeviceError,
         "its scan stopped on an error of the card (Broken pipe)."},
        {"reads that fail", [](TFakeComediDevice& d) { d.ReadErrno = EIO; }, 50, TComediBoard::kDeviceError,
         "the scan failed: Input/output error."},
        {"ended by itself", [](TFakeComediDevice& d) { d.EndAtScan = 120; }, 120, TComediBoard::kDeviceError,
         "the scan ended by itself."},
        {"unreadable buffer", [](TFakeComediDevice& d) { d.ContentsFail = true; }, 50, TComediBoard::kDeviceError,
         "its buffer cannot be read: Input/output error."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRig rig;
        ASSERT_TRUE(rig.Open().Ok);
        const std::uint64_t used = Inputs({0, 1, 2});
        ASSERT_EQ(rig.Start(100, 2, used), kBoardNoError);
        // 500 ms gives 50 scans, read before the fault is set.
        rig.Clock.Advance(500);
        ASSERT_EQ(rig.Poll().Count, 50 * kScanEntries);
        c.Set(rig.Card);
        rig.Clock.Advance(1500);
        // A second poll must report the same end, count and text.
        for (int k = 0; k < 2; ++k) {  // told again at every later call
            const auto s = rig.Poll();
            EXPECT_EQ(s.Code, c.Code);
            // Status 0 means the scan has stopped.
            EXPECT_EQ(s.Status, 0);
            // Count stops at the last whole scan before the fault. For example, a failure at scan
            // 120 keeps 120 scans and drops any partial one.
            EXPECT_EQ(s.Count, c.Scans * kScanEntries);
            EXPECT_EQ(rig.Board.ErrorText(0), "/dev/comedi0 (fake-6221): " + c.Reason);
        }
        for (std::int64_t scan = 0; scan < c.Scans; ++scan) ASSERT_TRUE(rig.Holds(scan, used));
        EXPECT_FALSE(rig.Board.Scanning());
        // The board cancels the command on the card when a scan ends this way.
        EXPECT_GE(rig.Card.Cancels, 1);
    }
}

TEST(ComediBoard, StopCancelsTheCommandAndReleaseFreesTheRing) {
    TRig rig;
    ASSERT_TRUE(rig.Open().Ok);
    ASSERT_EQ(rig.Start(100, 2, Inputs({0})), kBoardNoError);
    EXPECT_TRUE(rig.Card.Running());
    // Stopping cancels the command on the card but keeps the ring allocated.
    EXPECT_EQ(rig.Board.StopBackground(0), kBoardNoError);
    EXPECT_FALSE(rig.Card.Running());
    EXPECT_EQ(rig.Card.Cancels, 1);
    EXPECT_EQ(rig.Poll().Status, 0);
    EXPECT_EQ(rig.Board.ReleaseScanBuffer(rig.Ring), kBoardNoError);
    // A ring already released is refused with kBadBuffer.
    EXPECT_EQ(rig.Board.ReleaseScanBuffer(rig.Ring), TComediBoard::kBadBuffer);
    // A ring freed while scanning is never written again.
    ASSERT_EQ(rig.Start(100, 2, Inputs({0})), kBoardNoError);
    // Releasing the ring mid-scan stops the scan and cancels the command, which makes two cancels
    // in all.
    EXPECT_EQ(rig.Board.ReleaseScanBuffer(rig.Ring), kBoardNoError);
    EXPECT_FALSE(rig.Board.Scanning());
    EXPECT_EQ(rig.Card.Cancels, 2);
    // A second start while scanning is refused.
    ASSERT_EQ(rig.Start(100, 2, Inputs({0})), kBoardNoError);
    // Start allocates a new ring, but the scan already running makes the board refuse with kBusy.
    EXPECT_EQ(rig.Start(100, 2, Inputs({0})), TComediBoard::kBusy);
}

TEST(ComediBoard, BitsAndPortsSwitchTheLinesOfEachBoard) {
    // Board 0: the card's 24-line subdevice 2; board 1: the relay card's 16 lines.
    struct TCase {
        const char* Name;
        std::int32_t (*Call)(TComediBoard&);
        std::int32_t Code;
        // Each expected write is {subdevice, line, value}.
        std::vector<TLineWrite> Card, Relays;
    } const cases[] = {
        {"bit of port 10", [](TComediBoard& b) { return b.SetBit(0, 10, 3, 1); }, kBoardNoError, {{2, 3, 1}}, {}},
        {"bit 11 counted from port 10", [](TComediBoard& b) { return b.SetBit(0, 10, 11, 5); }, kBoardNoError,
         {{2, 11, 1}}, {}},
        {"bit 2 of port 11", [](TComediBoard& b) { return b.SetBit(0, 11, 2, 1); }, kBoardNoError, {{2, 10, 1}}, {}},
        {"port 11 all on", [](TComediBoard& b) { return b.WritePort(0, 11, 255); }, kBoardNoError,
         {{2, 8, 1}, {2, 9, 1}, {2, 10, 1}, {2, 11, 1}, {2, 12, 1}, {2, 13, 1}, {2, 14, 1}, {2, 15, 1}}, {}},
        {"port 10 all off", [](TComediBoard& b) { return b.WritePort(0, 10, 0); }, kBoardNoError,
         {{2, 0, 0}, {2, 1, 0}, {2, 2, 0}, {2, 3, 0}, {2, 4, 0}, {2, 5, 0}, {2, 6, 0}, {2, 7, 0}}, {}},
        {"motor 3 one way on the relay board", [](TComediBoard& b) { return b.SetBit(1, 10, 6, 1) | b.SetBit(1, 10, 7, 0); },
         kBoardNoError, {}, {{0, 6, 1}, {0, 7, 0}}},
        {"relay 12 is bit 11", [](TComediBoard& b) { return b.SetBit(1, 10, 11, 1); }, kBoardNoError, {}, {{0, 11, 1}}},
        {"relay port 11", [](TComediBoard& b) { return b.WritePort(1, 11, 0); }, kBoardNoError, {},
         {{0, 8, 0}, {0, 9, 0}, {0, 10, 0}, {0, 11, 0}, {0, 12, 0}, {0, 13, 0}, {0, 14, 0}, {0, 15, 0}}},
        {"a line past the lines", [](TComediBoard& b) { return b.SetBit(0, 11, 16, 1); }, TComediBoard::kNoLines, {}, {}},
        {"no such port", [](TComediBoard& b) { return b.SetBit(0, 12, 0, 1); }, TComediBoard::kBadPort, {}, {}},
        {"no such board", [](TComediBoard& b) { return b.WritePort(2, 10, 255); }, TComediBoard::kNoLines, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRig rig;
        ASSERT_TRUE(rig.Open(kRelays).Ok);
        // Opening the relay board writes its lines off, so those writes are cleared before each
        // case.
        rig.RelayCard.Writes.clear();  // the relay lines set off when taken
        EXPECT_EQ(c.Call(rig.Board), c.Code);
        EXPECT_EQ(rig.Card.Writes, c.Card);
        EXPECT_EQ(rig.RelayCard.Writes, c.Relays);
    }
}

TEST(ComediBoard, PortDirectionsConfigureTheirEightLines) {
    TRig rig;
    rig.Card.Subdevices[2].Channels = 12;  // port 11 has four lines
    ASSERT_TRUE(rig.Open().Ok);
    EXPECT_EQ(rig.Board.ConfigurePort(0, 10, kPortOutput), kBoardNoError);
    EXPECT_EQ(rig.Board.ConfigurePort(0, 11, kPortOutput), kBoardNoError);
    // Output 1 marks a line configured as an output, and 0 one set back to input.
    for (int line = 0; line < 12; ++line) EXPECT_EQ(rig.Card.Subdevices[2].Output[static_cast<std::size_t>(line)], 1) << line;
    EXPECT_EQ(rig.Board.ConfigurePort(0, 10, kPortInput), kBoardNoError);
    for (int line = 0; line < 8; ++line) EXPECT_EQ(rig.Card.Subdevices[2].Output[static_cast<std::size_t>(line)], 0) << line;
    EXPECT_EQ(rig.Board.WritePort(0, 11, 255), kBoardNoError);
    // Writing all eight bits of port 11 touches only the four lines it has.
    EXPECT_EQ(rig.Card.Writes.size(), 4u) << "lines 8 to 11 only";
    // Without relay lines, board 1 has none; a device that refuses says why.
    EXPECT_EQ(rig.Board.ConfigurePort(1, 10, kPortOutput), TComediBoard::kNoLines);
    EXPECT_EQ(rig.Board.ErrorText(1), "/dev/comedi0 (fake-6221): board 1 has no lines for port 10.");
    // When the card refuses a line write, the error text names the subdevice, the line, the value
    // and the errno text.
    rig.Card.LinesFail = true;
    EXPECT_EQ(rig.Board.SetBit(0, 10, 0, 1), TComediBoard::kLineFailed);
    EXPECT_EQ(rig.Board.ErrorText(0), "/dev/comedi0 (fake-6221), subdevice 2: line 0 cannot be set to 1: Input/output error.");
}
