// A single-precision value as plain text: the shortest general form that
// reads back as the same float ("0.05", "18", "1e+03" never: plain up to
// 15 digits), with "." whatever the locale.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/CNumberFormat.h"
#include "signal/OnlineSpectrum.h"

namespace korvalin {

inline std::string PlainFloatText(float v) {
    const TCNumberFormat cNumbers;
    for (int digits = 1; digits <= 9; ++digits) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(v));
        if (std::strtof(text, nullptr) == v) return FormatGeneral(std::strtod(text, nullptr));
    }
    return FormatGeneral(static_cast<double>(v));
}

}  // namespace korvalin
