// Numbers on the command line, read strictly: the whole word and nothing
// else, in decimal, whatever the locale. "0x10", "1e", " 5", "+5", "5 ",
// "010." and "nan" are refused rather than read as something else.
#pragma once

#include <string>

namespace korvalin::cli {

// A whole decimal number: an optional '-' and digits only, within range.
bool ParseWhole(const std::string& text, long long& value);
bool ParseWhole(const std::string& text, long& value);
// A finite decimal number: an optional '-', digits with an optional
// decimal point, and an optional exponent (1.5, -0.25, .5, 2e3).
bool ParseDecimal(const std::string& text, double& value);

}  // namespace korvalin::cli
