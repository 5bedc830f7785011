// The event log of a subject (".EVE"): the 512-byte stimulation protocol
// record, then one 16-byte record per change of the stimulation output.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/BinaryFile.h"
#include "common/ByteImage.h"
#include "common/Result.h"

namespace korvalin {

struct TStimulation {
    KORVALIN_RECORD_IMAGE(512);

    std::int32_t Kind = 2;
    std::int32_t Reserved4 = 0;
    std::int32_t EventBytes = 0;
    std::int32_t Reserved20 = 16;
    std::int32_t StimulationType = 0;
    std::int32_t DOMode = 1;
    std::int32_t ShownState = 0;
    std::int32_t AppliedState = 0;
    std::int32_t StimulationType2 = 0;
    std::int32_t OnEventCount = 0;
    std::int32_t OffEventCount = 0;
    std::int32_t PulseLength = 1000;
    std::int32_t TimeOut = 0;
    std::int32_t PulseCounter = 0;
    std::array<std::int32_t, 5> Counters356{};
    std::int32_t EventCapacity = 10000;
    std::int32_t EventCount = 0;
    std::int32_t Counter384 = 0;
    std::int32_t EventPairs = 0;
    std::array<std::int32_t, 3> Counters396{};
    std::array<std::int32_t, 3> Counters412{};
    // Milliseconds since the scan started. Counted in 64 bits (a 32-bit count
    // overflows within a long recording); the file holds its low 32 bits.
    std::int64_t MillisecondCounter = 0;
    std::int16_t Reserved488 = 1;
    std::uint8_t OutputState = 0;
    std::uint8_t OutputStateCopy = 0;

    static constexpr auto Fields() {
        using R = TStimulation;
        return std::make_tuple(
            Field("Kind", &R::Kind, 0), Field("Reserved4", &R::Reserved4, 4), Field("EventBytes", &R::EventBytes, 16),
            Field("Reserved20", &R::Reserved20, 20), Field("StimulationType", &R::StimulationType, 56),
            Field("DOMode", &R::DOMode, 60), Field("ShownState", &R::ShownState, 320),
            Field("AppliedState", &R::AppliedState, 324), Field("StimulationType2", &R::StimulationType2, 328),
            Field("OnEventCount", &R::OnEventCount, 336), Field("OffEventCount", &R::OffEventCount, 340),
            Field("PulseLength", &R::PulseLength, 344), Field("TimeOut", &R::TimeOut, 348),
            Field("PulseCounter", &R::PulseCounter, 352), Field("Counters356", &R::Counters356, 356),
            Field("EventCapacity", &R::EventCapacity, 376), Field("EventCount", &R::EventCount, 380),
            Field("Counter384", &R::Counter384, 384), Field("EventPairs", &R::EventPairs, 388),
            Field("Counters396", &R::Counters396, 396), Field("Counters412", &R::Counters412, 412),
            Field<TStore::Low32>("MillisecondCounter", &R::MillisecondCounter, 428),
            Field("Reserved488", &R::Reserved488, 488), Field("OutputState", &R::OutputState, 506),
            Field("OutputStateCopy", &R::OutputStateCopy, 507));
    }

    TStimulation() { SetDefault(); }
    void SetDefault();
    void Clear();
};
static_assert(LayoutIsValid<TStimulation>());

struct TStimulationEvent {
    KORVALIN_RECORD_IMAGE(16);
    std::int32_t Second = 0;       // seconds recorded when the output changed
    std::int32_t Millisecond = 0;  // low 32 bits of the millisecond counter
    std::uint8_t State = 0;        // 1 switched on, 0 switched off
    static constexpr auto Fields() {
        using R = TStimulationEvent;
        return std::make_tuple(Field("Second", &R::Second, 0), Field("Millisecond", &R::Millisecond, 4),
                               Field("State", &R::State, 8));
    }
};
static_assert(LayoutIsValid<TStimulationEvent>());

class TStimulationData {
public:
    TStimulation Header;
    TBinaryFile EventFile;
    TStimulationEvent CurrentEvent;
    std::vector<TStimulationEvent> Events;
    std::uint8_t FileOpen = 0;

    TStimulationData() { SetEventNumber(Header.EventCapacity); }
    void SetEventNumber(std::int32_t n) { Events.resize(static_cast<std::size_t>(n > 0 ? n : 0)); }

    // Creates the log ("wb"); FileOpen tells whether it opened.
    bool OpenEventFile(const std::string& path);
    // Writes the 512-byte header at the current position.
    bool WriteHeader();
    // Appends CurrentEvent and flushes it; false when it could not be written.
    bool WriteEvent();
    // Loads a log. A file that will not open leaves everything as it was
    // and FileOpen 0. A file shorter than its header gives no events. A
    // file that cannot be an event log (another record kind, a stimulation
    // type no protocol sets, an event that is no switch of the output:
    // another state than 0 or 1, reserved bytes not zero) is refused the
    // same way.
    bool LoadEventFile(const std::string& path);
    // LoadEventFile with the reason of a refusal: the file and why it cannot
    // be opened ("Cannot open event file f.EVE: Is a named pipe, ...") or
    // cannot be an event log.
    TResult ReadEventFile(const std::string& path);
    void CloseEventFile();
};

// Seconds per state in one block of a stimulation summary.
struct TStimBlock {
    std::array<float, 5> Time{};     // seconds per state 0..3; [4] sleep = [2] + [3]
    std::array<float, 5> Stim{};     // stimulated seconds per state; [4] = [2] + [3]
    std::array<float, 5> Percent{};  // Stim / Time x 100 for states 1..4
    void Clear() {
        Time.fill(0);
        Stim.fill(0);
        Percent.fill(0);
    }
    void ComputePercent() {
        for (int s = 1; s <= 4; ++s)
            if (Time[s] > 0) Percent[s] = Stim[s] / Time[s] * 100.0f;
    }
};

struct TStimSum {
    std::int32_t BlockCount = 0;
    std::int32_t EndSegment = 0;
    std::int32_t BlockSeconds = 0;
    std::int32_t TotalStim = 0;
    std::vector<std::int16_t> StimSeconds;  // stimulated seconds of each epoch
    std::vector<std::int16_t> States;       // state code 0..4 of each epoch
    TStimulationData Data;
    TStimBlock Total;
    std::vector<TStimBlock> Blocks;

    // Sums epochs [start, end) into the total and into blocks of blockSeconds
    // (each epoch counts 10 s). Fails, changing nothing, for blocks under 10 s
    // or a negative block count; epochs beyond the arrays are not counted,
    // nor states outside 0..4 (except in TotalStim).
    bool Summarize(std::int32_t start, std::int32_t blockCount, std::int32_t end, std::int32_t blockSeconds);
};

}  // namespace korvalin
