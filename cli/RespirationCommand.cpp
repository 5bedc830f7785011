// respiration: the respiration window's "Run" without the window: the
// whole recording scored automatically on its PZA (default, "Piezo Score")
// or EMG channels, the apneas and hypopneas searched in NREMS epochs on the
// last respiration channel, and every epoch's breaths analysed. Prints the
// events as {"events": [{"kind": "apnea"|"hypopnea", "epoch": E, "start":
// S, "end": T}]}: epochs from 0, times in seconds from the start of the
// recording, ordered by start (apneas first at equal starts).
//
// Questions the Score window would ask (a new epoch length for a score that
// holds states, epochs scored by hand about to be replaced) are answered OK
// only with --yes; without it the command refuses and changes nothing. The
// same holds for --save (the event table of one kind saved beside the
// recording as its base path + ".Txt") over an existing file. A refused
// run leaves no new score file.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Commands.h"
#include "Json.h"
#include "NewScoreFile.h"
#include "ScoringQuestions.h"
#include "analyses/RespirationRun.h"
#include "analyses/RespirationTables.h"
#include "common/TemporaryFile.h"
#include "recording/FileConfig.h"
#include "recording/TypeNameTable.h"
#include "scoring/AnalysisTexts.h"
#include "scoring/AutoScorer.h"
#include "recording/CompanionFiles.h"
#include "recording/RecordingLock.h"
#include "scoring/RecordingRespirationPages.h"
#include "scoring/ScoreFile.h"
#include "scoring/ScoringSession.h"

namespace korvalin::cli {

namespace {

constexpr std::int32_t kWideScreen = 1400;  // 180-epoch pages

struct TRange {
    const char* Option;
    long Low, High;
};
// The respiration window's controls: "Length (ms) >=", "Apnea (% of
// Mean)", "Hypoppnea (% of Mean)".
constexpr TRange kApneaMs{"--apnea-ms", 500, 3000};
constexpr TRange kHypopneaMs{"--hypopnea-ms", 500, 3000};
constexpr TRange kApneaPercent{"--apnea-percent", 1, 25};
constexpr TRange kHypopneaPercent{"--hypopnea-percent", 25, 60};

bool InRange(const TRange& r, long v) { return v >= r.Low && v <= r.High; }
std::string RangeText(const TRange& r) {
    return std::string(r.Option) + " must be a whole number from " + std::to_string(r.Low) + " to " +
           std::to_string(r.High);
}

struct TEventLine {
    bool Apnea;
    std::int64_t Epoch;
    double Start, End;
};

}  // namespace

int RespirationCommand(const TCommandLine& line) {
    long seconds = 0, apneaMs = 1000, hypopneaMs = 1000, apneaPercent = 20, hypopneaPercent = 40;
    std::string typeName = "PZA", path, save;
    bool yes = false;
    const std::pair<const TRange*, long*> numbers[] = {
        {&kApneaMs, &apneaMs}, {&kHypopneaMs, &hypopneaMs}, {&kApneaPercent, &apneaPercent},
        {&kHypopneaPercent, &hypopneaPercent}};
    for (const TArgument& arg : line.Arguments) {
        const std::string& a = arg.Option;
        const std::string& v = arg.Value;
        const auto number = std::find_if(std::begin(numbers), std::end(numbers),
                                         [&](const auto& n) { return a == n.first->Option; });
        if (arg.IsOperand()) {
            path = v;
        } else if (number != std::end(numbers)) {
            if (!ParseWhole(v, *number->second) || !InRange(*number->first, *number->second))
                return BadValue(RangeText(*number->first), v);
        } else if (a == "--type") {
            typeName = v;
        } else if (a == "--epoch-seconds") {
            if (!ParseWhole(v, seconds)) return BadValue("--epoch-seconds needs a whole number", v);
        } else if (a == "--save") {
            save = v;
        } else if (a == "--yes") {
            yes = true;
        }
    }
    std::int32_t type = 0;
    if (typeName == "PZA") type = ctPZA;        // "Piezo Score"
    else if (typeName == "EMG") type = ctEMG;   // "EMG Score"
    else return BadValue("--type must be EMG or PZA", typeName);
    if (seconds != 0 && (seconds < 0 || !IsEpochLength(static_cast<std::uint32_t>(seconds))))
        return BadValue("--epoch-seconds must be 4, 5, 6, 10, 12, 15, 20 or 30", std::to_string(seconds));
    if (!save.empty() && save != "apnea" && save != "hypopnea") return BadValue("--save must be apnea or hypopnea", save);

    // Refused before anything is created, scored or rewritten: a recording
    // without a respiration channel, and outputs that are files the run reads.
    const TCompanionFiles files(path);
    const std::string table = RespirationTablePath(files.BasePath());
    {
        TRecordingConfig config;
        TFileConfig reader;
        if (TResult r = OpenRecording(path, config, reader); !r) return Fail(r.Message + " (" + path + ")");
        if (TRecordingRespirationPages::LastRespirationChannel(reader) < 0)
            return Fail(std::string(TRespirationRun::NoChannelText()) + " (" + path + ")");
        // The search runs on the states the scoring gives: nothing to score, nothing found.
        std::vector<std::string> notices;
        if (TAutoScorer::ScoredChannels(reader, type, notices).empty())
            return Fail(path + ": no " + typeName + " channel to score; nothing was changed.");
        if (TResult r = files.Inputs(kScoreExtension).Check(files.Find(kScoreExtension)); !r) return Fail(r.Message);
        // Its score has one writer: not while a Score window or another command has it.
        if (TResult r = TRecordingLock::Check(path); !r) return Fail(r.Message);
        // The table as the save will write it: a name it cannot take is
        // refused before the score file is rescored.
        if (!save.empty())
            if (TResult r = TTemporaryFile::Check(table, "Cannot save text file", files.Inputs()); !r)
                return Fail(r.Message);
    }

    TNewScoreFile created(path);  // removed again if the run is refused
    TStderrPrompt prompt;
    prompt.HoldErrors = true;  // a refusal of the open is said once, as the command's
    TScoringSession session(prompt, kWideScreen);
    if (TResult r = session.OpenRecording(path); !r) return prompt.FailWith(r.Message + " (" + path + ")");
    if (TRespirationRun::FindChannel(session) < 0)
        return prompt.FailWith(std::string(TRespirationRun::NoChannelText()) + " (" + path + ")");
    if (!session.CanScore()) return prompt.FailWith(ScoreFileFailure(session, prompt.LastError));
    prompt.Release();
    std::error_code ec;
    if (!save.empty() && std::filesystem::exists(table, ec) && !yes)
        return Fail(NotAnsweredText(RespirationTableReplaceText(table)));
    if (const int code = PrepareWholeRecordingScore(session, path, seconds, yes); code >= 0) return code;

    TRespirationThresholds thresholds;
    thresholds.ApneaLength = static_cast<double>(apneaMs);
    thresholds.HypopneaLength = static_cast<double>(hypopneaMs);
    thresholds.ApneaFraction = static_cast<double>(apneaPercent) / 100.0;
    thresholds.HypopneaFraction = static_cast<double>(hypopneaPercent) / 100.0;
    TRespirationResults results;
    const TRespirationOutcome out =
        TRespirationRun::Start(session, type, 0, session.RecordingSeconds(), thresholds, prompt, results);
    if (!out.Complete()) {
        session.ForgetUnsavedScores();  // the file keeps what it held
        return Fail(out.Result.Message + " (" + path + ")");
    }
    const std::int64_t epochSeconds = session.RecordSeconds();
    session.Close();
    created.Keep();

    if (!save.empty()) {
        const TRespirationKind kind = save == "apnea" ? TRespirationKind::Apnea : TRespirationKind::Hypopnea;
        if (TResult r = SaveRespirationTable(table, results.Rows(kind), files.Inputs()); !r) return Fail(r.Message);
        std::fprintf(stderr, "korvalin-cli: saved %s\n", table.c_str());
    }

    std::vector<TEventLine> lines;
    for (const TRespirationKind kind : {TRespirationKind::Apnea, TRespirationKind::Hypopnea})
        for (std::int32_t i = 0; i < results.Count(kind); ++i) {
            const TApnea& e = *results.Event(kind, i);
            // Whole ms first: the seconds are then the nearest doubles to
            // their decimal texts.
            const std::int64_t base = static_cast<std::int64_t>(e.Segment) * epochSeconds * 1000;
            lines.push_back({kind == TRespirationKind::Apnea, e.Segment, static_cast<double>(base + e.StartMs) / 1000.0,
                             static_cast<double>(base + e.EndMs) / 1000.0});
        }
    std::stable_sort(lines.begin(), lines.end(), [](const TEventLine& a, const TEventLine& b) {
        return a.Start != b.Start ? a.Start < b.Start : (a.Apnea && !b.Apnea);
    });
    TJson j;
    j.BeginObject().Key("events").BeginArray();
    for (const TEventLine& l : lines)
        j.BeginObject()
            .Field("kind", std::string(l.Apnea ? "apnea" : "hypopnea"))
            .Field("epoch", l.Epoch)
            .Field("start", l.Start)
            .Field("end", l.End)
            .EndObject();
    j.EndArray().EndObject();
    return PrintJson(j);
}

}  // namespace korvalin::cli
