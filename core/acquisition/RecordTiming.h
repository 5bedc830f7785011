// The Record window's "Experiment" tab: the subject grid with names and file
// names, the destination folder, the recording length, the segment lengths,
// the light cycle and the timing mode with its start schedule. It is a part
// of the Record window's set-up (TRecordSetup, through IRecordTimingHost),
// which tells it when the subject list changes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/Result.h"
#include "acquisition/AcquisitionEngine.h"
#include "acquisition/RecordTimingHost.h"

namespace korvalin {

enum class TFileNameChoice { SubjectName, SubjectNamePlusDate };

// One row of the subject grid, as texts (dates and times empty until scheduled).
struct TSubjectGridRow {
    std::string Number;     // 1-based
    std::string Name;       // the name column: typed names become file names
    std::string FileName;
    std::string Treatment;
    std::string StartDate;  // "yyyy-mm-dd"
    std::string StartTime;  // "hh:mm:ss"
    std::string LightOn;
    std::string LightOff;
    std::string StartDay;   // the start date with its weekday: "Sat 2026-12-12"
};

class TRecordTiming {
public:
    // ---- texts of the tab
    static constexpr std::array<std::string_view, 9> GridHeaders{
        "Number", "Name", "File Name", "Treatment ", "Start Date", "Start Time", "Light On", "Light Off", "Start Day"};
    // Timing mode list, in the order of TTimingMode.
    static constexpr std::array<std::string_view, 4> TimingModeNames{"Synchronized", "Cascade", "No Timing", "Instant"};
    static constexpr std::array<std::string_view, 2> FileNameChoiceNames{
        "Use Subject Name as File Name", "Use Subject Name Plus Date as File Name"};
    static constexpr const char* SegmentLengthCaption = "Segment Length (Seconds)";

    // ---- spinner ranges of the recording length
    static constexpr int kMaxLengthDays = 24;
    static constexpr int kMaxLengthHours = 23;
    static constexpr int kMaxLengthMinutes = 59;
    static constexpr int kMaxLengthSeconds = 50;
    static constexpr int kLengthSecondsStep = 10;

    explicit TRecordTiming(IRecordTimingHost& setup);
    TRecordTiming(const TRecordTiming&) = delete;
    TRecordTiming& operator=(const TRecordTiming&) = delete;

    // Free texts of the tab; nothing stores them.
    std::string ExperimentName;
    std::string ExperimenterName;

    // ---- destination folder: where the recording's files are created
    // (empty: the process's current folder).
    const std::string& Folder() const { return FolderPath; }
    void SetFolder(const std::string& folder) { FolderPath = folder; }
    // The folder chooser: a folder that takes no files is refused with the
    // system's reason, and the folder stays as it was.
    TResult ChooseFolder(const std::string& folder);

    // ---- file names
    TFileNameChoice FileNameChoice() const { return NameChoice; }
    // Either choice button: the file names are rebuilt.
    void SetFileNameChoice(TFileNameChoice choice);
    // "-" + yyyy + mm + dd of a date (7 March 2026 gives "-20260307").
    static std::string DateSuffix(double date);
    // The suffix of the start-date picker.
    std::string DateSuffix() const { return DateSuffix(StartDatePicker); }
    // Every subject's file name (in "Cascade" only the schedule subject's) from
    // its grid name, with the date suffix when that choice is made.
    void MakeFileNames();

    // ---- recording length spinners; a press stores the value in the
    // configuration. A value outside the spinner's range is refused (false).
    int LengthDays() const { return Days; }
    int LengthHours() const { return Hours; }
    int LengthMinutes() const { return Minutes; }
    int LengthSeconds() const { return Seconds; }
    bool SetLengthDays(int days);  // also resizes every subject's day history
    bool SetLengthHours(int hours);
    bool SetLengthMinutes(int minutes);
    bool SetLengthSeconds(int seconds);  // 0-50 in steps of 10
    std::int64_t LengthTotalSeconds() const;
    // Data blocks of the recording: the spinners' length / the save list's seconds.
    std::int32_t SaveSegCount() const;
    // Before a recording starts: the four spinners and the save list are read
    // into the configuration with SaveSegCount. Returns SaveSegCount.
    std::int32_t CommitLength();

    // ---- segment lists ("Segment Length (Seconds)")
    static const std::vector<std::string>& UpdateItems();  // "1"
    static const std::vector<std::string>& ShowItems();    // "1" ... "60"
    static const std::vector<std::string>& SaveItems();    // "1" ... "60"
    int UpdateItem() const { return UpdateIndex; }
    int ShowItem() const { return ShowIndex; }
    int SaveItem() const { return SaveIndex; }
    bool SetUpdateItem(int item);  // show length = the show list value
    bool SetShowItem(int item);    // show length = the show list value
    bool SetSaveItem(int item);    // SaveSegSeconds = the value
    int ShowLengthSeconds() const { return ShowSeconds; }
    int SaveSegSeconds() const;

    // ---- pickers (date-times: days since 1899-12-30)
    double StartDate() const { return StartDatePicker; }  // whole days
    double StartTime() const { return StartTimePicker; }  // time of day
    double LightOnTime() const { return LightOnPicker; }
    double LightOffTime() const { return LightOffPicker; }
    void SetStartDate(double date);  // the date part is kept
    void SetStartTime(double time);  // the time of day is kept, to the second
    void SetLightOnTime(double time);
    void SetLightOffTime(double time);

    // ---- timing mode and schedule
    TTimingMode TimingMode() const { return Mode; }
    void SetTimingMode(TTimingMode mode);
    int ScheduleSubject() const { return SpinnerValue; }  // 1-based
    int ScheduleSubjectMax() const;                        // SubjectCount
    // Releasing the spinner on n: label "Set for Subject n", the set-up's
    // current subject n - 1. Out of 1..SubjectCount: refused.
    bool SetScheduleSubject(int subject);
    bool ScheduleSpinnerVisible() const { return SpinnerVisible; }
    const std::string& ScheduleLabel() const { return Label; }
    // The pickers' schedule into the subjects (see the timing modes).
    void ApplySchedule();
    // "OK": ApplySchedule, then MakeFileNames.
    void ScheduleOk();
    // A picker changed since the schedule was last applied.
    bool PickersChanged() const { return PickersPending; }
    // At Run, what the pickers show is the schedule: in "Synchronized" every
    // subject's, in "Cascade" the schedule subject's when the pickers changed
    // after its "OK".
    void ApplyPickersAtRun();

    // ---- subject grid
    std::vector<TSubjectGridRow> GridRows() const;
    // Typed names become the subject's file name (MakeFileNames); the
    // subject's name stays.
    TResult SetGridName(int row, const std::string& name);
    // The treatment column is the subject's Treatment.
    TResult SetGridTreatment(int row, const std::string& treatment);

    // The timing mode and folder of a run.
    void FillRunSettings(TAcquisitionSettings& settings) const;

    // ---- called by the set-up when its subject list changes
    void SubjectsRebuilt(double today);  // new subject list: start date today
    void SubjectsChanged();              // one subject added or removed
    void ConfigurationLoaded();          // a configuration replaced the subjects

private:
    void SyncGridNames(bool reset);
    void ApplyScheduleTo(std::size_t subject);
    void SetLabel(const std::string& text) { Label = text; }

    IRecordTimingHost& Setup;
    std::string FolderPath;
    TFileNameChoice NameChoice = TFileNameChoice::SubjectNamePlusDate;
    int Days = 1, Hours = 0, Minutes = 0, Seconds = 0;
    int UpdateIndex = 0, ShowIndex = 6, SaveIndex = 5;  // "1", "10", "10"
    int ShowSeconds = 10;
    double StartDatePicker = 0;
    double StartTimePicker = 8.0 / 24.0;
    double LightOnPicker = 8.0 / 24.0;
    double LightOffPicker = 20.0 / 24.0;
    TTimingMode Mode = TTimingMode::Synchronized;
    bool PickersPending = false;
    int SpinnerValue = 1;
    bool SpinnerVisible = false;
    std::string Label = "Set for All Subjects";
    std::vector<std::string> GridNames;  // the grid's name column, one per subject
};

}  // namespace korvalin
