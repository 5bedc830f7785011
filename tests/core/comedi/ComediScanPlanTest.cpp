// The scan lists as a Comedi channel list: the board range chosen for each
// gain code, the inputs read, the port entries, and the conversion of every
// resolution into 16-bit offset binary. Expected points are worked by hand
// from volts = min + sample x (max - min) / (maxdata + 1) and
// point = 32768 + volts x 32768 / nominal.
#include <gtest/gtest.h>

#include "../common/CommaLocale.h"
#include "FakeComediDevice.h"
#include "comedi/ComediScanPlan.h"

using namespace korvalin;
using namespace korvalin::test;

// GainRangeVolts turns each gain code into the half-span it asks for. NearestRange returns the
// index of the narrowest listed range that still covers that span. For gain 14 (2 V) on the card
// list, ±1 V is too narrow and ±5 V covers, so the index is 1; on the odd list, ±2.56 V covers and
// is narrower than ±10.24 V, so it is 2. A range equal to the volts counts as covering: gain 13
// (0.2 V) takes ±0.2 V, index 3.
TEST(ComediScanPlan, EachGainCodeGetsTheNarrowestBoardRangeThatCoversIt) {
    const std::vector<TComediRange> card = {{-10, 10}, {-5, 5}, {-1, 1}, {-0.2, 0.2}};
    // Of these ranges, only ±10.24 V, ±2.56 V and ±0.05 V can ever be chosen; the other kinds are
    // skipped. So gain 6 (0.5 V) lands on ±2.56 V rather than on ±1 V or ±0.5 V. Gain 7 (0.1 V)
    // lands there too, because ±0.05 V does not cover it.
    const std::vector<TComediRange> odd = {{0, 10}, {-10.24, 10.24}, {-2.56, 2.56}, {-1, 1, false},
                                           {-0.05, 0.05}, {-0.5, 0.5, true, true}};
    struct TCase {
        std::int16_t Gain;
        double Volts;
        int OnCard, OnOdd;  // chosen range, -1 for none
    } const cases[] = {
        {1, 10.0, 0, 1},  {0, 5.0, 1, 1},   {14, 2.0, 1, 2}, {4, 1.0, 2, 2},
        {6, 0.5, 2, 2},   {13, 0.2, 3, 2},  {7, 0.1, 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Gain);
        EXPECT_DOUBLE_EQ(GainRangeVolts(c.Gain), c.Volts);
        EXPECT_EQ(NearestRange(card, c.Volts), c.OnCard);
        // Unipolar, milliampere and external-reference ranges are never chosen.
        EXPECT_EQ(NearestRange(odd, c.Volts), c.OnOdd);
    }
    // A code that names no range gives 0.0 volts.
    EXPECT_EQ(GainRangeVolts(2), 0.0);
    EXPECT_EQ(GainRangeVolts(-1), 0.0);
    EXPECT_EQ(NearestRange({{-5, 5}, {-1, 1}}, 10.0), -1) << "nothing covers ±10 V";
}

// Each expected point follows the two formulas above. At 12 bits and ±5 V, sample 4095 is -5 +
// 4095 × 10 / 4096 = 4.99756 V, and 32768 + 4.99756 × 32768 / 5 = 65520. At 18 bits, 131073 gives
// 32768.25 and rounds down, while 131074 gives 32768.5 and rounds up. Results outside 0 to 65535
// are clipped: 262143 gives 65535.75, and sample 10000 on ±10 V for a ±5 V input is -6.95 V, below
// 0.
TEST(ComediScanPlan, SamplesOfEveryResolutionBecomeOffsetBinaryOfTheNominalRange) {
    struct TCase {
        const char* Name;
        std::uint32_t MaxData;
        TComediRange Range;
        double Volts;
        std::uint32_t Sample;
        std::uint16_t Point;
    } const cases[] = {
        {"16-bit, same range", 65535, {-10, 10}, 10, 0, 0},
        {"16-bit, same range", 65535, {-10, 10}, 10, 32768, 32768},
        {"16-bit, same range", 65535, {-10, 10}, 10, 12345, 12345},
        {"16-bit, same range", 65535, {-10, 10}, 10, 65535, 65535},
        {"12-bit: x 16", 4095, {-5, 5}, 5, 2048, 32768},
        {"12-bit: x 16", 4095, {-5, 5}, 5, 4095, 65520},
        {"12-bit: x 16", 4095, {-5, 5}, 5, 1, 16},
        {"18-bit: / 4", 262143, {-10, 10}, 10, 131072, 32768},
        {"18-bit: / 4, 0.25 down", 262143, {-10, 10}, 10, 131073, 32768},
        {"18-bit: / 4, a half up", 262143, {-10, 10}, 10, 131074, 32769},
        {"18-bit: full scale clipped", 262143, {-10, 10}, 10, 262143, 65535},
        {"24-bit: / 256", 16777215, {-1, 1}, 1, 8388608, 32768},
        {"24-bit: 127/256 down", 16777215, {-1, 1}, 1, 8388608 + 127, 32768},
        {"24-bit: 128/256 up", 16777215, {-1, 1}, 1, 8388608 + 128, 32769},
        {"24-bit: 1000/256 = 3.9", 16777215, {-1, 1}, 1, 1000, 4},
        // ±10 V board range for a ±5 V input: 5 V = sample 49152.
        {"wider range", 65535, {-10, 10}, 5, 40960, 49152},  // 2.5 V
        {"wider range", 65535, {-10, 10}, 5, 24576, 16384},  // -2.5 V
        {"wider range", 65535, {-10, 10}, 5, 32768, 32768},
        {"wider range, clipped", 65535, {-10, 10}, 5, 49152, 65535},
        {"wider range, clipped", 65535, {-10, 10}, 5, 10000, 0},
        // ±10.24 V on 12 bits for a ±10 V input: 3000 -> 4.76 V -> 48365.568.
        {"12-bit, ±10.24 V", 4095, {-10.24, 10.24}, 10, 3000, 48366},
        {"12-bit, ±10.24 V", 4095, {-10.24, 10.24}, 10, 2048, 32768},
        {"12-bit, ±10.24 V", 4095, {-10.24, 10.24}, 10, 48, 0},     // -10 V
        {"12-bit, ±10.24 V", 4095, {-10.24, 10.24}, 10, 4095, 65535},
    };
    // MakeSampleMap fixes the board's resolution, its range and the input's nominal volts once.
    // ToOffsetBinary then converts each sample with that map, just as the plan's entry maps are
    // used further down.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + ", sample " + std::to_string(c.Sample));
        EXPECT_EQ(ToOffsetBinary(c.Sample, MakeSampleMap(c.MaxData, c.Range, c.Volts)), c.Point);
    }
}

namespace {

// Scan lists of 64 analog entries, with Types and Gains all zero unless a test sets them. Entry e
// lists input e, so an unset gain is code 0, the ±5 V of the first test.
struct TLists {
    TScanList Channels{}, Types{}, Gains{};
    TLists() {
        for (int e = 0; e < 64; ++e) Channels[static_cast<std::size_t>(e)] = static_cast<std::int16_t>(e);
    }
    // The port entries as the recorder lists them without stimulation.
    TLists& Ports() {
        // The port entries name kPortA and kPortB with gain -1, and a plan that meets them reads
        // the ports (ReadsPorts). Without Ports(), entries 64 and 65 stay input 0 at gain 0.
        Channels[64] = kPortA, Types[64] = 2, Gains[64] = -1;
        Channels[65] = kPortB, Types[65] = 1, Gains[65] = -1;
        return *this;
    }
};

// Sets bit i for each input i in use. Inputs({5, 0, 3}) is 0b101001, so the order given makes no
// difference.
std::uint64_t Inputs(std::initializer_list<int> inputs) {
    std::uint64_t mask = 0;
    for (int i : inputs) mask |= std::uint64_t{1} << i;
    return mask;
}

}  // namespace

// Inputs 5, 0 and 3 are in use, given out of order. The plan reads them in input order, each
// paired with its range index: gain 1 (10 V) takes range 0, gain 14 (2 V) takes range 1, and gain
// 7 (0.1 V) takes range 3.
TEST(ComediScanPlan, TheInputsInUseAreReadOnceEachInInputOrderAndThePortsAtTheirEntries) {
    TManualClock clock;
    TFakeComediDevice card(clock);
    MakeMultifunction(card);
    TLists lists;
    lists.Ports();
    lists.Gains[0] = 1;   // ±10 V
    lists.Gains[3] = 14;  // ±2 V -> ±5 V
    lists.Gains[5] = 7;   // ±0.1 V -> ±0.2 V
    TComediScanPlan plan;
    ASSERT_TRUE(PlanScan(lists.Channels, lists.Types, lists.Gains, kScanEntries, Inputs({5, 0, 3}), card, 0, plan).Ok);
    const std::vector<TComediChannel> expected = {{0, 0}, {3, 1}, {5, 3}};
    EXPECT_EQ(plan.Channels, expected);
    // There is one entry per scan list entry. Element indexes plan.Channels, so input 5 is element
    // 2.
    ASSERT_EQ(plan.Entries.size(), 66u);
    EXPECT_EQ(plan.Entries[0].Element, 0);
    EXPECT_EQ(plan.Entries[3].Element, 1);
    EXPECT_EQ(plan.Entries[5].Element, 2);
    // Listed inputs that are not in use read as kEntryZero and take no channel.
    for (int e : {1, 2, 4, 6, 40, 63}) EXPECT_EQ(plan.Entries[static_cast<std::size_t>(e)].Element, kEntryZero) << e;
    EXPECT_EQ(plan.Entries[64].Element, kEntryPortA);
    EXPECT_EQ(plan.Entries[65].Element, kEntryPortB);
    EXPECT_TRUE(plan.ReadsPorts);
    // Exact holds when the board range equals the nominal one, so samples pass through unchanged.
    EXPECT_TRUE(plan.Entries[0].Map.Exact);
    EXPECT_FALSE(plan.Entries[3].Map.Exact);  // ±5 V read for ±2 V
}

// Entry 0 asks ±10 V of input 0, and entry 64, left at gain 0, asks ±5 V. The single read uses ±10
// V (range 0), and each entry's map rescales from there. Sample 40960 is 2.5 V: it stays 40960 at
// ±10 V and becomes 32768 + 2.5 × 32768 / 5 = 49152 at ±5 V.
TEST(ComediScanPlan, AnInputListedTwiceIsReadOnceAtTheWidestRangeAndEachEntryKeepsItsOwn) {
    // With stimulation the two port entries list input 0 at ±5 V.
    TManualClock clock;
    TFakeComediDevice card(clock);
    MakeMultifunction(card);
    TLists lists;
    lists.Gains[0] = 1;
    TComediScanPlan plan;
    ASSERT_TRUE(PlanScan(lists.Channels, lists.Types, lists.Gains, kScanEntries, Inputs({0}), card, 0, plan).Ok);
    ASSERT_EQ(plan.Channels.size(), 1u);
    EXPECT_EQ(plan.Channels[0], (TComediChannel{0, 0}));
    EXPECT_EQ(plan.Entries[64].Element, 0);
    EXPECT_EQ(ToOffsetBinary(40960, plan.Entries[0].Map), 40960);  // 2.5 V of ±10 V
    EXPECT_EQ(ToOffsetBinary(40960, plan.Entries[64].Map), 49152);  // 2.5 V of ±5 V
    // There are no port entries here, so the ports are not read.
    EXPECT_FALSE(plan.ReadsPorts);
}

// A use mask of 0 reads every listed input below the board's count. With 8 inputs, entries 0 to 7
// become elements 0 to 7, and entries 8 to 63 read zero.
TEST(ComediScanPlan, WithoutTheInputsInUseEveryListedInputTheBoardHasIsRead) {
    TManualClock clock;
    TFakeComediDevice card(clock);
    MakeMultifunction(card, 8);
    TLists lists;
    lists.Ports();
    TComediScanPlan plan;
    ASSERT_TRUE(PlanScan(lists.Channels, lists.Types, lists.Gains, kScanEntries, 0, card, 0, plan).Ok);
    ASSERT_EQ(plan.Channels.size(), 8u);
    for (int e = 0; e < 8; ++e) EXPECT_EQ(plan.Entries[static_cast<std::size_t>(e)].Element, e);
    for (int e = 8; e < 64; ++e) EXPECT_EQ(plan.Entries[static_cast<std::size_t>(e)].Element, kEntryZero);
}

// Each case breaks one thing on input 0 or in the use mask. Only the reason is checked, as a
// substring, because the message wraps it in more text. Gain 1 wants ±10 V and gain 0 wants ±5 V;
// the unipolar 0 to 10 V range is never chosen, so ±5 V is refused.
TEST(ComediScanPlan, WhatTheBoardCannotGiveIsRefusedWithTheReason) {
    struct TCase {
        const char* Name;
        int Inputs;
        std::vector<TComediRange> Ranges;
        std::uint64_t Use;
        std::int16_t Gain0;
        const char* Reason;
    } const cases[] = {
        {"too few inputs", 16, {{-10, 10}}, Inputs({0, 20}), 1, "it has 16 analog inputs; the set-up reads input 20"},
        {"no range wide enough", 16, {{-5, 5}, {-1, 1}}, Inputs({0}), 1, "no input range covering ±10 V on input 0"},
        {"only unipolar", 16, {{0, 10}}, Inputs({0}), 0, "no input range covering ±5 V on input 0"},
        {"a gain code that names no range", 16, {{-10, 10}}, Inputs({0}), 3, "gain code 3, which names no input range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TManualClock clock;
        TFakeComediDevice card(clock);
        MakeMultifunction(card, c.Inputs);
        // Replaces the analog subdevice's ranges after MakeMultifunction has set them.
        card.Subdevices[0].Ranges = c.Ranges;
        TLists lists;
        lists.Gains[0] = c.Gain0;
        TComediScanPlan plan;
        const TResult r = PlanScan(lists.Channels, lists.Types, lists.Gains, kScanEntries, c.Use, card, 0, plan);
        EXPECT_FALSE(r.Ok);
        EXPECT_NE(r.Message.find(c.Reason), std::string::npos) << r.Message;
    }
}

// While comma lives, numbers print with a decimal comma, as the assert confirms. The refusal must
// still print 0.5, not 0,5. Gain 6 asks ±0.5 V, and the only range is ±0.2 V.
TEST(ComediScanPlan, TheVoltsOfARefusalKeepTheirPointUnderADecimalComma) {
    const TCommaLocale comma;
    ASSERT_EQ(TCommaLocale::Printed(0.5), "0,5");
    TManualClock clock;
    TFakeComediDevice card(clock);
    MakeMultifunction(card, 16);
    card.Subdevices[0].Ranges = {{-0.2, 0.2}};
    TLists lists;
    lists.Gains[1] = 6;  // ±0.5 V
    TComediScanPlan plan;
    const TResult r = PlanScan(lists.Channels, lists.Types, lists.Gains, kScanEntries, Inputs({1}), card, 0, plan);
    ASSERT_FALSE(r.Ok);
    EXPECT_NE(r.Message.find("no input range covering ±0.5 V on input 1"), std::string::npos) << r.Message;
}
