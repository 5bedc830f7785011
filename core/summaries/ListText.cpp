/*
 * Formats numbers as shortest round-trip text and as value cells; both are empty for values that
 * are not finite.
 */
#include "summaries/ListText.h"

#include <charconv>
#include <cmath>

namespace korvalin {

namespace {
template <class F>
std::string Shortest(F value) {
    if (!std::isfinite(value)) return {};
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}
}  // namespace

std::string FormatShortest(double value) { return Shortest(value); }
// The float overload rounds at float precision: 0.1f gives "0.1", not its double expansion.
std::string FormatShortest(float value) { return Shortest(value); }

std::string FormatValueCell(double value) { return std::isfinite(value) ? FormatFixed(value, 2, 7) : std::string(); }

}  // namespace korvalin
