// The Record window's "Experiment" tab: the subject grid with names and
// file names, the destination folder, the recording length, the segment
// lengths, the light cycle and the timing mode with its start schedule.
#pragma once

#include <QWidget>

namespace korvalin {
class IPrompt;
class TRecordSetup;
}  // namespace korvalin

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QTimeEdit;

namespace korvalin::gui {

class TDaqExperimentPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGridColumns = 12;

    TDaqExperimentPage(TRecordSetup& setup, IPrompt& prompt, QWidget* parent);

    // Every control and the subject grid from the set-up's timing.
    void Refresh();
    void RefreshGrid();
    // At the recording's start: columns "Status", "AD Channels", "DO Channels"
    // ("Opened" while a subject's data file is open, "Closed" once the file
    // opened for the run is closed); again as files close and at the end.
    void ShowRecordingColumns();
    void ShowRecordingColumn(int subject);
    // A new set-up (subjects built or loaded): no file of it is open, and
    // the three columns are empty again.
    void ClearRecordingColumns();

    // ---- the controls' actions (also for tests)
    // A folder that takes no files is refused with its reason; false then.
    bool SetFolder(const QString& folder);
    void SetTimingMode(int mode);       // index of the timing-mode list
    void ScheduleSubjectReleased(int subject);
    void ScheduleOkClick();
    bool EditGridName(int row, const QString& name);
    bool EditGridTreatment(int row, const QString& treatment);

    // ---- widgets
    QTableWidget* SubjectSG() const { return Grid; }
    QLineEdit* FolderEdit() const { return Folder; }
    QSpinBox* DaysSpinner() const { return Days; }
    QSpinBox* HoursSpinner() const { return Hours; }
    QSpinBox* MinutesSpinner() const { return Minutes; }
    QSpinBox* SecondsSpinner() const { return Seconds; }
    QComboBox* ShowList() const { return Show; }
    QComboBox* SaveList() const { return Save; }
    QLabel* ScheduleLabel() const { return Schedule; }
    QSpinBox* ScheduleSpinner() const { return ScheduleSubject; }
    QRadioButton* TimingButton(int mode) const;
    QRadioButton* FileNameButton(int choice) const;
    QDateEdit* StartDatePicker() const { return StartDate; }
    QTimeEdit* StartTimePicker() const { return StartTime; }

signals:
    // The show list changed: the live traces show this many seconds.
    void ShowSecondsChanged(int seconds);
    // A name typed into the grid: the file names changed (the live chart's caption).
    void SubjectNamesChanged();
    // The days spinner holds another value (the protocol window's day maxima follow it).
    void LengthDaysChanged(int days);
    // The schedule spinner chose a subject: the current subject changed.
    void SelectionChanged();

private:
    QWidget* BuildTimingBox();
    QWidget* BuildLengthBox();
    QWidget* BuildSegmentBox();
    void GridCellChanged(int row, int column);

    TRecordSetup& Setup;
    IPrompt& Prompt;
    bool Filling = false;

    QTableWidget* Grid = nullptr;
    QLineEdit* ExperimentName = nullptr;
    QLineEdit* ExperimenterName = nullptr;
    QLineEdit* Folder = nullptr;
    QButtonGroup* FileNameChoice = nullptr;
    QSpinBox* Days = nullptr;
    QSpinBox* Hours = nullptr;
    QSpinBox* Minutes = nullptr;
    QSpinBox* Seconds = nullptr;
    QTimeEdit* LightOn = nullptr;
    QTimeEdit* LightOff = nullptr;
    QDateEdit* StartDate = nullptr;
    QTimeEdit* StartTime = nullptr;
    QButtonGroup* TimingMode = nullptr;
    QLabel* Schedule = nullptr;
    QSpinBox* ScheduleSubject = nullptr;
    QComboBox* Update = nullptr;
    QComboBox* Show = nullptr;
    QComboBox* Save = nullptr;
};

}  // namespace korvalin::gui
