/*
 * Keeps the state of the Record window's "Experiment" tab and writes it into the set-up's
 * configuration and subjects through the IRecordTimingHost it was built with. Setters for length,
 * segment lists, names and schedule check their input, store the value, and call MarkEdited only
 * when the stored value actually changes. The four pickers are held here and reach the subjects
 * only through ApplySchedule, which ScheduleOk, ApplyPickersAtRun and the subject-list
 * notifications call. GridNames mirrors the subject list with one entry per subject. SyncGridNames
 * must run before it is indexed, and MakeFileNames derives every file name from it.
 */
#include "acquisition/RecordTiming.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/Clock.h"
#include "common/FolderAccess.h"

namespace korvalin {

namespace {

// Time of day of a date-time, to the second, as a date-time fraction.
double TimeOfDayToSecond(double dateTime) {
    // Example: s = 30125 gives 30125 / 3600 = 8 hours, 30125 / 60 % 60 = 22 minutes and 30125 % 60
    // = 5 seconds, so the result is the fraction of 08:22:05, with the date part and any fraction
    // of a second dropped.
    const std::int32_t s = SecondOfDay(dateTime);
    return EncodeTime(s / 3600, (s / 60) % 60, s % 60);
}

std::string DateText(double date) {
    int y = 0, m = 0, d = 0;
    DecodeDate(date, y, m, d);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
    return text;
}

// The weekday and the date: "Sat 2026-12-12".
std::string DayText(double date) {
    static const char* const kWeekdays[] = {"Sat", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri"};
    // Day 0 (1899-12-30) was a Saturday.
    const auto day = static_cast<std::int64_t>(std::floor(date));
    // The double modulo keeps the index in 0..6 for dates before day 0: day -1 gives -1 % 7 = -1,
    // then (-1 + 7) % 7 = 6, "Fri".
    return std::string(kWeekdays[((day % 7) + 7) % 7]) + " " + DateText(std::floor(date));
}

std::string TimeText(double time) {
    const std::int32_t s = SecondOfDay(time);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", s / 3600, (s / 60) % 60, s % 60);
    return text;
}

// at() throws std::out_of_range on a bad index and std::stoi throws on a non-numeric item, so
// callers range-check the index first.
int ItemValue(const std::vector<std::string>& items, int item) { return std::stoi(items.at(static_cast<std::size_t>(item))); }

// A file name leaves room for the date suffix in the 255 characters of the record.
constexpr std::size_t kMaxGridNameChars = 255 - 9;
constexpr std::size_t kMaxTreatmentChars = 63;

}  // namespace

// StartDatePicker stays 0 until SubjectsRebuilt sets today; GridRows shows no dates for a subject
// whose StartDate is 0.
TRecordTiming::TRecordTiming(IRecordTimingHost& setup)
    : Setup(setup),
      StartTimePicker(EncodeTime(8, 0, 0)),
      LightOnPicker(EncodeTime(8, 0, 0)),
      LightOffPicker(EncodeTime(20, 0, 0)) {}

// ---------------------------------------------------------------- file names

void TRecordTiming::SetFileNameChoice(TFileNameChoice choice) {
    // Choosing the current option again marks nothing, but the file names are still rebuilt.
    if (NameChoice != choice) Setup.MarkEdited();
    NameChoice = choice;
    MakeFileNames();
}

std::string TRecordTiming::DateSuffix(double date) {
    int y = 0, m = 0, d = 0;
    // floor drops the time of day, so any time on 7 March 2026 gives "-20260307"; with a
    // four-digit year the suffix is 9 characters, the room kMaxGridNameChars leaves.
    DecodeDate(std::floor(date), y, m, d);
    char text[32];
    std::snprintf(text, sizeof text, "-%04d%02d%02d", y, m, d);
    return text;
}

void TRecordTiming::MakeFileNames() {
    // Brings GridNames to one entry per subject before it is indexed below.
    SyncGridNames(false);
    const std::string suffix = NameChoice == TFileNameChoice::SubjectNamePlusDate ? DateSuffix() : std::string();
    auto& subjects = Setup.Subjects();
    auto make = [&](std::size_t i) { subjects[i].Info.FileName = GridNames[i] + suffix; };
    if (Mode == TTimingMode::Cascade) {
        // SpinnerValue is 1-based; an index past the list, or the wrapped value from a spinner at
        // 0, fails the bounds test and nothing is renamed.
        const auto i = static_cast<std::size_t>(SpinnerValue - 1);
        if (i < subjects.size()) make(i);
        return;
    }
    for (std::size_t i = 0; i < subjects.size(); ++i) make(i);
}

// ---------------------------------------------------------------- length

bool TRecordTiming::SetLengthDays(int days) {
    if (days < 0 || days > kMaxLengthDays) return false;
    if (Days != days) Setup.MarkEdited();
    Days = days;
    Setup.Config().LengthDays = days;
    // Shrinking drops the last days of each subject's history; growing appends default entries.
    for (auto& s : Setup.Subjects()) s.Days.resize(static_cast<std::size_t>(days));
    return true;
}

bool TRecordTiming::SetLengthHours(int hours) {
    if (hours < 0 || hours > kMaxLengthHours) return false;
    if (Hours != hours) Setup.MarkEdited();
    Hours = hours;
    Setup.Config().LengthHours = hours;
    return true;
}

bool TRecordTiming::SetLengthMinutes(int minutes) {
    if (minutes < 0 || minutes > kMaxLengthMinutes) return false;
    if (Minutes != minutes) Setup.MarkEdited();
    Minutes = minutes;
    Setup.Config().LengthMinutes = minutes;
    return true;
}

bool TRecordTiming::SetLengthSeconds(int seconds) {
    // The step check refuses values such as 25; only 0, 10, 20, 30, 40 and 50 pass.
    if (seconds < 0 || seconds > kMaxLengthSeconds || seconds % kLengthSecondsStep != 0) return false;
    if (Seconds != seconds) Setup.MarkEdited();
    Seconds = seconds;
    Setup.Config().LengthSeconds = seconds;
    return true;
}

std::int64_t TRecordTiming::LengthTotalSeconds() const {
    return static_cast<std::int64_t>(Days) * 86400 + static_cast<std::int64_t>(Hours) * 3600 +
           static_cast<std::int64_t>(Minutes) * 60 + Seconds;
}

std::int32_t TRecordTiming::SaveSegCount() const {
    // Integer division drops any remainder: 1 minute 50 seconds (110) with 20-second saves gives 5
    // segments, and the last 10 seconds form no segment.
    return static_cast<std::int32_t>(LengthTotalSeconds() / SaveSegSeconds());
}

// The setters already store the four length fields; this also writes SaveSegCount, which no setter
// stores.
std::int32_t TRecordTiming::CommitLength() {
    auto& c = Setup.Config();
    c.LengthDays = Days;
    c.LengthHours = Hours;
    c.LengthMinutes = Minutes;
    c.LengthSeconds = Seconds;
    c.SaveSegSeconds = SaveSegSeconds();
    c.SaveSegCount = SaveSegCount();
    return c.SaveSegCount;
}

// ---------------------------------------------------------------- segments

const std::vector<std::string>& TRecordTiming::UpdateItems() {
    static const std::vector<std::string> items = {"1"};
    return items;
}

const std::vector<std::string>& TRecordTiming::ShowItems() {
    static const std::vector<std::string> items = {"1",  "2",  "4",  "5",  "6",  "8",  "10",
                                                   "12", "15", "20", "30", "40", "50", "60"};
    return items;
}

const std::vector<std::string>& TRecordTiming::SaveItems() {
    static const std::vector<std::string> items = {"1", "2", "4", "5", "8", "10", "12", "15", "20", "30", "60"};
    return items;
}

bool TRecordTiming::SetUpdateItem(int item) {
    if (item < 0 || item >= static_cast<int>(UpdateItems().size())) return false;
    UpdateIndex = item;
    ShowSeconds = ItemValue(ShowItems(), ShowIndex);
    return true;
}

bool TRecordTiming::SetShowItem(int item) {
    if (item < 0 || item >= static_cast<int>(ShowItems().size())) return false;
    ShowIndex = item;
    ShowSeconds = ItemValue(ShowItems(), ShowIndex);
    return true;
}

bool TRecordTiming::SetSaveItem(int item) {
    if (item < 0 || item >= static_cast<int>(SaveItems().size())) return false;
    // Unlike the update and show lists, the save list is stored in the configuration, so only a
    // change here marks the set-up edited.
    if (SaveIndex != item) Setup.MarkEdited();
    SaveIndex = item;
    Setup.Config().SaveSegSeconds = SaveSegSeconds();
    return true;
}

int TRecordTiming::SaveSegSeconds() const { return ItemValue(SaveItems(), SaveIndex); }

// ---------------------------------------------------------------- pickers

namespace {

void SetPicker(double& picker, double value, bool& changed) {
    // Only a real change raises the flag; setting a picker to its current value leaves a pending
    // flag as it was.
    if (picker != value) changed = true;
    picker = value;
}

}  // namespace

// Whole days only, so the picker compares equal to the StartDate values that ApplyScheduleTo
// writes.
void TRecordTiming::SetStartDate(double date) { SetPicker(StartDatePicker, std::floor(date), PickersPending); }
void TRecordTiming::SetStartTime(double time) { SetPicker(StartTimePicker, TimeOfDayToSecond(time), PickersPending); }
void TRecordTiming::SetLightOnTime(double time) { SetPicker(LightOnPicker, TimeOfDayToSecond(time), PickersPending); }
void TRecordTiming::SetLightOffTime(double time) { SetPicker(LightOffPicker, TimeOfDayToSecond(time), PickersPending); }

// ---------------------------------------------------------------- schedule

void TRecordTiming::SetTimingMode(TTimingMode mode) {
    Mode = mode;
    switch (mode) {
        case TTimingMode::Synchronized:
            SetLabel("All Subjects");
            SpinnerVisible = false;
            break;
        case TTimingMode::Cascade:
            SetLabel("Set for Subject " + std::to_string(SpinnerValue));
            SpinnerVisible = true;
            break;
        case TTimingMode::Instant:
            SetLabel("Subject " + std::to_string(SpinnerValue));
            SpinnerVisible = true;
            break;
        // "No Timing" keeps whatever label and spinner visibility the previous mode left.
        case TTimingMode::NoTiming:
            break;
    }
}

int TRecordTiming::ScheduleSubjectMax() const { return Setup.SubjectCount(); }

bool TRecordTiming::SetScheduleSubject(int subject) {
    if (subject < 1 || subject > ScheduleSubjectMax()) return false;
    SpinnerValue = subject;
    // The label reads "Set for Subject n" in every mode, including "Instant", whose SetTimingMode
    // label is "Subject n".
    SetLabel("Set for Subject " + std::to_string(subject));
    // SelectSubject takes a 0-based index, hence subject - 1.
    Setup.SelectSubject(subject - 1);
    return true;
}

void TRecordTiming::ApplyScheduleTo(std::size_t subject) {
    TFileInfor& info = Setup.Subjects().at(subject).Info;
    // Marked edited only when one of the four values differs, so reapplying an unchanged schedule
    // keeps an unedited set-up unedited.
    if (info.StartDate != StartDatePicker || info.StartTime != StartTimePicker || info.LightOnTime != LightOnPicker ||
        info.LightOffTime != LightOffPicker)
        Setup.MarkEdited();
    info.StartDate = StartDatePicker;
    info.StartTime = StartTimePicker;
    info.LightOnTime = LightOnPicker;
    info.LightOffTime = LightOffPicker;
}

void TRecordTiming::ApplySchedule() {
    const std::size_t count = Setup.Subjects().size();
    if (Mode == TTimingMode::Synchronized) {
        for (std::size_t i = 0; i < count; ++i) ApplyScheduleTo(i);
        // "Instant" and "No Timing" write nothing here and leave PickersPending as it is.
        PickersPending = false;
    } else if (Mode == TTimingMode::Cascade) {
        const auto i = static_cast<std::size_t>(SpinnerValue - 1);
        // A spinner past the subject list returns early, so PickersPending stays set.
        if (i >= count) return;
        ApplyScheduleTo(i);
        // StartSecond is the start time's second of the day; the 0.1 keeps a whole-second time
        // stored as a slightly low fraction from truncating to the second before.
        Setup.Subjects()[i].Info.StartSecond =
            static_cast<std::int32_t>(std::trunc(StartTimePicker * kSecondsPerDay + 0.1));
        PickersPending = false;
    }
}

void TRecordTiming::ScheduleOk() {
    ApplySchedule();
    MakeFileNames();
}

void TRecordTiming::ApplyPickersAtRun() {
    // In "Cascade" without pending changes, each subject keeps the schedule its own "OK" stored.
    if (Mode == TTimingMode::Synchronized || (Mode == TTimingMode::Cascade && PickersPending)) ApplySchedule();
}

// ---------------------------------------------------------------- grid

std::vector<TSubjectGridRow> TRecordTiming::GridRows() const {
    const auto& subjects = Setup.Subjects();
    std::vector<TSubjectGridRow> rows(subjects.size());
    for (std::size_t i = 0; i < subjects.size(); ++i) {
        const TFileInfor& info = subjects[i].Info;
        TSubjectGridRow& r = rows[i];
        r.Number = std::to_string(i + 1);
        // GridRows is const and cannot sync GridNames, so rows past its end fall back to the
        // subject's own name.
        r.Name = i < GridNames.size() ? GridNames[i] : info.SubjectName.Str();
        r.FileName = info.FileName.Str();
        r.Treatment = info.Treatment.Str();
        // A zero start date marks a subject never scheduled; its date and time cells stay empty.
        if (info.StartDate != 0) {
            r.StartDate = DateText(info.StartDate);
            r.StartTime = TimeText(info.StartTime);
            r.LightOn = TimeText(info.LightOnTime);
            r.LightOff = TimeText(info.LightOffTime);
            r.StartDay = DayText(info.StartDate);
        }
    }
    return rows;
}

TResult TRecordTiming::SetGridName(int row, const std::string& name) {
    // Synced first so the row check uses the current subject count.
    SyncGridNames(false);
    if (row < 0 || row >= static_cast<int>(GridNames.size())) return TResult::Failure("There is no subject in this row.");
    // All checks run before any change, so a refused name leaves GridNames and the file names as
    // they were.
    if (name.find('/') != std::string::npos)
        return TResult::Failure("A file name may not contain \"/\": " + name);
    if (name.size() > kMaxGridNameChars)
        return TResult::Failure("A file name may have at most " + std::to_string(kMaxGridNameChars) + " characters.");
    if (GridNames[static_cast<std::size_t>(row)] != name) Setup.MarkEdited();
    GridNames[static_cast<std::size_t>(row)] = name;
    // The typed name names the subject's files; its subject name (the live
    // panel's line, the recording's header) stays as it is.
    MakeFileNames();
    return TResult::Success();
}

TResult TRecordTiming::SetGridTreatment(int row, const std::string& treatment) {
    auto& subjects = Setup.Subjects();
    if (row < 0 || row >= static_cast<int>(subjects.size())) return TResult::Failure("There is no subject in this row.");
    if (treatment.size() > kMaxTreatmentChars)
        return TResult::Failure("A treatment may have at most " + std::to_string(kMaxTreatmentChars) + " characters.");
    if (subjects[static_cast<std::size_t>(row)].Info.Treatment.Str() != treatment) Setup.MarkEdited();
    subjects[static_cast<std::size_t>(row)].Info.Treatment = treatment;
    MakeFileNames();
    return TResult::Success();
}

TResult TRecordTiming::ChooseFolder(const std::string& folder) {
    // On failure FolderPath keeps its previous value and the reason from CheckFolderWritable is
    // returned unchanged.
    if (TResult r = CheckFolderWritable(folder); !r) return r;
    FolderPath = folder;
    return TResult::Success();
}

void TRecordTiming::FillRunSettings(TAcquisitionSettings& settings) const {
    settings.Timing = Mode;
    settings.Folder = FolderPath;
}

// ---------------------------------------------------------------- subject list changes

void TRecordTiming::SyncGridNames(bool reset) {
    const auto& subjects = Setup.Subjects();
    // A reset discards every typed name, so all rows restart from the subjects' names.
    if (reset) GridNames.clear();
    // Example: 5 names and 3 subjects keep names 0-2; 3 names and 5 subjects keep 0-2 and fill 3
    // and 4 from the subject names.
    const std::size_t kept = std::min(GridNames.size(), subjects.size());
    GridNames.resize(subjects.size());
    for (std::size_t i = kept; i < subjects.size(); ++i) GridNames[i] = subjects[i].Info.SubjectName.Str();
    // The spinner never names a subject that is gone.
    const int max = std::max(ScheduleSubjectMax(), 1);
    if (SpinnerValue > max || SpinnerValue < 1) {
        SpinnerValue = std::clamp(SpinnerValue, 1, max);
        // Re-running SetTimingMode refreshes the label's subject number after the clamp.
        if (Mode == TTimingMode::Cascade || Mode == TTimingMode::Instant) SetTimingMode(Mode);
    }
}

void TRecordTiming::SubjectsRebuilt(double today) {
    // Set before ApplySchedule so that, in "Synchronized", every new subject is scheduled from
    // today.
    StartDatePicker = std::floor(today);
    SyncGridNames(true);
    ApplySchedule();
}

void TRecordTiming::SubjectsChanged() {
    SyncGridNames(false);
    ApplySchedule();
}

void TRecordTiming::ConfigurationLoaded() {
    SyncGridNames(true);
    // In "Synchronized" this writes the pickers' schedule over the dates the loaded subjects
    // carried.
    ApplySchedule();
}

}  // namespace korvalin
