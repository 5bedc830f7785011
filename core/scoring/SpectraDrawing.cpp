/*
 * Turns the loaded page of a spectral file into line positions, and a run's edge frequencies into
 * label texts; nothing here draws. Lines checks that the current epoch lies on the loaded page. It
 * then walks the shown channels, up to three epoch columns and each shown bin. EdgeLabels formats
 * through EdgeLabel, which uses TSpectraSettings::ShortestText.
 */
#include "scoring/SpectraDrawing.h"

#include <algorithm>
#include <cmath>

#include "scoring/SpectraSettings.h"

namespace korvalin {

double TSpectraDrawing::ColumnWidth(std::int32_t imageWidth, float margin) {
    // A margin wider than the image gives columns of width 0, never negative. Width 930 with
    // margin 30 gives 300.
    return std::max((static_cast<double>(imageWidth) - margin) / 3.0, 0.0);
}

std::int32_t TSpectraDrawing::BinX(double columnStart, float margin, std::int32_t channel, std::int32_t bin) {
    // Column start 300, margin 30, channel 1, bin 2 give 300 + 30 + 150 + 5 + 6 = 491. The
    // fractional part is cut off.
    return static_cast<std::int32_t>(columnStart + margin + static_cast<double>(kChannelSpacing) * channel +
                                     kFirstBinOffset + static_cast<double>(kBinSpacing) * bin);
}

std::vector<TSpectrumLine> TSpectraDrawing::Lines(const TSpectralFile& file, std::int64_t currentSegment,
                                                  std::int32_t imageWidth, std::int32_t imageHeight, float margin) {
    std::vector<TSpectrumLine> lines;
    const std::int32_t segments = file.PageSegments();
    // currentSegment / segments is the current epoch's page. With 30 segments a page, segment 65
    // is on page 2, so lines come only while page 2 is loaded.
    if (!file.IsOpen() || file.LoadedPage() < 0 || segments < 1 || currentSegment < 0 ||
        currentSegment / segments != file.LoadedPage())
        return lines;
    const double column = ColumnWidth(imageWidth, margin);
    const std::int32_t base = BaseLine(imageHeight);
    // This is the index passed to Spectrum, offset by one page so that current - 1 is never
    // negative. With 30 segments, segment 65 gives 35, and the columns read 34, 35 and 36.
    const std::int32_t current = segments + static_cast<std::int32_t>(currentSegment % segments);
    for (std::size_t k = 0; k < file.Channels().size(); ++k) {
        const TSpectralChannel& c = file.Channels()[k];
        if (!c.Shown) continue;
        // A negative ShownBins draws no bins. A count above the stored Bins is cut to Bins.
        const std::int32_t bins = std::clamp(c.ShownBins, 0, c.Bins);
        // At segment 0 there is no previous epoch, so column 0 is skipped.
        for (std::int32_t col = currentSegment == 0 ? 1 : 0; col < 3; ++col) {
            const auto values = file.Spectrum(k, current + col - 1);
            // An epoch with no stored values leaves its column blank, but the other columns still
            // draw.
            if (values.empty()) continue;
            for (std::int32_t b = 0; b < bins; ++b) {
                TSpectrumLine l;
                l.X = BinX(column * col, margin, c.Channel, b);
                l.Base = base;
                // Held inside the image: a huge value draws to the top edge.
                const double top = static_cast<double>(base) - static_cast<double>(values[b]) * c.Scale;
                // A NaN or infinite top goes to the top edge. A negative value puts the top below
                // the base, clamped at the image height.
                l.Top = std::isfinite(top) ? static_cast<std::int32_t>(std::clamp(top, 0.0, static_cast<double>(imageHeight)))
                                           : 0;
                l.Channel = c.Channel;
                l.Column = col;
                l.Bin = b;
                lines.push_back(l);
            }
        }
    }
    return lines;
}

std::string TSpectraDrawing::EdgeLabel(std::size_t edge, float value) {
    // An edge index of 4 or more gives an empty label rather than reading past kEdgeNames.
    if (edge >= kEdgeNames.size()) return {};
    return kEdgeNames[edge] + TSpectraSettings::ShortestText(value) + "Hz";
}

std::array<std::string, 4> TSpectraDrawing::EdgeLabels(const TSpectraOutcome& run, const TSpectralFile& file,
                                                       std::int64_t epoch) {
    std::array<std::string, 4> labels;
    // With no complete run, all four labels stay empty.
    if (!run.Complete()) return labels;
    for (std::size_t k = 0; k < run.Channels.size(); ++k) {
        const std::int32_t index = file.ChannelIndexOf(run.Channels[k].Channel);
        // Run channels that are missing from the file, or hidden in it, keep the previous labels.
        if (index < 0 || !file.Channels()[static_cast<std::size_t>(index)].Shown) continue;
        const auto edges = run.EdgesAt(k, epoch);
        // Each later shown channel overwrites all four labels, so the last one wins.
        for (std::size_t e = 0; e < labels.size(); ++e) labels[e] = EdgeLabel(e, edges[e]);
    }
    return labels;
}

}  // namespace korvalin
