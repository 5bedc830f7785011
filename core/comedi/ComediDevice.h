// The few calls of Linux's data-acquisition framework (Comedi) that the
// board driver uses, behind a small interface of our own: TComediLibrary
// implements it over comedilib, the tests over a fake device that plays
// known waveforms. Nothing outside core/comedi sees a Comedi header.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvalin {

enum class TComediSubdeviceType {
    Unused,
    AnalogInput,
    AnalogOutput,
    DigitalInput,
    DigitalOutput,
    DigitalIO,
    Calibration,  // the card's calibration DACs
    Other
};

// Capabilities and state of a subdevice.
inline constexpr std::uint32_t kComediCanScan = 1u << 0;      // runs timed input commands
inline constexpr std::uint32_t kComediLongSamples = 1u << 1;  // 32-bit samples (16-bit otherwise)
inline constexpr std::uint32_t kComediGround = 1u << 2;       // reads inputs against ground
inline constexpr std::uint32_t kComediRunning = 1u << 3;      // a command is acquiring
inline constexpr std::uint32_t kComediBusy = 1u << 4;         // a command holds the subdevice
inline constexpr std::uint32_t kComediSoftCalibrated = 1u << 5;  // its samples need the calibration file's polynomials
inline constexpr std::uint32_t kComediCommon = 1u << 6;       // reads inputs against analog common
inline constexpr std::uint32_t kComediDiff = 1u << 7;         // reads inputs differentially
inline constexpr std::uint32_t kComediInternal = 1u << 8;     // its lines reach no connector pin

struct TComediSubdevice {
    TComediSubdeviceType Type = TComediSubdeviceType::Unused;
    int Channels = 0;
    std::uint32_t Flags = 0;
};

// One input range of a channel. Only ranges in volts with a fixed reference
// can carry a known voltage.
struct TComediRange {
    double Min = 0;
    double Max = 0;
    bool Volts = true;
    bool External = false;  // scaled by an external reference
};

// Trigger sources of a command: Internal waits for the program's trigger
// (its argument is the trigger's number), External for a signal.
enum class TComediSource { None, Now, Timer, Follow, Count, Internal, External, Other };

// A converter between samples and volts: the sum of Coefficients[i] x
// (sample - Origin)^i for i = 0 ... Order.
struct TComediPolynomial {
    std::array<double, 4> Coefficients{};
    double Origin = 0;
    unsigned Order = 0;
};

// The polynomial's value at `sample`.
double PolynomialValue(const TComediPolynomial& polynomial, double sample);

// What an analog input is read against.
enum class TComediReference { Ground, Common, Differential };

// One element of a command's channel list.
struct TComediChannel {
    int Channel = 0;
    int Range = 0;
    TComediReference Reference = TComediReference::Ground;
    bool operator==(const TComediChannel&) const = default;
};

// One value a calibration file sets on a calibration DAC.
struct TComediCaldac {
    int Subdevice = 0;
    int Channel = 0;
    std::uint32_t Value = 0;
    bool operator==(const TComediCaldac&) const = default;
};

struct TComediCommand {
    int Subdevice = 0;
    TComediSource Start = TComediSource::Now;
    std::uint32_t StartArg = 0;
    TComediSource ScanBegin = TComediSource::Timer;
    std::uint32_t ScanBeginArg = 0;  // ns between scans (timer)
    TComediSource Convert = TComediSource::Timer;
    std::uint32_t ConvertArg = 0;    // ns between conversions (timer)
    TComediSource ScanEnd = TComediSource::Count;
    std::uint32_t ScanEndArg = 0;    // elements per scan
    TComediSource Stop = TComediSource::None;
    std::uint32_t StopArg = 0;
    std::vector<TComediChannel> Channels;
};

// Results of IComediDevice::CommandTest, in the framework's numbering.
inline constexpr int kComediCommandOk = 0;
inline constexpr int kComediBadSources = 1;
inline constexpr int kComediBadSourceMix = 2;
inline constexpr int kComediBadArguments = 3;     // the arguments were changed to valid ones
inline constexpr int kComediAdjustedArguments = 4;  // the timer arguments were rounded
inline constexpr int kComediBadChannelList = 5;

// An open device. Calls that fail leave the system's error number and text
// in LastErrorNumber and LastError.
class IComediDevice {
public:
    virtual ~IComediDevice() = default;

    virtual std::string BoardName() = 0;
    virtual std::string DriverName() = 0;
    virtual int SubdeviceCount() = 0;
    // The subdevice's type, channels and flags as they are now (running, busy).
    virtual TComediSubdevice Subdevice(int subdevice) = 0;
    virtual std::uint32_t MaxData(int subdevice, int channel) = 0;
    virtual std::vector<TComediRange> Ranges(int subdevice, int channel) = 0;

    // A timed input command for `elements` list elements, one scan every
    // periodNs, with the sources the subdevice supports; false when it has none.
    virtual bool TimedCommand(int subdevice, int elements, std::uint32_t periodNs, TComediCommand& command) = 0;
    // kComediCommandOk ... kComediBadChannelList, or -1 on a failed call.
    virtual int CommandTest(TComediCommand& command) = 0;
    virtual bool Command(const TComediCommand& command) = 0;
    virtual bool Cancel(int subdevice) = 0;
    // Gives the internal trigger `trigger` that a command started with
    // TComediSource::Internal waits for.
    virtual bool InternalTrigger(int subdevice, std::uint32_t trigger) = 0;

    // Calibration. The file the device's calibration is kept in (made by
    // comedi_soft_calibrate or comedi_calibrate); empty when the library names none.
    virtual std::string CalibrationPath() = 0;
    // Reads that file; false (with the system's reason) when it is missing or unreadable.
    virtual bool LoadCalibration(const std::string& path) = 0;
    // Samples to volts for a channel at a range: from the loaded file
    // (software-calibrated subdevices), or the converter of a subdevice
    // calibrated in hardware; false when there is none.
    virtual bool SoftConverter(int subdevice, int channel, int range, TComediPolynomial& polynomial) = 0;
    virtual bool HardConverter(int subdevice, int channel, int range, TComediPolynomial& polynomial) = 0;
    // A card calibrated by calibration DACs: the values the loaded file sets
    // on them for a channel at a range and reference (none when it holds no
    // calibration for it), and setting them.
    virtual std::vector<TComediCaldac> CalibrationSettings(int subdevice, int channel, int range,
                                                           TComediReference reference) = 0;
    virtual bool ApplyCalibration(int subdevice, int channel, int range, TComediReference reference) = 0;

    // The device's buffer between the board and the program, in bytes.
    virtual std::int64_t BufferSize(int subdevice) = 0;
    virtual std::int64_t MaxBufferSize(int subdevice) = 0;
    virtual bool SetBufferSize(int subdevice, std::int64_t bytes) = 0;
    // Bytes waiting in the buffer, -1 on a failed call.
    virtual std::int64_t BufferContents(int subdevice) = 0;
    // Reads up to `bytes` of the running command's data without waiting:
    // the bytes read; 0 when the command has ended and nothing is left; -1
    // on a failure (EAGAIN: nothing waiting yet; EPIPE: the buffer overran).
    virtual std::int64_t Read(int subdevice, void* data, std::size_t bytes) = 0;

    // Digital lines.
    virtual bool ConfigureLine(int subdevice, int line, bool output) = 0;
    virtual bool WriteLine(int subdevice, int line, int value) = 0;
    // Writes the lines of writeMask (bit n = line firstLine + n) from `bits`,
    // then reads every line into `bits`.
    virtual bool Lines(int subdevice, std::uint32_t writeMask, std::uint32_t& bits, int firstLine) = 0;

    virtual int LastErrorNumber() = 0;
    virtual std::string LastError() = 0;
};

// Finds and opens devices.
class IComediSystem {
public:
    virtual ~IComediSystem() = default;
    // The device nodes there are (/dev/comedi0, /dev/comedi1, ...), in number order.
    virtual std::vector<std::string> DevicePaths() = 0;
    // Null on failure, with the system's error number and text.
    virtual std::unique_ptr<IComediDevice> Open(const std::string& path, int& errorNumber, std::string& reason) = 0;
};

}  // namespace korvalin
