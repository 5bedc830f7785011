// Pictures of a chart: saved as PNG, BMP or SVG (SVG stands where vector
// metafiles were written), put on the clipboard (as an image and as SVG) and
// printed in a chosen orientation.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPageLayout>
#include <QString>
#include <functional>
#include <optional>

#include "common/OutputGuard.h"
#include "common/Result.h"

class QCustomPlot;
class QPrinter;
class QWidget;

class TChartPictures {
public:
    enum class TFormat { Png, Bmp, Svg };

    // The format a file name asks for by its extension, if any.
    static std::optional<TFormat> FormatOf(const QString& path);
    static QString Suffix(TFormat format);

    // The chart at its current size.
    static QImage Image(QCustomPlot* chart);
    static QByteArray Svg(QCustomPlot* chart);

    // Writes the picture in the given format; the file is replaced only when
    // the whole picture was written, and never when it is one of `inputs`
    // (the files the chart shows). The failure names the file and the
    // reason ("Cannot save picture file ...").
    static korvalin::TResult Save(QCustomPlot* chart, const QString& path, TFormat format,
                                  const korvalin::TOutputGuard& inputs = {});
    // As Save, the format taken from the file's extension, else `fallback`.
    static korvalin::TResult SaveAs(QCustomPlot* chart, const QString& path, TFormat fallback,
                                    const korvalin::TOutputGuard& inputs = {});

    // Image and SVG on the clipboard.
    static void CopyToClipboard(QCustomPlot* chart);

    // Prints the chart on one page in the given orientation, scaled to fit,
    // and gives the printer its previous orientation back.
    static bool Print(QCustomPlot* chart, QPrinter& printer, QPageLayout::Orientation orientation);

    // The print dialog on the printer; false when cancelled.
    static bool AskPrinter(QPrinter& printer, QWidget* parent);
    // Chooses the printer before printing (tests answer without a dialog).
    using TAskPrinter = std::function<bool(QPrinter&)>;
};
