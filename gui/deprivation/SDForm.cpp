/*
 * The sleep deprivation configuration window builds five tabs around one relay panel, one
 * protocol-commands object and the subject, configuration and stimulation lists it is attached to.
 * Model holds the applied protocol settings. Edits on the protocol page are gathered into a copy,
 * validated for the subject count and written into the configuration and subjects; only then does
 * the copy replace Model. The protocol commands are built over Model, the configuration, the
 * subjects, the panel and the stimulation list, and AttachRecording rebuilds them whenever it
 * points those at other storage. Once an online control is set, RefreshLive redraws the relay,
 * score, history and stimulation views from it.
 */
#include "deprivation/SDForm.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "common/Prompt.h"
#include "deprivation/BlockSpinBox.h"
#include "deprivation/OnlineControl.h"
#include "deprivation/OnlineScorePage.h"
#include "deprivation/RelayFrame.h"
#include "deprivation/ProtocolFile.h"
#include "deprivation/SDProtocolPage.h"
#include "widgets/MessagePrompt.h"

namespace korvalin::gui {

namespace {

// Users cannot edit these grids, which have no row numbers, 20 px rows and a stretching last
// column; code still writes their cells through setItem.
QTableWidget* ReadOnlyGrid(const char* name, QWidget* parent) {
    auto* g = new QTableWidget(parent);
    g->setObjectName(name);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setVisible(false);
    g->verticalHeader()->setDefaultSectionSize(20);
    g->horizontalHeader()->setDefaultSectionSize(64);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// Every column as wide as its heading and its cells, the last one taking
// the room left.
void FitHeadings(QTableWidget* g) {
    const QFontMetrics heading(g->horizontalHeader()->font()), cell(g->font());
    for (int c = 0; c < g->columnCount(); ++c) {
        const QTableWidgetItem* h = g->horizontalHeaderItem(c);
        // Columns are at least 44 px wide, and a heading gets 16 px beyond its text: a heading 30
        // px wide needs max(44, 46) = 46, and a 50 px cell under it raises that to 60.
        int need = std::max(44, h ? heading.horizontalAdvance(h->text()) + 16 : 0);
        for (int r = 0; r < g->rowCount(); ++r)
            if (const QTableWidgetItem* item = g->item(r, c)) need = std::max(need, cell.horizontalAdvance(item->text()) + 10);
        g->setColumnWidth(c, need);
    }
}

// A column widened (never narrowed) to show every cell's text whole, after
// cells were written into a fitted grid.
void WidenToCells(QTableWidget* g, int column) {
    const QFontMetrics cell(g->font());
    // Starting from the present width is what makes this only ever widen.
    int need = g->columnWidth(column);
    for (int r = 0; r < g->rowCount(); ++r)
        if (const QTableWidgetItem* item = g->item(r, column))
            need = std::max(need, cell.horizontalAdvance(item->text()) + 10);
    if (need != g->columnWidth(column)) g->setColumnWidth(column, need);
}

// Header row 0 of `cells` as the column headings, the rest as rows.
void FillGrid(QTableWidget* g, const std::vector<std::vector<std::string>>& cells) {
    // The header row sets the column count and every later vector is one row, so three vectors
    // under a four-entry header give 4 columns and 2 rows; no vectors give an empty 0×0 grid.
    const int columns = cells.empty() ? 0 : static_cast<int>(cells[0].size());
    // clear() drops the header items as well, so old headings never survive a refill.
    g->clear();
    g->setColumnCount(columns);
    g->setRowCount(cells.empty() ? 0 : static_cast<int>(cells.size()) - 1);
    QStringList headers;
    if (!cells.empty())
        for (const auto& h : cells[0]) headers << QString::fromStdString(h);
    g->setHorizontalHeaderLabels(headers);
    for (std::size_t r = 1; r < cells.size(); ++r)
        for (std::size_t c = 0; c < cells[r].size() && static_cast<int>(c) < columns; ++c)
            g->setItem(static_cast<int>(r) - 1, static_cast<int>(c), new QTableWidgetItem(QString::fromStdString(cells[r][c])));
    FitHeadings(g);
}

}  // namespace

// The order matters here: the prompt and random fallbacks must exist before the panel and relay
// tab bind references to them, while Context.Clock has no fallback and is dereferenced as given.
TSDForm::TSDForm(const TSDContext& context, QWidget* parent) : QWidget(parent), Context(context) {
    setObjectName("SDForm");
    setWindowTitle("Sleep Deprivation Configuration");
    setFixedSize(kWidth, kHeight);
    if (!Context.Prompt) {
        // Its messages in front of this window, modal to it, so that it stays
        // in front of the main window when they close.
        OwnPrompt = std::make_unique<TMessagePrompt>(this);
        Context.Prompt = OwnPrompt.get();
    }
    if (!Context.Random) {
        // A fixed seed makes the window's own random source repeat the same sequence on every run.
        OwnRandom = std::make_unique<TSeededRandom>(1);
        Context.Random = OwnRandom.get();
    }
    Panel = std::make_unique<TRelayPanel>(BoardLine, *Context.Random);
    // Construct runs before the protocol commands or the relay tab get the panel.
    Panel->Construct();
    // These commands keep references to Model, the configuration, the subjects, the panel and the
    // stimulation list, so any change of those pointers needs a rebuild, as AttachRecording does.
    Protocol_ = std::make_unique<TProtocolCommands>(Model, *Cfg, *Subj, *Panel, *Stim);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    Pages = new QTabWidget(this);
    Pages->setObjectName("PageControl1");
    // The five captions side by side within the fixed width.
    Pages->setStyleSheet("QTabBar::tab { padding: 4px 7px; }");
    layout->addWidget(Pages);

    // The online score page gets the form itself and calls back into it, for example through
    // ParameterText and ShowThreshold.
    ProtocolTab = new TSDProtocolPage(Pages);
    Pages->addTab(ProtocolTab, "Sleep Deprivation/Stimulation");
    OnlineTab = new TOnlineScorePage(*this, Pages);
    Pages->addTab(OnlineTab, "Online Score");
    Pages->addTab(BuildStateHistoryTab(), "State History");
    // A null AutoRunTimer in the context lets the relay frame make its own timer.
    RelayTab = new TRelayFrame(*Panel, *Context.Clock, *Context.Prompt, Context.AutoRunTimer, Pages);
    Pages->addTab(RelayTab, "Relay and Motor Controls");
    Pages->addTab(BuildDigitalOutTab(), "Digital Out");

    // OK applies the shown protocol and shows any refusal as an error message.
    connect(ProtocolTab, &TSDProtocolPage::OKClicked, this, [this] { Update(); });
    // ChooseProtocol puts the previous type's radio back if the switch is refused.
    connect(ProtocolTab, &TSDProtocolPage::TypeClicked, this, [this](TProtocolType t) { ChooseProtocol(t); });
    connect(ProtocolTab, &TSDProtocolPage::BlockChanged, this, &TSDForm::BlockChanged);
    connect(ProtocolTab, &TSDProtocolPage::WindowChanged, this, &TSDForm::WindowChanged);
    // The default pairs are recomputed for the present subject count, shown, and then applied with
    // the rest of the page.
    connect(ProtocolTab, &TSDProtocolPage::DefaultPairsChecked, this, [this] {
        Model.RefreshPairs(static_cast<int>(Subj->size()));
        ProtocolTab->ShowPairs(Model, *Subj);
        Update();
    });
    // Controls the per-second control reads live take effect at once: their
    // widgets only offer valid values.
    connect(ProtocolTab->MotorLengthSpinner(), &QSpinBox::valueChanged, this, [this](int v) { Model.MotorLength = v; });
    connect(ProtocolTab->DirectionBox(), &QComboBox::currentIndexChanged, this,
            [this](int k) { Model.Direction = static_cast<TDirectionRule>(std::max(0, k)); });
    // The page starts out showing Model as it was built.
    ShowProtocol();
}

TSDForm::~TSDForm() {
    // The pages go first, while the models they refer to still exist.
    delete Pages;
}

QWidget* TSDForm::BuildStateHistoryTab() {
    auto* page = new QWidget(Pages);
    page->setObjectName("TabSheet1");
    auto* v = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    HistorySubjectText = new QLabel("Subject 1", page);
    HistorySubjectText->setObjectName("SubjectText");
    row->addWidget(HistorySubjectText);
    HistorySubject = new QSpinBox(page);
    HistorySubject->setObjectName("HistorySubjectUpDown");
    // The range stays 1..1 until SubjectsChanged widens it to the subject count.
    HistorySubject->setRange(1, 1);
    row->addWidget(HistorySubject);
    SDDayTime = new QLabel("SD Window", page);
    SDDayTime->setObjectName("SDDayTimeLabel");
    row->addWidget(SDDayTime, 1);
    v->addLayout(row);
    StateSG = ReadOnlyGrid("StateSG", page);
    v->addWidget(StateSG);
    // The spinner is 1-based, while ShowStateHistory takes a 0-based subject.
    connect(HistorySubject, &QSpinBox::valueChanged, this, [this](int s) { ShowStateHistory(s - 1); });
    return page;
}

QWidget* TSDForm::BuildDigitalOutTab() {
    auto* page = new QWidget(Pages);
    page->setObjectName("TabSheet2");
    auto* v = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    auto* modes = new QGroupBox(page);
    auto* mv = new QVBoxLayout(modes);
    Mode2 = new QRadioButton("Mode 2 Digital Out", modes);
    Mode2->setObjectName("Mode2DORadioButton");
    // Mode 2 is checked by default; ShowProtocol later sets the radios from Model.DOMode.
    Mode2->setChecked(true);
    Mode1 = new QRadioButton("Mode 1 Digital Out", modes);
    Mode1->setObjectName("Mode1DORadioButton");
    mv->addWidget(Mode2);
    mv->addWidget(Mode1);
    top->addWidget(modes);
    auto* grid = new QGridLayout;
    Pulse = new QSpinBox(page);
    Pulse->setObjectName("OnWindowEdit");
    // The pulse runs from 10 to 2000 ms in steps of 100.
    Pulse->setRange(10, 2000);
    Pulse->setSingleStep(100);
    Pulse->setValue(1000);
    TimeOut = new QSpinBox(page);
    TimeOut->setObjectName("OffWindowEdit");
    TimeOut->setRange(2, 1000);
    TimeOut->setValue(2);
    grid->addWidget(new QLabel("Mode 1 Pulse Duration (ms)", page), 0, 0);
    grid->addWidget(Pulse, 0, 1);
    grid->addWidget(new QLabel("Stimulation Time Out (sec)", page), 1, 0);
    grid->addWidget(TimeOut, 1, 1);
    top->addLayout(grid);
    Set = new QPushButton("Set", page);
    Set->setObjectName("SetButton");
    top->addWidget(Set);
    top->addStretch(1);
    v->addLayout(top);
    StimulationType = new QLabel(page);
    StimulationType->setObjectName("StimulationTypeLabel");
    v->addWidget(StimulationType);
    ConfigSG = ReadOnlyGrid("ConfigSG", page);
    v->addWidget(ConfigSG);

    // Any change to these four controls writes Model at once and redraws the grid; ShowProtocol
    // blocks their signals while it sets them.
    connect(Mode1, &QRadioButton::clicked, this, &TSDForm::DigitalOutControlsChanged);
    connect(Mode2, &QRadioButton::clicked, this, &TSDForm::DigitalOutControlsChanged);
    connect(Pulse, &QSpinBox::valueChanged, this, &TSDForm::DigitalOutControlsChanged);
    connect(TimeOut, &QSpinBox::valueChanged, this, &TSDForm::DigitalOutControlsChanged);
    // "Set" sends the digital-out settings to the board only when one is attached.
    connect(Set, &QPushButton::clicked, this, &TSDForm::ApplyDigitalOut);
    // Column 8 holds the override check boxes that ShowStimulationGrid adds; the grid's signals
    // are blocked while it fills, so only a user's toggle reaches here, and rows past Override's
    // size are ignored.
    connect(ConfigSG, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() != 8) return;
        const auto a = static_cast<std::size_t>(item->row());
        if (a < Model.Override.size()) Model.Override[a] = item->checkState() == Qt::Checked ? 1 : 0;
    });
    return page;
}

void TSDForm::AttachRecording(TRecordingConfig* config, std::vector<TFileConfig>* subjects,
                              std::vector<TStimulationData>* stimulation, TBoardDriver* board) {
    // Without a recording's configuration, the online control is dropped too.
    if (!config) SetOnlineControl(nullptr);
    Cfg = config ? config : &OwnConfig;
    Subj = subjects ? subjects : &OwnSubjects;
    Stim = stimulation ? stimulation : &OwnStimulation;
    // The rebuilt commands object is given the old one's StimulationOn, so a change of storage
    // does not switch stimulation.
    const bool stimulating = Protocol_->StimulationOn;
    Protocol_ = std::make_unique<TProtocolCommands>(Model, *Cfg, *Subj, *Panel, *Stim);
    Protocol_->StimulationOn = stimulating;
    // The ports are set up, and the motors stopped, only when a different board is attached.
    if (board != BoardLine.Current()) {
        BoardLine.SetTarget(board);
        // The relay lines of the new board as outputs, every motor stopped.
        BoardLine.ConfigurePort(1, kPortA, kPortOutput);
        BoardLine.ConfigurePort(Panel->BoardNumber, kPortB, kPortOutput);
        Panel->AllMotorsOff();
        RelayTab->Refresh();
    }
    // The new lists always go through SubjectsChanged, which sizes the model and reapplies the
    // protocol and criteria.
    SubjectsChanged();
}

void TSDForm::SubjectsChanged() {
    const int n = static_cast<int>(Subj->size());
    // showEvent compares the list size against this count to catch subjects added while the window
    // was hidden.
    KnownSubjects = Subj->size();
    Model.SizeSubjects(n);
    // The SD state reset with the default pairs, and the protocol in force
    // written into every subject: what the window shows is what they run.
    const TResult applied = Protocol_->ApplyToNewSubjects();
    if (n > 0) {
        // The criteria editor's subject is kept in 1..n: with subject 5 shown and 3 subjects left,
        // it becomes 3.
        Criteria.Subject = std::clamp(Criteria.Subject, 1, n);
        const bool any = std::any_of(Subj->begin(), Subj->end(),
                                     [](const TFileConfig& s) { return TCriteriaEditor::HasCriteria(s); });
        if (!any) {
            // A new set-up gets the defaults in every subject, whatever "All" shows.
            const bool all = Criteria.All;
            Criteria.All = true;
            if (TResult r = Criteria.SetDefaultCriteria(*Subj, Model, *Cfg); !r) Refuse(r.Message);
            Criteria.All = all;
        } else if (TResult r = Criteria.GiveJoiningSubjects(*Subj); !r) {
            // A subject added to the set takes the criteria file's (the
            // built-in ones when the file has none for it); the others keep theirs.
            std::string why = r.Message;
            // A trailing full stop is dropped so the sentence continues: "No file." becomes "No
            // file: the subjects added take the built-in criteria."
            if (!why.empty() && why.back() == '.') why.pop_back();
            Refuse(why + ": the subjects added take the built-in criteria.");
        }
    }
    // The range stays at least 1..1 even when there are no subjects.
    HistorySubject->setRange(1, std::max(1, n));
    OnlineTab->SubjectsChanged();
    ShowProtocol();
    // The protocol failure is reported last, after any criteria message and after the page shows
    // the state the subjects now hold.
    if (!applied) Refuse("The protocol cannot be applied to the subjects: " + applied.Message);
}

TResult TSDForm::ConfigLoaded(const std::string& configPath) {
    const bool stimulationBefore = Protocol_->StimulationOn;
    // Read before the criteria defaults write the window's present protocol
    // (its SD mode and rotation length) into the configuration.
    TProtocolFile loaded;
    // Loading starts from the present settings, so any field the file does not set keeps its
    // current value.
    loaded.Settings = Model;  // the Online Score tab's settings stay
    TResult r = ReadProtocol(configPath, *Cfg, *Subj, loaded);
    // SubjectsChanged writes the window's present SD mode into the configuration, so the mode that
    // was read is saved here and restored before Update checks it.
    const std::int32_t loadedMode = Cfg->SDMode;
    SubjectsChanged();  // the per-subject lists, the SD state reset, the criteria defaults
    // The mode SubjectsChanged left is restored if the loaded protocol is refused, and Model then
    // stays as it was.
    const std::int32_t resetMode = Cfg->SDMode;
    if (r) {
        Cfg->SDMode = loadedMode;
        r = loaded.Settings.Update(*Cfg, *Subj);
    }
    if (!r) {
        Cfg->SDMode = resetMode;
        ShowProtocol();
        return TResult::Failure("The protocol of " + configPath + " cannot be used: " + r.Message);
    }
    // Model takes the loaded settings only after Update has accepted them for this configuration
    // and these subjects.
    Model = loaded.Settings;
    Protocol_->ApplyLoaded();
    TResult criteria;
    if (OnlineTab) {
        (Model.EEGScoring ? OnlineTab->EEGButton() : OnlineTab->ActivityButton())->setChecked(true);
        // A criteria file that cannot be read leaves the built-in criteria
        // in force (the file is no longer named), and says so.
        if (!loaded.CriteriaFile.empty())
            if (TResult c = OnlineTab->OpenCriteriaFile(loaded.CriteriaFile); !c)
                criteria = TResult::Failure(CriteriaFileFault(configPath, c.Message) +
                                            " The online scoring uses the built-in criteria until a criteria file is "
                                            "opened (\"Online Score\", \"Open\").");
    }
    ShowProtocol();
    // Compared against the state before the load, so StimulationChanged fires only if loading
    // switched stimulation.
    AfterChoice(stimulationBefore);
    // Success unless the criteria file failed; the protocol stays applied even then.
    return criteria;
}

TProtocolFile TSDForm::ProtocolToSave() {
    TProtocolFile file;
    file.Settings = Model;
    file.CriteriaFile = Criteria.FileInForce;
    // The editor is gathered first, so edits that were typed but not applied are counted by
    // ShowsUnapplied.
    if (OnlineTab) OnlineTab->GatherEditor();
    if (Criteria.ShowsUnapplied(*Subj, Model))
        file.CriteriaNotKept = "the criteria editor shows changes not applied with \"OK\"";
    else
        file.CriteriaNotKept = Criteria.NotKeptBy(*Subj, Model);
    return file;
}

void TSDForm::SetRecording(bool recording) {
    // Only on the step into recording are unapplied criteria edits applied, so the run scores with
    // what the editor shows.
    if (recording && !RunLocked) ApplyShownCriteria();
    RunLocked = recording;
    // Model.Recording is what closeEvent checks to stop an Auto Run on hide.
    Model.Recording = recording;
    ProtocolTab->SetRecordingLock(recording);
    // "Set" clears the event counters of the logs being written; the output
    // mode, pulse and time-out are in their headers.
    for (QWidget* w : std::initializer_list<QWidget*>{Set, Mode1, Mode2, Pulse, TimeOut}) w->setEnabled(!recording);
    // The relay tab shows which lines the run holds from its first moment.
    RelayTab->Refresh();
}

// If storing fails, the editor goes back to the criteria the subjects hold, so the display matches
// what the recording will use.
void TSDForm::ApplyShownCriteria() {
    if (!OnlineTab || Subj->empty()) return;
    OnlineTab->GatherEditor();
    if (!Criteria.ShowsUnapplied(*Subj, Model)) return;
    if (TResult r = Criteria.StoreCriteria(*Subj, Model, *Cfg); !r) {
        Criteria.ShowSubjectCriteria(*Subj);
        OnlineTab->ShowEditor();
        Refuse("The criteria edits not applied with \"OK\" were dropped (" + r.Message +
               "): the recording scores with the criteria shown now.");
        return;
    }
    OnlineTab->ShowEditor();
}

void TSDForm::SetOnlineControl(const TOnlineControl* control) {
    Control = control;
    OnlineTab->SetOnlineControl(control);
}

// Every refusal in this window is a modal "Error Message" box with only OK.
void TSDForm::Refuse(const std::string& text) { Context.Prompt->Ask("Error Message", text, TPromptButtons::Ok); }

QString TSDForm::ParameterText(int column) const {
    // An empty text is returned when there is no online tab.
    return OnlineTab ? OnlineTab->ParameterBox(column)->currentText() : QString();
}

void TSDForm::ShowThreshold(int row, int column, bool high, const QString& text) {
    if (OnlineTab) (high ? OnlineTab->HighEdit(row, column) : OnlineTab->LowEdit(row, column))->setText(text);
}

void TSDForm::ShowProtocol() {
    ProtocolTab->Show(Model, *Subj);
    {
        // The signals are blocked because setting Pulse would otherwise run
        // DigitalOutControlsChanged while TimeOut still shows its old value, and that old value
        // would overwrite Model.TimeOutSeconds.
        const QSignalBlocker b1(Mode1), b2(Mode2), b3(Pulse), b4(TimeOut);
        (Model.DOMode == 1 ? Mode1 : Mode2)->setChecked(true);
        Pulse->setValue(Model.PulseMs);
        TimeOut->setValue(Model.TimeOutSeconds);
    }
    StimulationType->setText(QString::fromStdString(Protocol_->StimulationTypeLabel()));
    ShowStimulationGrid();
    ShowStateHistory(HistorySubject->value() - 1);
}

// The page rejects controls it cannot read, such as text that is not a number; Validate then
// checks the whole settings against the subject count.
TResult TSDForm::GatherChecked(TProtocolSettings& candidate) const {
    QString error;
    const int n = static_cast<int>(Subj->size());
    if (!ProtocolTab->Gather(candidate, n, error)) return TResult::Failure(error.toStdString());
    return candidate.Validate(n);
}

TResult TSDForm::ApplyControls() {
    // Working on a copy leaves Model untouched whenever gathering or writing fails.
    TProtocolSettings candidate = Model;
    if (TResult r = GatherChecked(candidate); !r) return r;
    // Update writes into the configuration and subjects before Model is replaced, so Model always
    // matches what they hold.
    if (TResult r = candidate.Update(*Cfg, *Subj); !r) return r;
    Model = candidate;
    ProtocolTab->MarkApplied();
    ProtocolTab->ShowPairNote(Model, *Subj);
    ShowStateHistory(HistorySubject->value() - 1);
    return TResult::Success();
}

bool TSDForm::Update() {
    if (TResult r = ApplyControls(); !r) {
        Refuse(r.Message);
        return false;
    }
    return true;
}

// When nothing is unapplied, this returns true without asking.
bool TSDForm::ConfirmShownProtocol(IPrompt& prompt) {
    const QString changes = ProtocolTab->UnappliedChanges(Model, *Subj);
    if (changes.isEmpty()) return true;
    const std::string question = "The protocol window shows changes that were not applied with \"OK\" (" +
                                 changes.toStdString() +
                                 "). Yes applies them to this run; No runs the protocol in force and shows it "
                                 "again in the window.";
    switch (prompt.Ask(kMessageTitle, question, TPromptButtons::YesNoCancel)) {
        case TPromptAnswer::Yes:
        // Ok is treated like Yes for prompts that answer with it.
        case TPromptAnswer::Ok:
            if (TResult r = ApplyControls(); !r) {
                prompt.Notify(kErrorTitle, "The protocol window's changes cannot be applied: " + r.Message);
                return false;
            }
            return true;
        case TPromptAnswer::No:
            // No resets the controls to Model, so the window shows what will run.
            ShowProtocol();
            return true;
        // Cancel, or any other answer, returns false and the run does not start.
        default:
            return false;
    }
}

// The gathered controls are validated with the new type so the switch can be refused before
// anything changes; Type is then set back, so only Protocol_->Choose changes it.
bool TSDForm::ChooseProtocol(TProtocolType type) {
    const TProtocolType previous = Model.Type;
    TProtocolSettings candidate = Model;
    if (TResult r = GatherChecked(candidate); !r) {
        Refuse(r.Message);
        // The type radio goes back to the protocol still in force.
        ProtocolTab->CheckType(previous);
        return false;
    }
    candidate.Type = type;
    if (TResult r = candidate.Validate(static_cast<int>(Subj->size())); !r) {
        Refuse(r.Message);
        ProtocolTab->CheckType(previous);
        return false;
    }
    candidate.Type = previous;
    const bool stimulationBefore = Protocol_->StimulationOn;
    Model = candidate;
    ProtocolTab->MarkApplied();
    if (TResult r = Protocol_->Choose(type); !r) {
        Refuse(r.Message);
        // After a failed switch, the radio shows whatever type Model holds now.
        ProtocolTab->CheckType(Model.Type);
        AfterChoice(stimulationBefore);
        return false;
    }
    AfterChoice(stimulationBefore);
    return true;
}

void TSDForm::AfterChoice(bool stimulationBefore) {
    ProtocolTab->CheckType(Model.Type);
    ProtocolTab->ShowPairs(Model, *Subj);
    RelayTab->Refresh();
    StimulationType->setText(QString::fromStdString(Protocol_->StimulationTypeLabel()));
    ShowStimulationGrid();
    ShowStateHistory(HistorySubject->value() - 1);
    // StimulationChanged is emitted only when the choice actually switched stimulation on or off.
    if (Protocol_->StimulationOn != stimulationBefore) emit StimulationChanged(Protocol_->StimulationOn);
}

void TSDForm::ResetSDState() {
    Protocol_->ResetSDState();
    ProtocolTab->ShowPairs(Model, *Subj);
}

void TSDForm::BlockChanged(int minutes) {
    const std::int32_t before = Model.BlockMinutes;
    if (TResult r = Model.SetBlockMinutes(minutes); !r) {
        Refuse(r.Message);
        // Blocking keeps the spinner's reset from re-entering BlockChanged.
        const QSignalBlocker block(ProtocolTab->BlockSpinner());
        ProtocolTab->BlockSpinner()->setValue(before);
        return;
    }
    // The control window may not exceed the block or 120 minutes: a 90-minute block caps it at 90,
    // a 180-minute block at 120.
    ProtocolTab->ControlWindowSpinner()->setMaximum(std::min(120, Model.BlockMinutes));
    ProtocolTab->ShowAllowance(Model, true);
    // Released: every subject's block and control window at once.
    Model.ControlWindowMinutes = ProtocolTab->ControlWindowSpinner()->value();
    Model.WriteBlockTiming(*Subj);
    ShowStateHistory(HistorySubject->value() - 1);
}

void TSDForm::WindowChanged() {
    // Released: every subject's SD window at once.
    Model.LatencyDay = ProtocolTab->LatencySpinner(0)->value();
    Model.LatencyHour = ProtocolTab->LatencySpinner(1)->value();
    Model.LatencyMinute = ProtocolTab->LatencySpinner(2)->value();
    Model.DurationDay = ProtocolTab->DurationSpinner(0)->value();
    Model.DurationHour = ProtocolTab->DurationSpinner(1)->value();
    Model.DurationMinute = ProtocolTab->DurationSpinner(2)->value();
    Model.WriteWindow(*Subj);
    ShowStateHistory(HistorySubject->value() - 1);
}

void TSDForm::DigitalOutControlsChanged() {
    // Mode 1 stores 1, anything else 2.
    Model.DOMode = Mode1->isChecked() ? 1 : 2;
    Model.PulseMs = Pulse->value();
    Model.TimeOutSeconds = TimeOut->value();
    ShowStimulationGrid();
}

void TSDForm::ApplyDigitalOut() {
    if (BoardLine.Current()) Protocol_->ApplyDigitalOut(*BoardLine.Current());
}

void TSDForm::ShowStimulationGrid() {
    // Blocking stops the refill and the new check boxes from reaching the override handler as user
    // toggles.
    const QSignalBlocker block(ConfigSG);
    FillGrid(ConfigSG, Protocol_->DigitalOutGrid());
    for (int r = 0; r < ConfigSG->rowCount(); ++r) {
        // Each row gets an override check box in column 8, checked from Override; rows past
        // Override's size start unchecked.
        auto* item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        const auto a = static_cast<std::size_t>(r);
        item->setCheckState(a < Model.Override.size() && Model.Override[a] ? Qt::Checked : Qt::Unchecked);
        ConfigSG->setItem(r, 8, item);
    }
}

void TSDForm::ShowStimulationState(int subject) {
    // A subject must have both a grid row and stimulation data.
    if (subject < 0 || subject >= ConfigSG->rowCount() || subject >= static_cast<int>(Stim->size())) return;
    WriteStimulationState(subject);
    WidenStimulationColumns();
}

void TSDForm::WidenStimulationColumns() {
    for (int c = 3; c <= 7; ++c) WidenToCells(ConfigSG, c);
}

void TSDForm::WriteStimulationState(int subject) {
    const TStimulationData& d = (*Stim)[static_cast<std::size_t>(subject)];
    const QSignalBlocker block(ConfigSG);
    // Entry 0 is empty so that states 1–3 index their names directly.
    static const char* const names[] = {"", "Wake", "NREMS", "REMS"};
    const std::int32_t shown = d.Header.ShownState;
    // Other states leave the cell as it was.
    if (shown >= 1 && shown <= 3) ConfigSG->setItem(subject, 6, new QTableWidgetItem(names[shown]));
    ConfigSG->setItem(subject, 7, new QTableWidgetItem(d.Header.OutputState ? "On" : "Off"));
    // Only Mode 2 shows the current event's second and the pulse on/off counts, and it renames
    // columns 4 and 5 to match.
    if (Model.DOMode == 2) {
        ConfigSG->setItem(subject, 3, new QTableWidgetItem(QString::number(d.CurrentEvent.Second)));
        ConfigSG->setHorizontalHeaderItem(4, new QTableWidgetItem("Pulse On"));
        ConfigSG->setHorizontalHeaderItem(5, new QTableWidgetItem("Pulse Off"));
        ConfigSG->setItem(subject, 4, new QTableWidgetItem(QString::number(d.Header.OnEventCount)));
        ConfigSG->setItem(subject, 5, new QTableWidgetItem(QString::number(d.Header.OffEventCount)));
    }
}

void TSDForm::RefreshLive() {
    // Nothing live is shown until an online control is set.
    if (!Control) return;
    RelayTab->Refresh();
    OnlineTab->ShowScoreGrids();
    ShowStateHistory(HistorySubject->value() - 1);
    if (Protocol_->StimulationOn) {
        // Every row written, then the columns widened once, not once per
        // row each second (the texts written before already fit).
        const int rows = std::min(ConfigSG->rowCount(), static_cast<int>(Stim->size()));
        for (int a = 0; a < rows; ++a) WriteStimulationState(a);
        if (rows > 0) WidenStimulationColumns();
    }
}

void TSDForm::ShowStateHistory(int subject) {
    // The spinner is synced with its signals blocked, since its valueChanged would call back into
    // ShowStateHistory.
    if (subject >= 0 && subject < static_cast<int>(Subj->size()) && HistorySubject->value() != subject + 1) {
        const QSignalBlocker block(HistorySubject);
        HistorySubject->setValue(subject + 1);
    }
    HistorySubjectText->setText(QString("Subject %1").arg(subject + 1));
    auto cells = Protocol_->StateHistoryFrame();
    if (Control && subject >= 0 && subject < static_cast<int>(Subj->size())) {
        // The subject's own rows on top of the frame's row of the same day
        // and block; a block the frame lacks (the subject's days differ from
        // subject 1's) is added below.
        std::map<std::pair<std::string, std::string>, std::size_t> where;
        // Frame rows are keyed by their day (column 0) and block (column 2), for example ("2",
        // "3"), to find the row a subject's row overlays.
        for (std::size_t r = 1; r < cells.size(); ++r) where[{cells[r][0], cells[r][2]}] = r;
        for (const auto& row : Control->HistoryRows(subject)) {
            // Rows too short to hold a block column cannot be matched and are skipped.
            if (row.size() < 3) continue;
            const auto found = where.find({row[0], row[2]});
            if (found == where.end()) {
                cells.push_back(row);
                continue;
            }
            auto& target = cells[found->second];
            for (std::size_t c = 0; c < row.size() && c < target.size(); ++c)
                if (!row[c].empty()) target[c] = row[c];
        }
        // The SD window label changes only while an online control is set.
        SDDayTime->setText(QString::fromStdString(Control->SDDayTimeText(subject)));
    }
    FillGrid(StateSG, cells);
}

void TSDForm::MotorOn(int subject, int direction) {
    // The relay tab is refreshed so its indicators show the motor's new state.
    Panel->MotorOn(subject, direction);
    RelayTab->Refresh();
}

void TSDForm::MotorOff(int subject) {
    Panel->MotorOff(subject);
    RelayTab->Refresh();
}

void TSDForm::showEvent(QShowEvent* event) {
    // Subjects added or removed while the window was hidden are taken in before it shows.
    if (Subj->size() != KnownSubjects) SubjectsChanged();
    if (!Placed) {
        // First shown in the lower right corner of the screen, where it
        // leaves the Record window's buttons and first panels in view.
        Placed = true;
        if (const QScreen* screen = this->screen()) {
            const QRect room = screen->availableGeometry();
            // The window manager's frame is not known before the first
            // showing: a title bar and borders are allowed for.
            QSize frame = frameGeometry().size();
            // A frame equal to the widget size means none is known yet. For a 660×445 window on a
            // 1920×1040 area at the origin, the frame counts as 664×477 and the window goes to
            // (1256, 563); std::max keeps a window larger than the screen at its top-left.
            if (frame == size()) frame += QSize(4, 32);
            move(std::max(room.left(), room.right() + 1 - frame.width()),
                 std::max(room.top(), room.bottom() + 1 - frame.height()));
        }
    }
    QWidget::showEvent(event);
}

void TSDForm::closeEvent(QCloseEvent* event) {
    // The window is only hidden. While a recording runs, an Auto Run
    // schedule would go on switching the animals' lines beside the protocol
    // with nobody watching, so it is stopped (its lines off); without a
    // recording a timed programme keeps running hidden, as it was started.
    if (Model.Recording && Panel->TimerRunning()) RelayTab->StopClick();
    event->accept();
}

}  // namespace korvalin::gui
