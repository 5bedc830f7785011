// A console reporter that also keeps each benchmark's real time per
// iteration, so a benchmark program can print ratios against the
// references it measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace korvalin::bench {

class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the fastest one counts: on a busy machine it is
        // the one least disturbed.
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred || r.iterations <= 0) continue;
            const double ns = r.real_accumulated_time * 1e9 / static_cast<double>(r.iterations);
            const std::string name = r.run_name.str();
            const auto it = Nanoseconds.find(name);
            if (it == Nanoseconds.end() || ns < it->second) Nanoseconds[name] = ns;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Real time per iteration in ns (the fastest repetition); 0 when the
    // benchmark did not run.
    double Time(const std::string& name) const {
        const auto it = Nanoseconds.find(name);
        return it == Nanoseconds.end() ? 0.0 : it->second;
    }
    double Ratio(const std::string& a, const std::string& b) const {
        return Time(b) > 0 ? Time(a) / Time(b) : 0.0;
    }

private:
    std::map<std::string, double> Nanoseconds;
};

}  // namespace korvalin::bench
