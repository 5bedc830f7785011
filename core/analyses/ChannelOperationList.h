// The channel operation editor without its window: the operation lists of
// the analog channels of a recording's TFileConfig (the Score window's),
// and derived channels made by duplicating a channel.
//
// Every change is validated before anything is stored:
//   - an operator label not in the table adds nothing;
//   - "/" whose divisor truncates to 0 is refused;
//   - operations act on 16-bit samples: a channel stored as floats takes
//     none, and cannot be duplicated;
//   - a two-channel operation needs two existing 16-bit channels of one
//     type and one rate, the rate of the channel it fills;
//   - a channel is deleted only when it is derived and no other channel
//     takes its samples (as source or two-channel operand); the source
//     channels and operands above it are renumbered.
// Refusals are told through the prompt ("Error Message", OK and Cancel).
// Whole-number parameters are read as numbers first ("5.00" is 5), then
// truncated.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/Prompt.h"
#include "recording/FileConfig.h"

namespace korvalin {

class TChannelOperationList {
public:
    TChannelOperationList(TFileConfig& file, IPrompt& prompt) : File(&file), Prompt(&prompt) {}

    // The operation code of an operator label; none for labels without one.
    static std::optional<std::int32_t> CodeOf(const std::string& label);
    // The description an entry gets (label with its parameter).
    static std::string DescriptionOf(const std::string& label, const std::string& p1);
    // A parameter text read as a real number ("5", "5.00", "-2.5"); none
    // when it is not one.
    static std::optional<double> ParseNumber(const std::string& text);

    // The list label: on selecting channel `channel` (0-based; numbered
    // from 1 as in the channel list) "Ch 1 EEG: Operation List - 2
    // operation(s)"; after "Add" "Channel Operation List - 2 operation(s)";
    // after "Del", "Clear" and "Insert" "Channel Operation List: 2
    // Operation(s)". Before any channel: "Channel Operation List".
    static std::string ListTitle(std::int32_t channel, const std::string& typeName);
    static std::string SelectedLabel(std::int32_t channel, const std::string& typeName, std::int32_t count);
    static std::string AddedLabel(std::int32_t count);
    static std::string ChangedLabel(std::int32_t count);
    static const char* EmptyLabel() { return "Channel Operation List"; }
    // The number of applied entries of a channel.
    std::int32_t AppliedCount(std::int32_t channel) const;

    std::int32_t ChannelCount() const { return static_cast<std::int32_t>(File->ADChannels.size()); }
    std::int32_t RecordedCount() const;
    bool IsDerived(std::int32_t channel) const;
    // "Ch " + (i + 1) + " " + type text of every analog channel.
    std::vector<std::string> ChannelLines() const;
    // The lines of a channel's applied entries, rebuilt from its list.
    std::vector<std::string> OperationLines(std::int32_t channel) const;

    // The operator buttons' "C+C" and "C-C" check: the two source channels
    // (0-based) have the same type. False, after the message, otherwise.
    bool CheckDualSources(bool subtract, std::int32_t first, std::int32_t second);
    // "Add": appends the operator with its parameter texts to the channel's
    // list. False (nothing changed) when the label is unknown or the entry
    // was refused (after a message).
    bool Add(std::int32_t channel, const std::string& label, const std::string& p1, const std::string& p2,
             bool dual);
    // "Del": removes applied entry `entry` of the channel.
    bool Delete(std::int32_t channel, std::int32_t entry);
    // "Clear": the list is emptied.
    void Clear(std::int32_t channel);
    // "Insert": no entry is applied, the entries stay.
    void Insert(std::int32_t channel);
    // "Duplicate": a derived copy of the channel at the end; its index, or
    // none when refused.
    std::optional<std::int32_t> Duplicate(std::int32_t channel);
    // "Delete": removes a derived channel (channel -1: none selected).
    bool DeleteChannel(std::int32_t channel);

private:
    bool Refuse(const std::string& text);
    bool Valid(std::int32_t channel) const { return channel >= 0 && channel < ChannelCount(); }
    bool IsFloat(std::int32_t channel) const;

    TFileConfig* File;
    IPrompt* Prompt;
};

}  // namespace korvalin
