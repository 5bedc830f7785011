/*
 * Renders the Score window's images from a TScoringSession and the shared view options, taking
 * every position from TScoreLayout and reducing samples to per-pixel columns with TTraceEnvelope.
 * LayoutOverview must run on an overview image first: it computes the cell geometry that every
 * other overview call reads, and those calls draw nothing while the cell width is not positive.
 * Each selected channel-list entry, in list order, takes the next horizontal band. On the trace
 * image, each analog channel's previous, current and next epochs are concatenated across three
 * columns, with optional analysis marks on top.
 */
#include "scoring/ScorePainter.h"

#include <QPainter>
#include <span>

#include "scoring/ScoringSession.h"

using namespace korvalin;

// Colours convert through red, green and blue only, so alpha is dropped in both directions.
QColor ToQColor(const TColour& c) { return QColor(c.Red, c.Green, c.Blue); }

TColour FromQColor(const QColor& c) {
    return TColour{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                   static_cast<std::uint8_t>(c.blue())};
}

namespace {

const QColor kAqua(0, 255, 255);
const QColor kEventBox(255, 0, 0);
const QColor kOutputBar(255, 255, 255);
const QColor kMarker(255, 255, 0);
// A mark is an arrow pointing up at its sample from below: the arrow's
// three segments run from (x - 2, y - 6) to (x, y - 16) to (x + 2, y - 6),
// y lying this far below the sample's point on the trace, so the tip stays
// two pixels under the trace and never hides it.
constexpr int kMarkerDrop = 18;
// The current epoch's cell carries a band of the bar colour at its top and
// bottom, drawn over its traces (a twelfth of the overview's height, at
// least this many pixels): however tightly the traces fill a narrow cell,
// the current epoch stays visible.
constexpr int kCursorBand = 4;

// One epoch's samples, or `n` zeros where the epoch has none.
template <class T>
void Append(std::vector<T>& out, std::span<const T> part, std::int64_t n) {
    // The epoch's samples are taken only when their count is exactly `n`. A shorter, longer or
    // empty span (a slot of -1 passes an empty one) gives n zeros instead, so each epoch adds
    // exactly n entries and the three epochs stay aligned. For example, n = 500 with a 480-sample
    // span appends 500 zeros.
    if (static_cast<std::int64_t>(part.size()) == n)
        out.insert(out.end(), part.begin(), part.end());
    else
        out.insert(out.end(), static_cast<std::size_t>(n), T{});
}

// Draws a single point when both ends coincide and a line otherwise, since envelope columns often
// collapse to one pixel.
void Line(QPainter& p, int x1, int y1, int x2, int y2) {
    if (x1 == x2 && y1 == y2)
        p.drawPoint(x1, y1);
    else
        p.drawLine(x1, y1, x2, y2);
}

}  // namespace

// ------------------------------------------------------------------ overview

void TScorePainter::LayoutOverview(QImage& overview) {
    const auto& c = Options.Colours;
    // Recomputes Cells from the image width, the page's segment count, the screen width and the
    // margin choice. FillCell, DrawCell and MarkCurrentCell all read this member, so it must be
    // recomputed before they run on an image of a new size or for a changed page.
    Cells = TScoreLayout::FittedOverview(overview.width(), Session.PageSegments(), ScreenWidth, Options.WideMargin);
    overview.fill(ToQColor(c.Background));
    QPainter p(&overview);
    p.setPen(ToQColor(c.Frame));
    p.drawRect(0, 0, overview.width() - 1, overview.height() - 1);
    // The loop is inclusive because n cells need n + 1 grid lines: 10 segments give 11 lines. Each
    // line is major or minor by its index and is drawn between rows 1 and height - 2, inside the
    // frame.
    for (std::int32_t i = 0; i <= Session.PageSegments(); ++i) {
        p.setPen(ToQColor(TScoreLayout::IsMajorGridLine(i) ? c.MajorGrid : c.MinorGrid));
        const int x = TScoreLayout::GridLineX(Cells, i);
        p.drawLine(x, 1, x, overview.height() - 2);
    }
}

void TScorePainter::FillOverviewCell(QImage& overview, std::int32_t position, const QColor& colour) const {
    QPainter p(&overview);
    FillCell(p, overview.height(), position, colour);
}

void TScorePainter::DrawOverviewCell(QImage& overview, std::int64_t epoch, const QColor& colour) const {
    QPainter p(&overview);
    DrawCell(p, overview.height(), epoch, colour);
}

void TScorePainter::FillCell(QPainter& p, int height, std::int32_t position, const QColor& colour) const {
    if (Cells.CellWidth <= 0) return;
    // The fill starts at row 1 and is height - 2 tall, so it stays inside the one-pixel frame. A
    // height under 2 fills nothing.
    p.fillRect(TScoreLayout::FilledCellLeft(Cells, position), 1, TScoreLayout::FilledCellWidth(Cells),
               std::max(height - 2, 0), colour);
}

void TScorePainter::DrawCell(QPainter& p, int height, std::int64_t epoch, const QColor& colour) const {
    const std::int32_t segments = Session.PageSegments();
    // A negative epoch skips SlotOf and gets slot -1. Nothing is drawn without segments, a valid
    // slot or a positive cell width.
    const std::int32_t slot = epoch >= 0 ? Session.SlotOf(epoch) : -1;
    if (segments <= 0 || slot < 0 || Cells.CellWidth <= 0) return;
    const auto& list = Session.ChannelList();
    // Each selected entry takes the next band, with its midline at band / 2 + band * k. With a
    // band of 40, the third shown channel's midline is at 20 + 80 = 100.
    const std::int32_t band = TScoreLayout::BandHeight(height, Session.ShownChannelCount());
    // The cell is chosen by the epoch's position within its page: epoch 23 on a 10-segment page
    // lands in cell 3.
    const float x0 = TScoreLayout::CellX(Cells, static_cast<std::int32_t>(epoch % segments));
    const auto& file = Session.FileConfig;

    std::int32_t k = 0;
    for (std::size_t entry = 0; entry < list.size(); ++entry) {
        // Unselected entries take no band, so k counts only shown channels. An entry whose index
        // is out of range still uses up a band but draws nothing.
        if (!list[entry].Selected) continue;
        const std::int32_t m = band / 2 + band * k++;
        const auto index = static_cast<std::size_t>(list[entry].Index);
        if (list[entry].Kind == ckAD && index < file.ADChannels.size()) {
            // The trace offset is subtracted from the midline, which raises the baseline because y
            // grows downwards.
            const float baseline = static_cast<float>(m) - file.ADChannels[index].TraceOffset;
            const float scale = Session.TraceScale(index);
            const auto columns = Session.IsFloatChannel(index)
                                     ? TTraceEnvelope::Cell(Session.SamplesFloat(index, slot), x0, Cells.CellWidth,
                                                            baseline, scale)
                                     : TTraceEnvelope::Cell(Session.Samples16(index, slot), x0, Cells.CellWidth,
                                                            baseline, scale);
            if (columns.empty()) continue;
            p.setPen(colour);
            // Each column is joined from the previous column's last point to its own first point
            // and then spans its low to high. Column 0 is skipped in this loop and drawn
            // afterwards in aqua.
            for (std::size_t j = 1; j < columns.size(); ++j) {
                Line(p, columns[j - 1].X, columns[j - 1].Last, columns[j].X, columns[j].First);
                Line(p, columns[j].X, columns[j].Low, columns[j].X, columns[j].High);
            }
            p.setPen(kAqua);
            Line(p, columns[0].X, columns[0].Low, columns[0].X, columns[0].High);
        } else if (list[entry].Kind == ckDO && index < file.DOChannels.size()) {
            const auto values = Session.OutputStates(index, slot);
            // A digital output is drawn as a horizontal line at the midline minus its offset,
            // across the cell. Each nonzero value adds a tick rising by that value, at the value's
            // position scaled into the cell width.
            const int y = static_cast<int>(static_cast<float>(m) - file.DOChannels[index].Offset);
            const int x = static_cast<int>(x0);
            p.setPen(colour);
            Line(p, x, y, static_cast<int>(x0 + Cells.CellWidth) - 1, y);
            const auto n = static_cast<std::int64_t>(values.size());
            for (std::int64_t v = 0; v < n; ++v) {
                if (values[v] == 0) continue;
                const int vx = x + TScoreLayout::OutputValueX(v, n, Cells.CellWidth);
                Line(p, vx, y, vx, y - values[v]);
            }
        }
    }
}

void TScorePainter::MarkCurrentCell(QPainter& p, int height, std::int32_t position) const {
    if (Cells.CellWidth <= 0) return;
    // The band is a twelfth of the height but at least kCursorBand, capped at a quarter of the
    // inner height so the two bands never overlap. Height 30 gives max(4, 2) = 4, capped at 7, so
    // 4. Height 14 gives 4, capped at 3, so 3.
    const int band = std::min(std::max(kCursorBand, height / 12), std::max((height - 2) / 4, 1));
    const int left = TScoreLayout::FilledCellLeft(Cells, position);
    const int width = std::max(TScoreLayout::FilledCellWidth(Cells), 1);
    const QColor bar = ToQColor(Options.Colours.CurrentBar);
    p.fillRect(left, 1, width, band, bar);
    // The bottom band ends just above the bottom frame row, and its top never lies above row 1.
    p.fillRect(left, std::max(height - 1 - band, 1), width, band, bar);
}

void TScorePainter::RedrawCell(QImage& overview, std::int64_t epoch) const {
    const std::int32_t segments = Session.PageSegments();
    if (segments <= 0 || epoch < 0) return;
    const auto position = static_cast<std::int32_t>(epoch % segments);
    // The current epoch's cell is refilled with the bar colour and gets the bands. Any other cell
    // is refilled with the background, which erases its old traces before DrawCell redraws them in
    // the colour of the epoch's score state.
    const bool current = epoch == Session.CurrentSegment();
    QPainter p(&overview);
    FillCell(p, overview.height(), position,
             current ? ToQColor(Options.Colours.CurrentBar) : ToQColor(Options.Colours.Background));
    DrawCell(p, overview.height(), epoch, StateColour(Session.EpochScore(epoch).State()));
    if (current) MarkCurrentCell(p, overview.height(), position);
}

void TScorePainter::DrawPage(QImage& overview) const {
    const std::int32_t segments = Session.PageSegments();
    if (segments <= 0) return;
    // Once scoring has reached the end the range's last page stays shown,
    // without a current cell.
    const std::int64_t first = static_cast<std::int64_t>(Session.ShownPage()) * segments;
    // Cells other than the current one get no fill here, so their traces are drawn over whatever
    // the image already holds.
    const bool current = Session.ShownPage() == Session.CurrentPage();
    QPainter p(&overview);
    if (current) FillCell(p, overview.height(), Session.PagePosition(), ToQColor(Options.Colours.CurrentBar));
    for (std::int32_t i = 0; i < segments; ++i)
        DrawCell(p, overview.height(), first + i, StateColour(Session.EpochScore(first + i).State()));
    if (current) MarkCurrentCell(p, overview.height(), Session.PagePosition());
}

// -------------------------------------------------------------------- traces

void TScorePainter::DrawTraceFrame(QImage& traces) const {
    const auto& c = Options.Colours;
    traces.fill(ToQColor(c.Background));
    QPainter p(&traces);
    p.setPen(ToQColor(c.Frame));
    const int w = traces.width(), h = traces.height();
    p.drawRect(0, 0, w - 1, h - 1);
    const float margin = Options.TraceMargin();
    const double column = TScoreLayout::ColumnWidth(w, margin);
    // The three vertical lines at margin, margin + column and margin + 2 * column split the image
    // into the previous, current and next epoch. A margin of 40 and a column of 200 put them at x
    // = 40, 240 and 440.
    for (int i = 0; i < 3; ++i) {
        const int x = static_cast<int>(margin + column * i);
        p.drawLine(x, 0, x, h - 1);
    }
}

void TScorePainter::DrawColumns(QImage& image, const std::vector<TEnvelopeColumn>& columns, const QColor& colour,
                                bool join) const {
    QPainter p(&image);
    p.setPen(colour);
    for (std::size_t j = 0; j < columns.size(); ++j) {
        if (join && j > 0) Line(p, columns[j - 1].X, columns[j - 1].Last, columns[j].X, columns[j].First);
        Line(p, columns[j].X, columns[j].Low, columns[j].X, columns[j].High);
    }
}

void TScorePainter::DrawTraces(QImage& traces) const {
    DrawTraceFrame(traces);
    const auto& list = Session.ChannelList();
    const auto& file = Session.FileConfig;
    const int w = traces.width();
    const float margin = Options.TraceMargin();
    const std::int32_t band = TScoreLayout::BandHeight(traces.height(), Session.ShownChannelCount());
    const std::int64_t current = Session.CurrentSegment();
    const std::int64_t seconds = Session.RecordSeconds();
    // Slots of the previous, current and next epoch; -1 outside the range.
    std::int32_t epochSlots[3];
    for (int k = 0; k < 3; ++k) {
        const std::int64_t e = current - 1 + k;
        // Epochs outside 0 .. EndSegment - 1 get slot -1, which Append turns into zeros. The first
        // epoch's previous column and the last epoch's next column therefore draw zeros.
        epochSlots[k] = e >= 0 && e < Session.EndSegment() ? Session.SlotOf(e) : -1;
    }
    // Every trace is drawn in States[0], the colour the colour page shows as Unscored, whatever
    // the epoch's state.
    const QColor traceColour = ToQColor(Options.Colours.States[0]);

    std::int32_t k = 0;
    for (std::size_t entry = 0; entry < list.size(); ++entry) {
        if (!list[entry].Selected) continue;
        const std::int32_t m = band / 2 + band * k++;
        const auto index = static_cast<std::size_t>(list[entry].Index);
        if (list[entry].Kind == ckAD && index < file.ADChannels.size()) {
            // The number of samples per epoch is the channel's rate times the epoch length in
            // seconds. For example, 250 over 10 s gives 2500, so the concatenated vector holds
            // 7500. A product of zero or less skips the channel.
            const std::int64_t n = static_cast<std::int64_t>(file.ADChannels[index].Rate) * seconds;
            if (n <= 0) continue;
            const double step = TScoreLayout::TraceStep(w, margin, n);
            const float baseline = static_cast<float>(m) - file.ADChannels[index].TraceOffset;
            const float scale = Session.TraceScale(index);
            std::vector<TEnvelopeColumn> columns;
            if (Session.IsFloatChannel(index)) {
                std::vector<float> v;
                v.reserve(static_cast<std::size_t>(3 * n));
                for (const std::int32_t slot : epochSlots)
                    Append(v, slot >= 0 ? Session.SamplesFloat(index, slot) : std::span<const float>(), n);
                columns = TTraceEnvelope::Trace(std::span<const float>(v), margin, step, baseline, scale);
            } else {
                std::vector<std::int16_t> v;
                v.reserve(static_cast<std::size_t>(3 * n));
                for (const std::int32_t slot : epochSlots)
                    Append(v, slot >= 0 ? Session.Samples16(index, slot) : std::span<const std::int16_t>(), n);
                columns = TTraceEnvelope::Trace(std::span<const std::int16_t>(v), margin, step, baseline, scale);
            }
            DrawColumns(traces, columns, traceColour, true);
            // The marks use the trace's own baseline and scale, so they sit against the trace they
            // belong to.
            DrawMarkers(traces, index, baseline, scale, n);
        } else if (list[entry].Kind == ckDO && index < file.DOChannels.size()) {
            const std::int64_t n = static_cast<std::int64_t>(file.DOChannels[index].Rate) * seconds;
            const int y = static_cast<int>(static_cast<float>(m) - file.DOChannels[index].Offset);
            QPainter p(&traces);
            p.setPen(traceColour);
            // The output line is drawn from the margin to w - 2 even when the channel has no
            // samples. Only after the line is drawn does a zero or negative n skip the bars.
            Line(p, static_cast<int>(margin), y, w - 2, y);
            if (n <= 0) continue;
            std::vector<std::uint8_t> v;
            v.reserve(static_cast<std::size_t>(3 * n));
            for (const std::int32_t slot : epochSlots)
                Append(v, slot >= 0 ? Session.OutputStates(index, slot) : std::span<const std::uint8_t>(), n);
            const double step = TScoreLayout::TraceStep(w, margin, n);
            // Each nonzero value becomes a white bar of that height standing on the line, spanning
            // from sample i's x to sample i + 1's x and at least one pixel wide.
            for (std::int64_t i = 0; i < static_cast<std::int64_t>(v.size()); ++i) {
                if (v[i] == 0) continue;
                const int x1 = TScoreLayout::TraceX(margin, step, i);
                const int x2 = TScoreLayout::TraceX(margin, step, i + 1);
                p.fillRect(x1, y - v[i], std::max(x2 - x1, 1), v[i], kOutputBar);
            }
        }
    }
}

void TScorePainter::DrawMarkers(QImage& traces, std::size_t adChannel, float baseline, float scale,
                                std::int64_t samples) const {
    // Without a marker source nothing is drawn. The source is asked only about the current epoch,
    // and positions outside 0 .. samples - 1 are dropped.
    if (!Markers) return;
    const std::vector<TTraceMarker> marks = Markers(Session, adChannel, Session.CurrentSegment());
    if (marks.empty()) return;
    const float margin = Options.TraceMargin();
    const double column = TScoreLayout::ColumnWidth(traces.width(), margin);
    QPainter p(&traces);
    p.setPen(kMarker);
    for (const TTraceMarker& m : marks) {
        if (m.Position < 0 || m.Position >= samples) continue;
        const int x = TScoreLayout::SampleX(m.Position, column, samples, margin);
        const int y = TTraceEnvelope::Y(baseline, scale, static_cast<double>(m.Value)) + kMarkerDrop;
        p.drawLine(x - 2, y - 6, x, y - 16);
        p.drawLine(x, y - 16, x + 2, y - 6);
    }
}

void TScorePainter::DrawEventBox(QImage& traces, std::int64_t startMs, std::int64_t endMs) const {
    const float margin = Options.TraceMargin();
    const double column = TScoreLayout::ColumnWidth(traces.width(), margin);
    const auto seconds = static_cast<std::int32_t>(Session.RecordSeconds());
    // EventBoxX maps milliseconds from the current epoch's start to x. The rectangle is normalized
    // so an end before the start still draws, spans the full height and has its right edge pulled
    // in by one pixel.
    const int x1 = TScoreLayout::EventBoxX(startMs, column, seconds, margin);
    const int x2 = TScoreLayout::EventBoxX(endMs, column, seconds, margin);
    QPainter p(&traces);
    p.setPen(kEventBox);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(x1, 0), QPoint(x2, traces.height() - 1)).normalized().adjusted(0, 0, -1, 0));
}

int TScorePainter::VideoCursorX(int width, std::int64_t offsetMs) const {
    const auto seconds = static_cast<std::int32_t>(Session.RecordSeconds());
    const std::int64_t epochMs = static_cast<std::int64_t>(seconds) * 1000;
    // Offsets from one epoch before to two epochs after the current start are accepted: 30 s
    // epochs give -30000 .. 59999 ms. A non-positive epoch length, any other offset or an x off
    // the image gives -1.
    if (seconds <= 0 || offsetMs < -epochMs || offsetMs >= 2 * epochMs) return -1;
    const float margin = Options.TraceMargin();
    const double column = TScoreLayout::ColumnWidth(width, margin);
    const int x = TScoreLayout::EventBoxX(offsetMs, column, seconds, margin);
    return x >= 0 && x < width ? x : -1;
}

void TScorePainter::ClearSpectrum(QImage& spectrum) const {
    // The spectrum image starts as background with a frame-coloured border, matching the overview
    // and trace frames.
    spectrum.fill(ToQColor(Options.Colours.Background));
    QPainter p(&spectrum);
    p.setPen(ToQColor(Options.Colours.Frame));
    p.drawRect(0, 0, spectrum.width() - 1, spectrum.height() - 1);
}
