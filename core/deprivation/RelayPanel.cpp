#include "deprivation/RelayPanel.h"

#include <cmath>
#include <cstdio>

#include "common/Clock.h"

namespace korvalin {

namespace {
constexpr std::int32_t kPanelBlockMinutes = 120;  // the panel-wide block of the elapsed label
}

TRelayPanel::TRelayPanel(TBoardDriver& board, IRandomSource& random) : Board(board), Rng(random) {}

void TRelayPanel::Construct() {
    BoardNumber = 1;
    Board.ConfigurePort(1, kPortA, kPortOutput);
    Board.ConfigurePort(BoardNumber, kPortB, kPortOutput);
    AllMotorsOff();
}

void TRelayPanel::SetLine(int bit, int value) { Board.SetBit(BoardNumber, kPortA, bit, value); }

void TRelayPanel::Lit(std::uint8_t& indicator, std::uint8_t value) {
    if (indicator == value) return;
    indicator = value;
    if (IndicatorsChanged) IndicatorsChanged();
}

bool TRelayPanel::RelayOn(int n) {
    if (n < 0 || n >= kRelays) return false;
    SetLine(n, 1);
    Lit(RelayLit[static_cast<std::size_t>(n)], 1);
    return true;
}

bool TRelayPanel::RelayOff(int n) {
    if (n < 0 || n >= kRelays) return false;
    SetLine(n, 0);
    Lit(RelayLit[static_cast<std::size_t>(n)], 0);
    return true;
}

bool TRelayPanel::SetRelayLine(int n, bool on) {
    if (n < 0 || n >= kRelays) return false;
    SetLine(n, on ? 1 : 0);
    return true;
}

void TRelayPanel::SetRelayPort(int port, bool on) {
    if (port != kPortA && port != kPortB) return;
    Board.WritePort(BoardNumber, port, on ? 255 : 0);
}

bool TRelayPanel::MotorOn(int m, int direction) {
    if (m < 0 || m >= kMotors) return false;
    // The line of the other direction is cleared first, so a reversal never
    // drives both wires at once.
    if (direction > 0) {
        SetLine(2 * m + 1, 0);
        SetLine(2 * m, 1);
    } else {
        SetLine(2 * m, 0);
        SetLine(2 * m + 1, 1);
    }
    Lit(MotorLit[static_cast<std::size_t>(m)], 1);
    return true;
}

bool TRelayPanel::MotorOff(int m) {
    if (m < 0 || m >= kMotors) return false;
    SetLine(2 * m, 0);
    SetLine(2 * m + 1, 0);
    Lit(MotorLit[static_cast<std::size_t>(m)], 0);
    return true;
}

void TRelayPanel::AllRelaysOff() {
    Board.WritePort(BoardNumber, kPortA, 0);
    Board.WritePort(BoardNumber, kPortB, 0);
    for (auto& lit : RelayLit) Lit(lit, 0);
    for (auto& s : RelaySchedules) {
        s.Elapsed = 0;
        s.SwitchedOn = 0;
    }
}

void TRelayPanel::AllMotorsOff() {
    for (int m = 0; m < kMotors; ++m) MotorOff(m);
    for (auto& s : MotorSchedules) {
        s.Elapsed = 0;
        s.SwitchedOn = 0;
    }
}

void TRelayPanel::SetMode(TRelayMode mode) {
    if (Mode == TRelayMode::AutoRun && mode != TRelayMode::AutoRun && Timer) Stop();
    Mode = mode;
    if (mode == TRelayMode::ManualTest) StatusLabel = "Manual Control";
    else if (mode == TRelayMode::AutoRun) StatusLabel = "Idle";
    else StatusLabel = "SD Trigger";
}

TResult TRelayPanel::ApplySettings(const TScheduleControls& c, int index) {
    if (TResult r = c.Validate(); !r) return r;
    const int count = MotorControl ? kMotors : kRelays;
    if (index < -1 || index >= count)
        return TResult::Failure(std::string(MotorControl ? "Motor" : "Relay") + " " + std::to_string(index + 1) +
                                " does not exist.");
    for (int i = 0; i < count; ++i) {
        if (index != -1 && i != index) continue;
        if (MotorControl) MotorSchedules[static_cast<std::size_t>(i)].Apply(c, true);
        else RelaySchedules[static_cast<std::size_t>(i)].Apply(c, false);
    }
    return TResult::Success();
}

void TRelayPanel::Run(double now) {
    if (MotorControl)
        for (auto& s : MotorSchedules) s.Reset();
    else
        for (auto& s : RelaySchedules) s.Reset();
    RunSecond = std::floor(now * 86400.0 + 1e-6);
    Timer = Mode == TRelayMode::AutoRun;
    AutoRunStep(now);
}

void TRelayPanel::Stop() {
    Timer = false;
    if (MotorControl) AllMotorsOff();
    else AllRelaysOff();
    StatusLabel = "Idle";
}

void TRelayPanel::AutoRunStep(double now) {
    StatusLabel = "Auto Run";
    const double nowSecond = std::floor(now * 86400.0 + 1e-6);
    const int count = MotorControl ? kMotors : kRelays;
    for (int i = 0; i < count; ++i) {
        TRelaySchedule& s = MotorControl ? MotorSchedules[static_cast<std::size_t>(i)] : RelaySchedules[static_cast<std::size_t>(i)];
        if (!s.Started && StartReached(s, nowSecond)) s.Started = 1;
    }
    for (int i = 0; i < count; ++i) {
        TRelaySchedule& s = MotorControl ? MotorSchedules[static_cast<std::size_t>(i)] : RelaySchedules[static_cast<std::size_t>(i)];
        if (s.Use && !s.Started) ShowWaiting(i + 1, s);
        if (!s.Use || !s.Started) continue;
        if (MotorControl) RunMotorSchedule(i);
        else RunRelaySchedule(i);
    }
}

bool TRelayPanel::StartReached(const TRelaySchedule& s, double nowSecond) const {
    if (StartChoice == TStartMode::Instant) return true;
    const double start = s.StartSecond();
    return start >= RunSecond && nowSecond >= start;
}

void TRelayPanel::ShowWaiting(int number, const TRelaySchedule& s) {
    if (number != ShownNumber) return;
    const double start = s.StartSecond();
    int y = 0, mo = 0, d = 0;
    DecodeDate(start / kSecondsPerDay, y, mo, d);
    const auto second = static_cast<std::int64_t>(std::fmod(start, kSecondsPerDay));
    char when[48];
    std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, static_cast<int>(second / 3600),
                  static_cast<int>(second % 3600 / 60), static_cast<int>(second % 60));
    const std::string what = std::string(MotorControl ? "Motor " : "Relay ") + std::to_string(number);
    AutoRunTimeLabel = start < RunSecond ? what + " -- Start " + when + " had passed at Run: not started"
                                         : what + " -- Waiting for the start at " + when;
    DirLabel.clear();
}

int TRelayPanel::Direction(TRelaySchedule& s) {
    if (s.DirLeft) return 1;
    if (s.DirRight) return -1;
    if (s.DirRandom) return 1 - 2 * (Rng.Random(100) % 2);
    if (s.DirSemiRandom) {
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
    const std::int32_t k = e / 60 / kPanelBlockMinutes;
    AutoRunTimeLabel = "Motor " + std::to_string(number) + " -- Elapse time: " + std::to_string(e / 86400) + " Day " +
                       std::to_string(e % 86400 / 3600) + ":" + std::to_string(e % 3600 / 60) + ":" +
                       std::to_string(e % 60) + "  Window Block: " + std::to_string(k + 1);
    DirLabel = text;
}

void TRelayPanel::RunRelaySchedule(int n) {
    TRelaySchedule& s = RelaySchedules[static_cast<std::size_t>(n)];
    const std::int32_t e = s.Elapsed;
    if (s.Elapsed < 2147483647) ++s.Elapsed;
    std::string text;
    if (e < s.TotalSeconds) {
        s.Window.UpdatePosition(e);
        if (s.Window.Active) {
            if (!s.Pulsatile) {
                RelayOn(n);
                s.SwitchedOn = 1;
            } else if (s.OnPhase) {
                if (++s.OnCounter >= s.OnSeconds) {
                    RelayOff(n);
                    s.OnCounter = 0;
                    s.OnPhase = 0;
                    s.SwitchedOn = 0;
                    text = "Relay Off";
                }
            } else if (++s.OffCounter >= s.OffSeconds) {
                RelayOn(n);
                s.OffCounter = 0;
                s.OnPhase = 1;
                s.SwitchedOn = 1;
                text = "Relay on";
            }
        } else if (s.WasActive) {
            // Leaving the on window switches the relay off; the next window
            // starts with its switch-on.
            RelayOff(n);
            s.OnPhase = 0;
            s.OnCounter = 0;
            s.OffCounter = s.OffSeconds;
            s.SwitchedOn = 0;
            text = "Relay Off";
        }
        s.WasActive = s.Window.Active;
        ShowElapsed(n + 1, e, text);
    } else {
        RelayOff(n);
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
            s.ShownBlock = s.Window.CurrentBlock + 1;
            if (!s.Pulsatile) {
                // A steady motor keeps the direction it was switched on with.
                if (!s.SwitchedOn) {
                    s.LastDirection = Direction(s);
                    if (s.DirSemiRandom) ++s.SemiCounter;
                }
                MotorOn(m, s.LastDirection);
                s.SwitchedOn = 1;
            } else {
                const int d = Direction(s);
                if (s.OnPhase) {
                    if (++s.OnCounter >= s.OnSeconds) {
                        MotorOff(m);
                        s.OnCounter = 0;
                        s.OnPhase = 0;
                        s.SwitchedOn = 0;
                        text = "Dir: Stop";
                    }
                } else if (++s.OffCounter >= s.OffSeconds) {
                    MotorOn(m, d);
                    s.OffCounter = 0;
                    s.OnPhase = 1;
                    s.SwitchedOn = 1;
                    text = d == 1 ? "Dir: L" : "Dir: R";
                    if (s.DirSemiRandom) ++s.SemiCounter;
                }
            }
        } else if (s.WasActive) {
            MotorOff(m);
            s.OnPhase = 0;
            s.OnCounter = 0;
            s.OffCounter = s.OffSeconds;
            s.SwitchedOn = 0;
            text = "Dir: Stop";
        }
        s.WasActive = s.Window.Active;
        ShowElapsed(m + 1, e, text);
    } else {
        MotorOff(m);
        s.SwitchedOn = 0;
    }
}

}  // namespace korvalin
