/*
 * Adapts comedilib to the IComediDevice and IComediSystem interfaces. Free functions translate
 * between the program's enums and structs and the library's flag bits, trigger sources and packed
 * channel words. TLibraryDevice wraps one open comedi_t handle and stores the error number of its
 * failed calls, which LastErrorNumber and LastError read back. TComediLibrary::DevicePaths scans
 * /dev for comedi nodes. Open opens one node, switches its file to non-blocking reads and hands
 * ownership to a TLibraryDevice. Calibration data is held after LoadCalibration and is used by
 * SoftConverter, CalibrationSettings and ApplyCalibration.
 */
#include "comedi/ComediLibrary.h"

#include "comedi/ComediCodes.h"

#include <comedilib.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace korvalin {

// Either command flag marks the subdevice as able to run scans. Each other library bit maps to one
// program flag, and bits with no mapping are dropped.
std::uint32_t SubdeviceFlagsOf(std::uint32_t f) {
    std::uint32_t flags = 0;
    if (f & (SDF_CMD | SDF_CMD_READ)) flags |= kComediCanScan;
    if (f & SDF_LSAMPL) flags |= kComediLongSamples;
    if (f & SDF_GROUND) flags |= kComediGround;
    if (f & SDF_RUNNING) flags |= kComediRunning;
    if (f & SDF_BUSY) flags |= kComediBusy;
    if (f & SDF_SOFT_CALIBRATED) flags |= kComediSoftCalibrated;
    if (f & SDF_COMMON) flags |= kComediCommon;
    if (f & SDF_DIFF) flags |= kComediDiff;
    if (f & SDF_INTERNAL) flags |= kComediInternal;
    return flags;
}

std::uint32_t ReferenceBits(TComediReference reference) {
    switch (reference) {
        case TComediReference::Ground: return AREF_GROUND;
        case TComediReference::Common: return AREF_COMMON;
        case TComediReference::Differential: return AREF_DIFF;
    }
    // Reached only for a value outside the three enumerators, which falls back to ground.
    return AREF_GROUND;
}

std::uint32_t PackChannel(const TComediChannel& c) {
    // CR_PACK puts channel, range index and reference into one word of the library's channel list.
    // Channel and Range are expected to be non-negative indices.
    return CR_PACK(static_cast<unsigned>(c.Channel), static_cast<unsigned>(c.Range), ReferenceBits(c.Reference));
}

std::uint32_t SourceBits(TComediSource s) {
    switch (s) {
        case TComediSource::None: return TRIG_NONE;
        case TComediSource::Now: return TRIG_NOW;
        case TComediSource::Timer: return TRIG_TIMER;
        case TComediSource::Follow: return TRIG_FOLLOW;
        case TComediSource::Count: return TRIG_COUNT;
        case TComediSource::Internal: return TRIG_INT;
        case TComediSource::External: return TRIG_EXT;
        case TComediSource::Other: return TRIG_OTHER;
    }
    // An enum value outside the listed sources yields TRIG_INVALID.
    return TRIG_INVALID;
}

// Only a single known source maps back. A mask holding several sources, and TRIG_OTHER, both
// become Other, which SourceBits turns into TRIG_OTHER.
TComediSource SourceOf(std::uint32_t bits) {
    switch (bits) {
        case TRIG_NONE: return TComediSource::None;
        case TRIG_NOW: return TComediSource::Now;
        case TRIG_TIMER: return TComediSource::Timer;
        case TRIG_FOLLOW: return TComediSource::Follow;
        case TRIG_COUNT: return TComediSource::Count;
        case TRIG_INT: return TComediSource::Internal;
        case TRIG_EXT: return TComediSource::External;
        default: return TComediSource::Other;
    }
}

// Keeps names that are "comedi" followed by one to three digits, so the number always fits stoi.
// "comedi01" and "comedi1" both give 1 and are merged by the unique step. Example: {"comedi10",
// "comedi2", "comedi", "comedi1234"} gives /dev/comedi2 then /dev/comedi10, sorted by number
// rather than by text.
std::vector<std::string> ComediDeviceNames(const std::vector<std::string>& names) {
    std::vector<int> numbers;
    for (const std::string& name : names) {
        if (name.size() <= 6 || name.size() > 9 || name.compare(0, 6, "comedi") != 0) continue;
        if (!std::all_of(name.begin() + 6, name.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        numbers.push_back(std::stoi(name.substr(6)));
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::vector<std::string> paths;
    for (int n : numbers) paths.push_back("/dev/comedi" + std::to_string(n));
    return paths;
}

namespace {

// A command with its own channel list storage.
struct TRawCommand {
    // Cmd.chanlist points into List, so the struct must outlive any library call that receives
    // Cmd. A copy's chanlist would still point at the source's List.
    comedi_cmd Cmd{};
    std::vector<unsigned> List;
};

// Command flags are always cleared, and every source goes through SourceBits. An empty channel
// list is passed as a null pointer with length 0.
TRawCommand ToRaw(const TComediCommand& c) {
    TRawCommand r;
    for (const auto& e : c.Channels)
        r.List.push_back(PackChannel(e));
    comedi_cmd& m = r.Cmd;
    m.subdev = static_cast<unsigned>(c.Subdevice);
    m.flags = 0;
    m.start_src = SourceBits(c.Start);
    m.start_arg = c.StartArg;
    m.scan_begin_src = SourceBits(c.ScanBegin);
    m.scan_begin_arg = c.ScanBeginArg;
    m.convert_src = SourceBits(c.Convert);
    m.convert_arg = c.ConvertArg;
    m.scan_end_src = SourceBits(c.ScanEnd);
    m.scan_end_arg = c.ScanEndArg;
    m.stop_src = SourceBits(c.Stop);
    m.stop_arg = c.StopArg;
    m.chanlist = r.List.empty() ? nullptr : r.List.data();
    m.chanlist_len = static_cast<unsigned>(r.List.size());
    return r;
}

// Copies back only subdevice, sources and arguments; the channel list and the other fields of c
// keep their values.
void FromRaw(const comedi_cmd& m, TComediCommand& c) {
    c.Subdevice = static_cast<int>(m.subdev);
    c.Start = SourceOf(m.start_src);
    c.StartArg = m.start_arg;
    c.ScanBegin = SourceOf(m.scan_begin_src);
    c.ScanBeginArg = m.scan_begin_arg;
    c.Convert = SourceOf(m.convert_src);
    c.ConvertArg = m.convert_arg;
    c.ScanEnd = SourceOf(m.scan_end_src);
    c.ScanEndArg = m.scan_end_arg;
    c.Stop = SourceOf(m.stop_src);
    c.StopArg = m.stop_arg;
}

// Owns the handle it was given. The destructor releases any parsed calibration and closes the
// device, so copying is deleted to keep a handle from being closed twice.
class TLibraryDevice final : public IComediDevice {
public:
    explicit TLibraryDevice(comedi_t* device) : Device(device) {}
    ~TLibraryDevice() override {
        if (Calibration) comedi_cleanup_calibration(Calibration);
        comedi_close(Device);
    }
    TLibraryDevice(const TLibraryDevice&) = delete;
    TLibraryDevice& operator=(const TLibraryDevice&) = delete;

    std::string BoardName() override { return Text(comedi_get_board_name(Device)); }
    std::string DriverName() override { return Text(comedi_get_driver_name(Device)); }
    // A negative library result means failure and is reported as zero subdevices. These plain
    // queries do not go through Check, so their failures leave Error unchanged.
    int SubdeviceCount() override { return std::max(comedi_get_n_subdevices(Device), 0); }

    TComediSubdevice Subdevice(int s) override {
        TComediSubdevice d;
        const auto sub = static_cast<unsigned>(s);
        switch (comedi_get_subdevice_type(Device, sub)) {
            case COMEDI_SUBD_UNUSED: d.Type = TComediSubdeviceType::Unused; break;
            case COMEDI_SUBD_AI: d.Type = TComediSubdeviceType::AnalogInput; break;
            case COMEDI_SUBD_AO: d.Type = TComediSubdeviceType::AnalogOutput; break;
            case COMEDI_SUBD_DI: d.Type = TComediSubdeviceType::DigitalInput; break;
            case COMEDI_SUBD_DO: d.Type = TComediSubdeviceType::DigitalOutput; break;
            case COMEDI_SUBD_DIO: d.Type = TComediSubdeviceType::DigitalIO; break;
            case COMEDI_SUBD_CALIB: d.Type = TComediSubdeviceType::Calibration; break;
            default: d.Type = TComediSubdeviceType::Other; break;
        }
        // A failed channel count becomes 0. A failed flags query returns with Flags left at the
        // struct's default.
        d.Channels = std::max(comedi_get_n_channels(Device, sub), 0);
        const int flags = comedi_get_subdevice_flags(Device, sub);
        if (flags < 0) return d;
        d.Flags = SubdeviceFlagsOf(static_cast<std::uint32_t>(flags));
        return d;
    }

    std::uint32_t MaxData(int s, int channel) override {
        return comedi_get_maxdata(Device, static_cast<unsigned>(s), static_cast<unsigned>(channel));
    }

    // A negative range count yields an empty list, and the loop also stops at the first range the
    // library cannot return. The low byte of unit is compared with UNIT_volt, and RF_EXTERNAL
    // marks a range scaled by an external reference.
    std::vector<TComediRange> Ranges(int s, int channel) override {
        std::vector<TComediRange> ranges;
        const int n = comedi_get_n_ranges(Device, static_cast<unsigned>(s), static_cast<unsigned>(channel));
        for (int r = 0; r < n; ++r) {
            const comedi_range* range =
                comedi_get_range(Device, static_cast<unsigned>(s), static_cast<unsigned>(channel), static_cast<unsigned>(r));
            if (!range) break;
            ranges.push_back({range->min, range->max, (range->unit & 0xff) == UNIT_volt, (range->unit & RF_EXTERNAL) != 0});
        }
        return ranges;
    }

    // Asks the library for a command sampling `elements` channels every periodNs nanoseconds and
    // copies its sources and arguments into command. On failure, command is untouched.
    bool TimedCommand(int s, int elements, std::uint32_t periodNs, TComediCommand& command) override {
        comedi_cmd m{};
        if (Check(comedi_get_cmd_generic_timed(Device, static_cast<unsigned>(s), &m, static_cast<unsigned>(elements), periodNs)) < 0)
            return false;
        FromRaw(m, command);
        return true;
    }

    // Returns -1 on a library error, otherwise the library's test result, where 0 means the
    // command was accepted as is. For any non-negative result the library's adjusted sources and
    // arguments are copied back, so a caller can test again with them.
    int CommandTest(TComediCommand& command) override {
        TRawCommand raw = ToRaw(command);
        const int r = Check(comedi_command_test(Device, &raw.Cmd));
        if (r >= 0) FromRaw(raw.Cmd, command);
        return r < 0 ? -1 : r;
    }

    bool Command(const TComediCommand& command) override {
        // The data are read through the device file: it must read this subdevice.
        if (comedi_get_read_subdevice(Device) != command.Subdevice &&
            Check(comedi_set_read_subdevice(Device, static_cast<unsigned>(command.Subdevice))) < 0)
            return false;
        // raw lives until comedi_command returns, which keeps the packed channel list valid for
        // the call.
        TRawCommand raw = ToRaw(command);
        return Check(comedi_command(Device, &raw.Cmd)) >= 0;
    }

    bool Cancel(int s) override { return Check(comedi_cancel(Device, static_cast<unsigned>(s))) >= 0; }
    bool InternalTrigger(int s, std::uint32_t trigger) override {
        return Check(comedi_internal_trigger(Device, static_cast<unsigned>(s), trigger)) >= 0;
    }

    std::string CalibrationPath() override {
        // The library's path string is freed here after it is copied; a null path gives an empty
        // string.
        char* path = comedi_get_default_calibration_path(Device);
        const std::string text = Text(path);
        std::free(path);
        return text;
    }
    bool LoadCalibration(const std::string& path) override {
        // Any earlier calibration is dropped first, so after a failed load none is held.
        // SoftConverter then returns false, CalibrationSettings returns an empty list and
        // ApplyCalibration fails with ENOENT.
        if (Calibration) comedi_cleanup_calibration(Calibration);
        Calibration = nullptr;
        // The parser says nothing of a file that is not there: the system says why.
        if (::access(path.c_str(), R_OK) != 0) {
            Error = errno;
            return false;
        }
        Calibration = comedi_parse_calibration_file(path.c_str());
        // The parser reports no error number, so EINVAL is recorded for a file that could not be
        // parsed.
        if (!Calibration) Error = EINVAL;
        return Calibration != nullptr;
    }
    bool SoftConverter(int s, int channel, int range, TComediPolynomial& p) override {
        // Needs a calibration loaded by LoadCalibration. Without one it returns false and leaves
        // Error unchanged.
        if (!Calibration) return false;
        comedi_polynomial_t raw{};
        if (Check(comedi_get_softcal_converter(static_cast<unsigned>(s), static_cast<unsigned>(channel),
                                               static_cast<unsigned>(range), COMEDI_TO_PHYSICAL, Calibration, &raw)) < 0)
            return false;
        p = PolynomialOf(raw);
        return true;
    }
    // Unlike SoftConverter, this ignores the loaded calibration and asks the library for the
    // board's own converter.
    bool HardConverter(int s, int channel, int range, TComediPolynomial& p) override {
        comedi_polynomial_t raw{};
        if (Check(comedi_get_hardcal_converter(Device, static_cast<unsigned>(s), static_cast<unsigned>(channel),
                                               static_cast<unsigned>(range), COMEDI_TO_PHYSICAL, &raw)) < 0)
            return false;
        p = PolynomialOf(raw);
        return true;
    }

    // Collects, in file order, the calibration DAC values of every file setting for this subdevice
    // whose channel, range and reference lists each admit the request; the same DAC may appear
    // more than once. Example: a setting with no channels, ranges {0, 1} and no arefs matches
    // channel 3, range 1, with any reference.
    std::vector<TComediCaldac> CalibrationSettings(int s, int channel, int range, TComediReference reference) override {
        std::vector<TComediCaldac> values;
        if (!Calibration) return values;
        const auto has = [](const unsigned* list, unsigned n, unsigned value) {
            return n == 0 || std::find(list, list + n, value) != list + n;  // an empty list takes every value
        };
        const unsigned aref = ReferenceBits(reference);
        for (unsigned i = 0; i < Calibration->num_settings; ++i) {
            const comedi_calibration_setting_t& set = Calibration->settings[i];
            // num_arefs is capped at CS_MAX_AREFS_LENGTH because arefs is a fixed-size array in
            // the setting.
            if (set.subdevice != static_cast<unsigned>(s) ||
                !has(set.channels, set.num_channels, static_cast<unsigned>(channel)) ||
                !has(set.ranges, set.num_ranges, static_cast<unsigned>(range)) ||
                !has(set.arefs, std::min<unsigned>(set.num_arefs, CS_MAX_AREFS_LENGTH), aref))
                continue;
            for (unsigned k = 0; k < set.num_caldacs; ++k)
                values.push_back({static_cast<int>(set.caldacs[k].subdevice), static_cast<int>(set.caldacs[k].channel),
                                  set.caldacs[k].value});
        }
        return values;
    }
    bool ApplyCalibration(int s, int channel, int range, TComediReference reference) override {
        if (!Calibration) {
            Error = ENOENT;
            return false;
        }
        return Check(comedi_apply_parsed_calibration(Device, static_cast<unsigned>(s), static_cast<unsigned>(channel),
                                                     static_cast<unsigned>(range), ReferenceBits(reference),
                                                     Calibration)) >= 0;
    }

    // Both return the library's byte count, or a negative value after a failed call with Error
    // set.
    std::int64_t BufferSize(int s) override { return Check(comedi_get_buffer_size(Device, static_cast<unsigned>(s))); }
    std::int64_t MaxBufferSize(int s) override { return Check(comedi_get_max_buffer_size(Device, static_cast<unsigned>(s))); }
    bool SetBufferSize(int s, std::int64_t bytes) override {
        // A zero or negative size is refused before the library is called, leaving Error as it
        // was.
        return bytes > 0 && Check(comedi_set_buffer_size(Device, static_cast<unsigned>(s), static_cast<unsigned>(bytes))) >= 0;
    }
    std::int64_t BufferContents(int s) override {
        const int n = Check(comedi_get_buffer_contents(Device, static_cast<unsigned>(s)));
        return n < 0 ? -1 : n;
    }

    // The subdevice is ignored: the device file delivers the read subdevice that Command selected.
    // The file is non-blocking, so with no data waiting the read fails at once with errno EAGAIN,
    // which is stored in Error.
    std::int64_t Read(int /*subdevice*/, void* data, std::size_t bytes) override {
        const ssize_t n = ::read(comedi_fileno(Device), data, bytes);
        if (n < 0) Error = errno;
        return n < 0 ? -1 : static_cast<std::int64_t>(n);
    }

    bool ConfigureLine(int s, int line, bool output) override {
        return Check(comedi_dio_config(Device, static_cast<unsigned>(s), static_cast<unsigned>(line),
                                       output ? COMEDI_OUTPUT : COMEDI_INPUT)) >= 0;
    }
    bool WriteLine(int s, int line, int value) override {
        // Any nonzero value drives the line high.
        return Check(comedi_dio_write(Device, static_cast<unsigned>(s), static_cast<unsigned>(line), value ? 1u : 0u)) >= 0;
    }
    // bits carries the values to write for the lines in writeMask, counted from firstLine. On
    // success it is replaced by the state the library reads back; on failure it is left unchanged.
    bool Lines(int s, std::uint32_t writeMask, std::uint32_t& bits, int firstLine) override {
        unsigned value = bits;
        const int r = Check(comedi_dio_bitfield2(Device, static_cast<unsigned>(s), writeMask, &value, static_cast<unsigned>(firstLine)));
        if (r < 0) return false;
        bits = value;
        return true;
    }

    // Error may hold a library error number from Check, or a system errno from Read or
    // LoadCalibration.
    int LastErrorNumber() override { return Error; }
    std::string LastError() override { return Text(comedi_strerror(Error)); }

private:
    static std::string Text(const char* s) { return s ? std::string(s) : std::string(); }
    static TComediPolynomial PolynomialOf(const comedi_polynomial_t& raw) {
        TComediPolynomial p;
        // The order is capped so the copy reads at most COMEDI_MAX_NUM_POLYNOMIAL_COEFFICIENTS
        // coefficients from raw.
        p.Order = std::min<unsigned>(raw.order, COMEDI_MAX_NUM_POLYNOMIAL_COEFFICIENTS - 1);
        for (unsigned i = 0; i <= p.Order; ++i) p.Coefficients[i] = raw.coefficients[i];
        p.Origin = raw.expansion_origin;
        return p;
    }
    // Keeps the library's error number of a failed call.
    int Check(int result) {
        // Returns result unchanged, so callers can test it against zero in the same expression.
        if (result < 0) Error = comedi_errno();
        return result;
    }

    comedi_t* Device;
    comedi_calibration_t* Calibration = nullptr;  // the device's calibration file, once read
    int Error = 0;  // error number of the last failed call
};

}  // namespace

TComediLibrary::TComediLibrary() = default;

std::vector<std::string> TComediLibrary::DevicePaths() {
    std::vector<std::string> names;
    // If /dev cannot be opened, the name list stays empty and no paths are returned. Every entry,
    // including . and .., is passed on and filtered by ComediDeviceNames.
    if (DIR* dir = opendir("/dev")) {
        while (const dirent* e = readdir(dir)) names.emplace_back(e->d_name);
        closedir(dir);
    }
    return ComediDeviceNames(names);
}

std::unique_ptr<IComediDevice> TComediLibrary::Open(const std::string& path, int& errorNumber, std::string& reason) {
    // Both outputs are cleared first, so on success they read 0 and empty.
    errorNumber = 0;
    reason.clear();
    comedi_t* device = comedi_open(path.c_str());
    if (!device) {
        // comedi_open sets the library's error number rather than errno; a null message becomes
        // "unknown error".
        errorNumber = comedi_errno();
        const char* text = comedi_strerror(errorNumber);
        reason = text ? text : "unknown error";
        return nullptr;
    }
    // Reads must never wait: the acquisition step runs on the window's thread.
    const int fd = comedi_fileno(device);
    const int flags = fcntl(fd, F_GETFL);
    // O_NONBLOCK is added to the existing flags. If either fcntl call fails, the handle is closed
    // here, since no TLibraryDevice owns it yet, and the reason comes from errno.
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        errorNumber = errno;
        reason = std::strerror(errorNumber);
        comedi_close(device);
        return nullptr;
    }
    // From here the device object owns the handle and closes it when destroyed.
    return std::make_unique<TLibraryDevice>(device);
}

}  // namespace korvalin
