// The Score window and its controls: the score panel, the trace panel and
// the info panel built and wired. The other concerns live beside it:
// ScoringUnitFiles.cpp (opening, closing, the hourly summary's files),
// ScoringUnitView.cpp (layout, drawing and what the session reports),
// ScoringUnitKeys.cpp (the keys and the focus) and ScoringUnitSpectra.cpp
// (the spectral file and the spectra).
#include "scoring/ScoringUnit.h"

#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "scoring/ScoreChannelPage.h"
#include "scoring/ScoreColourPage.h"
#include "scoring/ScoreImage.h"
#include "scoring/ScoreSummaryPage.h"
#include "scoring/ScoringTexts.h"
#include "widgets/FileDialog.h"
#include "widgets/MessagePrompt.h"

using namespace korvalin;

namespace {

// Falls back to 1024 pixels when Qt reports no primary screen; the constructor calls it only when
// the caller passes a width of zero or less.
int PrimaryScreenWidth() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 1024;
}

// The buttons never take the focus and never become the default button, so a click or a Return key
// leaves the window's keys scoring instead of pressing a panel button.
QPushButton* PanelButton(const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// The members are initialised in the order the header declares them: Screen before Scoring and
// Painter, which both read it, and Scoring before Painter, which holds a reference to the session.
// Reordering those declarations would hand them uninitialised values. For example, screenWidth 0
// with a 1920-pixel primary screen gives Screen 1920 for the session and the painter.
TScoringForm::TScoringForm(QWidget* parent, IPrompt& prompt, TSessionRegistry& registry, int screenWidth)
    : QWidget(parent),
      Prompt(prompt),
      Registry(registry),
      InFrontPrompt(std::make_unique<TMessagePrompt>(prompt, this)),
      Screen(screenWidth > 0 ? screenWidth : PrimaryScreenWidth()),
      Scoring(std::make_unique<TScoringSession>(prompt, Screen, &registry)),
      Painter(*Scoring, Options, Screen) {
    // Closing the window deletes it. Holders such as the configuration dialog keep QPointer
    // references, which become null instead of dangling.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("ScoringForm");
    setWindowTitle("Score");
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(700, 560);
    // Every question asked through MessagePrompt() raises this window first, so the question is
    // seen over the recording it is about.
    InFrontPrompt->BeforeAsk = [this] { BringToFront(); };
    Scoring->AddObserver(*this);
    // The window owns its own dialogs. OpenDlg and SaveDlg start at these and can be pointed at
    // shared dialogs later, which the window does not own.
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
    // Runs after all three panels exist, because it dereferences every control they create.
    ConnectControls();
    SetColourScheme(1);
    WatchKeys(this);
    ShowTimeText();
}

// The observer is removed before the session closes, so nothing Close() reports reaches a window
// that is being destroyed.
TScoringForm::~TScoringForm() {
    Scoring->RemoveObserver(*this);
    Scoring->Close();
}

// Hands out the wrapping prompt rather than Prompt, so callers get the bring-to-front behaviour.
IPrompt& TScoringForm::MessagePrompt() { return *InFrontPrompt; }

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
    // The legend keeps at least its hinted width and a fixed height, so a narrow window squeezes
    // the stretch beside it rather than the captions.
    Keys->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    auto* keys = new QGridLayout(Keys);
    keys->setContentsMargins(6, 1, 6, 1);
    keys->setHorizontalSpacing(10);
    keys->setVerticalSpacing(0);
    const char* states[3] = {"1 Wake", "2 NREMS", "3 REMS"};
    const char* names[3] = {"WakeLabel", "NREMSLabel", "REMSLabel"};
    // The three state keys take columns 0 to 2 in bold; "4 Undef." takes column 3 in plain text,
    // and the movement keys span all four columns on the row below.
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
    // The stretch pushes the time label and its button to the right edge.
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
    // These checked buttons, together with the checked FFT box below, are the view choices the
    // window starts with.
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
    // None of these toggles takes the focus on a click, and none grows taller than its hint.
    for (QWidget* w : {static_cast<QWidget*>(TotalRadio), static_cast<QWidget*>(HourRadio),
                       static_cast<QWidget*>(NarrowRadio), static_cast<QWidget*>(WideRadio),
                       static_cast<QWidget*>(FFTBox)}) {
        w->setFocusPolicy(Qt::NoFocus);
        w->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    }
    SegmentBar = new QSlider(Qt::Horizontal, ScorePanel);
    SegmentBar->setObjectName("SegmentTrackBar");
    // One slider position per epoch of a page: a page of 72 epochs gives positions 0 to 71.
    SegmentBar->setRange(0, Scoring->PageSegments() - 1);
    PageBar = new QSlider(Qt::Horizontal, ScorePanel);
    PageBar->setObjectName("PageTrackBar");
    PageBar->setRange(0, 71);
    // With tracking off, valueChanged fires only on release, so dragging across ten pages loads
    // one page instead of ten.
    PageBar->setTracking(false);  // a page is loaded when the bar is let go
    PageBar->setPageStep(1);      // a click beside the handle: one page
    for (QSlider* s : {SegmentBar, PageBar}) {
        s->setFocusPolicy(Qt::NoFocus);
        s->setTickPosition(QSlider::TicksBelow);
        // Both bars stay disabled at construction because no recording is open yet.
        s->setEnabled(false);
    }
    SegmentBar->setTickInterval(12);
    SegmentBar->setMinimumWidth(120);
    PageBar->setMinimumWidth(60);
    bars->addWidget(new QLabel("Epoch", ScorePanel));
    // The stretch factors 3 and 2 give the epoch bar three fifths and the page bar two fifths of
    // the spare width.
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
    // The three epoch labels are children of the strip but in no layout, so nothing here positions
    // them.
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
    // A double click does nothing unless a detail-view handler is set and scoring is active.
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
    // All 32 channel buttons are created hidden and captionless up front. Each click passes the
    // button's index to ChannelButtonClick.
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
    // The sliders connect directly without Refocus, because they never take the focus.
    connect(SegmentBar, &QSlider::valueChanged, this, &TScoringForm::SegmentTrackBarChange);
    connect(PageBar, &QSlider::valueChanged, this, &TScoringForm::PageTrackBarChange);

    TScoreChannelPage* c = Channels;
    // Qt reports row -1 when the list loses its current row, for example when it is cleared. That
    // case only refocuses and selects no channel.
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
    // The spin box is connected before it is reset, so if it held a non-zero value,
    // FFTBinsChange(0) runs here. It then stays disabled until a spectral file gives the selected
    // channel its bins.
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
    // Sets the Score Config button's state from what is known at construction: no recording is
    // open yet.
    ShowConfigButton();

    click(Colours->ChangeButton, [this] { ChangeColours(); });
    // Option buttons 0 to 2 choose schemes 1 to 3, matching "Option 1" to "Option 3".
    for (int i = 0; i < 3; ++i) click(Colours->OptionButtons[i], [this, i] { SetColourScheme(i + 1); });

    // Both unit buttons redraw the summary, which then reads whichever unit is checked.
    click(Summary->MinutesRadioButton, [this] { ShowHourlySummary(); });
    click(Summary->PercentRadioButton, [this] { ShowHourlySummary(); });
    click(Summary->CopyButton, [this] { CopySummary(); });
    click(Summary->SaveButton, [this] { SaveSummary(); });
    // Only switching to the Summary tab recomputes the summary. The other tabs just give the focus
    // back.
    connect(Info, &QTabWidget::currentChanged, this, [this](int index) {
        if (Info->widget(index) == Summary) ShowHourlySummary();
        Refocus();
    });
}

