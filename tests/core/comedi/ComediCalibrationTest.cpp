// A card whose analog inputs are calibrated in software: its samples become
// the volts of its calibration file's polynomial, then the 16-bit offset
// binary of each entry's range; a missing file (or one without an input) is
// named with the command that makes it, and the scan runs uncalibrated only
// once the user accepts it, in the board and through the engine.
#include <gtest/gtest.h>

#include <fstream>

#include "CardRig.h"
#include "CardRun.h"

using namespace korvalin;
using namespace korvalin::test;

namespace {

constexpr const char* kFile = "/var/lib/comedi/calibrations/fake_pcimio_fake-6221_comedi0";

// The played samples, one per input, and what they must become at ±10 V
// through volts = 0.0125 + (10 / 32768 x 1.002) (s - 32768) - 3e-11 (s - 32768)^2,
// point = 32768 + volts x 3276.8 rounded half up, clipped (worked out with
// numpy): -10.0397 V clips to 0; -5.00555 V is 16365.80; 0.0125 V is 32808.96.
const std::uint32_t kSamples[] = {0, 16384, 32768, 49152, 65535};
const std::uint16_t kCalibrated[] = {0, 16366, 32809, 49199, 65535};
// The same samples by the range alone (16 bits: as they are).
const std::uint16_t kUncalibrated[] = {0, 16384, 32768, 49152, 65535};

// The card soft-calibrated, playing the samples above.
struct TRig : TCardRig {
    std::int64_t Points = 0;

    TRig() {
        Card.Subdevices[0].Flags |= kComediSoftCalibrated;
        Card.Calibration.Coefficients = {0.0125, 10.0 / 32768 * 1.002, -3e-11, 0};
        Card.Calibration.Origin = 32768;
        Card.Calibration.Order = 2;
        Card.Wave = [](int input, std::int64_t) { return kSamples[input]; };
    }
    std::vector<std::string> Questions() {
        Board.SetNeeds({0x1f, 0, 0});
        return Board.ScanQuestions(0, Channels, Types, Gains, kScanEntries, 100, 0);
    }
    std::int32_t Start() {
        Board.SetNeeds({0x1f, 0, 0});
        Points = 100 * kScanEntries * 2;
        Ring = Board.AllocateScanBuffer(Points);
        std::int32_t rate = 100, pre = 0;
        std::int64_t points = Points;
        return Board.StartBackgroundScan(0, Channels, Types, Gains, kScanEntries, rate, pre, points, Ring, 11);
    }
    // The first five entries of the first five scans, 50 ms into the scan.
    std::vector<std::uint16_t> Ringed() {
        Clock.Advance(50);
        std::int16_t status = 0;
        std::int64_t count = 0, index = 0;
        Board.ScanStatus(0, status, count, index);
        EXPECT_EQ(count, 5 * kScanEntries);
        std::vector<std::uint16_t> out;
        for (int scan = 0; scan < 5; ++scan)
            for (int e = 0; e < 5; ++e) out.push_back(Ring[scan * kScanEntries + e]);
        return out;
    }
    void ExpectRing(const std::uint16_t* want) { EXPECT_EQ(Ringed(), FiveScans(want)); }
    static std::vector<std::uint16_t> FiveScans(const std::uint16_t* first) {
        std::vector<std::uint16_t> out;
        for (int scan = 0; scan < 5; ++scan) out.insert(out.end(), first, first + 5);
        return out;
    }
};

const std::string kMissing =
    "/dev/comedi0 (fake-6221): its analog inputs are calibrated in software, and its calibration file "
    "/var/lib/comedi/calibrations/fake_pcimio_fake-6221_comedi0 is missing (No such file or directory): without it "
    "every reading is off by the board's offset and gain errors. The command comedi_soft_calibrate -f /dev/comedi0, "
    "run as root, makes it.";

}  // namespace

TEST(ComediCalibration, ASoftCalibratedCardsSamplesAreItsPolynomialsValues) {
    TRig rig;
    ASSERT_TRUE(rig.Board.Open({kCard, "", -1}).Ok);
    EXPECT_TRUE(rig.Board.SoftCalibrated());
    EXPECT_TRUE(rig.Board.CalibrationRead());
    rig.Board.SetNeeds({0x1f, 0, 0});
    EXPECT_TRUE(rig.Questions().empty());
    ASSERT_EQ(rig.Start(), kBoardNoError) << rig.Board.ErrorText(0);
    rig.ExpectRing(kCalibrated);
}

TEST(ComediCalibration, ACardCalibratedInHardwareReadsByItsRangeAsBefore) {
    TRig rig;
    rig.Card.Subdevices[0].Flags &= ~kComediSoftCalibrated;
    ASSERT_TRUE(rig.Board.Open({kCard, "", -1}).Ok);
    EXPECT_FALSE(rig.Board.SoftCalibrated());
    ASSERT_EQ(rig.Start(), kBoardNoError) << rig.Board.ErrorText(0);
    rig.ExpectRing(kUncalibrated);
}

TEST(ComediCalibration, AMissingFileIsNamedWithItsCommandAndTheScanWaitsForTheUsersChoice) {
    TRig rig;
    rig.Card.CalibrationThere = false;
    ASSERT_TRUE(rig.Board.Open({kCard, "", -1}).Ok);
    EXPECT_FALSE(rig.Board.CalibrationRead());
    rig.Board.SetNeeds({0x1f, 0, 0});
    EXPECT_EQ(rig.Questions(), std::vector<std::string>{kMissing + " Go on with uncalibrated readings?"});
    // Not accepted: refused, naming it, before any command.
    EXPECT_EQ(rig.Start(), TComediBoard::kNotAccepted);
    EXPECT_EQ(rig.Board.ErrorText(0), kMissing);
    EXPECT_EQ(rig.Card.Commands, 0);
    // Accepted: the scan runs, the samples by their range.
    rig.Board.ReleaseScanBuffer(rig.Ring);
    EXPECT_EQ(rig.Questions().size(), 1u);
    rig.Board.AcceptScan(0);
    ASSERT_EQ(rig.Start(), kBoardNoError) << rig.Board.ErrorText(0);
    rig.ExpectRing(kUncalibrated);
    // Once the command has made the file, the next scan reads it: no question, calibrated samples.
    rig.Board.StopBackground(0);
    rig.Board.ReleaseScanBuffer(rig.Ring);
    rig.Card.CalibrationThere = true;
    EXPECT_TRUE(rig.Questions().empty());
    EXPECT_TRUE(rig.Board.CalibrationRead());
    ASSERT_EQ(rig.Start(), kBoardNoError) << rig.Board.ErrorText(0);
    rig.ExpectRing(kCalibrated);
}

TEST(ComediCalibration, AnInputTheFileLacksIsNamed) {
    TRig rig;
    rig.Card.CalibratedInputs = {0, 1, 3, 4};
    ASSERT_TRUE(rig.Board.Open({kCard, "", -1}).Ok);
    rig.Board.SetNeeds({0x1f, 0, 0});
    EXPECT_EQ(rig.Questions(),
              std::vector<std::string>{
                  "/dev/comedi0 (fake-6221): its calibration file "
                  "/var/lib/comedi/calibrations/fake_pcimio_fake-6221_comedi0 holds no calibration for input 2 at ±10 "
                  "V: those readings would be off by the board's offset and gain errors. The command "
                  "comedi_soft_calibrate -f /dev/comedi0, run as root, makes it. Go on with uncalibrated readings?"});
    rig.Board.AcceptScan(0);
    ASSERT_EQ(rig.Start(), kBoardNoError) << rig.Board.ErrorText(0);
    const std::uint16_t mixed[] = {kCalibrated[0], kCalibrated[1], kUncalibrated[2], kCalibrated[3], kCalibrated[4]};
    rig.ExpectRing(mixed);
}

TEST(ComediCalibration, TheRecordWindowsRunAsksBeforeAnyFileAndCancelKeepsEverythingAsItWas) {
    for (const TPromptAnswer answer : {TPromptAnswer::Cancel, TPromptAnswer::Ok}) {
        SCOPED_TRACE(answer == TPromptAnswer::Ok ? "OK" : "Cancel");
        TRig rig;
        rig.Card.CalibrationThere = false;
        ASSERT_TRUE(rig.Board.Open({kCard, "", -1}).Ok);
        TCardRun run(rig.Board, rig.Clock, 20);
        run.Prompt.Answers = {answer};
        const TResult r = run.Start();
        const auto& prompt = run.Prompt;
        ASSERT_EQ(prompt.Asked.size(), 1u);
        EXPECT_EQ(prompt.Asked[0].Title, kMessageTitle);
        EXPECT_EQ(prompt.Asked[0].Text, kMissing + " Go on with uncalibrated readings?");
        EXPECT_EQ(prompt.Asked[0].Buttons, TPromptButtons::OkCancel);
        if (answer == TPromptAnswer::Cancel) {
            EXPECT_FALSE(r.Ok);
            EXPECT_EQ(r.Message, "");
            EXPECT_EQ(run.Engine->State(), TEngineState::Idle);
            EXPECT_EQ(rig.Card.Commands, 0);
            EXPECT_FALSE(std::ifstream(run.Dir.File("Subject1.ODF")).good());
        } else {
            ASSERT_TRUE(r.Ok) << r.Message;
            EXPECT_TRUE(rig.Card.Running());
            EXPECT_TRUE(run.Engine->Stop());
        }
    }
}

namespace {

// A card calibrated by calibration DACs (subdevice 3), playing the samples
// above: until its file's values are on them, every sample reads 250
// counts high. The file sets DAC 0 by range (100 + range) and DAC 1 to 7
// for every input.
struct TDacRig : TRig {
    TDacRig() {
        Card.Subdevices[0].Flags &= ~kComediSoftCalibrated;
        TFakeSubdevice caldacs;
        caldacs.Type = TComediSubdeviceType::Calibration;
        caldacs.Channels = 2;
        Card.Subdevices.push_back(caldacs);
        Card.CaldacValues = [](int, int range, TComediReference) {
            return std::vector<TComediCaldac>{{3, 0, 100u + static_cast<std::uint32_t>(range)}, {3, 1, 7}};
        };
        Card.DacError = 250;
    }
};

const std::string kDacsMissing =
    "/dev/comedi0 (fake-6221): its analog inputs are calibrated by calibration DACs, which the driver leaves at "
    "mid-scale, and its calibration file /var/lib/comedi/calibrations/fake_pcimio_fake-6221_comedi0 is missing (No "
    "such file or directory): without it every reading is off by the board's offset and gain errors. The command "
    "comedi_calibrate -f /dev/comedi0, run as root, makes it.";

}  // namespace

TEST(ComediCalibration, ACardWithCalibrationDacsHasItsFilesValuesAppliedBeforeTheCommand) {
    TDacRig rig;
    ASSERT_TRUE(rig.Board.Open({kCard, "", -1}).Ok);
    EXPECT_TRUE(rig.Board.DacCalibrated());
    EXPECT_TRUE(rig.Board.CalibrationRead());
    EXPECT_TRUE(rig.Questions().empty());
    rig.Card.Applied.clear();
    rig.Card.Caldacs.clear();  // as the driver leaves them at every load
    ASSERT_EQ(rig.Start(), kBoardNoError) << rig.Board.ErrorText(0);
    // Every input in use at its range (±10 V is range 0) and reference, before the first command.
    auto applied = rig.Card.Applied;
    std::sort(applied.begin(), applied.end(), [](const TApplied& a, const TApplied& b) { return a.Channel < b.Channel; });
    std::vector<TApplied> want;
    for (int input = 0; input < 5; ++input) want.push_back({input, 0, TComediReference::Ground, 0});
    EXPECT_EQ(applied, want);
    EXPECT_EQ(rig.Card.Caldacs, (std::map<std::pair<int, int>, std::uint32_t>{{{3, 0}, 100}, {{3, 1}, 7}}));
    // The samples carry no error of the DACs: as played, by their range.
    rig.ExpectRing(kUncalibrated);
    // DACs that cannot be set stop the start by name, before any command.
    TDacRig failing;
    failing.Card.CaldacsFail = true;
    ASSERT_TRUE(failing.Board.Open({kCard, "", -1}).Ok);
    EXPECT_EQ(failing.Start(), TComediBoard::kCannotScan);
    EXPECT_EQ(failing.Board.ErrorText(0), "/dev/comedi0 (fake-6221): the calibration of input 4 could not be set on its "
                                          "calibration DACs: Input/output error.");
    EXPECT_EQ(failing.Card.Commands, 0);
}

TEST(ComediCalibration, ACardWithCalibrationDacsButNoFileAsksWithTheCommandThatMakesIt) {
    for (const TPromptAnswer answer : {TPromptAnswer::Cancel, TPromptAnswer::Ok}) {
        SCOPED_TRACE(answer == TPromptAnswer::Ok ? "OK" : "Cancel");
        TDacRig rig;
        rig.Card.CalibrationThere = false;
        ASSERT_TRUE(rig.Board.Open({kCard, "", -1}).Ok);
        TCardRun run(rig.Board, rig.Clock, 20);
        run.Prompt.Answers = {answer};
        const TResult r = run.Start();
        ASSERT_EQ(run.Prompt.Asked.size(), 1u);
        EXPECT_EQ(run.Prompt.Asked[0].Text, kDacsMissing + " Go on with uncalibrated readings?");
        if (answer == TPromptAnswer::Cancel) {
            EXPECT_FALSE(r.Ok);
            EXPECT_EQ(rig.Card.Commands, 0);
            EXPECT_FALSE(std::ifstream(run.Dir.File("Subject1.ODF")).good());
        } else {
            ASSERT_TRUE(r.Ok) << r.Message;
            EXPECT_TRUE(rig.Card.Running());
            EXPECT_TRUE(rig.Card.Applied.empty());
            EXPECT_TRUE(run.Engine->Stop());
        }
    }
    // Not asked, the board refuses by name.
    TDacRig rig;
    rig.Card.CalibrationThere = false;
    ASSERT_TRUE(rig.Board.Open({kCard, "", -1}).Ok);
    EXPECT_EQ(rig.Start(), TComediBoard::kNotAccepted);
    EXPECT_EQ(rig.Board.ErrorText(0), kDacsMissing);
}

TEST(ComediCalibration, CalibrationDacsThatTwoRangesNeedOtherwiseAreNamed) {
    // Input 1 at ±0.1 V is read at the card's ±0.2 V (range 3): its DAC 0
    // would be 103 where inputs 0, 2, 3 and 4 at ±10 V need 100.
    TDacRig rig;
    rig.Gains[1] = 7;
    ASSERT_TRUE(rig.Board.Open({kCard, "", -1}).Ok);
    EXPECT_EQ(rig.Questions(),
              std::vector<std::string>{
                  "/dev/comedi0 (fake-6221): its calibration DACs cannot hold the calibration of input 1 at ±0.2 V "
                  "beside that of the inputs read before: those readings would be off by the board's offset and gain "
                  "errors. Read them at the range of the others to have them calibrated. Go on with uncalibrated "
                  "readings?"});
    rig.Board.AcceptScan(0);
    ASSERT_EQ(rig.Start(), kBoardNoError) << rig.Board.ErrorText(0);
    // The DACs hold the first input's values: every input but 1 reads as played.
    EXPECT_EQ(rig.Card.Caldacs, (std::map<std::pair<int, int>, std::uint32_t>{{{3, 0}, 100}, {{3, 1}, 7}}));
    const auto ring = rig.Ringed();
    for (int scan = 0; scan < 5; ++scan)
        for (int e = 0; e < 5; ++e)
            if (e != 1) {
                EXPECT_EQ(ring[static_cast<std::size_t>(scan * 5 + e)], kUncalibrated[e]) << scan << " " << e;
            }
}
