// The time range of an extraction in whole data blocks: from the block that
// holds the start second up to, not including, the block that holds the end
// second, cut at the last whole block of the recording.
#pragma once

#include <cstdint>
#include <string>

#include "common/Result.h"

namespace korvalin {

// A time as the window's day, hour, minute and second edits give it.
struct TExportTime {
    std::int64_t Days = 0, Hours = 0, Minutes = 0, Seconds = 0;

    std::int64_t TotalSeconds() const { return Days * 86400 + Hours * 3600 + Minutes * 60 + Seconds; }
    static TExportTime FromSeconds(std::int64_t s) {
        return {s / 86400, s / 3600 % 24, s / 60 % 60, s % 60};
    }
    // "D:HH:MM:SS".
    std::string Text() const;
};

struct TBlockRange {
    std::int64_t FirstBlock = 0;
    std::int64_t BlockCount = 0;
    // Set when the range ran past the recording and was cut at its end;
    // Notice then says so.
    bool CutAtEnd = false;
    std::string Notice;
};

// Works out the blocks of [start, end) for blocks of `blockSeconds` seconds
// in a recording of `blocksInFile` whole blocks. Refuses an end not after
// the start, a block length below 1, a start past the recorded data and a
// range that holds no whole block.
TResult ComputeBlockRange(std::int64_t startSecond, std::int64_t endSecond, std::int32_t blockSeconds,
                          std::int64_t blocksInFile, TBlockRange& range);

// The progress bar's rule: after block `done` of `total`, p = done x 1000 /
// total; the bar moves to p / 10 percent when p is a multiple of 10, and
// stays where it is otherwise (-1).
int ExportProgressPercent(std::int64_t done, std::int64_t total);

}  // namespace korvalin
