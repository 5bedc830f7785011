// record: a recording on the simulated board, as fast as the machine allows,
// with a truth file per subject holding the simulator's state and mean heart
// rate of each epoch ("state rate" per line), and a breathing file listing
// its apneas and hypopneas ("start_second end_second apnea|hypopnea"). With
// --board, a recording in real time from a Comedi device (no truth files),
// which ends on the board's data, not on the clock. Earlier recordings of
// the same names (any file of theirs, in any case) are replaced, and the
// board's questions before the run answered OK, only with --yes; their other
// files are moved aside.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "BoardFaults.h"
#include "Commands.h"
#include "OnlineRecording.h"
#include "acquisition/AcquisitionEngine.h"
#include "acquisition/RunWatch.h"
#include "comedi/BoardChoice.h"
#include "comedi/ComediDevices.h"
#include "comedi/ComediLibrary.h"
#include "common/OutputGuard.h"
#include "common/TemporaryFile.h"
#include "recording/ConfigurationFile.h"
#include "recording/RecordingReplacement.h"
#include "scoring/AnalysisTexts.h"
#include "simulation/SimulatedBoard.h"
#include "summaries/TableOutput.h"

namespace korvalin::cli {

namespace {

constexpr int kTruthEpochSeconds = 10;
constexpr std::int64_t kProgressMs = 3'600'000;

// "24 h", "1 h 30 min", "2 min 5 s": a length of a recording in words.
std::string DurationText(long long seconds) {
    std::string text;
    auto part = [&](long long n, const char* unit) {
        if (n == 0) return;
        text += (text.empty() ? "" : " ") + std::to_string(n) + " " + unit;
    };
    part(seconds / 3600, "h");
    part(seconds / 60 % 60, "min");
    part(seconds % 60, "s");
    return text.empty() ? "0 s" : text;
}

class TPrintingListener : public IAcquisitionListener {
public:
    void Notice(const std::string& title, const std::string& text) override {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    }
};

// Before the run a question is answered OK only with --yes: without it the
// run stops, naming the question. Once the run has started (the end's "Turn
// Off?") every question is answered OK.
class TRecordPrompt final : public TStderrPrompt {
public:
    explicit TRecordPrompt(bool yes) : Yes(yes) {}
    bool Started = false;
    std::string Declined;  // the first question declined
    TPromptAnswer Ask(const std::string& title, const std::string& text, TPromptButtons buttons) override {
        if (!Started && !Yes && buttons == TPromptButtons::OkCancel && title == kMessageTitle) {
            if (Declined.empty()) Declined = text;
            return TPromptAnswer::Cancel;
        }
        return TStderrPrompt::Ask(title, text, buttons);
    }

private:
    bool Yes;
};

// The state most seconds of an epoch were in (the earlier state on a tie).
int EpochState(TSimulatedBoard& board, int subject, std::int64_t epoch) {
    std::map<int, int> seconds;
    for (int k = 0; k < kTruthEpochSeconds; ++k) ++seconds[board.StateAt(subject, epoch * kTruthEpochSeconds + k)];
    int best = 0, most = -1;
    for (auto [state, n] : seconds)
        if (n > most) best = state, most = n;
    return best;
}

// "YYYY-MM-DDTHH:MM:SS" as a date-time; false for any other text or an impossible date.
bool ParseStart(const std::string& text, double& dateTime) {
    const std::string shape = "dddd-dd-ddTdd:dd:dd";
    if (text.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != shape[i]) return false;
    auto number = [&](std::size_t at, std::size_t n) { return std::stoi(text.substr(at, n)); };
    const int y = number(0, 4), mo = number(5, 2), d = number(8, 2);
    const int h = number(11, 2), mi = number(14, 2), s = number(17, 2);
    if (y < 1900 || mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || s > 59) return false;
    const double date = EncodeDate(y, mo, d);
    int ry = 0, rm = 0, rd = 0;
    DecodeDate(date, ry, rm, rd);
    if (ry != y || rm != mo || rd != d) return false;  // 31 April, 29 February of a common year
    dateTime = date + EncodeTime(h, mi, s);
    return true;
}

// The simulator's states beside a recording: its base name + ".truth.txt".
std::string TruthPath(const std::string& recordingPath) {
    return recordingPath.substr(0, recordingPath.size() - 4) + ".truth.txt";
}

// Its apneas and hypopneas: the base name + ".breathing.txt".
std::string BreathingPath(const std::string& recordingPath) {
    return recordingPath.substr(0, recordingPath.size() - 4) + ".breathing.txt";
}

// One line per epoch: the state and the mean heart rate (bpm) of its seconds.
TResult TruthText(TSimulatedBoard& board, int subject, std::int64_t epochs, std::string& text) {
    const auto& rates = board.HeartRates(subject);
    if (static_cast<std::int64_t>(rates.size()) < epochs) return TResult::Failure("the heart rates of the last epochs are missing");
    char line[64];
    for (std::int64_t e = 0; e < epochs; ++e) {
        std::snprintf(line, sizeof line, "%d %.2f\n", EpochState(board, subject, e),
                      static_cast<double>(rates[static_cast<std::size_t>(e)]));
        text += line;
    }
    return TResult::Success();
}

// One line per apnea or hypopnea that starts within the recording's seconds,
// its end cut at the recording's end.
std::string BreathingText(const TSimulatedBoard& board, int subject, double seconds) {
    std::string text;
    char line[96];
    for (const auto& e : board.BreathingEvents(subject)) {
        if (e.Start >= seconds) break;
        std::snprintf(line, sizeof line, "%.3f %.3f %s\n", e.Start, std::min(e.End, seconds),
                      e.Kind == TSimulatedSignals::bkApnea ? "apnea" : "hypopnea");
        text += line;
    }
    return text;
}

}  // namespace

int RecordCommand(const TCommandLine& line) {
    std::string configPath, out, device;
    long long seconds = -1, seed = 1;
    bool startGiven = false, yes = false;
    // The simulated clock starts now (to the second) unless told otherwise.
    double start = std::floor(TSystemClock().NowDateTime() * 86400.0 + 1e-6) / 86400.0;
    for (const TArgument& a : line.Arguments) {
        const std::string& v = a.Value;
        if (a.Option == "--seconds") {
            if (!ParseWhole(v, seconds)) return BadValue("--seconds needs a whole number", v);
        } else if (a.Option == "--out") {
            out = v;
        } else if (a.Option == "--start") {
            if (!ParseStart(v, start)) return BadValue("--start needs a date and time as YYYY-MM-DDTHH:MM:SS", v);
            startGiven = true;
        } else if (a.Option == "--board") {
            device = v;
            if (device.empty()) return Fail("--board needs a device such as /dev/comedi0");
        } else if (a.Option == "--seed") {
            if (!ParseWhole(v, seed)) return BadValue("--seed needs a whole number", v);
        } else if (a.Option == "--yes") {
            yes = true;
        } else {
            configPath = v;
        }
    }
    if (out.empty()) return line.Refuse("--out needs a folder");
    if (seconds < 1 || seconds > 25LL * 86400)
        return BadValue("--seconds must be 1 to 2160000 (25 days)", std::to_string(seconds));
    if (startGiven && !device.empty()) return Fail("--start sets the simulated clock; a board records from now");

    TRecordingConfig config;
    std::vector<TFileConfig> subjects;
    if (TResult r = LoadConfiguration(configPath, config, subjects); !r) return Fail(r.Message);
    config.LengthDays = static_cast<std::int32_t>(seconds / 86400);
    config.LengthHours = static_cast<std::int32_t>(seconds / 3600 % 24);
    config.LengthMinutes = static_cast<std::int32_t>(seconds / 60 % 60);
    config.LengthSeconds = static_cast<std::int32_t>(seconds % 60);

    // The simulated board on a clock that runs as fast as the machine
    // allows, or a Comedi device on the system's clock.
    TManualClock manualClock(start);
    TSystemClock systemClock;
    IClock& clock = device.empty() ? static_cast<IClock&>(manualClock) : systemClock;
    std::unique_ptr<TSimulatedBoard> simulated;
    TComediLibrary library;
    std::unique_ptr<TComediBoard> comedi;
    if (device.empty()) {
        simulated = std::make_unique<TSimulatedBoard>(manualClock, static_cast<std::uint64_t>(seed));
        for (std::size_t s = 0; s < subjects.size(); ++s)
            for (const auto& ch : subjects[s].ADChannels) simulated->ConnectChannel(static_cast<int>(s), ch);
        SetSimulatedBoardFaults(*simulated);
    } else {
        comedi = std::make_unique<TComediBoard>(library);
        if (TResult r = comedi->Open(DefaultChoice(FindComediDevices(library), device)); !r) return Fail(r.Message);
        for (const std::string& note : comedi->LineNotes()) std::fprintf(stderr, "korvalin-cli: %s\n", note.c_str());
    }
    TBoardDriver& board = simulated ? static_cast<TBoardDriver&>(*simulated) : *comedi;
    // The protocol held in the configuration (and CONFIG.cfg.protocol) runs online.
    TOnlineRecording online(config, subjects, board, clock, static_cast<std::uint64_t>(seed));
    if (TResult r = online.Prepare(configPath); !r) return Fail(r.Message);
    if (comedi) comedi->SetNeeds(BoardNeedsOf(subjects, online.StimulationOn(), online.MotorsOn()));
    TRecordPrompt prompt(yes);
    TPrintingListener listener;
    TAcquisitionEngine engine(config, subjects, online.Driver(), clock, prompt);
    engine.SetListener(&listener);
    online.Attach(engine);
    TAcquisitionSettings settings;
    settings.Timing = TTimingMode::Instant;
    settings.Folder = out;
    settings.StimulationOn = online.StimulationOn();
    // The command's own files beside each recording: an earlier recording's
    // are moved aside with its other files.
    settings.OwnSuffixes = {".truth.txt", ".breathing.txt", ".online.txt", ".rotations.txt"};
    settings.OwnFiles = {(out.empty() ? "" : out + "/") + "outputs.txt"};
    // Every name the run will write is checked before it starts: a name
    // longer than its folder allows, something other than a file in the
    // way (a named pipe would hold the run up), or a file the run reads.
    const TOutputGuard inputs{configPath, configPath + ".protocol"};
    std::vector<std::string> bases;
    for (std::size_t s = 0; s < subjects.size(); ++s) {
        const std::string base = (out.empty() ? "" : out + "/") + subjects[s].Info.FileName.Str();
        std::vector<std::string> names = {base + ".ODF", base + ".EVE", base + ".online.txt", base + ".rotations.txt"};
        if (simulated) names.insert(names.begin() + 2, {TruthPath(base + ".ODF"), BreathingPath(base + ".ODF")});
        for (const std::string& name : names) {
            std::string problem = TTemporaryFile::NameProblem(name);
            if (problem.empty()) problem = NotRegularReason(name);
            if (problem.empty()) problem = inputs.Reason(name);
            if (!problem.empty()) return Fail(FileMessage("Cannot create", name, problem));
        }
        bases.push_back(base);
    }
    if (const std::string outputs = (out.empty() ? "" : out + "/") + "outputs.txt"; !inputs.Reason(outputs).empty())
        return Fail(FileMessage("Cannot create", outputs, inputs.Reason(outputs)));
    // Earlier recordings, or any file of one under these names in any case,
    // are replaced only with --yes, as the Record window asks before it
    // replaces them; the question names what is moved aside and where.
    if (const TRecordingReplacement plan = TRecordingReplacement::Survey(bases, settings.OwnSuffixes, clock.NowDateTime(), settings.OwnFiles);
        !plan.Empty()) {
        if (TResult r = plan.CheckNotHeld(); !r) return Fail(r.Message);
        if (!yes) return Fail(NotAnsweredText(plan.Question()));
    }
    if (TResult r = engine.StartRecording(settings); !r)
        return Fail(!prompt.Declined.empty() ? NotAnsweredText(prompt.Declined)
                                             : r.Message.empty() ? "not started" : r.Message);
    prompt.Started = true;
    if (TResult r = online.OpenFiles(engine, out); !r) return Fail(r.Message);

    // Every subject has finished once its last block is written and its files closed.
    auto finished = [&] {
        for (std::size_t s = 0; s < subjects.size(); ++s)
            if (engine.Phase(static_cast<int>(s)) == TSubjectPhase::Recording ||
                engine.Phase(static_cast<int>(s)) == TSubjectPhase::Stopping)
                return false;
        return true;
    };
    // The simulated board keeps its time exactly; a real board's run ends on
    // its data: when every block has come, or when it has stopped delivering.
    const std::int64_t limitMs = (seconds + 10) * 1000;
    TRunWatch watch(engine, static_cast<int>(subjects.size()), clock);
    auto next = std::chrono::steady_clock::now();
    for (std::int64_t t = 0; simulated ? t < limitMs && !finished() : !watch.Over(); t += 100) {
        if (simulated) {
            manualClock.Advance(100);
        } else {
            next += std::chrono::milliseconds(100);
            std::this_thread::sleep_until(next);
        }
        engine.Tick();
        // One line per recorded hour, so that a long run is seen to go on.
        const std::int64_t elapsedMs = t + 100;
        if (elapsedMs % kProgressMs == 0 && elapsedMs <= seconds * 1000)
            std::fprintf(stderr, "korvalin-cli record: recorded %lld h of %s\n",
                         static_cast<long long>(elapsedMs / kProgressMs), DurationText(seconds).c_str());
    }
    int failures = 0;
    if (watch.Stalled()) {
        std::fprintf(stderr, "korvalin-cli: %s The recordings were stopped, each keeping every block written before.\n",
                     watch.StallText().c_str());
        ++failures;
    }
    engine.Stop();
    if (TResult r = online.Finish(out); !r) {
        std::fprintf(stderr, "%s\n", r.Message.c_str());
        ++failures;
    }

    for (std::size_t s = 0; s < subjects.size(); ++s) {
        const std::string path = engine.DataPath(static_cast<int>(s));
        // A motor or an output that could not be switched: the run did not
        // do what its protocol asked (the files hold what was done).
        for (const std::string& fault : {online.MotorFault(static_cast<int>(s)), engine.OutputFault(static_cast<int>(s))})
            if (!fault.empty()) {
                std::fprintf(stderr, "%s: %s\n", path.c_str(), fault.c_str());
                ++failures;
            }
        // A subject stopped by a failure (a full disk) keeps its whole blocks, but the run failed.
        if (engine.StoppedByFailure(static_cast<int>(s))) {
            std::fprintf(stderr, "%s: the recording was stopped by a failure\n", path.c_str());
            ++failures;
        }
        TRecordingConfig readConfig;
        TFileConfig read;
        if (TResult r = OpenRecording(path, readConfig, read); !r) {
            std::fprintf(stderr, "%s\n", r.Message.c_str());
            ++failures;
            continue;
        }
        // A recording shorter than asked is a failure, whatever ended it.
        if (const std::string text = ShortRecordingText(path, read.Info.BlockCount, read.Info.BlockSeconds, seconds);
            !text.empty()) {
            std::fprintf(stderr, "%s\n", text.c_str());
            ++failures;
        }
        if (!simulated) {
            std::printf("%s: %lld blocks of %d s, %d channels\n", path.c_str(),
                        static_cast<long long>(read.Info.BlockCount), read.Info.BlockSeconds, read.Info.ADCount);
            continue;
        }
        const std::string truthPath = TruthPath(path), breathingPath = BreathingPath(path);
        const std::int64_t recorded = read.Info.BlockCount * read.Info.BlockSeconds;
        const std::int64_t epochs = recorded / kTruthEpochSeconds;
        std::string text;
        TResult written = TruthText(*simulated, static_cast<int>(s), epochs, text);
        if (!written) written = TResult::Failure(truthPath + ": " + written.Message);
        if (written) written = SaveTextFile(truthPath, text);
        if (written) written = SaveTextFile(breathingPath, BreathingText(*simulated, static_cast<int>(s), static_cast<double>(recorded)));
        if (!written) {
            std::fprintf(stderr, "%s\n", written.Message.c_str());
            ++failures;
            continue;
        }
        std::printf("%s: %lld blocks of %d s, %d channels; %s: %lld epochs; %s\n", path.c_str(),
                    static_cast<long long>(read.Info.BlockCount), read.Info.BlockSeconds, read.Info.ADCount,
                    truthPath.c_str(), static_cast<long long>(epochs), breathingPath.c_str());
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace korvalin::cli
