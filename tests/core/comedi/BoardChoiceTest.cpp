// The Record window's board choice: the devices found and how the set-up
// names them, the relay lines a board gets by default, switching between
// the simulated board and a device, and what a run needs of the board.
#include <gtest/gtest.h>

#include "FakeComediDevice.h"
#include "acquisition/SubjectSetup.h"
#include "comedi/BoardChoice.h"
#include "comedi/ComediDevices.h"
#include "simulation/SimulatedBoard.h"

using namespace korvalin;
using namespace korvalin::test;

namespace {

// Two fake devices share one manual clock, and a third path fails to open with EACCES. The system
// maps each path to its device, so erasing a map entry later takes that device out of what
// FindComediDevices finds.
struct TMachine {
    TManualClock Clock;
    TFakeComediDevice Card{Clock};
    TFakeComediDevice Relays{Clock};
    TFakeComediSystem System;
    TMachine() {
        MakeMultifunction(Card);
        Relays.Name = "fake-relays";
        // The relay device gets a single 24-line digital I/O subdevice and no analog input, which
        // is why it is listed with CanScan false.
        TFakeSubdevice dio;
        dio.Type = TComediSubdeviceType::DigitalIO;
        dio.Channels = 24;
        Relays.Subdevices = {dio};
        System.Devices["/dev/comedi0"] = &Card;
        System.Devices["/dev/comedi1"] = &Relays;
        System.OpenErrors["/dev/comedi2"] = EACCES;
    }
};

}  // namespace

TEST(BoardChoice, EveryDeviceFoundIsListedWithTheNameItsDriverReports) {
    TMachine m;
    const auto devices = FindComediDevices(m.System);
    // The path that failed to open still counts among the three found; its caption carries the
    // error text where a driver name would be.
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(DeviceCaption(devices[0]), "/dev/comedi0: fake-6221");
    EXPECT_EQ(DeviceCaption(devices[1]), "/dev/comedi1: fake-relays");
    EXPECT_EQ(DeviceCaption(devices[2]), "/dev/comedi2: cannot open (Permission denied)");
    EXPECT_TRUE(devices[0].CanScan);
    EXPECT_FALSE(devices[1].CanScan);
    ASSERT_EQ(devices[1].Digital.size(), 1u);
    EXPECT_EQ(RelayCaption(devices[1], devices[1].Digital[0]), "/dev/comedi1 (fake-relays), subdevice 0: 24 lines");
}

TEST(BoardChoice, TheRelayLinesDefaultToASecondDeviceElseASecondDigitalSubdeviceElseNone) {
    struct TCase {
        const char* Name;
        bool Relays;         // /dev/comedi1 is there
        int CardDigital;     // digital I/O subdevices on the card
        std::string Device;  // chosen relay device
        int Subdevice;
    } const cases[] = {
        {"a relay card", true, 1, "/dev/comedi1", 0},
        {"a relay card and two digital subdevices", true, 2, "/dev/comedi1", 0},
        {"the card's second digital subdevice", false, 2, "/dev/comedi0", 3},
        {"nothing", false, 1, "", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TMachine m;
        if (!c.Relays) m.System.Devices.erase("/dev/comedi1");
        // Copying subdevice 2, the card's digital subdevice, appends a second one at index 3. That
        // is the relay subdevice the third case expects once /dev/comedi1 is gone.
        if (c.CardDigital == 2) m.Card.Subdevices.push_back(m.Card.Subdevices[2]);
        // The main device is always the one passed in and only the relay choice varies; an empty
        // relay device with subdevice -1 means no relay lines.
        const TComediBoardChoice choice = DefaultChoice(FindComediDevices(m.System), "/dev/comedi0");
        EXPECT_EQ(choice.Device, "/dev/comedi0");
        EXPECT_EQ(choice.RelayDevice, c.Device);
        EXPECT_EQ(choice.RelaySubdevice, c.Subdevice);
    }
}

TEST(BoardChoice, TheBoardSwitchesOnlyWhenTheDeviceOpensAndNoScanRuns) {
    TMachine m;
    TSimulatedBoard simulated(m.Clock, 1);
    // The choice starts on the simulated board it is given, and board calls such as BoardName
    // answer from whichever board is current.
    TBoardChoice choice(simulated);
    std::string name;
    EXPECT_TRUE(choice.IsSimulated());
    choice.BoardName(0, name);
    EXPECT_EQ(name, TSimulatedBoard::kBoardName);
    // The relay panel configures its lines once; a new board gets them too.
    EXPECT_EQ(choice.ConfigurePort(1, kPortA, kPortOutput), kBoardNoError);

    // An open that fails leaves the simulated board in use, and the message names the path and the
    // errno text.
    const TResult refused = choice.UseComedi(m.System, {"/dev/comedi2", "", -1});
    EXPECT_FALSE(refused.Ok);
    EXPECT_NE(refused.Message.find("/dev/comedi2: Permission denied"), std::string::npos) << refused.Message;
    EXPECT_TRUE(choice.IsSimulated());

    ASSERT_TRUE(choice.UseComedi(m.System, {"/dev/comedi0", "/dev/comedi1", 0}).Ok);
    EXPECT_FALSE(choice.IsSimulated());
    ASSERT_NE(choice.Comedi(), nullptr);
    choice.BoardName(0, name);
    EXPECT_EQ(name, "fake-6221");
    // Tried when taken (each of the 16 relay lines an output and off), then
    // port 10 as the relay panel configured it, off.
    std::vector<TLineWrite> off;
    for (int line = 0; line < 16; ++line) off.push_back({0, line, 0});
    for (int line = 0; line < 8; ++line) {
        EXPECT_EQ(m.Relays.Subdevices[0].Output[static_cast<std::size_t>(line)], 1) << line;
        off.push_back({0, line, 0});
    }
    EXPECT_EQ(m.Relays.Writes, off) << "the new board's outputs start off";
    EXPECT_EQ(choice.SetBit(1, kPortA, 5, 1), kBoardNoError);
    EXPECT_EQ(m.Relays.Writes.back(), (TLineWrite{0, 5, 1}));

    // While a scan buffer is out the board stays.
    std::uint16_t* ring = choice.AllocateScanBuffer(1024 * 66 * 2);
    ASSERT_NE(ring, nullptr);
    // Busy holds from allocating the scan buffer until it is released, and neither switch is taken
    // in between.
    EXPECT_TRUE(choice.Busy());
    EXPECT_FALSE(choice.UseSimulated());
    EXPECT_FALSE(choice.UseComedi(m.System, {"/dev/comedi0", "", -1}).Ok);
    EXPECT_EQ(choice.ReleaseScanBuffer(ring), kBoardNoError);
    EXPECT_TRUE(choice.UseSimulated());
    EXPECT_TRUE(choice.IsSimulated());
    EXPECT_EQ(choice.Comedi(), nullptr);
    // The port direction set before switching away is still on the simulated board after switching
    // back.
    EXPECT_EQ(simulated.PortDirection(1, kPortA), kPortOutput);
}

TEST(BoardChoice, ARunNeedsItsInputsAnOutputPerStimulatedSubjectAndTwoLinesPerMotor) {
    struct TCase {
        int Subjects;
        bool Stimulation, Motors;
        int OutputLines, RelayLines;
    } const cases[] = {
        {2, false, false, 0, 0}, {2, true, true, 2, 4}, {12, true, true, 12, 16}, {20, true, false, 16, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Subjects);
        TRecordingConfig config;
        config.SetSubjectNumber(c.Subjects);
        const auto subjects = BuildSubjects(config);
        // Expected counts: no lines without stimulation or motors, and an output per stimulated
        // subject. With 20 subjects the expected output count is 16, not 20. Relay lines are 4 for
        // 2 subjects and 16 for 12.
        const TBoardNeeds needs = BoardNeedsOf(subjects, c.Stimulation, c.Motors);
        // Two channels per subject on consecutive inputs from 0.
        const int inputs = std::min(2 * c.Subjects, 64);
        // With 64 inputs the all-ones mask is spelled out, since shifting a 64-bit one left by 64
        // is undefined. The cases here reach at most 40 inputs; for example, 2 subjects give
        // inputs 0 to 3, mask 0xF.
        EXPECT_EQ(needs.Inputs, inputs == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << inputs) - 1);
        EXPECT_EQ(needs.OutputLines, c.OutputLines);
        EXPECT_EQ(needs.RelayLines, c.RelayLines);
    }
}
