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
#include "deprivation/CriteriaEditor.h"
#include "acquisition/BoardDriver.h"
#include "recording/ADChannelConfig.h"
#include "recording/CalibrationUnit.h"
#include "recording/DaqConfigurationPage.h"
#include "recording/DaqExperimentPage.h"
#include "recording/LiveDisplay.h"
#include "acquisition/RecordSetup.h"
#include "comedi/BoardChoice.h"
#include "comedi/ComediLibrary.h"
#include "recording/BoardChoiceBox.h"
#include "simulation/SimulatedBoard.h"
#include "widgets/DialogOwner.h"
#include "widgets/FileDialog.h"
#include "widgets/FlowLayout.h"

using namespace korvalin;
using namespace korvalin::gui;

namespace {

constexpr int kTickMs = 100;
constexpr int kFirstDisplayTab = 2;  // after "Configuration" and "Experiment"

const char* const kScaleTypes[] = {"ALL", "EEG", "EMG", "TMP", "ACT", "EOG", "ECG", "BLP", "RSP", "PZA"};

// Locks (or unlocks) everything under `root` but `keep` and the widgets that
// hold it. Only widgets that were enabled are locked, and only those are
// unlocked again, so that buttons disabled for their own reasons stay so.
void LockAllBut(QWidget* root, bool locked, QWidget* keep) {
    static const char* const kLocked = "lockedWhileRecording";
    if (root != keep && !root->isAncestorOf(keep)) {
        if (locked && !root->testAttribute(Qt::WA_ForceDisabled)) {
            root->setProperty(kLocked, true);
            root->setEnabled(false);
        } else if (!locked && root->property(kLocked).toBool()) {
            root->setProperty(kLocked, QVariant());
            root->setEnabled(true);
        }
        return;
    }
    for (QWidget* child : root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != keep && !child->isWindow()) LockAllBut(child, locked, keep);
}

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
    Choice = std::make_unique<TBoardChoice>(*BoardDriver);
    BoardDriver = Choice.get();
    if (!Context.Comedi) OwnComedi = std::make_unique<TComediLibrary>();
    SetupModel = std::make_unique<TRecordSetup>(*Context.Prompt, *Context.Clock);
    AcquisitionEngine = std::make_unique<TAcquisitionEngine>(SetupModel->Config(), SetupModel->Subjects(),
                                                             *BoardDriver, *Context.Clock, *Context.Prompt);
    AcquisitionEngine->SetListener(this);
    Random = std::make_unique<TSeededRandom>(Context.BoardSeed ^ 0x5d5d5d5dULL);
    OwnProtocol = std::make_unique<TProtocolSettings>();
    OwnRelay = std::make_unique<TRelayPanel>(*BoardDriver, *Random);
    ProtocolModel = OwnProtocol.get();
    RelayModel = OwnRelay.get();
    Control = std::make_unique<TOnlineControl>(*ProtocolModel, SetupModel->Config(), SetupModel->Subjects(),
                                               *AcquisitionEngine, *BoardDriver, *RelayModel, *Random, *Context.Clock);
    Control->SetListener(this);
    AcquisitionEngine->SetOnlineControl(this);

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
        TDialogOwner::Adopt(*box, this);  // shown without waiting: the acquisition runs on
        box->show();
    };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    Pages = new QTabWidget(this);
    Pages->setObjectName("PageControl");
    ConfigPage = new TDaqConfigurationPage(*SetupModel, *Context.Prompt, Pages);
    ExpPage = new TDaqExperimentPage(*SetupModel, *Context.Prompt, Pages);
    Live = new TLiveDisplay(*SetupModel, *AcquisitionEngine, Pages);
    // While a subject records, its line is the online control's: state, role, partner, motor, rotations.
    Live->SetStatusSource([this](int subject) -> std::string {
        if (!AcquisitionEngine->Recording() || subject < 0 || subject >= SetupModel->SubjectCount() ||
            AcquisitionEngine->Phase(subject) != TSubjectPhase::Recording)
            return {};
        Control->ShowSubjectStatus(subject);  // fresh after an "On" or "Off" between seconds
        return Control->Status(subject);
    });
    Pages->addTab(ConfigPage, "Configuration");
    Pages->addTab(ExpPage, "Experiment");
    for (int p = 0; p < TLiveDisplay::kPageCount; ++p)
        Pages->addTab(Live->DisplayTab(p), QString("Display Page %1").arg(p + 1));
    Bar = BuildButtonBar();
    layout->addWidget(Bar);
    layout->addWidget(Pages, 1);

    connect(ConfigPage, &TDaqConfigurationPage::SubjectsChanged, this, [this] {
        SubjectsRebuilt();
        emit SubjectSetChanged();
    });
    connect(ConfigPage, &TDaqConfigurationPage::SelectionChanged, this, &TDaqForm::SelectionChanged);
    connect(ConfigPage, &TDaqConfigurationPage::TestStateChanged, this,
            [this](int state) {
                AcquisitionEngine->SetForcedOnlineState(state);
                ProtocolModel->SimulatedState = state;
            });
    connect(ExpPage, &TDaqExperimentPage::SelectionChanged, this, &TDaqForm::SelectionChanged);
    connect(ExpPage, &TDaqExperimentPage::SubjectNamesChanged, this, [this] {
        Live->RefreshAllStatus();
        emit LiveChartRedraw(SetupModel->CurrentSubject());
    });
    connect(ExpPage, &TDaqExperimentPage::LengthDaysChanged, this, &TDaqForm::LengthDaysChanged);
    connect(ExpPage, &TDaqExperimentPage::ShowSecondsChanged, this, [this](int s) { ShowLength->setValue(s); });
    connect(Live, &TLiveDisplay::PageCountChanged, this, &TDaqForm::ShowPageCount);
    connect(Live, &TLiveDisplay::OnClicked, this, &TDaqForm::OnButtonClick);
    connect(Live, &TLiveDisplay::OffClicked, this, &TDaqForm::OffButtonClick);
    connect(Live, &TLiveDisplay::StimClicked, this, &TDaqForm::StimBoxClick);
    connect(Live, &TLiveDisplay::ImageClicked, this, &TDaqForm::ImageClick);
    connect(Live, &TLiveDisplay::ImageDoubleClicked, this, &TDaqForm::ImageDoubleClick);

    auto* boardBox = new TBoardChoiceBox(*Choice, Context.Comedi ? *Context.Comedi : *OwnComedi, *Context.Prompt, ConfigPage);
    ConfigPage->SetBoardBox(boardBox);
    connect(boardBox, &TBoardChoiceBox::BoardChanged, this,
            [this] { BoardName->setText(QString::fromStdString(AcquisitionEngine->ReadBoardName())); });

    BoardName->setText(QString::fromStdString(AcquisitionEngine->ReadBoardName()));
    Live->CreateDisplayPanels();
    ShowPageCount(Live->PageCount());
    Live->RefreshAllStatus();
    ShowStimulationIndications();
}

TDaqForm::~TDaqForm() {
    // The engine closes what is still open; nothing of the window may hear of it.
    AcquisitionEngine->SetListener(nullptr);
    // Motors still turning stop with the window; then the control goes before the engine.
    if (AcquisitionEngine->Recording()) Control->StopAllMotors();
    AcquisitionEngine->SetOnlineControl(nullptr);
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
    // Groups of controls that wrap onto a second line on a narrow window.
    auto* bar = new QWidget(this);
    auto* flow = new TFlowLayout(bar, 8, 2);
    flow->setContentsMargins(0, 0, 0, 0);
    auto group = [bar, flow] {
        auto* box = new QWidget(bar);
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        flow->addWidget(box);
        return layout;
    };
    QHBoxLayout* row = group();
    Run = new QPushButton("Run", bar);
    Stop = new QPushButton("Stop", bar);
    Cal = new QPushButton("Cal", bar);
    Run->setObjectName("RunButton");
    Stop->setObjectName("StopButton");
    Cal->setObjectName("CalButton");
    Stop->setEnabled(false);
    connect(Run, &QPushButton::clicked, this, &TDaqForm::RunButtonClick);
    connect(Stop, &QPushButton::clicked, this, &TDaqForm::StopButtonClick);
    connect(Cal, &QPushButton::clicked, this, &TDaqForm::CalibrateButtonClick);
    for (QPushButton* b : {Run, Stop, Cal}) {
        b->setMinimumWidth(48);
        row->addWidget(b);
    }
    row = group();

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
    row = group();

    row->addWidget(new QLabel("Pages", bar));
    PageCount = new QSpinBox(bar);
    PageCount->setObjectName("PageNumUpDown");
    PageCount->setRange(1, TLiveDisplay::kPageCount);
    connect(PageCount, &QSpinBox::valueChanged, this, [this](int n) { Live->SetPageCount(n); });
    row->addWidget(PageCount);
    row = group();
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
    row = group();
    row->addWidget(new QLabel("Show", bar));
    ShowLength = new QSpinBox(bar);
    ShowLength->setObjectName("ShowLengthUpDown");
    ShowLength->setRange(1, 60);
    ShowLength->setValue(SetupModel->Timing.ShowLengthSeconds());
    ShowLength->setSuffix(" s");
    ShowLength->setMinimumWidth(ShowLength->fontMetrics().horizontalAdvance("60 s") + 36);
    connect(ShowLength, &QSpinBox::valueChanged, this, [this](int s) { Live->SetShowSeconds(s); });
    row->addWidget(ShowLength);
    BoardName = new QLabel(bar);
    BoardName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    BoardName->setObjectName("BoardLabel");
    // The board's name takes what room is left of its line, on the right.
    BoardName->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    flow->addWidget(BoardName);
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
    // The panels show the new subjects, not how the last recording ended.
    AcquisitionEngine->ForgetEndedRecording();
    BoardName->setText(QString::fromStdString(AcquisitionEngine->ReadBoardName()));
    Live->CreateDisplayPanels();
    Live->RefreshAllStatus();
    ShowStimulationIndications();
    ExpPage->ClearRecordingColumns();
    ExpPage->Refresh();
}

void TDaqForm::SelectionChanged() { ConfigPage->ShowSelection(); }

void TDaqForm::ShowPageCount(int pages) {
    for (int p = 0; p < TLiveDisplay::kPageCount; ++p) Pages->setTabVisible(kFirstDisplayTab + p, p < pages);
    if (PageCount->value() != pages) PageCount->setValue(pages);
}

void TDaqForm::SetPagesEnabled(bool enabled) {
    // "SD" stays available while recording: it brings the protocol window back.
    LockAllBut(ConfigPage, !enabled, ConfigPage->SDButton());
    ExpPage->setEnabled(enabled);
}

// ------------------------------------------------------------------ configuration files

void TDaqForm::LoadConfig(TFileDialog& dialog) {
    // While a scan runs no file is asked for that could not be loaded: the
    // refusal is told at once.
    if (AcquisitionEngine->State() != TEngineState::Idle) {
        SetupModel->LoadConfig({}, true);
        return;
    }
    dialog.FileName = TRecordSetup::ConfigDialogFileName;
    dialog.DefaultExt = TRecordSetup::ConfigDefaultExtension;
    dialog.Filter = TRecordSetup::ConfigOpenFilter;
    dialog.FilterIndex = 1;
    if (!dialog.Execute(this)) return;
    LoadConfigFile(dialog.FileName.toStdString());
}

void TDaqForm::SaveConfig(TFileDialog& dialog) {
    dialog.FileName = TRecordSetup::ConfigDialogFileName;
    dialog.DefaultExt = TRecordSetup::ConfigDefaultExtension;
    dialog.Filter = TRecordSetup::ConfigSaveFilter;
    dialog.FilterIndex = 1;
    if (!dialog.Execute(this)) return;
    SaveConfigFile(dialog.FileName.toStdString());
}

bool TDaqForm::LoadConfigFile(const std::string& path) {
    // Refused (with its message) while a scan has files or buffers open.
    const bool busy = AcquisitionEngine->State() != TEngineState::Idle;
    if (!SetupModel->LoadConfig(path, busy)) return false;
    ConfigPage->RefreshGrids();
    SubjectsRebuilt();
    emit ConfigFileLoaded(path);
    return true;
}

bool TDaqForm::SaveConfigFile(const std::string& path) {
    // With the protocol window's settings: both files or neither.
    if (ProtocolSource) {
        const TProtocolFile protocol = ProtocolSource();
        // Criteria that would not come back with the configuration: asked first.
        if (const std::string question = CriteriaNotKeptQuestion(protocol);
            !question.empty() && Context.Prompt->Ask(kMessageTitle, question, TPromptButtons::OkCancel) != TPromptAnswer::Ok)
            return false;
        const auto both = [&protocol](const std::string& p, const TRecordingConfig& config,
                                      const std::vector<TFileConfig>& subjects) {
            return SaveConfigurationWithProtocol(p, config, subjects, protocol);
        };
        return SetupModel->SaveConfig(path, both).Ok;
    }
    return SetupModel->SaveConfig(path).Ok;
}

// ------------------------------------------------------------------ run and stop

void TDaqForm::WireSimulatedBoard() {
    if (!Simulated) return;
    Simulated->DisconnectAll();
    auto& subjects = SetupModel->Subjects();
    // The simulated respiration input carries the breathing volume in µL: a
    // respiration channel still holding its type's calibration (in mL), or
    // the board's figures under "mL" (the editor's Apply gives every channel
    // its type's unit), takes the board's calibration, as a configuration
    // made for the simulated board has, so that what is recorded says its
    // unit. A calibration the user entered stays.
    if (Choice->IsSimulated()) {
        TADChannelConfig typeDefault, board;
        SetChannelType(typeDefault, ctRSP);
        SetChannelType(board, ctRSP);
        TSimulatedBoard::CalibrateRespiration(board);
        auto same = [](const TADChannelConfig& a, const TADChannelConfig& b) {
            return a.InLow == b.InLow && a.InHigh == b.InHigh && a.OutLow == b.OutLow && a.OutHigh == b.OutHigh &&
                   a.Slope == b.Slope;
        };
        bool changed = false;
        for (auto& s : subjects)
            for (std::int32_t c = 0; c < s.Info.ADCount && c < static_cast<std::int32_t>(s.ADChannels.size()); ++c) {
                TADChannelConfig& ch = s.ADChannels[static_cast<std::size_t>(c)];
                if (ch.ChannelType == ctRSP && ch.InputUnit.Str() == typeDefault.InputUnit.Str() &&
                    (same(ch, typeDefault) || same(ch, board))) {
                    TSimulatedBoard::CalibrateRespiration(ch);
                    changed = true;
                }
            }
        if (changed) ConfigPage->RefreshGrids();
    }
    for (std::size_t s = 0; s < subjects.size(); ++s)
        for (std::int32_t c = 0; c < subjects[s].Info.ADCount && c < static_cast<std::int32_t>(subjects[s].ADChannels.size()); ++c)
            Simulated->ConnectChannel(static_cast<int>(s), subjects[s].ADChannels[static_cast<std::size_t>(c)].Head());
}

void TDaqForm::RunButtonClick() {
    if (AcquisitionEngine->State() != TEngineState::Idle) return;
    if (RunCheck && !RunCheck()) return;
    Pages->setCurrentIndex(kFirstDisplayTab);
    // The start the pickers show is the one waited for, "OK" pressed or not.
    SetupModel->Timing.ApplyPickersAtRun();
    SetupModel->Timing.MakeFileNames();
    SetupModel->Timing.CommitLength();
    TAcquisitionSettings settings;
    SetupModel->Timing.FillRunSettings(settings);
    settings.StimulationOn = Stimulation;
    settings.TickMs = AcquisitionTimer ? AcquisitionTimer->interval() : kTickMs;
    settings.ShowSEF = Live->ShowSEF();
    WireSimulatedBoard();
    if (const TResult prepared = PrepareOnlineControl(); !prepared) {
        Context.Prompt->Notify(kErrorTitle, prepared.Message);
        return;
    }
    settings.StimulationOn = Stimulation;
    Choice->SetNeeds(BoardNeedsOf(SetupModel->Subjects(), settings.StimulationOn, ProtocolModel->SDOn()));
    const TResult r = AcquisitionEngine->StartRecording(settings);
    if (!r) {
        // An empty message: the user declined to overwrite.
        if (!r.Message.empty()) Context.Prompt->Notify(kErrorTitle, r.Message);
        Live->RefreshAllStatus();
        ExpPage->RefreshGrid();
        return;
    }
    Live->ResetForScan();
    FFTButton->setChecked(true);
    // The scan starts with every subject's output off.
    ShowStimulationIndications();
    emit LiveChartReset();
    ScanStarted();
}

void TDaqForm::CalibrateButtonClick() {
    if (AcquisitionEngine->State() != TEngineState::Idle || !CalibrationForm) return;
    WireSimulatedBoard();
    // The calibration window is prepared and shown; it tells the rate to scan at.
    const int rate = CalibrationForm->PrepareCalibration();
    CalibrationForm->show();
    CalibrationForm->raise();
    Choice->SetNeeds(BoardNeedsOf(SetupModel->Subjects(), false, false));
    const TResult r = AcquisitionEngine->StartCalibration(rate);
    if (!r) {
        // An empty message: the user declined a question of the board.
        if (!r.Message.empty()) Context.Prompt->Notify(kErrorTitle, r.Message);
        return;
    }
    Live->ResetForScan();
    CalibrationForm->SetPanelEnabled(true);
    ScanStarted();
    CalibrationForm->StartScan();
}

void TDaqForm::SetDeprivation(TProtocolSettings* protocol, TRelayPanel* relay) {
    // The control reads the models by reference: it is rebuilt, never while a scan runs.
    if (AcquisitionEngine->State() != TEngineState::Idle) return;
    ProtocolModel = protocol ? protocol : OwnProtocol.get();
    RelayModel = relay ? relay : OwnRelay.get();
    Control = std::make_unique<TOnlineControl>(*ProtocolModel, SetupModel->Config(), SetupModel->Subjects(),
                                               *AcquisitionEngine, *BoardDriver, *RelayModel, *Random, *Context.Clock);
    Control->SetListener(this);
    AcquisitionEngine->SetOnlineControl(this);
}

void TDaqForm::InitOnlineControl() {
    ProtocolDroveOutputs = false;
    Control->InitOnlineControl();
}
void TDaqForm::StepMotors() { Control->StepMotors(); }
void TDaqForm::ScoreSubject(int subject) { Control->ScoreSubject(subject); }
void TDaqForm::StepSubjectControl(int subject) {
    const TProtocolSettings& p = *ProtocolModel;
    if (p.SDOn() || p.StimulationOn()) ProtocolDroveOutputs = true;
    if (ProtocolDroveOutputs) Control->StepSubjectControl(subject);
}
void TDaqForm::ShowSubjectStatus(int subject) { Control->ShowSubjectStatus(subject); }
void TDaqForm::StopAllMotors() { Control->StopAllMotors(); }

TResult TDaqForm::PrepareOnlineControl() {
    TProtocolSettings& p = *ProtocolModel;
    p.SizeSubjects(SetupModel->SubjectCount());
    p.SimulatedState = SetupModel->TestState();
    // The subjects recorded are those the protocol is written into, whatever
    // windows were opened: the headers say what runs.
    if (TResult r = p.Update(SetupModel->Config(), SetupModel->Subjects()); !r)
        return TResult::Failure("The protocol cannot be applied: " + r.Message);
    // A subject without criteria would read "No Signal" the whole run.
    TCriteriaEditor::ApplyDefaultsWhereMissing(SetupModel->Subjects());
    if (ProtocolModel == OwnProtocol.get()) {
        // Without the protocol window: the built-in criteria and the relay
        // board ready for the SD trigger.
        TCriteriaEditor editor;
        TRecordingConfig scratch = SetupModel->Config();
        if (!editor.SetDefaultCriteria(SetupModel->Subjects(), p, scratch))
            for (auto& s : SetupModel->Subjects()) TCriteriaEditor::ApplyDefaults(s);
        if (p.Type == TProtocolType::TSD || p.Type == TProtocolType::RSD) {
            RelayModel->Construct();
            RelayModel->SetMode(TRelayMode::SDTrigger);
        }
    }
    // Stimulation as the protocol has it, whichever window set it.
    if (p.StimulationOn()) SetStimulationOn(true);
    TOnlineControl::ApplyStimulationHeaders(p, AcquisitionEngine->Stimulation(), SetupModel->Subjects().size());
    return TResult::Success();
}

void TDaqForm::ShowStimulationIndications() {
    // The "Stim" boxes show the output lines as they are: switched by the
    // control or the box itself during a run, off once the run has ended
    // (the lines are switched off with it) and off for a subject without a
    // line. A box whose click would switch nothing, or nothing its event
    // file would hold, is disabled with the reason.
    const auto& data = AcquisitionEngine->Stimulation();
    const bool lines = AcquisitionEngine->Recording();
    for (int i = 0; i < Live->PanelCount(); ++i) {
        const bool on = lines && i < kStimulationSubjects && i < static_cast<int>(data.size()) &&
                        data[static_cast<std::size_t>(i)].Header.OutputStateCopy != 0;
        Live->Panel(i)->SetStimChecked(on);
        if (!Live->StimulationShown()) continue;
        const std::string refusal = AcquisitionEngine->StimulationRefusal(i);
        Live->Panel(i)->SetStimEnabled(refusal.empty(), QString::fromStdString(refusal));
    }
}

void TDaqForm::SetCalibrationForm(TCalibrationForm* form) { CalibrationForm = form; }
TCalibrationForm* TDaqForm::CalibrationWindow() const { return CalibrationForm; }

void TDaqForm::RefreshSubjectGrids() {
    // A channel's calibration was set in the calibration window: the set-up is edited.
    SetupModel->MarkEdited();
    ConfigPage->RefreshGrids();
    ExpPage->RefreshGrid();
}

void TDaqForm::SelectChannel(int subject, int channel) {
    if (!SetupModel->SelectChannel(subject, channel)) return;
    ConfigPage->ShowSelection();
}

void TDaqForm::ScanStarted() {
    Run->setEnabled(false);
    Cal->setEnabled(false);
    Stop->setEnabled(true);
    SetPagesEnabled(false);
    // The columns tell this run's files, not an earlier run's.
    ExpPage->ClearRecordingColumns();
    if (Recording()) ExpPage->ShowRecordingColumns();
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
    ProtocolModel->Recording = false;
    Run->setEnabled(true);
    Cal->setEnabled(true);
    Stop->setEnabled(false);
    if (CalibrationForm) CalibrationForm->SetPanelEnabled(false);
    SetPagesEnabled(true);
    Live->RefreshAllStatus();
    for (int i = 0; i < SetupModel->SubjectCount(); ++i) ExpPage->ShowRecordingColumn(i);  // the files are closed now
    ShowStimulationIndications();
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
    // An edited set-up is not thrown away without the question "Set N" and
    // File > Open ask (the window stays, stopped, to save it).
    if (!SetupModel->AgreeToClose()) {
        event->ignore();
        return;
    }
    event->accept();
    emit Closed();
}

// ------------------------------------------------------------------ engine

void TDaqForm::SecondsProcessed(int) {
    Live->DrawTraces();
    ShowStimulationIndications();
    ++Draws;
    // The calibration trace runs on until a stretch is captured.
    if (Calibrating() && CalibrationForm && !CalibrationForm->Calibrator().Captured()) CalibrationForm->DrawScan();
    emit LiveChartRedraw(SetupModel->CurrentSubject());
    emit SecondsDrawn();
}

void TDaqForm::Notice(const std::string& title, const std::string& text) {
    NoticeLog.push_back(text);
    if (NoticeHandler) NoticeHandler(QString::fromStdString(title), QString::fromStdString(text));
}

void TDaqForm::SubjectChanged(int subject) {
    Live->RefreshStatus(subject);
    // A subject that starts or stops: its "Stim" box with it.
    ShowStimulationIndications();
    ExpPage->ShowRecordingColumn(subject);
}

// Every subject has finished: the window is idle again, ready for the next Run.
void TDaqForm::RecordingEnded() { ScanStopped(); }

// ------------------------------------------------------------------ live panels

void TDaqForm::OnButtonClick(int subject) {
    AcquisitionEngine->StartSubject(subject);
    SetupModel->SelectSubject(subject);
    ConfigPage->ShowSelection();
    Live->RefreshStatus(subject);
    if (Calibrating() && CalibrationForm) CalibrationForm->PrepareCalibration();
    ShowSDHistory(SetupModel->CurrentSubject());
}

void TDaqForm::OffButtonClick(int subject) {
    if (Context.Prompt->Ask(kMessageTitle, kTurnOffQuestion, TPromptButtons::OkCancel) == TPromptAnswer::Ok)
        AcquisitionEngine->CloseSubjectFiles(subject);
    SetupModel->SelectSubject(subject);
    ConfigPage->ShowSelection();
    Live->RefreshStatus(subject);
    ShowSDHistory(SetupModel->CurrentSubject());
}

void TDaqForm::StimBoxClick(int subject, bool checked) {
    if (const TResult r = ToggleStimulation(subject, checked); !r) Context.Prompt->Notify(kErrorTitle, r.Message);
    // The box shows what the line did, not only what was clicked.
    ShowStimulationIndications();
    SetupModel->SelectSubject(subject);
    ConfigPage->ShowSelection();
    ShowSDHistory(SetupModel->CurrentSubject());
}

void TDaqForm::ImageClick(int subject) {
    SetupModel->SelectSubject(subject);
    ConfigPage->ShowSelection();
    if (Calibrating() && CalibrationForm) CalibrationForm->PrepareCalibration();
    ShowSDHistory(SetupModel->CurrentSubject());
}

void TDaqForm::ShowSDHistory(int subject) {
    const auto& subjects = SetupModel->Subjects();
    if (subject < 0 || subject >= static_cast<int>(subjects.size())) return;
    if (subjects[static_cast<std::size_t>(subject)].RecordingActive) emit SDHistoryRequested(subject);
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
    ShowStimulationIndications();
}

TResult TDaqForm::ToggleStimulation(int subject, bool on) { return AcquisitionEngine->ToggleStimulation(subject, on); }
