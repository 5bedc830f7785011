/*
 * Computes pixel positions and sizes for the Score window: overview cells and grid lines, trace
 * columns, channel bands, buttons, labels and panel heights, all from image, screen and window
 * sizes. CellFactor looks up pixels per cell in a screen-width table. Overview and FittedOverview
 * turn that factor into a TOverviewGeometry, which GridLineX, FilledCellLeft and FilledCellWidth
 * then read. The other functions stand alone and keep no state.
 */
#include "scoring/ScoreLayout.h"

#include <algorithm>
#include <array>

namespace korvalin {

namespace {

// A row applies to screen widths up to UpTo and gives the cell factor for the narrow and the wide
// layout.
struct TFactorRow {
    std::int32_t UpTo;
    std::int32_t Narrow;
    std::int32_t Wide;
};
constexpr std::array<TFactorRow, 11> kFactors{{
    {1024, 8, 7}, {1152, 9, 8}, {1280, 10, 9}, {1366, 10, 10}, {1400, 7, 7}, {1440, 7, 7},
    {1600, 8, 8}, {1680, 8, 8}, {1920, 10, 10}, {2048, 10, 10}, {2560, 12, 12},
}};

}  // namespace

std::int32_t TScoreLayout::CellFactor(std::int32_t screenWidth, bool wide) {
    // The first row whose UpTo is at least the width wins, so the rows must stay in ascending
    // order. A 1300-pixel screen gives 10 in either layout; a 1000-pixel screen gives 8 narrow and
    // 7 wide.
    for (const auto& row : kFactors)
        if (screenWidth <= row.UpTo) return wide ? row.Wide : row.Narrow;
    return 12;
}

namespace {

TOverviewGeometry OverviewOfFactor(std::int32_t imageWidth, std::int32_t pageSegments, std::int32_t factor) {
    TOverviewGeometry g;
    g.Factor = factor;
    if (pageSegments <= 0) return g;
    // Spare is the image width minus the cells at this factor, and it goes negative when the cells
    // overflow the image. CellWidth then comes out equal to Factor. For an image of 1000, 120
    // epochs and factor 7: Spare 160, Left 80, CellWidth 7.
    g.Spare = static_cast<std::int32_t>(static_cast<double>(imageWidth) - static_cast<double>(pageSegments) * g.Factor);
    g.Left = static_cast<float>(g.Spare / 2);
    g.CellWidth = static_cast<float>(imageWidth - g.Spare) / static_cast<float>(pageSegments);
    return g;
}

}  // namespace

TOverviewGeometry TScoreLayout::Overview(std::int32_t imageWidth, std::int32_t pageSegments,
                                         std::int32_t screenWidth, bool wide) {
    return OverviewOfFactor(imageWidth, pageSegments, CellFactor(screenWidth, wide));
}

TOverviewGeometry TScoreLayout::FittedOverview(std::int32_t imageWidth, std::int32_t pageSegments,
                                               std::int32_t screenWidth, bool wide) {
    std::int32_t factor = CellFactor(screenWidth, wide);
    // The product is taken in 64 bits. With an image of 600, 120 epochs and factor 10, the cells
    // need 1200 > 600, so the factor drops to 5.
    if (pageSegments > 0 && static_cast<std::int64_t>(pageSegments) * factor > imageWidth)
        factor = std::max(imageWidth / pageSegments, 1);
    return OverviewOfFactor(imageWidth, pageSegments, factor);
}

std::int32_t TScoreLayout::GridLineX(const TOverviewGeometry& g, std::int32_t i) {
    return static_cast<std::int32_t>(static_cast<float>(i) * g.CellWidth + g.Left);
}

std::int32_t TScoreLayout::FilledCellLeft(const TOverviewGeometry& g, std::int32_t position) {
    // The +1 leaves the grid line at the cell's left edge uncovered, and FilledCellWidth's -1
    // keeps the fill off the next grid line.
    return static_cast<std::int32_t>(static_cast<float>(position) * g.CellWidth + g.Left + 1.0f);
}

std::int32_t TScoreLayout::FilledCellWidth(const TOverviewGeometry& g) {
    return std::max(static_cast<std::int32_t>(g.CellWidth) - 1, 0);
}

std::int32_t TScoreLayout::BandHeight(std::int32_t imageHeight, std::int32_t shownCount) {
    return shownCount > 0 ? imageHeight / shownCount : 0;
}

// With 1000 samples and cellWidth 7.5 there are 7 columns of 142 samples each, starting at 0, 142
// and so on. With 4 samples and 7 columns, per is 0, and the columns take samples 0,0,1,1,2,2,3
// one by one.
std::vector<TCellColumn> TScoreLayout::CellColumns(std::int64_t samples, float cellWidth) {
    std::vector<TCellColumn> columns;
    const auto count = static_cast<std::int64_t>(cellWidth);
    if (samples <= 0 || count <= 0) return columns;
    columns.resize(static_cast<std::size_t>(count));
    const std::int64_t per = samples / count;
    for (std::int64_t j = 0; j < count; ++j) {
        if (per >= 1) {
            columns[j] = {j * per, (j + 1) * per};
        } else {
            const std::int64_t first = j * samples / count;
            columns[j] = {first, first + 1};
        }
    }
    return columns;
}

std::int32_t TScoreLayout::OutputValueX(std::int64_t k, std::int64_t values, float cellWidth) {
    if (values <= 0) return 0;
    // Adding 0.5 before truncation rounds to the nearest pixel for the non-negative offsets this
    // produces; a value count of zero or less gives 0.
    return static_cast<std::int32_t>(static_cast<double>(k) * cellWidth / static_cast<double>(values) + 0.5);
}

double TScoreLayout::ColumnWidth(std::int32_t imageWidth, float margin) {
    // The width to the right of the margin is split into three equal columns; an image narrower
    // than its margin gives 0.
    return std::max((static_cast<double>(imageWidth) - margin) / 3.0, 0.0);
}

double TScoreLayout::TraceStep(std::int32_t imageWidth, float margin, std::int64_t samplesPerEpoch) {
    if (samplesPerEpoch <= 0) return 0.0;
    // With a width of 1260, margin 60 and 100 samples per epoch, the 300 points span 1200 pixels,
    // a step of 4 pixels.
    return std::max(static_cast<double>(imageWidth) - margin, 0.0) / (3.0 * static_cast<double>(samplesPerEpoch));
}

std::int32_t TScoreLayout::EventBoxX(std::int64_t milliseconds, double column, std::int32_t recordSeconds,
                                     float margin) {
    // The current epoch occupies the middle column, so x starts at margin + column. With column
    // 400, 10-s epochs and 5000 ms: 200 + margin + 400.
    if (recordSeconds <= 0) return static_cast<std::int32_t>(margin + column);
    return static_cast<std::int32_t>(static_cast<double>(milliseconds) * column * 0.001 / recordSeconds + margin +
                                     column);
}

std::int32_t TScoreLayout::SampleX(std::int64_t position, double column, std::int64_t samplesPerEpoch, float margin) {
    if (samplesPerEpoch <= 0) return static_cast<std::int32_t>(margin + column);
    return static_cast<std::int32_t>(margin + column + column / static_cast<double>(samplesPerEpoch) * position);
}

std::int32_t TScoreLayout::ChannelButtonTop(std::int32_t bandHeight, std::int32_t k, float offset) {
    // This is the middle of band k, moved up by 12 and by offset. With band height 100 and k 2:
    // 250 - 12 = 238, minus offset.
    return static_cast<std::int32_t>(static_cast<double>(bandHeight) * (k + 0.5) - 12.0 - offset);
}

TPanelHeights TScoreLayout::Panels(std::int32_t clientHeight, std::int32_t scorePanelHeight, bool spectraShown) {
    TPanelHeights h;
    if (spectraShown) {
        h.SpectrumImage = 150;
        // With spectra shown, the spectrum image is 150 pixels high. For a client height of 900
        // and a score panel of 200: traces get (900-200-150)/2+150 = 425, which leaves an overview
        // of 125, so nothing is taken.
        h.TracePanel = (clientHeight - scorePanelHeight - 150) / 2 + 150;
        h.TraceImage = h.TracePanel;
        // On a low window the overview keeps its least height, taken from
        // the traces as far as they keep theirs.
        const std::int32_t overview = clientHeight - scorePanelHeight - h.TraceImage - h.SpectrumImage;
        // For a client height of 700: traces get 325 and the overview only 25. The traces give up
        // min(95, 175) = 95 pixels and become 230 high.
        if (overview < kMinOverviewHeight) {
            const std::int32_t take =
                std::min(kMinOverviewHeight - overview, std::max(h.TraceImage - kMinTraceHeight, 0));
            h.TracePanel -= take;
            h.TraceImage -= take;
        }
    } else {
        h.SpectrumImage = 1;
        h.TracePanel = (clientHeight - scorePanelHeight) / 2;
        // Without spectra, the spectrum image is 1 pixel high and the trace image is one pixel
        // shorter than its panel.
        h.TraceImage = h.TracePanel - 1;
    }
    // Very low windows can produce negative heights, so they are clamped to 0.
    h.TracePanel = std::max(h.TracePanel, 0);
    h.TraceImage = std::max(h.TraceImage, 0);
    return h;
}

std::int32_t TScoreLayout::SEFLabelLeft(float margin, std::int32_t imageWidth) {
    return static_cast<std::int32_t>(margin + (static_cast<float>(imageWidth) - margin) / 2.0f);
}

std::int32_t TScoreLayout::EpochLabelLeft(float margin, std::int32_t imageWidth, std::int32_t k) {
    // k/6 with k = 1, 3 and 5 places the labels at the centres of the three trace columns, shifted
    // 5 pixels left.
    return static_cast<std::int32_t>(margin + (static_cast<float>(imageWidth) - margin) * static_cast<float>(k) / 6.0f -
                                     5.0f);
}

}  // namespace korvalin
