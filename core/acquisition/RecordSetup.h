// The Record window's set-up: the recording configuration and the subject
// list it builds, the analog channels of each subject with their board
// inputs, the channel editor, the frequency base and channel rates, the
// current selection, and the loading and saving of configuration files.
// The "Experiment" tab is its part `Timing`. The window shows what this
// model holds and passes the user's actions to it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Clock.h"
#include "common/Prompt.h"
#include "common/Result.h"
#include "recording/ADChannelConfig.h"
#include "acquisition/ChannelEditor.h"
#include "recording/FileConfig.h"
#include "acquisition/RecordTiming.h"
#include "recording/RecordingConfig.h"
#include "recording/TypeNameTable.h"

namespace korvalin {

// One row of the analog channel grid, as texts.
struct TChannelGridRow {
    std::int32_t Subject = 0;  // 0-based
    std::int32_t Channel = 0;  // 0-based
    std::array<std::string, 17> Cells;
};

class TRecordSetup final : private IRecordTimingHost {
public:
    // ---- texts
    static constexpr std::array<std::string_view, 17> ChannelGridHeaders{
        "Number", "Subject", "Channel", "AD Port", "Type",   "Name",   "Rate (Hz)", "Compress",  "In Low",
        "In High", "Out Low", "Out High", "Slope",  "FFT",   "Window", "AI Range +/-(uV)", "Show Scale"};
    static constexpr std::array<std::string_view, 2> SubjectGridHeaders{"Subject", "Channels"};
    static constexpr std::array<std::string_view, 3> FrequencyBaseItems{"1024", "10000", "20000"};
    static constexpr const char* FrequencyBaseCaption = "Maximal Ch Rates (Hz)";
    static constexpr const char* ChangeFrequencyBaseText = "Change frequency base?";
    // The main window's file dialogs for configurations.
    static constexpr const char* ConfigDialogFileName = "Record Config";
    static constexpr const char* ConfigDefaultExtension = "*.cfg";
    static constexpr const char* ConfigOpenFilter = "Config file (*.cfg)|*.cfg";
    static constexpr const char* ConfigSaveFilter = "config file (*.cfg)|*.cfg";
    static constexpr const char* LoadWhileBusyText =
        "A configuration cannot be loaded while a recording or calibration runs.";
    // Asked (title "Message", OK and Cancel) before an edited set-up is replaced.
    static std::string ReplaceWithSubjectsQuestion(std::int32_t count);
    static std::string ReplaceWithConfigurationQuestion(const std::string& path);
    // Asked likewise before the Record window closes (with the program too).
    static constexpr const char* CloseQuestion =
        "The set-up has been changed and not saved. Close the Record window without saving it?";

    static constexpr int kTypeDefaultCount = 16;
    static constexpr int kInitialSubjects = 32;

    // Builds the window's first subject list (32 subjects). `clock` gives
    // today's date for the schedule; `prompt` shows notices and failures.
    TRecordSetup(IPrompt& prompt, IClock& clock);
    TRecordSetup(const TRecordSetup&) = delete;
    TRecordSetup& operator=(const TRecordSetup&) = delete;

    // ---- records
    TRecordingConfig& Config() override { return Cfg; }
    const TRecordingConfig& Config() const { return Cfg; }
    std::vector<TFileConfig>& Subjects() override { return SubjectFiles; }
    const std::vector<TFileConfig>& Subjects() const override { return SubjectFiles; }
    std::int32_t SubjectCount() const override { return static_cast<std::int32_t>(SubjectFiles.size()); }
    const std::array<TADChannelConfig, kTypeDefaultCount>& TypeDefaults() const { return Defaults; }
    const std::array<TChType, kChannelTypeCount>& ChannelTypes() const { return Types; }
    bool ConfigLoaded() const { return Loaded; }

    // The "Experiment" tab.
    TRecordTiming Timing;

    // ---- building the subject list
    std::int32_t SubjectsToBuild() const { return ToBuild; }
    // "Set 8", "Set 16", "Set 24", "Set 32" (any count 1-32): rebuilds every
    // subject. An edited set-up is replaced only when the user agrees. The
    // online scoring criteria (the protocol's) stay with the subjects that
    // remain.
    bool SetSubjects(std::int32_t count);
    // The user changed the set-up (subjects, channels, calibration, names,
    // length, schedule) since it was last built, loaded or saved: replacing
    // it would lose work. The protocol window's settings live in that window
    // and are not counted here.
    bool Edited() const { return EditedFlag; }
    void MarkEdited() override { EditedFlag = true; }
    // Closing the window: true when nothing is lost or the user agrees.
    bool AgreeToClose() { return AgreeToReplace(CloseQuestion); }
    // Rebuilds SubjectsToBuild default subjects: selection to the first channel,
    // version 2.2, type defaults, usage, schedule with today's date.
    void InitSubjects();
    // "Subject" + n default subjects for Config().SubjectCount, ports
    // numbered, type defaults set, usage counted.
    void BuildSubjects();
    // Every analog channel, in subject and channel order, to the next input.
    void RenumberPorts();
    // UsedADChannels and FreeADChannels from the subjects' analog channels.
    void RefreshUsage();

    // ---- "Configuration" tab buttons; false when the button does nothing
    bool AddSubject();     // SubjectCount < 32 and FreeADChannels > 1
    bool DeleteSubject();  // SubjectCount >= 2
    bool AddChannel(std::int32_t type);  // FreeADChannels > 0, to the current subject
    bool AddChannel() { return AddChannel(AddType); }
    bool DeleteChannel();  // the current subject's last channel, when it has 2 or more

    // ---- selection (0-based; -1, a click on a heading, is ignored)
    std::int32_t CurrentSubject() const { return Cfg.CurrentSubject; }
    std::int32_t CurrentChannel() const { return Cfg.CurrentChannel; }
    // Row of the current channel in the channel grid.
    std::int32_t CurrentChannelRow() const;
    // A subject column: that subject's first channel is shown.
    bool SelectSubject(std::int32_t subject) override;
    // A row of the channel grid (0 = the first channel of the first subject).
    bool SelectChannelRow(std::int32_t row);
    bool SelectChannel(std::int32_t subject, std::int32_t channel);

    // ---- channel-type row: the type of "add channel"
    std::int32_t AddChannelType() const { return AddType; }  // -1 when none is chosen
    std::string AddChannelCaption() const;                    // the type's code
    // A type cell: the add type, the editor's type list and its defaults.
    bool SelectAddType(std::int32_t type);

    // ---- channel editor
    TChannelEditor Editor;
    void ShowChannel(std::int32_t subject, std::int32_t channel);
    void ShowTypeDefaults(std::int32_t type);
    // A type list selection: the name field takes the type's default name.
    void SelectEditorType(std::int32_t type);
    // Checks every field of the editor (the port too: 0-63, used by no other
    // channel) and applies them to the channel, port included; on any bad
    // field nothing changes and the message says which (title "Error Message").
    TResult ApplyEditorToChannel(std::int32_t subject, std::int32_t channel);
    // "Set This Channel": ApplyEditorToChannel of the current channel.
    TResult SetThisChannel() { return ApplyEditorToChannel(Cfg.CurrentSubject, Cfg.CurrentChannel); }
    // "Set All <type> Chs": the editor (ports unchanged) into every channel
    // whose type text is the type list's; `changed` counts them.
    TResult SetAllOfType(int* changed = nullptr);

    // ---- frequency base
    std::int32_t FrequencyBaseItem() const;                 // item of Config().FrequencyBase
    std::vector<std::string> RateItems() const;             // of the current base
    // A choice in the frequency-base list; returns the item the list shows.
    std::int32_t ChangeFrequencyBase(std::int32_t item);
    // "Set As Default": the frequency base = the list's value; false outside the list.
    bool SetFrequencyBaseAsDefault(std::int32_t item);

    // ---- the test box and its "W", "N", "R" choices: while one is chosen,
    // every subject's online state is that state each second (0: none chosen).
    static constexpr std::array<std::string_view, 3> TestStateCaptions{"W", "N", "R"};
    bool TestBoxChecked() const { return TestBox; }
    // Clearing the box hides the choices and drops the one made.
    void SetTestBoxChecked(bool checked);
    std::int32_t TestState() const { return ForcedState; }
    bool SetTestState(std::int32_t state);  // 0 none, 1 wake, 2 NREM, 3 REM; only while the box is checked

    // ---- captions and grids
    std::string SubjectBoxCaption() const;   // n + " Subjects"
    std::string ChannelListCaption() const;  // "AD Channel List: u Used; f Not Used."
    std::vector<TChannelGridRow> ChannelRows() const;
    TChannelGridRow ChannelRow(std::int32_t subject, std::int32_t channel) const;

    // ---- configuration files (File Open, Save, Save As)
    // Loads a configuration; refused while `busy` (recording or calibrating).
    // Failures are shown titled "Error Message" and change nothing. An edited
    // set-up is replaced only when the user agrees (declined: an empty message).
    TResult LoadConfig(const std::string& path, bool busy);
    // Saves the set-up; a failure is shown titled "Error Message".
    TResult SaveConfig(const std::string& path);
    // Saves the set-up through a writer that writes more beside it (the
    // protocol file: both or neither); a failure is shown titled "Error Message".
    using TConfigWriter = std::function<TResult(const std::string& path, const TRecordingConfig& config,
                                                const std::vector<TFileConfig>& subjects)>;
    TResult SaveConfig(const std::string& path, const TConfigWriter& writer);

private:
    TResult CheckLoaded(const TRecordingConfig& config, const std::vector<TFileConfig>& subjects) const;
    void FitChannelToBase(TADChannelConfig& channel) const;
    void ApplyValues(TADChannelConfig& channel, const TChannelEditorValues& values);
    void ClampSelection();
    void Refresh();
    TResult Report(TResult result);
    bool AgreeToReplace(const std::string& question);

    IPrompt& Prompt;
    IClock& Clock;
    TRecordingConfig Cfg;
    std::vector<TFileConfig> SubjectFiles;
    std::array<TADChannelConfig, kTypeDefaultCount> Defaults{};
    std::array<TChType, kChannelTypeCount> Types{};
    std::int32_t ToBuild = kInitialSubjects;
    std::int32_t AddType = -1;
    bool Loaded = false;
    bool TestBox = true;
    std::int32_t ForcedState = 0;
    bool EditedFlag = false;
};

}  // namespace korvalin
