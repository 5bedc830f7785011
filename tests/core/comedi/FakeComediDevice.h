// A Comedi device in memory for the board driver's tests: subdevices with a
// chosen resolution, ranges, sample width and line count; a timed command
// that plays a known waveform on each input at the clock's pace into a
// device buffer of a chosen size; and the faults a real card can bring
// (refused opens, refused commands, overruns, device errors). A subdevice
// calibrated in software has a calibration file (present or not) whose
// polynomial turns its samples into volts; a card with calibration DACs has
// one whose values, once applied, take the DACs' error off its samples; a
// command may wait for an internal trigger; the board may run slower than
// its timer says. Digital lines may refuse bit calls (PFI lines of a card
// without PFI bit I/O) or read 0 whatever is written (RTSI lines).
//
// The buffer is answered as the kernel answers it: a command that stopped
// on an overrun or an error reports a broken pipe (EPIPE) to the buffer
// query and to the read once its data are read, and is over; one that
// ended normally reports 0 bytes, and its reads give 0.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "comedi/ComediDevice.h"
#include "common/Clock.h"

namespace korvalin::test {

struct TFakeSubdevice {
    TComediSubdeviceType Type = TComediSubdeviceType::Unused;
    int Channels = 0;
    std::uint32_t Flags = 0;  // kComediCanScan, kComediLongSamples, kComediGround
    std::uint32_t MaxData = 65535;
    std::vector<TComediRange> Ranges;
    // Digital lines.
    std::vector<int> Output = std::vector<int>(32, 0);  // configured as output
    std::uint32_t Latch = 0;                            // values written
    std::uint32_t Inputs = 0;                           // what input lines read
    int BitsErrno = 0;        // reads and writes of the lines fail with this
    int ConfigErrno = 0;      // configuring a line fails with this
    bool ReadsZero = false;   // writes succeed and the lines read 0
};

// A calibration file's values applied for an input, and how many commands had run then.
struct TApplied {
    int Channel = 0, Range = 0;
    TComediReference Reference = TComediReference::Ground;
    int CommandsBefore = 0;
    bool operator==(const TApplied&) const = default;
};

struct TLineWrite {
    int Subdevice = 0;
    int Line = 0;
    int Value = 0;
    bool operator==(const TLineWrite&) const = default;
};

class TFakeComediDevice final : public IComediDevice {
public:
    explicit TFakeComediDevice(IClock& clock) : Clock(clock) {}

    // ---- the board
    std::string Name = "fake-6221";
    std::string Driver = "fake_pcimio";
    std::vector<TFakeSubdevice> Subdevices;
    std::uint32_t TimerNs = 50;         // the scan timer's tick: periods are rounded to it
    std::uint32_t FastestConvertNs = 1000;  // per list element
    bool FollowOnly = false;            // scans follow each other, paced by the convert timer
    std::int64_t BufferBytes = 1 << 20;
    std::int64_t MostBufferBytes = 1 << 22;
    std::size_t ReadChunk = 0;          // most bytes one Read returns (0: as many as asked)
    // The sample of an input at a scan (clipped to the subdevice's maxdata).
    std::function<std::uint32_t(int input, std::int64_t scan)> Wave = [](int, std::int64_t) { return 32768u; };
    TComediSource StartSource = TComediSource::Now;  // the start the timed command proposes (and the test takes)
    std::uint32_t StartTrigger = 0;                  // the internal trigger's number
    double Pace = 1.0;                               // scans delivered per scan of the timer (below 1: slow)
    // Calibration (for subdevices flagged kComediSoftCalibrated).
    std::string CalibrationFile = "/var/lib/comedi/calibrations/fake_pcimio_fake-6221_comedi0";
    bool CalibrationThere = true;
    TComediPolynomial Calibration;         // samples to volts, every input and range
    std::vector<int> CalibratedInputs;     // the inputs the file holds (empty: all)
    bool CalibrationLoaded = false;
    // Calibration DACs: the values the file sets for an input at a range
    // (none: it holds nothing for it), and what samples read off by where the
    // DACs are not at those values.
    std::function<std::vector<TComediCaldac>(int input, int range, TComediReference)> CaldacValues =
        [](int, int, TComediReference) { return std::vector<TComediCaldac>{}; };
    std::uint32_t DacError = 0;
    bool CaldacsFail = false;  // writes to the calibration DACs fail
    std::map<std::pair<int, int>, std::uint32_t> Caldacs;  // (subdevice, channel) -> value; absent: mid-scale
    std::vector<TApplied> Applied;
    // ---- faults
    bool NoTimedCommand = false;      // the subdevice has no timed command
    int ForcedTestResult = -2;        // CommandTest returns this (-2: tests for real)
    int CommandErrno = 0;             // Command fails with this error number
    std::int64_t FailAtScan = -1;     // the command stops on an error of the card after this many scans
    int ReadErrno = 0;                // reads fail with this
    std::int64_t EndAtScan = -1;      // the command ends by itself after this many scans
    bool ContentsFail = false;        // BufferContents fails
    bool TriggerFails = false;        // InternalTrigger fails
    std::int64_t FreezeAtScan = -1;   // the board stops delivering after this many scans, saying nothing
    bool LinesFail = false;           // digital calls fail

    // ---- what happened
    std::vector<TLineWrite> Writes;   // every line written, in order (whole ports line by line)
    TComediCommand Started;           // the command that runs or ran
    int Commands = 0;
    int Cancels = 0;
    int Triggers = 0;
    bool Running() { Update(); return Active; }
    std::int64_t ScansWritten() const { return Width > 0 && Elements > 0 ? Written / Elements : 0; }

    // ---- IComediDevice
    std::string BoardName() override { return Name; }
    std::string DriverName() override { return Driver; }
    int SubdeviceCount() override { return static_cast<int>(Subdevices.size()); }
    TComediSubdevice Subdevice(int s) override {
        if (!Valid(s)) return {};
        const TFakeSubdevice& d = Subdevices[static_cast<std::size_t>(s)];
        TComediSubdevice out{d.Type, d.Channels, d.Flags};
        if (s == Started.Subdevice && Commands > 0) {
            Update();
            if (Active) out.Flags |= kComediRunning;
            if (Busy) out.Flags |= kComediBusy;
        }
        return out;
    }
    std::uint32_t MaxData(int s, int /*channel*/) override { return Valid(s) ? Subdevices[static_cast<std::size_t>(s)].MaxData : 0; }
    std::vector<TComediRange> Ranges(int s, int /*channel*/) override {
        return Valid(s) ? Subdevices[static_cast<std::size_t>(s)].Ranges : std::vector<TComediRange>{};
    }

    bool TimedCommand(int s, int elements, std::uint32_t periodNs, TComediCommand& c) override {
        if (!Valid(s) || NoTimedCommand || !(Subdevices[static_cast<std::size_t>(s)].Flags & kComediCanScan))
            return Error(EIO);
        c = TComediCommand{};
        c.Subdevice = s;
        c.Start = StartSource;
        c.StartArg = StartSource == TComediSource::Internal ? StartTrigger : 0;
        if (FollowOnly) {
            c.ScanBegin = TComediSource::Follow;
            c.Convert = TComediSource::Timer;
            c.ConvertArg = periodNs / static_cast<std::uint32_t>(elements);
        } else {
            c.ScanBegin = TComediSource::Timer;
            c.ScanBeginArg = periodNs;
            c.Convert = TComediSource::Timer;
            c.ConvertArg = FastestConvertNs;
        }
        c.ScanEnd = TComediSource::Count;
        c.ScanEndArg = static_cast<std::uint32_t>(elements);
        c.Stop = TComediSource::Count;
        c.StopArg = 2;
        return true;
    }

    int CommandTest(TComediCommand& c) override {
        if (ForcedTestResult != -2) return ForcedTestResult == -1 ? (Error(EINVAL), -1) : ForcedTestResult;
        if (!Valid(c.Subdevice)) return Error(EINVAL), -1;
        const bool follow = c.ScanBegin == TComediSource::Follow;
        if (c.Start != StartSource || (c.ScanBegin != TComediSource::Timer && !follow) ||
            c.Convert != TComediSource::Timer || c.ScanEnd != TComediSource::Count ||
            (c.Stop != TComediSource::None && c.Stop != TComediSource::Count) || (follow != FollowOnly))
            return kComediBadSources;
        const auto n = static_cast<std::uint32_t>(c.Channels.size());
        int result = kComediCommandOk;
        if (c.ScanEndArg != n) {
            c.ScanEndArg = n;
            result = kComediBadArguments;
        }
        if (c.ConvertArg < FastestConvertNs) {
            c.ConvertArg = FastestConvertNs;
            result = kComediBadArguments;
        }
        if (!follow && c.ScanBeginArg < FastestConvertNs * n) {
            c.ScanBeginArg = FastestConvertNs * n;
            result = kComediBadArguments;
        }
        if (result != kComediCommandOk) return result;
        std::uint32_t& timer = follow ? c.ConvertArg : c.ScanBeginArg;
        const std::uint32_t rounded = (timer + TimerNs / 2) / TimerNs * TimerNs;
        if (rounded != timer) {
            timer = rounded;
            return kComediAdjustedArguments;
        }
        const TFakeSubdevice& d = Subdevices[static_cast<std::size_t>(c.Subdevice)];
        if (n == 0 || static_cast<int>(n) > d.Channels) return kComediBadChannelList;
        for (const auto& e : c.Channels)
            if (e.Channel < 0 || e.Channel >= d.Channels || e.Range < 0 || e.Range >= static_cast<int>(d.Ranges.size()))
                return kComediBadChannelList;
        return kComediCommandOk;
    }

    bool Command(const TComediCommand& c) override {
        if (CommandErrno != 0) return Error(CommandErrno);
        if (Busy) return Error(EBUSY);
        Started = c;
        ++Commands;
        Busy = true;
        // A command started by an internal trigger acquires nothing until it comes.
        Armed = c.Start == TComediSource::Internal;
        Active = !Armed;
        Overflowed = Failed = false;
        StartMs = Clock.MonotonicMs();
        PeriodNs = c.ScanBegin == TComediSource::Follow ? static_cast<std::int64_t>(c.ConvertArg) * static_cast<std::int64_t>(c.Channels.size())
                                                      : c.ScanBeginArg;
        Elements = static_cast<std::int64_t>(c.Channels.size());
        Width = (Subdevices[static_cast<std::size_t>(c.Subdevice)].Flags & kComediLongSamples) ? 4 : 2;
        Written = ReadBytes = 0;
        return true;
    }

    bool InternalTrigger(int s, std::uint32_t trigger) override {
        if (TriggerFails) return Error(EIO);
        if (!Armed || s != Started.Subdevice || trigger != Started.StartArg) return Error(EINVAL);
        ++Triggers;
        Armed = false;
        Active = true;
        StartMs = Clock.MonotonicMs();
        return true;
    }

    std::string CalibrationPath() override { return CalibrationFile; }
    bool LoadCalibration(const std::string& path) override {
        CalibrationLoaded = CalibrationThere && path == CalibrationFile;
        if (!CalibrationLoaded) return Error(ENOENT);
        return true;
    }
    bool SoftConverter(int s, int channel, int /*range*/, TComediPolynomial& p) override {
        if (!CalibrationLoaded || !Valid(s) || !(Subdevices[static_cast<std::size_t>(s)].Flags & kComediSoftCalibrated))
            return Error(EINVAL);
        if (!CalibratedInputs.empty() &&
            std::find(CalibratedInputs.begin(), CalibratedInputs.end(), channel) == CalibratedInputs.end())
            return Error(EINVAL);
        p = Calibration;
        return true;
    }
    // As the library gives it: linear from the range's minimum at 0 to its maximum at maxdata.
    std::vector<TComediCaldac> CalibrationSettings(int s, int channel, int range, TComediReference reference) override {
        if (!CalibrationLoaded || s != AnalogSubdevice()) return {};
        return CaldacValues(channel, range, reference);
    }
    bool ApplyCalibration(int s, int channel, int range, TComediReference reference) override {
        if (!CalibrationLoaded) return Error(ENOENT);
        if (CaldacsFail) return Error(EIO);
        const auto values = CalibrationSettings(s, channel, range, reference);
        if (values.empty()) return Error(EINVAL);
        for (const TComediCaldac& c : values) Caldacs[{c.Subdevice, c.Channel}] = c.Value;
        Applied.push_back({channel, range, reference, Commands});
        return true;
    }
    bool HardConverter(int s, int /*channel*/, int range, TComediPolynomial& p) override {
        if (!Valid(s)) return Error(EINVAL);
        const TFakeSubdevice& d = Subdevices[static_cast<std::size_t>(s)];
        if (range < 0 || range >= static_cast<int>(d.Ranges.size())) return Error(EINVAL);
        const TComediRange& r = d.Ranges[static_cast<std::size_t>(range)];
        p = TComediPolynomial{};
        p.Order = 1;
        p.Coefficients[0] = r.Min;
        p.Coefficients[1] = (r.Max - r.Min) / d.MaxData;
        return true;
    }

    bool Cancel(int /*subdevice*/) override {
        ++Cancels;
        Active = Busy = Armed = false;
        Written = ReadBytes = 0;
        return true;
    }

    std::int64_t BufferSize(int) override { return BufferBytes; }
    std::int64_t MaxBufferSize(int) override { return MostBufferBytes; }
    bool SetBufferSize(int, std::int64_t bytes) override {
        if (bytes > MostBufferBytes) return Error(EPERM);
        BufferBytes = bytes;
        return true;
    }
    std::int64_t BufferContents(int) override {
        if (ContentsFail) return Error(EIO), -1;
        Update();
        if (!Busy) return Error(EINVAL), -1;  // no command of this reader
        const std::int64_t waiting = Written * Width - ReadBytes;
        if (waiting == 0 && !Active && !Armed) {
            Busy = false;  // the end is told: the command is over
            if (Overflowed || Failed) return Error(EPIPE), -1;
        }
        return waiting;
    }

    std::int64_t Read(int, void* data, std::size_t bytes) override {
        if (ReadErrno != 0) return Error(ReadErrno), -1;
        Update();
        if (!Busy) return 0;
        const std::int64_t waiting = Written * Width - ReadBytes;
        if (waiting == 0) {
            if (Active || Armed) return Error(EAGAIN), -1;
            Busy = false;  // the reader has seen the end
            if (Overflowed || Failed) return Error(EPIPE), -1;
            return 0;
        }
        Offsets();
        std::int64_t n = std::min<std::int64_t>(waiting, static_cast<std::int64_t>(bytes));
        if (ReadChunk > 0) n = std::min<std::int64_t>(n, static_cast<std::int64_t>(ReadChunk));
        auto* out = static_cast<std::uint8_t*>(data);
        for (std::int64_t i = 0; i < n; ++i) {
            const std::int64_t at = ReadBytes + i;
            const std::int64_t sample = at / Width;
            const std::uint32_t v = SampleAt(sample);
            out[i] = static_cast<std::uint8_t>(v >> (8 * (at % Width)));
        }
        ReadBytes += n;
        return n;
    }

    // As comedilib: only DIO lines are configured.
    bool ConfigureLine(int s, int line, bool output) override {
        if (!Digital(s, line)) return false;
        auto& d = Subdevices[static_cast<std::size_t>(s)];
        if (d.Type != TComediSubdeviceType::DigitalIO) return Error(EINVAL);
        if (d.ConfigErrno != 0) return Error(d.ConfigErrno);
        d.Output[static_cast<std::size_t>(line)] = output ? 1 : 0;
        return true;
    }
    bool WriteLine(int s, int line, int value) override {
        if (!Digital(s, line)) return false;
        auto& d = Subdevices[static_cast<std::size_t>(s)];
        if (d.BitsErrno != 0) return Error(d.BitsErrno);
        d.Latch = (d.Latch & ~(1u << line)) | (static_cast<std::uint32_t>(value != 0) << line);
        Writes.push_back({s, line, value != 0 ? 1 : 0});
        return true;
    }
    bool Lines(int s, std::uint32_t mask, std::uint32_t& bits, int first) override {
        if (!Digital(s, first)) return false;
        auto& d = Subdevices[static_cast<std::size_t>(s)];
        if (d.BitsErrno != 0) return Error(d.BitsErrno);
        for (int k = 0; k < 32 && first + k < d.Channels; ++k)
            if (mask >> k & 1u) {
                const int line = first + k;
                const std::uint32_t v = bits >> k & 1u;
                d.Latch = (d.Latch & ~(1u << line)) | (v << line);
                Writes.push_back({s, line, static_cast<int>(v)});
            }
        std::uint32_t now = 0;
        for (int line = first; line < d.Channels && line < 32; ++line) {
            const std::uint32_t v = d.Output[static_cast<std::size_t>(line)] ? d.Latch >> line & 1u : d.Inputs >> line & 1u;
            now |= v << (line - first);
        }
        bits = d.ReadsZero ? 0u : now;
        return true;
    }

    int LastErrorNumber() override { return Errno; }
    std::string LastError() override { return std::strerror(Errno); }

    // The value of input `input` at `scan` as the device delivers it (the
    // calibration DACs' error aside).
    std::uint32_t Played(int input, std::int64_t scan) const {
        return std::min(Wave(input, scan), Subdevices[static_cast<std::size_t>(Started.Subdevice)].MaxData);
    }

private:
    bool Valid(int s) const { return s >= 0 && s < static_cast<int>(Subdevices.size()); }
    int AnalogSubdevice() const {
        for (std::size_t s = 0; s < Subdevices.size(); ++s)
            if (Subdevices[s].Type == TComediSubdeviceType::AnalogInput) return static_cast<int>(s);
        return -1;
    }
    // What each list element reads off by: DacError where the DACs are not at its file's values.
    void Offsets() {
        ElementError.assign(Started.Channels.size(), 0);
        if (DacError == 0) return;
        for (std::size_t e = 0; e < Started.Channels.size(); ++e) {
            const TComediChannel& c = Started.Channels[e];
            const auto values = CaldacValues(c.Channel, c.Range, c.Reference);
            bool set = !values.empty();
            for (const TComediCaldac& v : values) {
                const auto at = Caldacs.find({v.Subdevice, v.Channel});
                set = set && at != Caldacs.end() && at->second == v.Value;
            }
            ElementError[e] = set ? 0 : DacError;
        }
    }
    bool Error(int e) {
        Errno = e;
        return false;
    }
    bool Digital(int s, int line) {
        if (LinesFail) return Error(EIO);
        if (!Valid(s) || line < 0 || line >= Subdevices[static_cast<std::size_t>(s)].Channels) return Error(EINVAL);
        const auto t = Subdevices[static_cast<std::size_t>(s)].Type;
        if (t != TComediSubdeviceType::DigitalIO && t != TComediSubdeviceType::DigitalOutput) return Error(EINVAL);
        return true;
    }
    std::uint32_t SampleAt(std::int64_t sample) const {
        const std::int64_t scan = sample / Elements;
        const auto element = static_cast<std::size_t>(sample % Elements);
        const auto& e = Started.Channels[element];
        return std::min(Played(e.Channel, scan) + ElementError[element],
                        Subdevices[static_cast<std::size_t>(Started.Subdevice)].MaxData);
    }
    // Writes the samples due at the clock's time; an overrun when they no longer fit.
    void Update() {
        if (!Active) return;
        std::int64_t scans = static_cast<std::int64_t>(
            static_cast<double>((Clock.MonotonicMs() - StartMs) * 1000000 / PeriodNs) * Pace);
        if (FreezeAtScan >= 0) scans = std::min(scans, FreezeAtScan);
        bool ends = false, fails = false;
        if (EndAtScan >= 0 && scans >= EndAtScan) scans = EndAtScan, ends = true;
        if (FailAtScan >= 0 && scans >= FailAtScan) scans = FailAtScan, fails = true;
        const std::int64_t due = scans * Elements;
        const std::int64_t fit = (ReadBytes + BufferBytes) / Width;
        if (due > fit) {
            Written = fit;
            Active = false;
            Overflowed = true;
            return;
        }
        Written = due;
        if (ends || fails) {
            Active = false;
            Failed = fails;
        }
    }

    IClock& Clock;
    int Errno = 0;
    bool Active = false;      // acquiring
    bool Armed = false;       // waiting for its internal trigger
    bool Busy = false;        // a command holds the subdevice until its end is read or it is cancelled
    bool Overflowed = false;
    bool Failed = false;
    std::int64_t StartMs = 0;
    std::int64_t PeriodNs = 1;
    std::int64_t Elements = 0;
    int Width = 0;
    std::int64_t Written = 0;    // samples
    std::int64_t ReadBytes = 0;
    std::vector<std::uint32_t> ElementError;
};

// Device nodes for the fake devices a test owns; paths without a device
// fail to open with ENOENT, or with the error number the test gives.
class TFakeComediSystem final : public IComediSystem {
public:
    std::map<std::string, TFakeComediDevice*> Devices;
    std::map<std::string, int> OpenErrors;
    int Opens = 0;

    std::vector<std::string> DevicePaths() override {
        std::vector<std::string> paths;
        for (const auto& [p, d] : Devices) paths.push_back(p);
        for (const auto& [p, e] : OpenErrors)
            if (!Devices.count(p)) paths.push_back(p);
        std::sort(paths.begin(), paths.end());
        return paths;
    }
    std::unique_ptr<IComediDevice> Open(const std::string& path, int& errorNumber, std::string& reason) override {
        ++Opens;
        const auto e = OpenErrors.find(path);
        const auto d = Devices.find(path);
        if (e != OpenErrors.end() || d == Devices.end()) {
            errorNumber = e != OpenErrors.end() ? e->second : ENOENT;
            reason = std::strerror(errorNumber);
            return nullptr;
        }
        return std::make_unique<THandle>(*d->second);
    }

private:
    // An open handle on a fake device the test keeps.
    class THandle final : public IComediDevice {
    public:
        explicit THandle(TFakeComediDevice& d) : D(d) {}
        std::string BoardName() override { return D.BoardName(); }
        std::string DriverName() override { return D.DriverName(); }
        int SubdeviceCount() override { return D.SubdeviceCount(); }
        TComediSubdevice Subdevice(int s) override { return D.Subdevice(s); }
        std::uint32_t MaxData(int s, int c) override { return D.MaxData(s, c); }
        std::vector<TComediRange> Ranges(int s, int c) override { return D.Ranges(s, c); }
        bool TimedCommand(int s, int n, std::uint32_t p, TComediCommand& c) override { return D.TimedCommand(s, n, p, c); }
        int CommandTest(TComediCommand& c) override { return D.CommandTest(c); }
        bool Command(const TComediCommand& c) override { return D.Command(c); }
        bool Cancel(int s) override { return D.Cancel(s); }
        bool InternalTrigger(int s, std::uint32_t t) override { return D.InternalTrigger(s, t); }
        std::string CalibrationPath() override { return D.CalibrationPath(); }
        bool LoadCalibration(const std::string& path) override { return D.LoadCalibration(path); }
        bool SoftConverter(int s, int c, int r, TComediPolynomial& p) override { return D.SoftConverter(s, c, r, p); }
        bool HardConverter(int s, int c, int r, TComediPolynomial& p) override { return D.HardConverter(s, c, r, p); }
        std::vector<TComediCaldac> CalibrationSettings(int s, int c, int r, TComediReference a) override {
            return D.CalibrationSettings(s, c, r, a);
        }
        bool ApplyCalibration(int s, int c, int r, TComediReference a) override { return D.ApplyCalibration(s, c, r, a); }
        std::int64_t BufferSize(int s) override { return D.BufferSize(s); }
        std::int64_t MaxBufferSize(int s) override { return D.MaxBufferSize(s); }
        bool SetBufferSize(int s, std::int64_t b) override { return D.SetBufferSize(s, b); }
        std::int64_t BufferContents(int s) override { return D.BufferContents(s); }
        std::int64_t Read(int s, void* data, std::size_t bytes) override { return D.Read(s, data, bytes); }
        bool ConfigureLine(int s, int l, bool o) override { return D.ConfigureLine(s, l, o); }
        bool WriteLine(int s, int l, int v) override { return D.WriteLine(s, l, v); }
        bool Lines(int s, std::uint32_t m, std::uint32_t& b, int f) override { return D.Lines(s, m, b, f); }
        int LastErrorNumber() override { return D.LastErrorNumber(); }
        std::string LastError() override { return D.LastError(); }

    private:
        TFakeComediDevice& D;
    };
};

// A multifunction card: 16 analog inputs (±10, ±5, ±1, ±0.2 V) at `bits`
// resolution, 16-bit or 32-bit samples, 24 digital lines.
inline void MakeMultifunction(TFakeComediDevice& d, int inputs = 16, int bits = 16, bool longSamples = false,
                              int lines = 24) {
    TFakeSubdevice ai;
    ai.Type = TComediSubdeviceType::AnalogInput;
    ai.Channels = inputs;
    ai.Flags = kComediCanScan | kComediGround | (longSamples ? kComediLongSamples : 0u);
    ai.MaxData = static_cast<std::uint32_t>((std::uint64_t{1} << bits) - 1);
    ai.Ranges = {{-10, 10}, {-5, 5}, {-1, 1}, {-0.2, 0.2}};
    TFakeSubdevice ao;
    ao.Type = TComediSubdeviceType::AnalogOutput;
    ao.Channels = 2;
    TFakeSubdevice dio;
    dio.Type = TComediSubdeviceType::DigitalIO;
    dio.Channels = lines;
    d.Subdevices = {ai, ao, dio};
}

// A National Instruments-like multifunction card: 16 analog inputs that read
// against ground, common or differentially, calibration DACs (subdevice 5),
// an 8-line DIO (subdevice 2), PFI lines (7) whose bit calls fail
// (EINVAL) and RTSI lines (10) that take writes and read 0, both internal.
inline void MakeNiCard(TFakeComediDevice& d) {
    MakeMultifunction(d, 16, 16, false, 8);
    d.Subdevices[0].Flags |= kComediCommon | kComediDiff;
    TFakeSubdevice other;
    other.Type = TComediSubdeviceType::Other;
    other.Channels = 3;
    TFakeSubdevice caldacs;
    caldacs.Type = TComediSubdeviceType::Calibration;
    caldacs.Channels = 12;
    TFakeSubdevice pfi;
    pfi.Type = TComediSubdeviceType::DigitalIO;
    pfi.Channels = 10;
    pfi.Flags = kComediInternal;
    pfi.BitsErrno = EINVAL;
    TFakeSubdevice unused;
    TFakeSubdevice rtsi;
    rtsi.Type = TComediSubdeviceType::DigitalIO;
    rtsi.Channels = 8;
    rtsi.Flags = kComediInternal;
    rtsi.ReadsZero = true;
    d.Subdevices.insert(d.Subdevices.end(), {other, other, caldacs, other, pfi, unused, other, rtsi});
}

// A relay card: one digital output subdevice of `lines` lines.
inline void MakeRelayCard(TFakeComediDevice& d, int lines = 16) {
    d.Name = "fake-relays";
    TFakeSubdevice out;
    out.Type = TComediSubdeviceType::DigitalOutput;
    out.Channels = lines;
    d.Subdevices = {out};
}

}  // namespace korvalin::test
