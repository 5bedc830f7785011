#include "comedi/ComediBoard.h"

#include <grp.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/CNumberFormat.h"

namespace korvalin {

namespace {

// Relative: the board's timer may round the scan period this far; a rate
// within it that drifts a scan or more over the recording is asked about.
constexpr double kRateTolerance = 1e-4;
constexpr std::int64_t kStagingBytes = 256 * 1024;  // bytes read per device call at most
constexpr int kTestPasses = 5;                      // the command test settles its arguments in a few passes
constexpr int kPortLines = 16;                      // ports 10 and 11, eight lines each

bool IsDigital(TComediSubdeviceType t) {
    return t == TComediSubdeviceType::DigitalIO || t == TComediSubdeviceType::DigitalOutput;
}

// The first subdevice of a type, -1 when there is none.
int FindSubdevice(IComediDevice& device, TComediSubdeviceType type, int skip = -1) {
    for (int s = 0; s < device.SubdeviceCount(); ++s)
        if (s != skip && device.Subdevice(s).Type == type) return s;
    return -1;
}

std::string RateText(double rate) {
    const TCNumberFormat cNumbers;  // "." whatever the locale
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", rate);
    return text;
}

// "digital subdevice 2 has 8 lines: port 11 is missing".
std::string LinesText(int subdevice, int lines) {
    if (subdevice < 0) return "it has no digital lines: ports 10 and 11 are missing";
    std::string text = "digital subdevice " + std::to_string(subdevice) + " has " + std::to_string(lines) +
                       (lines == 1 ? " line: " : " lines: ");
    if (lines <= 8) text += lines == 8 ? "port 11 is missing" : "port 10 is short of lines and port 11 is missing";
    else text += "port 11 has lines 8 to " + std::to_string(lines - 1) + " only";
    return text;
}

// The message of a device node that would not open.
std::string OpenMessage(const std::string& what, const std::string& path, int error, const std::string& reason) {
    std::string text = "Cannot open the " + what + " " + path + ": " + reason;
    if (error == EACCES || error == EPERM) {
        std::string owner;
        struct stat st {};
        if (stat(path.c_str(), &st) == 0)
            if (const struct group* g = getgrgid(st.st_gid)) owner = g->gr_name;
        text += ". The user needs read and write access to it: add the user to the group " +
                (owner.empty() ? std::string("that owns it") : owner) + " and log in again";
    } else if (error == ENOTTY) {
        text += " (it is not a Comedi device)";
    }
    return text + ".";
}

}  // namespace

TComediBoard::TComediBoard(IComediSystem& system) : System(system) {}

TComediBoard::~TComediBoard() { Close(); }

void TComediBoard::Close() {
    if (Running && Main) Main->Cancel(AnalogSub);
    Running = false;
    Ring = nullptr;
    Second.reset();
    Main.reset();
    Relay = TLineSet{};
    AnalogSub = DigitalSub = -1;
    DigitalCount = 0;
    Notes.clear();
    SoftCal = CalRead = false;
    CalPath.clear();
    CalProblem.clear();
    Accepted = false;
    RecordSeconds = 0;
}

std::string TComediBoard::Who() const {
    return MainName.empty() ? MainPath : MainPath + " (" + MainName + ")";
}

TResult TComediBoard::Open(const TComediBoardChoice& choice) {
    Close();
    Faults = {};
    MainPath = choice.Device;
    MainName.clear();
    int error = 0;
    std::string reason;
    Main = System.Open(choice.Device, error, reason);
    if (!Main) return TResult::Failure(OpenMessage("board", choice.Device, error, reason));
    MainName = Main->BoardName();

    // The analog inputs: the first subdevice that runs timed input commands.
    bool anyInput = false;
    for (int s = 0; s < Main->SubdeviceCount() && AnalogSub < 0; ++s) {
        const TComediSubdevice d = Main->Subdevice(s);
        if (d.Type != TComediSubdeviceType::AnalogInput) continue;
        anyInput = true;
        if (d.Flags & kComediCanScan) AnalogSub = s;
    }
    if (AnalogSub < 0) {
        const std::string text = Who() + ": " +
                                 (anyInput ? "its analog inputs cannot scan continuously (no command support)"
                                           : "it has no analog inputs") + ".";
        Close();
        return TResult::Failure(text);
    }
    SoftCal = (Main->Subdevice(AnalogSub).Flags & kComediSoftCalibrated) != 0;
    ReadCalibration();
    DigitalSub = FindSubdevice(*Main, TComediSubdeviceType::DigitalIO);
    if (DigitalSub < 0) DigitalSub = FindSubdevice(*Main, TComediSubdeviceType::DigitalOutput);
    DigitalCount = DigitalSub >= 0 ? Main->Subdevice(DigitalSub).Channels : 0;
    if (DigitalCount < kPortLines)
        Notes.push_back(Who() + ": " + LinesText(DigitalSub, DigitalCount) + "; the outputs of subjects " +
                        std::to_string(DigitalCount + 1) + " to 16 have no line.");

    // The relay lines.
    if (!choice.RelayDevice.empty()) {
        IComediDevice* device = Main.get();
        std::string who = Who();
        if (choice.RelayDevice != choice.Device) {
            Second = System.Open(choice.RelayDevice, error, reason);
            if (!Second) {
                const std::string text = OpenMessage("relay board", choice.RelayDevice, error, reason);
                Close();
                return TResult::Failure(text);
            }
            device = Second.get();
            who = choice.RelayDevice + " (" + Second->BoardName() + ")";
        }
        int sub = choice.RelaySubdevice;
        if (sub < 0) {
            const int skip = device == Main.get() ? DigitalSub : -1;
            sub = FindSubdevice(*device, TComediSubdeviceType::DigitalIO, skip);
            if (sub < 0) sub = FindSubdevice(*device, TComediSubdeviceType::DigitalOutput, skip);
        }
        if (device == Main.get() && sub == DigitalSub && sub >= 0) {
            // A run without stimulation makes port 10 inputs: relays and motors there would stop.
            const std::string text = who + ": subdevice " + std::to_string(sub) +
                                     " carries board 0's ports 10 and 11 (the subjects' output lines); the relays "
                                     "need other lines.";
            Close();
            return TResult::Failure(text);
        }
        if (sub < 0 || sub >= device->SubdeviceCount() || !IsDigital(device->Subdevice(sub).Type)) {
            const std::string text =
                who + ": " +
                (sub < 0 ? std::string("it has no digital lines for the relays")
                         : "subdevice " + std::to_string(sub) + " has no digital outputs for the relays") + ".";
            Close();
            return TResult::Failure(text);
        }
        Relay = {device, sub, device->Subdevice(sub).Channels, who + ", subdevice " + std::to_string(sub)};
        if (Relay.Count < kPortLines) {
            const int motor = Relay.Count / 2 + 1;  // the first motor short of its two lines
            Notes.push_back(who + ": " + LinesText(sub, Relay.Count) + "; relays " + std::to_string(Relay.Count + 1) +
                            " to 16 and motors " + std::to_string(motor) + " to 8 have no line.");
        }
    }
    return TResult::Success();
}

void TComediBoard::ReadCalibration() {
    CalRead = false;
    CalPath.clear();
    CalProblem.clear();
    if (!SoftCal) return;
    CalPath = Main->CalibrationPath();
    if (CalPath.empty()) {
        CalProblem = "the library names none for it";
        return;
    }
    CalRead = Main->LoadCalibration(CalPath);
    if (!CalRead) CalProblem = Main->LastError();
}

TComediBoard::TLineSet TComediBoard::LinesOf(int board) const {
    if (board == 0 && Main && DigitalSub >= 0) return {Main.get(), DigitalSub, DigitalCount, Who()};
    if (board == 1) return Relay;
    return {};
}

std::int32_t TComediBoard::Fail(int board, std::int32_t code, const std::string& text) {
    if (board == 0 || board == 1) Faults[static_cast<std::size_t>(board)] = text;
    return code;
}

std::string TComediBoard::ErrorText(int board) const {
    return board == 0 || board == 1 ? Faults[static_cast<std::size_t>(board)] : std::string();
}

// ------------------------------------------------------------------ names and lines

std::int32_t TComediBoard::BoardName(int board, std::string& name) {
    name.clear();
    if (!Main) return Fail(board, kNotOpen, "No board is open.");
    if (board == 0) {
        name = MainName;
        return kBoardNoError;
    }
    if (board == 1 && Relay.Device) {
        name = Relay.Device->BoardName();
        return kBoardNoError;
    }
    return Fail(board, kBadBoard, Who() + ": there is no board " + std::to_string(board) + ".");
}

std::int32_t TComediBoard::DeclareRevision(float /*revision*/) { return kBoardNoError; }

std::int32_t TComediBoard::SetupCounter(int board) {
    return board == 0 || board == 1 ? kBoardNoError : kBadBoard;
}

std::int32_t TComediBoard::ConfigurePort(int board, int port, int direction) {
    if (port != kPortA && port != kPortB) return Fail(board, kBadPort, "There is no port " + std::to_string(port) + ".");
    if (direction != kPortOutput && direction != kPortInput) return kBadPort;
    const TLineSet lines = LinesOf(board);
    const int first = (port - kPortA) * 8;
    if (!lines.Device || first >= lines.Count)
        return Fail(board, kNoLines, (lines.Device ? lines.Who : Who()) + ": board " + std::to_string(board) +
                                         " has no lines for port " + std::to_string(port) + ".");
    for (int line = first; line < first + 8 && line < lines.Count; ++line)
        if (!lines.Device->ConfigureLine(lines.Subdevice, line, direction == kPortOutput))
            return Fail(board, kLineFailed, lines.Who + ": line " + std::to_string(line) + " cannot be configured: " +
                                                lines.Device->LastError() + ".");
    return kBoardNoError;
}

std::int32_t TComediBoard::SetBit(int board, int port, int bit, int value) {
    if (port != kPortA && port != kPortB) return Fail(board, kBadPort, "There is no port " + std::to_string(port) + ".");
    const TLineSet lines = LinesOf(board);
    const int line = (port - kPortA) * 8 + bit;
    if (!lines.Device || bit < 0 || line >= lines.Count)
        return Fail(board, kNoLines, (lines.Device ? lines.Who : Who()) + ": board " + std::to_string(board) +
                                         " has no line " + std::to_string(line) + ".");
    if (!lines.Device->WriteLine(lines.Subdevice, line, value != 0 ? 1 : 0))
        return Fail(board, kLineFailed,
                    lines.Who + ": line " + std::to_string(line) + " cannot be set: " + lines.Device->LastError() + ".");
    return kBoardNoError;
}

std::int32_t TComediBoard::WritePort(int board, int port, int value) {
    if (port != kPortA && port != kPortB) return Fail(board, kBadPort, "There is no port " + std::to_string(port) + ".");
    const TLineSet lines = LinesOf(board);
    const int first = (port - kPortA) * 8;
    if (!lines.Device || first >= lines.Count)
        return Fail(board, kNoLines, (lines.Device ? lines.Who : Who()) + ": board " + std::to_string(board) +
                                         " has no lines for port " + std::to_string(port) + ".");
    const int n = std::min(8, lines.Count - first);
    const std::uint32_t mask = (1u << n) - 1u;
    std::uint32_t bits = static_cast<std::uint32_t>(value) & mask;
    if (!lines.Device->Lines(lines.Subdevice, mask, bits, first))
        return Fail(board, kLineFailed, lines.Who + ": port " + std::to_string(port) + " cannot be written: " +
                                            lines.Device->LastError() + ".");
    return kBoardNoError;
}

// ------------------------------------------------------------------ buffers

std::uint16_t* TComediBoard::AllocateScanBuffer(std::int64_t points) {
    if (points <= 0) return nullptr;
    TBuffer b;
    b.Data.reset(new (std::nothrow) std::uint16_t[static_cast<std::size_t>(points)]);
    if (!b.Data) return nullptr;
    std::fill(b.Data.get(), b.Data.get() + points, kZeroVoltCount);
    b.Points = points;
    Buffers.push_back(std::move(b));
    return Buffers.back().Data.get();
}

std::int32_t TComediBoard::ReleaseScanBuffer(std::uint16_t* buffer) {
    if (buffer == nullptr) return kBoardNoError;
    const auto it = std::find_if(Buffers.begin(), Buffers.end(), [&](const TBuffer& b) { return b.Data.get() == buffer; });
    if (it == Buffers.end()) return kBadBuffer;
    if (Ring == buffer) {  // never write into a freed buffer
        if (Running && Main) Main->Cancel(AnalogSub);
        Running = false;
        Ring = nullptr;
    }
    Buffers.erase(it);
    return kBoardNoError;
}

// ------------------------------------------------------------------ the scan

std::int32_t TComediBoard::CheckNeeds() {
    if (Needs.OutputLines > DigitalCount)
        return Fail(0, kCannotScan, Who() + ": it has " + std::to_string(DigitalCount) +
                                        " digital lines; the set-up switches " + std::to_string(Needs.OutputLines) +
                                        " subject outputs.");
    if (Needs.RelayLines > Relay.Count)
        return Fail(0, kCannotScan,
                    Relay.Device ? Relay.Who + ": it has " + std::to_string(Relay.Count) +
                                       " digital lines; the motors of the protocol need " +
                                       std::to_string(Needs.RelayLines) + "."
                                 : Who() + ": no digital lines are chosen for the relays; the motors of the "
                                           "protocol need " + std::to_string(Needs.RelayLines) + ".");
    return kBoardNoError;
}

TResult TComediBoard::MakePlan(const TScanList& channels, const TScanList& types, const TScanList& gains, int count,
                               TComediScanPlan& plan) {
    // A calibration file made since the device opened (as the question about it says) is read now.
    if (SoftCal && !CalRead) ReadCalibration();
    return PlanScan(channels, types, gains, count, Needs.Inputs, *Main, AnalogSub, plan,
                    SoftCal && CalRead ? TCalibration::Software : TCalibration::Hardware);
}

std::string TComediBoard::CalibrationFault(const TComediScanPlan& plan) const {
    if (!SoftCal) return {};
    const std::string remedy = "The command comedi_soft_calibrate -f " + MainPath + ", run as root, makes it.";
    if (!CalRead)
        return Who() + ": its analog inputs are calibrated in software, and its calibration file " +
               (CalPath.empty() ? "" : CalPath + " ") + "is missing (" + CalProblem +
               "): without it every reading is off by the board's offset and gain errors. " + remedy;
    if (plan.Uncalibrated.empty()) return {};
    std::string inputs;
    for (const auto& u : plan.Uncalibrated)
        inputs += (inputs.empty() ? "" : ", ") + std::string("input ") + std::to_string(u.Input) + " at ±" +
                  VoltsText(u.Volts) + " V";
    return Who() + ": its calibration file " + CalPath + " holds no calibration for " + inputs +
           ": those readings would be off by the board's offset and gain errors. " + remedy;
}

std::string TComediBoard::DriftFault(std::int32_t asked, double realRate) const {
    // Scans the board gains or loses on the clock by the end of the longest recording.
    const double scans = static_cast<double>(RecordSeconds) * std::fabs(realRate - asked);
    if (!(scans >= 1.0)) return {};
    const TCNumberFormat cNumbers;  // "." whatever the locale
    char text[256];
    std::snprintf(text, sizeof text,
                  " scans at %.4f scans per second, not %d: over a recording of %lld s its times drift %.2f s "
                  "from the clock (%.0f scans).",
                  realRate, asked, static_cast<long long>(RecordSeconds), scans / asked, scans);
    return Who() + text;
}

std::vector<std::string> TComediBoard::ScanQuestions(int board, const TScanList& channels, const TScanList& types,
                                                     const TScanList& gains, int count, std::int32_t rate,
                                                     std::int64_t recordSeconds) {
    Accepted = false;
    RecordSeconds = std::max<std::int64_t>(recordSeconds, 0);
    std::vector<std::string> questions;
    if (board != 0 || !Main || Running) return questions;
    const std::string fault = Faults[0];
    TComediScanPlan plan;
    // What cannot scan at all is told by the start.
    if (MakePlan(channels, types, gains, count, plan) && !plan.Channels.empty()) {
        if (std::string f = CalibrationFault(plan); !f.empty())
            questions.push_back(f + " Go on with uncalibrated readings?");
        TComediCommand cmd;
        double realRate = 0;
        if (rate > 0 && TestCommand(plan, rate, cmd, realRate) == kBoardNoError)
            if (std::string f = DriftFault(rate, realRate); !f.empty()) questions.push_back(f + " Record anyway?");
    }
    Faults[0] = fault;
    return questions;
}

void TComediBoard::AcceptScan(int board) {
    if (board == 0) Accepted = true;
}

std::int32_t TComediBoard::StartBackgroundScan(int board, const TScanList& channels, const TScanList& types,
                                               const TScanList& gains, int count, std::int32_t& rate,
                                               std::int32_t& preTrigger, std::int64_t& points, std::uint16_t* buffer,
                                               int /*options*/) {
    if (board != 0) return Fail(board, kBadBoard, Who() + ": board " + std::to_string(board) + " does not scan.");
    if (!Main) return Fail(0, kNotOpen, "No board is open.");
    if (Running) return Fail(0, kBusy, Who() + ": a scan is already running.");
    // What the user accepted holds for this start alone.
    const bool accepted = Accepted;
    Accepted = false;
    Faults[0].clear();
    Failure = kBoardNoError;
    const auto it = std::find_if(Buffers.begin(), Buffers.end(), [&](const TBuffer& b) { return b.Data.get() == buffer; });
    if (count < 1 || count > kScanEntries || rate <= 0 || points <= 0 || points % count != 0 || it == Buffers.end() ||
        points > it->Points)
        return Fail(0, kBadBuffer, Who() + ": the scan buffer does not hold whole scans.");
    if (std::int32_t r = CheckNeeds(); r != kBoardNoError) return r;
    if (TResult r = MakePlan(channels, types, gains, count, Plan); !r)
        return Fail(0, kCannotScan, Who() + ": " + r.Message + ".");
    if (Plan.Channels.empty()) return Fail(0, kCannotScan, Who() + ": the set-up reads no analog input.");
    if (std::string f = CalibrationFault(Plan); !f.empty() && !accepted) return Fail(0, kNotAccepted, f);

    Entries = count;
    Ring = buffer;
    RingPoints = points;
    RingScans = points / count;
    PointsPerSecond = static_cast<std::int64_t>(rate) * count;
    SampleBytes = (Main->Subdevice(AnalogSub).Flags & kComediLongSamples) ? 4 : 2;
    ScanBytes = static_cast<std::int64_t>(Plan.Channels.size()) * SampleBytes;
    Staging.assign(static_cast<std::size_t>(std::max<std::int64_t>(1, kStagingBytes / ScanBytes) * ScanBytes), 0);
    Samples.assign(Plan.Channels.size(), 0);
    Pending = 0;
    ScansDone = 0;
    TComediCommand cmd;
    const std::int32_t asked = rate;
    std::int32_t r = TestCommand(Plan, asked, cmd, RealRate);
    // The rate the board really gives goes back to the caller.
    if (RealRate > 0) rate = static_cast<std::int32_t>(std::llround(RealRate));
    if (r == kBoardNoError && !accepted)
        if (std::string f = DriftFault(asked, RealRate); !f.empty()) r = Fail(0, kNotAccepted, f);
    if (r == kBoardNoError) r = StartCommand(cmd);
    if (r != kBoardNoError) {
        Ring = nullptr;
        return r;
    }
    preTrigger = 0;
    Running = true;
    return kBoardNoError;
}

std::int32_t TComediBoard::TestCommand(const TComediScanPlan& plan, std::int32_t asked, TComediCommand& cmd,
                                       double& realRate) {
    realRate = 0;
    const auto n = static_cast<int>(plan.Channels.size());
    const auto period = static_cast<std::uint32_t>(std::llround(1e9 / asked));
    const std::string inputs = std::to_string(n) + (n == 1 ? " input" : " inputs");
    if (!Main->TimedCommand(AnalogSub, n, period, cmd))
        return Fail(0, kCannotScan, Who() + ": its analog inputs cannot run a timed scan (" + Main->LastError() + ").");
    cmd.Subdevice = AnalogSub;
    cmd.Channels = plan.Channels;
    cmd.ScanEnd = TComediSource::Count;
    cmd.ScanEndArg = static_cast<std::uint32_t>(n);
    cmd.Stop = TComediSource::None;
    cmd.StopArg = 0;
    int result = -1;
    for (int pass = 0; pass < kTestPasses; ++pass) {
        result = Main->CommandTest(cmd);
        if (result != kComediBadArguments && result != kComediAdjustedArguments) break;
    }
    switch (result) {
        case kComediCommandOk: break;
        case kComediBadSources:
        case kComediBadSourceMix:
            return Fail(0, kCannotScan, Who() + ": it cannot scan " + inputs + " continuously on its own timer.");
        case kComediBadChannelList:
            return Fail(0, kCannotScan, Who() + ": it cannot scan these " + inputs + " at their ranges in one list.");
        case -1:
            return Fail(0, kCannotScan, Who() + ": the scan was refused: " + Main->LastError() + ".");
        default:
            return Fail(0, kCannotScan,
                        Who() + ": it cannot scan " + inputs + " at " + std::to_string(asked) + " scans per second.");
    }
    if (cmd.Stop != TComediSource::None || cmd.Channels != plan.Channels)
        return Fail(0, kCannotScan, Who() + ": it cannot scan " + inputs + " continuously.");
    // A scan that waits for a start no one gives would never deliver a sample.
    if (cmd.Start != TComediSource::Now && cmd.Start != TComediSource::Internal)
        return Fail(0, kCannotScan,
                    Who() + ": its scan would wait for " +
                        (cmd.Start == TComediSource::External ? std::string("an external start signal")
                                                              : std::string("a start trigger the program cannot give")) +
                        ", and no sample would arrive.");
    double scanNs = 0;
    if (cmd.ScanBegin == TComediSource::Timer) scanNs = cmd.ScanBeginArg;
    else if (cmd.ScanBegin == TComediSource::Follow && cmd.Convert == TComediSource::Timer)
        scanNs = static_cast<double>(cmd.ConvertArg) * n;
    if (scanNs <= 0) return Fail(0, kCannotScan, Who() + ": it cannot scan on its own timer.");
    realRate = 1e9 / scanNs;
    if (std::fabs(realRate - asked) > asked * kRateTolerance)
        return Fail(0, kCannotScan, Who() + ": it cannot scan " + inputs + " at " + std::to_string(asked) +
                                        " scans per second; the nearest rate it gives is " + RateText(realRate) + ".");
    return kBoardNoError;
}

std::int32_t TComediBoard::StartCommand(const TComediCommand& cmd) {
    // A device buffer for the ring's seconds where the device allows it.
    const std::int64_t want = RingScans * ScanBytes;
    const std::int64_t most = Main->MaxBufferSize(AnalogSub);
    if (Main->BufferSize(AnalogSub) < want && most > 0) Main->SetBufferSize(AnalogSub, std::min(want, most));
    if (!Main->Command(cmd))
        return Fail(0, kCannotScan, Who() + ": the scan did not start: " + Main->LastError() + ".");
    if (cmd.Start == TComediSource::Internal && !Main->InternalTrigger(AnalogSub, cmd.StartArg)) {
        const std::string why = Main->LastError();
        Main->Cancel(AnalogSub);
        return Fail(0, kCannotScan,
                    Who() + ": its scan waits for an internal trigger, and the trigger was refused: " + why + ".");
    }
    return kBoardNoError;
}

std::int32_t TComediBoard::ScanStatus(int board, std::int16_t& status, std::int64_t& count, std::int64_t& index) {
    if (board != 0) {
        status = 0;
        count = 0;
        index = -1;
        return kBadBoard;
    }
    if (Running) Transfer();
    status = Running ? kScanRunning : 0;
    count = ScansDone * Entries;
    index = count > 0 && RingPoints > 0 ? (count - 1) % RingPoints : -1;
    return Failure;
}

void TComediBoard::EndScan(std::int32_t code, const std::string& text) {
    Running = false;
    Failure = code;
    Faults[0] = text;
    Main->Cancel(AnalogSub);
}

void TComediBoard::Transfer() {
    // The lines of the port entries, once per call.
    std::uint32_t ports = 0;
    if (Plan.ReadsPorts && DigitalSub >= 0 && !Main->Lines(DigitalSub, 0, ports, 0)) ports = 0;

    // Never past the ring's room in front of the second holding the newest point.
    const std::int64_t held = std::max<std::int64_t>(1, RingPoints / PointsPerSecond);
    const std::int64_t countNow = ScansDone * Entries;
    const std::int64_t newestSecond = countNow > 0 ? (countNow - 1) / PointsPerSecond : 0;
    const std::int64_t allowed = std::min((newestSecond + held) * PointsPerSecond, countNow + RingPoints);
    std::int64_t room = allowed / Entries - ScansDone;

    const auto stage = static_cast<std::int64_t>(Staging.size());
    while (room > 0) {
        const std::int64_t waiting = Main->BufferContents(AnalogSub);
        if (waiting < 0) {
            EndScan(kDeviceError, Who() + ": its buffer cannot be read: " + Main->LastError() + ".");
            return;
        }
        std::int64_t want = std::min({waiting, stage - Pending, room * ScanBytes - Pending});
        if (waiting == 0) {
            // Nothing waits: a command that has ended tells why on the next read.
            if (Main->Subdevice(AnalogSub).Flags & kComediRunning) return;
            want = ScanBytes - Pending;
        }
        if (want <= 0) return;
        const std::int64_t got = Main->Read(AnalogSub, Staging.data() + Pending, static_cast<std::size_t>(want));
        if (got == 0) {
            EndScan(kDeviceError, Who() + ": the scan ended by itself.");
            return;
        }
        if (got < 0) {
            const int error = Main->LastErrorNumber();
            if (error == EAGAIN) return;
            if (error == EPIPE)
                EndScan(kOverrun, Who() + ": its buffer overran: the scan came faster than it was read (" +
                                      Main->LastError() + ").");
            else
                EndScan(kDeviceError, Who() + ": the scan failed: " + Main->LastError() + ".");
            return;
        }
        const std::int64_t total = Pending + got;
        const std::int64_t scans = std::min(total / ScanBytes, room);
        for (std::int64_t s = 0; s < scans; ++s) StoreScan(Staging.data() + s * ScanBytes, ports);
        room -= scans;
        Pending = total - scans * ScanBytes;
        if (Pending > 0) std::memmove(Staging.data(), Staging.data() + scans * ScanBytes, static_cast<std::size_t>(Pending));
    }
}

void TComediBoard::StoreScan(const std::uint8_t* bytes, std::uint32_t ports) {
    const std::size_t n = Samples.size();
    if (SampleBytes == 2) {
        for (std::size_t k = 0; k < n; ++k) {
            std::uint16_t v;
            std::memcpy(&v, bytes + 2 * k, 2);
            Samples[k] = v;
        }
    } else {
        for (std::size_t k = 0; k < n; ++k) std::memcpy(&Samples[k], bytes + 4 * k, 4);
    }
    std::uint16_t* slot = Ring + (ScansDone % RingScans) * Entries;
    for (int e = 0; e < Entries; ++e) {
        const TEntryPlan& p = Plan.Entries[static_cast<std::size_t>(e)];
        switch (p.Element) {
            case kEntryZero: slot[e] = kZeroVoltCount; break;
            case kEntryPortA: slot[e] = static_cast<std::uint16_t>(ports & 0xffu); break;
            case kEntryPortB: slot[e] = static_cast<std::uint16_t>(ports >> 8 & 0xffu); break;
            default: slot[e] = ToOffsetBinary(Samples[static_cast<std::size_t>(p.Element)], p.Map); break;
        }
    }
    ++ScansDone;
}

std::int32_t TComediBoard::StopBackground(int board) {
    if (board != 0) return kBadBoard;
    if (Running && Main) Main->Cancel(AnalogSub);
    Running = false;
    return kBoardNoError;
}

}  // namespace korvalin
