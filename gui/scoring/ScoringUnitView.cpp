// What the Score window shows: the panels laid out for its size, the page
// overview, traces and event boxes drawn by the painter and redrawn as the
// session tells what changed, the video cursor, the colours, the epoch
// numbers and track bars, the time texts and the channel list with its
// display buttons.
#include "scoring/ScoringUnit.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>

#include "scoring/ScoreChannelPage.h"
#include "scoring/ScoreColourPage.h"
#include "scoring/ScoreImage.h"
#include "scoring/ScoreSummaryPage.h"
#include "scoring/ScoringTexts.h"
#include "widgets/ChartColorBox.h"

using namespace korvalin;

namespace {

// Builds a style sheet that sets a label's background and text colours from the scheme, with each
// colour written by QColor::name() in its hex form; it is used for the epoch and SEF labels.
QString LabelStyle(const TColour& background, const TColour& text) {
    return QString("background-color: %1; color: %2;").arg(ToQColor(background).name(), ToQColor(text).name());
}

}  // namespace

// ---------------------------------------------------------------- observers

void TScoringForm::ShowCaption() {
    // The form's title is set first, then copied to the MDI frame when the form sits in one,
    // because the frame draws its own title bar.
    setWindowTitle(QString::fromStdString(Scoring->Caption()));
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->setWindowTitle(windowTitle());
}

// A failed save is said in the caption until a save succeeds.
void TScoringForm::ScoreSaved(TScoringSession&) { ShowCaption(); }

// Both save outcomes only refresh the caption; the session's Caption() alone decides what it says.
void TScoringForm::ScoreNotSaved(TScoringSession&) { ShowCaption(); }

// The order matters: OpenSpectraFile reads the spectra and sets the FFT Bins box, LayoutPanels
// sizes the canvases and resets DrawnPage, and RedrawPage then draws on those fresh canvases.
void TScoringForm::RecordingOpened(TScoringSession&) {
    ShowCaption();
    ShowConfigButton();
    // Edge frequencies belong to the recording they were computed on.
    Spectra.Reset();
    OpenSpectraFile();
    RebuildChannelList();
    ShowTrackBars();
    ShowEpochLabels();
    LayoutPanels();
    RedrawPage();
}

// Selected goes back to the first entry so the list row and FFT Bins box match. The spectra page
// is read before RedrawPage, which draws the spectra from it.
void TScoringForm::ScoringStarted(TScoringSession&) {
    Selected = 0;
    if (Spectral.IsOpen()) Spectral.ReadPage(Scoring->CurrentSegment(), Scoring->PageSegments());
    RebuildChannelList();
    ShowFFTBins();
    ShowTrackBars();
    LayoutPanels();
    RedrawPage();
    ShowEpochLabels();
    ShowTimeText();
}

// The spectra of the newly loaded page are read before the redraw, so the spectra always match the
// traces drawn beside them.
void TScoringForm::PageLoaded(TScoringSession&) {
    if (Spectral.IsOpen()) Spectral.ReadPage(Scoring->CurrentSegment(), Scoring->PageSegments());
    RedrawPage();
}

// Example: with 30 segments a page and DrawnPage 2, epochs 60 to 89 give true and epoch 90 gives
// false. A zero segment count, a negative epoch or DrawnPage -1 always gives false, and the first
// check keeps the division from dividing by zero.
bool TScoringForm::OnCurrentPage(std::int64_t epoch) const {
    const std::int32_t segments = Scoring->PageSegments();
    return segments > 0 && epoch >= 0 && epoch / segments == DrawnPage;
}

// The range is half-open [first, end) and a negative first starts at 0. Only cells on the drawn
// page are repainted, and the overview is updated at most once; an empty range draws nothing.
void TScoringForm::EpochsChanged(TScoringSession&, std::int64_t first, std::int64_t end) {
    bool drawn = false;
    for (std::int64_t e = std::max<std::int64_t>(first, 0); e < end; ++e) {
        if (!OnCurrentPage(e)) continue;
        Painter.RedrawCell(Overview->Canvas(), e);
        drawn = true;
    }
    if (drawn) Overview->update();
}

// When the drawn page is still shown, only the old and new overview cells are repainted and the
// traces and spectra are redrawn. Otherwise the whole page is redrawn, unless PageLoaded will do
// it once the load ends. Labels, track bars and time are updated in every case.
void TScoringForm::CurrentSegmentChanged(TScoringSession& session, std::int64_t previous) {
    // A move to another page inside the range loads it next (and redraws
    // then); a move past the end shows what the buffers hold.
    const bool loadFollows =
        session.CurrentPage() != session.Pages().LoadedPage() && session.CurrentSegment() < session.EndSegment();
    if (session.ShownPage() != DrawnPage) {
        if (!loadFollows) RedrawPage();
    } else {
        if (OnCurrentPage(previous)) Painter.RedrawCell(Overview->Canvas(), previous);
        if (OnCurrentPage(session.CurrentSegment())) Painter.RedrawCell(Overview->Canvas(), session.CurrentSegment());
        Overview->update();
        DrawTraces();
        DrawSpectra();
    }
    ShowEpochLabels();
    ShowTrackBars();
    ShowTimeText();
}

// The grid is refilled in the percent or plain form that the summary page currently selects.
void TScoringForm::SummaryChanged(TScoringSession& session) { Summary->Fill(session.Summary.Grid(Summary->Percent())); }

// --------------------------------------------------------------------- view

void TScoringForm::resizeEvent(QResizeEvent* event) {
    // The base handler runs first, then the panels are laid out for the new size; the redraw is
    // needed because LayoutPanels marks no page as drawn.
    QWidget::resizeEvent(event);
    LayoutPanels();
    RedrawPage();
}

void TScoringForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The focus goes to the form so the scoring keys work as soon as the window appears.
    Refocus();
}

// The overview takes the height left after the score panel and the trace area, and never less than
// 40 pixels, so on a short window the lower panels reach past the bottom edge. The traces keep at
// least 200 pixels of width, and the info panel takes what remains, down to zero.
void TScoringForm::LayoutPanels() {
    const int w = width(), h = height();
    const int traceWidth = std::max(w - kInfoPanelWidth, 200);
    const TPanelHeights panels = TScoreLayout::Panels(h, kScorePanelHeight, Options.SpectraShown);
    const int traceArea = panels.TraceImage + panels.SpectrumImage;
    const int overview = std::max(h - kScorePanelHeight - traceArea, 40);
    const float margin = Options.TraceMargin();

    Overview->Place(QRect(0, 0, w, overview));
    ScorePanel->setGeometry(0, overview, traceWidth, kScorePanelHeight);
    Info->setGeometry(traceWidth, overview, std::max(w - traceWidth, 0), std::max(h - overview, 0));
    TracePanel->setGeometry(0, overview + kScorePanelHeight, traceWidth, traceArea);
    Traces->Place(QRect(0, 0, traceWidth, panels.TraceImage));
    Spectrum->Place(QRect(0, panels.TraceImage, traceWidth, panels.SpectrumImage));
    for (int i = 0; i < 4; ++i) {
        SEFLabels[i]->move(TScoreLayout::SEFLabelLeft(margin, traceWidth),
                           TScoreLayout::SEFLabelTop(panels.TraceImage, i));
        SEFLabels[i]->raise();
    }
    // The strip spans the score panel less its margins, as the traces do.
    const int stripLeft = LabelStrip->geometry().left();
    // The three epoch labels go at positions 1, 3 and 5 of the trace width, and the strip's left
    // edge is subtracted from each position.
    for (int k = 0; k < 3; ++k)
        EpochLabels[k]->move(TScoreLayout::EpochLabelLeft(margin, traceWidth, 2 * k + 1) - stripLeft, 1);
    PlaceChannelButtons();

    Painter.LayoutOverview(Overview->Canvas());
    Painter.DrawTraceFrame(Traces->Canvas());
    DrawSpectra();
    // Setting -1 means no page counts as drawn on the new canvases: OnCurrentPage then fails for
    // every epoch and CurrentSegmentChanged takes the full-redraw path until RedrawPage runs.
    DrawnPage = -1;
    RefreshImages();
}

// The counter k advances only for shown entries, so hidden ones leave no gap. Example: if entries
// 0 and 2 are selected and 1 is not, button 0 takes band slot 0, button 2 takes slot 1, and button
// 1 is hidden.
void TScoringForm::PlaceChannelButtons() {
    const auto& list = Scoring->ChannelList();
    const std::int32_t band = TScoreLayout::BandHeight(Traces->height(), Scoring->ShownChannelCount());
    const float margin = Options.TraceMargin();
    std::int32_t k = 0;
    for (int i = 0; i < kChannelButtons; ++i) {
        QPushButton* b = ChannelButtons[i];
        if (i >= static_cast<int>(list.size()) || !list[i].Selected) {
            b->hide();
            continue;
        }
        const int top = TScoreLayout::ChannelButtonTop(band, k++, Scoring->EntryOffset(static_cast<std::size_t>(i)));
        const int width = TScoreLayout::ChannelButtonWidth(margin);
        b->setGeometry(8, top, width, 24);
        // A caption longer than the margin ends in "..."; the whole one is its tip.
        b->setText(b->fontMetrics().elidedText(b->toolTip(), Qt::ElideRight, std::max(width - 8, 0)));
        b->show();
        b->raise();
    }
}

// With no scoring active, the images are only repainted as they stand and DrawnPage keeps its
// value. Otherwise the page is drawn and its number recorded for OnCurrentPage.
void TScoringForm::RedrawPage() {
    if (!Scoring->ScoringActive()) {
        RefreshImages();
        return;
    }
    Painter.LayoutOverview(Overview->Canvas());
    Painter.DrawPage(Overview->Canvas());
    DrawnPage = Scoring->ShownPage();
    DrawTraces();
    DrawSpectra();
    RefreshImages();
}

void TScoringForm::DrawTraces() {
    if (!Scoring->ScoringActive()) return;
    Painter.DrawTraces(Traces->Canvas());
    Traces->update();
}

// The new marker source replaces the painter's one and the traces are redrawn at once so it takes
// effect.
void TScoringForm::SetTraceMarkerSource(TTraceMarkerSource source) {
    Painter.SetMarkerSource(std::move(source));
    DrawTraces();
}

// The box is drawn straight onto the trace canvas, so it stays there until the traces are drawn
// again.
void TScoringForm::DrawEventBox(std::int64_t startMs, std::int64_t endMs) {
    Painter.DrawEventBox(Traces->Canvas(), startMs, endMs);
    Traces->update();
}

void TScoringForm::DrawVideoCursor(std::int64_t offsetMs) {
    // -1 means no cursor line, and that is what is set while scoring is not active.
    Traces->SetCursorLine(Scoring->ScoringActive() ? Painter.VideoCursorX(Traces->Canvas().width(), offsetMs) : -1);
}

void TScoringForm::EraseVideoCursor() { Traces->SetCursorLine(-1); }

// Returns -1 while no cursor line is shown.
int TScoringForm::VideoCursorX() const { return Traces->CursorLine(); }

void TScoringForm::RefreshImages() {
    Overview->update();
    Traces->update();
    Spectrum->update();
}

// Key labels 0 to 2 take state colours 1 to 3, so state colour 0 is not used here. The trace
// panel's background is set through its palette, not a style sheet.
void TScoringForm::PaintLabels() {
    const TColourScheme& c = Options.Colours;
    Keys->setStyleSheet(QString("QFrame#KeyPanel { background-color: %1; }").arg(ToQColor(c.KeyPanel).name()));
    for (int i = 0; i < 3; ++i)
        KeyLabels[i]->setStyleSheet(QString("color: %1;").arg(ToQColor(c.States[i + 1]).name()));
    KeyHelp->setStyleSheet(QString("color: %1;").arg(ToQColor(c.KeyPanelFont).name()));
    KeyMoves->setStyleSheet(QString("color: %1;").arg(ToQColor(c.KeyPanelFont).name()));
    for (QLabel* l : EpochLabels) l->setStyleSheet(LabelStyle(c.Background, c.TextLabels));
    for (QLabel* l : SEFLabels) l->setStyleSheet(LabelStyle(c.Background, c.TextLabels));
    QPalette p = TracePanel->palette();
    p.setColor(QPalette::Window, ToQColor(c.Background));
    TracePanel->setPalette(p);
}

// Because the painter draws with Options.Colours, the frames are laid out again and the page
// redrawn in the new scheme.
void TScoringForm::SetColourScheme(int scheme) {
    Options.Colours = ColourScheme(scheme);
    Colours->ShowScheme(Options.Colours);
    PaintLabels();
    LayoutPanels();
    RedrawPage();
}

void TScoringForm::ChangeColours() {
    Options.Colours = Colours->ChangedScheme(Options.Colours);
    PaintLabels();
    LayoutPanels();
    RedrawPage();
}

// The radio buttons are set here too, so a call from elsewhere leaves them matching the option.
void TScoringForm::SetEpochNumbering(bool withinHour) {
    Options.WithinHour = withinHour;
    HourRadio->setChecked(withinHour);
    TotalRadio->setChecked(!withinHour);
    ShowEpochLabels();
}

void TScoringForm::SetWideMargin(bool wide) {
    Options.WideMargin = wide;
    WideRadio->setChecked(wide);
    NarrowRadio->setChecked(!wide);
    LayoutPanels();
    RedrawPage();
}

void TScoringForm::SetSpectraShown(bool shown) {
    Options.SpectraShown = shown;
    FFTBox->setChecked(shown);
    LayoutPanels();
    RedrawPage();
}

// The three labels are cleared while scoring is inactive, so they show no stale numbers.
void TScoringForm::ShowEpochLabels() {
    if (!Scoring->ScoringActive()) {
        for (QLabel* l : EpochLabels) l->clear();
        return;
    }
    const auto numbers = Scoring->EpochNumbers(Options.WithinHour);
    for (int i = 0; i < 3; ++i) EpochLabels[i]->setText(QString::number(numbers[i]));
}

// Signals are blocked so that setting ranges and values does not call the track-bar handlers back
// into the session. The page range's top never goes below 0, even with no pages.
void TScoringForm::ShowTrackBars() {
    const QSignalBlocker segment(SegmentBar), page(PageBar);
    const bool active = Scoring->ScoringActive();
    SegmentBar->setRange(0, Scoring->PageSegments() - 1);
    PageBar->setRange(0, std::max(Scoring->PageCount() - 1, 0));
    SegmentBar->setValue(active ? Scoring->PagePosition() : 0);
    PageBar->setValue(active ? Scoring->ShownPage() : 0);
    SegmentBar->setEnabled(active);
    PageBar->setEnabled(active);
}

// --------------------------------------------------------------- time texts

QString TScoringForm::ElapsedTimeText() const { return QString::fromStdString(Scoring->ElapsedTimeText()); }

// Example: a ClockBase of 1.5 days is 129,600,000 ms after the base, which is 31 December 1899 at
// 12:00.
QString TScoringForm::RealTimeText() const {
    // Days since 30 December 1899, in the user's date and time format.
    const double days = Scoring->ClockBase();
    const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    const QDateTime at = base.addMSecs(static_cast<qint64>(std::llround(days * 86400000.0)));
    return QLocale::system().toString(at, QLocale::ShortFormat);
}

// The button's caption names the shown mode: the real caption gives real time, any other caption
// gives elapsed time. The text is also kept in LastTimeText.
QString TScoringForm::CurrentTimeText() {
    LastTimeText = TimeBtn->text() == kRealCaption ? RealTimeText() : ElapsedTimeText();
    return LastTimeText;
}

void TScoringForm::ShowTimeText() { TimeLabel->setText(CurrentTimeText()); }

// Each click flips the caption; ElapsedShown is true after a click away from the real caption.
void TScoringForm::TimeButtonClick() {
    ElapsedShown = TimeBtn->text() == kRealCaption;
    TimeBtn->setText(ElapsedShown ? kElapsedCaption : kRealCaption);
    ShowTimeText();
}

// ------------------------------------------------------------- channel list

void TScoringForm::RebuildChannelList() {
    // Signals are blocked so clearing and refilling the list does not run the selection handler.
    // Each button gets the full text as its tooltip, which PlaceChannelButtons then shortens.
    // Selected is clamped only for the row shown; its own value is left unchanged.
    QListWidget* list = Channels->ChannelListBox;
    const QSignalBlocker blocker(list);
    list->clear();
    const auto& entries = Scoring->ChannelList();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const QString text = QString::fromStdString(Scoring->ChannelText(i, Options.Names));
        list->addItem(text);
        if (i < ChannelButtons.size()) {
            ChannelButtons[i]->setText(text);
            ChannelButtons[i]->setToolTip(text);
        }
    }
    if (!entries.empty()) list->setCurrentRow(std::clamp(Selected, 0, static_cast<int>(entries.size()) - 1));
    PlaceChannelButtons();
}

// Out-of-range entries are ignored. A valid entry becomes the channel that the FFT buttons and FFT
// Bins box act on.
void TScoringForm::ChannelListClick(int entry) {
    if (entry < 0 || entry >= static_cast<int>(Scoring->ChannelList().size())) return;
    Selected = entry;
    ShowFFTBins();
}

// Showing or hiding a channel changes how many bands the traces are split into, so the layout and
// page are redone.
void TScoringForm::ShowChannelClick(bool show) {
    Scoring->SetChannelShown(static_cast<std::size_t>(Selected), show);
    LayoutPanels();
    RedrawPage();
}

// When the session reports no change, nothing is redrawn.
void TScoringForm::AdjustTraceClick(TTraceAdjust adjust) {
    if (!Scoring->AdjustTrace(static_cast<std::size_t>(Selected), adjust)) return;
    LayoutPanels();
    RedrawPage();
}

void TScoringForm::SetChannelNames(bool names) {
    Options.Names = names;
    Channels->NameRadioButton->setChecked(names);
    Channels->TypeRadioButton->setChecked(!names);
    RebuildChannelList();
    LayoutPanels();
    RedrawPage();
}

void TScoringForm::ShowSEFLabels(bool shown) {
    for (QLabel* l : SEFLabels) l->setVisible(shown);
}

// The list row follows the button, and the focus goes back to the form so the scoring keys keep
// working.
void TScoringForm::ChannelButtonClick(int entry) {
    Channels->ChannelListBox->setCurrentRow(entry);
    ChannelListClick(entry);
    Refocus();
}
