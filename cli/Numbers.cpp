/*
 * Reads command-line numbers strictly: each function first checks the characters itself and only
 * then hands the text to std::from_chars, which reads decimal whatever the locale. The value is
 * written only on success, so a refused word leaves the caller's variable as it was.
 */
#include "Numbers.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace korvalin::cli {

namespace {

bool Digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The decimal shape: [-] digits [. digits] [(e|E) [+|-] digits], with at
// least one digit before the exponent.
bool DecimalShape(const std::string& t) {
    std::size_t i = 0;
    if (i < t.size() && t[i] == '-') ++i;
    std::size_t digits = 0;
    while (i < t.size() && Digit(t[i])) ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && Digit(t[i])) ++i, ++digits;
    }
    // A lone '.' or '-' has no digit and is refused, while ".5" counts its one digit.
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t exponent = 0;
        while (i < t.size() && Digit(t[i])) ++i, ++exponent;
        if (exponent == 0) return false;
    }
    return i == t.size();
}

}  // namespace

bool ParseWhole(const std::string& text, long long& value) {
    const std::size_t first = !text.empty() && text[0] == '-' ? 1 : 0;
    // Empty text and a bare "-" are refused before from_chars is called.
    if (text.size() == first) return false;
    for (std::size_t i = first; i < text.size(); ++i)
        if (!Digit(text[i])) return false;
    long long v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    // from_chars reports result_out_of_range for a number beyond long long, so an overlong digit
    // string is refused rather than clamped.
    if (error != std::errc() || end != text.data() + text.size()) return false;
    value = v;
    return true;
}

// Goes through the long long reader, then refuses anything outside long's range where long is
// narrower.
bool ParseWhole(const std::string& text, long& value) {
    long long wide = 0;
    if (!ParseWhole(text, wide) || wide < std::numeric_limits<long>::min() || wide > std::numeric_limits<long>::max())
        return false;
    value = static_cast<long>(wide);
    return true;
}

bool ParseDecimal(const std::string& text, double& value) {
    if (!DecimalShape(text)) return false;
    double v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    // Out-of-range and non-finite results are both refused, so "1e999" never becomes infinity.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

}  // namespace korvalin::cli
