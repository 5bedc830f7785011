#include "recording/StimulationData.h"

#include <algorithm>

namespace korvalin {

void TStimulation::SetDefault() {
    Kind = 2;
    Reserved4 = 0;
    StimulationType = 0;
    DOMode = 1;
    PulseLength = 1000;
    TimeOut = 0;
    EventCapacity = 10000;
    Reserved20 = 16;
    Reserved488 = 1;
    Clear();
}

void TStimulation::Clear() {
    MillisecondCounter = 0;
    OnEventCount = 0;
    OffEventCount = 0;
    PulseCounter = 0;
    EventCount = 0;
    EventPairs = 0;
    OutputStateCopy = 0;
    AppliedState = 0;
    Counters356.fill(0);
    Counter384 = 0;
    Counters396.fill(0);
    Counters412.fill(0);
}

bool TStimulationData::OpenEventFile(const std::string& path) {
    FileOpen = EventFile.Open(path, "wb") ? 1 : 0;
    return FileOpen != 0;
}

bool TStimulationData::WriteHeader() {
    const auto bytes = EncodeRecord(Header);
    return EventFile.Write(bytes.data(), bytes.size()) && EventFile.Flush();
}

bool TStimulationData::WriteEvent() {
    const auto bytes = EncodeRecord(CurrentEvent);
    return EventFile.Write(bytes.data(), bytes.size()) && EventFile.Flush();
}

bool TStimulationData::LoadEventFile(const std::string& path) {
    TBinaryFile file;
    if (!file.Open(path, "rb")) {
        FileOpen = 0;
        return false;
    }
    const std::int64_t size = std::max<std::int64_t>(file.Length(), 0);
    // A file shorter than the header is read as far as it goes; the rest of
    // the record stays as it was.
    auto head = EncodeRecord(Header);
    file.Read(head.data(), head.size());
    DecodeRecord(head.data(), Header);
    const std::int64_t eventBytes = std::max<std::int64_t>(size - TStimulation::Size, 0);
    std::int64_t n = eventBytes / TStimulationEvent::Size;
    Header.EventBytes = static_cast<std::int32_t>(std::min<std::int64_t>(eventBytes, INT32_MAX));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n * TStimulationEvent::Size));
    n = static_cast<std::int64_t>(file.Read(bytes.data(), bytes.size())) / TStimulationEvent::Size;
    std::vector<TStimulationEvent> events(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) DecodeRecord(bytes.data() + i * TStimulationEvent::Size, events[i]);
    Events = std::move(events);
    Header.EventCount = static_cast<std::int32_t>(n);
    Header.OnEventCount = static_cast<std::int32_t>((n + 1) / 2);
    Header.EventPairs = static_cast<std::int32_t>(n / 2);
    EventFile = std::move(file);
    FileOpen = 1;
    return true;
}

void TStimulationData::CloseEventFile() {
    EventFile.Close();
    FileOpen = 0;
}

bool TStimSum::Summarize(std::int32_t start, std::int32_t blockCount, std::int32_t end, std::int32_t blockSeconds) {
    if (blockSeconds < 10 || blockCount < 0) return false;
    BlockCount = blockCount;
    Blocks.assign(static_cast<std::size_t>(blockCount), TStimBlock{});
    BlockSeconds = blockSeconds;
    EndSegment = end;
    TotalStim = 0;
    Total.Clear();
    const std::int32_t epochsPerBlock = blockSeconds / 10;
    const std::int64_t last = std::min<std::int64_t>({end, static_cast<std::int64_t>(States.size()),
                                                      static_cast<std::int64_t>(StimSeconds.size())});
    for (std::int64_t i = std::max(start, 0); i < last; ++i) {
        const std::int32_t stim = StimSeconds[i];
        TotalStim += stim;
        const std::int32_t s = States[i];
        if (s < 0 || s > 4) continue;
        Total.Time[s] += 10;
        Total.Stim[s] += stim;
        const std::int64_t d = (i - start) / epochsPerBlock;
        if (d < blockCount) {
            Blocks[d].Time[s] += 10;
            Blocks[d].Stim[s] += stim;
        }
    }
    auto finish = [](TStimBlock& b) {
        b.Time[4] = b.Time[2] + b.Time[3];
        b.Stim[4] = b.Stim[2] + b.Stim[3];
        b.ComputePercent();
    };
    finish(Total);
    for (auto& b : Blocks) finish(b);
    return true;
}

}  // namespace korvalin
