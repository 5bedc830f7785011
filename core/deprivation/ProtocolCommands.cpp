/*
 * Carries out the protocol window's commands through references to the shared settings, subject
 * records, relay panel and stimulation records. Choose sets the type, the relay mode and the
 * stimulation flags, then writes the protocol into the subjects through Update, and puts the old
 * type back if Update fails. ResetSDState and ApplyToNewSubjects resize the settings to the
 * current subject count before clearing the online fields. ApplyLoaded sets the same relay mode
 * and flags after a load but runs no Update. The grid builders only read, returning rows of texts
 * with a header row first.
 */
#include "deprivation/ProtocolCommands.h"

#include <algorithm>

#include "deprivation/HistoryCondition.h"

namespace korvalin {

namespace {
constexpr std::int32_t kSDReserved = 16;  // the per-subject value TSD and RSD set
constexpr int kGridSubjects = 8;
}  // namespace

void TProtocolCommands::ResetSDState() {
    // Both calls take the current subject count, so after the set grows from 8 to 16 subjects the
    // pairs and per-subject settings are sized for 16.
    Protocol.RefreshPairs(static_cast<int>(Subjects.size()));
    Protocol.SizeSubjects(static_cast<int>(Subjects.size()));
    ClearOnlineState();
}

void TProtocolCommands::ApplyLoaded() {
    Protocol.SizeSubjects(static_cast<int>(Subjects.size()));
    ClearOnlineState();
    const TProtocolType type = Protocol.Type;
    if (type == TProtocolType::TSD || type == TProtocolType::RSD) {
        Relay.SetMode(TRelayMode::SDTrigger);
        // Every subject gets the SD value, not only the stimulated ones. LastSD records the type
        // so that a later Choose of the same type keeps the pairs.
        for (auto& s : Subjects) s.Info.Reserved504 = kSDReserved;
        LastSD = type;
    } else {
        // Of the non-SD types, only NoSD switches the relay to manual test; Fragmentation and the
        // stimulation types leave the relay mode as it was.
        if (type == TProtocolType::NoSD) Relay.SetMode(TRelayMode::ManualTest);
        LastSD = TProtocolType::NoSD;
    }
    // The stimulation flags follow the loaded protocol, not the previous value of StimulationOn.
    SetStimulation(Protocol.StimulationOn());
}

void TProtocolCommands::SetStimulation(bool on) {
    StimulationOn = on;
    const std::int32_t target = Protocol.StimulationTarget();
    // Only the first kStimulationSubjects subjects are touched. Subjects without a stimulation
    // record are skipped here, because this loop does not grow the vector.
    for (std::size_t a = 0; a < Subjects.size() && a < static_cast<std::size_t>(kStimulationSubjects); ++a) {
        Subjects[a].Info.StimulationFlag = on ? 1 : 0;
        // Switching off leaves the stored target types as they are.
        if (on && a < Stimulation.size()) Stimulation[a].Header.StimulationType = Stimulation[a].Header.StimulationType2 = target;
    }
}

void TProtocolCommands::ClearOnlineState() {
    for (auto& s : Subjects) {
        s.OnlineState = 0;
        s.MotorOnMs = 0;
        s.RotationsSinceTurn = 0;
        s.MotorDirection = 1;
    }
}

TResult TProtocolCommands::ApplyToNewSubjects() {
    ResetSDState();
    // ResetSDState does not write the SD value, so it is set again here for TSD and RSD before
    // Update copies the protocol into the records.
    if (Protocol.Type == TProtocolType::TSD || Protocol.Type == TProtocolType::RSD)
        for (auto& s : Subjects) s.Info.Reserved504 = kSDReserved;
    SetStimulation(Protocol.StimulationOn());
    return Protocol.Update(Config, Subjects);
}

TResult TProtocolCommands::Choose(TProtocolType type) {
    if (Protocol.Recording)
        return TResult::Failure("The protocol cannot change while recording.");
    const TProtocolType previous = Protocol.Type;
    Protocol.Type = type;
    TResult r = TResult::Success();
    switch (type) {
        case TProtocolType::NoSD:
            Relay.SetMode(TRelayMode::ManualTest);
            SetStimulation(false);
            ResetSDState();
            r = Protocol.Update(Config, Subjects);
            break;
        case TProtocolType::TSD:
        case TProtocolType::RSD:
            Relay.SetMode(TRelayMode::SDTrigger);
            for (auto& s : Subjects) s.Info.Reserved504 = kSDReserved;
            SetStimulation(false);
            // Switching between TSD and RSD resets the pairs; choosing the same SD type again
            // keeps them.
            if (LastSD != type) ResetSDState();
            LastSD = type;
            r = Protocol.Update(Config, Subjects);
            break;
        // Fragmentation only turns stimulation off. No Update runs, so r stays Success and the new
        // type stays chosen.
        case TProtocolType::Fragmentation:
            SetStimulation(false);
            break;
        default: {
            // The stimulation protocols refresh the pairs but keep the online state.
            // SetStimulation reads the target from the type already set above.
            Protocol.RefreshPairs(static_cast<int>(Subjects.size()));
            SetStimulation(true);
            r = Protocol.Update(Config, Subjects);
            break;
        }
    }
    // Only Type is restored when Update fails; the relay mode, the stimulation flags and any reset
    // done above remain.
    if (!r) Protocol.Type = previous;
    return r;
}

std::string TProtocolCommands::StimulationTypeLabel() const {
    // Targets other than 1, 2, 3 and 5 give the empty label.
    switch (Protocol.StimulationTarget()) {
        case 1: return "Stimulation Type: On during Wake";
        case 2: return "Stimulation Type: On during NREM Sleep";
        case 3: return "Stimulation Type: On during REM Sleep";
        case 5: return "Stimulation Type: On during Sleep";
        default: return "";
    }
}

void TProtocolCommands::ApplyDigitalOut(TBoardDriver& board) {
    board.ConfigurePort(0, kPortA, kPortOutput);
    board.ConfigurePort(0, kPortB, kPortOutput);
    // Grows the stimulation records to one per subject so that the loop can index them; a longer
    // vector is never shrunk.
    if (Stimulation.size() < Subjects.size()) Stimulation.resize(Subjects.size());
    for (std::size_t a = 0; a < Subjects.size() && a < static_cast<std::size_t>(kStimulationSubjects); ++a) {
        TStimulationData& d = Stimulation[a];
        // Each stimulated subject starts with its event number at full capacity and all counters
        // zeroed, under the protocol's mode, pulse length and time-out.
        d.SetEventNumber(d.Header.EventCapacity);
        d.Header.DOMode = Protocol.DOMode;
        d.Header.PulseLength = Protocol.PulseMs;
        d.Header.TimeOut = Protocol.TimeOutSeconds;
        d.Header.OnEventCount = 0;
        d.Header.EventCount = 0;
        d.Header.Counter384 = 0;
        d.Header.EventPairs = 0;
    }
}

std::vector<std::vector<std::string>> TProtocolCommands::DigitalOutGrid() const {
    std::vector<std::vector<std::string>> grid;
    grid.push_back({"No.", "Subject", "DO Line", "Seconds", "Pulse On", "Pulse Off", "State", "Stimulation", "Override"});
    for (std::size_t a = 0; a < Subjects.size() && a < static_cast<std::size_t>(kGridSubjects); ++a) {
        std::vector<std::string> row(9);
        row[0] = std::to_string(a + 1);
        row[1] = Subjects[a].Info.SubjectName.Str();
        // The DO line is the zero-based subject index, one less than the No. column.
        row[2] = std::to_string(a);
        // Mode 2 counts the switches under their headings: the second of
        // the last one, then the on and off pulses so far.
        if (Protocol.DOMode == 2) {
            // A subject without a stimulation record shows 0 in the three counting columns.
            // Outside mode 2 those columns stay empty, and State and Stimulation are left empty in
            // every mode.
            const TStimulationData* d = a < Stimulation.size() ? &Stimulation[a] : nullptr;
            row[3] = d ? std::to_string(d->CurrentEvent.Second) : "0";
            row[4] = d ? std::to_string(d->Header.OnEventCount) : "0";
            row[5] = d ? std::to_string(d->Header.OffEventCount) : "0";
        }
        // Shows 1 for a nonzero override entry, and 0 for a subject beyond the end of the override
        // list.
        row[8] = a < Protocol.Override.size() && Protocol.Override[a] ? "1" : "0";
        grid.push_back(std::move(row));
    }
    return grid;
}

std::vector<std::vector<std::string>> TProtocolCommands::StateHistoryFrame() const {
    std::vector<std::vector<std::string>> grid;
    grid.push_back({"Day", "Condition", "Block", "Time Count", "Sleep (%)", "C Window", "Wake", "NREMS", "REMS", "MotorOn"});
    if (Subjects.empty()) return grid;
    // Only subject 0's days are shown, with one row per block of each day and Day and Block
    // numbered from 1.
    const TFileConfig& s = Subjects[0];
    for (std::size_t d = 0; d < s.Days.size(); ++d) {
        const THistoryDay& day = s.Days[d];
        for (std::size_t b = 0; b < day.Blocks.size(); ++b) {
            std::vector<std::string> row(10);
            row[0] = std::to_string(d + 1);
            // The condition, allowance and control-window texts come from HistoryConditionCells;
            // the Wake, NREMS, REMS and MotorOn columns stay empty.
            THistoryConditionCells cells =
                HistoryConditionCells(s, static_cast<std::int32_t>(d), static_cast<std::int32_t>(b));
            row[1] = std::move(cells.Condition);
            row[2] = std::to_string(b + 1);
            row[3] = std::to_string(day.Blocks[b].Seconds);
            row[4] = std::move(cells.Allowance);
            row[5] = std::move(cells.ControlWindow);
            grid.push_back(std::move(row));
        }
    }
    return grid;
}

}  // namespace korvalin
