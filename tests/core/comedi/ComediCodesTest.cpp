// The seam's mapping between comedilib's numbers and ours, checked against
// the values comedi.h gives (SDF_ flags, TRIG_ sources, CR_PACK with
// AREF_GROUND = 0 in bits 24-25, the range in bits 16-23), the names of
// /dev that are Comedi device nodes, and a converter's polynomial.
#include <gtest/gtest.h>

#include "comedi/ComediCodes.h"

using namespace korvalin;

TEST(ComediCodes, EachSubdeviceFlagOfTheLibraryBecomesOurs) {
    struct TCase {
        std::uint32_t Comedi;
        std::uint32_t Ours;
    } const cases[] = {
        {0x10000000u, kComediLongSamples},  // SDF_LSAMPL: 32-bit samples
        {0x00001000u, kComediCanScan},      // SDF_CMD
        {0x00008000u, kComediCanScan},      // SDF_CMD_READ
        {0x00100000u, kComediGround},       // SDF_GROUND
        {0x08000000u, kComediRunning},      // SDF_RUNNING
        {0x00000001u, kComediBusy},         // SDF_BUSY
        {0x00002000u, kComediSoftCalibrated},  // SDF_SOFT_CALIBRATED
        {0x00400000u, kComediDiff},         // SDF_DIFF
        {0x00200000u, kComediCommon},       // SDF_COMMON
        {0x00040000u, kComediInternal},     // SDF_INTERNAL: no connector pin
        {0x00800000u, 0},                   // SDF_OTHER: nothing of ours
        {0x00004000u, 0},                   // SDF_CMD_WRITE: output commands only
        {0x10108000u, kComediLongSamples | kComediGround | kComediCanScan},
    };
    for (const auto& c : cases) EXPECT_EQ(SubdeviceFlagsOf(c.Comedi), c.Ours) << std::hex << c.Comedi;
}

TEST(ComediCodes, AChannelListElementIsReadAgainstGround) {
    struct TCase {
        TComediChannel Channel;
        std::uint32_t Packed;
    } const cases[] = {
        {{0, 0}, 0x00000000u}, {{3, 2}, 0x00020003u}, {{15, 1}, 0x0001000Fu}, {{63, 255}, 0x00FF003Fu},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PackChannel(c.Channel), c.Packed) << c.Channel.Channel << " " << c.Channel.Range;
        EXPECT_EQ(PackChannel(c.Channel) >> 24 & 3u, 0u) << "reference bits: ground";
    }
}

TEST(ComediCodes, AChannelListElementCarriesItsReference) {
    // comedi.h: AREF_GROUND 0, AREF_COMMON 1, AREF_DIFF 2, in bits 24-25.
    struct TCase {
        TComediChannel Channel;
        std::uint32_t Packed;
    } const cases[] = {
        {{3, 2, TComediReference::Ground}, 0x00020003u},
        {{3, 2, TComediReference::Common}, 0x01020003u},
        {{3, 2, TComediReference::Differential}, 0x02020003u},
        {{63, 255, TComediReference::Differential}, 0x02FF003Fu},
    };
    for (const auto& c : cases) EXPECT_EQ(PackChannel(c.Channel), c.Packed) << std::hex << c.Packed;
}

TEST(ComediCodes, TriggerSourcesMapBothWays) {
    struct TCase {
        TComediSource Source;
        std::uint32_t Bits;
    } const cases[] = {
        {TComediSource::None, 0x01}, {TComediSource::Now, 0x02},      {TComediSource::Follow, 0x04},
        {TComediSource::Timer, 0x10}, {TComediSource::Count, 0x20},   {TComediSource::External, 0x40},
        {TComediSource::Internal, 0x80}, {TComediSource::Other, 0x100},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SourceBits(c.Source), c.Bits);
        EXPECT_EQ(SourceOf(c.Bits), c.Source) << c.Bits;
    }
    EXPECT_EQ(SourceOf(0x08), TComediSource::Other) << "TRIG_TIME";
}

TEST(ComediCodes, OnlyComediAndANumberNameADeviceNode) {
    const std::vector<std::string> names = {".",         "..",        "comedi10", "comedi0",   "comedi",
                                            "comedi_x",  "comedi1a",  "ttyS0",    "comedi999", "comedi1000",
                                            "comedi-1",  "xcomedi2",  "comedi1",  "Comedi3",   "comedi0_subd2"};
    EXPECT_EQ(ComediDeviceNames(names),
              (std::vector<std::string>{"/dev/comedi0", "/dev/comedi1", "/dev/comedi10", "/dev/comedi999"}));
    EXPECT_TRUE(ComediDeviceNames({}).empty());
}

TEST(ComediCodes, AConverterIsItsPolynomialAroundItsOrigin) {
    // Hand-worked: 0.5 + 2 (12 - 10) + 0.25 (12 - 10)^2 = 5.5; the cubic
    // term adds -1 x 2^3; order 0 is the constant; order 1 a line.
    TComediPolynomial p;
    p.Coefficients = {0.5, 2, 0.25, -1};
    p.Origin = 10;
    p.Order = 2;
    EXPECT_DOUBLE_EQ(PolynomialValue(p, 12), 5.5);
    p.Order = 3;
    EXPECT_DOUBLE_EQ(PolynomialValue(p, 12), -2.5);
    p.Order = 0;
    EXPECT_DOUBLE_EQ(PolynomialValue(p, 12), 0.5);
    p.Order = 1;
    EXPECT_DOUBLE_EQ(PolynomialValue(p, 7), -5.5);
}
