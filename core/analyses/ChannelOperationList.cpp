/*
 * Edits the operation list of each analog channel of File and manages derived channels. Operator
 * labels map to codes through a fixed table. Add checks its input, shows a refusal through Prompt
 * when needed and appends an operation. OperationCount is how many of the leading Operations
 * entries apply, and it can be less than the number of entries stored. Duplicate appends a derived
 * channel. DeleteChannel removes one and shifts the channel indices stored in other channels.
 */
#include "analyses/ChannelOperationList.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>

#include "recording/TypeNameTable.h"
#include "signal/ChannelOperations.h"
#include "signal/OnlineSpectrum.h"

namespace korvalin {

namespace {

// The operator labels as the buttons and the operator box spell them.
const std::map<std::string, std::int32_t>& Codes() {
    // Built once, on first use. Lookup is exact, so a label must match a key character for
    // character, including case and spacing.
    static const std::map<std::string, std::int32_t> codes = {
        {"+", coAdd}, {"-", coSubtract}, {"*", coMultiply}, {"/", coDivide}, {"abs", coAbs}, {"flip", coFlip},
        {"clip above", coClipAbove}, {"clip below", coClipBelow}, {"log", coLog}, {"ln", coLn},
        {"square", coSquare}, {"square root", coSquareRoot}, {"peaks", coPeaks}, {"troughs", coTroughs},
        {"low pass", coLowPass}, {"high pass", coHighPass}, {"band pass", coBandPass},
        {"notch filter", coNotch}, {"delay shift", coDelayShift}, {"advance shift", coAdvanceShift},
        {"dX/dt", coDerivative}, {"integral", coIntegral}, {"moving everage", coMovingAverage},
        {"sum", coSum}, {"mean", coMean}, {"median", coMedian}, {"mode", coMode}, {"variance", coVariance},
        {"covariance", coCovariance}, {"SD", coSD}, {"SE", coSE}, {"maximum", coMaximum},
        {"minimum", coMinimum}, {"down sampling", coDownSampling}, {"cubic spline", coCubicSpline},
        {"interpolate", coInterpolate}, {"Ch Addition", coChAddition}, {"Ch Subtract", coChSubtract}};
    return codes;
}

std::int32_t Whole(double v) {
    // Saturates instead of overflowing. NaN fails the comparison and, not being below 0, becomes
    // INT32_MAX. Otherwise values truncate toward zero: 3.9 gives 3, -2.7 gives -2 and 1e12 gives
    // INT32_MAX.
    if (!(std::fabs(v) < 2147483647.0)) return v < 0 ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::trunc(v));
}

}  // namespace

// An unknown label gives no code, and Add then returns false without a prompt.
std::optional<std::int32_t> TChannelOperationList::CodeOf(const std::string& label) {
    const auto it = Codes().find(label);
    if (it == Codes().end()) return std::nullopt;
    return it->second;
}

// The text stored with an operation. For example, "low pass" with "30" gives "low pass below 30".
// Labels not listed here get the label alone.
std::string TChannelOperationList::DescriptionOf(const std::string& label, const std::string& p1) {
    if (label == "+" || label == "-" || label == "*" || label == "/" || label == "clip above" ||
        label == "clip below" || label == "down sampling" || label == "interpolate")
        return label + " " + p1;
    if (label == "low pass") return label + " below " + p1;
    if (label == "high pass") return label + " above " + p1;
    if (label == "band pass" || label == "notch filter") return label + " between " + p1 + "--" + p1 + "Hz";
    if (label == "delay shift" || label == "advance shift" || label == "integral") return label + " by " + p1 + " samples";
    if (label == "dX/dt") return label + ": dt = " + p1 + " samples";
    if (label == "moving everage")
        return label + ": X[i] = sum(X[i-" + p1 + "]--X[i+" + p1 + "])/(2*" + p1 + "+1)";
    return label;
}

std::string TChannelOperationList::ListTitle(std::int32_t channel, const std::string& typeName) {
    return "Ch " + std::to_string(channel + 1) + " " + typeName + ": Operation List";
}

std::string TChannelOperationList::SelectedLabel(std::int32_t channel, const std::string& typeName,
                                                 std::int32_t count) {
    return ListTitle(channel, typeName) + " - " + std::to_string(count) + " operation(s)";
}

std::string TChannelOperationList::AddedLabel(std::int32_t count) {
    return "Channel Operation List - " + std::to_string(count) + " operation(s)";
}

std::string TChannelOperationList::ChangedLabel(std::int32_t count) {
    return "Channel Operation List: " + std::to_string(count) + " Operation(s)";
}

std::int32_t TChannelOperationList::AppliedCount(std::int32_t channel) const {
    if (!Valid(channel)) return 0;
    const TADChannelConfig& c = File->ADChannels[static_cast<std::size_t>(channel)];
    // Clamps the stored count to the range from 0 to the number of entries held.
    return std::clamp<std::int32_t>(c.OperationCount, 0, static_cast<std::int32_t>(c.Operations.size()));
}

std::optional<double> TChannelOperationList::ParseNumber(const std::string& text) {
    std::size_t a = text.find_first_not_of(" \t");
    std::size_t b = text.find_last_not_of(" \t");
    if (a == std::string::npos) return std::nullopt;
    // from_chars rejects a leading '+', so one '+' is skipped here.
    if (text[a] == '+') ++a;
    double v = 0;
    const auto r = std::from_chars(text.data() + a, text.data() + b + 1, v);
    // The whole trimmed text must be consumed, and the value must be finite. " +2.5 " gives 2.5,
    // while "2x", "" and "inf" give nothing.
    if (r.ec != std::errc() || r.ptr != text.data() + b + 1 || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::int32_t TChannelOperationList::RecordedCount() const {
    // The recorded channels are the first ADCount ones, clamped to the channels present.
    return std::clamp(File->Info.ADCount, 0, ChannelCount());
}

bool TChannelOperationList::IsDerived(std::int32_t channel) const {
    // A channel is derived only if it lies past the recorded channels and is flagged deletable.
    return Valid(channel) && channel >= RecordedCount() && File->ADChannels[static_cast<std::size_t>(channel)].DerivedDeletable == 1;
}

bool TChannelOperationList::IsFloat(std::int32_t channel) const {
    // Only recorded channels can count as float.
    return Valid(channel) && channel < RecordedCount() &&
           File->ADChannels[static_cast<std::size_t>(channel)].DataType == kDataFloat32;
}

std::vector<std::string> TChannelOperationList::ChannelLines() const {
    std::vector<std::string> lines;
    for (std::int32_t i = 0; i < ChannelCount(); ++i)
        lines.push_back("Ch " + std::to_string(i + 1) + " " + File->ADChannels[static_cast<std::size_t>(i)].TypeName.Str());
    return lines;
}

std::vector<std::string> TChannelOperationList::OperationLines(std::int32_t channel) const {
    std::vector<std::string> lines;
    if (!Valid(channel)) return lines;
    const TADChannelConfig& c = File->ADChannels[static_cast<std::size_t>(channel)];
    // Only the applied entries are listed.
    const auto count = std::min<std::size_t>(static_cast<std::size_t>(std::max(c.OperationCount, 0)), c.Operations.size());
    for (std::size_t e = 0; e < count; ++e) {
        const TChOperation& op = c.Operations[e];
        // A two-channel entry is shown by its 1-based operands rather than its description.
        // Operands 0 and 2 of a subtraction give "Ch[1]-Ch[3]".
        if (op.Dual)
            lines.push_back("Ch[" + std::to_string(op.Operand1 + 1) + "]" + (op.Type == coChSubtract ? "-" : "+") + "Ch[" +
                            std::to_string(op.Operand2 + 1) + "]");
        else
            lines.push_back(op.Description.Str());
    }
    return lines;
}

bool TChannelOperationList::Refuse(const std::string& text) {
    // Returns false whatever button is pressed, so callers can write `return Refuse(...)`.
    Prompt->Ask(kErrorTitle, text, TPromptButtons::OkCancel);
    return false;
}

bool TChannelOperationList::CheckDualSources(bool subtract, std::int32_t first, std::int32_t second) {
    if (!Valid(first) || !Valid(second)) return Refuse("Select two channels");
    if (File->ADChannels[static_cast<std::size_t>(first)].ChannelType !=
        File->ADChannels[static_cast<std::size_t>(second)].ChannelType)
        return Refuse(subtract ? "Cannot subtract different types of channels" : "Cannot add different types of channels");
    return true;
}

bool TChannelOperationList::Add(std::int32_t channel, const std::string& label, const std::string& p1,
                                const std::string& p2, bool dual) {
    const auto code = CodeOf(label);
    if (!code || !Valid(channel)) return false;
    // The two-channel kind comes from the code, and the caller's dual flag must agree with it.
    const bool twoChannel = *code == coChAddition || *code == coChSubtract;
    if (IsFloat(channel)) return Refuse("Channel operations apply to 16-bit channels only");
    const std::optional<double> value = ParseNumber(p1);
    const std::optional<double> value2 = ParseNumber(p2);
    if (!value) return Refuse("OP1/P1 is not a number: " + p1);
    if (twoChannel || dual) {
        if (!twoChannel || !dual) return Refuse("Use C+C or C-C for an operation of two channels");
        if (!value2) return Refuse("OP2/P2 is not a number: " + p2);
        // The operand fields hold 1-based channel numbers, which are turned into indices here.
        const std::int32_t a = Whole(*value) - 1, b = Whole(*value2) - 1;
        for (std::int32_t k : {a, b})
            if (!Valid(k)) return Refuse("Channel " + std::to_string(static_cast<long long>(k) + 1) + " does not exist");
        const TADChannelConfig& ca = File->ADChannels[static_cast<std::size_t>(a)];
        const TADChannelConfig& cb = File->ADChannels[static_cast<std::size_t>(b)];
        const TADChannelConfig& target = File->ADChannels[static_cast<std::size_t>(channel)];
        if (ca.ChannelType != cb.ChannelType)
            return Refuse(*code == coChSubtract ? "Cannot subtract different types of channels"
                                                : "Cannot add different types of channels");
        if (IsFloat(a) || IsFloat(b)) return Refuse("Channel operations apply to 16-bit channels only");
        // Both sources must have the target channel's rate.
        if (ca.Rate != cb.Rate || ca.Rate != target.Rate)
            return Refuse("Cannot combine channels of different rates");
    }
    // The check uses the truncated value, so "0.5" truncates to 0 and is refused.
    if (*code == coDivide && Whole(*value) == 0) return Refuse("Cannot divide by 0");

    TADChannelConfig& c = File->ADChannels[static_cast<std::size_t>(channel)];
    TChOperation op;
    op.Type = *code;
    // Operand1 and Operand2 are filled even for one-channel operations, and Operand2 is -1 when p2
    // does not parse. Value keeps the untruncated number.
    op.Operand1 = Whole(*value) - 1;
    op.Operand2 = value2 ? Whole(*value2) - 1 : -1;
    op.Value = *value;
    op.Dual = twoChannel ? 1 : 0;
    op.Description = DescriptionOf(label, p1);
    // A negative count counts as 0. Resizing to the new count drops any unapplied entries past the
    // old count before the new one is placed last. With count 2 and 5 entries, the result is count
    // 3, 3 entries and the new operation at index 2.
    c.OperationCount = std::max(c.OperationCount, 0) + 1;
    c.Operations.resize(static_cast<std::size_t>(c.OperationCount));
    c.Operations.back() = op;
    return true;
}

bool TChannelOperationList::Delete(std::int32_t channel, std::int32_t entry) {
    if (!Valid(channel)) return false;
    TADChannelConfig& c = File->ADChannels[static_cast<std::size_t>(channel)];
    // Only an applied entry can be deleted. Erasing it shifts the later entries down, and the
    // count becomes one less than the applied count.
    const std::int32_t applied = std::min<std::int32_t>(c.OperationCount, static_cast<std::int32_t>(c.Operations.size()));
    if (entry < 0 || entry >= applied) return false;
    c.Operations.erase(c.Operations.begin() + entry);
    c.OperationCount = applied - 1;
    return true;
}

void TChannelOperationList::Clear(std::int32_t channel) {
    if (!Valid(channel)) return;
    TADChannelConfig& c = File->ADChannels[static_cast<std::size_t>(channel)];
    // Clear removes the entries themselves, unlike Insert below.
    c.Operations.clear();
    c.OperationCount = 0;
}

void TChannelOperationList::Insert(std::int32_t channel) {
    // Keeps every entry but applies none of them.
    if (Valid(channel)) File->ADChannels[static_cast<std::size_t>(channel)].OperationCount = 0;
}

std::optional<std::int32_t> TChannelOperationList::Duplicate(std::int32_t channel) {
    if (!Valid(channel)) return std::nullopt;
    if (IsFloat(channel)) {
        Refuse("Cannot duplicate a channel stored as floats");
        return std::nullopt;
    }
    // Copied by value, because the push_back below can reallocate ADChannels and would leave a
    // reference dangling.
    const TADChannelConfig source = File->ADChannels[static_cast<std::size_t>(channel)];
    TADChannelConfig copy;
    // The new channel takes the source's type, rate and names (the type name gets "-D"). It is
    // stored as 16-bit, can be deleted, is shown and records its source. The operations are not
    // copied.
    SetChannelType(copy, source.ChannelType);
    copy.Rate = source.Rate;
    copy.TypeName = source.TypeName.Str() + "-D";
    copy.Name = source.Name.Str();
    copy.DataType = kDataInt16;
    copy.DerivedDeletable = 1;
    copy.ShowChannel = 1;
    copy.SourceChannel = channel;
    File->ADChannels.push_back(std::move(copy));
    // Counts are refreshed after the size change, and the new channel is always last.
    File->Info.ADCount2 = ChannelCount();
    File->CountChannels();
    return ChannelCount() - 1;
}

bool TChannelOperationList::DeleteChannel(std::int32_t channel) {
    if (!Valid(channel)) return Refuse("Cannot Deltete Original Channel");
    // A recorded channel is kept silently, with no prompt.
    if (!IsDerived(channel)) return false;  // a recorded channel is kept
    for (std::int32_t i = 0; i < ChannelCount(); ++i) {
        if (i == channel) continue;
        const TADChannelConfig& c = File->ADChannels[static_cast<std::size_t>(i)];
        // A channel uses the target if it was derived from it or holds an applied two-channel
        // entry that names it. Unapplied entries do not block the deletion.
        bool uses = IsDerived(i) && c.SourceChannel == channel;
        const auto applied = std::min<std::size_t>(static_cast<std::size_t>(std::max(c.OperationCount, 0)), c.Operations.size());
        for (std::size_t e = 0; e < c.Operations.size(); ++e) {
            const TChOperation& op = c.Operations[e];
            if (op.Dual && (op.Operand1 == channel || op.Operand2 == channel) && e < applied) uses = true;
        }
        if (uses)
            return Refuse("Cannot delete channel " + std::to_string(channel + 1) + ": channel " + std::to_string(i + 1) +
                          " uses it");
    }
    // Indices above the deleted channel move down by one in SourceChannel and in two-channel
    // operands. An operand that named the deleted channel can only be in an unapplied entry, and
    // it becomes -1.
    File->ADChannels.erase(File->ADChannels.begin() + channel);
    for (TADChannelConfig& c : File->ADChannels) {
        if (c.DerivedDeletable == 1 && c.SourceChannel > channel) --c.SourceChannel;
        for (TChOperation& op : c.Operations)
            if (op.Dual) {
                if (op.Operand1 > channel) --op.Operand1;
                else if (op.Operand1 == channel) op.Operand1 = -1;  // a kept-but-unapplied entry points nowhere
                if (op.Operand2 > channel) --op.Operand2;
                else if (op.Operand2 == channel) op.Operand2 = -1;
            }
    }
    // The channel counts are refreshed after removal, as Duplicate does after adding.
    File->Info.ADCount2 = ChannelCount();
    File->CountChannels();
    return true;
}

}  // namespace korvalin
