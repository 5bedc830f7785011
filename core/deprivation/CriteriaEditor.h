// The criteria editor's contents without its window: six columns (channel,
// parameter, Low and High per editor row, weight) for one shown subject,
// the built-in defaults per channel kind, and the moves between the editor
// and the subjects' criteria (Store, Show, Load/Open display).
//
// Editor rows 0..3 are states 1..4 (Wake, NREMS, REMS, Artifact); row 4 is
// state 0 (No signal). The Use boxes and parameter choices are shared by
// every subject and live in the protocol settings.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/Result.h"
#include "deprivation/OnlineStates.h"
#include "deprivation/ProtocolSettings.h"
#include "recording/FileConfig.h"

namespace korvalin {

inline constexpr int kEditorRows = 5;
// State of editor row k.
constexpr int EditorRowState(int row) { return row == 4 ? 0 : row + 1; }

struct TCriteriaColumn {
    std::int32_t Channel = 0;    // item index of the channel choice
    // No channel chosen (the shown subject has none for the column): storing
    // keeps each subject's own channel of the column.
    bool KeepChannel = false;
    std::array<std::string, kEditorRows> Low, High;
    std::int32_t Weight = 100;
};

class TCriteriaEditor {
public:
    std::array<TCriteriaColumn, kParameterCount> Columns;
    bool All = true;          // "All"
    std::int32_t Subject = 1; // the subject selector, 1 to the subject count
    // The criteria file the criteria in force were last read from or saved
    // to; empty: the built-in criteria. A configuration saved now names it.
    std::string FileInForce;

    // The built-in defaults into the editor and into every subject ("All")
    // or the selected one, with the default monitor axes; Store follows.
    // With "All" the built-in criteria are in force (no file).
    // A default column on a channel a subject lacks is kept (the scorer
    // skips it), so subjects of one channel take the defaults too.
    TResult SetDefaultCriteria(std::vector<TFileConfig>& subjects, TProtocolSettings& protocol, TRecordingConfig& config);
    // Copies the editor into the selected subject or, with "All", every
    // subject. Every cell is checked first (numbers; a chosen channel the
    // subject has; weight 0 to 100); nothing is stored on a fault.
    TResult StoreCriteria(std::vector<TFileConfig>& subjects, const TProtocolSettings& protocol, TRecordingConfig& config) const;
    // Shows subject `Subject` in the editor (plain float texts); false when it does not exist.
    bool ShowSubjectCriteria(const std::vector<TFileConfig>& subjects);
    // The editor after Load ("%6.1f" for columns 0 to 3, "%7.2f" for 4 and
    // 5) or Open ("%6.2f" for 4 and 5); Use boxes from the subject.
    bool ShowLoadedCriteria(const std::vector<TFileConfig>& subjects, TProtocolSettings& protocol, bool open);
    // Selecting a subject: 1 to the subject count.
    bool SelectSubject(std::int32_t subject, std::int32_t subjectCount);

    // Whether the editor shows other criteria than those stored in the
    // subject it shows (a cell, channel, weight or parameter choice changed
    // without "OK", or a cell that is no number).
    bool ShowsUnapplied(const std::vector<TFileConfig>& subjects, const TProtocolSettings& protocol) const;
    // "Save" and "Save As": the file holds what the editor shows. Edits not
    // applied are applied first as "OK" applies them (nothing is written
    // when they cannot be); every subject's Use is the shared Use box's.
    // The file is then the file in force.
    TResult SaveFile(const std::string& path, std::vector<TFileConfig>& subjects, TProtocolSettings& protocol,
                     TRecordingConfig& config);
    // "Load" and "Open": the file read into the subjects, and then the file
    // in force; whether or not it was read, the editor shows the subject.
    TResult ReadFile(const std::string& path, std::vector<TFileConfig>& subjects, TProtocolSettings& protocol, bool open);
    // Subjects that joined the set without criteria take the built-in
    // criteria, then what the file in force holds for them; when that file
    // cannot be read they keep the built-in ones and the reason is returned.
    TResult GiveJoiningSubjects(std::vector<TFileConfig>& subjects) const;
    // Where the criteria in force differ from those a configuration naming
    // the file in force comes back with (the built-in criteria, then the
    // file's); empty when they are the same.
    std::string NotKeptBy(const std::vector<TFileConfig>& subjects, const TProtocolSettings& protocol) const;

    // The defaults of one subject's records (columns, ranges, weights, axes).
    static void ApplyDefaults(TFileConfig& subject);
    // Whether the subject's criteria were ever set: a new subject's columns
    // hold only empty ranges, in which no state can ever be scored.
    static bool HasCriteria(const TFileConfig& subject);
    // Every subject whose criteria were never set takes the defaults; the
    // others keep theirs (a subject without criteria reads "No Signal").
    static void ApplyDefaultsWhereMissing(std::vector<TFileConfig>& subjects);
    // The monitor's seconds-per-point choice (1, 2, 3, 4, 5 or 10): every
    // subject's parameter histories restart empty at that step.
    static void UpdateParameterHistory(std::vector<TFileConfig>& subjects, std::int32_t secondsPerPoint);

private:
    TResult Store(std::vector<TFileConfig>& subjects, const TProtocolSettings& protocol, TRecordingConfig& config,
                  bool checkChannels) const;
};

}  // namespace korvalin
