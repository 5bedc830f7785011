// Where the program takes its time from: the system clock in the program,
// a manual clock in tests, so that hours of recording run in seconds.
#pragma once

#include <chrono>
#include <cstdint>

namespace korvalin {

class IClock {
public:
    virtual ~IClock() = default;
    // Monotonic time in milliseconds from an arbitrary origin.
    virtual std::int64_t MonotonicMs() = 0;
    // Wall-clock date-time: days since 1899-12-30, time of day as the fraction.
    virtual double NowDateTime() = 0;
};

class TSystemClock : public IClock {
public:
    std::int64_t MonotonicMs() override;
    double NowDateTime() override;  // local time
};

// A clock that moves only when told to.
class TManualClock : public IClock {
public:
    explicit TManualClock(double startDateTime = 45000.0) : Start(startDateTime) {}
    std::int64_t MonotonicMs() override { return Ms; }
    double NowDateTime() override { return Start + static_cast<double>(Ms) / 86400000.0; }
    void Advance(std::int64_t ms) { Ms += ms; }
    void Set(std::int64_t ms) { Ms = ms; }

private:
    double Start;
    std::int64_t Ms = 0;
};

// Date-time helpers (days since 1899-12-30).
inline constexpr double kSecondsPerDay = 86400.0;
// Date-time of a calendar date.
double EncodeDate(int year, int month, int day);
// Date-time of a time of day.
double EncodeTime(int hour, int minute, int second, int ms = 0);
void DecodeDate(double dateTime, int& year, int& month, int& day);
// Whole seconds of the day of a date-time (0..86399), rounded to the nearest millisecond first.
std::int32_t SecondOfDay(double dateTime);

}  // namespace korvalin
