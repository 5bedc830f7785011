/*
 * Turns a `QCustomPlot` into pictures. `Image` renders a bitmap and `Svg` writes vector output
 * into memory; both use the chart's size, or 640 by 480 if the chart has no size yet. `Save` draws
 * the picture in full before it touches any file, then writes through a temporary file that is
 * committed at the end. `CopyToClipboard` reuses both renderers, and `Print` scales the vector
 * drawing onto one page.
 */
#include "widgets/ChartPictures.h"

#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QSvgGenerator>
#include <algorithm>
#include <qcustomplot.h>

#include "common/TemporaryFile.h"
#include "widgets/DialogOwner.h"

namespace {

QSize ChartSize(const QCustomPlot* chart) {
    // A chart that was never laid out still gets a usable picture.
    const int w = chart->width() > 0 ? chart->width() : 640;
    const int h = chart->height() > 0 ? chart->height() : 480;
    return {w, h};
}

}  // namespace

std::optional<TChartPictures::TFormat> TChartPictures::FormatOf(const QString& path) {
    // Case-insensitive, so "Chart.PNG" counts as PNG; an unknown or missing suffix gives no
    // format.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == "png") return TFormat::Png;
    if (suffix == "bmp") return TFormat::Bmp;
    if (suffix == "svg") return TFormat::Svg;
    return std::nullopt;
}

QString TChartPictures::Suffix(TFormat format) {
    switch (format) {
        case TFormat::Png: return QStringLiteral("png");
        case TFormat::Bmp: return QStringLiteral("bmp");
        case TFormat::Svg: return QStringLiteral("svg");
    }
    // Reached only for a value outside the three formats.
    return {};
}

QImage TChartPictures::Image(QCustomPlot* chart) {
    if (chart == nullptr) return {};
    const QSize size = ChartSize(chart);
    return chart->toPixmap(size.width(), size.height()).toImage();
}

QByteArray TChartPictures::Svg(QCustomPlot* chart) {
    if (chart == nullptr) return {};
    const QSize size = ChartSize(chart);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    // A view box equal to the size keeps one SVG unit per chart pixel.
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle(chart->window() != nullptr ? chart->window()->windowTitle() : QString());
    QCPPainter painter;
    if (!painter.begin(&generator)) return {};
    // These painter modes make the chart draw plain vector shapes instead of cached pixmaps, which
    // suits file output.
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    chart->toPainter(&painter, size.width(), size.height());
    painter.end();
    buffer.close();
    return bytes;
}

korvalin::TResult TChartPictures::Save(QCustomPlot* chart, const QString& path, TFormat format,
                                       const korvalin::TOutputGuard& inputs) {
    static constexpr const char* kWords = "Cannot save picture file";
    const std::string target = path.toStdString();
    // Checks run in order: missing chart or name, then the input guard, then drawing, then
    // writing. A failure at any step returns before a file is created.
    if (chart == nullptr || path.isEmpty())
        return korvalin::TResult::Failure(korvalin::FileMessage(kWords, target, "no chart or no file name"));
    // Refused before the picture is drawn.
    if (korvalin::TResult r = inputs.Check(target, kWords); !r) return r;
    QByteArray bytes;
    if (format == TFormat::Svg) {
        bytes = Svg(chart);
    } else {
        const QImage image = Image(chart);
        QBuffer buffer(&bytes);
        if (image.isNull() || !buffer.open(QIODevice::WriteOnly) ||
            !image.save(&buffer, format == TFormat::Png ? "PNG" : "BMP"))
            bytes.clear();
    }
    // Empty bytes cover every drawing failure, for SVG as well as for a bitmap that could not be
    // encoded.
    if (bytes.isEmpty())
        return korvalin::TResult::Failure(korvalin::FileMessage(kWords, target, "the picture could not be drawn"));
    // Written under a short name of its own beside the final one and
    // renamed over it when complete.
    korvalin::TTemporaryFile file;
    if (korvalin::TResult r = file.Create(target, kWords, inputs); !r) return r;
    if (!file.Stream().Write(bytes.constData(), static_cast<std::size_t>(bytes.size())))
        return korvalin::TResult::Failure(korvalin::FileMessage(kWords, target, file.Stream().Error()));
    return file.Commit(kWords);
}

korvalin::TResult TChartPictures::SaveAs(QCustomPlot* chart, const QString& path, TFormat fallback,
                                         const korvalin::TOutputGuard& inputs) {
    // A name like "chart.jpg" has no known format, so it is saved in `fallback` under that name.
    return Save(chart, path, FormatOf(path).value_or(fallback), inputs);
}

void TChartPictures::CopyToClipboard(QCustomPlot* chart) {
    if (chart == nullptr) return;
    auto* data = new QMimeData;
    data->setImageData(Image(chart));
    // The clipboard takes ownership of the MIME data; it carries both a bitmap and the SVG bytes.
    data->setData(QStringLiteral("image/svg+xml"), Svg(chart));
    QGuiApplication::clipboard()->setMimeData(data);
}

bool TChartPictures::Print(QCustomPlot* chart, QPrinter& printer, QPageLayout::Orientation orientation) {
    if (chart == nullptr) return false;
    const QPageLayout::Orientation previous = printer.pageLayout().orientation();
    printer.setPageOrientation(orientation);
    bool printed = false;
    {
        QCPPainter painter;
        if (painter.begin(&printer)) {
            painter.setMode(QCPPainter::pmVectorized);
            painter.setMode(QCPPainter::pmNoCaching);
            const QSize size = ChartSize(chart);
            const QRect page = painter.viewport();
            // The largest scale at which the whole chart fits. For an 800 by 600 chart on a 4000
            // by 5000 page, the scale is min(5, 8.33) = 5, giving 4000 by 3000, centred
            // horizontally and placed at the top.
            const double scale =
                std::min(double(page.width()) / size.width(), double(page.height()) / size.height());
            painter.translate(page.x() + (page.width() - size.width() * scale) / 2, page.y());
            painter.scale(scale, scale);
            chart->toPainter(&painter, size.width(), size.height());
            // Success means the painter finished the page.
            printed = painter.end();
        }
    }
    // Done after the painter's scope has closed, so the page was printed in the requested
    // orientation.
    printer.setPageOrientation(previous);
    return printed;
}

bool TChartPictures::AskPrinter(QPrinter& printer, QWidget* parent) {
    // The dialog is parented to the window that holds `parent`.
    QPrintDialog dialog(&printer, TDialogOwner::WindowOf(parent));
    TDialogOwner::Adopt(dialog, parent);
    return dialog.exec() == QDialog::Accepted;
}
