// fir: the filter designer's "Calculate" without the window: a
// windowed-sinc FIR filter (Hamming) from the sampling rate, filter length
// and the low and high cut-offs in Hz; the kind follows from the cut-offs
// (low 0: low-pass; high at half the rate: high-pass; low below high:
// band-pass; low above high: band-stop). Prints {"coefficients": [...]}.
//
// emg-microsegments: the EMG microsegment analysis of a recording's last
// EMG channel over its whole score (every epoch counted as 10 s in the
// minutes), as the EMG window's summary table, in JSON.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Commands.h"
#include "Json.h"
#include "NewScoreFile.h"
#include "ScoringQuestions.h"
#include "analyses/EmgMicrosegmentRun.h"
#include "analyses/EmgMicrosegments.h"
#include "analyses/FirDesign.h"
#include "recording/RecordingLock.h"
#include "scoring/ScoringSession.h"

namespace korvalin::cli {

namespace {

constexpr std::int32_t kWideScreen = 1400;  // 180-epoch pages

}  // namespace

int FirCommand(const TCommandLine& line) {
    double rate = -1, low = -1, high = -1;
    long taps = -1;
    for (const TArgument& a : line.Arguments) {
        const std::string& v = a.Value;
        if (a.Option == "--rate") {
            if (!ParseDecimal(v, rate)) return BadValue("--rate needs a number", v);
        } else if (a.Option == "--taps") {
            if (!ParseWhole(v, taps)) return BadValue("--taps needs a whole number", v);
        } else if (a.Option == "--low") {
            if (!ParseDecimal(v, low)) return BadValue("--low needs a number", v);
        } else if (a.Option == "--high") {
            if (!ParseDecimal(v, high)) return BadValue("--high needs a number", v);
        }
    }
    auto number = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return std::string(text);
    };
    if (rate < 1 || rate > 4096) return BadValue("--rate must be 1 to 4096 Hz", number(rate));
    if (taps < 3 || taps > 999) return BadValue("--taps must be 3 to 999", std::to_string(taps));
    if (low < 0 || low > rate / 2) return BadValue("the cut-offs must be 0 to half the rate", "--low " + number(low));
    if (high < 0 || high > rate / 2) return BadValue("the cut-offs must be 0 to half the rate", "--high " + number(high));
    std::vector<double> c;
    const TFirOutcome out = TFirDesign::DesignHz(static_cast<std::int32_t>(taps), rate, low, high, c);
    if (!out.Ok) return Fail(out.Message);
    if (out.Kind == TFirKind::None)
        return Fail("these cut-offs give no filter (low 0 with high at half the rate, or low equal to high)");
    TJson j;
    j.BeginObject().Key("coefficients").BeginArray();
    for (double v : c) j.Number(v);
    j.EndArray().EndObject();
    return PrintJson(j);
}

int EmgMicrosegmentsCommand(const TCommandLine& line) {
    std::string path;
    long ms = 20;
    for (const TArgument& a : line.Arguments) {
        if (a.IsOperand()) {
            path = a.Value;
        } else if (a.Option == "--microsegments") {
            if (!ParseWhole(a.Value, ms)) return BadValue("--microsegments needs a whole number", a.Value);
        }
    }
    bool known = false;
    for (std::int32_t k : TEmgMicrosegments::kCounts) known = known || k == ms;
    if (!known) return BadValue("--microsegments must be 2, 5, 10, 20 or 40", std::to_string(ms));

    // The score it may create has one writer: not while a Score window or
    // another command has the recording.
    if (TResult r = TRecordingLock::Check(path); !r) return Fail(r.Message);
    TNewScoreFile created(path);  // removed again if the run is refused
    TStderrPrompt prompt;
    prompt.HoldErrors = true;  // a refusal of the open is said once, as the command's
    TScoringSession session(prompt, kWideScreen);
    if (TResult r = session.OpenRecording(path); !r) return prompt.FailWith(r.Message + " (" + path + ")");
    if (session.RecordingEpochs() < 1) return prompt.FailWith("the recording holds no whole epoch (" + path + ")");
    if (!session.CanScore()) return prompt.FailWith(ScoreFileFailure(session, prompt.LastError));
    // The states are taken as they are: another recording's are refused.
    if (const std::string why = session.ScoreMisfit(); !why.empty()) return prompt.FailWith(why);
    prompt.Release();
    if (TResult r = session.StartScoring(0, session.RecordingSeconds()); !r || !session.ScoringActive())
        return Fail((r.Message.empty() ? std::string("Cannot start scoring") : r.Message) + " (" + path + ")");
    TEmgMicrosegments analysis;
    std::int32_t channel = -1;
    if (TResult r = TEmgMicrosegmentRun::Run(session, analysis, static_cast<std::int32_t>(ms), channel); !r)
        return Fail(r.Message + " (" + path + ")");
    const auto& records = session.FileConfig.ADChannels[static_cast<std::size_t>(channel)].MicroSegments;
    const auto minutes = analysis.StateMinutes();
    const auto percent = analysis.StatePercent();
    const auto epochs = analysis.StateSegments();

    TJson j;
    j.BeginObject()
        .Field("path", path)
        .Field("channel", channel + 1)
        .Field("epochs", static_cast<std::int64_t>(analysis.SegmentTotal()))
        .Field("epochSamples", static_cast<std::int64_t>(analysis.SegmentSamples()))
        .Field("microsegments", static_cast<std::int64_t>(analysis.MicroSegments()))
        .Field("microsegmentSamples", static_cast<std::int64_t>(analysis.MicroSegmentSamples()));
    j.Key("states").BeginObject();
    const char* names[3] = {"Wake", "NREMS", "REMS"};
    for (int k = 0; k < 3; ++k) {
        const TMicroSegment& r = records[TEmgMicrosegments::kWake + k];
        j.Key(names[k]).BeginObject()
            .Field("epochs", static_cast<std::int64_t>(epochs[k]))
            .Field("timePercent", percent[k])
            .Field("minutes", minutes[k])
            .Field("totalMS", static_cast<std::int64_t>(r.Mean.size()))
            .Field("activeMS", static_cast<std::int64_t>(r.ActiveCount))
            .Field("activePercent", r.ActivePercent)
            .Field("meanMS", r.MeanOfMean)
            .Field("sdOfMeans", r.SDOfMean)
            .Field("threshold", r.Threshold)
            .Field("maxOfMeans", r.MaxOfMean)
            .Field("minOfMeans", r.MinOfMean)
            .EndObject();
    }
    j.EndObject().EndObject();
    session.Close();
    created.Keep();
    return PrintJson(j);
}

}  // namespace korvalin::cli
