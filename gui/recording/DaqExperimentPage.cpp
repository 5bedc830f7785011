/*
 * Builds the Experiment tab's controls and keeps them in step with the set-up's timing object. The
 * controls' signals write into Setup.Timing, and Refresh and RefreshGrid copy the stored values
 * back. While values are copied in, the Filling flag is raised, so that the signals fired by
 * setValue, setText, setDate and setCurrentIndex neither write back nor recurse. The subject grid
 * has nine columns taken from the timing's grid rows, plus three recording columns. A non-empty
 * header at column 9 marks that a run's status is shown; ShowRecordingColumns adds those columns,
 * ShowRecordingColumn fills one row and ClearRecordingColumns empties them. Refused edits are
 * reported through the prompt, and the control then shows the stored value again.
 */
#include "recording/DaqExperimentPage.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <cmath>

#include "common/Clock.h"
#include "common/Prompt.h"
#include "acquisition/RecordSetup.h"
#include "widgets/FileDialog.h"

namespace korvalin::gui {

namespace {

// Day zero for the date-times the timing object stores as doubles: the whole part counts days from
// here.
const QDate kDateOrigin(1899, 12, 30);

// Both overloads read the bytes as UTF-8; the string_view one passes the length because its data
// need not end in a terminator.
QString Q(const std::string& s) { return QString::fromUtf8(s.c_str()); }
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// Only the whole days count: floor drops the time of day, so 2.75 becomes two days after the
// origin, and -0.5 becomes the day before it.
QDate DateOf(double dateTime) { return kDateOrigin.addDays(static_cast<qint64>(std::floor(dateTime))); }
// The inverse of DateOf for a whole day: a date one day after the origin gives 1.0, with no time
// part.
double DateTimeOf(const QDate& date) { return static_cast<double>(kDateOrigin.daysTo(date)); }
QTime TimeOf(double dateTime) { return QTime(0, 0).addSecs(SecondOfDay(dateTime)); }
double DateTimeOf(const QTime& time) { return EncodeTime(time.hour(), time.minute(), time.second()); }

// Appends to whatever the box already holds; it is called once on each empty combo at build time.
void FillCombo(QComboBox* box, const std::vector<std::string>& items) {
    for (const auto& s : items) box->addItem(Q(s));
}

}  // namespace

// Each control writes its change straight into Setup.Timing. The constructor ends with Refresh, so
// every control opens on the stored values.
TDaqExperimentPage::TDaqExperimentPage(TRecordSetup& setup, IPrompt& prompt, QWidget* parent)
    : QWidget(parent), Setup(setup), Prompt(prompt) {
    setObjectName("ExperimentPage");
    auto* layout = new QVBoxLayout(this);

    auto* names = new QHBoxLayout;
    names->addWidget(new QLabel("Experiment", this));
    ExperimentName = new QLineEdit(this);
    // textEdited fires only for the user's typing, not for setText in Refresh, so these two need
    // no Filling check.
    connect(ExperimentName, &QLineEdit::textEdited, this,
            [this](const QString& t) { Setup.Timing.ExperimentName = t.toStdString(); });
    names->addWidget(ExperimentName, 1);
    names->addWidget(new QLabel("Experimenter", this));
    ExperimenterName = new QLineEdit(this);
    connect(ExperimenterName, &QLineEdit::textEdited, this,
            [this](const QString& t) { Setup.Timing.ExperimenterName = t.toStdString(); });
    names->addWidget(ExperimenterName, 1);
    names->addSpacing(16);
    names->addWidget(new QLabel("Folder", this));
    Folder = new QLineEdit(this);
    Folder->setObjectName("FolderEdit");
    // The folder is committed when editing ends (Enter or leaving the box), not on each keystroke,
    // because SetFolder may refuse it and show a message.
    connect(Folder, &QLineEdit::editingFinished, this, [this] { SetFolder(Folder->text()); });
    names->addWidget(Folder, 2);
    auto* browse = new QPushButton("Browse...", this);
    connect(browse, &QPushButton::clicked, this, [this] {
        QString chosen = Folder->text();
        // A cancelled dialog, or an empty choice, leaves the stored folder as it is.
        if (TFileDialog::ChooseFolder(this, "Folder", chosen) && !chosen.isEmpty()) SetFolder(chosen);
    });
    names->addWidget(browse);
    layout->addLayout(names);

    auto* boxes = new QHBoxLayout;
    boxes->addWidget(BuildTimingBox(), 1);
    boxes->addWidget(BuildLengthBox());
    boxes->addWidget(BuildSegmentBox());
    layout->addLayout(boxes);

    // kGridColumns is 12: nine columns from the timing's grid rows, then Status, AD Channels and
    // DO Channels at 9 to 11.
    Grid = new QTableWidget(0, kGridColumns, this);
    Grid->setObjectName("SubjectSG");
    Grid->verticalHeader()->hide();
    Grid->verticalHeader()->setDefaultSectionSize(20);
    Grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    Grid->horizontalHeader()->setDefaultSectionSize(90);
    Grid->setColumnWidth(1, 140);
    Grid->setColumnWidth(2, 180);
    // The start day: the weekday and the date, whole.
    Grid->setColumnWidth(8, Grid->fontMetrics().horizontalAdvance("Wed 2026-12-30") + 24);
    // Programmatic fills also fire cellChanged; GridCellChanged ignores them while Filling is set.
    connect(Grid, &QTableWidget::cellChanged, this, &TDaqExperimentPage::GridCellChanged);
    layout->addWidget(Grid, 1);

    // The folder starts as the process's current folder.
    if (Setup.Timing.Folder().empty()) Setup.Timing.SetFolder(QDir::currentPath().toStdString());
    Refresh();
}

QWidget* TDaqExperimentPage::BuildTimingBox() {
    auto* box = new QGroupBox("Timing", this);
    auto* grid = new QGridLayout(box);
    TimingMode = new QButtonGroup(box);
    int row = 0;
    // Each button's id is its index in TimingModeNames; SetTimingMode relies on this and drops ids
    // outside that range.
    for (int m = 0; m < static_cast<int>(TRecordTiming::TimingModeNames.size()); ++m) {
        auto* b = new QRadioButton(Q(TRecordTiming::TimingModeNames[static_cast<std::size_t>(m)]), box);
        TimingMode->addButton(b, m);
        grid->addWidget(b, row++, 0);
    }
    connect(TimingMode, &QButtonGroup::idClicked, this, &TDaqExperimentPage::SetTimingMode);
    Schedule = new QLabel(box);
    Schedule->setObjectName("ScheduleLabel");
    Schedule->setMinimumWidth(130);
    grid->addWidget(Schedule, 0, 1);
    ScheduleSubject = new QSpinBox(box);
    ScheduleSubject->setObjectName("ScheduleSpinner");
    ScheduleSubject->setMinimum(1);
    ScheduleSubject->setMaximumWidth(70);
    // Refresh sets this spinner's maximum and value, and both can fire valueChanged, so the guard
    // keeps a refresh from selecting a subject.
    connect(ScheduleSubject, &QSpinBox::valueChanged, this, [this](int v) {
        if (!Filling) ScheduleSubjectReleased(v);
    });
    grid->addWidget(ScheduleSubject, 1, 1);
    auto* ok = new QPushButton("OK", box);
    ok->setObjectName("ScheduleOkButton");
    connect(ok, &QPushButton::clicked, this, &TDaqExperimentPage::ScheduleOkClick);
    grid->addWidget(ok, 2, 1);

    auto* pickers = new QFormLayout;
    StartDate = new QDateEdit(box);
    StartDate->setCalendarPopup(true);
    StartDate->setDisplayFormat("yyyy-MM-dd");
    connect(StartDate, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        // Each picker stores only its own part: the date as whole days, the times through
        // EncodeTime. Changing one does not touch the others.
        if (!Filling) Setup.Timing.SetStartDate(DateTimeOf(d));
    });
    StartTime = new QTimeEdit(box);
    StartTime->setDisplayFormat("HH:mm:ss");
    connect(StartTime, &QTimeEdit::timeChanged, this, [this](const QTime& t) {
        if (!Filling) Setup.Timing.SetStartTime(DateTimeOf(t));
    });
    LightOn = new QTimeEdit(box);
    LightOn->setDisplayFormat("HH:mm:ss");
    connect(LightOn, &QTimeEdit::timeChanged, this, [this](const QTime& t) {
        if (!Filling) Setup.Timing.SetLightOnTime(DateTimeOf(t));
    });
    LightOff = new QTimeEdit(box);
    LightOff->setDisplayFormat("HH:mm:ss");
    connect(LightOff, &QTimeEdit::timeChanged, this, [this](const QTime& t) {
        if (!Filling) Setup.Timing.SetLightOffTime(DateTimeOf(t));
    });
    // The pickers show their whole date and time.
    StartDate->setMinimumWidth(StartDate->fontMetrics().horizontalAdvance("2026-12-12") + 48);
    for (QTimeEdit* t : {StartTime, LightOn, LightOff})
        t->setMinimumWidth(t->fontMetrics().horizontalAdvance("08:00:00") + 36);
    auto* start = new QHBoxLayout;
    start->addWidget(StartDate);
    start->addWidget(StartTime);
    start->addStretch();
    pickers->addRow("Recording Start", start);
    auto* light = new QHBoxLayout;
    light->addWidget(LightOn);
    light->addSpacing(12);
    light->addWidget(new QLabel("Light Off", box));
    light->addWidget(LightOff);
    light->addStretch();
    pickers->addRow("Light On", light);
    // Below the modes: the box stays narrow enough for a 1024-pixel screen.
    grid->addLayout(pickers, 4, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    return box;
}

QWidget* TDaqExperimentPage::BuildLengthBox() {
    auto* box = new QGroupBox("Recording Length", this);
    auto* form = new QFormLayout(box);
    // One builder for the four length spinners. set points to the timing setter for that unit; it
    // returns false when the value is refused.
    auto spinner = [&](const char* caption, int max, int step, bool (TRecordTiming::*set)(int)) {
        auto* s = new QSpinBox(box);
        s->setRange(0, max);
        s->setSingleStep(step);
        // A typed value counts once it is complete (Enter or leaving the box),
        // not digit by digit; seconds go down to a whole step.
        s->setKeyboardTracking(false);
        s->setMaximumWidth(80);
        connect(s, &QSpinBox::valueChanged, this, [this, s, set, step](int v) {
            if (Filling) return;
            // A value off the step grid is rounded down, and that setValue re-enters this handler
            // with the rounded value, which is then stored. With a step of 5, typing 17 sets 15,
            // and 15 is what gets stored; the return keeps 17 from being stored first.
            if (v % step != 0) {
                s->setValue(v - v % step);
                return;
            }
            // A value the spinner may not hold goes back to the stored one.
            if (!(Setup.Timing.*set)(v)) Refresh();
        });
        form->addRow(caption, s);
        return s;
    };
    Days = spinner("Days", TRecordTiming::kMaxLengthDays, 1, &TRecordTiming::SetLengthDays);
    Hours = spinner("Hours", TRecordTiming::kMaxLengthHours, 1, &TRecordTiming::SetLengthHours);
    Minutes = spinner("Minutes", TRecordTiming::kMaxLengthMinutes, 1, &TRecordTiming::SetLengthMinutes);
    Seconds = spinner("Seconds", TRecordTiming::kMaxLengthSeconds, TRecordTiming::kLengthSecondsStep,
                      &TRecordTiming::SetLengthSeconds);
    Days->setObjectName("DaysSpinner");
    // This connection has no Filling check, so LengthDaysChanged fires on every Refresh as well as
    // on typing.
    connect(Days, &QSpinBox::valueChanged, this, &TDaqExperimentPage::LengthDaysChanged);
    Hours->setObjectName("HoursSpinner");
    Minutes->setObjectName("MinutesSpinner");
    Seconds->setObjectName("SecondsSpinner");

    FileNameChoice = new QButtonGroup(box);
    for (int c = 0; c < static_cast<int>(TRecordTiming::FileNameChoiceNames.size()); ++c) {
        auto* b = new QRadioButton(Q(TRecordTiming::FileNameChoiceNames[static_cast<std::size_t>(c)]), box);
        FileNameChoice->addButton(b, c);
        form->addRow(b);
    }
    connect(FileNameChoice, &QButtonGroup::idClicked, this, [this](int c) {
        // Id 0 means the subject name alone and any other id adds the date. The grid is refreshed
        // because its file-name column depends on this choice.
        Setup.Timing.SetFileNameChoice(c == 0 ? TFileNameChoice::SubjectName : TFileNameChoice::SubjectNamePlusDate);
        RefreshGrid();
    });
    return box;
}

QWidget* TDaqExperimentPage::BuildSegmentBox() {
    auto* box = new QGroupBox(TRecordTiming::SegmentLengthCaption, this);
    auto* form = new QFormLayout(box);
    Update = new QComboBox(box);
    FillCombo(Update, TRecordTiming::UpdateItems());
    Show = new QComboBox(box);
    Show->setObjectName("ShowList");
    FillCombo(Show, TRecordTiming::ShowItems());
    Save = new QComboBox(box);
    Save->setObjectName("SaveList");
    FillCombo(Save, TRecordTiming::SaveItems());
    connect(Update, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Only an accepted Update or Show change emits the new show length; Save alters no
        // on-screen length and emits nothing.
        if (Filling || !Setup.Timing.SetUpdateItem(i)) return;
        emit ShowSecondsChanged(Setup.Timing.ShowLengthSeconds());
    });
    connect(Show, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (Filling || !Setup.Timing.SetShowItem(i)) return;
        emit ShowSecondsChanged(Setup.Timing.ShowLengthSeconds());
    });
    connect(Save, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!Filling) Setup.Timing.SetSaveItem(i);
    });
    form->addRow("Update", Update);
    form->addRow("Show", Show);
    form->addRow("Save", Save);
    return box;
}

// ------------------------------------------------------------------ showing

void TDaqExperimentPage::Refresh() {
    // Filling is cleared before RefreshGrid, which raises and clears it on its own.
    Filling = true;
    const TRecordTiming& t = Setup.Timing;
    Folder->setText(Q(t.Folder()));
    ExperimentName->setText(Q(t.ExperimentName));
    ExperimenterName->setText(Q(t.ExperimenterName));
    // The button index mirrors the mapping in the idClicked handler: 0 for the subject name, 1 for
    // anything else.
    FileNameChoice->button(t.FileNameChoice() == TFileNameChoice::SubjectName ? 0 : 1)->setChecked(true);
    Days->setValue(t.LengthDays());
    Hours->setValue(t.LengthHours());
    Minutes->setValue(t.LengthMinutes());
    Seconds->setValue(t.LengthSeconds());
    StartDate->setDate(DateOf(t.StartDate()));
    StartTime->setTime(TimeOf(t.StartTime()));
    LightOn->setTime(TimeOf(t.LightOnTime()));
    LightOff->setTime(TimeOf(t.LightOffTime()));
    TimingMode->button(static_cast<int>(t.TimingMode()))->setChecked(true);
    Schedule->setText(Q(t.ScheduleLabel()));
    // The spinner's minimum is 1, so a timing maximum of 0 or less is raised to 1 to keep the
    // range valid.
    ScheduleSubject->setMaximum(std::max(t.ScheduleSubjectMax(), 1));
    ScheduleSubject->setValue(t.ScheduleSubject());
    ScheduleSubject->setVisible(t.ScheduleSpinnerVisible());
    Update->setCurrentIndex(t.UpdateItem());
    Show->setCurrentIndex(t.ShowItem());
    Save->setCurrentIndex(t.SaveItem());
    Filling = false;
    RefreshGrid();
}

void TDaqExperimentPage::RefreshGrid() {
    Filling = true;
    QStringList headers;
    for (auto h : TRecordTiming::GridHeaders) headers << Q(h);
    while (headers.size() < kGridColumns) headers << QString();
    // If a run's captions are showing, they are kept, so a refresh during or after a run does not
    // erase the Status header that ShowRecordingColumn checks.
    if (Grid->horizontalHeaderItem(9) && !Grid->horizontalHeaderItem(9)->text().isEmpty()) {
        for (int c = 9; c < kGridColumns; ++c) headers[c] = Grid->horizontalHeaderItem(c)->text();
    }
    Grid->setHorizontalHeaderLabels(headers);
    const auto rows = Setup.Timing.GridRows();
    Grid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const TSubjectGridRow& row = rows[static_cast<std::size_t>(r)];
        // The order here is the column order 0 to 8; reordering it moves the data under the wrong
        // headers.
        const std::string* cells[] = {&row.Number,    &row.Name,      &row.FileName, &row.Treatment, &row.StartDate,
                                      &row.StartTime, &row.LightOn,   &row.LightOff, &row.StartDay};
        for (int c = 0; c < 9; ++c) {
            QTableWidgetItem* item = Grid->item(r, c);
            // Existing items are reused and only columns 0 to 8 are written, so the recording
            // cells in 9 to 11 survive a refresh.
            if (!item) {
                item = new QTableWidgetItem;
                Grid->setItem(r, c, item);
            }
            // Only the name and treatment columns take typing.
            const bool editable = c == 1 || c == 3;
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | (editable ? Qt::ItemIsEditable : Qt::NoItemFlags));
            item->setText(Q(*cells[c]));
        }
    }
    Filling = false;
}

void TDaqExperimentPage::ShowRecordingColumns() {
    Filling = true;
    QStringList headers;
    for (auto h : TRecordTiming::GridHeaders) headers << Q(h);
    headers << "Status" << "AD Channels" << "DO Channels";
    Grid->setHorizontalHeaderLabels(headers);
    Filling = false;
    for (int r = 0; r < Grid->rowCount(); ++r) ShowRecordingColumn(r);
}

void TDaqExperimentPage::ShowRecordingColumn(int r) {
    const auto& subjects = Setup.Subjects();
    // r indexes both the grid rows and the set-up's subjects, so it must be within both.
    if (r < 0 || r >= Grid->rowCount() || r >= static_cast<int>(subjects.size())) return;
    const QTableWidgetItem* heading = Grid->horizontalHeaderItem(9);
    if (!heading || heading->text().isEmpty()) return;  // no recording shown
    Filling = true;
    const TFileConfig& s = subjects[static_cast<std::size_t>(r)];
    const bool opened = s.DataFile.IsOpen();
    // A file this run opened and has closed since says so; the channel counts stay.
    const QTableWidgetItem* before = Grid->item(r, 9);
    // Status moves from "Opened" to "Closed" and stays "Closed" once the file shuts. A row that
    // was never opened stays empty, channel counts included. For example, a row reading "Opened"
    // whose file is now shut becomes "Closed" and keeps its counts.
    const bool wasOpen = before && (before->text() == "Opened" || before->text() == "Closed");
    const bool shown = opened || wasOpen;
    const QString cells[] = {opened ? QString("Opened") : wasOpen ? QString("Closed") : QString(),
                             shown ? QString::number(s.Info.ADCount) : QString(),
                             shown ? QString::number(s.Info.DOCount) : QString()};
    for (int c = 0; c < 3; ++c) {
        // Fresh items without the editable flag; QTableWidget::setItem deletes the item it
        // replaces.
        auto* item = new QTableWidgetItem(cells[c]);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        Grid->setItem(r, 9 + c, item);
    }
    Filling = false;
}

void TDaqExperimentPage::ClearRecordingColumns() {
    Filling = true;
    for (int c = 9; c < Grid->columnCount(); ++c) {
        // The empty header at column 9 is the marker RefreshGrid and ShowRecordingColumn test for
        // "no recording shown". takeItem hands the cell back, so it is deleted here.
        Grid->setHorizontalHeaderItem(c, new QTableWidgetItem(QString()));
        for (int r = 0; r < Grid->rowCount(); ++r) delete Grid->takeItem(r, c);
    }
    Filling = false;
}

// ------------------------------------------------------------------ actions

bool TDaqExperimentPage::SetFolder(const QString& folder) {
    // The folder already stored: ChooseFolder is not called, and only the edit's text is brought
    // in line.
    if (folder.toStdString() == Setup.Timing.Folder()) {
        if (Folder->text() != folder) Folder->setText(folder);
        return true;
    }
    const TResult r = Setup.Timing.ChooseFolder(folder.toStdString());
    if (!r) Prompt.Notify(kErrorTitle, r.Message);
    // Refused or not, the edit shows the folder the timing now holds, so a refused path goes back
    // to the previous one.
    const QString shown = Q(Setup.Timing.Folder());
    if (Folder->text() != shown) Folder->setText(shown);
    return r.Ok;
}

void TDaqExperimentPage::SetTimingMode(int mode) {
    // Ids outside the mode list are ignored. Refresh follows because the mode also changes the
    // schedule label and the spinner's visibility.
    if (mode < 0 || mode >= static_cast<int>(TRecordTiming::TimingModeNames.size())) return;
    Setup.Timing.SetTimingMode(static_cast<TTimingMode>(mode));
    Refresh();
}

void TDaqExperimentPage::ScheduleSubjectReleased(int subject) {
    // A subject the timing refuses changes nothing and emits nothing; an accepted one updates only
    // the schedule label.
    if (!Setup.Timing.SetScheduleSubject(subject)) return;
    Schedule->setText(Q(Setup.Timing.ScheduleLabel()));
    emit SelectionChanged();
}

void TDaqExperimentPage::ScheduleOkClick() {
    Setup.Timing.ScheduleOk();
    // The grid may now show other start dates and times, so it is refreshed; the other controls
    // are not.
    RefreshGrid();
}

bool TDaqExperimentPage::EditGridName(int row, const QString& name) {
    // The grid is rebuilt whether or not the name is accepted, so a refused name goes back to the
    // stored one; only success announces new names.
    const TResult r = Setup.Timing.SetGridName(row, name.toStdString());
    if (!r) Prompt.Notify(kErrorTitle, r.Message);
    RefreshGrid();
    if (r) emit SubjectNamesChanged();
    return r.Ok;
}

bool TDaqExperimentPage::EditGridTreatment(int row, const QString& treatment) {
    const TResult r = Setup.Timing.SetGridTreatment(row, treatment.toStdString());
    if (!r) Prompt.Notify(kErrorTitle, r.Message);
    RefreshGrid();
    return r.Ok;
}

void TDaqExperimentPage::GridCellChanged(int row, int column) {
    // RefreshGrid's setText calls fire cellChanged; the Filling check keeps them from being
    // treated as edits.
    if (Filling) return;
    // The text is read now and passed along by value, because the queued call runs after the edit
    // has closed.
    const QString text = Grid->item(row, column) ? Grid->item(row, column)->text() : QString();
    // Deferred: the grid is still inside its edit when this arrives.
    if (column == 1)
        QMetaObject::invokeMethod(this, [this, row, text] { EditGridName(row, text); }, Qt::QueuedConnection);
    else if (column == 3)
        QMetaObject::invokeMethod(this, [this, row, text] { EditGridTreatment(row, text); }, Qt::QueuedConnection);
}

// Returns nullptr for an id that has no button in the group.
QRadioButton* TDaqExperimentPage::TimingButton(int mode) const {
    return qobject_cast<QRadioButton*>(TimingMode->button(mode));
}

QRadioButton* TDaqExperimentPage::FileNameButton(int choice) const {
    return qobject_cast<QRadioButton*>(FileNameChoice->button(choice));
}

}  // namespace korvalin::gui
