#include "recording/SubjectPanel.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "recording/RecordingConfig.h"
#include "recording/TypeNameTable.h"
#include "widgets/FitLabel.h"

namespace korvalin::gui {

namespace {

constexpr int kButtonWidth = 40;
constexpr int kButtonHeight = 20;
constexpr int kLabelHeight = 15;
constexpr int kStatusTop = 8;
constexpr int kSEFTop = 25;
constexpr int kLabelLeft = 100;
constexpr int kStimWidth = 50;
constexpr int kHistorySeconds = 60;
constexpr double kPixelLimit = 100000.0;  // keeps far-off samples inside int range

int Pixel(double v) { return static_cast<int>(std::clamp(v, -kPixelLimit, kPixelLimit)); }

// Draws a polyline whose points come in pixel columns, column by column,
// straight into a 32-bit image: each column gets one vertical run that joins
// every point in it and the line from the column before. With many samples
// per column this touches each pixel once, where a general line painter
// would draw every sample's segment over the others.
class TColumnTrace {
public:
    // Draws only inside the rows top..bottom (the channel's band of the panel).
    TColumnTrace(uchar* bits, qsizetype stride, int width, int height, int top, int bottom)
        : Bits(bits), Stride(stride), Width(width), Height(height), Top(std::max(top, 0)),
          Bottom(std::min(bottom, height - 1)) {}

    void Add(int x, int y) {
        if (!Started) {
            Started = true;
            Column = x;
            Low = High = Last = y;
            return;
        }
        if (x == Column) {
            Low = std::min(Low, y);
            High = std::max(High, y);
            Last = y;
            return;
        }
        Fill(Column, Low, High);
        // The line from the last point to this one, one run per column it
        // crosses, each starting after the pixel where the one before ended.
        const int dx = x - Column;
        const int dir = dx > 0 ? 1 : -1;
        const int first = dir > 0 ? std::max(Column + 1, -1) : std::min(Column - 1, Width);
        const int end = dir > 0 ? std::min(x, Width) : std::max(x, -1);
        auto at = [&](int c) {
            return c == x ? y : Last + static_cast<int>(static_cast<long long>(y - Last) * (c - Column) / dx);
        };
        int previous = at(first - dir);
        for (int c = first; dir > 0 ? c <= end : c >= end; c += dir) {
            const int yc = at(c);
            int lo = yc, hi = yc;
            if (yc > previous) lo = previous + 1;
            if (yc < previous) hi = previous - 1;
            if (c == x) {
                Low = lo;
                High = hi;
            } else {
                Fill(c, lo, hi);
            }
            previous = yc;
        }
        if (end != x) Low = High = y;  // the point lies outside the image
        Column = x;
        Last = y;
    }

    void Finish() {
        if (Started) Fill(Column, Low, High);
        Started = false;
    }

private:
    void Fill(int x, int lo, int hi) {
        if (x < 0 || x >= Width) return;
        lo = std::max(lo, Top);
        hi = std::min(hi, Bottom);
        if (lo > hi) return;
        uchar* p = Bits + static_cast<std::ptrdiff_t>(lo) * Stride + static_cast<std::ptrdiff_t>(x) * 4;
        for (int y = lo; y <= hi; ++y, p += Stride) *reinterpret_cast<QRgb*>(p) = kInk;
    }

    static constexpr QRgb kInk = 0xFF000000;
    uchar* Bits;
    qsizetype Stride;
    int Width, Height;
    int Top, Bottom;
    bool Started = false;
    int Column = 0, Low = 0, High = 0, Last = 0;
};

}  // namespace

// ------------------------------------------------------------------ image

TTraceImage::TTraceImage(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TTraceImage::SetCanvasSize(const QSize& size) {
    if (size.width() <= 0 || size.height() <= 0) {
        Picture = QImage();
        return;
    }
    if (Picture.size() != size) Picture = QImage(size, QImage::Format_RGB32);
    Picture.fill(Qt::white);
}

void TTraceImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (Picture.isNull())
        p.fillRect(rect(), Qt::white);
    else
        p.drawImage(0, 0, Picture);
}

void TTraceImage::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit Clicked();
}

void TTraceImage::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit DoubleClicked();
}

// ------------------------------------------------------------------ panel

TSubjectPanel::TSubjectPanel(int subject, QWidget* parent) : QWidget(parent), Index(subject) {
    setObjectName(QString("SubjectPanel%1").arg(subject + 1));
    TraceImage = new TTraceImage(this);
    Status = new TFitLabel(kLabelHeight, this);
    SEF = new TFitLabel(kLabelHeight, this);
    for (QLabel* l : {Status, SEF}) {
        l->setAutoFillBackground(true);
        QPalette pal = l->palette();
        pal.setColor(QPalette::Window, Qt::white);
        pal.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(pal);
        QFont f = l->font();
        f.setPointSizeF(std::max(f.pointSizeF() - 1.0, 7.0));
        l->setFont(f);
    }
    On = new QPushButton(QString::number(subject + 1) + " On", this);
    Off = new QPushButton(QString::number(subject + 1) + " Off", this);
    Stim = new QCheckBox("Stim", this);
    for (QWidget* w : std::initializer_list<QWidget*>{On, Off, Stim}) {
        QFont f = w->font();
        f.setPointSizeF(std::max(f.pointSizeF() - 1.5, 7.0));
        w->setFont(f);
    }
    On->setGeometry(10, 4, kButtonWidth, kButtonHeight);
    Off->setGeometry(50, 4, kButtonWidth, kButtonHeight);
    Stim->setFixedWidth(kButtonWidth + 8);
    Stim->hide();
    connect(On, &QPushButton::clicked, this, [this] { emit OnClicked(Index); });
    connect(Off, &QPushButton::clicked, this, [this] { emit OffClicked(Index); });
    connect(Stim, &QCheckBox::clicked, this, [this](bool checked) { emit StimClicked(Index, checked); });
    connect(TraceImage, &TTraceImage::Clicked, this, [this] { emit ImageClicked(Index); });
    connect(TraceImage, &TTraceImage::DoubleClicked, this, [this] { emit ImageDoubleClicked(Index); });
}

void TSubjectPanel::Place(const QRect& rect, bool stimulationShown) {
    setGeometry(rect);
    TraceImage->setGeometry(0, 0, rect.width(), rect.height());
    TraceImage->SetCanvasSize(rect.size());
    Stim->setGeometry(rect.width() - kStimWidth, kStatusTop - 2, kButtonWidth + 8, kButtonHeight);
    Stim->setVisible(stimulationShown);
    PlaceLabels();

    TraceImage->update();
}

void TSubjectPanel::PlaceLabels() {
    // The text lines run from their left edge to the "Stim" box, or to the
    // panel's edge while the box is hidden.
    const int right = Stim->isVisibleTo(this) ? kStimWidth + 4 : 4;
    const int w = std::max(width() - kLabelLeft - right, 0);
    const int statusHeight = static_cast<TFitLabel*>(Status)->NeededHeight(w);
    Status->setGeometry(kLabelLeft, kStatusTop, w, statusHeight);
    // The SEF line lies below the buttons and the "Stim" box: where it
    // would wrap beside the buttons, it starts at their left edge.
    const int top = std::max(kSEFTop, kStatusTop + statusHeight + 1);
    const int sefRight = top < Stim->geometry().bottom() + 1 ? right : 4;
    auto* sef = static_cast<TFitLabel*>(SEF);
    int left = kLabelLeft;
    if (sef->Wraps(std::max(width() - left - sefRight, 0))) left = On->x();
    const int sw = std::max(width() - left - sefRight, 0);
    SEF->setGeometry(left, top, sw, sef->NeededHeight(sw));
}

void TSubjectPanel::SetStatusText(const QString& text) {
    if (Status->text() == text) return;
    Status->setText(text);
    Status->setToolTip(text);
    PlaceLabels();
}

void TSubjectPanel::SetSEFText(const QString& text) {
    if (SEF->text() == text) return;
    SEF->setText(text);
    PlaceLabels();
}

void TSubjectPanel::SetSEFShown(bool shown) { SEF->setVisible(shown); }

void TSubjectPanel::SetStimChecked(bool checked) {
    if (Stim->isChecked() != checked) Stim->setChecked(checked);
}

void TSubjectPanel::SetStimEnabled(bool enabled, const QString& reason) {
    if (Stim->isEnabled() != enabled) Stim->setEnabled(enabled);
    const QString tip = enabled ? QString() : reason;
    if (Stim->toolTip() != tip) Stim->setToolTip(tip);
}

void TSubjectPanel::DrawTraces(const TFileConfig& subject, const TTraceOptions& options) {
    QImage& canvas = TraceImage->Canvas();
    if (canvas.isNull()) return;
    const int w = canvas.width();
    const int h = canvas.height();
    canvas.fill(Qt::white);
    uchar* const bits = canvas.bits();
    const qsizetype stride = canvas.bytesPerLine();
    QPainter p(&canvas);
    // A cosmetic one-pixel pen: the raster engine draws it without stroking.
    QPen pen(Qt::black, 0);
    pen.setCosmetic(true);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, w - 1, h - 1);

    const int channels = std::min<int>(subject.Info.ADCount, static_cast<int>(subject.ADChannels.size()));
    if (channels <= 0) return;
    const int rowH = (h - 50) / channels;
    if (rowH <= 0) return;
    // A stretch wider than the panel stops at its border.
    const double span = std::min((w - 130 - 10) * static_cast<double>(options.XZoom), static_cast<double>(w - 2));
    const bool newFile = subject.Info.VersionCode > 2100;
    const double oldScale = options.YZoom != 0 ? rowH / static_cast<double>(options.YZoom) * 0.5 : 0.0;
    const int s = std::clamp(options.ShowSeconds, 1, kHistorySeconds);
    const int ascent = p.fontMetrics().ascent();
    // The traces begin right of the longest channel name (never left of
    // 45, never beyond a third of the span), so that no trace is drawn
    // through a name; a name longer than that room is elided.
    int names = 0;
    for (int k = 0; k < channels; ++k)
        names = std::max(names, p.fontMetrics().horizontalAdvance(
                                    QString::fromUtf8(subject.ADChannels[static_cast<std::size_t>(k)].Name.Str().c_str())));
    const int traceLeft = std::max(kTraceLeft, std::min(10 + names + 8, static_cast<int>(span / 3)));

    for (int k = 0; k < channels; ++k) {
        const TADChannelConfig& ch = subject.ADChannels[static_cast<std::size_t>(k)];
        const double scale = newFile ? (ch.ShowScale != 0 ? rowH / ch.ShowScale : 0.0) : oldScale;
        const int y = rowH / 2 + k * rowH + kTopMargin;
        // Every trace and bar stays inside its channel's row.
        const int bandTop = k * rowH + kTopMargin;
        const int bandBottom = std::min(bandTop + rowH - 1, h - 2);
        p.drawText(10, y - 6 + ascent,
                   p.fontMetrics().elidedText(QString::fromUtf8(ch.Name.Str().c_str()), Qt::ElideRight,
                                              std::max(traceLeft - 14, 0)));
        if (ch.Rate <= 0) continue;

        // The last s seconds of the 60-second history.
        const std::size_t history = static_cast<std::size_t>(ch.Rate) * kHistorySeconds;
        const int m = ch.Rate * s;
        const std::size_t from = static_cast<std::size_t>(kHistorySeconds - s) * static_cast<std::size_t>(ch.Rate);
        const bool int16 = ch.DataType == kDataInt16;
        const bool float32 = ch.DataType == kDataFloat32;
        const bool ready = (int16 && ch.History16.size() >= history) || (float32 && ch.History.size() >= history);
        if (ready && m > 0) {
            // Point j: (45 + j x (span - 45) / m, y - sample x scale), joined in
            // order (from the names' right where they need more than 45).
            TColumnTrace trace(bits, stride, w, h, bandTop, bandBottom);
            const double step = (span - traceLeft) / m;
            for (int j = 0; j < m; ++j) {
                const double sample = int16 ? ch.History16[from + static_cast<std::size_t>(j)]
                                            : ch.History[from + static_cast<std::size_t>(j)];
                trace.Add(Pixel(traceLeft + j * step), Pixel(y - sample * scale));
            }
            trace.Finish();
        }

        // Spectrum bars up to 20 Hz.
        if (options.ShowFFT && ch.OnlineAnalysis && options.Recording && ch.FFTSize > 0 && !ch.Spectrum.empty()) {
            const double binWidth = static_cast<double>(ch.Rate) / ch.FFTSize;
            const double xEnd = span + 10;
            const std::size_t bins = ch.Spectrum.size();
            for (std::size_t b = 0; b < bins && b < 20 / binWidth + 1; ++b) {
                const int x1 = Pixel(xEnd + 3.0 * b);
                const int top = std::clamp(Pixel(y - ch.Spectrum[b] * scale * 0.01), bandTop, bandBottom);
                if (x1 + 1 >= w - 1) break;
                p.fillRect(QRect(QPoint(x1, std::min(y, top)), QPoint(x1 + 1, std::max(y, top))), Qt::black);
            }
        }
    }
}

}  // namespace korvalin::gui
