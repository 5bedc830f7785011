// The drawing of the Score window's images from its scoring session: the
// page overview with one small cell per epoch, the traces of the previous,
// current and next epoch, their frame and the event box. Traces are drawn
// one pixel column at a time (the samples' first, last, lowest and highest
// point), whatever the sampling rate. Positions and sizes come from the
// core's layout arithmetic.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <functional>
#include <vector>

#include "scoring/ColourSchemes.h"
#include "scoring/ScoreLayout.h"
#include "scoring/TraceEnvelope.h"

namespace korvalin {
class TScoringSession;
}

// What the user chose to see, shared by the window and its painter.
struct TScoreViewOptions {
    korvalin::TColourScheme Colours = korvalin::ColourScheme(1);
    bool WideMargin = false;    // "Wide" instead of "Narrow"
    bool Names = false;         // "Name" instead of "Type" in the channel list
    bool SpectraShown = true;   // "FFT"
    bool WithinHour = true;     // "H" instead of "T"
    float TraceMargin() const { return korvalin::TScoreLayout::TraceMargin(WideMargin); }
};

// A mark an analysis puts on an analog channel's trace in the current
// epoch: a sample position within the epoch and that sample's value.
struct TTraceMarker {
    std::int32_t Position = 0;
    std::int32_t Value = 0;
};
// The marks for analog channel `adChannel` of a session's epoch `epoch`
// (none when the analysis holds nothing for them).
using TTraceMarkerSource = std::function<std::vector<TTraceMarker>(
    const korvalin::TScoringSession& session, std::size_t adChannel, std::int64_t epoch)>;

QColor ToQColor(const korvalin::TColour& c);
korvalin::TColour FromQColor(const QColor& c);

class TScorePainter {
public:
    TScorePainter(const korvalin::TScoringSession& session, const TScoreViewOptions& options, int screenWidth)
        : Session(session), Options(options), ScreenWidth(screenWidth) {}

    // ---- overview
    // Background, frame-coloured border and the grid of the page's cells.
    void LayoutOverview(QImage& overview);
    const korvalin::TOverviewGeometry& Geometry() const { return Cells; }
    // The cell of `epoch`: every shown channel's samples of the epoch, one
    // pixel column each, in `colour`.
    void DrawOverviewCell(QImage& overview, std::int64_t epoch, const QColor& colour) const;
    // The cell of page position `position` filled with `colour`.
    void FillOverviewCell(QImage& overview, std::int32_t position, const QColor& colour) const;
    // Every cell of the current page in its state colour, the current one
    // on the current-epoch bar.
    void DrawPage(QImage& overview) const;
    // One cell as the page shows it: the bar under the current epoch (and
    // its bands over the traces), background under the others, the traces
    // in the state's colour.
    void RedrawCell(QImage& overview, std::int64_t epoch) const;

    // ---- traces
    // Background, frame and the three epoch columns.
    void DrawTraceFrame(QImage& traces) const;
    // The previous, current and next epoch of every shown channel.
    void DrawTraces(QImage& traces) const;
    // Where the marks drawn on the traces come from (none by default).
    void SetMarkerSource(TTraceMarkerSource source) { Markers = std::move(source); }
    // A red box over [startMs, endMs) of the current epoch.
    void DrawEventBox(QImage& traces, std::int64_t startMs, std::int64_t endMs) const;
    // x of the video cursor `offsetMs` from the start of the current epoch
    // on a trace image `width` wide; -1 outside the three epochs drawn.
    int VideoCursorX(int width, std::int64_t offsetMs) const;

    // ---- spectra (drawn by the spectra; here only the empty image)
    void ClearSpectrum(QImage& spectrum) const;

    QColor StateColour(std::uint8_t code) const { return ToQColor(Options.Colours.StateColour(code)); }

private:
    void FillCell(QPainter& p, int height, std::int32_t position, const QColor& colour) const;
    void DrawCell(QPainter& p, int height, std::int64_t epoch, const QColor& colour) const;
    // The bands of the bar colour over the current epoch's cell.
    void MarkCurrentCell(QPainter& p, int height, std::int32_t position) const;
    void DrawColumns(QImage& image, const std::vector<korvalin::TEnvelopeColumn>& columns, const QColor& colour,
                     bool join) const;
    void DrawMarkers(QImage& traces, std::size_t adChannel, float baseline, float scale, std::int64_t samples) const;

    const korvalin::TScoringSession& Session;
    const TScoreViewOptions& Options;
    int ScreenWidth;
    korvalin::TOverviewGeometry Cells;
    TTraceMarkerSource Markers;
};
