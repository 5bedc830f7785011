// The Score window's spectra: the recording's spectral file opened and read
// page by page, "Auto FFT" run on the session, the spectra of the previous,
// current and next epoch drawn with their SEF labels, the per-channel FFT
// display buttons, and the window kept from input while a long analysis
// works on it.
#include "scoring/ScoringUnit.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QPainter>
#include <QSignalBlocker>
#include <QSpinBox>

#include "scoring/AnalysisTexts.h"
#include "scoring/ScoreChannelPage.h"
#include "scoring/ScoreImage.h"
#include "scoring/SpectraDrawing.h"

using namespace korvalin;

void TScoringForm::OpenSpectraFile() {
    Spectral.Close();
    const TResult r =
        Spectral.Open(Scoring->Companions().Find(kSpectraExtension), Scoring->FileConfig, Scoring->RecordSeconds());
    SpectraLine = QString::fromStdString(r ? std::string(kFFTFileOpenedText) : r.Message);
    if (r && Scoring->ScoringActive()) Spectral.ReadPage(Scoring->CurrentSegment(), Scoring->PageSegments());
    ShowFFTBins();
    DrawSpectra();
}

TSpectraOutcome TScoringForm::ComputeSpectra(const TSpectraSettings& settings, const TProgressCallback& progress) {
    TSpectraOutcome out = Spectra.Run(*Scoring, settings, Spectral, Prompt, progress);
    SpectraLine = QString::fromStdString(out.MessageLine);
    ShowFFTBins();
    DrawSpectra();
    return out;
}

void TScoringForm::ReadSpectraPage() {
    if (Spectral.IsOpen() && Scoring->ScoringActive())
        Spectral.ReadPage(Scoring->CurrentSegment(), Scoring->PageSegments());
    DrawSpectra();
}

void TScoringForm::DrawSpectra() {
    QImage& image = Spectrum->Canvas();
    std::array<std::string, 4> labels{};
    if (!image.isNull()) {
        Painter.ClearSpectrum(image);
        if (Scoring->ScoringActive() && Spectral.IsOpen()) {
            const std::int64_t epoch = Scoring->CurrentSegment();
            const auto lines =
                TSpectraDrawing::Lines(Spectral, epoch, image.width(), image.height(), Options.TraceMargin());
            QPainter p(&image);
            p.setPen(ToQColor(Options.Colours.SpectrumPen));
            for (const TSpectrumLine& l : lines) p.drawLine(l.X, l.Base, l.X, l.Top);
            labels = TSpectraDrawing::EdgeLabels(Spectra.Last(), Spectral, epoch);
        }
    }
    for (std::size_t i = 0; i < SEFLabels.size(); ++i) {
        SEFLabels[i]->setText(QString::fromStdString(labels[i]));
        SEFLabels[i]->adjustSize();
    }
    Spectrum->update();
}

int TScoringForm::ADChannelOf(int entry) const {
    const auto& list = Scoring->ChannelList();
    if (entry < 0 || entry >= static_cast<int>(list.size())) return -1;
    const TChanConfig& c = list[static_cast<std::size_t>(entry)];
    return c.Kind == ckAD ? c.Index : -1;
}

void TScoringForm::ShowFFTBins() {
    QSpinBox* bins = Channels->FFTBinsUpDown;
    const QSignalBlocker blocker(bins);
    const std::int32_t k = Spectral.IsOpen() ? Spectral.ChannelIndexOf(ADChannelOf(Selected)) : -1;
    if (k < 0) {
        bins->setValue(0);
        bins->setEnabled(false);
        return;
    }
    const TSpectralChannel& c = Spectral.Channels()[static_cast<std::size_t>(k)];
    bins->setRange(0, c.Bins);
    bins->setValue(c.ShownBins);
    bins->setEnabled(true);
}

void TScoringForm::FFTZoomClick(bool in) {
    for (TSpectralChannel& c : Spectral.Channels()) c.Scale *= in ? 1.1f : 0.9f;
    DrawSpectra();
}

void TScoringForm::ShowFFTClick(bool show) {
    const std::int32_t k = Spectral.ChannelIndexOf(ADChannelOf(Selected));
    if (k < 0) return;
    Spectral.Channels()[static_cast<std::size_t>(k)].Shown = show;
    DrawSpectra();
}

void TScoringForm::FFTBinsChange(int bins) {
    const std::int32_t k = Spectral.ChannelIndexOf(ADChannelOf(Selected));
    if (k < 0) return;
    Spectral.Channels()[static_cast<std::size_t>(k)].ShownBins = bins;
    DrawSpectra();
}

void TScoringForm::SetBusy(bool busy) {
    Busy = busy;
    // A disabled window hands the focus on to the next control of the main
    // window, which would make another Score window the one in front (and
    // the keys' target) during the run and its questions: the focus stays
    // on this window's own frame meanwhile and comes back afterwards.
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    QWidget* focus = window()->focusWidget();
    const bool focused = focus != nullptr && (focus == this || isAncestorOf(focus));
    if (busy && sub != nullptr && focused) sub->setFocus(Qt::OtherFocusReason);
    // No keys, moves or clicks reach the session while a run works on it.
    setEnabled(!busy);
    if (!busy && (focused || (sub != nullptr && focus == sub))) Refocus();
}
