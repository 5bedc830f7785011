// The stretch of an ECG channel that the "ECG - HRV" window analyses, read
// from a scoring view's three-page buffers: from epoch `segmentIndex` of
// the current page on (buffer sample (PageSegments + n) x S, S = the
// samples of one epoch), S x (lengthSeconds / epoch seconds) samples (an
// integer division: 12 epochs of 10 s for 120 s).
//
// The stretch never reaches past the three pages the buffers hold, past
// the channel's buffer, nor past the recorded data of the scoring range
// (the zeros the buffers hold there would be read as beats every 100 ms).
// A channel stored as floats is read from its float buffer, each sample
// rounded to the nearest whole number (halves away from zero) and held to
// the 16-bit range (NaN reads as 0).
#pragma once

#include <cstdint>
#include <vector>

#include "recording/FileConfig.h"
#include "scoring/PageData.h"

namespace korvalin {

class THrvStretch {
public:
    // Seconds analysed until the user picks another segment length.
    static constexpr std::int32_t kDefaultSeconds = 120;
    static constexpr std::int32_t kMinimumSeconds = 10;
    static constexpr std::int32_t kMaximumSeconds = 120;

    // The first analog channel of the ECG type; -1 when there is none.
    static std::int32_t FirstEcgChannel(const TFileConfig& file);

    // The stretch's first buffer sample and its length, bounded by the three
    // pages (3 x PageSegments x S samples) and by `bufferSamples`. Empty
    // (0, 0) for an epoch outside the page or a size that is not positive.
    struct TRange {
        std::int64_t Start = 0;
        std::int64_t Count = 0;
    };
    static TRange Range(std::int32_t pageSegments, std::int32_t recordSeconds, std::int32_t rate,
                        std::int32_t segmentIndex, std::int32_t lengthSeconds, std::int64_t bufferSamples);

    // Buffer seconds from the buffers' start that hold recorded data of the
    // range ending at epoch `endSegment` (0 when no page is loaded).
    static std::int64_t HeldSeconds(const TPageData& pages, std::int64_t endSegment);

    // The stretch of analog channel `channel` as 16-bit samples, ending at
    // buffer second `heldSeconds` at the latest.
    static std::vector<std::int16_t> Read(const TFileConfig& file, std::size_t channel, std::int32_t pageSegments,
                                          std::int32_t recordSeconds, std::int32_t segmentIndex,
                                          std::int32_t lengthSeconds, std::int64_t heldSeconds);

    // A float sample as the detector reads it.
    static std::int16_t FromFloat(float v);
};

}  // namespace korvalin
