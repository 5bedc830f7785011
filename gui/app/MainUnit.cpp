#include "app/MainUnit.h"

#include <QPushButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>

#include "analyses/ChannelOperationUnit.h"
#include "analyses/CorrelationUnit.h"
#include "analyses/FocusUnit.h"
#include "analyses/HRVUnit.h"
#include "app/AboutUnit.h"
#include "app/ProgramIcon.h"
#include "app/TimerUnit.h"
#include "common/Clock.h"
#include "deprivation/SDForm.h"
#include "deprivation/SDProtocolPage.h"
#include "recording/PlotConfigUnit.h"
#include "recording/CalibrationUnit.h"
#include "recording/DaqConfigurationPage.h"
#include "recording/RecordChartUnit.h"
#include "acquisition/RecordSetup.h"
#include "scoring/ScoringConfigUnit.h"
#include "analyses/EMGUnit.h"
#include "analyses/EventDataUnit.h"
#include "analyses/FilterUnit.h"
#include "analyses/PlayerUnit.h"
#include "analyses/RSPDataUnit.h"
#include "analyses/RSPUnit.h"
#include "analyses/ReviewWindows.h"
#include "analyses/StagePlotUnit.h"
#include "scoring/ScoringUnit.h"
#include "scoring/SessionRegistry.h"
#include "summaries/FFTUnit.h"
#include "summaries/ScoreListUnit.h"
#include "summaries/SleepUnit.h"
#include "summaries/StimulationSumUnit.h"
#include "summaries/OriginalDataListUnit.h"
#include "widgets/DialogOwner.h"
#include "widgets/FileDialog.h"
#include "widgets/MessagePrompt.h"
#include "widgets/WindowPlacement.h"

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName("MainForm");
    // Every window of the program carries the program's icon.
    QApplication::setWindowIcon(korvalin::gui::ProgramIcon());
    setWindowTitle(DesignedCaption);
    Mdi = new QMdiArea(this);
    Mdi->setObjectName("MdiArea");
    setCentralWidget(Mdi);
    resize(1280, 800);

    Prompt = std::make_unique<TMessagePrompt>(this);
    Sessions = std::make_unique<korvalin::TSessionRegistry>();
    Clock = std::make_unique<korvalin::TSystemClock>();
    OpenDlg = std::make_unique<TFileDialog>(TFileDialog::TKind::Open, this);
    SaveDlg = std::make_unique<TFileDialog>(TFileDialog::TKind::Save, this);

    BuildMenus();
    CreateHiddenForms();

    Context.Prompt = Prompt.get();
    Context.Clock = Clock.get();
    Context.BoardSeed = QRandomGenerator::global()->generate64();
    Context.DaqTimer = Timers->DaqTimer();
    Context.CalibrationTimer = Timers->CalibrationTimer();

    // The product title replaces the designed caption two seconds after start.
    Caption = new QTimer(this);
    Caption->setSingleShot(true);
    Caption->setInterval(kCaptionDelayMs);
    connect(Caption, &QTimer::timeout, this, &TMainForm::CaptionTimerFired);
    Caption->start();
}

TMainForm::~TMainForm() {
    // Task windows go first: they use the prompt, the clock and the timers.
    // A Record window still recording closes its files as it goes.
    // Closed ones may still wait for their deletion.
    for (QMdiSubWindow* w : Mdi->findChildren<QMdiSubWindow*>()) delete w;
    delete EventData;
    delete StagePlot;
    delete EMG;
    delete RSPData;
    delete RSP;
    delete HRV;
    delete Player;
    delete ScoreList;
    delete StimSum;
    delete Correlation;
    delete ChannelOperation;
    delete Focus;
    delete OriginalDataList;
    delete Filter;
    delete ScoringConfig;
    delete SD;
    delete PlotConfig;
    delete RecordChart;
    delete Calibration;
    delete About;
    delete Timers;
}

void TMainForm::CreateHiddenForms() {
    // Created in this order; each lives until the main window closes.
    Timers = new TTimerForm(this);
    korvalin::gui::TSDContext sd;
    sd.Clock = Clock.get();
    sd.OpenDialog = OpenDlg.get();
    sd.SaveDialog = SaveDlg.get();
    TMessagePrompt& sdPrompt = WindowPrompt();
    sd.Prompt = &sdPrompt;
    SD = new korvalin::gui::TSDForm(sd, this);
    SD->setWindowFlag(Qt::Window);
    sdPrompt.SetOwner(SD);
    RecordChart = new TRecordChartForm(this);
    PlotConfig = new TPlotConfigForm(this);
    TMessagePrompt& stimSumPrompt = WindowPrompt();
    StimSum = new TStimSumForm(stimSumPrompt, OpenDlg.get(), SaveDlg.get(), this);
    stimSumPrompt.SetOwner(StimSum);
    TMessagePrompt& filterPrompt = WindowPrompt();
    Filter = new TFilterForm(this, filterPrompt);
    filterPrompt.SetOwner(Filter);
    Calibration = new TCalibrationForm(this);
    About = new TAboutForm(this);
    TMessagePrompt& scoringConfigPrompt = WindowPrompt();
    ScoringConfig = new TScoringConfigForm(this, scoringConfigPrompt, *Sessions);
    scoringConfigPrompt.SetOwner(ScoringConfig);
    // The relay panel (RelayFrame) is the protocol window's "Relay and Motor Controls" page.
    TMessagePrompt& focusPrompt = WindowPrompt();
    Focus = new TFocusForm(this, *Sessions, focusPrompt);
    focusPrompt.SetOwner(Focus);
    Focus->SetSaveDialog(SaveDlg.get());
    Focus->SetPlotConfigForm(PlotConfig);
    TMessagePrompt& originalDataPrompt = WindowPrompt();
    OriginalDataList = new TOriginalDataListForm(this, originalDataPrompt, *OpenDlg, *SaveDlg);
    originalDataPrompt.SetOwner(OriginalDataList);
    TMessagePrompt& playerPrompt = WindowPrompt();
    Player = new TPlayerForm(this, playerPrompt, *Sessions);
    playerPrompt.SetOwner(Player);
    // ChannelOperationForm and CorrelationForm are created below.
    HRV = new THRVForm(this, *Sessions);
    HRV->SetPlotConfigForm(PlotConfig);
    TMessagePrompt& rspPrompt = WindowPrompt();
    RSP = new TRSPForm(this, rspPrompt, *Sessions);
    rspPrompt.SetOwner(RSP);
    RSPData = new TRSPDataForm(this);
    RSP->SetDataForm(RSPData);
    // A run reads the score configuration's range; "Auto RSP" runs it there.
    // A field that shows no number of its range is refused by name, and the
    // dialog comes forward with it, rather than its last valid number taken.
    RSP->SetRangeSource([this]() -> std::optional<std::pair<std::int64_t, std::int64_t>> {
        std::int64_t start = 0, end = 0;
        if (ScoringConfig->ReadRange(start, end)) return std::make_pair(start, end);
        TDialogOwner::ShowInFront(*ScoringConfig);
        return std::nullopt;
    });
    ScoringConfig->SetRespirationForm(RSP);
    TMessagePrompt& emgPrompt = WindowPrompt();
    EMG = new TEMGForm(this, emgPrompt, *Sessions);
    emgPrompt.SetOwner(EMG);
    TMessagePrompt& stagePlotPrompt = WindowPrompt();
    StagePlot = new TStagePlotForm(this, stagePlotPrompt, *Sessions);
    stagePlotPrompt.SetOwner(StagePlot);
    EventData = new TEventDataForm(this, *Sessions);
    TMessagePrompt& scoreListPrompt = WindowPrompt();
    ScoreList = new TScoreListForm(scoreListPrompt, OpenDlg.get(), SaveDlg.get(), this);
    scoreListPrompt.SetOwner(ScoreList);
    // "Auto FFT" fills the SEF list as it computes the spectra.
    ScoringConfig->OnSpectraComputed = [this](const korvalin::TSpectraOutcome& run) { ScoreList->ShowComputedSEF(run); };
    TMessagePrompt& channelOperationPrompt = WindowPrompt();
    ChannelOperation = new TChannelOperationForm(this, *Sessions, channelOperationPrompt);
    channelOperationPrompt.SetOwner(ChannelOperation);
    Correlation = new TCorrelationForm(this, *Sessions);
    Correlation->setEnabled(false);  // until its tool button
    RecordChart->SetPlotConfigForm(PlotConfig);
    RecordChart->SetSaveDialog(SaveDlg.get());
    RecordChart->SetPrompt(&WindowPrompt(RecordChart));
    PlotConfig->SetPrompt(&WindowPrompt(PlotConfig));
    Timers->hide();
    SD->hide();
    RecordChart->hide();
    PlotConfig->hide();
    Calibration->hide();
    About->hide();
    ScoringConfig->hide();
    StimSum->hide();
    ScoreList->hide();
    OriginalDataList->hide();
    Filter->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{Player, HRV, EMG, StagePlot, EventData}) w->hide();
    RSP->hide();
    RSPData->hide();
    Focus->hide();
    ChannelOperation->hide();
    Correlation->hide();
}

TMessagePrompt& TMainForm::WindowPrompt(QWidget* owner) {
    WindowPrompts.push_back(std::make_unique<TMessagePrompt>(*Prompt, owner));
    return *WindowPrompts.back();
}

void TMainForm::ConnectLiveChart(TDaqForm* form) {
    TRecordChartFeed feed;
    feed.Owner = form;
    feed.Subject = [form](int i) -> const korvalin::TFileConfig* {
        const auto& subjects = form->Setup().Subjects();
        return i >= 0 && i < static_cast<int>(subjects.size()) ? &subjects[static_cast<std::size_t>(i)] : nullptr;
    };
    feed.CurrentSubject = [form] { return form->Setup().CurrentSubject(); };
    feed.ShownSeconds = [form] { return form->ShowLengthSpinner()->value(); };
    RecordChart->SetFeed(feed);
    // The live chart opens clear of the Record window's Stop button.
    RecordChart->SetKeepClear(form->StopButton());
    connect(form, &TDaqForm::LiveChartReset, RecordChart, &TRecordChartForm::PrepareSeries);
    connect(form, &TDaqForm::LiveChartRedraw, RecordChart, [this] { RecordChart->RefreshChart(); });
    connect(form, &TDaqForm::LiveChartRequested, RecordChart, [this, form](int subject) {
        const auto& subjects = form->Setup().Subjects();
        if (subject < 0 || subject >= static_cast<int>(subjects.size())) return;
        RecordChart->show();
        RecordChart->raise();
        RecordChart->ShowSubject(subject);
    });
}

void TMainForm::BuildMenus() {
    auto action = [this](const QString& caption, const QString& name, const QString& hint = QString()) {
        auto* a = new QAction(caption, this);
        a->setObjectName(name);
        if (!hint.isEmpty()) {
            a->setToolTip(hint);
            a->setStatusTip(hint);
        }
        return a;
    };

    QAction* open = action("Open", "FileOpenAction", "Open File");
    QAction* save = action("Save", "FileSaveAction", "Save");
    QAction* saveAs = action("Save As", "FileSaveAsAction");
    QAction* close = action("Close", "FileCloseAction");
    connect(open, &QAction::triggered, this, &TMainForm::FileOpen);
    connect(save, &QAction::triggered, this, &TMainForm::FileSave);
    connect(saveAs, &QAction::triggered, this, &TMainForm::FileSaveAs);

    QMenu* file = menuBar()->addMenu("File");
    file->addAction(open);
    file->addAction(save);
    file->addAction(saveAs);
    file->addAction(close);

    QAction* record = action("&Record", "RecordAction");
    connect(record, &QAction::triggered, this, &TMainForm::RecordClick);
    menuBar()->addAction(record);
    QAction* score = action("&Score", "ScoreAction");
    connect(score, &QAction::triggered, this, &TMainForm::ScoreClick);
    menuBar()->addAction(score);
    QMenu* group = menuBar()->addMenu("Group");
    QAction* sleep = action("Sleep", "GroupSleepAction");
    connect(sleep, &QAction::triggered, this, &TMainForm::SleepClick);
    group->addAction(sleep);
    QAction* fft = action("FFT", "GroupFFTAction");
    connect(fft, &QAction::triggered, this, &TMainForm::FFTClick);
    group->addAction(fft);
    QMenu* utility = menuBar()->addMenu("Utility");
    QAction* originalData = action("Original Data", "OriginalDataAction");
    connect(originalData, &QAction::triggered, this, &TMainForm::OriginalDataClick);
    utility->addAction(originalData);
    QAction* scoreList = action("Score List", "ScoreListAction");
    connect(scoreList, &QAction::triggered, this, &TMainForm::ScoreListClick);
    utility->addAction(scoreList);
    QAction* stimulation = action("Stimulation Data", "StimulationDataAction");
    connect(stimulation, &QAction::triggered, this, &TMainForm::StimulationDataClick);
    utility->addAction(stimulation);
    QAction* sefList = action("SEF List", "SEFListAction");
    connect(sefList, &QAction::triggered, this, &TMainForm::SEFListClick);
    utility->addAction(sefList);
    QAction* about = action("&About", "AboutAction");
    connect(about, &QAction::triggered, this, &TMainForm::AboutClick);
    menuBar()->addAction(about);

    QToolBar* tools = addToolBar("Tools");
    tools->setObjectName("ToolBar");
    tools->addAction(open);
    tools->addAction(save);
    tools->addSeparator();
    QAction* channelOperation = action("Channel Operation", "ChannelOperationAction", "Channel Operation");
    connect(channelOperation, &QAction::triggered, this, [this] {
        // It works on the newest Score window: with an older one in front it says so.
        if (!WorksOnScoreInFront(ChannelOperation->Followed(), "\"Channel Operation\"")) return;
        ChannelOperation->FillChannelLists();
        PlaceTool(ChannelOperation);
        ChannelOperation->show();
        ChannelOperation->raise();
    });
    tools->addAction(channelOperation);
    QAction* correlation = action("Correlation", "CorrelationAction", "Correlation");
    connect(correlation, &QAction::triggered, this, [this] {
        if (!WorksOnScoreInFront(Correlation->Followed(), "\"Correlation\"")) return;
        Correlation->setEnabled(true);
        Correlation->show();
        Correlation->raise();
        Correlation->CorrelateCurrentEpoch();
    });
    tools->addAction(correlation);
    QAction* filter = action("Filter", "FilterAction", "Filter");
    connect(filter, &QAction::triggered, this, &TMainForm::FilterClick);
    tools->addAction(filter);
    tools->addSeparator();
    tools->addAction(action("Copy Chart", "CopyChartAction", "Copy Chart"));
    tools->addAction(action("Print Chart", "PrintChartAction", "Print Chart"));
}

QAction* TMainForm::Action(const QString& objectName) const { return findChild<QAction*>(objectName); }

QRect TMainForm::CommandBarsRect() const {
    if (!isVisible()) return {};
    QRect bars = TWindowPlacement::GlobalRect(menuBar());
    if (auto* tools = findChild<QToolBar*>("ToolBar")) bars |= TWindowPlacement::GlobalRect(tools);
    return bars;
}

void TMainForm::PlaceTool(QWidget* window) const {
    // Clear of the menu and tool bar, and of the Record window's button bar
    // (Run, Stop, Cal and the display options) while it is open: a window
    // that stays on top must not cover them.
    QRect keep = CommandBarsRect();
    if (RecordOpen()) {
        keep |= TWindowPlacement::GlobalRect(RecordForm->ButtonBar());
        keep |= TWindowPlacement::GlobalRect(RecordForm->StopButton());
    }
    TWindowPlacement::PlaceOnce(window, keep);
}

void TMainForm::FilterClick() {
    PlaceTool(Filter);
    Filter->show();
    Filter->raise();
    Filter->activateWindow();
}

void TMainForm::OriginalDataClick() {
    PlaceTool(OriginalDataList);
    OriginalDataList->show();
    OriginalDataList->raise();
    OriginalDataList->activateWindow();
}

void TMainForm::CaptionTimerFired() {
    Title = ProductName;
    setWindowTitle(Title);
    About->SetProductTitle(Title);
    Caption->stop();
}

QWidget* TMainForm::ActiveTaskWindow() const {
    QMdiSubWindow* active = Mdi->activeSubWindow();
    return active ? active->widget() : nullptr;
}

bool TMainForm::WorksOnScoreInFront(const korvalin::TScoringSession* followed, const char* control) {
    auto* front = qobject_cast<TScoringForm*>(ActiveTaskWindow());
    return front == nullptr || TReviewWindows::WorksOn(*front, followed, control);
}

void TMainForm::FileOpen() {
    if (RecordOpen() && ActiveTaskWindow() == RecordForm.data()) {
        RecordForm->LoadConfig(*OpenDlg);
        return;
    }
    TScoringForm* newest = NewestScoreWindow();
    if (newest && ActiveTaskWindow() == newest) newest->OpenRecordingDialog();
}

bool TMainForm::ScoreOpen() const { return NewestScoreWindow() != nullptr; }

TScoringForm* TMainForm::NewestScoreWindow() const {
    for (auto it = ScoreForms.rbegin(); it != ScoreForms.rend(); ++it)
        if (!it->isNull()) return it->data();
    return nullptr;
}

void TMainForm::ScoreClick() {
    showMaximized();
    // Windows closed since are forgotten.
    std::erase_if(ScoreForms, [](const QPointer<TScoringForm>& f) { return f.isNull(); });
    auto* form = new TScoringForm(nullptr, *Context.Prompt, *Sessions);
    form->SetFileDialogs(OpenDlg.get(), SaveDlg.get());
    // Each opened recording shows the score configuration.
    ScoringConfig->Attach(*form);
    TReviewWindows::Connect(*form, {EMG, StagePlot, EventData, Player, RSP, HRV, Focus});
    QPointer<TScoringForm> guard(form);
    ScoreForms.push_back(guard);
    QMdiSubWindow* sub = Mdi->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(form->windowTitle());
    sub->showMaximized();
    Mdi->setActiveSubWindow(sub);
    // A cancelled open closes the new window.
    if (!guard.isNull()) guard->OpenRecordingDialog();
}

void TMainForm::FileSave() {
    if (RecordOpen() && ActiveTaskWindow() == RecordForm.data()) {
        RecordForm->SaveConfig(*SaveDlg);
        return;
    }
    for (TSleepForm* form : SleepWindows())
        if (ActiveTaskWindow() == form) {
            form->FileSave();
            return;
        }
    for (TFFTForm* form : FFTWindows())
        if (ActiveTaskWindow() == form) {
            form->FileSave();
            return;
        }
}

std::vector<TFFTForm*> TMainForm::FFTWindows() const {
    std::vector<TFFTForm*> open;
    for (const QPointer<TFFTForm>& f : FFTForms)
        if (!f.isNull()) open.push_back(f.data());
    return open;
}

void TMainForm::FFTClick() {
    showMaximized();
    std::erase_if(FFTForms, [](const QPointer<TFFTForm>& f) { return f.isNull(); });
    auto* form = new TFFTForm(*Context.Prompt, SaveDlg.get(), PlotConfig);
    FFTForms.emplace_back(form);
    connect(form, &TFFTForm::Closed, this, [this, form] {
        for (QPointer<TFFTForm>& f : FFTForms)
            if (f.data() == form) f.clear();
    });
    QMdiSubWindow* sub = Mdi->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(form->windowTitle());
    sub->showMaximized();
    Mdi->setActiveSubWindow(sub);
}

void TMainForm::ScoreListClick() {
    PlaceTool(ScoreList);
    ScoreList->ShowAs(false);
}

void TMainForm::SEFListClick() {
    PlaceTool(ScoreList);
    ScoreList->ShowAs(true);
}

void TMainForm::StimulationDataClick() {
    StimSum->setWindowTitle("Score List");
    PlaceTool(StimSum);
    StimSum->resize(1000, StimSum->height());
    StimSum->SetMode(2);
    StimSum->show();
    StimSum->raise();
}

bool TMainForm::SleepOpen() const { return !SleepWindows().empty(); }

std::vector<TSleepForm*> TMainForm::SleepWindows() const {
    std::vector<TSleepForm*> open;
    for (const QPointer<TSleepForm>& f : SleepForms)
        if (!f.isNull()) open.push_back(f.data());
    return open;
}

void TMainForm::SleepClick() {
    showMaximized();
    std::erase_if(SleepForms, [](const QPointer<TSleepForm>& f) { return f.isNull(); });
    auto* form = new TSleepForm(*Context.Prompt, SaveDlg.get(), PlotConfig);
    QPointer<TSleepForm> guard(form);
    SleepForms.push_back(guard);
    // A closed window is no longer routed to, even before it is gone.
    connect(form, &TSleepForm::Closed, this, [this, form] {
        for (QPointer<TSleepForm>& f : SleepForms)
            if (f.data() == form) f.clear();
    });
    QMdiSubWindow* sub = Mdi->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(form->windowTitle());
    sub->showMaximized();
    Mdi->setActiveSubWindow(sub);
}

void TMainForm::FileSaveAs() {
    if (RecordOpen() && ActiveTaskWindow() == RecordForm.data()) RecordForm->SaveConfig(*SaveDlg);
}

void TMainForm::RecordClick() {
    showMaximized();
    if (RecordOpen()) {
        // No second Record window: the one there is comes in front of the
        // task windows that may cover it.
        for (QMdiSubWindow* sub : Mdi->subWindowList())
            if (sub->widget() == RecordForm.data()) {
                if (sub->isMinimized()) sub->showMaximized();
                Mdi->setActiveSubWindow(sub);
            }
        return;
    }
    auto* form = new TDaqForm(Context);
    RecordForm = form;
    // A closed Record window is no longer routed to, even before it is gone.
    connect(form, &TDaqForm::Closed, this, [this] {
        RecordForm.clear();
        // The protocol window lets go of the closed window's subjects, board and control.
        SD->SetOnlineControl(nullptr);
        SD->AttachRecording(nullptr, nullptr, nullptr, nullptr);
    });
    // The protocol window edits this Record window's recording; its block
    // length is locked while the window records.
    SD->AttachRecording(&form->Setup().Config(), &form->Setup().Subjects(), &form->Engine().Stimulation(), &form->Board());
    connect(form, &TDaqForm::ScanStateChanged, this, [this, form] { SD->SetRecording(form->Recording()); });
    // The per-second control reads the protocol window's models; the window
    // shows the control's states and history, and its outputs switch "Stim".
    form->SetDeprivation(&SD->Protocol(), &SD->Relay());
    SD->SetOnlineControl(&form->OnlineControl());
    connect(form, &TDaqForm::SecondsDrawn, SD, &korvalin::gui::TSDForm::RefreshLive);
    connect(SD, &korvalin::gui::TSDForm::StimulationChanged, form, &TDaqForm::SetStimulationOn);
    // The SD window lies inside the recording: its latency and duration days follow the length.
    connect(form, &TDaqForm::LengthDaysChanged, SD->ProtocolPage(), &korvalin::gui::TSDProtocolPage::SetDayMaxima);
    // A new subject set takes the protocol in force, the window shown or not;
    // a panel's click shows that subject's SD history.
    connect(form, &TDaqForm::SubjectSetChanged, SD, &korvalin::gui::TSDForm::SubjectsChanged);
    connect(form, &TDaqForm::SDHistoryRequested, SD, &korvalin::gui::TSDForm::ShowStateHistory);
    connect(form, &TDaqForm::ConfigFileLoaded, this, [this, form](const std::string& path) {
        if (korvalin::TResult r = SD->ConfigLoaded(path); !r)
            form->Prompt().Ask("Error Message", r.Message, korvalin::TPromptButtons::Ok);
    });
    // File Save writes the configuration and the protocol window's settings
    // beside it together, both or neither.
    form->SetProtocolSource([this] { return SD->ProtocolToSave(); });
    // Run asks first when the protocol window shows edits not applied with "OK".
    form->SetRunCheck([this, form] { return SD->ConfirmShownProtocol(form->Prompt()); });
    QPushButton* sdButton = form->ConfigurationPage()->SDButton();
    sdButton->setEnabled(true);
    connect(sdButton, &QPushButton::clicked, this, [this] {
        // Also during a run, and from behind other windows or minimised.
        if (SD->isMinimized()) SD->showNormal();
        TDialogOwner::ShowInFront(*SD);
    });
    ConnectLiveChart(form);
    form->SetCalibrationForm(Calibration);
    Calibration->Attach(form);
    QMdiSubWindow* sub = Mdi->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(form->windowTitle());
    sub->showMaximized();
    Mdi->setActiveSubWindow(sub);
}

void TMainForm::AboutClick() { TDialogOwner::ShowInFront(*About, false); }

void TMainForm::closeEvent(QCloseEvent* event) {
    // Every task window is asked first; one that stays keeps the program
    // open. The group FFT windows, only minimised by their own close, go now.
    for (TFFTForm* form : FFTWindows()) form->SetClosingForGood(true);
    Mdi->closeAllSubWindows();
    if (!Mdi->subWindowList().isEmpty()) {
        for (TFFTForm* form : FFTWindows()) form->SetClosingForGood(false);
        event->ignore();
        return;
    }
    Timers->DaqTimer()->stop();
    Timers->CalibrationTimer()->stop();
    About->close();
    Calibration->hide();
    ScoringConfig->hide();
    event->accept();
}
