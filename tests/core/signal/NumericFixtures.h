// Reads the reference files of tests/fixtures/numerics (made by
// make_reference.py there): one record per line, a tag and its tokens.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace korvalin::test {

struct TFixtureLine {
    std::string Tag;
    std::vector<std::string> Tokens;

    double Num(std::size_t i) const { return std::strtod(Tokens.at(i).c_str(), nullptr); }
    int Int(std::size_t i) const { return static_cast<int>(std::strtol(Tokens.at(i).c_str(), nullptr, 10)); }
    // count numbers from token from on; all remaining ones when count < 0.
    std::vector<double> Numbers(std::size_t from = 0, long count = -1) const {
        std::vector<double> v;
        const std::size_t end = count < 0 ? Tokens.size() : from + static_cast<std::size_t>(count);
        for (std::size_t i = from; i < end; ++i) v.push_back(Num(i));
        return v;
    }
};

inline std::string FixturePath(const std::string& name) { return std::string(KORVALIN_FIXTURES) + "/numerics/" + name; }

inline std::vector<TFixtureLine> ReadFixture(const std::string& name) {
    std::ifstream in(FixturePath(name));
    EXPECT_TRUE(in.good()) << "missing fixture " << name;
    std::vector<TFixtureLine> lines;
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#') continue;
        std::istringstream s(text);
        TFixtureLine l;
        s >> l.Tag;
        for (std::string t; s >> t;) l.Tokens.push_back(t);
        lines.push_back(std::move(l));
    }
    return lines;
}

// Largest absolute difference between two sequences over the first n values.
inline double MaxDifference(const std::vector<double>& a, const std::vector<double>& b, std::size_t n) {
    double d = 0;
    for (std::size_t i = 0; i < n; ++i) d = std::max(d, std::fabs(a.at(i) - b.at(i)));
    return d;
}

inline double MaxAbs(const std::vector<double>& a) {
    double m = 0;
    for (double v : a) m = std::max(m, std::fabs(v));
    return m;
}

}  // namespace korvalin::test
