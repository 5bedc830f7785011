/*
 * Ties a protocol-driven recording together. Prepare reads the protocol and criteria into the
 * subjects and settings. Attach builds the relay panel and the online control and installs the
 * control in the engine. OpenFiles creates two text files per subject, the listener callbacks
 * append lines to them during the recording, and Finish closes them and saves the output log. The
 * driver the engine uses is the logging wrapper, whose line stamps come from the control's clock
 * once Attach has set them.
 */
#include "OnlineRecording.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "deprivation/CriteriaEditor.h"
#include "deprivation/CriteriaFile.h"
#include "summaries/TableOutput.h"

namespace korvalin::cli {

namespace {

// Why the last stream operation failed, as the system said it.
std::string LastReason() { return errno != 0 ? std::strerror(errno) : "the write failed"; }

}  // namespace

// Relay is built from Logging and Random, which are declared before it and so are already
// initialised; the seed is mixed with a fixed constant before it seeds the shared random source.
TOnlineRecording::TOnlineRecording(TRecordingConfig& config, std::vector<TFileConfig>& subjects, TBoardDriver& board,
                                   IClock& clock, std::uint64_t seed)
    : Config(config), Subjects(subjects), Clock(clock), Logging(board), Random(seed ^ 0x5d5d5d5dULL), Relay(Logging, Random) {}

TOnlineRecording::~TOnlineRecording() = default;

TResult TOnlineRecording::Prepare(const std::string& configPath) {
    if (TResult r = ReadProtocol(configPath, Config, Subjects, Protocol); !r) return r;
    TProtocolSettings& p = Protocol.Settings;
    // A configuration load applies the built-in criteria (a column on a
    // channel a subject lacks stays, and the scorer skips it); a criteria
    // file replaces them.
    TCriteriaEditor editor;
    // SetDefaultCriteria writes into a throwaway copy of the configuration, so Config itself is
    // changed only by Update below.
    TRecordingConfig scratch = Config;
    if (!Subjects.empty())
        if (TResult r = editor.SetDefaultCriteria(Subjects, p, scratch); !r) return r;
    if (!Protocol.CriteriaFile.empty()) {
        if (TResult r = TCriteriaFile::Load(Protocol.CriteriaFile, Subjects); !r)
            return TResult::Failure(CriteriaFileFault(configPath, r.Message));
        for (int i = 0; i < kParameterCount; ++i) {
            // Use and parameter kind per column come from the first subject's loaded criteria;
            // with no subjects every column is switched on.
            p.Use[static_cast<std::size_t>(i)] = Subjects.empty() ? 1 : Subjects[0].AutoScores[static_cast<std::size_t>(i)].Use;
            if (!Subjects.empty()) p.ParameterKind[static_cast<std::size_t>(i)] = Subjects[0].AutoScores[static_cast<std::size_t>(i)].ParameterIndex;
        }
    }
    if (TResult r = p.Update(Config, Subjects); !r)
        return TResult::Failure("The protocol of " + configPath + " cannot run: " + r.Message);
    return TResult::Success();
}

void TOnlineRecording::Attach(TAcquisitionEngine& engine) {
    TProtocolSettings& p = Protocol.Settings;
    Relay.Construct();
    if (p.Type == TProtocolType::TSD || p.Type == TProtocolType::RSD) Relay.SetMode(TRelayMode::SDTrigger);
    Control = std::make_unique<TOnlineControl>(p, Config, Subjects, engine, Logging, Relay, Random, Clock);
    Control->SetListener(this);
    TOnlineControl::ApplyStimulationHeaders(p, engine.Stimulation(), Subjects.size());
    // The stamp reads Control, so output changes logged before this call carry second 0 and
    // millisecond 0.
    Logging.SetStamp([this] { return std::pair<std::int64_t, std::int64_t>{Control->ClockSecond(), Control->ClockMillisecond()}; });
    engine.SetOnlineControl(Control.get());
}

TResult TOnlineRecording::OpenFiles(const TAcquisitionEngine& engine, const std::string&) {
    Online.clear();
    Rotations.clear();
    for (std::size_t s = 0; s < Subjects.size(); ++s) {
        const std::string data = engine.DataPath(static_cast<int>(s));
        // Strips the last four characters of the data path to form the base name shared by the two
        // text files.
        const std::string base = data.substr(0, data.size() - 4);
        // errno is cleared so that LastReason reports this open's failure and not an earlier one.
        errno = 0;
        Online.push_back(std::make_unique<std::ofstream>(base + ".online.txt", std::ios::trunc));
        if (!*Online.back()) return TResult::Failure("Cannot create " + base + ".online.txt: " + LastReason());
        Rotations.push_back(std::make_unique<std::ofstream>(base + ".rotations.txt", std::ios::trunc));
        if (!*Rotations.back()) return TResult::Failure("Cannot create " + base + ".rotations.txt: " + LastReason());
        Paths.push_back(base);
    }
    return TResult::Success();
}

void TOnlineRecording::OnlineSecond(int a, std::int32_t second, std::int32_t state) {
    // Callbacks for a subject index without an open stream are dropped, so a call before OpenFiles
    // writes nothing.
    if (a >= 0 && static_cast<std::size_t>(a) < Online.size())
        *Online[static_cast<std::size_t>(a)] << second << ' ' << state << '\n';
}

void TOnlineRecording::RotationStarted(int a, std::int32_t second, int direction) {
    if (a >= 0 && static_cast<std::size_t>(a) < Rotations.size())
        *Rotations[static_cast<std::size_t>(a)] << second << ' ' << (direction > 0 ? "+1" : "-1") << '\n';
}

void TOnlineRecording::Notice(const std::string& title, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

TResult TOnlineRecording::Finish(const std::string& folder) {
    std::string fault;
    for (std::size_t s = 0; s < Online.size(); ++s) {
        errno = 0;
        Online[s]->close();
        // Only the first failure is kept as the reason, but every stream is still closed.
        if (!*Online[s] && fault.empty()) fault = "Cannot write " + Paths[s] + ".online.txt: " + LastReason();
        errno = 0;
        Rotations[s]->close();
        if (!*Rotations[s] && fault.empty()) fault = "Cannot write " + Paths[s] + ".rotations.txt: " + LastReason();
    }
    // The output log is written whole or not at all, as every table is.
    const std::string path = folder + "/outputs.txt";
    if (TResult r = SaveTextFile(path, Logging.Text()); !r && fault.empty()) fault = r.Message;
    return fault.empty() ? TResult::Success() : TResult::Failure(fault);
}

}  // namespace korvalin::cli
