#include "recording/DaqUnit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "common/Prompt.h"
#include "acquisition/BoardDriver.h"
#include "recording/DaqConfigurationPage.h"
#include "recording/DaqExperimentPage.h"
#include "recording/LiveDisplay.h"
#include "acquisition/RecordSetup.h"
#include "simulation/SimulatedBoard.h"
#include "widgets/FileDialog.h"

using namespace korvalin;
using namespace korvalin::gui;

namespace {

constexpr int kTickMs = 100;
constexpr int kFirstDisplayTab = 2;  // after "Configuration" and "Experiment"
// The calibration window comes with its own issue; until then "Cal" stays off.
constexpr bool kCalibrationAvailable = false;

const char* const kScaleTypes[] = {"ALL", "EEG", "EMG", "TMP", "ACT", "EOG", "ECG", "BLP", "RSP", "PZA"};

}  // namespace

TDaqForm::TDaqForm(const TRecordContext& context, QWidget* parent) : QWidget(parent), Context(context) {
    setObjectName("DaqForm");
    setWindowTitle("Record");

    BoardDriver = Context.Board;
    if (!BoardDriver) {
        OwnBoard = std::make_unique<TSimulatedBoard>(*Context.Clock, Context.BoardSeed);
        BoardDriver = OwnBoard.get();
    }
    Simulated = dynamic_cast<TSimulatedBoard*>(BoardDriver);
    SetupModel = std::make_unique<TRecordSetup>(*Context.Prompt, *Context.Clock);
    AcquisitionEngine = std::make_unique<TAcquisitionEngine>(SetupModel->Config(), SetupModel->Subjects(),
                                                             *BoardDriver, *Context.Clock, *Context.Prompt);
    AcquisitionEngine->SetListener(this);

    AcquisitionTimer = Context.DaqTimer;
    if (!AcquisitionTimer) {
        AcquisitionTimer = new QTimer(this);
        AcquisitionTimer->setInterval(kTickMs);
    }
    AcquisitionTimer->stop();
    connect(AcquisitionTimer, &QTimer::timeout, this, &TDaqForm::StepAcquisition);
    CalTimer = Context.CalibrationTimer;
    if (!CalTimer) {
        CalTimer = new QTimer(this);
        CalTimer->setInterval(kTickMs);
    }
    CalTimer->stop();
    connect(CalTimer, &QTimer::timeout, this, &TDaqForm::StepCalibration);

    NoticeHandler = [this](const QString& title, const QString& text) {
        const bool question = title == kMessageTitle;
        auto* box = new QMessageBox(question ? QMessageBox::Information : QMessageBox::Warning, title, text,
                                    question ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
    };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    Pages = new QTabWidget(this);
    Pages->setObjectName("PageControl");
    ConfigPage = new TDaqConfigurationPage(*SetupModel, *Context.Prompt, Pages);
    ExpPage = new TDaqExperimentPage(*SetupModel, *Context.Prompt, Pages);
    Live = new TLiveDisplay(*SetupModel, *AcquisitionEngine, Pages);
    Pages->addTab(ConfigPage, "Configuration");
    Pages->addTab(ExpPage, "Experiment");
    for (int p = 0; p < TLiveDisplay::kPageCount; ++p)
        Pages->addTab(Live->DisplayPanel(p), QString("Display Page %1").arg(p + 1));
    layout->addWidget(BuildButtonBar());
    layout->addWidget(Pages, 1);

    connect(ConfigPage, &TDaqConfigurationPage::SubjectsChanged, this, &TDaqForm::SubjectsRebuilt);
    connect(ConfigPage, &TDaqConfigurationPage::SelectionChanged, this, &TDaqForm::SelectionChanged);
    connect(ConfigPage, &TDaqConfigurationPage::TestStateChanged, this,
            [this](int state) { AcquisitionEngine->SetForcedOnlineState(state); });
    connect(ExpPage, &TDaqExperimentPage::SelectionChanged, this, &TDaqForm::SelectionChanged);
    connect(ExpPage, &TDaqExperimentPage::SubjectNamesChanged, this, [this] {
        Live->RefreshAllStatus();
        emit LiveChartRedraw(SetupModel->CurrentSubject());
    });
    connect(ExpPage, &TDaqExperimentPage::ShowSecondsChanged, this, [this](int s) { ShowLength->setValue(s); });
    connect(Live, &TLiveDisplay::PageCountChanged, this, &TDaqForm::ShowPageCount);
    connect(Live, &TLiveDisplay::OnClicked, this, &TDaqForm::OnButtonClick);
    connect(Live, &TLiveDisplay::OffClicked, this, &TDaqForm::OffButtonClick);
    connect(Live, &TLiveDisplay::StimClicked, this, &TDaqForm::StimBoxClick);
    connect(Live, &TLiveDisplay::ImageClicked, this, &TDaqForm::ImageClick);
    connect(Live, &TLiveDisplay::ImageDoubleClicked, this, &TDaqForm::ImageDoubleClick);

    BoardName->setText(QString::fromStdString(AcquisitionEngine->ReadBoardName()));
    Live->CreateDisplayPanels();
    ShowPageCount(Live->PageCount());
    Live->RefreshAllStatus();
}

TDaqForm::~TDaqForm() {
    // The engine closes what is still open; nothing of the window may hear of it.
    AcquisitionEngine->SetListener(nullptr);
    for (QTimer* t : {AcquisitionTimer.data(), CalTimer.data()})
        if (t) {
            t->stop();
            disconnect(t, nullptr, this, nullptr);
        }
    // The live display first: it watches its pages and reads the set-up.
    delete Live;
    Live = nullptr;
    delete Pages;
    Pages = nullptr;
}

QWidget* TDaqForm::BuildButtonBar() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    Run = new QPushButton("Run", bar);
    Stop = new QPushButton("Stop", bar);
    Cal = new QPushButton("Cal", bar);
    Run->setObjectName("RunButton");
    Stop->setObjectName("StopButton");
    Cal->setObjectName("CalButton");
    Stop->setEnabled(false);
    Cal->setEnabled(kCalibrationAvailable);
    connect(Run, &QPushButton::clicked, this, &TDaqForm::RunButtonClick);
    connect(Stop, &QPushButton::clicked, this, &TDaqForm::StopButtonClick);
    connect(Cal, &QPushButton::clicked, this, &TDaqForm::CalibrateButtonClick);
    for (QPushButton* b : {Run, Stop, Cal}) {
        b->setMinimumWidth(48);
        row->addWidget(b);
    }
    row->addSpacing(8);

    auto small = [bar](const char* caption) {
        auto* b = new QPushButton(caption, bar);
        b->setMaximumWidth(48);
        return b;
    };
    auto* yUp = small("Y ++");
    auto* yDown = small("Y --");
    ScaleType = new QComboBox(bar);
    for (const char* t : kScaleTypes) ScaleType->addItem(t);
    ScaleType->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* xUp = small("X ++");
    auto* xDown = small("X --");
    connect(yUp, &QPushButton::clicked, this, [this] { Live->ScaleY(0.95f, ScaleType->currentText()); });
    connect(yDown, &QPushButton::clicked, this, [this] { Live->ScaleY(1.05f, ScaleType->currentText()); });
    connect(xUp, &QPushButton::clicked, this, [this] { Live->ScaleX(1.025f); });
    connect(xDown, &QPushButton::clicked, this, [this] { Live->ScaleX(0.975f); });
    FFTButton = small("FFT");
    FFTButton->setCheckable(true);
    FFTButton->setChecked(true);
    connect(FFTButton, &QPushButton::toggled, this, [this](bool on) { Live->SetShowFFT(on); });
    SEFButton = small("SEF");
    SEFButton->setCheckable(true);
    connect(SEFButton, &QPushButton::toggled, this, [this](bool on) { Live->SetShowSEF(on); });
    for (QWidget* w : std::initializer_list<QWidget*>{yUp, yDown, ScaleType, xUp, xDown, FFTButton, SEFButton})
        row->addWidget(w);
    row->addSpacing(8);

    row->addWidget(new QLabel("Pages", bar));
    PageCount = new QSpinBox(bar);
    PageCount->setObjectName("PageNumUpDown");
    PageCount->setRange(1, TLiveDisplay::kPageCount);
    connect(PageCount, &QSpinBox::valueChanged, this, [this](int n) { Live->SetPageCount(n); });
    row->addWidget(PageCount);
    row->addSpacing(8);
    row->addWidget(new QLabel("Columns", bar));
    auto* columns = new QButtonGroup(bar);
    for (int c : {1, 2, 3, 4, kAutoColumns}) {
        auto* b = new QRadioButton(c == kAutoColumns ? QString("Auto") : QString::number(c), bar);
        columns->addButton(b, c);
        ColumnButtons.push_back(b);
        row->addWidget(b);
    }
    columns->button(2)->setChecked(true);
    connect(columns, &QButtonGroup::idClicked, this, [this](int c) { Live->SetColumnChoice(c); });
    row->addSpacing(8);
    row->addWidget(new QLabel("Show", bar));
    ShowLength = new QSpinBox(bar);
    ShowLength->setObjectName("ShowLengthUpDown");
    ShowLength->setRange(1, 60);
    ShowLength->setValue(SetupModel->Timing.ShowLengthSeconds());
    ShowLength->setSuffix(" s");
    ShowLength->setMinimumWidth(ShowLength->fontMetrics().horizontalAdvance("60 s") + 36);
    connect(ShowLength, &QSpinBox::valueChanged, this, [this](int s) { Live->SetShowSeconds(s); });
    row->addWidget(ShowLength);
    row->addStretch(1);
    BoardName = new QLabel(bar);
    BoardName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    BoardName->setObjectName("BoardLabel");
    // The board's name takes what room is left; the controls come first.
    BoardName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(BoardName, 1);
    return bar;
}

QRadioButton* TDaqForm::ColumnButton(int columns) const {
    for (QRadioButton* b : ColumnButtons)
        if (b->text() == (columns == kAutoColumns ? QString("Auto") : QString::number(columns))) return b;
    return nullptr;
}

bool TDaqForm::Recording() const { return AcquisitionEngine->Recording(); }
bool TDaqForm::Calibrating() const { return AcquisitionEngine->Calibrating(); }

// ------------------------------------------------------------------ set-up

void TDaqForm::SubjectsRebuilt() {
    BoardName->setText(QString::fromStdString(AcquisitionEngine->ReadBoardName()));
    Live->CreateDisplayPanels();
    Live->RefreshAllStatus();
    ExpPage->Refresh();
}

void TDaqForm::SelectionChanged() { ConfigPage->ShowSelection(); }

void TDaqForm::ShowPageCount(int pages) {
    for (int p = 0; p < TLiveDisplay::kPageCount; ++p) Pages->setTabVisible(kFirstDisplayTab + p, p < pages);
    if (PageCount->value() != pages) PageCount->setValue(pages);
}

void TDaqForm::SetPagesEnabled(bool enabled) {
    ConfigPage->setEnabled(enabled);
    ExpPage->setEnabled(enabled);
}

// ------------------------------------------------------------------ configuration files

void TDaqForm::LoadConfig(TFileDialog& dialog) {
    dialog.FileName = TRecordSetup::ConfigDialogFileName;
    dialog.DefaultExt = TRecordSetup::ConfigDefaultExtension;
    dialog.Filter = TRecordSetup::ConfigOpenFilter;
    dialog.FilterIndex = 1;
    if (!dialog.Execute()) return;
    LoadConfigFile(dialog.FileName.toStdString());
}

void TDaqForm::SaveConfig(TFileDialog& dialog) {
    dialog.FileName = TRecordSetup::ConfigDialogFileName;
    dialog.DefaultExt = TRecordSetup::ConfigDefaultExtension;
    dialog.Filter = TRecordSetup::ConfigSaveFilter;
    dialog.FilterIndex = 1;
    if (!dialog.Execute()) return;
    SaveConfigFile(dialog.FileName.toStdString());
}

bool TDaqForm::LoadConfigFile(const std::string& path) {
    // Refused (with its message) while a scan has files or buffers open.
    const bool busy = AcquisitionEngine->State() != TEngineState::Idle;
    if (!SetupModel->LoadConfig(path, busy)) return false;
    ConfigPage->RefreshGrids();
    SubjectsRebuilt();
    return true;
}

bool TDaqForm::SaveConfigFile(const std::string& path) { return SetupModel->SaveConfig(path).Ok; }

// ------------------------------------------------------------------ run and stop

void TDaqForm::WireSimulatedBoard() {
    if (!Simulated) return;
    Simulated->DisconnectAll();
    const auto& subjects = SetupModel->Subjects();
    for (std::size_t s = 0; s < subjects.size(); ++s)
        for (std::int32_t c = 0; c < subjects[s].Info.ADCount && c < static_cast<std::int32_t>(subjects[s].ADChannels.size()); ++c)
            Simulated->ConnectChannel(static_cast<int>(s), subjects[s].ADChannels[static_cast<std::size_t>(c)].Head());
}

void TDaqForm::RunButtonClick() {
    if (AcquisitionEngine->State() != TEngineState::Idle) return;
    Pages->setCurrentIndex(kFirstDisplayTab);
    SetupModel->Timing.MakeFileNames();
    SetupModel->Timing.CommitLength();
    TAcquisitionSettings settings;
    SetupModel->Timing.FillRunSettings(settings);
    settings.StimulationOn = Stimulation;
    settings.TickMs = AcquisitionTimer ? AcquisitionTimer->interval() : kTickMs;
    settings.ShowSEF = Live->ShowSEF();
    WireSimulatedBoard();
    const TResult r = AcquisitionEngine->StartRecording(settings);
    if (!r) {
        // An empty message: the user declined to overwrite.
        if (!r.Message.empty()) Context.Prompt->Notify(kErrorTitle, r.Message);
        Live->RefreshAllStatus();
        return;
    }
    Live->ResetForScan();
    FFTButton->setChecked(true);
    // The scan starts with every subject's output off.
    for (int i = 0; i < Live->PanelCount(); ++i) Live->Panel(i)->SetStimChecked(false);
    emit LiveChartReset();
    ScanStarted();
}

void TDaqForm::CalibrateButtonClick() {
    // The calibration window that sets the rate and shows the scan comes later.
}

void TDaqForm::ScanStarted() {
    Run->setEnabled(false);
    Cal->setEnabled(false);
    Stop->setEnabled(true);
    SetPagesEnabled(false);
    ExpPage->ShowRecordingColumns();
    ExpPage->RefreshGrid();
    Live->RefreshAllStatus();
    Live->DrawTraces();
    if (Recording() && AcquisitionTimer) AcquisitionTimer->start();
    if (Calibrating() && CalTimer) CalTimer->start();
    emit ScanStateChanged();
}

void TDaqForm::ScanStopped() {
    if (AcquisitionTimer) AcquisitionTimer->stop();
    if (CalTimer) CalTimer->stop();
    Run->setEnabled(true);
    Cal->setEnabled(kCalibrationAvailable);
    Stop->setEnabled(false);
    SetPagesEnabled(true);
    Live->RefreshAllStatus();
    emit ScanStateChanged();
}

void TDaqForm::StopButtonClick() {
    if (AcquisitionEngine->State() == TEngineState::Idle) return;
    if (AcquisitionEngine->Stop()) ScanStopped();
}

void TDaqForm::StepAcquisition() {
    if (AcquisitionEngine->Recording()) AcquisitionEngine->Tick();
}

void TDaqForm::StepCalibration() {
    if (AcquisitionEngine->Calibrating()) AcquisitionEngine->Tick();
}

void TDaqForm::closeEvent(QCloseEvent* event) {
    // Asks "Quit?" and "Turn Off?" while recording; a calibration scan is stopped first.
    if (!AcquisitionEngine->RequestClose()) {
        event->ignore();
        return;
    }
    if (!Run->isEnabled()) ScanStopped();
    event->accept();
    emit Closed();
}

// ------------------------------------------------------------------ engine

void TDaqForm::SecondsProcessed(int) {
    Live->DrawTraces();
    ++Draws;
    emit LiveChartRedraw(SetupModel->CurrentSubject());
}

void TDaqForm::Notice(const std::string& title, const std::string& text) {
    NoticeLog.push_back(text);
    if (NoticeHandler) NoticeHandler(QString::fromStdString(title), QString::fromStdString(text));
}

void TDaqForm::SubjectChanged(int subject) { Live->RefreshStatus(subject); }

// ------------------------------------------------------------------ live panels

void TDaqForm::OnButtonClick(int subject) {
    AcquisitionEngine->StartSubject(subject);
    SetupModel->SelectSubject(subject);
    ConfigPage->ShowSelection();
    Live->RefreshStatus(subject);
}

void TDaqForm::OffButtonClick(int subject) {
    if (Context.Prompt->Ask(kMessageTitle, kTurnOffQuestion, TPromptButtons::OkCancel) == TPromptAnswer::Ok)
        AcquisitionEngine->CloseSubjectFiles(subject);
    SetupModel->SelectSubject(subject);
    ConfigPage->ShowSelection();
    Live->RefreshStatus(subject);
}

void TDaqForm::StimBoxClick(int subject, bool checked) {
    ToggleStimulation(subject, checked);
    SetupModel->SelectSubject(subject);
    ConfigPage->ShowSelection();
}

void TDaqForm::ImageClick(int subject) {
    SetupModel->SelectSubject(subject);
    ConfigPage->ShowSelection();
}

void TDaqForm::ImageDoubleClick(int subject) {
    if (Calibrating() || !Recording()) return;
    SetupModel->SelectSubject(subject);
    ConfigPage->ShowSelection();
    emit LiveChartRequested(subject);
}

void TDaqForm::SetStimulationOn(bool on) {
    Stimulation = on;
    Live->SetStimulationShown(on);
}

void TDaqForm::ToggleStimulation(int subject, bool on) { AcquisitionEngine->ToggleStimulation(subject, on); }
