// The pixel arithmetic of the spectra under the Score window's traces: the
// spectrum image right of the trace margin is split into three columns of
// width c = (image width - margin) / 3 for the previous, the current and
// the next epoch; each shown spectral channel k draws, for each bin b of
// its shown bins, a vertical line at x = column start + margin + 150 k +
// 5 + 3 b from the base line (15 pixels above the image bottom) up by
// value x scale. At epoch 0 only the current and the next epoch are drawn
// (middle and right columns). The SEF labels read "SEF50: " + value + "Hz"
// and so on, the value as the shortest decimal text of the float.
//
// The window fills and frames the image and draws the lines; everything
// it needs to know is computed here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "scoring/EpochSpectra.h"
#include "scoring/SpectralFile.h"

namespace korvalin {

struct TSpectrumLine {
    std::int32_t X = 0;
    std::int32_t Base = 0;     // y of the base line (the line's foot)
    std::int32_t Top = 0;      // y of its top, held inside the image
    std::int32_t Channel = 0;  // analog channel index
    std::int32_t Column = 0;   // 0 previous, 1 current, 2 next epoch
    std::int32_t Bin = 0;      // stored value index (bin Low + Bin)
};

class TSpectraDrawing {
public:
    static constexpr std::int32_t kBaseAboveBottom = 15;
    static constexpr std::int32_t kChannelSpacing = 150;
    static constexpr std::int32_t kFirstBinOffset = 5;
    static constexpr std::int32_t kBinSpacing = 3;
    static constexpr std::array<const char*, 4> kEdgeNames{"SEF50: ", "SEF75: ", "SEF90: ", "SEF95: "};

    static double ColumnWidth(std::int32_t imageWidth, float margin);
    static std::int32_t BaseLine(std::int32_t imageHeight) { return imageHeight - kBaseAboveBottom; }
    static std::int32_t BinX(double columnStart, float margin, std::int32_t channel, std::int32_t bin);

    // The lines of the loaded page's spectra around `currentSegment`, for
    // every shown channel of the file, its ShownBins (at most its stored
    // values) at its Scale. Nothing without a loaded page or when the
    // current epoch's page is not the loaded one.
    static std::vector<TSpectrumLine> Lines(const TSpectralFile& file, std::int64_t currentSegment,
                                            std::int32_t imageWidth, std::int32_t imageHeight, float margin);

    // "SEF50: " + value + "Hz".
    static std::string EdgeLabel(std::size_t edge, float value);
    // The four labels of an epoch after a run in this window: the values of
    // the last computed channel that is shown (as the labels are written
    // channel after channel). Empty texts when nothing was computed.
    static std::array<std::string, 4> EdgeLabels(const TSpectraOutcome& run, const TSpectralFile& file,
                                                 std::int64_t epoch);
};

}  // namespace korvalin
