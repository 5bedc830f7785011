// fft-summary: the group FFT summary of spectral files (".PDD"), each with
// the score file beside it (same base name, ".slp" in any case).
//
//   fft-summary --hours T --block-minutes D [--high-bin H] --bands 1-8,9-16,...
//               [--mode absolute|relative|normalized] [--noise DC,DCPCT,HALF,HALFPCT]
//               [--delay-minutes X] [--channel C]
//               --group NAME [--baseline] a.PDD b.PDD [--group ...] [--out FILE] [--json]
//
// Subject IDs number the files of each group from 1. Without --json the
// output is the text the window saves: the results table, an empty line,
// the statistics work sheet. --json adds, per subject, the epochs of Wake,
// NREMS and REMS the noise limits rejected ("rejected") and kept
// ("accepted"). A subject whose files cannot be read fails the command, and
// so does a --group without files; notices go to standard error.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Commands.h"
#include "Json.h"
#include "common/OutputGuard.h"
#include "summaries/FFTSummary.h"
#include "summaries/FFTSummaryTables.h"
#include "summaries/ListText.h"
#include "summaries/SummaryPaths.h"

namespace korvalin::cli {

namespace {

// Splits the text at each separator and reads every part as a whole number; false on a bad part,
// on no parts, or on a trailing separator. With '-', "2-9" gives {2, 9}. Empty text yields no
// parts, so the empty check ends the test before text.back() is read.
bool ParseList(const std::string& text, std::vector<long long>& values, char separator) {
    values.clear();
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, separator)) {
        long long v = 0;
        if (!ParseWhole(part, v)) return false;
        values.push_back(v);
    }
    return !values.empty() && text.back() != separator;
}

// Reads a decimal as a double, then narrows it to the float that the noise limits take.
bool ParseNumber(const std::string& text, float& value) {
    double v = 0;
    if (!ParseDecimal(text, v)) return false;
    value = static_cast<float>(v);
    return true;
}

// Writes a three-level array of state, block and band. The states are 1 to 3, and index 0 of v is
// skipped. So v needs at least four state rows, each with `blocks` rows of `bands` values.
void Statistic(TJson& json, const std::vector<std::vector<std::vector<float>>>& v, std::int32_t blocks,
               std::int32_t bands) {
    json.BeginArray();
    for (int s = 1; s <= 3; ++s) {
        json.BeginArray();
        for (std::int32_t b = 0; b < blocks; ++b) {
            json.BeginArray();
            for (std::int32_t i = 0; i < bands; ++i) json.Number(v[s][b][i]);
            json.EndArray();
        }
        json.EndArray();
    }
    json.EndArray();
}

// Each group holds its name, its subjects and its mean, sd and sem arrays. Each subject holds its
// file, powers[state][block][band], a 0/1 valid flag per block, and three rejected and three
// accepted epoch counts. The text ends with a line end.
std::string JsonOf(const TFFTSummary& summary) {
    TJson json;
    json.BeginObject().Key("groups").BeginArray();
    for (const TFFTGroup& g : summary.Groups) {
        json.BeginObject().Field("name", g.Treatment).Key("subjects").BeginArray();
        for (const TFFTSubject& sub : g.Subjects) {
            json.BeginObject().Field("file", sub.SpectrumPath).Key("powers").BeginArray();
            for (int s = 1; s <= 3; ++s) {
                json.BeginArray();
                for (const TFFTBlock& b : sub.States[s].Blocks) {
                    json.BeginArray();
                    for (float p : b.Powers) json.Number(p);
                    json.EndArray();
                }
                json.EndArray();
            }
            json.EndArray().Key("valid").BeginArray();
            for (int s = 1; s <= 3; ++s) {
                json.BeginArray();
                // An excluded subject reports 0 for every block, whatever the block's own flag.
                for (const TFFTBlock& b : sub.States[s].Blocks) json.Int(b.Valid && !sub.Excluded ? 1 : 0);
                json.EndArray();
            }
            // Epochs of Wake, NREMS and REMS the noise limits rejected, and those kept.
            json.EndArray().Key("rejected").BeginArray();
            for (int s = 1; s <= 3; ++s) json.Int(sub.Rejected[static_cast<std::size_t>(s)]);
            json.EndArray().Key("accepted").BeginArray();
            for (int s = 1; s <= 3; ++s) json.Int(sub.Accepted[static_cast<std::size_t>(s)]);
            json.EndArray().EndObject();
        }
        json.EndArray();
        json.Key("mean");
        Statistic(json, g.Stats.Mean, summary.BlockCount, summary.BandCount);
        json.Key("sd");
        Statistic(json, g.Stats.SD, summary.BlockCount, summary.BandCount);
        json.Key("sem");
        Statistic(json, g.Stats.SEM, summary.BlockCount, summary.BandCount);
        json.EndObject();
    }
    json.EndArray().EndObject();
    return json.Text() + "\n";
}

}  // namespace

// Options are read in order, so each file joins the latest --group. The values of hours and
// blockMinutes start at -1 to mark them unset. The defaults are high bin 101, delay 0 and channel
// 1.
int FFTSummaryCommand(const TCommandLine& line) {
    TFFTParameter p;
    std::vector<TFFTTreatment> treatments;
    std::vector<TFFTFileRow> rows;
    std::vector<std::int32_t> perGroup;
    long long hours = -1, blockMinutes = -1, highBin = 101, delay = 0, channel = 1;
    bool json = false, haveBands = false;
    std::string out;
    for (const TArgument& arg : line.Arguments) {
        const std::string& a = arg.Option;
        const std::string* v = &arg.Value;
        if (arg.IsOperand()) {
            // A file given before any --group has no group to join.
            if (treatments.empty()) return Fail("the file " + *v + " belongs after --group NAME");
            TFFTFileRow row;
            row.SpectrumPath = *v;
            row.ScorePath = FindBeside(WithoutSuffix(*v), ".slp");
            // The group is the index of the latest --group, and the subject ID counts that group's
            // files from 1. For example, the second file after the second --group gets group 1 and
            // subject 2.
            row.Group = static_cast<std::int32_t>(treatments.size()) - 1;
            row.SubjectID = ++perGroup.back();
            rows.push_back(row);
        } else if (a == "--json") {
            json = true;
        } else if (a == "--baseline") {
            if (treatments.empty()) return Fail("--baseline belongs after --group NAME");
            // Marks the group most recently opened.
            treatments.back().Baseline = true;
        } else if (a == "--hours" || a == "--block-minutes" || a == "--high-bin" || a == "--delay-minutes" ||
                   a == "--channel") {
            long long n = 0;
            // Accepts 0 to 10000000, and the chained conditional picks the variable to set. A
            // repeated option keeps its last value.
            if (!ParseWhole(*v, n) || n < 0 || n > 10000000) return Fail(a + " needs a whole number, not \"" + *v + "\"");
            (a == "--hours" ? hours : a == "--block-minutes" ? blockMinutes : a == "--high-bin" ? highBin
             : a == "--delay-minutes" ? delay : channel) = n;
        } else if (a == "--bands") {
            std::stringstream in(*v);
            std::string band;
            // A later --bands replaces the bands of an earlier one rather than adding to them.
            p.Bands.clear();
            while (std::getline(in, band, ',')) {
                std::vector<long long> limits;
                if (!ParseList(band, limits, '-') || limits.size() != 2)
                    return Fail("--bands takes Low-High bin pairs such as 2-9,10-17, not \"" + band + "\"");
                // "10-17" passes, while "9-2" (end before start) and "0-5" are refused.
                if (limits[0] < 1 || limits[1] < limits[0] || limits[1] > kFFTMaxBins)
                    return Fail("band " + band + " must lie within bins 1 to 1024 and end at or after its start");
                p.Bands.push_back(TFFTBand::FromLimits(static_cast<std::int32_t>(limits[0]), static_cast<std::int32_t>(limits[1])));
            }
            haveBands = !p.Bands.empty();
        } else if (a == "--mode") {
            // The modes are stored as the codes 1, 2 and 3.
            if (*v == "absolute") p.PowerMode = 1;
            else if (*v == "relative") p.PowerMode = 2;
            else if (*v == "normalized") p.PowerMode = 3;
            else return BadValue("--mode is absolute, relative or normalized", *v);
        } else if (a == "--noise") {
            std::stringstream in(*v);
            std::string part;
            std::vector<float> limits;
            while (std::getline(in, part, ',')) {
                float f = 0;
                if (!ParseNumber(part, f)) return BadValue("--noise takes four numbers DC,DCPCT,HALF,HALFPCT", *v);
                limits.push_back(f);
            }
            // Exactly four limits are needed: "1,2,3" is refused.
            if (limits.size() != 4) return BadValue("--noise takes four numbers DC,DCPCT,HALF,HALFPCT", *v);
            p.SetNoiseLimits(limits[0], limits[1], limits[2], limits[3]);
        } else if (a == "--group") {
            // A new group starts without baseline, and its file counter starts at 0.
            treatments.push_back({*v, {}, false});
            perGroup.push_back(0);
        } else if (a == "--out") {
            // Given, it names a file: an empty name is no file (not standard output).
            if (v->empty()) return line.Refuse("option '--out' needs a file name");
            out = *v;
        }
    }
    // Every group must have received at least one file.
    for (std::size_t g = 0; g < treatments.size(); ++g)
        if (perGroup[g] == 0) return Fail("--group " + treatments[g].Name + " needs at least one spectral file");
    // 8784 is 366 days of 24 hours. Checking it first gives an over-large value its own message.
    if (hours > 8784) return Fail("--hours must not exceed a year (8784)");
    // An unset --hours or --block-minutes is still -1 here and fails.
    if (hours < 1 || blockMinutes < 1 || !haveBands || treatments.empty())
        return Fail("--hours, --block-minutes (both from 1), --bands and at least one --group with files are needed");
    if (treatments.size() > static_cast<std::size_t>(kFFTMaxGroups)) return Fail("at most 8 groups");
    // The parse above accepts 0, so this refuses it. The row stores channel - 1, counting from 0.
    if (channel < 1) return Fail("--channel counts from 1");
    // Group-level settings are copied to the rows only after every option is read. So --baseline,
    // --channel and --delay-minutes apply wherever they stand on the line.
    for (auto& row : rows) {
        row.Baseline = treatments[static_cast<std::size_t>(row.Group)].Baseline;
        row.Channel = static_cast<std::int32_t>(channel - 1);
        row.DelayMinutes = static_cast<std::int32_t>(delay);
    }
    p.HighBin = static_cast<std::int32_t>(highBin);
    p.TotalEndBin = p.HighBin;
    // With hours at most 8784, this is at most 527040 minutes, which fits in 32 bits.
    p.TotalMinutes = static_cast<std::int32_t>(hours * 60);
    p.BlockMinutes = static_cast<std::int32_t>(blockMinutes);

    // The table never replaces a spectral or score file it is made from.
    TOutputGuard inputs;
    // The output is checked against every spectral and score file before the summary runs. A
    // refused --out therefore costs no work.
    for (const auto& row : rows) inputs.Add(row.SpectrumPath).Add(row.ScorePath);
    if (!out.empty())
        if (const TResult r = inputs.Check(out); !r) return Fail(r.Message);

    TFFTSummary summary;
    // A failure of the run is reported on one line.
    if (const TResult r = summary.Run(p, treatments, rows, nullptr); !r) return Fail(OneLine(r.Message));
    for (const auto& n : summary.Notices) std::fprintf(stderr, "korvalin-cli: %s\n", OneLine(n).c_str());
    // Nor a file read with them (the recordings they were checked against).
    inputs.Add(summary.Inputs);
    // One unreadable subject fails the command before anything is written.
    for (const auto& g : summary.Groups)
        for (const auto& s : g.Subjects)
            if (!s.Read) return Fail("the files of " + s.SpectrumPath + " could not be read; nothing written");

    // The JSON document, or the saved results table followed by the statistics sheet.
    const std::string text = json ? JsonOf(summary)
                                  : FFTSavedText(FFTResultsTable(summary, false)) + "\n" +
                                        FFTSavedText(FFTStatSheet(summary));
    if (!out.empty()) {
        // SaveTextFile checks the output against the full set of inputs again before it writes.
        if (const TResult r = SaveTextFile(out, text, inputs); !r) return Fail(r.Message);
        return 0;
    }
    return PrintStandardOutput(text);
}

}  // namespace korvalin::cli
