/*
 * Turns an extraction's seconds into whole data blocks and gives the texts and progress steps
 * around it. ComputeBlockRange resets the range, refuses bad input, rounds start and end down to
 * blocks, and cuts an end that runs past the recording, reporting this in Notice.
 */
#include "exports/ExportRange.h"

#include <cstdio>

#include "exports/ExportTexts.h"

namespace korvalin {

std::string TExportTime::Text() const {
    char text[64];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld:%02lld", static_cast<long long>(Days),
                  static_cast<long long>(Hours), static_cast<long long>(Minutes), static_cast<long long>(Seconds));
    return text;
}

TResult ComputeBlockRange(std::int64_t startSecond, std::int64_t endSecond, std::int32_t blockSeconds,
                          std::int64_t blocksInFile, TBlockRange& range) {
    range = TBlockRange{};
    if (endSecond - startSecond <= 0) return TResult::Failure(kEndBeforeStart);
    if (startSecond < 0) return TResult::Failure("The start time cannot be negative.");
    if (blockSeconds < 1) return TResult::Failure("The recording's block length is 0 seconds: it cannot be extracted.");
    const std::int64_t recorded = blocksInFile * blockSeconds;
    // Example: with 30-second blocks, seconds 45 to 200 and 5 blocks, first is 1 and end 6 is cut
    // to 5, so 4 blocks with CutAtEnd set.
    const std::int64_t first = startSecond / blockSeconds;
    std::int64_t end = endSecond / blockSeconds;
    if (first >= blocksInFile)
        return TResult::Failure("The range starts after the end of the recording (" +
                                TExportTime::FromSeconds(recorded).Text() + "): nothing was written.");
    if (end > blocksInFile) {
        end = blocksInFile;
        range.CutAtEnd = true;
        range.Notice = "The range ends after the recording: it was cut at its end (" +
                       TExportTime::FromSeconds(recorded).Text() + ").";
    }
    if (end <= first) return TResult::Failure(kNoWholeBlock);
    range.FirstBlock = first;
    range.BlockCount = end - first;
    return TResult::Success();
}

int ExportProgressPercent(std::int64_t done, std::int64_t total) {
    if (total <= 0 || done < 0) return -1;
    const std::int64_t p = done * 1000 / total;
    // Example: for a total of 300, done 3 gives p = 10 and so 1 percent; done 1 gives p = 3 and
    // the result is -1.
    return p % 10 == 0 ? static_cast<int>(p / 10) : -1;
}

}  // namespace korvalin
