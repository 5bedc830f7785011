// Reads the reference files of tests/fixtures/analyses (made by
// make_reference.py there): one record per line, whitespace-separated
// numbers after a tag.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace korvalin::test {

inline std::vector<std::vector<double>> ReadAnalysesFixture(const std::string& name, const std::string& tag) {
    std::ifstream in(std::string(KORVALIN_FIXTURES) + "/analyses/" + name);
    EXPECT_TRUE(in.good()) << "missing fixture " << name;
    std::vector<std::vector<double>> rows;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string t;
        if (!(s >> t) || t != tag) continue;
        std::vector<double> v;
        std::string tok;
        while (s >> tok) v.push_back(std::strtod(tok.c_str(), nullptr));
        rows.push_back(v);
    }
    return rows;
}

}  // namespace korvalin::test
