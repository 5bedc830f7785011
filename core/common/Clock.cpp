/*
 * Converts between calendar dates and a date-time number, which counts days since 1899-12-30 with
 * the time of day as its fraction. The conversion uses 400-year eras of 146097 days, counted from
 * March 1 so that the leap day ends each shifted year. TSystemClock reads steady_clock for
 * monotonic milliseconds and the local wall time for the date-time.
 */
#include "common/Clock.h"

#include <cmath>
#include <ctime>

namespace korvalin {

namespace {
// Days from 0000-03-01 based civil calendar to 1970-01-01 and to 1899-12-30.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // January and February count as months 13 and 14 of the previous year, which makes the leap
    // day the last day of a shifted year.
    y -= m <= 2;
    // Subtracting 399 turns the division into a floor for negative years.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the shifted year from March 1: March 1 gives (0+2)/5+0 = 0, and 153/5 spreads the 30-
    // and 31-day months.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Example 1970-01-01: y=1969, era=4, yoe=369, doy=306, doe=135080, and 584388+135080-719468 =
    // 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;  // days since 1970-01-01
}
constexpr std::int64_t kEpochOffset = 25569;  // 1970-01-01 as days since 1899-12-30
}  // namespace

std::int64_t TSystemClock::MonotonicMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

double TSystemClock::NowDateTime() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // Only the milliseconds are taken from the epoch count; everything coarser comes from the
    // local broken-down time.
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           EncodeTime(local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms));
}

double EncodeDate(int year, int month, int day) {
    return static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                               kEpochOffset);
}

double EncodeTime(int hour, int minute, int second, int ms) {
    // Example: 12:00:00.000 gives 43200000/86400000 = 0.5.
    return (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + ms) / 86400000.0;
}

void DecodeDate(double dateTime, int& year, int& month, int& day) {
    // The floor drops the time of day, so 25569.75 decodes to 1970-01-01. The epoch offset is
    // undone and the March-based day count restored before the era split.
    std::int64_t z = static_cast<std::int64_t>(std::floor(dateTime)) - kEpochOffset + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

// Rounding to the millisecond keeps 0.49999999 from losing a second. The modulo maps a fraction
// that rounds up to a whole day back to 0, and 0.5 gives 43200.
std::int32_t SecondOfDay(double dateTime) {
    const double fraction = dateTime - std::floor(dateTime);
    const auto ms = static_cast<std::int64_t>(std::llround(fraction * 86400000.0));
    return static_cast<std::int32_t>((ms / 1000) % 86400);
}

}  // namespace korvalin
