// The pixel arithmetic of the Score window's panels: page size by screen
// width, overview cells and grid lines, bands per shown channel, trace
// steps, channel buttons, label positions. Every division is guarded: no
// shown channel, a channel with fewer samples per epoch than a cell has
// pixel columns, or an image narrower than its margin give empty or
// single-sample results, never a division by zero.
#pragma once

#include <cstdint>
#include <vector>

namespace korvalin {

struct TOverviewGeometry {
    std::int32_t Factor = 0;   // cell factor of the screen width
    std::int32_t Spare = 0;    // a: image width left over by the cells
    float Left = 0;            // x of the first cell
    float CellWidth = 0;       // width of one cell
};

struct TPanelHeights {
    std::int32_t SpectrumImage = 0;
    std::int32_t TracePanel = 0;
    std::int32_t TraceImage = 0;
};

// One pixel column of an overview cell: the samples [First, End) of the
// epoch whose minimum and maximum it shows.
struct TCellColumn {
    std::int64_t First = 0;
    std::int64_t End = 0;
};

class TScoreLayout {
public:
    static constexpr std::int32_t kWidePageScreen = 1400;
    static constexpr std::int32_t kMajorGridEvery = 12;

    // 180 epochs per page on screens at least 1400 pixels wide, else 120.
    static std::int32_t PageSegmentsFor(std::int32_t screenWidth) {
        return screenWidth >= kWidePageScreen ? 180 : 120;
    }
    // Pixels per overview cell for a screen width ("Narrow" or "Wide");
    // 12 beyond 2560 pixels.
    static std::int32_t CellFactor(std::int32_t screenWidth, bool wide);
    static TOverviewGeometry Overview(std::int32_t imageWidth, std::int32_t pageSegments, std::int32_t screenWidth,
                                      bool wide);
    // Overview() for an image narrower than a page of cells at the table's
    // factor: the factor shrinks to what fits (at least 1 pixel), so that
    // every epoch of the page stays on the image.
    static TOverviewGeometry FittedOverview(std::int32_t imageWidth, std::int32_t pageSegments,
                                            std::int32_t screenWidth, bool wide);
    // x of grid line i (i = 0 .. PageSegments); major every 12th.
    static std::int32_t GridLineX(const TOverviewGeometry& g, std::int32_t i);
    static bool IsMajorGridLine(std::int32_t i) { return i % kMajorGridEvery == 0; }
    // x0 of the cell of page position p.
    static float CellX(const TOverviewGeometry& g, std::int32_t position) {
        return static_cast<float>(position) * g.CellWidth + g.Left;
    }
    // The filled rectangle of a cell: left edge and width in pixels.
    static std::int32_t FilledCellLeft(const TOverviewGeometry& g, std::int32_t position);
    static std::int32_t FilledCellWidth(const TOverviewGeometry& g);

    // Height of one channel band; 0 when no channel is shown.
    static std::int32_t BandHeight(std::int32_t imageHeight, std::int32_t shownCount);
    // The pixel columns of an overview cell for an epoch of `samples`
    // samples: trunc(cellWidth) columns of trunc(samples / cellWidth)
    // samples each; when an epoch has fewer samples than columns, one
    // column per sample position, spread over the cell.
    static std::vector<TCellColumn> CellColumns(std::int64_t samples, float cellWidth);
    // x offset within a cell of output value k of `values` values.
    static std::int32_t OutputValueX(std::int64_t k, std::int64_t values, float cellWidth);

    static float TraceMargin(bool wide) { return wide ? 120.0f : 60.0f; }
    // Width of one of the three trace columns (previous, current, next).
    static double ColumnWidth(std::int32_t imageWidth, float margin);
    // Horizontal step between trace points for 3 x samplesPerEpoch points.
    static double TraceStep(std::int32_t imageWidth, float margin, std::int64_t samplesPerEpoch);
    static std::int32_t TraceX(float margin, double step, std::int64_t i) {
        return static_cast<std::int32_t>(margin + step * static_cast<double>(i));
    }
    // x of a time in milliseconds from the current epoch's start.
    static std::int32_t EventBoxX(std::int64_t milliseconds, double column, std::int32_t recordSeconds, float margin);
    // x of a sample position within the current epoch's column.
    static std::int32_t SampleX(std::int64_t position, double column, std::int64_t samplesPerEpoch, float margin);

    // Top of the button of the k-th shown channel.
    static std::int32_t ChannelButtonTop(std::int32_t bandHeight, std::int32_t k, float offset);
    static std::int32_t ChannelButtonWidth(float margin) { return static_cast<std::int32_t>(margin - 16.0f); }

    // The least heights of the overview and of the traces beside the
    // spectra: a window too low for the halves of the panel rule gives the
    // overview this much from the traces.
    static constexpr std::int32_t kMinOverviewHeight = 120;
    static constexpr std::int32_t kMinTraceHeight = 150;
    static TPanelHeights Panels(std::int32_t clientHeight, std::int32_t scorePanelHeight, bool spectraShown);
    static std::int32_t SEFLabelTop(std::int32_t traceImageHeight, std::int32_t i) { return traceImageHeight + 10 + 15 * i; }
    static std::int32_t SEFLabelLeft(float margin, std::int32_t imageWidth);
    // Left of the epoch-number labels, k = 1, 3, 5 (previous, current, next).
    static std::int32_t EpochLabelLeft(float margin, std::int32_t imageWidth, std::int32_t k);
};

}  // namespace korvalin
