/*
 * Drives a relay and motor panel from a fixed-size widget with three parts: mode buttons and
 * status labels, a picture of lit relays or motors, and two tabs. The Manual Test tab switches
 * single relays, whole ports and motors; the Auto Run tab edits schedule controls that "OK" sends
 * to TRelayPanel. Every click is forwarded to the panel, which keeps the state, and Refresh then
 * reads the mode, labels and claims back into the widgets. A QTimer calls TimerStep while the
 * panel reports its timer running. Applied keeps the controls last accepted, so that Run can ask
 * about changes the tab shows but the panel does not have.
 */
#include "deprivation/RelayFrame.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "common/Clock.h"
#include "common/Prompt.h"

namespace korvalin::gui {

namespace {

// Size of the indicator picture and of the label showing it. Relay rectangles start at x = 80 in
// steps of 20, so the sixteenth (n = 15) ends at 80 + 300 + 10 = 390. Motor circles step by 40, so
// the eighth (m = 7) ends at 80 + 280 + 20 = 380; both fit in 400.
constexpr int kImageWidth = 400;
constexpr int kImageHeight = 40;

// setValue comes after setRange, so QSpinBox clamps the start value into [low, high]. The name
// defaults to empty, which leaves the box unnamed.
QSpinBox* Spin(int low, int high, int value, QWidget* parent, const char* name = "") {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(low, high);
    s->setValue(value);
    return s;
}

// Adding the button to the group makes it exclusive with the group's other buttons, because a
// QButtonGroup is exclusive by default.
QRadioButton* Radio(const QString& text, QButtonGroup* group, QWidget* parent, bool checked = false) {
    auto* r = new QRadioButton(text, parent);
    r->setChecked(checked);
    group->addButton(r);
    return r;
}

}  // namespace

TRelayFrame::TRelayFrame(TRelayPanel& panel, IClock& clock, IPrompt& prompt, QTimer* timer, QWidget* parent)
    : QWidget(parent), Panel(panel), Clock(clock), Prompt(prompt), Timer(timer) {
    setObjectName("RelayPanel");
    setFixedSize(kWidth, kHeight);
    // A timer passed in is used as given. Otherwise one is made as a child of this frame, so it is
    // deleted with it.
    if (!Timer) Timer = new QTimer(this);
    Timer->setInterval(TRelayPanel::kStepMs);
    // The timer stays stopped until RunClick finds the panel's timer running.
    Timer->stop();
    connect(Timer, &QTimer::timeout, this, &TRelayFrame::TimerStep);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    auto* top = new QHBoxLayout;
    auto* modes = new QButtonGroup(this);
    ManualMode = Radio("Manual Test Mode", modes, this, true);
    AutoMode = Radio("Auto Run Mode", modes, this);
    SDMode = Radio("SD Trigger Mode", modes, this);
    top->addWidget(ManualMode);
    top->addWidget(AutoMode);
    top->addWidget(SDMode);
    // Board0 is in no button group and is not auto-exclusive, so it is checked independently of
    // the three modes. Its check always mirrors Panel.BoardNumber == 0.
    Board0 = new QRadioButton("Start from Board 0", this);
    Board0->setObjectName("StartFromBoard0RadioButton");
    Board0->setAutoExclusive(false);
    top->addWidget(Board0);
    top->addStretch(1);
    v->addLayout(top);
    auto* status = new QHBoxLayout;
    RelayMotor = new QLabel(this);
    RelayMotor->setObjectName("RelayMotorLabel");
    RelayMotor->setFixedWidth(44);
    Image = new QLabel(this);
    Image->setObjectName("Image");
    Image->setFixedSize(kImageWidth, kImageHeight);
    Status = new QLabel(this);
    Status->setObjectName("StatusLabel");
    status->addWidget(RelayMotor);
    status->addWidget(Image);
    status->addWidget(Status, 1);
    v->addLayout(status);
    auto* texts = new QHBoxLayout;
    Dir = new QLabel(this);
    Dir->setObjectName("DirLabel");
    AutoRunTime = new QLabel(this);
    AutoRunTime->setObjectName("AutoRunTimeLabel");
    texts->addWidget(AutoRunTime, 1);
    texts->addWidget(Dir);
    v->addLayout(texts);
    Tabs = new QTabWidget(this);
    ManualTab = BuildManualTab();
    AutoTab = BuildAutoRunTab();
    Tabs->addTab(ManualTab, "Manual Test");
    Tabs->addTab(AutoTab, "Auto Run");
    v->addWidget(Tabs, 1);

    connect(ManualMode, &QRadioButton::clicked, this, [this] { ModeClicked(TRelayMode::ManualTest); });
    connect(AutoMode, &QRadioButton::clicked, this, [this] { ModeClicked(TRelayMode::AutoRun); });
    connect(SDMode, &QRadioButton::clicked, this, [this] { ModeClicked(TRelayMode::SDTrigger); });
    // A check asks the panel to start from board 0. The button is then set from the panel's board
    // number, so a refused switch shows unchecked, and unchecking is undone while the board is
    // still 0.
    connect(Board0, &QRadioButton::clicked, this, [this](bool on) {
        if (on) Panel.StartFromBoard0();
        Board0->setChecked(Panel.BoardNumber == 0);
    });

    // The indicators follow every switch, whoever makes it: the buttons, the
    // schedules, or the SD control during a recording.
    Panel.IndicatorsChanged = [this] { DrawIndicators(); };

    // Construction: today's start date, the motor controls applied.
    int y = 0, m = 0, d = 0;
    // The start date must be set before ApplyClick, which gathers it with the other controls.
    DecodeDate(Clock.NowDateTime(), y, m, d);
    StartDate->setDate(QDate(y, m, d));
    // FillApplyTo comes first because ApplyClick reads its current index: the last item, "All",
    // maps to index -1. ShowSchedule(1) then loads schedule 1 into the tab and into Applied, and
    // Refresh brings the labels and claims up to date.
    FillApplyTo();
    ApplyClick();
    ShowSchedule(1);
    Refresh();
}

// The callback captures this, so it is cleared here. A later indicator change in the panel then
// never calls into a destroyed frame.
TRelayFrame::~TRelayFrame() { Panel.IndicatorsChanged = nullptr; }

// Relays 1 to 16 fill rows of six (n / 6, n % 6). Relay 13 goes to row 2, column 0, and relay 16
// to row 2, column 3, which leaves columns 4 and 5 of row 2 for the two port groups.
QWidget* TRelayFrame::BuildManualTab() {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    grid->setVerticalSpacing(1);
    for (int n = 0; n < 16; ++n) {
        auto* box = new QGroupBox(QString("Relay %1").arg(n + 1), page);
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(2, 0, 2, 0);
        auto* group = new QButtonGroup(box);
        RelayOnButtons[static_cast<std::size_t>(n)] = Radio("On", group, box);
        RelayOffButtons[static_cast<std::size_t>(n)] = Radio("Off", group, box, true);
        h->addWidget(RelayOnButtons[static_cast<std::size_t>(n)]);
        h->addWidget(RelayOffButtons[static_cast<std::size_t>(n)]);
        grid->addWidget(box, n / 6, n % 6);
        // A refused switch has Switched check the opposite button of the pair again. The radios
        // then show the line's actual state.
        connect(RelayOnButtons[static_cast<std::size_t>(n)], &QRadioButton::clicked, this,
                [this, n] { Switched(Panel.SetRelayLine(n, true), RelayOffButtons[static_cast<std::size_t>(n)]); });
        connect(RelayOffButtons[static_cast<std::size_t>(n)], &QRadioButton::clicked, this,
                [this, n] { Switched(Panel.SetRelayLine(n, false), RelayOnButtons[static_cast<std::size_t>(n)]); });
    }
    for (int k = 0; k < 2; ++k) {
        auto* box = new QGroupBox(k == 0 ? "All (1-8)" : "All (9-16)", page);
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(2, 0, 2, 0);
        auto* group = new QButtonGroup(box);
        const int port = k == 0 ? kPortA : kPortB;
        // PortButtons holds On at 2k and Off at 2k + 1 for port group k. PortButton relies on this
        // layout.
        PortButtons[static_cast<std::size_t>(2 * k)] = Radio("On", group, box);
        PortButtons[static_cast<std::size_t>(2 * k + 1)] = Radio("Off", group, box, true);
        h->addWidget(PortButtons[static_cast<std::size_t>(2 * k)]);
        h->addWidget(PortButtons[static_cast<std::size_t>(2 * k + 1)]);
        grid->addWidget(box, 2, 4 + k);
        connect(PortButtons[static_cast<std::size_t>(2 * k)], &QRadioButton::clicked, this,
                [this, port, k] { Switched(Panel.SetRelayPort(port, true), PortButtons[static_cast<std::size_t>(2 * k + 1)]); });
        connect(PortButtons[static_cast<std::size_t>(2 * k + 1)], &QRadioButton::clicked, this,
                [this, port, k] { Switched(Panel.SetRelayPort(port, false), PortButtons[static_cast<std::size_t>(2 * k)]); });
    }
    // The motor groups go in their own grid below the relays, spanning all six columns, in rows of
    // five.
    auto* motors = new QGridLayout;
    motors->setVerticalSpacing(1);
    grid->addLayout(motors, 3, 0, 1, 6);
    // m = 8 is the "All" group, which acts on motors 0 to 7.
    for (int m = 0; m <= 8; ++m) {
        auto* box = new QGroupBox(m < 8 ? QString("Motor %1").arg(m + 1) : QString("All"), page);
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(2, 0, 2, 0);
        auto* group = new QButtonGroup(box);
        auto& b = MotorButtons[static_cast<std::size_t>(m)];
        b[0] = Radio("L", group, box);
        b[1] = Radio("R", group, box);
        b[2] = Radio("Off", group, box, true);
        for (auto* r : b) h->addWidget(r);
        motors->addWidget(box, m / 5, m % 5);
        // which is 0 for L, 1 for R and 2 for Off, sent to the panel as 1, -1 and 0. For m = 8 the
        // range is first = 0 to last = 7. Every motor is tried, but r keeps only the first
        // failure.
        auto act = [this, m](int which) {
            const int first = m < 8 ? m : 0, last = m < 8 ? m : 7;
            TResult r = TResult::Success();
            for (int k = first; k <= last; ++k)
                if (TResult one = Panel.ManualMotor(k, which == 0 ? 1 : which == 1 ? -1 : 0); !one && r) r = one;
            // A motor that did not start is off.
            Switched(r, which == 2 ? nullptr : MotorButtons[static_cast<std::size_t>(m)][2]);
            // The picture is redrawn after every motor action, including a successful one.
            DrawIndicators();
        };
        // Each lambda copies act with its own which, so the three buttons share one body.
        for (int which = 0; which < 3; ++which) connect(b[static_cast<std::size_t>(which)], &QRadioButton::clicked, this, [act, which] { act(which); });
    }
    return page;
}

QWidget* TRelayFrame::BuildAutoRunTab() {
    auto* page = new QWidget(this);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(0);
    auto* col0 = new QVBoxLayout;
    auto* col1 = new QVBoxLayout;
    columns->addLayout(col0, 0);
    columns->addLayout(col1, 0);
    outer->addLayout(columns, 1);
    // Shrinks a group box layout's margins and spacing so the three columns fit the frame's fixed
    // size.
    auto compact = [](QLayout* l) {
        l->setContentsMargins(3, 2, 3, 2);
        l->setSpacing(2);
    };
    // Column 0: duration, run style and pulse.
    auto* duration = new QGroupBox("Total Duration", page);
    auto* dg = new QGridLayout(duration);
    compact(dg);
    const std::array<const char*, 4> captions = {"Day", "Hour", "Minute", "Second"};
    const std::array<int, 4> highs = {365, 24, 59, 59};
    // The four boxes form a 2 × 2 grid: k = 0 (Day) is at row 0, columns 0 and 1, and k = 3
    // (Second) at row 1, columns 2 and 3. Days default to 1 and the rest to 0.
    for (std::size_t k = 0; k < 4; ++k) {
        DurationSpins[k] = Spin(0, highs[k], k == 0 ? 1 : 0, duration, k == 0 ? "DayUpDown" : "");
        dg->addWidget(new QLabel(captions[k], duration), static_cast<int>(k / 2), static_cast<int>(k % 2) * 2);
        dg->addWidget(DurationSpins[k], static_cast<int>(k / 2), static_cast<int>(k % 2) * 2 + 1);
    }
    col0->addWidget(duration);
    auto* style = new QGroupBox("Run Style", page);
    auto* rs = new QHBoxLayout(style);
    compact(rs);
    auto* styles = new QButtonGroup(style);
    Steady = Radio("Steady", styles, style);
    Pulse = Radio("Pulsatile", styles, style, true);
    rs->addWidget(Steady);
    rs->addWidget(Pulse);
    col0->addWidget(style);
    auto* pulse = new QGroupBox("Pulse Parameters", page);
    auto* pg = new QGridLayout(pulse);
    compact(pg);
    // The pulse defaults to 0:02 on and 0:02 off. The seconds boxes never go below 1.
    OnMin = Spin(0, 7200, 0, pulse);
    OnSec = Spin(1, 7200, 2, pulse);
    OffMin = Spin(0, 7200, 0, pulse);
    OffSec = Spin(1, 60, 2, pulse);
    pg->addWidget(new QLabel("On Time (MM:SS)", pulse), 0, 0, 1, 2);
    pg->addWidget(OnMin, 1, 0);
    pg->addWidget(OnSec, 1, 1);
    pg->addWidget(new QLabel("Off Time (MM:SS)", pulse), 2, 0, 1, 2);
    pg->addWidget(OffMin, 3, 0);
    pg->addWidget(OffSec, 3, 1);
    col0->addWidget(pulse);
    col0->addStretch(1);
    // Column 1: start and direction.
    auto* start = new QGroupBox("Start Timing and Schedule", page);
    auto* sg = new QGridLayout(start);
    compact(sg);
    StartDate = new QDateEdit(start);
    StartDate->setObjectName("StartDatePicker");
    StartDate->setDisplayFormat("yyyy-MM-dd");
    StartTime = new QTimeEdit(QTime(8, 0), start);
    StartTime->setObjectName("StartTimePicker");
    StartTime->setDisplayFormat("HH:mm:ss");
    LightOn = new QTimeEdit(QTime(8, 0), start);
    LightOn->setObjectName("LightOnTimePicker");
    LightOn->setDisplayFormat("HH:mm");
    LightOff = new QTimeEdit(QTime(20, 0), start);
    LightOff->setObjectName("LightOffTimePicker");
    LightOff->setDisplayFormat("HH:mm");
    auto* starts = new QButtonGroup(start);
    Instant = Radio("Instant", starts, start, true);
    Synchronized = Radio("Synchronized", starts, start);
    Cascade = Radio("Cascade", starts, start);
    // toggled fires both for the button losing the check and for the one gaining it. Only on ==
    // true acts, so the panel's start choice is pushed once per change.
    for (QRadioButton* r : {Instant, Synchronized, Cascade})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on) TakeStartChoice();
        });
    // Two columns: the date and time, the light pickers under their names,
    // then the start choice.
    sg->addWidget(StartDate, 0, 0);
    sg->addWidget(StartTime, 0, 1);
    sg->addWidget(new QLabel("Light On", start), 1, 0);
    sg->addWidget(new QLabel("Light Off", start), 1, 1);
    sg->addWidget(LightOn, 2, 0);
    sg->addWidget(LightOff, 2, 1);
    sg->addWidget(Instant, 3, 0);
    sg->addWidget(Synchronized, 3, 1);
    sg->addWidget(Cascade, 4, 0);
    col1->addWidget(start);
    auto* dirs = new QGroupBox("Motor Rotation Direction", page);
    auto* dirGrid = new QGridLayout(dirs);
    compact(dirGrid);
    auto* dirGroup = new QButtonGroup(dirs);
    const std::array<const char*, 4> dirNames = {"Left", "Right", "Random", "Semi Random"};
    for (std::size_t k = 0; k < 4; ++k) {
        Directions[k] = Radio(dirNames[k], dirGroup, dirs, k == 3);
        dirGrid->addWidget(Directions[k], static_cast<int>(k / 2), static_cast<int>(k % 2));
    }
    col1->addWidget(dirs);
    col1->addStretch(1);
    // Column 2: the circadian window blocks.
    auto* blocks = new QGroupBox("Circadian Time Blocks", page);
    auto* bg = new QGridLayout(blocks);
    compact(bg);
    // The defaults are 12 blocks of 2 h 0 min, matching the grid filled from default controls
    // further down.
    Blocks = Spin(1, 24, 12, blocks, "WindowBlocksUpDown");
    BlockHours = Spin(0, 24, 2, blocks);
    BlockMinutes = Spin(0, 59, 0, blocks);
    bg->addWidget(new QLabel("Blocks/24 hours", blocks), 0, 0, 1, 2);
    bg->addWidget(Blocks, 0, 2);
    bg->addWidget(new QLabel("Block Size", blocks), 1, 0);
    bg->addWidget(BlockHours, 1, 1);
    bg->addWidget(BlockMinutes, 1, 2);
    // The table starts with no rows; FillWindowGrid sets them.
    WindowSG = new QTableWidget(0, 3, blocks);
    WindowSG->setObjectName("WindowSG");
    WindowSG->setHorizontalHeaderLabels({"Block", "Latency (min)", "On (min)"});
    WindowSG->verticalHeader()->setVisible(false);
    WindowSG->verticalHeader()->setDefaultSectionSize(18);
    {
        // Every heading and "Block 24" whole; the grid no narrower than that.
        const QFontMetrics header(WindowSG->horizontalHeader()->font()), cells(WindowSG->font());
        // Column widths come from the fonts, not fixed pixels. The minimum width adds the vertical
        // scroll bar and both frame edges, so a scroll bar never covers a column and no horizontal
        // scroll bar is needed.
        const int w0 = std::max(header.horizontalAdvance("Block"), cells.horizontalAdvance("Block 24")) + 10;
        const int w1 = header.horizontalAdvance("Latency (min)") + 8;
        const int w2 = header.horizontalAdvance("On (min)") + 8;
        WindowSG->setColumnWidth(0, w0);
        WindowSG->setColumnWidth(1, w1);
        WindowSG->setColumnWidth(2, w2);
        WindowSG->setMinimumWidth(w0 + w1 + w2 + WindowSG->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                                  2 * WindowSG->frameWidth());
        WindowSG->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // The last column takes any width the layout gives beyond the minimum.
    WindowSG->horizontalHeader()->setStretchLastSection(true);
    bg->addWidget(WindowSG, 2, 0, 1, 3);
    columns->addWidget(blocks, 1);
    // The schedule choice and the run buttons.
    auto* control = new QHBoxLayout;
    control->setSpacing(4);
    control->addWidget(new QLabel("Control:", page));
    auto* kinds = new QButtonGroup(page);
    RelayControl = Radio("Relay", kinds, page);
    RelayControl->setObjectName("RelayRadioButton");
    MotorControl = Radio("Motor", kinds, page, true);
    MotorControl->setObjectName("MotorRadioButton");
    control->addWidget(RelayControl);
    control->addWidget(MotorControl);
    control->addWidget(new QLabel("Apply to", page));
    ApplyTo = new QComboBox(page);
    ApplyTo->setObjectName("RelayMotorComboBox");
    ApplyTo->setMinimumWidth(96);
    control->addWidget(ApplyTo);
    auto* ok = new QPushButton("OK", page);
    ok->setObjectName("Button1");
    control->addWidget(ok);
    Use = new QCheckBox("Use", page);
    Use->setObjectName("UseCheckBox");
    Use->setChecked(true);
    control->addWidget(Use);
    control->addStretch(1);
    ShowLabel = new QLabel("Show Motor", page);
    control->addWidget(ShowLabel);
    // The range 1 to 8 suits the default motor control. ControlKindClicked resets the maximum when
    // the control kind changes.
    ShowNumber = Spin(1, 8, 1, page, "ShowRelayMotorUpDown");
    control->addWidget(ShowNumber);
    RunBtn = new QPushButton("Run", page);
    StopBtn = new QPushButton("Stop", page);
    for (QPushButton* b : {ok, RunBtn, StopBtn}) b->setMaximumWidth(56);
    control->addWidget(RunBtn);
    control->addWidget(StopBtn);
    outer->addLayout(control);

    // The grid of the designed 12 blocks of 2 hours.
    FillWindowGrid(TScheduleControls{});
    // Typing ends with editingFinished and the arrows emit valueChanged, so both rebuild the grid.
    // Each rebuild starts from fresh controls, which replaces any latencies typed into the grid
    // with those SetBlockCount gives.
    connect(Blocks, &QSpinBox::editingFinished, this, &TRelayFrame::BlocksReleased);
    connect(Blocks, &QSpinBox::valueChanged, this, &TRelayFrame::BlocksReleased);
    connect(RelayControl, &QRadioButton::clicked, this, &TRelayFrame::ControlKindClicked);
    connect(MotorControl, &QRadioButton::clicked, this, &TRelayFrame::ControlKindClicked);
    connect(ok, &QPushButton::clicked, this, [this] { ApplyClick(); });
    // Moving the number loads that relay's or motor's schedule into the tab.
    connect(ShowNumber, &QSpinBox::valueChanged, this, &TRelayFrame::ShowSchedule);
    connect(RunBtn, &QPushButton::clicked, this, &TRelayFrame::RunClick);
    connect(StopBtn, &QPushButton::clicked, this, &TRelayFrame::StopClick);
    return page;
}

// Port A maps to indexes 0 and 1; any other port maps to 2 and 3. Off adds one, so port B Off is
// index 3.
QRadioButton* TRelayFrame::PortButton(int port, bool on) const {
    return PortButtons[static_cast<std::size_t>((port == kPortA ? 0 : 2) + (on ? 0 : 1))];
}

// which is 0 for L, 1 for R and 2 for Off; m = 8 is the "All" group.
QRadioButton* TRelayFrame::MotorButton(int m, int which) const {
    return MotorButtons[static_cast<std::size_t>(m)][static_cast<std::size_t>(which)];
}

// Success changes nothing. On failure, the partner button is checked with signals blocked, so the
// correction emits no toggled. Refresh runs before the prompt, so the frame is up to date while
// the box is shown.
void TRelayFrame::Switched(const TResult& r, QRadioButton* back) {
    if (r) return;
    if (back) {
        const QSignalBlocker block(back);
        back->setChecked(true);
    }
    Refresh();
    Prompt.Ask("Error Message", r.Message, TPromptButtons::Ok);
}

// A refused mode change is shown by Refresh, which checks the radio of Panel.Mode again. The tab
// switches only on success, and SD Trigger leaves the current tab.
void TRelayFrame::ModeClicked(TRelayMode mode) {
    const TResult r = Panel.SetMode(mode);
    if (!Panel.TimerRunning()) Timer->stop();
    Refresh();
    if (!r) {
        Prompt.Ask("Error Message", r.Message, TPromptButtons::Ok);
        return;
    }
    if (mode == TRelayMode::ManualTest) Tabs->setCurrentWidget(ManualTab);
    if (mode == TRelayMode::AutoRun) Tabs->setCurrentWidget(AutoTab);
}

void TRelayFrame::Refresh() {
    // A schedule stopped by the panel itself (a deprivation claiming its
    // motors, its end, a failure) steps no more.
    if (!Panel.TimerRunning() && Timer && Timer->isActive()) Timer->stop();
    // The blockers keep setChecked from emitting toggled on the mode radios while they are set
    // from the panel.
    const QSignalBlocker b1(ManualMode), b2(AutoMode), b3(SDMode);
    (Panel.Mode == TRelayMode::ManualTest ? ManualMode : Panel.Mode == TRelayMode::AutoRun ? AutoMode : SDMode)->setChecked(true);
    // Manual switching is disabled for the whole Auto Run mode.
    ManualTab->setEnabled(Panel.Mode != TRelayMode::AutoRun);
    Board0->setChecked(Panel.BoardNumber == 0);
    Status->setText(QString::fromStdString(Panel.StatusLabel));
    const bool running = Panel.StatusLabel == "Auto Run";
    // "Auto Run" is red, "Idle" green, and any other status uses the default colour.
    Status->setStyleSheet(running ? "color: red" : Panel.StatusLabel == "Idle" ? "color: green" : "");
    Dir->setText(QString::fromStdString(Panel.DirLabel));
    AutoRunTime->setText(QString::fromStdString(Panel.AutoRunTimeLabel));
    RelayMotor->setText(Panel.MotorControl ? "Motor" : "Relay");
    ShowClaimedLines();
    DrawIndicators();
}

void TRelayFrame::ShowClaimedLines() {
    // While a recording deprives, the lines of its motors are its own: the
    // controls that would switch them, or change the mode, are disabled
    // with the reason.
    const QString reason = QString::fromStdString(Panel.ClaimedReason());
    // WA_ForceDisabled is set only by an explicit setEnabled(false). Comparing it first sends
    // setEnabled only when the claim changes, and the tooltip is likewise only set when it
    // differs.
    auto hold = [&reason](QWidget* w, bool claimed) {
        if (w->testAttribute(Qt::WA_ForceDisabled) != claimed) w->setEnabled(!claimed);
        const QString tip = claimed ? reason : QString();
        if (w->toolTip() != tip) w->setToolTip(tip);
    };
    const bool any = Panel.ClaimedMotors() > 0;
    for (QRadioButton* r : {ManualMode, AutoMode, SDMode, Board0}) hold(r, any);
    hold(RunBtn, any);
    hold(StopBtn, any);
    for (int n = 0; n < TRelayPanel::kRelays; ++n) {
        hold(RelayOnButtons[static_cast<std::size_t>(n)], Panel.RelayClaimed(n));
        hold(RelayOffButtons[static_cast<std::size_t>(n)], Panel.RelayClaimed(n));
    }
    for (int k = 0; k < 2; ++k)
        for (int b = 0; b < 2; ++b)
            hold(PortButtons[static_cast<std::size_t>(2 * k + b)], Panel.PortClaimed(k == 0 ? kPortA : kPortB));
    // The loop runs to kMotors inclusive to reach the "All" group. That group is held whenever any
    // motor is claimed, since it would switch the claimed ones too.
    for (int m = 0; m <= TRelayPanel::kMotors; ++m)
        for (QRadioButton* r : MotorButtons[static_cast<std::size_t>(m)])
            hold(r, m < TRelayPanel::kMotors ? Panel.MotorClaimed(m) : any);
}

void TRelayFrame::DrawIndicators() {
    // A new image is drawn each time and kept in Picture, which Indicators returns. Lit items are
    // red and the rest white. The second motor (m = 1), for example, fills x = 120 to 140.
    Picture = QImage(kImageWidth, kImageHeight, QImage::Format_RGB32);
    Picture.fill(palette().color(QPalette::Window));
    QPainter p(&Picture);
    p.setPen(Qt::black);
    if (Panel.MotorControl) {
        for (int m = 0; m < TRelayPanel::kMotors; ++m) {
            p.setBrush(Panel.MotorLit[static_cast<std::size_t>(m)] ? Qt::red : Qt::white);
            p.drawEllipse(QRect(QPoint(80 + 40 * m, 10), QPoint(100 + 40 * m, 30)));
        }
    } else {
        for (int n = 0; n < TRelayPanel::kRelays; ++n) {
            p.setBrush(Panel.RelayLit[static_cast<std::size_t>(n)] ? Qt::red : Qt::white);
            p.drawRect(QRect(QPoint(80 + 20 * n, 10), QPoint(90 + 20 * n, 30)));
        }
    }
    // Painting ends before the image is converted, so the pixmap holds the finished drawing.
    p.end();
    Image->setPixmap(QPixmap::fromImage(Picture));
}

QImage TRelayFrame::Indicators() const { return Picture; }

void TRelayFrame::ControlKindClicked() {
    // The panel's flag is set first, because FillApplyTo, the ShowNumber maximum, ApplyClick and
    // ShowSchedule all read it.
    Panel.MotorControl = MotorControl->isChecked();
    FillApplyTo();
    ShowLabel->setText(Panel.MotorControl ? "Show Motor" : "Show Relay");
    {
        // With signals blocked, resetting ShowNumber to 1 does not call ShowSchedule. The explicit
        // ShowSchedule(1) below runs only after the shown controls have been applied to the new
        // kind.
        const QSignalBlocker block(ShowNumber);
        ShowNumber->setMaximum(Panel.MotorControl ? TRelayPanel::kMotors : TRelayPanel::kRelays);
        ShowNumber->setValue(1);
    }
    ApplyClick();
    ShowSchedule(1);
    Refresh();
}

void TRelayFrame::FillApplyTo() {
    ApplyTo->clear();
    const int count = Panel.MotorControl ? TRelayPanel::kMotors : TRelayPanel::kRelays;
    const QString word = Panel.MotorControl ? "Motor" : "Relay";
    // Items 0 to count - 1 name single relays or motors. The "All" item at index count is
    // selected, and ApplyClick turns that index into -1.
    for (int k = 1; k <= count; ++k) ApplyTo->addItem(QString("%1 %2").arg(word).arg(k));
    ApplyTo->addItem(Panel.MotorControl ? "All Motors" : "All Relays");
    ApplyTo->setCurrentIndex(count);
}

void TRelayFrame::BlocksReleased() {
    TScheduleControls c;
    // The block size comes from the count through SetBlockCount. The hours and minutes boxes are
    // set with signals blocked.
    c.SetBlockCount(Blocks->value());
    const QSignalBlocker b1(BlockHours), b2(BlockMinutes);
    BlockHours->setValue(c.BlockHours);
    BlockMinutes->setValue(c.BlockMinutes);
    FillWindowGrid(c);
}

void TRelayFrame::FillWindowGrid(const TScheduleControls& c) {
    // The row count follows BlockCount, and each row is given new items holding the block name,
    // the latency and the on window.
    WindowSG->setRowCount(c.BlockCount);
    for (int q = 0; q < c.BlockCount; ++q) {
        WindowSG->setItem(q, 0, new QTableWidgetItem(QString("Block %1").arg(q + 1)));
        WindowSG->setItem(q, 1, new QTableWidgetItem(QString::number(c.Latency[static_cast<std::size_t>(q)])));
        WindowSG->setItem(q, 2, new QTableWidgetItem(QString::number(static_cast<double>(c.OnWindow[static_cast<std::size_t>(q)]))));
    }
}

// Reads only the widgets; Latency and OnWindow keep their defaults here, and GatherControls adds
// them from the grid. StartTime becomes a fraction of a day: 08:00 gives 28 800 000 / 86 400 000 =
// 0.3333.
TScheduleControls TRelayFrame::Controls() const {
    TScheduleControls c;
    c.DurationDays = DurationSpins[0]->value();
    c.DurationHours = DurationSpins[1]->value();
    c.DurationMinutes = DurationSpins[2]->value();
    c.DurationSeconds = DurationSpins[3]->value();
    const QDate d = StartDate->date();
    c.StartDate = EncodeDate(d.year(), d.month(), d.day());
    c.StartTime = StartTime->time().msecsSinceStartOfDay() / 86400000.0;
    c.StartMode = Instant->isChecked() ? TStartMode::Instant : Synchronized->isChecked() ? TStartMode::Synchronized : TStartMode::Cascade;
    c.Steady = Steady->isChecked();
    c.OnMinutes = OnMin->value();
    c.OnSeconds = OnSec->value();
    c.OffMinutes = OffMin->value();
    c.OffSeconds = OffSec->value();
    c.DirLeft = Directions[0]->isChecked();
    c.DirRight = Directions[1]->isChecked();
    c.DirRandom = Directions[2]->isChecked();
    c.DirSemiRandom = Directions[3]->isChecked();
    c.BlockCount = Blocks->value();
    c.BlockHours = BlockHours->value();
    c.BlockMinutes = BlockMinutes->value();
    c.Use = Use->isChecked();
    return c;
}

// c is written even when this returns false, so it may hold some rows already read. A missing cell
// reads as empty text and fails like bad text.
bool TRelayFrame::GatherControls(TScheduleControls& c, std::string& error) const {
    c = Controls();
    for (int q = 0; q < c.BlockCount; ++q) {
        bool okL = false, okO = false;
        const QString l = WindowSG->item(q, 1) ? WindowSG->item(q, 1)->text().trimmed() : QString();
        const QString o = WindowSG->item(q, 2) ? WindowSG->item(q, 2)->text().trimmed() : QString();
        const int latency = l.toInt(&okL);
        const float on = o.toFloat(&okO);
        // toInt rejects "2.5", so a latency must be whole. isfinite rejects an on time such as
        // "inf" that toFloat accepts.
        if (!okL || !okO || !std::isfinite(on)) {
            error = "Block " + std::to_string(q + 1) + ": \"Latency (min)\" must be a whole number and \"On (min)\" a number.";
            return false;
        }
        c.Latency[static_cast<std::size_t>(q)] = latency;
        c.OnWindow[static_cast<std::size_t>(q)] = on;
    }
    return true;
}

// Returns false on an unreadable grid or a refusal by the panel. Only a success replaces Applied,
// so Applied always holds the last accepted controls.
bool TRelayFrame::ApplyClick() {
    TScheduleControls c;
    std::string error;
    if (!GatherControls(c, error)) {
        Prompt.Ask("Error Message", error, TPromptButtons::Ok);
        return false;
    }
    const int count = Panel.MotorControl ? TRelayPanel::kMotors : TRelayPanel::kRelays;
    // Index -1 asks the panel to apply the controls to every relay or motor.
    const int index = ApplyTo->currentIndex() >= count ? -1 : ApplyTo->currentIndex();
    if (TResult r = Panel.ApplySettings(c, index); !r) {
        Prompt.Ask("Error Message", r.Message, TPromptButtons::Ok);
        return false;
    }
    Applied = c;
    return true;
}

// Fills the tab from kept controls, the reverse of Controls.
void TRelayFrame::ShowControls(const TScheduleControls& c) {
    DurationSpins[0]->setValue(c.DurationDays);
    DurationSpins[1]->setValue(c.DurationHours);
    DurationSpins[2]->setValue(c.DurationMinutes);
    DurationSpins[3]->setValue(c.DurationSeconds);
    int y = 0, m = 0, d = 0;
    DecodeDate(c.StartDate, y, m, d);
    StartDate->setDate(QDate(y, m, d));
    // floor drops any whole-day part, and % 86400 turns a fraction that rounds to a full day back
    // into midnight. For example, 0.3333 × 86400 rounds to 28 800 s, which shows 08:00:00.
    StartTime->setTime(QTime::fromMSecsSinceStartOfDay(
        static_cast<int>(std::lround((c.StartTime - std::floor(c.StartTime)) * 86400.0) % 86400 * 1000)));
    (c.Steady ? Steady : Pulse)->setChecked(true);
    OnMin->setValue(c.OnMinutes);
    OnSec->setValue(c.OnSeconds);
    OffMin->setValue(c.OffMinutes);
    OffSec->setValue(c.OffSeconds);
    const std::array<bool, 4> flags = {c.DirLeft, c.DirRight, c.DirRandom, c.DirSemiRandom};
    // Only a set flag checks a direction. With no flag set, the direction shown before stays
    // checked.
    for (std::size_t k = 0; k < flags.size(); ++k)
        if (flags[k]) Directions[k]->setChecked(true);
    {
        // The grid as kept, not rebuilt by the blocks up-down.
        const QSignalBlocker b0(Blocks), b1(BlockHours), b2(BlockMinutes);
        Blocks->setValue(c.BlockCount);
        BlockHours->setValue(c.BlockHours);
        BlockMinutes->setValue(c.BlockMinutes);
    }
    // The grid is filled from the kept latencies and on windows, after the block boxes were set
    // without rebuilding it.
    FillWindowGrid(c);
    Use->setChecked(c.Use);
}

// Returns true when the run may go on. An unreadable grid is reported as a change to the time
// blocks, so the question still names it.
bool TRelayFrame::ConfirmShownSchedule() {
    // A run the recording's claim refuses is refused without a question.
    if (Panel.ClaimedMotors() > 0) return true;
    TScheduleControls shown;
    std::string error;
    const std::string changes =
        GatherControls(shown, error) ? shown.ChangesFrom(Applied, Panel.MotorControl) : "the circadian time blocks";
    if (changes.empty()) return true;
    const std::string question = "The Auto Run tab shows changes that were not applied with \"OK\" (" + changes +
                                 "). Yes applies them to " + ApplyTo->currentText().toStdString() +
                                 " and runs; No runs the schedules in force and shows them again on the tab.";
    // Yes or Ok runs only if ApplyClick accepts the shown controls. No puts Applied back on the
    // tab and runs the schedules in force. Any other answer cancels the run.
    switch (Prompt.Ask(kMessageTitle, question, TPromptButtons::YesNoCancel)) {
        case TPromptAnswer::Yes:
        case TPromptAnswer::Ok:
            return ApplyClick();
        case TPromptAnswer::No:
            ShowControls(Applied);
            return true;
        default:
            return false;
    }
}

void TRelayFrame::ShowSchedule(int number) {
    // A number below 1 shows schedule 1. The index is capped at 7 for motors and 15 for relays.
    const auto k = static_cast<std::size_t>(std::max(1, number) - 1);
    const TRelaySchedule& s = Panel.MotorControl ? Panel.MotorSchedules.at(std::min<std::size_t>(k, 7))
                                                 : Panel.RelaySchedules.at(std::min<std::size_t>(k, 15));
    DurationSpins[0]->setValue(s.DurationDays);
    DurationSpins[1]->setValue(s.DurationHours);
    DurationSpins[2]->setValue(s.DurationMinutes);
    DurationSpins[3]->setValue(s.DurationSeconds);
    (s.StartMode == TStartMode::Instant ? Instant : s.StartMode == TStartMode::Synchronized ? Synchronized : Cascade)->setChecked(true);
    (s.Steady ? Steady : Pulse)->setChecked(true);
    // The pulse times go into the seconds as total seconds; the minutes stay.
    OnSec->setValue(s.OnSeconds);
    OffSec->setValue(s.OffSeconds);
    if (Panel.MotorControl) {
        const std::array<std::uint8_t, 4> flags = {s.DirLeft, s.DirRight, s.DirRandom, s.DirSemiRandom};
        for (std::size_t d = 0; d < 4; ++d)
            if (flags[d]) Directions[d]->setChecked(true);
    }
    Use->setChecked(s.Use != 0);
    // What the tab now shows of this schedule is what runs of it.
    const TScheduleControls shown = Controls();
    Applied.DurationDays = shown.DurationDays;
    Applied.DurationHours = shown.DurationHours;
    Applied.DurationMinutes = shown.DurationMinutes;
    Applied.DurationSeconds = shown.DurationSeconds;
    Applied.Steady = shown.Steady;
    Applied.OnSeconds = shown.OnSeconds;
    Applied.OffSeconds = shown.OffSeconds;
    if (Panel.MotorControl) {
        Applied.DirLeft = shown.DirLeft;
        Applied.DirRight = shown.DirRight;
        Applied.DirRandom = shown.DirRandom;
        Applied.DirSemiRandom = shown.DirSemiRandom;
    }
    Applied.Use = shown.Use;
}

void TRelayFrame::TakeStartChoice() {
    // Sent to the panel on every radio change, on Run and before each timer step, so the panel
    // always has the choice shown.
    Panel.StartChoice = Instant->isChecked() ? TStartMode::Instant
                        : Synchronized->isChecked() ? TStartMode::Synchronized
                                                    : TStartMode::Cascade;
}

void TRelayFrame::RunClick() {
    // A cancelled question leaves everything as it was.
    if (!ConfirmShownSchedule()) return;
    TakeStartChoice();
    const TResult r = Panel.Run(Clock.NowDateTime());
    // The timer starts only if the panel reports a running schedule, so a refused run starts
    // nothing.
    if (Panel.TimerRunning()) Timer->start();
    Refresh();
    if (!r) Prompt.Ask("Error Message", r.Message, TPromptButtons::Ok);
    // Any failure notice is shown after Refresh, so the frame is up to date when the box appears.
    ShowFailure();
}

void TRelayFrame::StopClick() {
    // The timer stops before Panel.Stop and before any prompt, so no step fires while the error
    // box runs its event loop.
    Timer->stop();
    const TResult r = Panel.Stop();
    Refresh();
    if (!r) Prompt.Ask("Error Message", r.Message, TPromptButtons::Ok);
}

void TRelayFrame::TimerStep() {
    // A timeout left over after the panel stopped on its own only stops the timer.
    if (!Panel.TimerRunning()) {
        Timer->stop();
        return;
    }
    // The start choice is taken again before each step, so the step uses the radio shown now.
    TakeStartChoice();
    Panel.AutoRunStep(Clock.NowDateTime());
    // An ended (or failed) run steps no more.
    if (!Panel.TimerRunning()) Timer->stop();
    Refresh();
    ShowFailure();
}

// Called after Refresh by both RunClick and TimerStep. An empty notice shows nothing.
void TRelayFrame::ShowFailure() {
    // Told once the timer has stopped, so that no step runs under the box.
    if (const std::string notice = Panel.TakeFailureNotice(); !notice.empty())
        Prompt.Ask("Error Message", notice, TPromptButtons::Ok);
}

}  // namespace korvalin::gui
