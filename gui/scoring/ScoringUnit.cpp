#include "scoring/ScoringUnit.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QFrame>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "common/Prompt.h"
#include "scoring/AnalysisTexts.h"
#include "scoring/CompanionFiles.h"
#include "scoring/ScoreChannelPage.h"
#include "scoring/ScoreColourPage.h"
#include "scoring/ScoreImage.h"
#include "scoring/ScoreKeys.h"
#include "scoring/ScoreSummaryPage.h"
#include "scoring/ScoringTexts.h"
#include "scoring/SessionRegistry.h"
#include "scoring/SpectraDrawing.h"
#include "widgets/ChartColorBox.h"
#include "widgets/FileDialog.h"

using namespace korvalin;

namespace {

int PrimaryScreenWidth() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 1024;
}

QString LabelStyle(const TColour& background, const TColour& text) {
    return QString("background-color: %1; color: %2;").arg(ToQColor(background).name(), ToQColor(text).name());
}

QPushButton* PanelButton(const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

TScoringForm::TScoringForm(QWidget* parent, IPrompt& prompt, TSessionRegistry& registry, int screenWidth)
    : QWidget(parent),
      Prompt(prompt),
      Screen(screenWidth > 0 ? screenWidth : PrimaryScreenWidth()),
      Scoring(std::make_unique<TScoringSession>(prompt, Screen, &registry)),
      Painter(*Scoring, Options, Screen) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("ScoringForm");
    setWindowTitle("Score");
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(700, 560);
    Scoring->AddObserver(*this);
    OwnOpen = std::make_unique<TFileDialog>(TFileDialog::TKind::Open, this);
    OwnSave = std::make_unique<TFileDialog>(TFileDialog::TKind::Save, this);
    OpenDlg = OwnOpen.get();
    SaveDlg = OwnSave.get();

    Overview = new TScoreImage(this);
    Overview->setObjectName("CompressedImage");
    BuildScorePanel();
    BuildTracePanel();
    BuildInfoPanel();
    // Never narrower than the score panel's controls need beside the info panel.
    setMinimumWidth(std::max(ScorePanel->minimumSizeHint().width() + kInfoPanelWidth, 700));
    ConnectControls();
    SetColourScheme(1);
    WatchKeys(this);
    ShowTimeText();
}

TScoringForm::~TScoringForm() {
    Scoring->RemoveObserver(*this);
    Scoring->Close();
}

// ------------------------------------------------------------ construction

void TScoringForm::BuildScorePanel() {
    // Three rows that keep every caption whole down to a 1024 x 700 window:
    // the key legend with the time label and its button; the track bars
    // with the numbering, margin and FFT choices; the epoch numbers.
    ScorePanel = new QWidget(this);
    ScorePanel->setObjectName("ScorePanel");
    auto* layout = new QVBoxLayout(ScorePanel);
    layout->setContentsMargins(4, 3, 4, 0);
    layout->setSpacing(2);

    auto* top = new QHBoxLayout();
    Keys = new QFrame(ScorePanel);
    Keys->setObjectName("KeyPanel");
    Keys->setFrameShape(QFrame::StyledPanel);
    Keys->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    auto* keys = new QGridLayout(Keys);
    keys->setContentsMargins(6, 1, 6, 1);
    keys->setHorizontalSpacing(10);
    keys->setVerticalSpacing(0);
    const char* states[3] = {"1 Wake", "2 NREMS", "3 REMS"};
    const char* names[3] = {"WakeLabel", "NREMSLabel", "REMSLabel"};
    for (int i = 0; i < 3; ++i) {
        KeyLabels[i] = new QLabel(states[i], Keys);
        KeyLabels[i]->setObjectName(names[i]);
        QFont bold = KeyLabels[i]->font();
        bold.setBold(true);
        KeyLabels[i]->setFont(bold);
        keys->addWidget(KeyLabels[i], 0, i);
    }
    KeyHelp = new QLabel("4 Undef.", Keys);
    KeyHelp->setObjectName("KeyHelpLabel");
    keys->addWidget(KeyHelp, 0, 3);
    KeyMoves = new QLabel("Space next  F/B jump  \u2190 back  \u2192 * copy  + to end", Keys);
    KeyMoves->setObjectName("KeyMovesLabel");
    keys->addWidget(KeyMoves, 1, 0, 1, 4);
    top->addWidget(Keys);
    top->addStretch(1);
    TimeLabel = new QLabel(ScorePanel);
    TimeLabel->setObjectName("CurrentStaticText");
    // Room for the longest elapsed text (a recording holds days).
    TimeLabel->setMinimumWidth(TimeLabel->fontMetrics().horizontalAdvance("000 Day 00 Hour 00 Mim 00 Sec") + 12);
    TimeLabel->setFrameShape(QFrame::Panel);
    TimeLabel->setFrameShadow(QFrame::Sunken);
    top->addWidget(TimeLabel);
    TimeBtn = PanelButton(kElapsedCaption, ScorePanel);
    TimeBtn->setObjectName("TimeButton");
    TimeBtn->setMinimumWidth(TimeBtn->fontMetrics().horizontalAdvance(kElapsedCaption) + 24);
    top->addWidget(TimeBtn);
    layout->addLayout(top);

    auto* bars = new QHBoxLayout();
    auto* numbering = new QWidget(ScorePanel);
    auto* nl = new QHBoxLayout(numbering);
    nl->setContentsMargins(0, 0, 0, 0);
    TotalRadio = new QRadioButton("T", numbering);
    TotalRadio->setObjectName("TotalSegmentRadioButton");
    HourRadio = new QRadioButton("H", numbering);
    HourRadio->setObjectName("HourSegmentRadioButton");
    HourRadio->setChecked(true);
    nl->addWidget(TotalRadio);
    nl->addWidget(HourRadio);
    auto* margins = new QWidget(ScorePanel);
    auto* ml = new QHBoxLayout(margins);
    ml->setContentsMargins(0, 0, 0, 0);
    NarrowRadio = new QRadioButton("Narrow", margins);
    NarrowRadio->setObjectName("NarrowMarginRadioButton");
    WideRadio = new QRadioButton("Wide", margins);
    WideRadio->setObjectName("WideMarginRadioButton");
    NarrowRadio->setChecked(true);
    ml->addWidget(NarrowRadio);
    ml->addWidget(WideRadio);
    FFTBox = new QCheckBox("FFT", ScorePanel);
    FFTBox->setObjectName("FFTCheckBox");
    FFTBox->setChecked(true);
    for (QWidget* w : {static_cast<QWidget*>(TotalRadio), static_cast<QWidget*>(HourRadio),
                       static_cast<QWidget*>(NarrowRadio), static_cast<QWidget*>(WideRadio),
                       static_cast<QWidget*>(FFTBox)}) {
        w->setFocusPolicy(Qt::NoFocus);
        w->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    }
    SegmentBar = new QSlider(Qt::Horizontal, ScorePanel);
    SegmentBar->setObjectName("SegmentTrackBar");
    SegmentBar->setRange(0, Scoring->PageSegments() - 1);
    PageBar = new QSlider(Qt::Horizontal, ScorePanel);
    PageBar->setObjectName("PageTrackBar");
    PageBar->setRange(0, 71);
    PageBar->setTracking(false);  // a page is loaded when the bar is let go
    PageBar->setPageStep(1);      // a click beside the handle: one page
    for (QSlider* s : {SegmentBar, PageBar}) {
        s->setFocusPolicy(Qt::NoFocus);
        s->setTickPosition(QSlider::TicksBelow);
        s->setEnabled(false);
    }
    SegmentBar->setTickInterval(12);
    SegmentBar->setMinimumWidth(120);
    PageBar->setMinimumWidth(60);
    bars->addWidget(new QLabel("Epoch", ScorePanel));
    bars->addWidget(SegmentBar, 3);
    bars->addWidget(new QLabel("Page", ScorePanel));
    bars->addWidget(PageBar, 2);
    bars->addSpacing(6);
    bars->addWidget(numbering);
    bars->addSpacing(6);
    bars->addWidget(margins);
    bars->addWidget(FFTBox);
    layout->addLayout(bars);

    LabelStrip = new QWidget(ScorePanel);
    LabelStrip->setObjectName("EpochLabelStrip");
    LabelStrip->setFixedHeight(20);
    const char* labelNames[3] = {"PSegmentLabel", "CSegmentLabel", "NSegmentLabel"};
    for (int i = 0; i < 3; ++i) {
        EpochLabels[i] = new QLabel(LabelStrip);
        EpochLabels[i]->setObjectName(labelNames[i]);
        EpochLabels[i]->setMinimumWidth(50);
    }
    layout->addWidget(LabelStrip);
}

void TScoringForm::BuildTracePanel() {
    TracePanel = new QWidget(this);
    TracePanel->setObjectName("ExpandedImagePanel");
    TracePanel->setAutoFillBackground(true);
    Traces = new TScoreImage(TracePanel);
    connect(Traces, &TScoreImage::DoubleClicked, this, [this] {
        if (DetailView && Scoring->ScoringActive()) DetailView();
    });
    Traces->setObjectName("ExpandedImage");
    Spectrum = new TScoreImage(TracePanel);
    Spectrum->setObjectName("FFTImage");
    const char* sefNames[4] = {"SEF50Label", "SEF75Label", "SEF90Label", "SEF95Label"};
    for (int i = 0; i < 4; ++i) {
        SEFLabels[i] = new QLabel(TracePanel);
        SEFLabels[i]->setObjectName(sefNames[i]);
        SEFLabels[i]->setMinimumWidth(80);
    }
    for (int i = 0; i < kChannelButtons; ++i) {
        ChannelButtons[i] = PanelButton(QString(), TracePanel);
        ChannelButtons[i]->setObjectName(QString("ChannelButton%1").arg(i));
        ChannelButtons[i]->hide();
        connect(ChannelButtons[i], &QPushButton::clicked, this, [this, i] { ChannelButtonClick(i); });
    }
}

void TScoringForm::BuildInfoPanel() {
    Info = new QTabWidget(this);
    Info->setObjectName("InfoPanel");
    Info->setFocusPolicy(Qt::NoFocus);
    Channels = new TScoreChannelPage(Info);
    Colours = new TScoreColourPage(Info);
    Summary = new TScoreSummaryPage(Info);
    Info->addTab(Channels, "Channels");
    Info->addTab(Colours, "Color Options");
    Info->addTab(Summary, "Summary");
}

void TScoringForm::ConnectControls() {
    // Every control gives the focus back so that the keys keep scoring.
    auto click = [this](QAbstractButton* b, auto f) {
        connect(b, &QAbstractButton::clicked, this, [this, f] {
            f();
            Refocus();
        });
    };
    click(TimeBtn, [this] { TimeButtonClick(); });
    click(TotalRadio, [this] { SetEpochNumbering(false); });
    click(HourRadio, [this] { SetEpochNumbering(true); });
    click(NarrowRadio, [this] { SetWideMargin(false); });
    click(WideRadio, [this] { SetWideMargin(true); });
    click(FFTBox, [this] { SetSpectraShown(FFTBox->isChecked()); });
    connect(SegmentBar, &QSlider::valueChanged, this, &TScoringForm::SegmentTrackBarChange);
    connect(PageBar, &QSlider::valueChanged, this, &TScoringForm::PageTrackBarChange);

    TScoreChannelPage* c = Channels;
    connect(c->ChannelListBox, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) ChannelListClick(row);
        Refocus();
    });
    click(c->ShowChButton, [this] { ShowChannelClick(true); });
    click(c->HideChButton, [this] { ShowChannelClick(false); });
    click(c->ZoomInButton, [this] { AdjustTraceClick(TTraceAdjust::ZoomIn); });
    click(c->ZoomOutButton, [this] { AdjustTraceClick(TTraceAdjust::ZoomOut); });
    click(c->DoubleButton, [this] { AdjustTraceClick(TTraceAdjust::Double); });
    click(c->HalveButton, [this] { AdjustTraceClick(TTraceAdjust::Halve); });
    click(c->UpButton, [this] { AdjustTraceClick(TTraceAdjust::Up); });
    click(c->DownButton, [this] { AdjustTraceClick(TTraceAdjust::Down); });
    click(c->TypeRadioButton, [this] { SetChannelNames(false); });
    click(c->NameRadioButton, [this] { SetChannelNames(true); });
    click(c->ShowSEFButton, [this] { ShowSEFLabels(true); });
    click(c->HideSEFButton, [this] { ShowSEFLabels(false); });
    click(c->FFTZoomInButton, [this] { FFTZoomClick(true); });
    click(c->FFTZoomOutButton, [this] { FFTZoomClick(false); });
    click(c->ShowFFTButton, [this] { ShowFFTClick(true); });
    click(c->HideFFTButton, [this] { ShowFFTClick(false); });
    connect(c->FFTBinsUpDown, &QSpinBox::valueChanged, this, [this](int bins) { FFTBinsChange(bins); });
    // The bins follow the selected channel once a spectral file is open.
    c->FFTBinsUpDown->setValue(0);
    c->FFTBinsUpDown->setEnabled(false);
    // The review windows and the video come with their own windows; until
    // then their controls stay disabled.
    for (QWidget* w : {static_cast<QWidget*>(c->StageBitBtn), static_cast<QWidget*>(c->EventDataButton),
                       static_cast<QWidget*>(c->VideoOnBitBtn)})
        w->setEnabled(false);

    click(c->ScoreConfigButton, [this] { ScoreConfigClick(); });
    ShowConfigButton();

    click(Colours->ChangeButton, [this] { ChangeColours(); });
    for (int i = 0; i < 3; ++i) click(Colours->OptionButtons[i], [this, i] { SetColourScheme(i + 1); });

    click(Summary->MinutesRadioButton, [this] { ShowHourlySummary(); });
    click(Summary->PercentRadioButton, [this] { ShowHourlySummary(); });
    click(Summary->CopyButton, [this] { CopySummary(); });
    click(Summary->SaveButton, [this] { SaveSummary(); });
    connect(Info, &QTabWidget::currentChanged, this, [this](int index) {
        if (Info->widget(index) == Summary) ShowHourlySummary();
        Refocus();
    });
}

// ---------------------------------------------------------------- observers

void TScoringForm::RecordingOpened(TScoringSession& session) {
    setWindowTitle(QString::fromStdString(session.Caption()));
    ShowConfigButton();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->setWindowTitle(windowTitle());
    // Edge frequencies belong to the recording they were computed on.
    Spectra.Reset();
    OpenSpectraFile();
    RebuildChannelList();
    ShowTrackBars();
    ShowEpochLabels();
    LayoutPanels();
    RedrawPage();
}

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

void TScoringForm::PageLoaded(TScoringSession&) {
    if (Spectral.IsOpen()) Spectral.ReadPage(Scoring->CurrentSegment(), Scoring->PageSegments());
    RedrawPage();
}

bool TScoringForm::OnCurrentPage(std::int64_t epoch) const {
    const std::int32_t segments = Scoring->PageSegments();
    return segments > 0 && epoch >= 0 && epoch / segments == DrawnPage;
}

void TScoringForm::EpochsChanged(TScoringSession&, std::int64_t first, std::int64_t end) {
    bool drawn = false;
    for (std::int64_t e = std::max<std::int64_t>(first, 0); e < end; ++e) {
        if (!OnCurrentPage(e)) continue;
        Painter.RedrawCell(Overview->Canvas(), e);
        drawn = true;
    }
    if (drawn) Overview->update();
}

void TScoringForm::CurrentSegmentChanged(TScoringSession& session, std::int64_t previous) {
    // A move to another page inside the range loads it next (and redraws
    // then); a move past the end shows what the buffers hold.
    const bool loadFollows =
        session.CurrentPage() != session.Pages().LoadedPage() && session.CurrentSegment() < session.EndSegment();
    if (session.CurrentPage() != DrawnPage) {
        if (!loadFollows) RedrawPage();
    } else {
        if (OnCurrentPage(previous)) Painter.RedrawCell(Overview->Canvas(), previous);
        Painter.RedrawCell(Overview->Canvas(), session.CurrentSegment());
        Overview->update();
        DrawTraces();
        DrawSpectra();
    }
    ShowEpochLabels();
    ShowTrackBars();
    ShowTimeText();
}

void TScoringForm::SummaryChanged(TScoringSession& session) { Summary->Fill(session.Summary.Grid(Summary->Percent())); }

// --------------------------------------------------------------------- view

void TScoringForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutPanels();
    RedrawPage();
}

void TScoringForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Refocus();
}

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
    for (int k = 0; k < 3; ++k)
        EpochLabels[k]->move(TScoreLayout::EpochLabelLeft(margin, traceWidth, 2 * k + 1) - stripLeft, 1);
    PlaceChannelButtons();

    Painter.LayoutOverview(Overview->Canvas());
    Painter.DrawTraceFrame(Traces->Canvas());
    DrawSpectra();
    DrawnPage = -1;
    RefreshImages();
}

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

void TScoringForm::RedrawPage() {
    if (!Scoring->ScoringActive()) {
        RefreshImages();
        return;
    }
    Painter.LayoutOverview(Overview->Canvas());
    Painter.DrawPage(Overview->Canvas());
    DrawnPage = Scoring->CurrentPage();
    DrawTraces();
    DrawSpectra();
    RefreshImages();
}

void TScoringForm::DrawTraces() {
    if (!Scoring->ScoringActive()) return;
    Painter.DrawTraces(Traces->Canvas());
    Traces->update();
}

void TScoringForm::SetTraceMarkerSource(TTraceMarkerSource source) {
    Painter.SetMarkerSource(std::move(source));
    DrawTraces();
}

void TScoringForm::DrawEventBox(std::int64_t startMs, std::int64_t endMs) {
    Painter.DrawEventBox(Traces->Canvas(), startMs, endMs);
    Traces->update();
}

void TScoringForm::DrawVideoCursor(std::int64_t offsetMs) {
    Traces->SetCursorLine(Scoring->ScoringActive() ? Painter.VideoCursorX(Traces->Canvas().width(), offsetMs) : -1);
}

void TScoringForm::EraseVideoCursor() { Traces->SetCursorLine(-1); }
int TScoringForm::VideoCursorX() const { return Traces->CursorLine(); }

void TScoringForm::RefreshImages() {
    Overview->update();
    Traces->update();
    Spectrum->update();
}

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

void TScoringForm::ShowEpochLabels() {
    if (!Scoring->ScoringActive()) {
        for (QLabel* l : EpochLabels) l->clear();
        return;
    }
    const auto numbers = Scoring->EpochNumbers(Options.WithinHour);
    for (int i = 0; i < 3; ++i) EpochLabels[i]->setText(QString::number(numbers[i]));
}

void TScoringForm::ShowTrackBars() {
    const QSignalBlocker segment(SegmentBar), page(PageBar);
    const bool active = Scoring->ScoringActive();
    SegmentBar->setRange(0, Scoring->PageSegments() - 1);
    PageBar->setRange(0, std::max(Scoring->PageCount() - 1, 0));
    SegmentBar->setValue(active ? Scoring->PagePosition() : 0);
    PageBar->setValue(active ? Scoring->CurrentPage() : 0);
    SegmentBar->setEnabled(active);
    PageBar->setEnabled(active);
}

// --------------------------------------------------------------- time texts

QString TScoringForm::ElapsedTimeText() const { return QString::fromStdString(Scoring->ElapsedTimeText()); }

QString TScoringForm::RealTimeText() const {
    // Days since 30 December 1899, in the user's date and time format.
    const double days = Scoring->ClockBase();
    const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    const QDateTime at = base.addMSecs(static_cast<qint64>(std::llround(days * 86400000.0)));
    return QLocale::system().toString(at, QLocale::ShortFormat);
}

QString TScoringForm::CurrentTimeText() {
    LastTimeText = TimeBtn->text() == kRealCaption ? RealTimeText() : ElapsedTimeText();
    return LastTimeText;
}

void TScoringForm::ShowTimeText() { TimeLabel->setText(CurrentTimeText()); }

void TScoringForm::TimeButtonClick() {
    ElapsedShown = TimeBtn->text() == kRealCaption;
    TimeBtn->setText(ElapsedShown ? kElapsedCaption : kRealCaption);
    ShowTimeText();
}

// ------------------------------------------------------------- channel list

void TScoringForm::RebuildChannelList() {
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

void TScoringForm::ChannelListClick(int entry) {
    if (entry < 0 || entry >= static_cast<int>(Scoring->ChannelList().size())) return;
    Selected = entry;
    ShowFFTBins();
}

void TScoringForm::ShowChannelClick(bool show) {
    Scoring->SetChannelShown(static_cast<std::size_t>(Selected), show);
    LayoutPanels();
    RedrawPage();
}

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

void TScoringForm::ChannelButtonClick(int entry) {
    Channels->ChannelListBox->setCurrentRow(entry);
    ChannelListClick(entry);
    Refocus();
}

