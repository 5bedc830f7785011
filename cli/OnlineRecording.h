// What `record` adds for a configuration with a protocol: the protocol read
// from the configuration and CONFIG.cfg.protocol, the criteria, the relay
// panel and the per-second control hooked into the engine, and the files
// beside each recording: <name>.online.txt ("second state" per recorded
// second), <name>.rotations.txt ("second direction" per rotation started),
// and outputs.txt in the output folder (one line per change of a board
// output line).
#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "OutputLoggingBoard.h"
#include "deprivation/ProtocolFile.h"
#include "acquisition/AcquisitionEngine.h"
#include "deprivation/OnlineControl.h"
#include "deprivation/RelayPanel.h"

namespace korvalin::cli {

class TOnlineRecording : public IControlListener {
public:
    TOnlineRecording(TRecordingConfig& config, std::vector<TFileConfig>& subjects, TBoardDriver& board, IClock& clock,
                     std::uint64_t seed);
    ~TOnlineRecording() override;

    // Reads the protocol and criteria and writes the protocol into the
    // records (after the recording length is set).
    TResult Prepare(const std::string& configPath);
    // The driver the engine is to use (every output change is logged).
    TBoardDriver& Driver() { return Logging; }
    bool StimulationOn() const { return Protocol.Settings.StimulationOn(); }
    bool MotorsOn() const { return Protocol.Settings.SDOn(); }
    // Hooks the control into the engine, before the recording starts.
    void Attach(TAcquisitionEngine& engine);
    // Opens the per-subject text files beside the recordings.
    TResult OpenFiles(const TAcquisitionEngine& engine, const std::string& folder);
    // Writes outputs.txt and closes every file; false with the reason on a write error.
    TResult Finish(const std::string& folder);
    // Where and why the subject's motor could not be driven ("" when it could).
    std::string MotorFault(int subject) const { return Control ? Control->MotorFault(subject) : std::string(); }

    void OnlineSecond(int subject, std::int32_t second, std::int32_t state) override;
    void RotationStarted(int subject, std::int32_t second, int direction) override;
    void Notice(const std::string& title, const std::string& text) override;

private:
    TRecordingConfig& Config;
    std::vector<TFileConfig>& Subjects;
    IClock& Clock;
    TProtocolFile Protocol;
    TOutputLoggingBoard Logging;
    TSeededRandom Random;
    TRelayPanel Relay;
    std::unique_ptr<TOnlineControl> Control;
    std::vector<std::unique_ptr<std::ofstream>> Online, Rotations;
    std::vector<std::string> Paths;
};

}  // namespace korvalin::cli
