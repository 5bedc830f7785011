/*
 * Reads and writes a series' point-marker settings. The exact values (style number, half sizes,
 * colours) are stored as dynamic properties on the series itself, because the scatter style built
 * from them may be a custom path that no longer shows the style or sizes. `Of` prefers those
 * properties and falls back to what the scatter style shows, `Make` builds the scatter style, and
 * `Apply` stores the clamped settings and sets the style together, so `Of` later returns what
 * `Make` used.
 */
#include "widgets/ChartPointer.h"

#include <QPainterPath>
#include <QVariant>
#include <algorithm>
#include <qcustomplot.h>

namespace {

constexpr const char* kVisible = "korvalinPointerVisible";
constexpr const char* kStyle = "korvalinPointerStyle";
constexpr const char* kHoriz = "korvalinPointerHoriz";
constexpr const char* kVert = "korvalinPointerVert";
constexpr const char* kPen = "korvalinPointerPen";
constexpr const char* kBrush = "korvalinPointerBrush";

// Maps chart shapes to style numbers; circle and disc both read as 1, and any other shape reads as
// 0, which draws as a rectangle.
int StyleOfShape(QCPScatterStyle::ScatterShape shape) {
    switch (shape) {
        case QCPScatterStyle::ssCircle:
        case QCPScatterStyle::ssDisc: return 1;
        case QCPScatterStyle::ssTriangle: return 2;
        case QCPScatterStyle::ssTriangleInverted: return 3;
        case QCPScatterStyle::ssPlus: return 4;
        case QCPScatterStyle::ssCross: return 5;
        case QCPScatterStyle::ssStar: return 6;
        case QCPScatterStyle::ssDiamond: return 7;
        case QCPScatterStyle::ssDot: return 8;
        default: return 0;
    }
}

// The outline of a style, centred on the point, w and h being half the
// symbol's width and height. The scatter style draws a custom path at scale
// size / 6, so the path is used with size 6.
QPainterPath ShapePath(int style, double w, double h) {
    QPainterPath path;
    const auto line = [&path](double x1, double y1, double x2, double y2) {
        path.moveTo(x1, y1);
        path.lineTo(x2, y2);
    };
    switch (style) {
        case 1: path.addEllipse(QPointF(0, 0), w, h); break;
        case 2: path.addPolygon(QPolygonF({{0, -h}, {w, h}, {-w, h}, {0, -h}})); break;
        case 3: path.addPolygon(QPolygonF({{0, h}, {w, -h}, {-w, -h}, {0, h}})); break;
        case 4:
            line(-w, 0, w, 0);
            line(0, -h, 0, h);
            break;
        case 5:
            line(-w, -h, w, h);
            line(-w, h, w, -h);
            break;
        case 6:
            line(-w, 0, w, 0);
            line(0, -h, 0, h);
            line(-w, -h, w, h);
            line(-w, h, w, -h);
            break;
        case 7: path.addPolygon(QPolygonF({{0, -h}, {w, 0}, {0, h}, {-w, 0}, {0, -h}})); break;
        default: path.addRect(QRectF(-w, -h, 2 * w, 2 * h)); break;
    }
    return path;
}

}  // namespace

TChartPointerSettings TChartPointer::Of(const QCPGraph* series) {
    TChartPointerSettings settings;
    if (series == nullptr) return settings;
    const QCPScatterStyle scatter = series->scatterStyle();
    // The fallback half size, at least 1: a scatter size of 7 gives 3.5, which `int(half)` below
    // stores as 3.
    const double half = std::max(1.0, scatter.size() / 2);
    settings.Visible = series->property(kVisible).isValid() ? series->property(kVisible).toBool() : !scatter.isNone();
    settings.Style = series->property(kStyle).isValid() ? series->property(kStyle).toInt() : StyleOfShape(scatter.shape());
    settings.HorizSize = series->property(kHoriz).isValid() ? series->property(kHoriz).toInt() : int(half);
    settings.VertSize = series->property(kVert).isValid() ? series->property(kVert).toInt() : int(half);
    // Without a marker pen the series' line colour is used, and without a brush the fill follows
    // the pen colour; stored colours override both.
    settings.PenColor = scatter.pen().style() == Qt::NoPen ? series->pen().color() : scatter.pen().color();
    settings.BrushColor = scatter.brush().style() == Qt::NoBrush ? settings.PenColor : scatter.brush().color();
    if (series->property(kPen).isValid()) settings.PenColor = series->property(kPen).value<QColor>();
    if (series->property(kBrush).isValid()) settings.BrushColor = series->property(kBrush).value<QColor>();
    return settings;
}

QCPScatterStyle TChartPointer::Make(const TChartPointerSettings& settings) {
    // A hidden pointer becomes no marker at all; its other settings stay only in the properties.
    if (!settings.Visible) return QCPScatterStyle(QCPScatterStyle::ssNone);
    const int style = std::clamp(settings.Style, 0, StyleCount - 1);
    const QPen pen(settings.PenColor);
    const QBrush brush(settings.BrushColor);
    // Style 8 is the chart's own one-pixel dot, so its sizes are ignored.
    if (style == 8) return QCPScatterStyle(QCPScatterStyle::ssDot, pen, brush, 1);
    const double w = std::max(1, settings.HorizSize);
    const double h = std::max(1, settings.VertSize);
    // Drawn at size 6 so the path, built from the half sizes, is used at its own scale.
    return QCPScatterStyle(ShapePath(style, w, h), pen, brush, 6);
}

void TChartPointer::Apply(QCPGraph* series, const TChartPointerSettings& settings) {
    if (series == nullptr) return;
    series->setProperty(kVisible, settings.Visible);
    // Stored already clamped, so reading the properties back gives the values `Make` used.
    series->setProperty(kStyle, std::clamp(settings.Style, 0, StyleCount - 1));
    series->setProperty(kHoriz, std::max(1, settings.HorizSize));
    series->setProperty(kVert, std::max(1, settings.VertSize));
    series->setProperty(kPen, settings.PenColor);
    series->setProperty(kBrush, settings.BrushColor);
    series->setScatterStyle(Make(settings));
}
