/*
 * Runs the non-modal Score Config dialog, which shows and edits the settings of the newest scoring
 * window's recording and runs that window's scoring and analysis commands. Scoring windows
 * register through Attach and call back into ShowFor and ShowAgain. Before each command, Served
 * checks that the registry's newest window is the one whose settings are displayed. Spectral
 * options and the channel grid live in Spectra: widget handlers write the user's edits into it,
 * and ShowSettings writes it back to the widgets under the Filling flag so those writes are not
 * echoed. Long runs go through WithProgress, which sets Busy and defers Follow, the guard's reset
 * handler, until the run ends.
 */
#include "scoring/ScoringConfigUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "scoring/RespirationRunner.h"
#include "common/Prompt.h"
#include "recording/FileConfig.h"
#include "scoring/AnalysisTexts.h"
#include "scoring/AutoScorer.h"
#include "recording/CompanionFiles.h"
#include "scoring/ScoringSession.h"
#include "scoring/ScoreTimeEdit.h"
#include "scoring/ScoringTexts.h"
#include "scoring/ScoringUnit.h"
#include "scoring/SessionGuard.h"
#include "scoring/SessionRegistry.h"
#include "widgets/DialogOwner.h"

using namespace korvalin;

namespace {

// Choices for the score epoch length in seconds; Build selects "10".
constexpr const char* kScoreSegmentItems[] = {"4", "5", "6", "10", "12", "15", "20", "30"};
// A name's position in this list is the window id stored in Spectra.Options.WindowId.
constexpr const char* kWindowNames[] = {"Blackman", "Hanning", "Gauss", "Hamming", "Rectangle", "Triangle"};

// days + " Day " + hours + " H " + minutes + " M " + seconds + " S ".
QString LengthText(std::int64_t seconds) { return QString::fromStdString(TScoringSession::LengthText(seconds) + " "); }

TScoreTimeEdit* UpDown(const QString& name, const QString& caption, int maximum, QWidget* parent) {
    auto* s = new TScoreTimeEdit(caption, maximum, parent);
    s->setObjectName(name);
    s->setMinimumWidth(56);
    return s;
}

QPushButton* Command(const QString& caption, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // With autoDefault off, no command becomes the dialog's default button, so Return in a field
    // does not run one.
    b->setAutoDefault(false);
    return b;
}

QLabel* Value(const QString& name, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumWidth(64);
    return l;
}

}  // namespace

TScoringConfigForm::TScoringConfigForm(QWidget* parent, IPrompt& prompt, TSessionRegistry& registry)
    : QDialog(parent), Prompt(prompt), Registry(registry), Guard(std::make_unique<TSessionGuard>(registry)) {
    setObjectName("ScoringConfigForm");
    setWindowTitle("Score Config");
    // Non-modal, so the scoring windows stay usable while the dialog is open.
    setModal(false);
    // Build makes every widget before Connect wires them up. ShowSettings then fills the widgets
    // from default settings with an empty channel grid, and the guard's reset handler is set last.
    Build();
    Connect();
    Spectra.Rows.clear();
    ShowSettings();
    Guard->OnReset = [this] { Follow(); };
}

TScoringConfigForm::~TScoringConfigForm() = default;

// ------------------------------------------------------------ construction

void TScoringConfigForm::Build() {
    auto* root = new QVBoxLayout(this);

    // Command panel.
    auto* commands = new QHBoxLayout();
    ManualScoreButton = Command("Manual Score", "ManualScoreButton", this);
    AutoEMGButton = Command("Auto EMG", "AutoEMGButton", this);
    AutoActButton = Command("Auto Act", "AutoActButton", this);
    AutoRSPButton = Command("Auto RSP", "AutoRSPButton", this);
    AutoTempButton = Command("Auto Temp", "AutoTempButton", this);
    AutoECGButton = Command("Auto ECG", "AutoECGButton", this);
    for (QPushButton* b : {ManualScoreButton, AutoEMGButton, AutoActButton, AutoRSPButton, AutoTempButton, AutoECGButton})
        commands->addWidget(b);
    // The respiration search comes with the respiration window; temperature
    // and ECG scoring have no action.
    AutoRSPButton->setEnabled(false);
    AutoTempButton->setEnabled(false);
    AutoECGButton->setEnabled(false);
    commands->addStretch(1);
    root->addLayout(commands);

    // Files.
    auto* files = new QGroupBox("Input and Output Files", this);
    files->setObjectName("FileGroupBox");
    auto* fl = new QGridLayout(files);
    // The edit and label pointers are taken by reference, so each call sets the form's own
    // members.
    auto fileRow = [&](int row, const QString& caption, const QString& name, QLineEdit*& edit, QLabel*& length) {
        fl->addWidget(new QLabel(caption, files), row, 0);
        edit = new QLineEdit(files);
        edit->setObjectName(name);
        edit->setReadOnly(true);
        edit->setMinimumWidth(360);
        fl->addWidget(edit, row, 1);
        // Object names follow the edit's name, as in "RawDataFileEditLength".
        length = Value(name + "Length", files);
        length->setMinimumWidth(150);
        fl->addWidget(length, row, 2);
    };
    fileRow(0, "Sleep Data File", "RawDataFileEdit", RawDataFileEdit, RawDataLengthText);
    fileRow(1, "FFT Data File", "FFTDataFileEdit", FFTDataFileEdit, FFTDataLengthText);
    fileRow(2, "Score Data File", "OutDataFileEdit", OutDataFileEdit, OutDataLengthText);
    fl->addWidget(new QLabel("Message", files), 3, 0);
    MessageStaticText = Value("MessageStaticText", files);
    MessageStaticText->setWordWrap(true);
    fl->addWidget(MessageStaticText, 3, 1, 1, 2);
    auto* fileButtons = new QHBoxLayout();
    FFTButton = Command("Auto FFT", "FFTButton", files);
    FractalButton = Command("Auto Fractal", "FractalButton", files);
    fileButtons->addWidget(FFTButton);
    fileButtons->addWidget(FractalButton);
    fileButtons->addStretch(1);
    fl->addLayout(fileButtons, 4, 1, 1, 2);
    RunProgressBar = new QProgressBar(files);
    RunProgressBar->setObjectName("RunProgressBar");
    // A range of 0 to 1000 gives Progress steps of a tenth of a percent.
    RunProgressBar->setRange(0, 1000);
    RunProgressBar->setTextVisible(false);
    CancelButton = Command("Cancel", "CancelButton", files);
    auto* progress = new QHBoxLayout();
    progress->addWidget(RunProgressBar, 1);
    progress->addWidget(CancelButton);
    fl->addLayout(progress, 5, 1, 1, 2);
    // Shown only while WithProgress runs.
    RunProgressBar->hide();
    CancelButton->hide();

    auto* middle = new QHBoxLayout();
    // Score time.
    auto* time = new QGroupBox("Score Time", this);
    time->setObjectName("ScoreTimeGroupBox");
    auto* tl = new QGridLayout(time);
    const char* units[4] = {"Day", "Hour", "Min", "Sec"};
    for (int i = 0; i < 4; ++i) tl->addWidget(new QLabel(units[i], time), 0, i + 1);
    tl->addWidget(new QLabel("Start", time), 1, 0);
    tl->addWidget(new QLabel("End", time), 2, 0);
    // These maxima are the ranges ShownValue checks in ReadRange: up to 999 days, 23 hours, and 59
    // minutes and seconds.
    StartDayEdit = UpDown("StartDayEdit", "Start Day", 999, time);
    StartHourEdit = UpDown("StartHourEdit", "Start Hour", 23, time);
    StartMinEdit = UpDown("StartMinEdit", "Start Min", 59, time);
    StartSecEdit = UpDown("StartSecEdit", "Start Sec", 59, time);
    EndDayEdit = UpDown("EndDayEdit", "End Day", 999, time);
    EndHourEdit = UpDown("EndHourEdit", "End Hour", 23, time);
    EndMinEdit = UpDown("EndMinEdit", "End Min", 59, time);
    EndSecEdit = UpDown("EndSecEdit", "End Sec", 59, time);
    const std::array<TScoreTimeEdit*, 4> start{StartDayEdit, StartHourEdit, StartMinEdit, StartSecEdit};
    const std::array<TScoreTimeEdit*, 4> end{EndDayEdit, EndHourEdit, EndMinEdit, EndSecEdit};
    for (int i = 0; i < 4; ++i) {
        tl->addWidget(start[i], 1, i + 1);
        tl->addWidget(end[i], 2, i + 1);
    }
    // The starting range is day 0 to day 1, the same 0 to 86400 seconds that Empty sets.
    EndDayEdit->setValue(1);
    middle->addWidget(time);

    // Epoch lengths.
    auto* segments = new QGroupBox("Data Segment Length", this);
    segments->setObjectName("SegmentGroupBox");
    auto* sl = new QGridLayout(segments);
    RecordSegmentLengthEdit = new QLineEdit("10", segments);
    RecordSegmentLengthEdit->setObjectName("RecordSegmentLengthEdit");
    // Read-only here: ShowRecordingInfo fills it from the recording's block length.
    RecordSegmentLengthEdit->setEnabled(false);
    RecordSegmentLengthEdit->setMaximumWidth(60);
    ScoreSegmentLengthComboBox = new QComboBox(segments);
    ScoreSegmentLengthComboBox->setObjectName("ScoreSegmentLengthComboBox");
    for (const char* item : kScoreSegmentItems) ScoreSegmentLengthComboBox->addItem(item);
    ScoreSegmentLengthComboBox->setCurrentText("10");
    JumpComboBox = new QComboBox(segments);
    JumpComboBox->setObjectName("JumpComboBox");
    JumpComboBox->addItem("2");
    sl->addWidget(new QLabel("Record Segment (Seconds)", segments), 0, 0);
    sl->addWidget(RecordSegmentLengthEdit, 0, 1);
    sl->addWidget(new QLabel("Score Segment (Seconds)", segments), 1, 0);
    sl->addWidget(ScoreSegmentLengthComboBox, 1, 1);
    sl->addWidget(new QLabel("Score Jump Length (Minutes)", segments), 2, 0);
    sl->addWidget(JumpComboBox, 2, 1);
    middle->addWidget(segments);

    // Score states.
    auto* states = new QGroupBox("Score State", this);
    states->setObjectName("ScoreStateGroupBox");
    auto* stl = new QVBoxLayout(states);
    ThreeStateRadioButton = new QRadioButton("W, NREMS, REMS", states);
    ThreeStateRadioButton->setObjectName("ThreeStateRadioButton");
    ThreeStateRadioButton->setChecked(true);
    FourStateRadioButton = new QRadioButton("W, SWS1, SWS2, REMS", states);
    FourStateRadioButton->setObjectName("FourStateRadioButton");
    // The three-state choice is the one that is set; the four-state button exists but is hidden.
    FourStateRadioButton->hide();
    stl->addWidget(ThreeStateRadioButton);
    stl->addWidget(FourStateRadioButton);
    stl->addStretch(1);
    middle->addWidget(states);
    middle->addStretch(1);

    // FFT options.
    auto* fft = new QGroupBox("FFT Options", this);
    fft->setObjectName("FFTOptionsGroupBox");
    auto* ol = new QGridLayout(fft);
    FFTWindowTypeComboBox = new QComboBox(fft);
    FFTWindowTypeComboBox->setObjectName("FFTWindowTypeComboBox");
    for (const char* name : kWindowNames) FFTWindowTypeComboBox->addItem(name);
    FFTWindowTypeComboBox->setCurrentIndex(fwiHanning);
    WindowSizeComboBox = new QComboBox(fft);
    WindowSizeComboBox->setObjectName("WindowSizeComboBox");
    for (std::int32_t size : TSpectraSettings::kWindowSizes) WindowSizeComboBox->addItem(QString::number(size));
    // Only a starting value: ShowSettings in the constructor replaces it with Spectra's size.
    WindowSizeComboBox->setCurrentText("256");
    WindowNumberStaticText = Value("WindowNumberStaticText", fft);
    OverlapStaticText = Value("OverlapStaticText", fft);
    ResolutionStaticText = Value("ResolutionStaticText", fft);
    LowFrequencyUpDown = new QSpinBox(fft);
    LowFrequencyUpDown->setObjectName("LowFrequencyUpDown");
    LowFrequencyUpDown->setRange(0, 40);
    LowFrequencyUpDown->setMinimumWidth(56);
    HighFrequencyUpDown = new QSpinBox(fft);
    HighFrequencyUpDown->setObjectName("HighFrequencyUpDown");
    // The upper bound of 127 is later tied to the window size: ShowOptions and the size handler
    // set it to half the size minus one.
    HighFrequencyUpDown->setRange(2, 127);
    HighFrequencyUpDown->setValue(81);
    LowFrequencyLabel = new QLabel(fft);
    LowFrequencyLabel->setObjectName("LowFrequencyLabel");
    HighFrequencyLabel = new QLabel(fft);
    HighFrequencyLabel->setObjectName("HighFrequencyLabel");
    for (QLabel* l : {LowFrequencyLabel, HighFrequencyLabel}) l->setMinimumWidth(90);
    FFTCheckBox = new QCheckBox("Apply FFT", fft);
    FFTCheckBox->setObjectName("FFTCheckBox");
    FFTCheckBox->setChecked(true);
    FFTOKButton = Command("OK", "FFTOKButton", fft);
    ol->addWidget(new QLabel("Window Type", fft), 0, 0);
    ol->addWidget(FFTWindowTypeComboBox, 1, 0);
    ol->addWidget(new QLabel("Window Size", fft), 0, 1);
    ol->addWidget(WindowSizeComboBox, 1, 1);
    ol->addWidget(new QLabel("Window Number", fft), 0, 2);
    ol->addWidget(WindowNumberStaticText, 1, 2);
    ol->addWidget(new QLabel("Window Overlap", fft), 0, 3);
    ol->addWidget(OverlapStaticText, 1, 3);
    ol->addWidget(new QLabel("Resolution (Hz)", fft), 0, 4);
    ol->addWidget(ResolutionStaticText, 1, 4);
    ol->addWidget(new QLabel("From (Hz)", fft), 0, 5);
    auto* low = new QHBoxLayout();
    low->addWidget(LowFrequencyUpDown);
    low->addWidget(new QLabel("Bin", fft));
    low->addWidget(LowFrequencyLabel);
    ol->addLayout(low, 1, 5);
    ol->addWidget(new QLabel("To (Hz)", fft), 0, 6);
    auto* high = new QHBoxLayout();
    high->addWidget(HighFrequencyUpDown);
    high->addWidget(new QLabel("Bin", fft));
    high->addWidget(HighFrequencyLabel);
    ol->addLayout(high, 1, 6);
    ol->addWidget(FFTCheckBox, 0, 7);
    ol->addWidget(FFTOKButton, 1, 7);

    // Channel grid.
    ChannelGroup = new QGroupBox("Channel Information", this);
    ChannelGroup->setObjectName("ChannelGroupBox");
    auto* cl = new QVBoxLayout(ChannelGroup);
    // The column count and headers come from TSpectraSettings, so the grid matches what RowTexts
    // returns.
    FileSG = new QTableWidget(0, TSpectraSettings::kGridColumns, ChannelGroup);
    FileSG->setObjectName("FileSG");
    QStringList header;
    for (const char* h : TSpectraSettings::kGridHeader) header << h;
    FileSG->setHorizontalHeaderLabels(header);
    FileSG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One whole row is selected at a time, because the current row selects Spectra's row.
    FileSG->setSelectionBehavior(QAbstractItemView::SelectRows);
    FileSG->setSelectionMode(QAbstractItemView::SingleSelection);
    FileSG->verticalHeader()->hide();
    FileSG->verticalHeader()->setDefaultSectionSize(22);
    FileSG->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    FileSG->setMinimumHeight(140);
    cl->addWidget(FileSG);

    root->addWidget(files);
    root->addLayout(middle);
    root->addWidget(fft);
    root->addWidget(ChannelGroup, 1);
    // Room for a window manager's title bar on a 700-pixel-high screen.
    resize(980, 640);
}

void TScoringConfigForm::Connect() {
    connect(ManualScoreButton, &QPushButton::clicked, this, [this] { ManualScoreClick(); });
    // The number passed is the channel type handed to TAutoScorer::Start.
    connect(AutoEMGButton, &QPushButton::clicked, this, [this] { AutoScoreClick(1); });
    connect(AutoActButton, &QPushButton::clicked, this, [this] { AutoScoreClick(9); });
    connect(AutoRSPButton, &QPushButton::clicked, this, [this] { AutoRSPClick(); });
    connect(FFTButton, &QPushButton::clicked, this, [this] { AutoFFTClick(); });
    connect(FractalButton, &QPushButton::clicked, this, [this] { AutoFractalClick(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelRun(); });
    connect(FFTOKButton, &QPushButton::clicked, this, [this] { StoreFFTRow(); });

    connect(FFTWindowTypeComboBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Filling is set while ShowSettings writes the widgets, so those writes are not copied
        // back into Spectra; the index is negative when the list is empty.
        if (Filling || index < 0) return;
        Spectra.Options.WindowId = index;
    });
    connect(WindowSizeComboBox, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (Filling) return;
        // The "To" bin stays within the new window's bins.
        const int size = text.toInt();
        {
            // Lowering the maximum also lowers the value, with its signal blocked, and the clamped
            // value is then stored. For size 128 the maximum is 63, so a "To" of 81 becomes 63.
            // The maximum never falls below the minimum of 2.
            const QSignalBlocker blocker(HighFrequencyUpDown);
            HighFrequencyUpDown->setMaximum(std::max(size / 2 - 1, HighFrequencyUpDown->minimum()));
        }
        Spectra.Options.High = HighFrequencyUpDown->value();
        // Spectra recomputes from the new size, and ShowSettings shows the derived counts and
        // bins.
        Spectra.SetWindowSize(size);
        ShowSettings();
    });
    connect(ScoreSegmentLengthComboBox, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (Filling) return;
        // The item text is a whole number of seconds, such as "15".
        Spectra.SetEpochSeconds(text.toInt());
        ShowSettings();
    });
    connect(LowFrequencyUpDown, &QSpinBox::valueChanged, this, [this](int value) {
        if (Filling) return;
        Spectra.Options.Low = value;
        // Only the bin label is refreshed, not the whole panel.
        LowFrequencyLabel->setText(QString::fromStdString(Spectra.FromText()));
    });
    connect(HighFrequencyUpDown, &QSpinBox::valueChanged, this, [this](int value) {
        if (Filling) return;
        Spectra.Options.High = value;
        HighFrequencyLabel->setText(QString::fromStdString(Spectra.ToText()));
    });
    connect(FFTCheckBox, &QCheckBox::toggled, this, [this](bool checked) {
        if (!Filling) Spectra.Options.Apply = checked;
    });
    connect(FileSG, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        // A negative row means there is no current cell.
        if (Filling || row < 0) return;
        Spectra.SelectRow(row);
        // The checkbox shows the selected row's Apply flag without its toggled handler storing the
        // flag again.
        const QSignalBlocker blocker(FFTCheckBox);
        FFTCheckBox->setChecked(Spectra.Options.Apply);
    });
}

// ------------------------------------------------------------- the windows

void TScoringConfigForm::Attach(TScoringForm& form) {
    // Windows that were already destroyed have null QPointers and are dropped before the new one
    // is added.
    std::erase_if(Forms, [](const QPointer<TScoringForm>& f) { return f.isNull(); });
    Forms.emplace_back(&form);
    // The window's configuration requests come back here: ShowFor always describes the window
    // afresh, while ShowAgain keeps the fields when that window is already shown.
    form.SetConfigurationHandler([this](TScoringForm& f) { ShowFor(f); });
    form.SetConfigurationReturn([this](TScoringForm& f) { ShowAgain(f); });
}

TScoringForm* TScoringConfigForm::FormOf(const TScoringSession* session) const {
    if (session == nullptr) return nullptr;
    // Windows are matched by session address; destroyed windows are skipped.
    for (const QPointer<TScoringForm>& f : Forms)
        if (!f.isNull() && &f->Session() == session) return f.data();
    return nullptr;
}

// The window of the registry's newest session, or null when that session has no attached window.
TScoringForm* TScoringConfigForm::Target() const { return FormOf(Registry.Newest()); }

void TScoringConfigForm::Describe(TScoringForm& form) {
    // Order matters: ShowRecordingInfo sets the range to the whole recording, and ShowScoredRange
    // then replaces it with the scoring range when scoring is active.
    ShowRecordingInfo(form);
    ShowScoredRange(form);
    FillChannelGrid(form);
    // Shown marks the window whose settings the widgets now hold; Served compares against it.
    Shown = &form;
}

void TScoringConfigForm::ShowScoredRange(TScoringForm& form) {
    // A window that scores keeps its range.
    const TScoringSession& s = form.Session();
    if (!s.ScoringActive()) return;
    // Segment indices times seconds per segment: segments 6 to 360 of 10 seconds give 60 to 3600
    // seconds.
    const auto seconds = static_cast<std::int64_t>(s.RecordSeconds());
    SetRange(s.StartSegment() * seconds, s.EndSegment() * seconds);
}

void TScoringConfigForm::Empty() {
    Shown = nullptr;
    for (QLineEdit* e : {RawDataFileEdit, FFTDataFileEdit, OutDataFileEdit}) e->clear();
    for (QLabel* l : {RawDataLengthText, FFTDataLengthText, OutDataLengthText}) l->clear();
    ShowMessage(QString());
    SetRange(0, 86400);
    RecordSegmentLengthEdit->setText("10");
    // Fresh default settings, then no channel rows until a window is described.
    Spectra = TSpectraSettings();
    Spectra.Rows.clear();
    ChannelGroup->setTitle("Channel Information");
    ShowSettings();
}

void TScoringConfigForm::Follow() {
    // A running analysis keeps the settings it was started with.
    if (Busy) {
        // WithProgress calls Follow when the run ends.
        FollowPending = true;
        return;
    }
    FollowPending = false;
    // FormOf finds the attached window of the session the guard now holds; with no session or no
    // such window, the dialog clears and hides.
    TScoringForm* next = FormOf(Guard->Get());
    if (next == nullptr) {
        Empty();
        hide();
        return;
    }
    Describe(*next);
}

// Returns the window a command works on, or null when there is none, a run is going, or the dialog
// shows another window. In that last case the newest window is described instead, so the user sees
// its settings before acting.
TScoringForm* TScoringConfigForm::Served() {
    TScoringForm* target = Target();
    if (target == nullptr || Busy) return nullptr;
    if (target != Shown.data()) {
        // Never run one window's command with another recording's settings.
        Describe(*target);
        return nullptr;
    }
    // The window worked on is the one in front through the command and
    // every question it asks.
    target->BringToFront();
    return target;
}

void TScoringConfigForm::HandOver(TScoringForm& form) {
    // The dialog steps aside for the window it started scoring in: that
    // window is in front and takes the keys.
    hide();
    form.BringToFront();
    form.activateWindow();
}

void TScoringConfigForm::ShowFor(TScoringForm& form) {
    // Only the newest window's recording is shown (and worked on).
    if (Target() != &form) {
        ShowAgain(form);
        return;
    }
    // Describing again replaces the range and channel grid with the window's own values, dropping
    // any edits in the fields.
    Describe(form);
    TDialogOwner::ShowInFront(*this, false);
}

void TScoringConfigForm::ShowAgain(TScoringForm& form) {
    TScoringForm* target = Target();
    if (target != &form) {
        // The message names the newest window's session, or none when there is no newest window.
        Prompt.Notify(kMessageTitle, NewestWindowOnlyText("Score Config", target ? &target->Session() : nullptr));
        return;
    }
    // While a run is going, the fields stay as the run started them. Otherwise the window is
    // described only when it is not the one shown, and its file lengths and message are refreshed.
    if (!Busy) {
        if (Shown.data() != &form) Describe(form);
        ShowFileLengths(form);
    }
    TDialogOwner::ShowInFront(*this);
}

void TScoringConfigForm::ShowRecordingInfo(TScoringForm& form) {
    TScoringSession& s = form.Session();
    const std::int64_t seconds = s.RecordingSeconds();
    RawDataFileEdit->setText(QString::fromStdString(s.RecordingPath()));
    RawDataLengthText->setText(LengthText(seconds));
    // The whole recording is the default range.
    SetRange(0, seconds);
    RecordSegmentLengthEdit->setText(QString::number(s.FileConfig.Info.BlockSeconds));
    ShowFileLengths(form);
}

void TScoringConfigForm::ShowFileLengths(TScoringForm& form) {
    TScoringSession& s = form.Session();
    // The score file is the recording's companion file with the score extension.
    OutDataFileEdit->setText(QString::fromStdString(s.Companions().Find(kScoreExtension)));
    // What the score file holds, not the scoring range.
    OutDataLengthText->setText(s.CanScore() ? QString::fromStdString(s.ScoreFile.HeldLengthText()) : QString());
    const TSpectralFile& spectral = form.SpectralFile();
    FFTDataFileEdit->setText(spectral.IsOpen() ? QString::fromStdString(spectral.Path()) : QString());
    // Epoch count times epoch seconds: 8640 epochs of 10 seconds show as one day.
    FFTDataLengthText->setText(spectral.IsOpen() ? LengthText(spectral.EpochCount() * spectral.EpochSeconds())
                                                 : QString());
    ShowMessage(form.SpectraMessage());
}

void TScoringConfigForm::FillChannelGrid(TScoringForm& form) {
    TScoringSession& s = form.Session();
    // The first channel row becomes the selected one.
    Spectra.CurrentRow = 0;
    // The grid is built from the file configuration and the score's epoch seconds.
    Spectra.FillChannelGrid(s.FileConfig, static_cast<std::int32_t>(s.RecordSeconds()));
    ChannelGroup->setTitle(QString::fromStdString(TSpectraSettings::GridCaption(s.FileConfig)));
    ShowSettings();
}

void TScoringConfigForm::StoreFFTRow() {
    Spectra.StoreFFTRow();
    ShowSettings();
}

void TScoringConfigForm::ApplyWindowRule() {
    Spectra.ApplyWindowRule();
    ShowSettings();
}

void TScoringConfigForm::ShowOptions() {
    const TFFTOptions& o = Spectra.Options;
    // An id outside the list is clamped: 9 shows as the last entry, index 5.
    FFTWindowTypeComboBox->setCurrentIndex(std::clamp(o.WindowId, 0, FFTWindowTypeComboBox->count() - 1));
    WindowSizeComboBox->setCurrentText(QString::number(o.Size));
    ScoreSegmentLengthComboBox->setCurrentText(QString::number(Spectra.EpochSeconds));
    // The maximum is set before the values, so the stored High is not cut by the previous maximum.
    HighFrequencyUpDown->setMaximum(std::max(Spectra.HighMaximum(), HighFrequencyUpDown->minimum()));
    LowFrequencyUpDown->setValue(o.Low);
    HighFrequencyUpDown->setValue(o.High);
    FFTCheckBox->setChecked(o.Apply);
    WindowNumberStaticText->setText(QString::fromStdString(Spectra.WindowNumberText()));
    OverlapStaticText->setText(QString::fromStdString(Spectra.OverlapText()));
    ResolutionStaticText->setText(QString::fromStdString(Spectra.ResolutionText()));
    LowFrequencyLabel->setText(QString::fromStdString(Spectra.FromText()));
    HighFrequencyLabel->setText(QString::fromStdString(Spectra.ToText()));
}

void TScoringConfigForm::ShowSettings() {
    // Filling makes every handler in Connect return early while the widgets are set from Spectra,
    // including the row selection below.
    Filling = true;
    ShowOptions();
    const int rows = static_cast<int>(Spectra.Rows.size());
    // Existing items are reused; only new cells get new items.
    FileSG->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        const auto cells = Spectra.RowTexts(static_cast<std::size_t>(r));
        for (int c = 0; c < TSpectraSettings::kGridColumns; ++c) {
            QTableWidgetItem* item = FileSG->item(r, c);
            if (item == nullptr) {
                item = new QTableWidgetItem();
                FileSG->setItem(r, c, item);
            }
            item->setText(QString::fromStdString(cells[static_cast<std::size_t>(c)]));
        }
    }
    // The stored current row, clamped into the grid, is selected.
    if (rows > 0) FileSG->setCurrentCell(std::clamp(Spectra.CurrentRow, 0, rows - 1), 0);
    Filling = false;
}

void TScoringConfigForm::ShowMessage(const QString& text) { MessageStaticText->setText(text); }

// ----------------------------------------------------------------- range

std::int64_t TScoringConfigForm::StartSecond() const {
    // value() is the last accepted number, which can differ from the text shown; ReadRange reads
    // the shown text instead.
    return TScoringSession::RangeSeconds(StartDayEdit->value(), StartHourEdit->value(), StartMinEdit->value(),
                                         StartSecEdit->value());
}

std::int64_t TScoringConfigForm::EndSecond() const {
    return TScoringSession::RangeSeconds(EndDayEdit->value(), EndHourEdit->value(), EndMinEdit->value(),
                                         EndSecEdit->value());
}

bool TScoringConfigForm::ReadRange(std::int64_t& startSecond, std::int64_t& endSecond) {
    // Fields are read start first, from day to second. The first bad field is reported, focused
    // and selected, and the call returns false.
    const std::array<TScoreTimeEdit*, 8> fields{StartDayEdit, StartHourEdit, StartMinEdit, StartSecEdit,
                                                 EndDayEdit,   EndHourEdit,   EndMinEdit,   EndSecEdit};
    std::array<std::int64_t, 8> v{};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::optional<int> shown = fields[i]->ShownValue();
        if (!shown) {
            Prompt.Notify(kErrorTitle, fields[i]->RefusalText().toStdString());
            fields[i]->setFocus();
            fields[i]->selectAll();
            return false;
        }
        v[i] = *shown;
    }
    // v[0] to v[3] are the start's day, hour, minute and second, and v[4] to v[7] are the end's.
    startSecond = TScoringSession::RangeSeconds(v[0], v[1], v[2], v[3]);
    endSecond = TScoringSession::RangeSeconds(v[4], v[5], v[6], v[7]);
    return true;
}

void TScoringConfigForm::SetRange(std::int64_t startSecond, std::int64_t endSecond) {
    auto put = [](std::int64_t s, QSpinBox* d, QSpinBox* h, QSpinBox* m, QSpinBox* sec) {
        // Negative seconds show as zero. For example, 90061 seconds splits into 1 day, 1 hour, 1
        // minute and 1 second.
        s = std::max<std::int64_t>(s, 0);
        d->setValue(static_cast<int>(s / 86400));
        h->setValue(static_cast<int>(s / 3600 % 24));
        m->setValue(static_cast<int>(s / 60 % 60));
        sec->setValue(static_cast<int>(s % 60));
    };
    put(startSecond, StartDayEdit, StartHourEdit, StartMinEdit, StartSecEdit);
    put(endSecond, EndDayEdit, EndHourEdit, EndMinEdit, EndSecEdit);
}

// -------------------------------------------------------------- commands

void TScoringConfigForm::ManualScoreClick() {
    TScoringForm* form = Served();
    std::int64_t start = 0, end = 0;
    // ReadRange has already told the user what was wrong.
    if (form == nullptr || !ReadRange(start, end)) return;
    // A range the recording does not hold is refused or cut by the session.
    if (!form->StartScoring(start, end)) return;
    // The fields then show the range the session scores.
    ShowScoredRange(*form);
    HandOver(*form);
}

bool TScoringConfigForm::Progress(double fraction, const std::string& text) {
    // The fraction is clamped to 0..1 and scaled to the bar's 0..1000: 0.4567 gives 457.
    RunProgressBar->setValue(static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * 1000)));
    ShowMessage(QString::fromStdString(text));
    if (OnProgress) OnProgress(fraction);
    // Events are handled here, so Cancel clicks and repaints reach the dialog during the run; the
    // call returns false once Cancelled is set.
    QCoreApplication::processEvents();
    return !Cancelled;
}

template <class F>
auto TScoringConfigForm::WithProgress(TScoringForm& form, F run) {
    // Busy is raised first, so Served, Follow, ShowAgain and closeEvent treat the dialog as
    // running while events are processed.
    Busy = true;
    Cancelled = false;
    // The window may be destroyed during the run's event handling; the QPointer lets its busy flag
    // be cleared only if the window still exists.
    QPointer<TScoringForm> guard(&form);
    form.SetBusy(true);
    EnableCommands(false);
    RunProgressBar->setValue(0);
    RunProgressBar->show();
    CancelButton->show();
    // The run gets Progress as its callback, and its result is returned after the panel is
    // restored.
    const auto out = run([this](double fraction, const std::string& text) { return Progress(fraction, text); });
    RunProgressBar->hide();
    CancelButton->hide();
    EnableCommands(true);
    if (!guard.isNull()) guard->SetBusy(false);
    Busy = false;
    // A reset that arrived during the run is handled now.
    if (FollowPending) Follow();
    return out;
}

void TScoringConfigForm::EnableCommands(bool enabled) {
    for (QPushButton* b : {ManualScoreButton, AutoEMGButton, AutoActButton, FFTButton, FFTOKButton})
        b->setEnabled(enabled);
    // The respiration command also needs a live respiration window.
    AutoRSPButton->setEnabled(enabled && !RespirationWindow.isNull());
}

void TScoringConfigForm::AutoFFTClick() {
    TScoringForm* form = Served();
    if (form == nullptr) return;
    // The window rule is applied and shown before the run, so the settings used are the ones
    // displayed.
    Spectra.ApplyWindowRule();
    ShowSettings();
    const TSpectraOutcome out =
        WithProgress(*form, [&](const TProgressCallback& progress) { return form->ComputeSpectra(Spectra, progress); });
    ShowFileLengths(*form);
    ShowMessage(QString::fromStdString(out.MessageLine));
    // Only a complete result is passed on to OnSpectraComputed.
    if (out.Complete()) {
        if (OnSpectraComputed) OnSpectraComputed(out);
        return;
    }
    // Declined, cancelled or failed: the score keeps its epoch length, and the
    // combo box shows it again rather than the length that was not applied.
    if (Spectra.EpochSeconds != static_cast<std::int32_t>(form->Session().RecordSeconds())) {
        Spectra.SetEpochSeconds(static_cast<std::int32_t>(form->Session().RecordSeconds()));
        ShowSettings();
    }
}

void TScoringConfigForm::AutoFractalClick() {
    TScoringForm* form = Served();
    if (form == nullptr) return;
    form->Session().PrepareFractalValues();
    // Nothing is drawn or written: the message line says what was done.
    ShowMessage(QString("Auto Fractal: room made for the fractal values of %1 epochs; no fractal dimension is "
                        "computed or saved here")
                    .arg(static_cast<qulonglong>(form->Session().FractalValues.size())));
}

void TScoringConfigForm::AutoScoreClick(std::int32_t channelType) {
    TScoringForm* form = Served();
    std::int64_t start = 0, end = 0;
    if (form == nullptr || !ReadRange(start, end)) return;
    // The range is checked (and refused with its message) before any run.
    if (start >= end) {
        // Its result is not needed, since no run follows either way.
        form->StartScoring(start, end);
        return;
    }
    TAutoScorer scorer;
    const TAutoScoreOutcome out = WithProgress(*form, [&](const TProgressCallback& progress) {
        return scorer.Start(form->Session(), channelType, start, end, form->MessagePrompt(), progress);
    });
    ShowMessage(out.Cancelled ? QString(kAutoScoreCancelledText) : QString());
    // Nothing more happens when the run was cancelled, gave no result, or when the guard's current
    // window is no longer this one.
    if (out.Cancelled || !out.Result || FormOf(Guard->Get()) != form) return;
    ShowScoredRange(*form);
    HandOver(*form);
}

void TScoringConfigForm::SetRespirationForm(IRespirationRunner* form) {
    Respiration = form;
    // A QPointer, so a closed respiration window reads as null.
    RespirationWindow = form ? form->RunnerWindow() : nullptr;
    // Stays off while a run is going; EnableCommands checks again when the run ends.
    AutoRSPButton->setEnabled(!Busy && form != nullptr);
}

void TScoringConfigForm::AutoRSPClick() {
    TScoringForm* form = Served();
    std::int64_t start = 0, end = 0;
    if (form == nullptr || RespirationWindow.isNull() || !ReadRange(start, end)) return;
    // The range is checked (and refused with its message) before any run.
    if (start >= end) {
        form->StartScoring(start, end);
        return;
    }
    // Copied before the run, so a change of respiration form during the run's event handling does
    // not change what is evaluated or shown.
    IRespirationRunner* respiration = Respiration;
    const QPointer<QWidget> window = RespirationWindow;
    const TRespirationOutcome out = WithProgress(*form, [&](const TProgressCallback& progress) {
        return respiration->Evaluate(*form, start, end, progress);
    });
    // The runner's message appears only for a cancelled run.
    ShowMessage(out.Cancelled ? QString::fromStdString(out.Result.Message) : QString());
    if (!out.Complete() || window.isNull()) return;
    // On a complete result the respiration window comes forward and the dialog hides.
    window->show();
    window->raise();
    hide();
}

void TScoringConfigForm::closeEvent(QCloseEvent* event) {
    if (Busy) {
        // Closing during a run stops the run; the dialog stays.
        CancelRun();
        event->ignore();
        return;
    }
    // Closing outside a run also closes the newest window, through its MDI sub-window when it sits
    // in one.
    event->accept();
    if (TScoringForm* form = Target()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget()))
            sub->close();
        else
            form->close();
    }
}
