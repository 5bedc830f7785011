// autoscore: the "Auto EMG" / "Auto Act" of the score configuration
// without the window: the whole recording scored automatically into Wake
// and NREMS from its EMG (--type EMG) or piezo motion (--type ACT)
// channels, saved in the recording's score file (".slp", created when
// missing). The epoch length is the score file's; --epoch-seconds changes
// it. Questions the Score window would ask (a new epoch length for a score
// that holds states, epochs scored by hand about to be replaced) are
// answered OK only with --yes; without it the command refuses and changes
// nothing. A recording without a channel of the type is refused before
// anything is touched, and a refused run leaves no new score file. A
// recording open in a Score window (or in another command that writes its
// score) is refused, naming it; nothing is written.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Commands.h"
#include "Json.h"
#include "NewScoreFile.h"
#include "ScoringQuestions.h"
#include "recording/FileConfig.h"
#include "recording/TypeNameTable.h"
#include "scoring/AnalysisTexts.h"
#include "scoring/AutoScorer.h"
#include "recording/CompanionFiles.h"
#include "recording/RecordingLock.h"
#include "scoring/ScoringSession.h"

namespace korvalin::cli {

namespace {

constexpr std::int32_t kWideScreen = 1400;  // 180-epoch pages

}  // namespace

int AutoscoreCommand(const TCommandLine& line) {
    long seconds = 0;
    std::string typeName = "EMG", path;
    bool yes = false;
    for (const TArgument& a : line.Arguments) {
        if (a.Option == "--type") {
            typeName = a.Value;
        } else if (a.Option == "--epoch-seconds") {
            if (!ParseWhole(a.Value, seconds)) return BadValue("--epoch-seconds needs a whole number", a.Value);
        } else if (a.Option == "--yes") {
            yes = true;
        } else {
            path = a.Value;
        }
    }
    std::int32_t type = 0;
    if (typeName == "EMG") type = ctEMG;        // "Auto EMG"
    else if (typeName == "ACT") type = ctPZA;   // "Auto Act": the piezo motion sensor
    else return BadValue("--type must be EMG or ACT", typeName);
    if (seconds != 0 && (seconds < 0 || !IsEpochLength(static_cast<std::uint32_t>(seconds))))
        return BadValue("--epoch-seconds must be 4, 5, 6, 10, 12, 15, 20 or 30", std::to_string(seconds));

    // Refused before anything is touched: a recording without a channel to
    // score, and a score file that would be one of the other files read.
    {
        TRecordingConfig config;
        TFileConfig reader;
        if (TResult r = OpenRecording(path, config, reader); !r) return Fail(r.Message);
        std::vector<std::string> notices;
        if (TAutoScorer::ScoredChannels(reader, type, notices).empty()) {
            // The float channels of the type, when those are all it has.
            std::string why;
            for (const std::string& n : notices)
                if (n != NoChannelOfTypeText(std::string(TTypeNameTable::ChannelTypeName(type)))) why += " " + n;
            return Fail(path + ": no " + std::string(TTypeNameTable::ChannelTypeName(type)) +
                        " channel to score; nothing was changed." + why);
        }
        const TCompanionFiles files(path);
        if (TResult r = files.Inputs(kScoreExtension).Check(files.Find(kScoreExtension)); !r) return Fail(r.Message);
        // Its score has one writer: not while a Score window or another command has it.
        if (TResult r = TRecordingLock::Check(path); !r) return Fail(r.Message);
    }

    TNewScoreFile created(path);  // removed again if the run is refused
    TStderrPrompt prompt;
    prompt.HoldErrors = true;  // a refusal of the open is said once, as the command's
    TScoringSession session(prompt, kWideScreen);
    if (TResult r = session.OpenRecording(path); !r) return prompt.FailWith(r.Message);
    if (!session.CanScore()) return prompt.FailWith(ScoreFileFailure(session, prompt.LastError));
    prompt.Release();
    if (const int code = PrepareWholeRecordingScore(session, path, seconds, yes); code >= 0) return code;

    TAutoScorer scorer;
    const TAutoScoreOutcome out = scorer.Start(session, type, 0, session.RecordingSeconds(), prompt);
    if (!out.Complete()) {
        session.ForgetUnsavedScores();  // the file keeps what it held
        return Fail(out.Result.Message);
    }
    const std::string scorePath = session.ScoreFile.Path();
    const std::uint32_t epochSeconds = session.RecordSeconds();
    session.Close();
    created.Keep();

    TJson j;
    j.BeginObject()
        .Field("path", scorePath)
        .Field("type", typeName)
        .Field("epochSeconds", static_cast<std::int64_t>(epochSeconds))
        .Field("epochs", out.End - out.First)
        .Field("wake", out.Wake)
        .Field("nrems", out.NREMS)
        .Field("pass1Nrems", out.NREMSCount)
        .Field("nremsMeanAverage", out.NREMSMeanAverage)
        .Field("nremsMaxAverage", out.NREMSMaxAverage);
    j.Key("channels").BeginArray();
    for (std::int32_t c : out.Channels) j.Int(c + 1);
    j.EndArray().EndObject();
    return PrintJson(j);
}

}  // namespace korvalin::cli
