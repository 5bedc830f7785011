// The three-page buffers of a scoring view: for every channel the previous,
// the current and the next page of samples around the current epoch, with
// derived channels rebuilt and each channel's operation list applied.
//
// A page is PageSegments epochs of RecordSeconds each; PageSeconds is
// always PageSegments x RecordSeconds, whatever the epoch length. Buffer
// slot k (k = 0 .. 3 x PageSegments - 1) is the epoch that begins at buffer
// second k x RecordSeconds: slots 0 .. PageSegments - 1 hold the previous
// page, PageSegments .. 2 x PageSegments - 1 the current page, the rest the
// next page. A channel's sample of buffer second t is at Rate x t.
//
// Only the range's epochs are shown: samples of epochs at or past the end
// of the range, past the end of the recorded data and before the start of
// the recording are zero, in every buffer type.
//
// The buffers slide: a load one or two pages from the loaded one moves the
// pages that stay loaded into their new places and reads only the others,
// so paging through a recording reads every block once. Only what a fresh
// read would give again is kept: recorded data and the zeros before the
// recording's start, never the zeros past the data or the range (the file
// may have grown, the range moved). The samples the operation lists change
// are restored from a copy of the loaded data first, and derived channels
// are rebuilt from their sources as on every load. Whoever changes loaded
// samples in any other way calls Invalidate before the next load.
#pragma once

#include <cstdint>
#include <vector>

#include "recording/FileConfig.h"
#include "scoring/RecordingReader.h"

namespace korvalin {

class TPageData {
public:
    explicit TPageData(TFileConfig& file) : File(&file) {}

    // Page and epoch size; forgets the loaded page.
    void Configure(std::int32_t pageSegments, std::int32_t recordSeconds);
    std::int32_t PageSegments() const { return Segments; }
    std::int32_t RecordSeconds() const { return EpochSeconds; }
    std::int64_t PageSeconds() const { return static_cast<std::int64_t>(Segments) * EpochSeconds; }
    std::int64_t BufferSeconds() const { return 3 * PageSeconds(); }

    // Sizes and clears every page buffer (analog int16 or float by data
    // type, derived channels' int16, digital inputs and outputs).
    void SizeBuffers();

    // Loads the pages around the page of `segment`: recording data, then
    // the zero fill past `endSegment`, then the derived channels, then the
    // operation lists. Buffers that do not fit the page size (a channel
    // added since) are sized first. Returns false when nothing could be
    // loaded (no page size, a page number too large).
    bool Load(std::int32_t segment, std::int32_t endSegment);

    // The page whose data are loaded; -1 when none.
    std::int32_t LoadedPage() const { return Page; }
    // The next load reads all three pages.
    void Invalidate() { Page = -1; }
    // Seconds of recorded data found from the buffer's first second.
    std::int64_t DataSeconds() const { return Data; }

    // The buffer slot of an absolute epoch; -1 when it is not loaded.
    std::int32_t SlotOf(std::int64_t epoch) const;
    // First sample of a slot in a channel of that rate.
    std::int64_t SlotSample(std::int32_t slot, std::int32_t rate) const {
        return static_cast<std::int64_t>(slot) * EpochSeconds * rate;
    }
    // The sample range the derived channels and operations work on: the
    // current page with two epochs on each side.
    std::int64_t OperationStart(std::int32_t rate) const {
        return static_cast<std::int64_t>(rate) * (PageSeconds() - 2 * EpochSeconds);
    }
    std::int64_t OperationEnd(std::int32_t rate) const {
        return 2 * static_cast<std::int64_t>(rate) * (PageSeconds() + EpochSeconds);
    }

    // Rebuilds derived channels from their sources and applies every
    // channel's operation list over the operation range. Used after each
    // load; callers with their own reader (spectra, automatic scoring)
    // apply it to theirs.
    static void ApplyChannelOperations(TFileConfig& file, std::int64_t pageSeconds, std::int32_t recordSeconds);

private:
    // Moves the samples of buffer seconds [from, from + seconds) of every
    // recorded buffer to buffer second `to`.
    void MoveSeconds(std::int64_t from, std::int64_t seconds, std::int64_t to);
    // Reads all three pages, or only those the loaded ones do not hold.
    std::int64_t ReadPages(std::int32_t page, std::int64_t origin);

    TFileConfig* File;
    TRecordingReader Reader;
    std::int32_t Segments = 0;
    std::int32_t EpochSeconds = 0;
    std::int32_t Page = -1;
    std::int64_t Data = 0;
    // Buffer seconds [0, Kept) of the loaded pages are what a fresh read
    // gives (after the restore below).
    std::int64_t Kept = 0;
    // The loaded int16 samples of the recorded channels whose operation
    // lists changed them, by channel (empty for the others), each a ring
    // of the buffer's length addressed by recording second.
    std::vector<std::vector<std::int16_t>> Loaded;
    // Buffer seconds [ReusedFrom, ReusedTo) of the last load were kept
    // from the load before (none when all were read).
    std::int64_t ReusedFrom = 0, ReusedTo = 0;
};

}  // namespace korvalin
