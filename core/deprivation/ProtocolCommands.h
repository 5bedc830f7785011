// The protocol window's commands besides "OK": the protocol choices, the
// reset of the SD state, the Digital Out "Set" button, and the texts and
// grids the window shows, acting on the protocol settings, the records
// and the relay panel. The window calls these and shows what they return.
#pragma once

#include <string>
#include <vector>

#include "common/Result.h"
#include "deprivation/ProtocolSettings.h"
#include "deprivation/RelayPanel.h"
#include "recording/FileConfig.h"
#include "recording/StimulationData.h"

namespace korvalin {

class TProtocolCommands {
public:
    TProtocolCommands(TProtocolSettings& protocol, TRecordingConfig& config, std::vector<TFileConfig>& subjects,
                      TRelayPanel& relay, std::vector<TStimulationData>& stimulation)
        : Protocol(protocol), Config(config), Subjects(subjects), Relay(relay), Stimulation(stimulation) {}

    // A click on one of the eight protocol radios; runs Update where the
    // choice does (its result is returned; nothing half applied). Refused
    // while a recording runs: its headers and event files hold the protocol
    // it was started with.
    TResult Choose(TProtocolType type);
    // After the subject set changed (Set 8 ... 32, a subject added or
    // deleted): the SD state reset with the default pairs, then the
    // protocol in force (choice, block, control window, SD window,
    // allowances, pairs, stimulation) written into every subject as "OK"
    // would, whatever window was opened. The relay mode stays.
    TResult ApplyToNewSubjects();
    // Refreshes the pairs; clears every subject's online state, motor time
    // and rotations since the turn; the motor direction becomes 1.
    void ResetSDState();
    // Every subject's online state, motor time and rotations since the turn
    // cleared; the motor direction becomes 1 (the pairs stay).
    void ClearOnlineState();
    // After a configuration load has put its protocol into the settings and
    // records: the online state cleared, and the choice's relay mode and
    // stimulation flags, as the protocol radio would give them; the loaded
    // pairs stay.
    void ApplyLoaded();
    // "Stimulation Type: On during ..." ("" without stimulation).
    std::string StimulationTypeLabel() const;
    // The Digital Out "Set" button: ports 10 and 11 of board 0 as outputs,
    // and every stimulated subject's mode, pulse, time-out and counters.
    void ApplyDigitalOut(TBoardDriver& board);
    // The Digital Out grid: headers and one row per subject (at most 8); in
    // mode 2 "Seconds", "Pulse On" and "Pulse Off" hold the last switch's
    // second and the on and off counts.
    std::vector<std::vector<std::string>> DigitalOutGrid() const;
    // The State History frame of subject 0: headers and the day and condition rows.
    std::vector<std::vector<std::string>> StateHistoryFrame() const;

    bool StimulationOn = false;  // the Record window's flag

private:
    // The Record window's flag and each stimulated subject's flag; switched
    // on, every stimulation record takes the protocol's target state.
    void SetStimulation(bool on);

    TProtocolSettings& Protocol;
    TRecordingConfig& Config;
    std::vector<TFileConfig>& Subjects;
    TRelayPanel& Relay;
    std::vector<TStimulationData>& Stimulation;
    TProtocolType LastSD = TProtocolType::NoSD;  // remembers the last TSD/RSD choice
};

}  // namespace korvalin
