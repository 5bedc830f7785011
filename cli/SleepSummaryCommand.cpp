// sleep-summary: the group sleep summary of score files.
//
//   korvalin-cli sleep-summary --length-minutes T --block-minutes D
//       [--delay-minutes X] [--cluster-epochs W,N,R]
//       --group a.slp b.slp [--group c.slp ...] [--out FILE] [--json]
//
// Without --json: the summary table as the window's "Save Summary as Text
// File" writes it. With --json: {"groups": [{"subjects": [{"file", "values",
// "valid"}], "n", "mean", "sd", "sem"}]}, values and valid indexed [state slot
// 0-4][block][measure 0-12], n, mean, sd and sem [state slot][block][measure];
// a value that is not valid (or a mean over no subject) is null. A score file
// that cannot be read is named on standard error and its subject left out of
// the statistics; the tables are still written, and the exit code is 1. A
// score file that ends before the analysis is named on standard error with
// where its data end (exit code 0).
#include <cstdio>
#include <string>

#include "Commands.h"
#include "Json.h"
#include "common/OutputGuard.h"
#include "summaries/SleepSummary.h"
#include "summaries/SleepSummaryTables.h"
#include "summaries/TableOutput.h"

namespace korvalin::cli {

namespace {

bool ParseMinutes(const std::string& text, std::int32_t& value, long long least) {
    long long v = 0;
    if (!ParseWhole(text, v) || v < least || v > 100LL * 365 * 1440) return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

// "W,N,R": three whole numbers of epochs, none negative.
bool ParseCluster(const std::string& text, std::array<std::int32_t, kSleepStateSlots>& interval) {
    std::size_t start = 0;
    for (int s = 1; s <= 3; ++s) {
        const std::size_t comma = text.find(',', start);
        const bool last = s == 3;
        if (last != (comma == std::string::npos)) return false;
        long long v = 0;
        if (!ParseWhole(text.substr(start, last ? std::string::npos : comma - start), v) || v < 0 || v > 1000000000)
            return false;
        interval[static_cast<std::size_t>(s)] = static_cast<std::int32_t>(v);
        start = comma + 1;
    }
    return true;
}

void WriteSubjectArray(TJson& json, const TSummary::TGroup& group, std::size_t k, bool values) {
    json.BeginArray();
    for (const TSummary::TState& state : group.States) {
        json.BeginArray();
        for (const TSummary::TBlock& block : state.Blocks) {
            const TSummary::TSubject& s = block.Subjects[k];
            json.BeginArray();
            for (std::size_t m = 0; m < kSleepMeasures; ++m) {
                if (!values) json.Bool(s.Valid[m] == 1);
                else if (s.Valid[m] == 1) json.Number(s.Values[m]);
                else json.Number(std::nan(""));
            }
            json.EndArray();
        }
        json.EndArray();
    }
    json.EndArray();
}

// n, mean, sd or sem of every state slot, block and measure.
template <class F>
void WriteStatistic(TJson& json, const TSummary::TGroup& group, F&& write) {
    json.BeginArray();
    for (const TSummary::TState& state : group.States) {
        json.BeginArray();
        for (const TSummary::TBlock& block : state.Blocks) {
            json.BeginArray();
            for (std::size_t m = 0; m < kSleepMeasures; ++m) write(block, m);
            json.EndArray();
        }
        json.EndArray();
    }
    json.EndArray();
}

std::string Json(const TSummary& summary) {
    TJson json;
    json.BeginObject().Key("groups").BeginArray();
    for (const TSummary::TGroup& group : summary.Groups) {
        json.BeginObject().Key("subjects").BeginArray();
        for (std::size_t k = 0; k < group.SubjectRecords.size(); ++k) {
            json.BeginObject().Field("file", group.SubjectRecords[k].Path);
            json.Key("values");
            WriteSubjectArray(json, group, k, true);
            json.Key("valid");
            WriteSubjectArray(json, group, k, false);
            json.EndObject();
        }
        json.EndArray();
        json.Key("n");
        WriteStatistic(json, group, [&](const TSummary::TBlock& b, std::size_t m) { json.Int(b.ValidCount[m]); });
        const std::pair<const char*, TSummary::TSubject TSummary::TBlock::*> statistics[] = {
            {"mean", &TSummary::TBlock::Mean}, {"sd", &TSummary::TBlock::SD}, {"sem", &TSummary::TBlock::SEM}};
        for (const auto& statistic : statistics) {
            // A plain copy: clang 14 cannot capture a structured binding in a lambda.
            const auto member = statistic.second;
            json.Key(statistic.first);
            WriteStatistic(json, group, [&](const TSummary::TBlock& b, std::size_t m) {
                const TSummary::TSubject& s = b.*member;
                json.Number(s.Valid[m] == 1 ? static_cast<double>(s.Values[m]) : std::nan(""));
            });
        }
        json.EndObject();
    }
    json.EndArray().EndObject();
    return json.Text() + "\n";
}

}  // namespace

int SleepSummaryCommand(const TCommandLine& line) {
    TSleepSummaryParameters parameters;
    parameters.AnalysisMinutes = parameters.BlockMinutes = -1;
    std::int32_t delay = 0;
    std::string out;
    bool json = false;
    std::vector<std::vector<std::string>> groups;
    for (const TArgument& arg : line.Arguments) {
        const std::string& a = arg.Option;
        const std::string& v = arg.Value;
        if (arg.IsOperand()) {
            if (groups.empty()) return line.Refuse("the score file '" + v + "' belongs after --group");
            groups.back().push_back(v);
        } else if (a == "--length-minutes") {
            if (!ParseMinutes(v, parameters.AnalysisMinutes, 0))
                return BadValue("--length-minutes needs a whole number of minutes", v);
        } else if (a == "--block-minutes") {
            if (!ParseMinutes(v, parameters.BlockMinutes, 0))
                return BadValue("--block-minutes needs a whole number of minutes", v);
        } else if (a == "--delay-minutes") {
            if (!ParseMinutes(v, delay, 0)) return BadValue("--delay-minutes needs a whole number of minutes, 0 or more", v);
        } else if (a == "--cluster-epochs") {
            if (!ParseCluster(v, parameters.ClusterInterval))
                return BadValue("--cluster-epochs needs three whole numbers of epochs, W,N,R", v);
        } else if (a == "--out") {
            // Given, it names a file: an empty name is no file (not standard output).
            if (v.empty()) return line.Refuse("option '--out' needs a file name");
            out = v;
        } else if (a == "--json") {
            json = true;
        } else if (a == "--group") {
            if (!groups.empty() && groups.back().empty()) return Fail("--group needs at least one score file");
            groups.emplace_back();
        }
    }
    if (groups.back().empty()) return Fail("--group needs at least one score file");
    parameters.Treatments.assign(groups.size(), std::string());
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (std::size_t k = 0; k < groups[g].size(); ++k)
            parameters.Subjects.push_back(parameters.MakeRecord("", groups[g][k], static_cast<std::int32_t>(g),
                                                                static_cast<std::int32_t>(k + 1), 0, 0, delay));
    if (const TResult r = parameters.Check(); !r) return Fail(r.Message);
    // The table never replaces a score file it is made from.
    TOutputGuard inputs;
    for (const auto& group : groups)
        for (const std::string& file : group) inputs.Add(file);
    if (!out.empty())
        if (const TResult r = inputs.Check(out); !r) return Fail(r.Message);

    const TSummary summary = TSummary::Calculate(parameters);
    // Nor a file read with them (the recording a score was checked against).
    inputs.Add(summary.Inputs);
    for (const std::string& problem : summary.Problems) std::fprintf(stderr, "korvalin-cli: %s\n", problem.c_str());
    for (const std::string& notice : summary.Notices) std::fprintf(stderr, "korvalin-cli: %s\n", notice.c_str());
    std::string text;
    if (json) {
        text = Json(summary);
    } else {
        const TTextGrid grid = TSleepSummaryTables::SummaryGrid(summary);
        text = CommaText(grid, TSleepSummaryTables::SummaryTextRange(grid));
    }
    if (!out.empty()) {
        if (const TResult r = SaveTextFile(out, text, inputs); !r) return Fail(r.Message);
    } else {
        if (PrintStandardOutput(text) != 0) return 1;
    }
    return summary.Problems.empty() ? 0 : 1;
}

}  // namespace korvalin::cli
