// The board driver on a Comedi device (Linux's data-acquisition framework).
//
// Board 0 is the device's first analog input subdevice that runs timed
// commands, with its first digital subdevice carrying port 10 (lines 0-7)
// and port 11 (lines 8-15); a bit number counts on from its port's first
// line. Board 1, the relay and motor lines, is a digital subdevice of the
// same or of a second device, as chosen in the set-up, never the one that
// carries board 0's ports (a run without stimulation makes port 10 inputs).
// Relay lines must be driven: a subdevice whose lines the driver marks
// internal to the card (no connector pin, such as the RTSI bus of National
// Instruments cards, whose writes succeed and set nothing) is never taken,
// and a chosen one is tried when the board opens: each of its lines made an
// output and set off. One that refuses (such as PFI lines without bit I/O)
// is not taken; the default's next one is tried, and LineNotes says why.
// A write that fails later returns kLineFailed, ErrorText naming the
// device, subdevice, line and reason.
//
// The scan is a continuous timed command over the inputs the scan lists
// read, each against the reference its subdevice offers (ground, else
// analog common, else differential) at the narrowest board range that
// covers its gain's range.
// Nothing runs in the background on our side: every ScanStatus copies the
// whole scans waiting in the device's buffer (without ever waiting for
// more) into the ring, each as one point per scan entry in list order,
// 16-bit offset binary of the entry's range; the port entries carry the
// digital lines as they are at that call. One call never moves the count
// past what the ring can hold in front of the second being read (the rest
// waits in the device's buffer for the next call).
//
// Samples become volts by the library's converters: the polynomials of the
// device's calibration file where its analog inputs are calibrated in
// software (read when the device opens, or before a later scan once it has
// been made), the hardware converter otherwise. A card calibrated by
// calibration DACs (it has a calibration subdevice) gets the values of its
// calibration file (made by comedi_calibrate) for every input, range and
// reference in use before each command: the driver leaves those DACs at
// mid-scale.
// A scan that would read uncalibrated inputs, or whose true rate drifts from
// the asked one by a scan or more over its recordings, runs only once the
// user accepted it (ScanQuestions, AcceptScan); an accepted rate within the
// timer's rounding is the rate handed back, so the recordings keep it. A
// command that waits for an internal trigger is triggered; one that waits
// for any other is refused.
//
// An overrun of the device's buffer or a device error ends the scan: the
// whole scans read before it stay in the ring, ScanStatus reports status 0
// and the failure's code, and ErrorText gives the device and the reason.
// The kernel tells both as a broken pipe once the data before it are read;
// a scan that stops so while its buffer was (nearly) full overran.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "acquisition/BoardDriver.h"
#include "comedi/ComediDevice.h"
#include "comedi/ComediScanPlan.h"
#include "common/Result.h"

namespace korvalin {

// Relay lines: a digital subdevice of a device.
struct TComediLines {
    std::string Device;
    int Subdevice = -1;
    bool operator==(const TComediLines&) const = default;
};

struct TComediBoardChoice {
    TComediBoardChoice() = default;
    TComediBoardChoice(std::string device, std::string relayDevice, int relaySubdevice = -1)
        : Device(std::move(device)), RelayDevice(std::move(relayDevice)), RelaySubdevice(relaySubdevice) {}

    std::string Device;       // board 0, such as "/dev/comedi0"
    std::string RelayDevice;  // board 1's device; empty: no relay lines
    int RelaySubdevice = -1;  // its digital subdevice; -1: the first that board 0 does not use
    // The set-up's default: relay lines that refuse to be driven are left
    // out (and named in LineNotes) for the next of RelayFallbacks, else
    // none; a choice of the user's own that refuses fails the open.
    bool RelayDefault = false;
    std::vector<TComediLines> RelayFallbacks;
    // Digital subdevices the set-up did not offer, each with why; named
    // when the board is left without relay lines.
    std::vector<std::string> NotOffered;
};

// What a run needs of the board beyond what its scan lists say.
struct TBoardNeeds {
    std::uint64_t Inputs = 0;  // analog inputs read (bit n = input n); 0: those the lists name
    int OutputLines = 0;       // board 0's output lines (one per subject with an output)
    int RelayLines = 0;        // board 1's lines (two per motor)
};

// "/dev/comedi0 (pci-6221): subdevice 7 cannot drive the relays: <reason>."
std::string RelayRefusal(const std::string& who, int subdevice, const std::string& reason);
// Why lines the driver marks internal are not taken.
std::string InternalLinesReason(int lines);

class TComediBoard final : public TBoardDriver {
public:
    // Result codes besides kBoardNoError.
    static constexpr std::int32_t kNotOpen = 1;
    static constexpr std::int32_t kBadBoard = 2;
    static constexpr std::int32_t kBadPort = 3;
    static constexpr std::int32_t kNoLines = 4;      // the board has no such line
    static constexpr std::int32_t kLineFailed = 5;   // the device refused a line call
    static constexpr std::int32_t kBadBuffer = 6;
    static constexpr std::int32_t kBusy = 7;         // a scan already runs
    static constexpr std::int32_t kCannotScan = 8;   // inputs, ranges, lines or rate the board cannot give
    static constexpr std::int32_t kOverrun = 9;      // the device's buffer overran during the scan
    static constexpr std::int32_t kDeviceError = 10; // the device failed during the scan
    static constexpr std::int32_t kNotAccepted = 11; // uncalibrated readings or a drifting rate the user did not accept

    explicit TComediBoard(IComediSystem& system);
    ~TComediBoard() override;
    TComediBoard(const TComediBoard&) = delete;
    TComediBoard& operator=(const TComediBoard&) = delete;

    // Opens board 0's device and board 1's lines; fails with a message
    // naming the device and the reason.
    TResult Open(const TComediBoardChoice& choice);
    void SetNeeds(const TBoardNeeds& needs) { Needs = needs; }

    const std::string& DevicePath() const { return MainPath; }
    // "/dev/comedi0 (pci-6221)": how messages name the device.
    std::string Who() const;
    // Scans per second the board truly runs at (0 before a scan).
    double TrueRate() const { return RealRate; }
    bool Scanning() const { return Running; }
    // What the user should know of the lines chosen: a port the digital
    // subdevice of board 0 or of the relays lacks, and what it carries.
    const std::vector<std::string>& LineNotes() const { return Notes; }
    // The relay lines taken (Device empty: none), and those tried and left out.
    TComediLines RelayLines() const;
    const std::vector<TComediLines>& RefusedRelays() const { return Refused; }
    // The analog inputs are calibrated in software (or by calibration
    // DACs), and their calibration file was read.
    bool SoftCalibrated() const { return SoftCal; }
    bool DacCalibrated() const { return DacCal; }
    bool CalibrationRead() const { return CalRead; }
    // What the analog inputs are read against.
    TComediReference Reference() const { return InputReference; }

    std::string ErrorText(int board) const override;
    std::int32_t BoardName(int board, std::string& name) override;
    std::int32_t DeclareRevision(float revision) override;
    std::int32_t ConfigurePort(int board, int port, int direction) override;
    std::int32_t SetBit(int board, int port, int bit, int value) override;
    std::int32_t WritePort(int board, int port, int value) override;
    std::int32_t SetupCounter(int board) override;
    std::uint16_t* AllocateScanBuffer(std::int64_t points) override;
    std::int32_t ReleaseScanBuffer(std::uint16_t* buffer) override;
    std::int32_t StartBackgroundScan(int board, const TScanList& channels, const TScanList& types, const TScanList& gains,
                                     int count, std::int32_t& rate, std::int32_t& preTrigger, std::int64_t& points,
                                     std::uint16_t* buffer, int options) override;
    std::int32_t ScanStatus(int board, std::int16_t& status, std::int64_t& count, std::int64_t& index) override;
    std::int32_t StopBackground(int board) override;
    std::vector<std::string> ScanQuestions(int board, const TScanList& channels, const TScanList& types,
                                           const TScanList& gains, int count, std::int32_t rate,
                                           std::int64_t recordSeconds) override;
    void AcceptScan(int board) override;

private:
    struct TLineSet {
        IComediDevice* Device = nullptr;
        int Subdevice = -1;
        int Count = 0;
        std::string Who;
    };
    struct TBuffer {
        std::unique_ptr<std::uint16_t[]> Data;
        std::int64_t Points = 0;
    };

    void Close();
    // Takes `lines` as the relay lines when they can be driven; else false and why.
    bool TakeRelays(const TComediLines& lines, std::string& why);
    TLineSet LinesOf(int board) const;
    std::int32_t Fail(int board, std::int32_t code, const std::string& text);
    std::int32_t CheckNeeds();
    void ReadCalibration();
    // The calibration file's values on the calibration DACs for the plan's inputs.
    std::int32_t ApplyCalibration(const TComediScanPlan& plan);
    void EndOnBrokenPipe();
    TResult MakePlan(const TScanList& channels, const TScanList& types, const TScanList& gains, int count,
                     TComediScanPlan& plan);
    // What is wrong without the calibration, as a statement; empty when nothing is.
    std::string CalibrationFault(const TComediScanPlan& plan) const;
    std::string DriftFault(std::int32_t asked, double realRate) const;
    // The command for the plan at `asked` scans per second, tested; its true rate.
    std::int32_t TestCommand(const TComediScanPlan& plan, std::int32_t asked, TComediCommand& cmd, double& realRate);
    std::int32_t StartCommand(const TComediCommand& cmd);
    // Copies what the device's buffer holds into the ring; ends the scan on a failure.
    void Transfer();
    void StoreScan(const std::uint8_t* bytes, std::uint32_t ports);
    void EndScan(std::int32_t code, const std::string& text);

    IComediSystem& System;
    std::unique_ptr<IComediDevice> Main;
    std::unique_ptr<IComediDevice> Second;  // board 1's device when it is not board 0's
    std::string MainPath, MainName, RelayPath;
    int AnalogSub = -1;
    int DigitalSub = -1;
    int DigitalCount = 0;
    TLineSet Relay;
    TBoardNeeds Needs;
    std::vector<std::string> Notes;
    std::vector<TComediLines> Refused;
    TComediReference InputReference = TComediReference::Ground;
    bool SoftCal = false;         // the analog inputs need the calibration file
    bool DacCal = false;          // ... or its values on the calibration DACs
    bool CalRead = false;         // ... and it was read
    std::string CalPath;          // where the library keeps it
    std::string CalProblem;       // why it could not be read
    std::int64_t RecordSeconds = 0;  // of the scan asked about
    bool Accepted = false;           // the user accepted what the questions said
    std::array<std::string, 2> Faults;
    std::vector<TBuffer> Buffers;

    // The scan.
    bool Running = false;
    std::int32_t Failure = kBoardNoError;
    TComediScanPlan Plan;
    std::uint16_t* Ring = nullptr;
    std::int64_t RingPoints = 0;
    std::int64_t RingScans = 0;
    int Entries = 0;
    std::int64_t PointsPerSecond = 0;
    std::int64_t ScansDone = 0;
    double RealRate = 0;
    int SampleBytes = 2;
    std::int64_t ScanBytes = 0;
    std::vector<std::uint8_t> Staging;  // bytes read, the incomplete scan first
    std::int64_t Pending = 0;
    std::int64_t Fullest = 0;  // the most bytes seen waiting in the device's buffer
    std::vector<std::uint32_t> Samples;  // one scan's samples
};

}  // namespace korvalin
