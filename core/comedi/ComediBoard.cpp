/*
 * Connects a Comedi acquisition card to a numbered-board interface. Board 0 is the opened device:
 * its first analog input subdevice that can scan does the recording, and its first digital
 * subdevice with connector lines carries ports 10 and 11. Board 1 is a set of relay lines on the
 * same device or on a second one. Open chooses the subdevices, the input reference and the
 * calibration, and collects notes. A scan is planned by PlanScan, checked by TestCommand,
 * optionally questioned through ScanQuestions and AcceptScan, and then started. Each ScanStatus
 * call then runs Transfer, which moves device bytes through a staging buffer into a ring buffer
 * from AllocateScanBuffer, one whole scan at a time.
 */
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

// Input-only digital subdevices do not count: relays and subject outputs need lines that can be
// driven.
bool IsDigital(TComediSubdeviceType t) {
    return t == TComediSubdeviceType::DigitalIO || t == TComediSubdeviceType::DigitalOutput;
}

// The first digital subdevice of a type whose lines reach the connector, -1 when there is none.
int FindSubdevice(IComediDevice& device, TComediSubdeviceType type, int skip = -1) {
    // The skip index lets TakeRelays pass board 0's subject-line subdevice so that the relays
    // never land on the same lines.
    for (int s = 0; s < device.SubdeviceCount(); ++s) {
        const TComediSubdevice d = device.Subdevice(s);
        if (s != skip && d.Type == type && !(d.Flags & kComediInternal)) return s;
    }
    return -1;
}

// Any calibration subdevice counts, whether internal or not, because only the presence of
// calibration DACs matters here.
bool HasCalibrationDacs(IComediDevice& device) {
    for (int s = 0; s < device.SubdeviceCount(); ++s)
        if (device.Subdevice(s).Type == TComediSubdeviceType::Calibration) return true;
    return false;
}

std::string RateText(double rate) {
    const TCNumberFormat cNumbers;  // "." whatever the locale
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", rate);
    return text;
}

// "digital subdevice 2 has 8 lines: port 11 is missing".
std::string LinesText(int subdevice, int lines) {
    // A negative subdevice means FindSubdevice found none, so both ports are reported missing.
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
    // For a permission error the node's owning group is looked up through stat and getgrgid. When
    // either lookup fails, the hint falls back to "that owns it".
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

// Returns the object to its unopened state. The cancel comes first, while Main still exists.
// MainPath, MainName, Faults and the allocated scan buffers survive, so Who, ErrorText and
// pointers held by the caller stay usable afterwards.
void TComediBoard::Close() {
    if (Running && Main) Main->Cancel(AnalogSub);
    Running = false;
    Ring = nullptr;
    Second.reset();
    Main.reset();
    Relay = TLineSet{};
    RelayPath.clear();
    AnalogSub = DigitalSub = -1;
    DigitalCount = 0;
    Notes.clear();
    Refused.clear();
    InputReference = TComediReference::Ground;
    SoftCal = DacCal = CalRead = false;
    CalPath.clear();
    CalProblem.clear();
    Accepted = false;
    RecordSeconds = 0;
}

// Used as the prefix of every message, so that each message names the device path and, once it is
// known, the board name.
std::string TComediBoard::Who() const {
    return MainName.empty() ? MainPath : MainPath + " (" + MainName + ")";
}

TResult TComediBoard::Open(const TComediBoardChoice& choice) {
    // Close first, so that a reopen never keeps subdevices, relays or notes from the previous
    // device. Faults are cleared only here, not in Close.
    Close();
    Faults = {};
    MainPath = choice.Device;
    MainName.clear();
    int error = 0;
    std::string reason;
    Main = System.Open(choice.Device, error, reason);
    // The error number from System.Open chooses between the group hint and the "not a Comedi
    // device" remark.
    if (!Main) return TResult::Failure(OpenMessage("board", choice.Device, error, reason));
    MainName = Main->BoardName();

    // The analog inputs: the first subdevice that runs timed input commands.
    bool anyInput = false;
    // The loop stops at the first analog input with scan support. anyInput tells the two refusals
    // apart: no analog input at all, or analog inputs without command support.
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
        // The device is closed before the failure is returned, so a refused board never stays half
        // open.
        Close();
        return TResult::Failure(text);
    }
    const std::uint32_t inputFlags = Main->Subdevice(AnalogSub).Flags;
    const std::string inputs = "its analog inputs (subdevice " + std::to_string(AnalogSub) + ")";
    // When ChooseReference reports no usable reference, the board is refused. When it yields
    // anything but ground, a note tells the user how the inputs are read.
    if (!ChooseReference(inputFlags, InputReference)) {
        const std::string text = Who() + ": " + inputs + " offer no ground, common or differential reference to read against.";
        Close();
        return TResult::Failure(text);
    }
    if (InputReference != TComediReference::Ground)
        Notes.push_back(Who() + ": " + inputs + " cannot be read against ground; each input is read " +
                        ReferenceText(InputReference) + ".");
    // The two kinds of calibration exclude each other: DAC calibration is considered only when the
    // inputs are not marked as soft-calibrated.
    SoftCal = (inputFlags & kComediSoftCalibrated) != 0;
    DacCal = !SoftCal && HasCalibrationDacs(*Main);
    ReadCalibration();
    // A DIO subdevice is preferred. An output-only subdevice is the fallback, and its lines need
    // no direction set.
    DigitalSub = FindSubdevice(*Main, TComediSubdeviceType::DigitalIO);
    if (DigitalSub < 0) DigitalSub = FindSubdevice(*Main, TComediSubdeviceType::DigitalOutput);
    DigitalCount = DigitalSub >= 0 ? Main->Subdevice(DigitalSub).Channels : 0;
    // With 8 lines, for example, the note says that subjects 9 to 16 have no line. The board still
    // opens.
    if (DigitalCount < kPortLines)
        Notes.push_back(Who() + ": " + LinesText(DigitalSub, DigitalCount) + "; the outputs of subjects " +
                        std::to_string(DigitalCount + 1) + " to 16 have no line.");

    // The relay lines: the chosen ones, or for the default the first that can be driven.
    if (!choice.RelayDevice.empty()) {
        // The chosen lines come first, then the fallbacks in order, and the first set that
        // TakeRelays accepts ends the loop. Without the default, the first refusal fails the whole
        // open. With it, each refusal is recorded in Refused and Notes, and the next set is tried.
        std::vector<TComediLines> tries{{choice.RelayDevice, choice.RelaySubdevice}};
        tries.insert(tries.end(), choice.RelayFallbacks.begin(), choice.RelayFallbacks.end());
        for (const TComediLines& lines : tries) {
            std::string why;
            if (TakeRelays(lines, why)) break;
            if (!choice.RelayDefault) {
                Close();
                return TResult::Failure(why);
            }
            Refused.push_back(lines);
            Notes.push_back(why);
        }
    }
    // The note appears only when the default was used and something was actually refused or not
    // offered. When no lines were asked for, Open stays silent.
    if (!Relay.Device && choice.RelayDefault && (!Refused.empty() || !choice.NotOffered.empty())) {
        Notes.insert(Notes.end(), choice.NotOffered.begin(), choice.NotOffered.end());
        Notes.push_back(Who() + ": no digital lines can drive the relays and motors: they have no line.");
    }
    return TResult::Success();
}

// Claims a subdevice as board 1's relay lines. On success it fills Relay and RelayPath and adds a
// note if there are fewer than 16 lines. On refusal it explains why in the out-parameter and
// closes any second device it opened.
bool TComediBoard::TakeRelays(const TComediLines& lines, std::string& why) {
    IComediDevice* device = Main.get();
    std::string who = Who();
    if (lines.Device != MainPath) {
        int error = 0;
        std::string reason;
        // Assigning Second replaces the device opened by a previous attempt, so at most one second
        // device is held at a time.
        Second = System.Open(lines.Device, error, reason);
        if (!Second) {
            why = OpenMessage("relay board", lines.Device, error, reason);
            return false;
        }
        device = Second.get();
        who = lines.Device + " (" + Second->BoardName() + ")";
    }
    // Each refusal drops a second device opened for this attempt, so a failed try leaves only Main
    // open.
    const auto refuse = [&](const std::string& text) {
        why = text;
        if (device != Main.get()) Second.reset();
        return false;
    };
    int sub = lines.Subdevice;
    // A negative subdevice asks for automatic choice: DIO first, then output-only. On Main the
    // subject-line subdevice is skipped.
    if (sub < 0) {
        const int skip = device == Main.get() ? DigitalSub : -1;
        sub = FindSubdevice(*device, TComediSubdeviceType::DigitalIO, skip);
        if (sub < 0) sub = FindSubdevice(*device, TComediSubdeviceType::DigitalOutput, skip);
    }
    if (device == Main.get() && sub == DigitalSub && sub >= 0)
        // A run without stimulation makes port 10 inputs: relays and motors there would stop.
        return refuse(who + ": subdevice " + std::to_string(sub) +
                      " carries board 0's ports 10 and 11 (the subjects' output lines); the relays need other lines.");
    // This also catches an explicitly chosen subdevice number that is out of range or not digital.
    if (sub < 0 || sub >= device->SubdeviceCount() || !IsDigital(device->Subdevice(sub).Type))
        return refuse(who + ": " +
                      (sub < 0 ? std::string("it has no digital lines for the relays")
                               : "subdevice " + std::to_string(sub) + " has no digital outputs for the relays") + ".");
    const TComediSubdevice d = device->Subdevice(sub);
    if (d.Flags & kComediInternal) return refuse(RelayRefusal(who, sub, InternalLinesReason(d.Channels)));
    // Each line an output and off: lines that cannot be driven are found
    // now, not at the first rotation.
    for (int line = 0; line < std::min(d.Channels, kPortLines); ++line) {
        // Only DIO lines need a direction. Output-only lines are written straight away.
        if (d.Type == TComediSubdeviceType::DigitalIO && !device->ConfigureLine(sub, line, true))
            return refuse(RelayRefusal(who, sub, "line " + std::to_string(line) + " cannot be made an output: " +
                                                     device->LastError()));
        if (!device->WriteLine(sub, line, 0))
            return refuse(RelayRefusal(who, sub, "line " + std::to_string(line) + " cannot be set: " + device->LastError()));
    }
    // The name stored in Who is the one used by the line methods' messages for board 1.
    Relay = {device, sub, d.Channels, who + ", subdevice " + std::to_string(sub)};
    RelayPath = lines.Device;
    // For example, 10 lines give 10 / 2 + 1 = 6, so relays 11 to 16 and motors 6 to 8 are reported
    // without a line. With 9 lines, motor 5 is short of its second line.
    if (Relay.Count < kPortLines) {
        const int motor = Relay.Count / 2 + 1;  // the first motor short of its two lines
        Notes.push_back(who + ": " + LinesText(sub, Relay.Count) + "; relays " + std::to_string(Relay.Count + 1) +
                        " to 16 and motors " + std::to_string(motor) + " to 8 have no line.");
    }
    return true;
}

// Gives back the device path and subdevice actually taken, or an empty value when no relays were
// claimed.
TComediLines TComediBoard::RelayLines() const {
    return Relay.Device ? TComediLines{RelayPath, Relay.Subdevice} : TComediLines{};
}

std::string RelayRefusal(const std::string& who, int subdevice, const std::string& reason) {
    return who + ": subdevice " + std::to_string(subdevice) + " cannot drive the relays: " + reason + ".";
}

std::string InternalLinesReason(int lines) {
    return "the driver marks its " + std::to_string(lines) + (lines == 1 ? " line" : " lines") +
           " internal to the card, with no connector pin";
}

// Only a board that needs calibration has a file looked up and loaded. CalRead becomes true only
// after a successful load, and CalProblem keeps the reason otherwise, for CalibrationFault's
// message.
void TComediBoard::ReadCalibration() {
    CalRead = false;
    CalPath.clear();
    CalProblem.clear();
    if (!SoftCal && !DacCal) return;
    CalPath = Main->CalibrationPath();
    if (CalPath.empty()) {
        CalProblem = "the library names none for it";
        return;
    }
    CalRead = Main->LoadCalibration(CalPath);
    if (!CalRead) CalProblem = Main->LastError();
}

// Board 0 maps to the subject-line subdevice and board 1 to the relay set. Any other number, or a
// missing subdevice, gives an empty set with a null Device, which callers test first.
TComediBoard::TLineSet TComediBoard::LinesOf(int board) const {
    if (board == 0 && Main && DigitalSub >= 0)
        return {Main.get(), DigitalSub, DigitalCount, Who() + ", subdevice " + std::to_string(DigitalSub)};
    if (board == 1) return Relay;
    return {};
}

// Only boards 0 and 1 keep the text for ErrorText. For other numbers the code is returned and the
// text dropped.
std::int32_t TComediBoard::Fail(int board, std::int32_t code, const std::string& text) {
    if (board == 0 || board == 1) Faults[static_cast<std::size_t>(board)] = text;
    return code;
}

std::string TComediBoard::ErrorText(int board) const {
    return board == 0 || board == 1 ? Faults[static_cast<std::size_t>(board)] : std::string();
}

// ------------------------------------------------------------------ names and lines

std::int32_t TComediBoard::BoardName(int board, std::string& name) {
    // The name is cleared first, so a failing call never leaves a stale name behind.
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

// The revision is accepted and ignored, since nothing here depends on it.
std::int32_t TComediBoard::DeclareRevision(float /*revision*/) { return kBoardNoError; }

// No counter is set up: only the board number is checked.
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
    // Lines of an output subdevice are outputs already (the library configures DIO lines only).
    if (lines.Device->Subdevice(lines.Subdevice).Type == TComediSubdeviceType::DigitalOutput)
        return direction == kPortOutput
                   ? kBoardNoError
                   : Fail(board, kLineFailed, lines.Who + ": port " + std::to_string(port) +
                                                  " cannot be made inputs: its lines are outputs only.");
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
    const int on = value != 0 ? 1 : 0;
    if (!lines.Device->WriteLine(lines.Subdevice, line, on))
        return Fail(board, kLineFailed, lines.Who + ": line " + std::to_string(line) + " cannot be set to " +
                                            std::to_string(on) + ": " + lines.Device->LastError() + ".");
    return kBoardNoError;
}

// Writes a port's lines in one call through a mask that covers only the lines that exist.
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
        return Fail(board, kLineFailed, lines.Who + ": lines " + std::to_string(first) + " to " +
                                            std::to_string(first + n - 1) + " (port " + std::to_string(port) +
                                            ") cannot be written: " + lines.Device->LastError() + ".");
    return kBoardNoError;
}

// ------------------------------------------------------------------ buffers

std::uint16_t* TComediBoard::AllocateScanBuffer(std::int64_t points) {
    if (points <= 0) return nullptr;
    TBuffer b;
    b.Data.reset(new (std::nothrow) std::uint16_t[static_cast<std::size_t>(points)]);
    if (!b.Data) return nullptr;
    // Every point starts at the zero-volt count, so ring points not yet written read as zero
    // volts.
    std::fill(b.Data.get(), b.Data.get() + points, kZeroVoltCount);
    b.Points = points;
    Buffers.push_back(std::move(b));
    return Buffers.back().Data.get();
}

// A null pointer is accepted as a no-op. A pointer that was not allocated here gives kBadBuffer
// and frees nothing.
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
    // Needs is filled outside this file. Both checks record their fault under board 0, because the
    // scan start reports them.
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

// Builds the scan plan with the calibration kind that can actually be used. When the file was not
// read, readings fall back to the hardware's own values.
TResult TComediBoard::MakePlan(const TScanList& channels, const TScanList& types, const TScanList& gains, int count,
                               TComediScanPlan& plan) {
    // A calibration file made since the device opened (as the question about it says) is read now.
    if ((SoftCal || DacCal) && !CalRead) ReadCalibration();
    const TCalibration calibration = !CalRead ? TCalibration::Hardware
                                     : SoftCal ? TCalibration::Software
                                               : TCalibration::Dacs;
    return PlanScan(channels, types, gains, count, Needs.Inputs, *Main, AnalogSub, plan, calibration, InputReference);
}

std::int32_t TComediBoard::ApplyCalibration(const TComediScanPlan& plan) {
    // The DACs are set in the order the plan gives, and the first refusal stops the scan start.
    for (const std::size_t k : plan.ApplyOrder) {
        const TComediChannel& c = plan.Channels[k];
        if (!Main->ApplyCalibration(AnalogSub, c.Channel, c.Range, c.Reference))
            return Fail(0, kCannotScan, Who() + ": the calibration of input " + std::to_string(c.Channel) +
                                            " could not be set on its calibration DACs: " + Main->LastError() + ".");
    }
    return kBoardNoError;
}

// Returns an empty string when the board needs no calibration or every planned input is
// calibrated. Otherwise it returns one message for the missing file, or one listing the inputs the
// file lacks and the inputs the DACs cannot hold together.
std::string TComediBoard::CalibrationFault(const TComediScanPlan& plan) const {
    if (!SoftCal && !DacCal) return {};
    const std::string remedy = std::string("The command ") + (SoftCal ? "comedi_soft_calibrate" : "comedi_calibrate") +
                               " -f " + MainPath + ", run as root, makes it.";
    if (!CalRead)
        return Who() + ": its analog inputs are calibrated " +
               (SoftCal ? std::string("in software")
                        : std::string("by calibration DACs, which the driver leaves at mid-scale")) +
               ", and its calibration file " + (CalPath.empty() ? "" : CalPath + " ") + "is missing (" + CalProblem +
               "): without it every reading is off by the board's offset and gain errors. " + remedy;
    std::string missing, shared;
    for (const auto& u : plan.Uncalibrated) {
        // Each uncalibrated input goes into one of two comma-separated lists, according to whether
        // its calibration is absent or only unable to share the DACs.
        std::string& list = u.Shared ? shared : missing;
        list += (list.empty() ? "" : ", ") + std::string("input ") + std::to_string(u.Input) + " at ±" +
                VoltsText(u.Volts) + " V";
    }
    std::string text;
    if (!missing.empty()) text = "its calibration file " + CalPath + " holds no calibration for " + missing;
    if (!shared.empty())
        text += (text.empty() ? "" : "; ") + std::string("its calibration DACs cannot hold the calibration of ") +
                shared + " beside that of the inputs read before";
    if (text.empty()) return {};
    return Who() + ": " + text + ": those readings would be off by the board's offset and gain errors. " +
           (missing.empty() ? std::string("Read them at the range of the others to have them calibrated.") : remedy);
}

// Asks about rates that pass TestCommand's tolerance but still drift by whole scans. For example,
// 3600 s at 1000.05 instead of 1000 scans per second gives 180 scans, a drift of 0.18 s.
std::string TComediBoard::DriftFault(std::int32_t asked, double realRate) const {
    // Scans the board gains or loses on the clock by the end of the longest recording.
    const double scans = static_cast<double>(RecordSeconds) * std::fabs(realRate - asked);
    // Written as a negation so that a NaN count also yields no fault.
    if (!(scans >= 1.0)) return {};
    const TCNumberFormat cNumbers;  // "." whatever the locale
    char text[256];
    std::snprintf(text, sizeof text,
                  " scans at %.4f scans per second, not %d: over a recording of %lld s its times drift %.2f s "
                  "from the clock (%.0f scans).",
                  realRate, asked, static_cast<long long>(RecordSeconds), scans / asked, scans);
    return Who() + text;
}

// Runs the same planning and command test as the start, but only to collect yes/no questions.
// Faults[0] is saved and restored, so the probe leaves the board's error text unchanged. A rate
// outside the tolerance raises no question here: the start reports it.
std::vector<std::string> TComediBoard::ScanQuestions(int board, const TScanList& channels, const TScanList& types,
                                                     const TScanList& gains, int count, std::int32_t rate,
                                                     std::int64_t recordSeconds) {
    // Any earlier acceptance is dropped, so an answer holds only for the questions just asked.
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

// The acceptance is consumed by the next StartBackgroundScan on board 0.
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
    // The buffer must be one of ours and hold whole scans. For example, count 4 with 4000 points
    // gives 1000 scans, while 4002 points is refused.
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
    // The subdevice flag chooses between 4-byte and 2-byte samples. StoreScan relies on this
    // width.
    SampleBytes = (Main->Subdevice(AnalogSub).Flags & kComediLongSamples) ? 4 : 2;
    ScanBytes = static_cast<std::int64_t>(Plan.Channels.size()) * SampleBytes;
    // The staging area holds a whole number of scans, at least one. Six 2-byte channels give
    // 12-byte scans, so 21845 scans, or 262140 bytes.
    Staging.assign(static_cast<std::size_t>(std::max<std::int64_t>(1, kStagingBytes / ScanBytes) * ScanBytes), 0);
    Samples.assign(Plan.Channels.size(), 0);
    Pending = 0;
    ScansDone = 0;
    Fullest = 0;
    TComediCommand cmd;
    const std::int32_t asked = rate;
    // RealRate is set only once TestCommand has derived a scan period, so it stays 0 for earlier
    // refusals.
    std::int32_t r = TestCommand(Plan, asked, cmd, RealRate);
    // What goes back is the rate the recordings run at: the asked one where
    // the board gives it within its timer's rounding (a drift the user
    // accepted included), else the nearest the board gives.
    if (RealRate > 0) rate = r == kBoardNoError ? asked : static_cast<std::int32_t>(std::llround(RealRate));
    if (r == kBoardNoError && !accepted)
        if (std::string f = DriftFault(asked, RealRate); !f.empty()) r = Fail(0, kNotAccepted, f);
    if (r == kBoardNoError) r = ApplyCalibration(Plan);
    if (r == kBoardNoError) r = StartCommand(cmd);
    // On any failure the ring is detached and Running stays false, so Transfer never writes to the
    // buffer.
    if (r != kBoardNoError) {
        Ring = nullptr;
        return r;
    }
    preTrigger = 0;
    Running = true;
    return kBoardNoError;
}

// Fills a continuous, timed command for the plan's channels and derives the scan rate the board
// actually gives. The result is kBoardNoError only when that rate is within kRateTolerance of the
// asked one.
std::int32_t TComediBoard::TestCommand(const TComediScanPlan& plan, std::int32_t asked, TComediCommand& cmd,
                                       double& realRate) {
    realRate = 0;
    const auto n = static_cast<int>(plan.Channels.size());
    // The scan period is in nanoseconds, rounded: 1000 scans per second gives 1000000 ns.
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
    // The test is repeated while the library reports adjusted or bad arguments, so that it can
    // settle them. After kTestPasses passes, the last result decides.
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
        // A result of -1 is reported with the library's last error text.
        case -1:
            return Fail(0, kCannotScan, Who() + ": the scan was refused: " + Main->LastError() + ".");
        default:
            return Fail(0, kCannotScan,
                        Who() + ": it cannot scan " + inputs + " at " + std::to_string(asked) + " scans per second.");
    }
    // A test that changed the stop source or the channel list would no longer scan these inputs
    // endlessly, so it is refused.
    if (cmd.Stop != TComediSource::None || cmd.Channels != plan.Channels)
        return Fail(0, kCannotScan, Who() + ": it cannot scan " + inputs + " continuously.");
    // A scan that waits for a start no one gives would never deliver a sample.
    if (cmd.Start != TComediSource::Now && cmd.Start != TComediSource::Internal)
        return Fail(0, kCannotScan,
                    Who() + ": its scan would wait for " +
                        (cmd.Start == TComediSource::External ? std::string("an external start signal")
                                                              : std::string("a start trigger the program cannot give")) +
                        ", and no sample would arrive.");
    // With a follow scan, the period is the conversion time times the channel count: 10000 ns and
    // 8 inputs give 80000 ns, or 12500 scans per second.
    double scanNs = 0;
    if (cmd.ScanBegin == TComediSource::Timer) scanNs = cmd.ScanBeginArg;
    else if (cmd.ScanBegin == TComediSource::Follow && cmd.Convert == TComediSource::Timer)
        scanNs = static_cast<double>(cmd.ConvertArg) * n;
    if (scanNs <= 0) return Fail(0, kCannotScan, Who() + ": it cannot scan on its own timer.");
    realRate = 1e9 / scanNs;
    // At 1000 scans per second the allowed difference is 0.1 scans per second.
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
    // When the command waits for an internal trigger and the trigger is refused, the command is
    // cancelled so that it does not stay armed.
    if (cmd.Start == TComediSource::Internal && !Main->InternalTrigger(AnalogSub, cmd.StartArg)) {
        const std::string why = Main->LastError();
        Main->Cancel(AnalogSub);
        return Fail(0, kCannotScan,
                    Who() + ": its scan waits for an internal trigger, and the trigger was refused: " + why + ".");
    }
    return kBoardNoError;
}

// Each poll moves waiting data into the ring before reporting. count is the number of points
// stored, and index is the last point written. For example, 4 entries, 300 scans and a 1000-point
// ring give 1200 and 199. Failure keeps the reason of a scan that ended.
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

// Stops the scan and keeps the code and text that later ScanStatus and ErrorText calls report.
void TComediBoard::EndScan(std::int32_t code, const std::string& text) {
    Running = false;
    Failure = code;
    Faults[0] = text;
    Main->Cancel(AnalogSub);
}

// Reads as many whole scans as the device holds and the ring may take, storing each one through
// StoreScan. A stopped or failed command is turned into an EndScan.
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
            // A command that stopped on an error says so once its data are read.
            if (Main->LastErrorNumber() == EPIPE) EndOnBrokenPipe();
            else EndScan(kDeviceError, Who() + ": its buffer cannot be read: " + Main->LastError() + ".");
            return;
        }
        // Fullest keeps the highest fill seen, and EndOnBrokenPipe uses it to tell an overrun from
        // a card error.
        Fullest = std::max(Fullest, waiting);
        // Reads are limited by the bytes waiting, the free staging space and the ring's room, so
        // the total staged never exceeds room whole scans.
        std::int64_t want = std::min({waiting, stage - Pending, room * ScanBytes - Pending});
        if (waiting == 0) {
            // Nothing waits: a command that has ended tells why on the next read.
            if (Main->Subdevice(AnalogSub).Flags & kComediRunning) return;
            // A short read is forced on a command that is no longer running, so that the end or
            // its error is reported on this read.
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
            if (error == EPIPE) EndOnBrokenPipe();
            else EndScan(kDeviceError, Who() + ": the scan failed: " + Main->LastError() + ".");
            return;
        }
        const std::int64_t total = Pending + got;
        const std::int64_t scans = std::min(total / ScanBytes, room);
        for (std::int64_t s = 0; s < scans; ++s) StoreScan(Staging.data() + s * ScanBytes, ports);
        room -= scans;
        // Bytes of an incomplete scan are moved to the front of the staging buffer and completed
        // by the next read.
        Pending = total - scans * ScanBytes;
        if (Pending > 0) std::memmove(Staging.data(), Staging.data() + scans * ScanBytes, static_cast<std::size_t>(Pending));
    }
}

void TComediBoard::EndOnBrokenPipe() {
    // The kernel tells an overrun and an error the card reported alike; a
    // buffer seen (nearly) full overran. Drivers stop short of the last few
    // bytes, or of a transfer that no longer fits: an eighth of slack.
    const std::string reason = Main->LastError();
    const std::int64_t size = Main->BufferSize(AnalogSub);
    // A size that cannot be read counts as an overrun. For a 65536-byte buffer, a high-water mark
    // of 57344 bytes or more counts as an overrun.
    if (size <= 0 || Fullest >= size - size / 8)
        EndScan(kOverrun, Who() + ": its buffer overran: the scan came faster than it was read (" + reason + ").");
    else
        EndScan(kDeviceError, Who() + ": its scan stopped on an error of the card (" + reason + ").");
}

// Unpacks one scan's samples and fills one ring slot. The slot has one entry per scan entry, and
// each entry is a zero-volt count, a port's eight lines, or a converted sample picked by the plan.
void TComediBoard::StoreScan(const std::uint8_t* bytes, std::uint32_t ports) {
    const std::size_t n = Samples.size();
    if (SampleBytes == 2) {
        for (std::size_t k = 0; k < n; ++k) {
            std::uint16_t v;
            // memcpy reads each sample whatever the staging buffer's alignment.
            std::memcpy(&v, bytes + 2 * k, 2);
            Samples[k] = v;
        }
    } else {
        for (std::size_t k = 0; k < n; ++k) std::memcpy(&Samples[k], bytes + 4 * k, 4);
    }
    // The ring wraps every RingScans scans, so scan 1000 of a 1000-scan ring overwrites slot 0.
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

// Only the command is cancelled. The ring, the scan counts and Failure stay, so a last ScanStatus
// still reports them.
std::int32_t TComediBoard::StopBackground(int board) {
    if (board != 0) return kBadBoard;
    if (Running && Main) Main->Cancel(AnalogSub);
    Running = false;
    return kBoardNoError;
}

}  // namespace korvalin
