// Chart settings that the plot configuration dialog reads and writes and
// that QCustomPlot does not keep by itself: the title element, margins in per
// cent of the chart size, the chart colour, "automatic" axes, the desired
// label increment and frame adjustment flags. Every chart window uses these
// helpers so that the dialog finds the same settings in every chart.
#pragma once

#include <QColor>
#include <QMargins>

class QCustomPlot;
class QCPAxis;
class QCPTextElement;

class TChartStyle {
public:
    // The title element in the chart's top row; created (hidden, empty) when
    // the chart has none and `create` is set, else nullptr.
    static QCPTextElement* Title(QCustomPlot* chart, bool create = true);
    static void SetTitleVisible(QCustomPlot* chart, bool visible);
    static bool TitleVisible(QCustomPlot* chart);

    // The colour around the axes (the side colour) and inside them (back wall).
    static QColor Color(const QCustomPlot* chart);
    static void SetColor(QCustomPlot* chart, const QColor& color);
    static QColor BackColor(const QCustomPlot* chart);
    static void SetBackColor(QCustomPlot* chart, const QColor& color);

    // Margins in per cent: left and right of the chart width, top and bottom
    // of its height. Kept on every later resize of the chart.
    static QMargins MarginsPercent(const QCustomPlot* chart);
    static void SetMarginsPercent(QCustomPlot* chart, const QMargins& percent);
    // Margins in pixels for a chart of the given size (nothing below zero).
    static QMargins MarginPixels(const QMargins& percent, int width, int height);

    static bool TitleAdjustFrame(const QCustomPlot* chart);
    static void SetTitleAdjustFrame(QCustomPlot* chart, bool adjust);
    static bool LegendAdjustFrame(const QCustomPlot* chart);
    static void SetLegendAdjustFrame(QCustomPlot* chart, bool adjust);

    // An automatic axis takes its range from the series drawn on it.
    static bool AxisAutomatic(const QCPAxis* axis);
    static void SetAxisAutomatic(QCPAxis* axis, bool automatic);
    // Rescales every automatic axis of the chart to its visible series.
    static void RescaleAutomaticAxes(QCustomPlot* chart);

    // Desired increment between labels (0: chosen by the chart).
    static double AxisIncrement(QCPAxis* axis);
    static void SetAxisIncrement(QCPAxis* axis, double increment);
    static void SetAxisMinorTickCount(QCPAxis* axis, int count);
    // Length of the ticks outside the axis, in pixels.
    static int AxisTickLength(const QCPAxis* axis);
    static void SetAxisTickLength(QCPAxis* axis, int length);
};
