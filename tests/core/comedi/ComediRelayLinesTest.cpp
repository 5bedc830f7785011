// The relay and motor lines a Comedi board takes: never lines the driver
// marks internal to the card (PFI and RTSI on National Instruments cards),
// lines tried when taken and left out with why when they refuse, and a
// write that fails later told with the device, subdevice, line and reason.
#include <gtest/gtest.h>

#include "CardRig.h"
#include "comedi/BoardChoice.h"
#include "comedi/ComediDevices.h"
#include "simulation/SimulatedBoard.h"

using namespace korvalin;
using namespace korvalin::test;

namespace {

const std::string kPfi =
    "/dev/comedi0 (fake-6221): subdevice 7 cannot drive the relays: the driver marks its 10 lines internal to the "
    "card, with no connector pin.";
const std::string kRtsi =
    "/dev/comedi0 (fake-6221): subdevice 10 cannot drive the relays: the driver marks its 8 lines internal to the "
    "card, with no connector pin.";
const std::string kShortPorts =
    "/dev/comedi0 (fake-6221): digital subdevice 2 has 8 lines: port 11 is missing; the outputs of subjects 9 to 16 "
    "have no line.";
const std::string kNoRelays = "/dev/comedi0 (fake-6221): no digital lines can drive the relays and motors: they have no line.";

// The multifunction card of a National Instruments board alone, or beside the relay card.
struct TRig : TCardRig {
    explicit TRig(bool relayCard = false) {
        MakeNiCard(Card);
        if (!relayCard) System.Devices.erase(kRelays);
    }
    std::vector<std::string> Offered() {
        std::vector<std::string> captions;
        for (const auto& o : RelayOffers(FindComediDevices(System), kCard)) captions.push_back(o.Caption);
        return captions;
    }
    TResult OpenDefault() { return Board.Open(DefaultChoice(FindComediDevices(System), kCard)); }
};

}  // namespace

TEST(ComediRelayLines, ACardWhoseOnlyOtherLinesArePfiAndRtsiOffersNoRelayAndSaysWhy) {
    TRig rig;
    // The PFI lines refuse every bit call; the RTSI lines take a 1 and read 0.
    EXPECT_FALSE(rig.Card.WriteLine(7, 0, 1));
    std::uint32_t bits = 1;
    EXPECT_TRUE(rig.Card.Lines(10, 1, bits, 0));
    EXPECT_EQ(bits, 0u);
    rig.Card.Writes.clear();

    EXPECT_TRUE(rig.Offered().empty());
    EXPECT_EQ(NotOfferedRelays(FindComediDevices(rig.System)), (std::vector<std::string>{kPfi, kRtsi}));
    const TComediBoardChoice choice = DefaultChoice(FindComediDevices(rig.System), kCard);
    EXPECT_EQ(choice.RelayDevice, "");
    ASSERT_TRUE(rig.Board.Open(choice).Ok);
    EXPECT_EQ(rig.Board.RelayLines(), TComediLines{});
    EXPECT_EQ(rig.Board.LineNotes(), (std::vector<std::string>{kShortPorts, kPfi, kRtsi, kNoRelays}));
    // Nothing is written to either, and the ports stay on the 8-line DIO.
    EXPECT_TRUE(rig.Card.Writes.empty());
    EXPECT_EQ(rig.Board.SetBit(0, kPortA, 3, 1), kBoardNoError);
    EXPECT_EQ(rig.Card.Writes, (std::vector<TLineWrite>{{2, 3, 1}}));
    // A protocol with motors is refused before its scan.
    rig.Board.SetNeeds({1, 0, 4});
    rig.Ring = rig.Board.AllocateScanBuffer(100 * kScanEntries * 2);
    std::int32_t rate = 100, pre = 0;
    std::int64_t points = 100 * kScanEntries * 2;
    EXPECT_EQ(rig.Board.StartBackgroundScan(0, rig.Channels, rig.Types, rig.Gains, kScanEntries, rate, pre, points,
                                            rig.Ring, 11),
              TComediBoard::kCannotScan);
    EXPECT_EQ(rig.Board.ErrorText(0), "/dev/comedi0 (fake-6221): no digital lines are chosen for the relays; the motors "
                                      "of the protocol need 4.");
    // Chosen by name, each is refused with why.
    for (const auto& [sub, why] : {std::pair{7, kPfi}, std::pair{10, kRtsi}}) {
        const TResult r = rig.Board.Open({kCard, kCard, sub});
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Message, why);
    }
}

TEST(ComediRelayLines, LinesThatRefuseToBeDrivenAreLeftOutWhenTakenAndTheDefaultMovesOn) {
    const std::string pfiRefuses =
        "/dev/comedi0 (fake-6221): subdevice 7 cannot drive the relays: line 0 cannot be set: Invalid argument.";
    const std::string relaysRefuse = "/dev/comedi1 (fake-relays): subdevice 0 cannot drive the relays: line 0 cannot be "
                                     "made an output: Invalid argument.";
    struct TCase {
        const char* Name;
        bool RelayCard;
        void (*Set)(TRig&);
        TComediLines Taken;
        std::vector<TComediLines> Refused;
        std::vector<std::string> Notes;
    };
    // A driver that does not mark its PFI lines internal: they are offered, and refuse when tried.
    const auto unmarked = [](TRig& r) { r.Card.Subdevices[7].Flags = 0; };
    const TCase cases[] = {
        {"the PFI lines alone", false, unmarked, {}, {{kCard, 7}}, {kShortPorts, pfiRefuses, kRtsi, kNoRelays}},
        {"the PFI lines, then a DIO of the card",
         false,
         [](TRig& r) {
             r.Card.Subdevices[7].Flags = 0;
             TFakeSubdevice dio;
             dio.Type = TComediSubdeviceType::DigitalIO;
             dio.Channels = 16;
             r.Card.Subdevices.push_back(dio);
         },
         {kCard, 11},
         {{kCard, 7}},
         {kShortPorts, pfiRefuses}},
        {"a relay card of DIO lines that stay inputs, then the PFI lines",
         true,
         [](TRig& r) {
             r.Card.Subdevices[7].Flags = 0;
             r.RelayCard.Subdevices[0].Type = TComediSubdeviceType::DigitalIO;
             r.RelayCard.Subdevices[0].ConfigErrno = EINVAL;
         },
         {},
         {{kRelays, 0}, {kCard, 7}},
         {kShortPorts, relaysRefuse, pfiRefuses, kRtsi, kNoRelays}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRig rig(c.RelayCard);
        c.Set(rig);
        ASSERT_TRUE(rig.OpenDefault().Ok);
        EXPECT_EQ(rig.Board.RelayLines(), c.Taken);
        EXPECT_EQ(rig.Board.RefusedRelays(), c.Refused);
        EXPECT_EQ(rig.Board.LineNotes(), c.Notes);
    }
    // The user's own choice of lines that refuse is refused, the board left closed.
    TRig rig;
    unmarked(rig);
    const TResult r = rig.Board.Open({kCard, kCard, 7});
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Message, pfiRefuses);
    std::string name;
    EXPECT_EQ(rig.Board.BoardName(0, name), TComediBoard::kNotOpen);
}

TEST(ComediRelayLines, AWriteThatFailsReturnsItsErrorNamingTheDeviceSubdeviceLineAndReason) {
    struct TCase {
        const char* Name;
        std::int32_t (*Call)(TBoardDriver&);
        int Board;
        std::string Text;
    } const cases[] = {
        {"a motor line", [](TBoardDriver& b) { return b.SetBit(1, kPortA, 6, 1); }, 1,
         "/dev/comedi1 (fake-relays), subdevice 0: line 6 cannot be set to 1: Input/output error."},
        {"a relay of port 11", [](TBoardDriver& b) { return b.SetBit(1, kPortA, 11, 0); }, 1,
         "/dev/comedi1 (fake-relays), subdevice 0: line 11 cannot be set to 0: Input/output error."},
        {"all relays of port 11", [](TBoardDriver& b) { return b.WritePort(1, kPortB, 0); }, 1,
         "/dev/comedi1 (fake-relays), subdevice 0: lines 8 to 15 (port 11) cannot be written: Input/output error."},
        {"a subject's output", [](TBoardDriver& b) { return b.SetBit(0, kPortA, 3, 1); }, 0,
         "/dev/comedi0 (fake-6221), subdevice 2: line 3 cannot be set to 1: Input/output error."},
        {"port 10", [](TBoardDriver& b) { return b.WritePort(0, kPortA, 255); }, 0,
         "/dev/comedi0 (fake-6221), subdevice 2: lines 0 to 7 (port 10) cannot be written: Input/output error."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Through the Record window's board, as the relay panel and the online control call it.
        TCardRig rig;
        TSimulatedBoard simulated(rig.Clock, 1);
        TBoardChoice choice(simulated);
        ASSERT_TRUE(choice.UseComedi(rig.System, {kCard, kRelays, 0}).Ok);
        ASSERT_EQ(c.Call(choice), kBoardNoError);
        rig.Card.Subdevices[2].BitsErrno = EIO;
        rig.RelayCard.Subdevices[0].BitsErrno = EIO;
        EXPECT_EQ(c.Call(choice), TComediBoard::kLineFailed);
        EXPECT_EQ(choice.ErrorText(c.Board), c.Text);
    }
}

TEST(ComediRelayLines, ARelayCardOfOutputLinesTakesThePanelsPortsAsOutputs) {
    // The library configures the lines of DIO subdevices only: output lines are outputs already.
    TCardRig rig;
    ASSERT_TRUE(rig.Board.Open({kCard, kRelays, 0}).Ok);
    EXPECT_FALSE(rig.RelayCard.ConfigureLine(0, 0, true));
    EXPECT_EQ(rig.Board.ConfigurePort(1, kPortA, kPortOutput), kBoardNoError) << rig.Board.ErrorText(1);
    EXPECT_EQ(rig.Board.ConfigurePort(1, kPortB, kPortOutput), kBoardNoError) << rig.Board.ErrorText(1);
    EXPECT_EQ(rig.Board.ConfigurePort(1, kPortA, kPortInput), TComediBoard::kLineFailed);
    EXPECT_EQ(rig.Board.ErrorText(1),
              "/dev/comedi1 (fake-relays), subdevice 0: port 10 cannot be made inputs: its lines are outputs only.");
}
