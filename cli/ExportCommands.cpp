// extract and append: the Original Data window's outputs without the
// window. Channels are numbered from 1 (all by default); the range is the
// whole recording by default; times are D:H:M:S. Notices and failures go to
// standard error; a summary of what was written to standard output as JSON.
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Commands.h"
#include "Json.h"
#include "common/BinaryFile.h"
#include "common/OutputGuard.h"
#include "exports/AppendJournal.h"
#include "exports/OriginalDataExport.h"
#include "scoring/AnalysisTexts.h"

namespace korvalin::cli {

namespace {

bool ParseTime(const std::string& text, TExportTime& t) {
    std::vector<long long> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ':')) {
        long long v = 0;
        if (!ParseWhole(part, v) || v < 0) return false;
        parts.push_back(v);
    }
    if (parts.size() != 4 || text.empty() || text.back() == ':') return false;
    if (parts[0] > 100 || parts[1] > 24 || parts[2] > 59 || parts[3] > 59) return false;
    t = TExportTime{parts[0], parts[1], parts[2], parts[3]};
    return true;
}

bool ParseChannels(const std::string& text, std::vector<int>& channels) {
    std::stringstream in(text);
    std::string part;
    channels.clear();
    while (std::getline(in, part, ',')) {
        long long v = 0;
        if (!ParseWhole(part, v) || v < 1 || v > 1000) return false;
        channels.push_back(static_cast<int>(v - 1));
    }
    return !channels.empty() && text.back() != ',';
}

struct TExportArgs {
    std::string Input, Format, Out, Target;
    TExportTime From, To;
    bool HasTo = false;
    bool HasChannels = false;
    bool Yes = false;
    std::vector<int> Channels;
};

// A message that names no file of the run names the recording it is about.
std::string Named(const TExportArgs& a, const std::string& message) {
    for (const std::string* path : {&a.Input, &a.Out, &a.Target})
        if (!path->empty() && message.find(*path) != std::string::npos) return message;
    return a.Input + ": " + message;
}

int PrintSummary(const TExportResult& r, const std::string& kind) {
    TJson j;
    j.BeginObject()
        .Field("output", r.Path)
        .Field("format", kind)
        .Field("blocks", r.Blocks)
        .Field("channels", r.Channels)
        .EndObject();
    return PrintJson(j);
}

// Tells the notices and the failure of an output; its exit code (0 when it
// was written).
int Told(const TExportArgs& a, const TExportResult& r) {
    // (A failure that begins with the notice says it itself.)
    if (!r.Notice.empty() && (r.Ok || r.Message.rfind(r.Notice, 0) != 0))
        std::fprintf(stderr, "korvalin-cli: %s\n", Named(a, r.Notice).c_str());
    return r.Ok ? 0 : Fail(Named(a, r.Message));
}

int Report(const TExportArgs& a, const TExportResult& r, const std::string& kind) {
    if (const int code = Told(a, r); code != 0) return code;
    return PrintSummary(r, kind);
}

// A recording written where one is (or files of one of that name are) is
// a re-record: refused without --yes, naming what would be replaced and
// moved aside; 1 when refused, -1 to go on.
int RefusedReplacement(const TExportArgs& a, const std::string& out) {
    // (The input itself is refused as such by the output.)
    if (a.Yes || !TOutputGuard{a.Input}.Reason(out).empty()) return -1;
    const std::string question = TOriginalDataExport::ReplacementQuestion(out);
    return question.empty() ? -1 : Fail(NotAnsweredText(question));
}

TResult OpenInput(const TExportArgs& a, TOriginalDataExport& data, std::vector<int>& channels, TExportTime& to) {
    if (TResult r = data.Open(a.Input); !r) {
        if (r.Message != "Cannot open original data file") return r;
        // The window's bare message, with the file and the reason.
        TBinaryFile probe;
        probe.Open(a.Input, "rb");
        return TResult::Failure(FileMessage(r.Message, a.Input, probe.Error()));
    }
    channels = a.Channels;
    if (!a.HasChannels)
        for (std::int32_t i = 0; i < data.File().Info.ADCount; ++i) channels.push_back(i);
    to = a.HasTo ? a.To : data.RecordedLength();
    // Without --to the range ends with the recording: a start at or after it lies past the end.
    if (!a.HasTo && a.From.TotalSeconds() >= to.TotalSeconds())
        return TResult::Failure(a.Input + ": --from " + a.From.Text() + " lies at or after the end of the recording (" +
                                to.Text() + "): nothing was written.");
    return TResult::Success();
}

// Reads the options both commands share; append names the range's end
// --to-time, its --to being the target.
int ParseArgs(const TCommandLine& line, TExportArgs& a, bool append) {
    for (const TArgument& arg : line.Arguments) {
        const std::string& o = arg.Option;
        const std::string& v = arg.Value;
        if (arg.IsOperand()) {
            a.Input = v;
        } else if (o == "--from") {
            if (!ParseTime(v, a.From)) return BadValue("--from needs D:H:M:S (hours 0-24, minutes and seconds 0-59)", v);
        } else if (o == (append ? "--to-time" : "--to")) {
            if (!ParseTime(v, a.To)) return BadValue(o + " needs D:H:M:S (hours 0-24, minutes and seconds 0-59)", v);
            a.HasTo = true;
        } else if (o == "--channels") {
            if (!ParseChannels(v, a.Channels)) return BadValue("--channels needs channel numbers from 1, such as 1,3", v);
            a.HasChannels = true;
        } else if (o == "--format") {
            a.Format = v;
        } else if (o == "--out") {
            a.Out = v;
        } else if (o == "--to") {
            a.Target = v;
        } else if (o == "--yes") {
            a.Yes = true;
        }
    }
    return -1;
}

}  // namespace

int ExtractCommand(const TCommandLine& line) {
    TExportArgs a;
    if (int code = ParseArgs(line, a, false); code >= 0) return code;
    if (a.Out.empty()) return line.Refuse("option '--out' needs a file name");
    static const char* kFormats[] = {"odf", "header", "dat", "txt", "rsp", "edf"};
    bool known = false;
    for (const char* f : kFormats) known |= a.Format == f;
    if (!known) return BadValue("--format must be odf, header, dat, txt, rsp or edf", a.Format);

    TOriginalDataExport data;
    std::vector<int> channels;
    TExportTime to;
    if (TResult r = OpenInput(a, data, channels, to); !r) return Fail(r.Message);
    const bool recording = a.Format == "odf" || a.Format == "header";
    if (recording)
        if (const int code = RefusedReplacement(a, a.Out); code >= 0) return code;
    TExportResult r;
    if (a.Format == "odf") r = data.ExtractToOdf(a.Out, a.From, to, channels, {}, a.Yes);
    else if (a.Format == "header") r = data.WriteHeaderOnly(a.Out, channels, a.Yes);
    else if (a.Format == "dat") r = data.ExtractToDat(a.Out, a.From, to, channels);
    else if (a.Format == "txt") r = data.ExtractToText(a.Out, a.From, to, channels);
    else if (a.Format == "rsp") r = data.ExtractToRsp(a.Out, a.From, to, channels);
    else r = data.ExtractToEdf(a.Out, a.From, to, channels);
    return Report(a, r, a.Format);
}

int AppendCommand(const TCommandLine& line) {
    TExportArgs a;
    if (int code = ParseArgs(line, a, true); code >= 0) return code;
    if (a.Target.empty()) return line.Refuse("option '--to' needs a file name");
    TOriginalDataExport data;
    std::vector<int> channels;
    TExportTime to;
    if (TResult r = OpenInput(a, data, channels, to); !r) return Fail(r.Message);
    // A target created where files of an earlier recording of its name lie.
    std::error_code ec;
    if (!std::filesystem::exists(a.Target, ec))
        if (const int code = RefusedReplacement(a, a.Target); code >= 0) return code;
    // The summary is printed before the append takes effect: when standard
    // output fails, nothing is appended (a script that sees the failure may
    // run the append again).
    TExportResult r = data.AppendToOdf(a.Target, a.From, to, channels, {}, a.Yes, [&a](const TExportResult& done) {
        if (PrintSummary(done, "append") != 0)
            return TResult::Failure("Nothing was appended to " + a.Target +
                                    ": the summary could not be written to standard output.");
        return TResult::Success();
    });
    // A target whose unfinished block could not be cut off (it cannot be written now).
    if (!r.Ok && (r.Message.find(TOriginalDataExport::kCannotCutText) != std::string::npos ||
                  r.Message.find(TAppendJournal::kCannotCutBackText) != std::string::npos))
        r.Message += " Once it can be written, 'korvalin-cli repair " + a.Target + "' cuts it back (so does the next append).";
    return Told(a, r);
}

int RepairCommand(const TCommandLine& line) {
    const std::string target = line.Operands().at(0);
    std::int64_t dropped = 0;
    std::string notice;
    if (TResult r = TOriginalDataExport::CutTornTail(target, dropped, notice); !r) return Fail(r.Message);
    std::fprintf(stderr, "korvalin-cli: %s\n", notice.c_str());
    TJson j;
    j.BeginObject().Field("output", target).Field("droppedBytes", dropped).EndObject();
    return PrintJson(j);
}

}  // namespace korvalin::cli
