/*
 * Builds the protocol tab and moves settings between its controls and a TProtocolSettings. It
 * holds the type radio group, block and control-window timing, latency and duration
 * day/hour/minute spinners, motor settings, the subject pair grid, the sleep-allowance grid and
 * "OK". Show, ShowPairs and ShowAllowance fill the controls from settings while Filling is set, so
 * their own cell and spinner changes do not count as user edits. User edits set PairsEdited,
 * AllowanceEdited or TimingEdited. Gather reads everything back into settings and rejects the
 * first bad cell, and UnappliedChanges uses it to report shown changes that have not been applied.
 */
#include "deprivation/SDProtocolPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "deprivation/BlockSpinBox.h"
#include "signal/FloatText.h"

namespace korvalin::gui {

namespace {

// Captions by TProtocolType.
constexpr std::array<const char*, 8> kTypeCaptions = {
    "No SD", "TSD/CSR", "RSD", "Fragmentation", "Wake Stimulation", "NREMS Stimulation", "REMS Stimulation", "Sleep Stimulation"};
// Object names in the same order as the captions; a button's position is both its id in the button
// group and its TProtocolType value, which CheckedType and TypeClicked cast back.
constexpr std::array<const char*, 8> kTypeNames = {
    "NoSDRadioButton", "TSDRadioButton", "PSDRadioButton", "SleepFragRadioButton",
    "WakeStimRadioButton", "NREMSStimRadioButton", "REMSStimRadioButton", "SleepStimRadioButton"};

// The range is set before the value, so an initial value outside [low, high] is clamped by
// QSpinBox.
QSpinBox* Spinner(const char* name, int low, int high, int value, QWidget* parent) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(low, high);
    s->setValue(value);
    return s;
}

// Starts with no rows and one column per heading; the Show functions set the row count later.
QTableWidget* Grid(const char* name, const QStringList& headers, QWidget* parent) {
    auto* g = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    g->setObjectName(name);
    g->setHorizontalHeaderLabels(headers);
    g->verticalHeader()->setVisible(false);
    g->verticalHeader()->setDefaultSectionSize(20);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// Read-only cell for numbers, names and labels; Gather reads only the editable columns (role,
// partner, percent).
QTableWidgetItem* Fixed(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// A missing item gives an empty string, which then fails toInt/toFloat in Gather and is reported
// as a bad cell.
QString Cell(const QTableWidget* g, int row, int column) {
    const QTableWidgetItem* item = g->item(row, column);
    return item ? item->text().trimmed() : QString();
}

}  // namespace

TSDProtocolPage::TSDProtocolPage(QWidget* parent) : QWidget(parent) {
    setObjectName("SDTabSheet");
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    top->addLayout(left, 0);
    top->addLayout(right, 1);

    auto* typeBox = new QGroupBox("SD/Stimulation Type", this);
    auto* typeGrid = new QGridLayout(typeBox);
    Types = new QButtonGroup(this);
    // Deprivation choices in the first column, stimulation in the second.
    for (int k = 0; k < 8; ++k) {
        auto* b = new QRadioButton(kTypeCaptions[static_cast<std::size_t>(k)], typeBox);
        b->setObjectName(kTypeNames[static_cast<std::size_t>(k)]);
        TypeButtons[static_cast<std::size_t>(k)] = b;
        Types->addButton(b, k);
        // Row k % 4, column k / 4: for example k = 5 (NREMS Stimulation) goes to row 1, column 1,
        // so the first four types fill column 0 and the rest fill column 1.
        typeGrid->addWidget(b, k % 4, k / 4);
    }
    // A button starts checked, so checkedId normally has a valid id; CheckedType still maps -1 to
    // NoSD.
    TypeButtons[0]->setChecked(true);
    // idClicked comes only from user clicks, not from setChecked, so CheckType inside Show does
    // not re-emit a choice.
    connect(Types, &QButtonGroup::idClicked, this, [this](int id) { emit TypeClicked(static_cast<TProtocolType>(id)); });
    left->addWidget(typeBox);

    auto* timing = new QGroupBox("SD Timing Mode", this);
    auto* timingGrid = new QGridLayout(timing);
    Block = new TBlockSpinBox(timing);
    Block->setObjectName("SDBlockSizeEdit");
    // Allowed range is 5 to 120 minutes, default 12; Show later lowers the maximum to the block
    // length.
    ControlWindow = Spinner("ControlWindowEdit", 5, 120, 12, timing);
    PercentOfTime = new QRadioButton("% of Time", timing);
    PercentOfTime->setObjectName("PercentOfTimeRadioButton");
    PercentOfTime->setChecked(true);
    PercentOfBaseline = new QRadioButton("% of Baseline", timing);
    PercentOfBaseline->setObjectName("PercentOfBaselineRadioButton");
    timingGrid->addWidget(new QLabel("SD Block (min)", timing), 0, 0);
    timingGrid->addWidget(Block, 0, 1);
    timingGrid->addWidget(PercentOfTime, 0, 2);
    timingGrid->addWidget(new QLabel("Control Window (min)", timing), 1, 0);
    timingGrid->addWidget(ControlWindow, 1, 1);
    timingGrid->addWidget(PercentOfBaseline, 1, 2);
    // Only values that IsBlockMinuteChoice accepts are passed on; Show sets the block with signals
    // blocked, so filling never emits BlockChanged.
    connect(Block, &QSpinBox::valueChanged, this, [this](int v) {
        if (IsBlockMinuteChoice(v)) emit BlockChanged(v);
    });
    left->addWidget(timing);

    // Builds one Day/Hour/Min group with maxima 20, 23 and 59, starting at 1 day, 0 hours and 0
    // minutes. Keyboard tracking is off, so WindowChanged fires when a typed value is committed,
    // not on each keystroke.
    auto dayHourMinute = [&](const char* title, std::array<QSpinBox*, 3>& spins, const char* prefix) {
        auto* box = new QGroupBox(title, this);
        auto* row = new QHBoxLayout(box);
        const std::array<const char*, 3> captions = {"Day", "Hour", "Min"};
        const std::array<int, 3> highs = {20, 23, 59};
        for (std::size_t k = 0; k < 3; ++k) {
            const QString name = QString(prefix) + (k == 0 ? "DayUpDown" : k == 1 ? "HourUpDown" : "MinUpDown");
            // The object name becomes, for example, "StartDayUpDown" or "DurationMinUpDown" from
            // the prefix and the part.
            spins[k] = Spinner(name.toLatin1().constData(), 0, highs[k], k == 0 ? 1 : 0, box);
            spins[k]->setKeyboardTracking(false);
            connect(spins[k], &QSpinBox::valueChanged, this, &TSDProtocolPage::WindowChanged);
            row->addWidget(new QLabel(captions[k], box));
            row->addWidget(spins[k]);
        }
        left->addWidget(box);
    };
    dayHourMinute("SD Latency", Latency, "Start");
    dayHourMinute("SD Duration", Duration, "Duration");

    auto* motor = new QGroupBox("Motor Rotation during SD ", this);
    auto* motorRow = new QHBoxLayout(motor);
    MotorLength = Spinner("MotorDurationEdit", 5, 600, 20, motor);
    Direction = new QComboBox(motor);
    Direction->setObjectName("MotorDirectionComboBox");
    Direction->addItems({"Random", "Semi-Random", "Left", "Right"});
    // Index 1 (Semi-Random) is the default; Gather and Show convert between this index and
    // TDirectionRule directly, so the item order matches the enum's order.
    Direction->setCurrentIndex(1);
    motorRow->addWidget(MotorLength);
    motorRow->addWidget(new QLabel("100 ms X", motor));
    motorRow->addWidget(new QLabel("Direction", motor));
    motorRow->addWidget(Direction);
    left->addWidget(motor);
    left->addStretch(1);

    SubjectSG = Grid("SubjectSG", {"No.", "Name", "SD(1)/C(0)", "Pair with", "Relay Box"}, this);
    // Without the last-column stretch, resizeColumnsToContents in ShowPairs decides every column's
    // width.
    SubjectSG->horizontalHeader()->setStretchLastSection(false);
    right->addWidget(SubjectSG, 3);
    auto* pairRow = new QHBoxLayout;
    DefaultPairs = new QCheckBox("Default Pairs", this);
    DefaultPairs->setObjectName("DefaultPairCheckBox");
    DefaultPairs->setChecked(true);
    // Only a user click that checks the box emits; unchecking emits nothing.
    connect(DefaultPairs, &QCheckBox::clicked, this, [this](bool checked) {
        if (checked) emit DefaultPairsChecked();
    });
    pairRow->addWidget(DefaultPairs);
    pairRow->addStretch(1);
    right->addLayout(pairRow);
    PairNote = new QLabel(this);
    PairNote->setObjectName("PairNoteLabel");
    PairNote->setWordWrap(true);
    PairNote->setVisible(false);
    right->addWidget(PairNote);
    SDTimeSG = Grid("SDTimeSG", {"Light-Dark", "Block", "% of Time to Sleep"}, this);
    SDTimeSG->setColumnWidth(0, 72);
    SDTimeSG->setColumnWidth(1, 50);
    right->addWidget(SDTimeSG, 2);
    auto* okRow = new QHBoxLayout;
    okRow->addStretch(1);
    OK = new QPushButton("OK", this);
    OK->setObjectName("OKButton");
    connect(OK, &QPushButton::clicked, this, &TSDProtocolPage::OKClicked);
    okRow->addWidget(OK);
    right->addLayout(okRow);

    // What the user enters here waits for "OK" (or a protocol choice).
    connect(SubjectSG, &QTableWidget::itemChanged, this, [this] { PairsEdited = PairsEdited || !Filling; });
    connect(SDTimeSG, &QTableWidget::itemChanged, this, [this] { AllowanceEdited = AllowanceEdited || !Filling; });
    connect(ControlWindow, &QSpinBox::valueChanged, this, [this] { TimingEdited = TimingEdited || !Filling; });
    connect(PercentOfTime, &QRadioButton::toggled, this, [this] { TimingEdited = TimingEdited || !Filling; });
}

// Non-positive day counts are ignored. For days = 3, latency days run 0 to 2 and duration days 0
// to 3.
void TSDProtocolPage::SetDayMaxima(int days) {
    if (days <= 0) return;
    Latency[0]->setMaximum(days - 1);
    Duration[0]->setMaximum(days);
}

// checkedId is -1 when no button is checked, which reads as NoSD.
TProtocolType TSDProtocolPage::CheckedType() const {
    const int id = Types->checkedId();
    return id < 0 ? TProtocolType::NoSD : static_cast<TProtocolType>(id);
}

// Checking a button in the exclusive group unchecks the previous one.
void TSDProtocolPage::CheckType(TProtocolType type) { TypeButtons[static_cast<std::size_t>(type)]->setChecked(true); }

// Filling stays true for the whole fill and is restored on return by the rollback.
void TSDProtocolPage::Show(const TProtocolSettings& p, const std::vector<TFileConfig>& subjects) {
    const QScopedValueRollback<bool> filling(Filling, true);
    CheckType(p.Type);
    {
        const QSignalBlocker block(Block);
        Block->setValue(p.BlockMinutes);
    }
    // The window maximum follows the block before the value is set, so a window longer than the
    // block is clamped: block 10 with window 12 shows 10.
    ControlWindow->setMaximum(std::min(120, p.BlockMinutes));
    ControlWindow->setValue(p.ControlWindowMinutes);
    (p.AllowanceMode == 2 ? PercentOfBaseline : PercentOfTime)->setChecked(true);
    const std::array<int, 3> latency = {p.LatencyDay, p.LatencyHour, p.LatencyMinute};
    const std::array<int, 3> duration = {p.DurationDay, p.DurationHour, p.DurationMinute};
    // A protocol's day beyond the length's maximum is shown as it is, not cut.
    if (Latency[0]->maximum() < p.LatencyDay) Latency[0]->setMaximum(p.LatencyDay);
    if (Duration[0]->maximum() < p.DurationDay) Duration[0]->setMaximum(p.DurationDay);
    for (std::size_t k = 0; k < 3; ++k) {
        // Signals are blocked so the fill does not call WindowChanged once per spinner.
        const QSignalBlocker b1(Latency[k]), b2(Duration[k]);
        Latency[k]->setValue(latency[k]);
        Duration[k]->setValue(duration[k]);
    }
    MotorLength->setValue(p.MotorLength);
    Direction->setCurrentIndex(static_cast<int>(p.Direction));
    DefaultPairs->setChecked(p.DefaultPairs);
    ShowPairs(p, subjects);
    ShowAllowance(p, false);
    MarkApplied();
}

// One row per subject. Role and partner come from Pairs when that index exists and are left blank
// otherwise; a partner index is shown 1-based, so Partner 2 shows "3", and kNoPartner shows
// "none".
void TSDProtocolPage::ShowPairs(const TProtocolSettings& p, const std::vector<TFileConfig>& subjects) {
    const QScopedValueRollback<bool> filling(Filling, true);
    const int n = static_cast<int>(subjects.size());
    SubjectSG->setRowCount(n);
    for (int i = 0; i < n; ++i) {
        const auto ui = static_cast<std::size_t>(i);
        SubjectSG->setItem(i, 0, Fixed(QString::number(i + 1)));
        SubjectSG->setItem(i, 1, Fixed(QString::fromStdString(subjects[ui].Info.SubjectName.Str())));
        const bool has = ui < p.Pairs.size();
        SubjectSG->setItem(i, 2, new QTableWidgetItem(has ? QString::number(p.Pairs[ui].Role) : QString()));
        QString partner;
        if (has) partner = p.Pairs[ui].Partner == kNoPartner ? QString("none") : QString::number(p.Pairs[ui].Partner + 1);
        SubjectSG->setItem(i, 3, new QTableWidgetItem(partner));
        SubjectSG->setItem(i, 4, new QTableWidgetItem(QString()));
    }
    // Each column as wide as its heading and cells: all five side by side.
    SubjectSG->resizeColumnsToContents();
    // The grid now shows the protocol, so earlier pair edits no longer count.
    PairsEdited = false;
    ShowPairNote(p, subjects);
}

// The label is hidden whenever UnpairedNote returns an empty text.
void TSDProtocolPage::ShowPairNote(const TProtocolSettings& p, const std::vector<TFileConfig>& subjects) {
    const QString note = QString::fromStdString(p.UnpairedNote(subjects));
    PairNote->setText(note);
    PairNote->setVisible(!note.isEmpty());
}

// With keepTexts, the percent texts the user typed survive a relabelling. A row whose text equals
// its old label's default takes the new label's default, and rows beyond those previously shown
// take the protocol's Percent.
void TSDProtocolPage::ShowAllowance(const TProtocolSettings& p, bool keepTexts) {
    const QScopedValueRollback<bool> filling(Filling, true);
    const int shown = keepTexts ? SDTimeSG->rowCount() : 0;
    QStringList kept;
    for (int r = 0; r < shown; ++r) {
        // A row still showing its old label's default follows its new label.
        const QString text = Cell(SDTimeSG, r, 2);
        bool ok = false;
        const float v = text.toFloat(&ok);
        const bool isDefault = ok && v == DefaultAllowance(Cell(SDTimeSG, r, 0).toStdString());
        kept << (isDefault ? QString() : text);
    }
    // The grid is resized to p.Allowance, so shown rows past its size are dropped.
    const int rows = static_cast<int>(p.Allowance.size());
    SDTimeSG->setRowCount(rows);
    for (int b = 0; b < rows; ++b) {
        const TAllowanceRow& a = p.Allowance[static_cast<std::size_t>(b)];
        SDTimeSG->setItem(b, 0, Fixed(QString::fromStdString(a.LightDark)));
        SDTimeSG->setItem(b, 1, Fixed(QString::number(b + 1)));
        QString value;
        if (b >= shown) value = QString::fromStdString(PlainFloatText(a.Percent));
        else if (kept[b].isNull()) value = QString::fromStdString(PlainFloatText(DefaultAllowance(a.LightDark)));
        else value = kept[b];
        SDTimeSG->setItem(b, 2, new QTableWidgetItem(value));
    }
    // Texts kept from before are still the user's, not the protocol's.
    if (!keepTexts) AllowanceEdited = false;
}

// The grids are not disabled but lose their edit triggers, so they can still be scrolled and read
// during a run. Motor length and direction are not in this lock.
void TSDProtocolPage::SetRecordingLock(bool recording) {
    for (QWidget* w : std::initializer_list<QWidget*>{Block, ControlWindow, PercentOfTime, PercentOfBaseline, DefaultPairs})
        w->setEnabled(!recording);
    // The choice is in the run's headers and decides its outputs.
    for (QRadioButton* b : TypeButtons) b->setEnabled(!recording);
    for (auto* spins : {&Latency, &Duration})
        for (QSpinBox* s : *spins) s->setEnabled(!recording);
    for (QTableWidget* g : {SubjectSG, SDTimeSG})
        g->setEditTriggers(recording ? QAbstractItemView::NoEditTriggers
                                     : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                           QAbstractItemView::AnyKeyPressed);
}

// Copies every control into p and sizes its subject list to n. On the first bad cell it sets error
// and returns false with p partly written, so callers pass a copy. Subjects beyond the grid's rows
// keep what SizeSubjects gives them.
bool TSDProtocolPage::Gather(TProtocolSettings& p, int n, QString& error) const {
    p.Type = CheckedType();
    p.BlockMinutes = Block->value();
    p.ControlWindowMinutes = ControlWindow->value();
    p.AllowanceMode = PercentOfBaseline->isChecked() ? 2 : 1;
    p.LatencyDay = Latency[0]->value();
    p.LatencyHour = Latency[1]->value();
    p.LatencyMinute = Latency[2]->value();
    p.DurationDay = Duration[0]->value();
    p.DurationHour = Duration[1]->value();
    p.DurationMinute = Duration[2]->value();
    p.MotorLength = MotorLength->value();
    // currentIndex is -1 for an empty combo box; it is raised to 0.
    p.Direction = static_cast<TDirectionRule>(std::max(0, Direction->currentIndex()));
    p.DefaultPairs = DefaultPairs->isChecked();
    p.SizeSubjects(n);
    for (int i = 0; i < n && i < SubjectSG->rowCount(); ++i) {
        bool okRole = false, okPair = false;
        const int role = Cell(SubjectSG, i, 2).toInt(&okRole);
        const QString pairText = Cell(SubjectSG, i, 3);
        // "none" (or 0): no partner.
        const bool none = pairText.compare("none", Qt::CaseInsensitive) == 0;
        const int pair = none ? 0 : pairText.toInt(&okPair);
        if (!okRole || (!okPair && !none)) {
            error = QString("Subject %1: \"SD(1)/C(0)\" must be a whole number and \"Pair with\" a whole number or \"none\".")
                        .arg(i + 1);
            return false;
        }
        // The 1-based partner is stored 0-based: "3" becomes 2, while "0" or "none" becomes
        // kNoPartner. Role values are not range-checked here.
        p.Pairs[static_cast<std::size_t>(i)] = {role, pair == 0 ? kNoPartner : pair - 1};
    }
    const int rows = SDTimeSG->rowCount();
    // The grid must have exactly as many rows as p.Allowance holds after the fields above were
    // gathered.
    if (rows != static_cast<int>(p.Allowance.size())) {
        error = QString("The allowance table needs %1 rows.").arg(p.Allowance.size());
        return false;
    }
    for (int b = 0; b < rows; ++b) {
        bool ok = false;
        const float v = Cell(SDTimeSG, b, 2).toFloat(&ok);
        // A text that parses but is not finite, such as an infinity, is refused like one that does
        // not parse.
        if (!ok || !std::isfinite(v)) {
            error = QString("Block %1: \"% of Time to Sleep\" must be a number.").arg(b + 1);
            return false;
        }
        p.Allowance[static_cast<std::size_t>(b)].Percent = v;
    }
    return true;
}

// Returns an empty string when nothing was edited since the last fill. Otherwise it gathers the
// controls into a copy of p, returns Gather's error text if a cell is bad, or describes the
// differences ChangesFrom finds in the edited areas.
QString TSDProtocolPage::UnappliedChanges(const TProtocolSettings& p, const std::vector<TFileConfig>& subjects) const {
    if (!PairsEdited && !AllowanceEdited && !TimingEdited) return {};
    TProtocolSettings shown = p;
    QString error;
    if (!Gather(shown, static_cast<int>(subjects.size()), error)) return error;
    return QString::fromStdString(shown.ChangesFrom(p, subjects, TimingEdited, PairsEdited, AllowanceEdited));
}

}  // namespace korvalin::gui
