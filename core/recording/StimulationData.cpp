/*
 * Sets the defaults of the stimulation protocol record, writes and reads the ".EVE" event log, and
 * sums stimulated seconds per state into blocks. TStimulationData is the one stateful piece:
 * OpenEventFile must come before WriteHeader and WriteEvent, and ReadEventFile checks a file fully
 * before it changes Header, Events or EventFile. TStimSum::Summarize reads only the per-epoch
 * States and StimSeconds arrays, not its TStimulationData.
 */
#include "recording/StimulationData.h"

#include <algorithm>

namespace korvalin {

// Protocol values are set here and the counters are zeroed by Clear; ShownState, StimulationType2,
// EventBytes and OutputState are left as they are.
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
    // "wb" creates the log or truncates an existing one; FileOpen mirrors whether that worked.
    FileOpen = EventFile.Open(path, "wb") ? 1 : 0;
    return FileOpen != 0;
}

bool TStimulationData::WriteHeader() {
    const auto bytes = EncodeRecord(Header);
    // Each write is flushed, so the log on disk holds every event written so far.
    return EventFile.Write(bytes.data(), bytes.size()) && EventFile.Flush();
}

bool TStimulationData::WriteEvent() {
    const auto bytes = EncodeRecord(CurrentEvent);
    return EventFile.Write(bytes.data(), bytes.size()) && EventFile.Flush();
}

bool TStimulationData::LoadEventFile(const std::string& path) { return ReadEventFile(path).Ok; }

namespace {

// The only stimulation types a header may carry; any other value refuses the file.
constexpr std::int32_t kStimulationTypes[] = {0, 1, 2, 3, 5};

// Why the bytes read cannot be an event log (empty when they can be): the
// record kind and the stimulation type the protocol window sets, and every
// event a switch of the output on or off, its reserved bytes zero. (Seconds
// outside the recording are bounded by the readers, not refused.)
std::string EventLogFault(const TStimulation& header, std::int64_t headerBytes, const std::vector<std::uint8_t>& events) {
    // Fields the read did not reach still hold the previous Header's values, so each is checked
    // only when enough header bytes were read to cover it.
    if (headerBytes >= 4 && header.Kind != 2)
        return "its first field (the record kind) is " + std::to_string(header.Kind) + ", an event log's is 2";
    if (headerBytes >= 64) {
        if (std::find(std::begin(kStimulationTypes), std::end(kStimulationTypes), header.StimulationType) ==
            std::end(kStimulationTypes))
            return "its stimulation type is " + std::to_string(header.StimulationType) + " (0, 1, 2, 3 or 5 in an event log)";
    }
    const std::size_t n = events.size() / TStimulationEvent::Size;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* e = events.data() + i * TStimulationEvent::Size;
        TStimulationEvent event;
        DecodeRecord(e, event);
        // Event i is reported by its byte offset in the file: event 1 at byte 512, event 2 at 528.
        const std::string which = "event " + std::to_string(i + 1) + " (at byte " +
                                  std::to_string(TStimulation::Size + i * TStimulationEvent::Size) + ")";
        if (event.State > 1) return which + " switches the output to " + std::to_string(event.State) + " (on is 1, off 0)";
        // State is byte 8; bytes 9 to 15 of each 16-byte event must be zero.
        if (std::any_of(e + 9, e + TStimulationEvent::Size, [](std::uint8_t b) { return b != 0; }))
            return which + " has bytes where an event has none (its reserved bytes are not zero)";
    }
    return {};
}

}  // namespace

TResult TStimulationData::ReadEventFile(const std::string& path) {
    TBinaryFile file;
    if (!file.Open(path, "rb")) {
        FileOpen = 0;
        return TResult::Failure(FileMessage("Cannot open event file", path, file.Error()));
    }
    // A negative length counts as an empty file.
    const std::int64_t size = std::max<std::int64_t>(file.Length(), 0);
    // A file shorter than the header is read as far as it goes; the rest of
    // the record stays as it was.
    TStimulation header = Header;
    auto head = EncodeRecord(header);
    const std::int64_t headerBytes = static_cast<std::int64_t>(file.Read(head.data(), head.size()));
    DecodeRecord(head.data(), header);
    // For a 560-byte file there are 48 event bytes and n = 3; for 520 bytes, n = 0 and the 8
    // trailing bytes are dropped.
    const std::int64_t eventBytes = std::max<std::int64_t>(size - TStimulation::Size, 0);
    std::int64_t n = eventBytes / TStimulationEvent::Size;
    // EventBytes keeps the raw count, trailing partial bytes included, capped to fit 32 bits.
    header.EventBytes = static_cast<std::int32_t>(std::min<std::int64_t>(eventBytes, INT32_MAX));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n * TStimulationEvent::Size));
    // n is recounted from the bytes actually read, in case the read came up short.
    n = static_cast<std::int64_t>(file.Read(bytes.data(), bytes.size())) / TStimulationEvent::Size;
    bytes.resize(static_cast<std::size_t>(n * TStimulationEvent::Size));
    // Refused as a file that does not open is: FileOpen 0, the rest as it was.
    if (file.Failed()) {
        FileOpen = 0;
        return TResult::Failure(FileMessage("Cannot read event file", path, file.Error()));
    }
    if (const std::string fault = EventLogFault(header, headerBytes, bytes); !fault.empty()) {
        FileOpen = 0;
        return TResult::Failure("Damaged event file " + path + ": it cannot be an event log: " + fault + ".");
    }
    std::vector<TStimulationEvent> events(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) DecodeRecord(bytes.data() + i * TStimulationEvent::Size, events[static_cast<std::size_t>(i)]);
    // Nothing has changed until this point, so a refused file leaves the previous log loaded.
    Header = header;
    Events = std::move(events);
    Header.EventCount = static_cast<std::int32_t>(n);
    // Counts follow from n alone: 5 events give 3 on events and 2 pairs.
    Header.OnEventCount = static_cast<std::int32_t>((n + 1) / 2);
    Header.EventPairs = static_cast<std::int32_t>(n / 2);
    // The opened file replaces the previous EventFile.
    EventFile = std::move(file);
    FileOpen = 1;
    return TResult::Success();
}

void TStimulationData::CloseEventFile() {
    EventFile.Close();
    FileOpen = 0;
}

bool TStimSum::Summarize(std::int32_t start, std::int32_t blockCount, std::int32_t end, std::int32_t blockSeconds) {
    // Refused before any field is touched.
    if (blockSeconds < 10 || blockCount < 0) return false;
    BlockCount = blockCount;
    Blocks.assign(static_cast<std::size_t>(blockCount), TStimBlock{});
    BlockSeconds = blockSeconds;
    EndSegment = end;
    TotalStim = 0;
    Total.Clear();
    // For example, 60-second blocks hold 6 epochs; 15-second blocks truncate to 1 epoch.
    const std::int32_t epochsPerBlock = blockSeconds / 10;
    // Never reads past either array or past end.
    const std::int64_t last = std::min<std::int64_t>({end, static_cast<std::int64_t>(States.size()),
                                                      static_cast<std::int64_t>(StimSeconds.size())});
    for (std::int64_t i = std::max(start, 0); i < last; ++i) {
        const std::int32_t stim = StimSeconds[i];
        TotalStim += stim;
        const std::int32_t s = States[i];
        // Epochs with a state outside 0..4 are counted only in TotalStim.
        if (s < 0 || s > 4) continue;
        Total.Time[s] += 10;
        Total.Stim[s] += stim;
        // For start 100 and 60-second blocks, epoch 113 falls in block 2.
        const std::int64_t d = (i - start) / epochsPerBlock;
        // Epochs past the last block count only in Total.
        if (d < blockCount) {
            Blocks[d].Time[s] += 10;
            Blocks[d].Stim[s] += stim;
        }
    }
    auto finish = [](TStimBlock& b) {
        // Slot [4] is recomputed as the sum of states 2 and 3, replacing whatever was added to it
        // in the loop.
        b.Time[4] = b.Time[2] + b.Time[3];
        b.Stim[4] = b.Stim[2] + b.Stim[3];
        b.ComputePercent();
    };
    finish(Total);
    for (auto& b : Blocks) finish(b);
    return true;
}

}  // namespace korvalin
