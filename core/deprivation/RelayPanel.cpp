/*
 * Drives the panel's relay and motor lines through the board driver, keeps an indicator byte per
 * line, and steps the Auto Run schedules. Most single-line writes go through SetLine on port A of
 * the current BoardNumber, and Lit updates an indicator, firing IndicatorsChanged only when its
 * value really changes. The manual entries and SetMode first refuse whatever the Claimed count
 * reserves for a deprivation. Run resets the chosen schedule array, records RunSecond and takes
 * one step. Each later AutoRunStep marks schedules started, runs RunRelaySchedule or
 * RunMotorSchedule, and collects the first refused write through Scheduled; it stops the run on
 * such a failure or once every used schedule has passed its total.
 */
#include "deprivation/RelayPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/Clock.h"

namespace korvalin {

namespace {
constexpr std::int32_t kPanelBlockMinutes = 120;  // the panel-wide block of the elapsed label
}

// The board and random source are held by reference, so both must outlive the panel.
TRelayPanel::TRelayPanel(TBoardDriver& board, IRandomSource& random) : Board(board), Rng(random) {}

void TRelayPanel::Construct() {
    BoardNumber = 1;
    Board.ConfigurePort(1, kPortA, kPortOutput);
    Board.ConfigurePort(BoardNumber, kPortB, kPortOutput);
    // Claimed is 0 unless ClaimMotors has run, so this clears all eight motors and resets the
    // motor schedules' Elapsed and SwitchedOn.
    AllMotorsOff();
}

// Indicators are not touched here; callers light them only when this succeeds. A refusal reads
// like "Relay 3 could not be switched on (driver text)".
TResult TRelayPanel::SetLine(int bit, int value, const std::string& what, bool on) {
    const std::int32_t code = Board.SetBit(BoardNumber, kPortA, bit, value);
    if (code == kBoardNoError) return TResult::Success();
    return TResult::Failure(what + " could not be switched " + (on ? "on" : "off") + " (" +
                            LineFailureText(Board, BoardNumber, kPortA, bit, code) + ")");
}

void TRelayPanel::Lit(std::uint8_t& indicator, std::uint8_t value) {
    // A steady schedule re-asserts its line every step, and this check keeps those repeats from
    // firing the callback each tick.
    if (indicator == value) return;
    indicator = value;
    if (IndicatorsChanged) IndicatorsChanged();
}

namespace {

// Names are 1-based: RelayName(0) is "Relay 1", and motor m's name uses m + 1 the same way.
std::string RelayName(int n) { return "Relay " + std::to_string(n + 1); }
std::string MotorName(int m) { return "Motor " + std::to_string(m + 1); }
TResult Missing(const std::string& what) { return TResult::Failure(what + " does not exist."); }
// A schedule's time in the Auto Run labels: "1 Day 2:3:4".
std::string DayTimeText(std::int32_t t) {
    // Fields are not zero-padded, so 60 seconds shows as "0 Day 0:1:0".
    return std::to_string(t / 86400) + " Day " + std::to_string(t % 86400 / 3600) + ":" + std::to_string(t % 3600 / 60) +
           ":" + std::to_string(t % 60);
}

}  // namespace

TResult TRelayPanel::RelayOn(int n) {
    // No claim check happens here; schedules and AllRelaysOff call this directly, and the claim
    // refusal lives in SetRelayLine.
    if (n < 0 || n >= kRelays) return Missing(RelayName(n));
    TResult r = SetLine(n, 1, RelayName(n), true);
    if (r) Lit(RelayLit[static_cast<std::size_t>(n)], 1);
    return r;
}

TResult TRelayPanel::RelayOff(int n) {
    if (n < 0 || n >= kRelays) return Missing(RelayName(n));
    TResult r = SetLine(n, 0, RelayName(n), false);
    if (r) Lit(RelayLit[static_cast<std::size_t>(n)], 0);
    return r;
}

std::string TRelayPanel::ClaimedReason() const {
    if (Claimed == 0) return {};
    // With Claimed 3 this gives "Motors 1 to 3 are ... (relays 1 to 6 share their lines)".
    const std::string motors = Claimed == 1 ? "Motor 1 is" : "Motors 1 to " + std::to_string(Claimed) + " are";
    return motors + " driven by the deprivation protocol of the running recording (relays 1 to " +
           std::to_string(2 * Claimed) +
           " share their lines): neither the manual controls nor the Auto Run schedule can switch them, and the "
           "mode stays \"SD Trigger Mode\", until the recording ends.";
}

TResult TRelayPanel::SetRelayLine(int n, bool on) {
    if (n < 0 || n >= kRelays) return Missing(RelayName(n));
    if (RelayClaimed(n)) return TResult::Failure(ClaimedReason());
    // Only SetLine is called, so RelayLit keeps its old value whether or not the write succeeds.
    return SetLine(n, on ? 1 : 0, RelayName(n), on);
}

TResult TRelayPanel::SetRelayPort(int port, bool on) {
    if (port != kPortA && port != kPortB) return TResult::Failure("Port " + std::to_string(port) + " does not exist.");
    // Port B is claimed only from Claimed 5 on, because motor index 4 is the first to use bits 8
    // and 9.
    if (PortClaimed(port)) return TResult::Failure(ClaimedReason());
    // The write sets or clears all eight lines of the port at once; no indicator changes.
    const std::int32_t code = Board.WritePort(BoardNumber, port, on ? 255 : 0);
    if (code == kBoardNoError) return TResult::Success();
    return TResult::Failure(std::string(port == kPortA ? "Relays 1 to 8" : "Relays 9 to 16") + " could not be switched " +
                            (on ? "on" : "off") + " (" + LineFailureText(Board, BoardNumber, port, -1, code) + ")");
}

TResult TRelayPanel::ManualMotor(int m, int direction) {
    if (m < 0 || m >= kMotors) return Missing(MotorName(m));
    if (MotorClaimed(m)) return TResult::Failure(ClaimedReason());
    // Direction 0 switches the motor off; any positive value runs it on bit 2m, any negative one
    // on bit 2m + 1.
    return direction == 0 ? MotorOff(m) : MotorOn(m, direction);
}

TResult TRelayPanel::MotorOn(int m, int direction) {
    if (m < 0 || m >= kMotors) return Missing(MotorName(m));
    // The line of the other direction is cleared first, so a reversal never
    // drives both wires at once; when that fails, the motor is not started.
    const int on = direction > 0 ? 2 * m : 2 * m + 1;
    const int other = direction > 0 ? 2 * m + 1 : 2 * m;
    TResult r = SetLine(other, 0, MotorName(m), true);
    if (r) r = SetLine(on, 1, MotorName(m), true);
    if (!r) {
        // Not started: both wires are tried off; the motor is shown off when they went.
        const bool off = Board.SetBit(BoardNumber, kPortA, on, 0) == kBoardNoError &&
                         Board.SetBit(BoardNumber, kPortA, other, 0) == kBoardNoError;
        if (off) Lit(MotorLit[static_cast<std::size_t>(m)], 0);
        return r;
    }
    Lit(MotorLit[static_cast<std::size_t>(m)], 1);
    return r;
}

TResult TRelayPanel::MotorOff(int m) {
    if (m < 0 || m >= kMotors) return Missing(MotorName(m));
    // Both wires are tried; a motor whose wire did not go off may still turn
    // and stays lit.
    TResult r = SetLine(2 * m, 0, MotorName(m), false);
    const TResult second = SetLine(2 * m + 1, 0, MotorName(m), false);
    if (r && !second) r = second;
    if (r) Lit(MotorLit[static_cast<std::size_t>(m)], 0);
    return r;
}

TResult TRelayPanel::AllRelaysOff() {
    TResult r = TResult::Success();
    if (Claimed == 0) {
        // A whole-port write of 0 marks that port's eight relays off in one go, without per-line
        // writes.
        for (int port : {kPortA, kPortB}) {
            const int first = port == kPortA ? 0 : 8;
            if (Board.WritePort(BoardNumber, port, 0) == kBoardNoError) {
                for (int n = first; n < first + 8; ++n) Lit(RelayLit[static_cast<std::size_t>(n)], 0);
                continue;
            }
            // A port that refuses the write whole: its lines one by one, so
            // that those that answer go off.
            for (int n = first; n < first + 8; ++n)
                if (TResult off = RelayOff(n); !off && r) r = off;
        }
    } else {
        // A deprivation holds the first lines: the others one by one.
        for (int n = 2 * Claimed; n < kRelays; ++n)
            if (TResult off = RelayOff(n); !off && r) r = off;
    }
    // The schedules are rewound even when a write failed. Only these two fields are reset; Run's
    // Reset clears the rest.
    for (auto& s : RelaySchedules) {
        s.Elapsed = 0;
        s.SwitchedOn = 0;
    }
    return r;
}

TResult TRelayPanel::AllMotorsOff() {
    TResult r = TResult::Success();
    // Starting at Claimed skips the held motors; with Claimed 2, motors 2 to 7 are switched off.
    for (int m = Claimed; m < kMotors; ++m)
        if (TResult off = MotorOff(m); !off && r) r = off;
    for (auto& s : MotorSchedules) {
        s.Elapsed = 0;
        s.SwitchedOn = 0;
    }
    return r;
}

TResult TRelayPanel::SetMode(TRelayMode mode) {
    if (Claimed > 0 && mode != TRelayMode::SDTrigger) return TResult::Failure(ClaimedReason());
    // Stop switches the running schedule's lines off before the mode changes.
    if (Mode == TRelayMode::AutoRun && mode != TRelayMode::AutoRun && Timer) Stop();
    Mode = mode;
    StatusLabel = ModeCaption();
    return TResult::Success();
}

std::string TRelayPanel::ModeCaption() const {
    return Mode == TRelayMode::ManualTest ? "Manual Control" : Mode == TRelayMode::AutoRun ? "Idle" : "SD Trigger";
}

void TRelayPanel::ClaimMotors(int count) {
    // Zeroing first lets SetMode accept the change and lets any Stop inside it switch off every
    // line, including those about to be claimed.
    Claimed = 0;
    SetMode(TRelayMode::SDTrigger);
    Claimed = std::clamp(count, 0, static_cast<int>(kMotors));
    // Whatever a hand or a schedule left on, the deprivation starts with its motors still.
    for (int m = 0; m < Claimed; ++m) MotorOff(m);
}

TResult TRelayPanel::ApplySettings(const TScheduleControls& c, int index) {
    if (TResult r = c.Validate(); !r) return r;
    const int count = MotorControl ? kMotors : kRelays;
    // Valid indexes run from -1 (all) to count - 1, where count depends on the Relay/Motor choice.
    if (index < -1 || index >= count)
        return TResult::Failure(std::string(MotorControl ? "Motor" : "Relay") + " " + std::to_string(index + 1) +
                                " does not exist.");
    for (int i = 0; i < count; ++i) {
        if (index != -1 && i != index) continue;
        // Only motor schedules receive the direction fields.
        if (MotorControl) MotorSchedules[static_cast<std::size_t>(i)].Apply(c, true);
        else RelaySchedules[static_cast<std::size_t>(i)].Apply(c, false);
    }
    return TResult::Success();
}

TResult TRelayPanel::Run(double now) {
    if (Claimed > 0) return TResult::Failure(ClaimedReason());
    // Only the array of the current Relay/Motor choice is reset.
    if (MotorControl)
        for (auto& s : MotorSchedules) s.Reset();
    else
        for (auto& s : RelaySchedules) s.Reset();
    // Whole seconds of the date-time: now = 1.5 gives 129600. The 1e-6 keeps a value just under a
    // whole second from flooring one second low.
    RunSecond = std::floor(now * 86400.0 + 1e-6);
    Timer = Mode == TRelayMode::AutoRun;
    FailureNotice.clear();
    AutoRunStep(now);
    // Outside "Auto Run Mode" that one step was all: nothing runs on.
    if (!Timer && Mode != TRelayMode::AutoRun) StatusLabel = ModeCaption();
    return TResult::Success();
}

TResult TRelayPanel::Stop() {
    Timer = false;
    // Timer is cleared before the lines are written, so no further step runs on a stopped
    // schedule.
    const TResult r = MotorControl ? AllMotorsOff() : AllRelaysOff();
    // While motors are claimed, the label keeps "SD Trigger", set by SetMode during ClaimMotors.
    if (Claimed == 0) StatusLabel = "Idle";
    return r;
}

std::string TRelayPanel::TakeFailureNotice() {
    std::string notice;
    // The swap empties FailureNotice, so a second call returns an empty string.
    notice.swap(FailureNotice);
    return notice;
}

void TRelayPanel::Scheduled(const TResult& switched) {
    // Only the first refusal of a step is kept; later ones in the same step are dropped.
    if (!switched && StepFailure.empty()) StepFailure = switched.Message;
}

void TRelayPanel::AutoRunStep(double now) {
    StatusLabel = "Auto Run";
    StepFailure.clear();
    // Rounded the same way as RunSecond, so StartReached compares like with like.
    const double nowSecond = std::floor(now * 86400.0 + 1e-6);
    const int count = MotorControl ? kMotors : kRelays;
    for (int i = 0; i < count; ++i) {
        TRelaySchedule& s = MotorControl ? MotorSchedules[static_cast<std::size_t>(i)] : RelaySchedules[static_cast<std::size_t>(i)];
        // All starts are settled before any schedule runs, so the order of the array does not
        // affect which ones start this step.
        if (!s.Started && StartReached(s, nowSecond)) s.Started = 1;
    }
    bool used = false, ended = true;
    for (int i = 0; i < count; ++i) {
        TRelaySchedule& s = MotorControl ? MotorSchedules[static_cast<std::size_t>(i)] : RelaySchedules[static_cast<std::size_t>(i)];
        if (s.Use && !s.Started) ShowWaiting(i + 1, s);
        if (s.Use) used = true;
        if (!s.Use || !s.Started) {
            // An unused schedule never holds the run open; a used one that has not started keeps
            // ended false.
            ended = ended && !s.Use;
            continue;
        }
        if (MotorControl) RunMotorSchedule(i);
        else RunRelaySchedule(i);
        // Ended once its last step has switched it off.
        ended = ended && s.Elapsed > s.TotalSeconds;
    }
    if (!StepFailure.empty()) {
        // A line that does not switch: the run stops, its lines tried off.
        FailureNotice = "The Auto Run schedule stopped: " + StepFailure + ".";
        // Stop sets "Idle" when nothing is claimed; the labels are then overwritten with the
        // notice.
        Stop();
        AutoRunTimeLabel = FailureNotice;
        DirLabel.clear();
        return;
    }
    if (used && ended) {
        // Every schedule has run its time and holds its line off: nothing
        // is left to step.
        Timer = false;
        StatusLabel = "Idle";
        const auto shown = static_cast<std::size_t>(std::max(ShownNumber, 1) - 1);
        // A ShownNumber beyond the array leaves the labels as they are.
        if (shown < static_cast<std::size_t>(count))
            ShowEnded(ShownNumber, MotorControl ? MotorSchedules[shown] : RelaySchedules[shown]);
    }
}

void TRelayPanel::ShowEnded(int number, const TRelaySchedule& s) {
    const std::string what = MotorControl ? MotorName(number - 1) : RelayName(number - 1);
    if (!s.Use) {
        AutoRunTimeLabel = what + " -- not in use; every schedule has ended";
        DirLabel.clear();
        return;
    }
    AutoRunTimeLabel = what + " -- Ended after " + DayTimeText(s.TotalSeconds);
    DirLabel = MotorControl ? "Dir: Stop" : "Relay Off";
}

bool TRelayPanel::StartReached(const TRelaySchedule& s, double nowSecond) const {
    // With RunSecond 1000 and start 1005, a step at 1003 waits and one at 1006 starts, even though
    // 1005 was skipped. A start of 990 never comes.
    if (StartChoice == TStartMode::Instant) return true;
    const double start = s.StartSecond();
    return start >= RunSecond && nowSecond >= start;
}

void TRelayPanel::ShowWaiting(int number, const TRelaySchedule& s) {
    if (number != ShownNumber) return;
    const double start = s.StartSecond();
    int y = 0, mo = 0, d = 0;
    // The date comes from whole days and the time of day from the remainder in seconds.
    DecodeDate(start / kSecondsPerDay, y, mo, d);
    const auto second = static_cast<std::int64_t>(std::fmod(start, kSecondsPerDay));
    char when[48];
    std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, static_cast<int>(second / 3600),
                  static_cast<int>(second % 3600 / 60), static_cast<int>(second % 60));
    const std::string what = MotorControl ? MotorName(number - 1) : RelayName(number - 1);
    // A start earlier than RunSecond is reported as missed, matching StartReached, which never
    // starts it.
    AutoRunTimeLabel = start < RunSecond ? what + " -- Start " + when + " had passed at Run: not started"
                                         : what + " -- Waiting for the start at " + when;
    DirLabel.clear();
}

int TRelayPanel::Direction(TRelaySchedule& s) {
    if (s.DirLeft) return 1;
    if (s.DirRight) return -1;
    // Random(100) % 2 is 0 or 1, giving +1 or -1.
    if (s.DirRandom) return 1 - 2 * (Rng.Random(100) % 2);
    if (s.DirSemiRandom) {
        // Reset sets SemiCounter to 3, so the first switch-on draws. Callers add one per
        // switch-on, so each draw holds for three switch-ons.
        if (s.SemiCounter >= 3) {
            s.LastDirection = 1 - 2 * (Rng.Random(100) % 2);
            s.SemiCounter = 0;
        }
        return s.LastDirection;
    }
    return 1;
}

void TRelayPanel::ShowElapsed(int number, std::int32_t e, const std::string& text) {
    if (number != ShownNumber) return;
    // The block number comes from the panel-wide kPanelBlockMinutes, not the schedule's own block
    // length: e = 7300 gives 121 minutes and "Window Block: 2".
    const std::int32_t k = e / 60 / kPanelBlockMinutes;
    AutoRunTimeLabel = MotorName(number - 1) + " -- Elapse time: " + DayTimeText(e) + "  Window Block: " +
                       std::to_string(k + 1);
    // Steps that switch nothing pass an empty text, so DirLabel shows only on the step that
    // switched.
    DirLabel = text;
}

void TRelayPanel::RunRelaySchedule(int n) {
    TRelaySchedule& s = RelaySchedules[static_cast<std::size_t>(n)];
    // e is the value before the increment, and Elapsed saturates at the int32 maximum.
    const std::int32_t e = s.Elapsed;
    if (s.Elapsed < 2147483647) ++s.Elapsed;
    std::string text;
    if (e < s.TotalSeconds) {
        s.Window.UpdatePosition(e);
        if (s.Window.Active) {
            if (!s.Pulsatile) {
                Scheduled(RelayOn(n));
                s.SwitchedOn = 1;
            } else if (s.OnPhase) {
                // With on 0:02 and off 0:02 after Reset (OffCounter 2), the relay goes on at e =
                // 0, off at e = 2 and on again at e = 4.
                if (++s.OnCounter >= s.OnSeconds) {
                    Scheduled(RelayOff(n));
                    s.OnCounter = 0;
                    s.OnPhase = 0;
                    s.SwitchedOn = 0;
                    text = "Relay Off";
                }
            } else if (++s.OffCounter >= s.OffSeconds) {
                Scheduled(RelayOn(n));
                s.OffCounter = 0;
                s.OnPhase = 1;
                s.SwitchedOn = 1;
                text = "Relay on";
            }
        } else if (s.WasActive) {
            // Leaving the on window switches the relay off; the next window
            // starts with its switch-on.
            Scheduled(RelayOff(n));
            s.OnPhase = 0;
            s.OnCounter = 0;
            // Setting OffCounter to the full off time makes the next active step's increment reach
            // OffSeconds, so the next window begins with a switch-on.
            s.OffCounter = s.OffSeconds;
            s.SwitchedOn = 0;
            text = "Relay Off";
        }
        s.WasActive = s.Window.Active;
        ShowElapsed(n + 1, e, text);
    } else {
        // Every step after the duration re-sends off, for as long as other schedules keep the run
        // going.
        Scheduled(RelayOff(n));
        s.SwitchedOn = 0;
    }
}

void TRelayPanel::RunMotorSchedule(int m) {
    TRelaySchedule& s = MotorSchedules[static_cast<std::size_t>(m)];
    const std::int32_t e = s.Elapsed;
    if (s.Elapsed < 2147483647) ++s.Elapsed;
    std::string text;
    if (e < s.TotalSeconds) {
        s.Window.UpdatePosition(e);
        if (s.Window.Active) {
            // ShownBlock is 1-based.
            s.ShownBlock = s.Window.CurrentBlock + 1;
            if (!s.Pulsatile) {
                // A steady motor keeps the direction it was switched on with.
                if (!s.SwitchedOn) {
                    s.LastDirection = Direction(s);
                    if (s.DirSemiRandom) ++s.SemiCounter;
                }
                Scheduled(MotorOn(m, s.LastDirection));
                s.SwitchedOn = 1;
            } else {
                // This is evaluated on every active pulsatile step, so DirRandom consumes a random
                // draw each step, which changes the seeded sequence. Only the draw on a switch-on
                // step is used.
                const int d = Direction(s);
                if (s.OnPhase) {
                    if (++s.OnCounter >= s.OnSeconds) {
                        Scheduled(MotorOff(m));
                        s.OnCounter = 0;
                        s.OnPhase = 0;
                        s.SwitchedOn = 0;
                        text = "Dir: Stop";
                    }
                } else if (++s.OffCounter >= s.OffSeconds) {
                    Scheduled(MotorOn(m, d));
                    s.OffCounter = 0;
                    s.OnPhase = 1;
                    s.SwitchedOn = 1;
                    // +1 drives bit 2m and is labelled L; -1 drives bit 2m + 1 and is labelled R.
                    text = d == 1 ? "Dir: L" : "Dir: R";
                    if (s.DirSemiRandom) ++s.SemiCounter;
                }
            }
        } else if (s.WasActive) {
            Scheduled(MotorOff(m));
            s.OnPhase = 0;
            s.OnCounter = 0;
            s.OffCounter = s.OffSeconds;
            s.SwitchedOn = 0;
            text = "Dir: Stop";
        }
        s.WasActive = s.Window.Active;
        ShowElapsed(m + 1, e, text);
    } else {
        Scheduled(MotorOff(m));
        s.SwitchedOn = 0;
    }
}

}  // namespace korvalin
