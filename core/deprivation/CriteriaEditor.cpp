/*
 * Keeps the criteria editor's text cells and moves criteria between them, the subjects' AutoScores
 * records and criteria files. Edits reach the subjects through Store, which parses and checks
 * every cell before it writes anything. They come back as text through ShowSubjectCriteria or
 * ShowLoadedCriteria. FileInForce is the state shared by SetDefaultCriteria, SaveFile, ReadFile,
 * GiveJoiningSubjects and NotKeptBy: a successful save or load sets it, and "All" defaults clear
 * it. All and Subject choose which subjects Store and SetDefaultCriteria write, and the Show and
 * compare methods act only when Subject lies in 1 to the subject count.
 */
#include "deprivation/CriteriaEditor.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/CNumberFormat.h"
#include "deprivation/CriteriaFile.h"
#include "signal/FloatText.h"

namespace korvalin {

namespace {

// One default per criteria column: the channel index and parameter kind it scores, and the monitor
// axis range and step.
struct TDefaultColumn {
    std::int32_t Channel;
    std::int32_t Kind;
    float AxisMin, AxisMax, AxisStep;
};
// Indexed by column; ApplyDefaults and SetDefaultCriteria both read this table, so the editor and
// the subjects get the same defaults.
constexpr TDefaultColumn kDefaultColumns[kParameterCount] = {
    {0, 0, 0, 160, 10}, {1, 0, 0, 100, 10}, {0, 2, 0, 100, 10}, {0, 3, 0, 100, 10}, {0, 8, 0, 6, 1}, {1, 1, 0, 5, 0.1f}};

// Low / High per editor row (Wake, NREMS, REMS, Artifact, No signal) and column.
constexpr float kDefaultRanges[kEditorRows][kParameterCount][2] = {
    {{18, 45}, {15, 200}, {0, 90}, {10, 90}, {1, 6}, {1, 5}},
    {{45, 150}, {8, 15}, {35, 95}, {10, 40}, {0.05f, 1}, {0.2f, 1}},
    {{35, 48}, {0.5f, 8}, {2, 30}, {40, 99}, {1, 5}, {0.2f, 2}},
    {{150, 1000}, {200, 1000}, {50, 90}, {0, 20}, {0, 0.3f}, {1, 5}},
    {{0, 15}, {0, 0.5f}, {0, 2}, {0, 0.5f}, {0, 0.05f}, {0, 0.05f}},
};

// Text of a stored float without a fixed width, used where the editor shows values copied straight
// from a subject or the defaults.
std::string Plain(float v) { return PlainFloatText(v); }

// The TCNumberFormat object lives for the whole call, so snprintf writes "." as the decimal point;
// the float is widened to double because printf conversions expect one.
std::string Format(const char* format, float v) {
    const TCNumberFormat cNumbers;  // "." whatever the locale
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<double>(v));
    return text;
}

// Trims spaces (only ' ') at both ends, then needs strtod to consume every remaining character: "
// 12.5 " gives 12.5, "12,5" stops at ',' and fails, and "" or "   " fails. Range errors and
// infinities or NaN fail too. On failure v is left as it was.
bool ParseFloat(const std::string& text, float& v) {
    std::size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    if (b == e) return false;
    const std::string t = text.substr(b, e - b);
    const TCNumberFormat cNumbers;  // reads "." whatever the locale, as the fields show
    // errno is cleared first so a value left over from an earlier call cannot make a good number
    // fail.
    errno = 0;
    char* end = nullptr;
    const double d = std::strtod(t.c_str(), &end);
    if (errno != 0 || end != t.c_str() + t.size() || !std::isfinite(d)) return false;
    v = static_cast<float>(d);
    return true;
}

}  // namespace

// Writes every column of one subject: Use on, channel and kind from the table, weight 100, the
// default axes, and the Low/High of the five editor rows. No other field of the column is touched.
void TCriteriaEditor::ApplyDefaults(TFileConfig& s) {
    for (int i = 0; i < kParameterCount; ++i) {
        TAutoScore& c = s.AutoScores[static_cast<std::size_t>(i)];
        const TDefaultColumn& d = kDefaultColumns[i];
        c.Use = 1;
        c.ChannelIndex = d.Channel;
        c.ParameterIndex = d.Kind;
        // A subject with fewer channels keeps the column's channel index but gets ChannelType 0.
        // For example, a one-channel subject keeps index 1 for column 1, with type 0.
        c.ChannelType = d.Channel < static_cast<std::int32_t>(s.ADChannels.size())
                            ? s.ADChannels[static_cast<std::size_t>(d.Channel)].ChannelType
                            : 0;
        c.Weight = 100.0f;
        c.AxisMin = d.AxisMin;
        c.AxisMax = d.AxisMax;
        c.AxisStep = d.AxisStep;
        // Editor row k maps to its state through EditorRowState: rows 0 to 3 become states 1 to 4,
        // and row 4 becomes state 0.
        for (int k = 0; k < kEditorRows; ++k) {
            auto& st = c.States[static_cast<std::size_t>(EditorRowState(k))];
            st.Low = kDefaultRanges[k][i][0];
            st.High = kDefaultRanges[k][i][1];
        }
    }
}

void TCriteriaEditor::ApplyDefaultsWhereMissing(std::vector<TFileConfig>& subjects) {
    for (auto& s : subjects)
        if (!HasCriteria(s)) ApplyDefaults(s);
}

// True as soon as any state of any column has Low < High. A subject whose ranges are all equal,
// for example all zero, counts as having no criteria.
bool TCriteriaEditor::HasCriteria(const TFileConfig& s) {
    for (int i = 0; i < kParameterCount; ++i)
        for (int state = 0; state < kOnlineStateCount; ++state) {
            const auto& st = s.AutoScores[static_cast<std::size_t>(i)].States[static_cast<std::size_t>(state)];
            if (st.Low < st.High) return true;
        }
    return false;
}

// Each column's step is set before Reset, so the history restarts empty at the new step. The value
// is narrowed to int16 for SetSecPerPoint.
void TCriteriaEditor::UpdateParameterHistory(std::vector<TFileConfig>& subjects, std::int32_t secondsPerPoint) {
    for (auto& s : subjects)
        for (auto& column : s.AutoScores) {
            column.SetSecPerPoint(static_cast<std::int16_t>(secondsPerPoint));
            column.Reset();
        }
}

// An out-of-range choice returns false and leaves Subject unchanged.
bool TCriteriaEditor::SelectSubject(std::int32_t subject, std::int32_t count) {
    if (subject < 1 || subject > count) return false;
    Subject = subject;
    return true;
}

// Both checks come before any write, so a failure leaves protocol, editor and subjects untouched.
// After that the shared Use and kind choices, the editor columns and the chosen subjects all take
// the table values. Store then parses the texts just written, updates config and writes the same
// ranges again.
TResult TCriteriaEditor::SetDefaultCriteria(std::vector<TFileConfig>& subjects, TProtocolSettings& protocol,
                                            TRecordingConfig& config) {
    if (subjects.empty()) return TResult::Failure("There are no subjects.");
    if (!All && (Subject < 1 || Subject > static_cast<std::int32_t>(subjects.size())))
        return TResult::Failure("The subject must be 1 to " + std::to_string(subjects.size()) + ".");
    for (int i = 0; i < kParameterCount; ++i) {
        protocol.Use[static_cast<std::size_t>(i)] = 1;
        protocol.ParameterKind[static_cast<std::size_t>(i)] = kDefaultColumns[i].Kind;
        TCriteriaColumn& col = Columns[static_cast<std::size_t>(i)];
        col.Channel = kDefaultColumns[i].Channel;
        col.KeepChannel = false;
        col.Weight = 100;
        for (int k = 0; k < kEditorRows; ++k) {
            col.Low[static_cast<std::size_t>(k)] = Plain(kDefaultRanges[k][i][0]);
            col.High[static_cast<std::size_t>(k)] = Plain(kDefaultRanges[k][i][1]);
        }
    }
    for (std::size_t a = 0; a < subjects.size(); ++a)
        if (All || static_cast<std::int32_t>(a) == Subject - 1) ApplyDefaults(subjects[a]);
    // With "All" every subject holds the built-in criteria, so no file is in force any more.
    if (All) FileInForce.clear();
    // The editor now holds the defaults. They are stored whatever channels a
    // subject has: a column on a channel the subject lacks (the EMG of a
    // subject with one channel) stays there and the scorer skips it.
    return Store(subjects, protocol, config, false);
}

TResult TCriteriaEditor::StoreCriteria(std::vector<TFileConfig>& subjects, const TProtocolSettings& protocol,
                                       TRecordingConfig& config) const {
    return Store(subjects, protocol, config, true);
}

// Works in two passes. The first parses every cell into values and checks weights and channels,
// returning on the first fault. Only after that are config and the subjects written, so a failure
// leaves all of them as they were.
TResult TCriteriaEditor::Store(std::vector<TFileConfig>& subjects, const TProtocolSettings& protocol,
                               TRecordingConfig& config, bool checkChannels) const {
    const auto n = static_cast<std::int32_t>(subjects.size());
    if (!All && (Subject < 1 || Subject > n))
        return TResult::Failure("The subject must be 1 to " + std::to_string(n) + ".");
    // Check everything first.
    std::array<std::array<std::array<float, 2>, kEditorRows>, kParameterCount> values{};
    for (int i = 0; i < kParameterCount; ++i) {
        const TCriteriaColumn& col = Columns[static_cast<std::size_t>(i)];
        const std::string where = "Column " + std::to_string(i + 1);
        for (int k = 0; k < kEditorRows; ++k) {
            const char* state = kOnlineStateNames[static_cast<std::size_t>(EditorRowState(k))];
            if (!ParseFloat(col.Low[static_cast<std::size_t>(k)], values[i][k][0]) ||
                !ParseFloat(col.High[static_cast<std::size_t>(k)], values[i][k][1]))
                return TResult::Failure(where + ", " + state + ": \"" + col.Low[static_cast<std::size_t>(k)] + "\" / \"" +
                                        col.High[static_cast<std::size_t>(k)] + "\" is not a number.");
        }
        if (col.Weight < 0 || col.Weight > 100) return TResult::Failure(where + ": the weight must be 0 to 100.");
        // No channel chosen (a column the shown subject has no channel for)
        // keeps each subject's own.
        for (std::int32_t a = 0; a < n && checkChannels && !col.KeepChannel; ++a) {
            if (!All && a != Subject - 1) continue;
            const TFileConfig& s = subjects[static_cast<std::size_t>(a)];
            if (col.Channel < 0 || col.Channel >= s.Info.ADCount)
                return TResult::Failure(where + ": Subject " + std::to_string(a + 1) + " has no channel " +
                                        std::to_string(col.Channel + 1) + ".");
        }
    }
    // SDMode stays as it was for protocol types other than the three mapped here.
    config.MotorRotationLength = protocol.MotorLength;
    if (protocol.Type == TProtocolType::NoSD) config.SDMode = 0;
    else if (protocol.Type == TProtocolType::TSD) config.SDMode = 1;
    else if (protocol.Type == TProtocolType::RSD) config.SDMode = 2;
    for (std::int32_t a = 0; a < n; ++a) {
        if (!All && a != Subject - 1) continue;
        TFileConfig& s = subjects[static_cast<std::size_t>(a)];
        for (int i = 0; i < kParameterCount; ++i) {
            TAutoScore& c = s.AutoScores[static_cast<std::size_t>(i)];
            const TCriteriaColumn& col = Columns[static_cast<std::size_t>(i)];
            // KeepChannel leaves each subject's own channel index in place, and the ChannelType
            // below is derived from that index.
            if (!col.KeepChannel) c.ChannelIndex = col.Channel;
            c.ParameterIndex = protocol.ParameterKind[static_cast<std::size_t>(i)];
            // ChannelType is 0 unless the index lies inside both ADCount and the ADChannels
            // vector.
            c.ChannelType = c.ChannelIndex >= 0 && c.ChannelIndex < s.Info.ADCount &&
                                    c.ChannelIndex < static_cast<std::int32_t>(s.ADChannels.size())
                                ? s.ADChannels[static_cast<std::size_t>(c.ChannelIndex)].ChannelType
                                : 0;
            c.Weight = static_cast<float>(col.Weight);
            for (int k = 0; k < kEditorRows; ++k) {
                auto& st = c.States[static_cast<std::size_t>(EditorRowState(k))];
                st.Low = values[i][k][0];
                st.High = values[i][k][1];
            }
        }
    }
    return TResult::Success();
}

// Copies the shown subject's channels and ranges into the editor as plain texts. Each column's
// Weight and the protocol's Use and kind choices stay as they are.
bool TCriteriaEditor::ShowSubjectCriteria(const std::vector<TFileConfig>& subjects) {
    if (Subject < 1 || Subject > static_cast<std::int32_t>(subjects.size())) return false;
    const TFileConfig& s = subjects[static_cast<std::size_t>(Subject - 1)];
    for (int i = 0; i < kParameterCount; ++i) {
        const TAutoScore& c = s.AutoScores[static_cast<std::size_t>(i)];
        TCriteriaColumn& col = Columns[static_cast<std::size_t>(i)];
        col.Channel = c.ChannelIndex;
        col.KeepChannel = false;
        for (int k = 0; k < kEditorRows; ++k) {
            col.Low[static_cast<std::size_t>(k)] = Plain(c.States[static_cast<std::size_t>(EditorRowState(k))].Low);
            col.High[static_cast<std::size_t>(k)] = Plain(c.States[static_cast<std::size_t>(EditorRowState(k))].High);
        }
    }
    return true;
}

bool TCriteriaEditor::ShowLoadedCriteria(const std::vector<TFileConfig>& subjects, TProtocolSettings& protocol, bool open) {
    if (Subject < 1 || Subject > static_cast<std::int32_t>(subjects.size())) return false;
    const TFileConfig& s = subjects[static_cast<std::size_t>(Subject - 1)];
    for (int i = 0; i < kParameterCount; ++i) {
        const TAutoScore& c = s.AutoScores[static_cast<std::size_t>(i)];
        TCriteriaColumn& col = Columns[static_cast<std::size_t>(i)];
        col.Channel = c.ChannelIndex;
        col.KeepChannel = false;
        // The weight is clamped to ±1e9 before truncation so the int32 conversion cannot overflow;
        // fmax turns NaN into -1e9. Truncation gives 99.7 → 99.
        col.Weight = static_cast<std::int32_t>(std::trunc(std::fmin(std::fmax(c.Weight, -1e9f), 1e9f)));
        protocol.Use[static_cast<std::size_t>(i)] = c.Use ? 1 : 0;
        protocol.ParameterKind[static_cast<std::size_t>(i)] = c.ParameterIndex;
        // Columns 0 to 3 use one decimal; columns 4 and 5 use two decimals, six wide for Open and
        // seven for Load. For example, 0.05 becomes "  0.05" or "   0.05". ParseFloat trims the
        // padding.
        const char* format = i < 4 ? "%6.1f" : (open ? "%6.2f" : "%7.2f");
        for (int k = 0; k < kEditorRows; ++k) {
            col.Low[static_cast<std::size_t>(k)] = Format(format, c.States[static_cast<std::size_t>(EditorRowState(k))].Low);
            col.High[static_cast<std::size_t>(k)] = Format(format, c.States[static_cast<std::size_t>(EditorRowState(k))].High);
        }
    }
    return true;
}

// Compares the editor with the shown subject and returns true at the first difference. Channel is
// compared only when KeepChannel is off, and an unparsable cell counts as a difference. Because
// rounded texts are parsed back and compared exactly, a stored value with more decimals than its
// format shows also reads as unapplied.
bool TCriteriaEditor::ShowsUnapplied(const std::vector<TFileConfig>& subjects, const TProtocolSettings& protocol) const {
    if (Subject < 1 || Subject > static_cast<std::int32_t>(subjects.size())) return false;
    const TFileConfig& s = subjects[static_cast<std::size_t>(Subject - 1)];
    for (int i = 0; i < kParameterCount; ++i) {
        const TAutoScore& c = s.AutoScores[static_cast<std::size_t>(i)];
        const TCriteriaColumn& col = Columns[static_cast<std::size_t>(i)];
        if ((!col.KeepChannel && col.Channel != c.ChannelIndex) || static_cast<float>(col.Weight) != c.Weight ||
            protocol.ParameterKind[static_cast<std::size_t>(i)] != c.ParameterIndex)
            return true;
        for (int k = 0; k < kEditorRows; ++k) {
            const auto& st = c.States[static_cast<std::size_t>(EditorRowState(k))];
            float low = 0, high = 0;
            if (!ParseFloat(col.Low[static_cast<std::size_t>(k)], low) || !ParseFloat(col.High[static_cast<std::size_t>(k)], high) ||
                low != st.Low || high != st.High)
                return true;
        }
    }
    return false;
}

TResult TCriteriaEditor::SaveFile(const std::string& path, std::vector<TFileConfig>& subjects, TProtocolSettings& protocol,
                                  TRecordingConfig& config) {
    // Storing happens only when the editor differs. Its failure returns before anything is written
    // to disk.
    if (ShowsUnapplied(subjects, protocol))
        if (TResult r = StoreCriteria(subjects, protocol, config); !r)
            return TResult::Failure("The criteria shown cannot be saved: " + r.Message);
    // The Use boxes are shared by every subject; a file read back sets them.
    for (auto& s : subjects)
        for (int i = 0; i < kParameterCount; ++i)
            s.AutoScores[static_cast<std::size_t>(i)].Use = protocol.Use[static_cast<std::size_t>(i)] ? 1 : 0;
    if (TResult r = TCriteriaFile::Save(path, subjects); !r) return r;
    // The path is taken only after the write succeeded.
    FileInForce = path;
    return TResult::Success();
}

TResult TCriteriaEditor::ReadFile(const std::string& path, std::vector<TFileConfig>& subjects, TProtocolSettings& protocol,
                                  bool open) {
    // On failure Load leaves the subjects unchanged, so the editor below shows the criteria they
    // already had; the load result is what is returned.
    const TResult r = TCriteriaFile::Load(path, subjects);
    if (r) FileInForce = path;
    ShowLoadedCriteria(subjects, protocol, open);
    return r;
}

// Every subject without criteria takes the defaults first, so they hold criteria even if the file
// cannot be read. The file in force is then read into a scratch vector sized to the last joining
// index plus one. For example, when subjects 3 and 4 join and the file holds four subjects,
// subject 4's scratch record stays empty and it keeps the defaults.
TResult TCriteriaEditor::GiveJoiningSubjects(std::vector<TFileConfig>& subjects) const {
    std::vector<std::size_t> joining;
    for (std::size_t a = 0; a < subjects.size(); ++a)
        if (!HasCriteria(subjects[a])) {
            ApplyDefaults(subjects[a]);
            joining.push_back(a);
        }
    if (joining.empty() || FileInForce.empty()) return TResult::Success();
    std::vector<TFileConfig> read(joining.back() + 1);
    if (TResult r = TCriteriaFile::Load(FileInForce, read); !r) return r;
    for (const std::size_t a : joining)
        if (HasCriteria(read[a])) {
            for (int i = 0; i < kParameterCount; ++i) {
                TAutoScore& c = subjects[a].AutoScores[static_cast<std::size_t>(i)];
                const TAutoScore& from = read[a].AutoScores[static_cast<std::size_t>(i)];
                c.Use = from.Use;
                c.ChannelIndex = from.ChannelIndex;
                c.ParameterIndex = from.ParameterIndex;
                c.Weight = from.Weight;
                c.AxisMin = from.AxisMin;
                c.AxisMax = from.AxisMax;
                c.AxisStep = from.AxisStep;
                for (int state = 0; state < kOnlineStateCount; ++state) {
                    c.States[static_cast<std::size_t>(state)].Low = from.States[static_cast<std::size_t>(state)].Low;
                    c.States[static_cast<std::size_t>(state)].High = from.States[static_cast<std::size_t>(state)].High;
                }
                // ChannelType comes from the joining subject's own channels, not from the file; it
                // is 0 when the index lies outside that subject's channel list.
                c.ChannelType = c.ChannelIndex >= 0 && c.ChannelIndex < static_cast<std::int32_t>(subjects[a].ADChannels.size())
                                    ? subjects[a].ADChannels[static_cast<std::size_t>(c.ChannelIndex)].ChannelType
                                    : 0;
            }
        }
    return TResult::Success();
}

// Rebuilds what a reload would give, defaults and then the file in force, and returns the first
// difference as text. The shared Use and kind choices are checked against the first rebuilt
// subject, then each subject's channel, weight and state ranges, compared exactly. A file that
// cannot be read yields its error message, which is also non-empty.
std::string TCriteriaEditor::NotKeptBy(const std::vector<TFileConfig>& subjects, const TProtocolSettings& protocol) const {
    if (subjects.empty()) return {};
    // What a configuration naming the file comes back with.
    std::vector<TFileConfig> back(subjects.size());
    for (auto& s : back) ApplyDefaults(s);
    const std::string source = FileInForce.empty() ? "the built-in criteria" : FileInForce;
    if (!FileInForce.empty())
        if (TResult r = TCriteriaFile::Load(FileInForce, back); !r) return r.Message;
    const auto number = [](float v) { return PlainFloatText(v); };
    for (int i = 0; i < kParameterCount; ++i) {
        const TAutoScore& first = back[0].AutoScores[static_cast<std::size_t>(i)];
        const std::string column = "column " + std::to_string(i + 1);
        if ((protocol.Use[static_cast<std::size_t>(i)] != 0) != (first.Use != 0))
            return column + ": \"Use\" " + (first.Use ? "off" : "on") + " here, " + (first.Use ? "on" : "off") + " in " + source;
        if (protocol.ParameterKind[static_cast<std::size_t>(i)] != first.ParameterIndex)
            return column + ": another parameter here than in " + source;
    }
    for (std::size_t a = 0; a < subjects.size(); ++a)
        for (int i = 0; i < kParameterCount; ++i) {
            const TAutoScore& now = subjects[a].AutoScores[static_cast<std::size_t>(i)];
            const TAutoScore& then = back[a].AutoScores[static_cast<std::size_t>(i)];
            const std::string where = "Subject " + std::to_string(a + 1) + ", column " + std::to_string(i + 1);
            if (now.ChannelIndex != then.ChannelIndex)
                return where + ": channel " + std::to_string(now.ChannelIndex + 1) + " here, " +
                       std::to_string(then.ChannelIndex + 1) + " in " + source;
            if (now.Weight != then.Weight)
                return where + ": weight " + number(now.Weight) + " here, " + number(then.Weight) + " in " + source;
            for (int state = 0; state < kOnlineStateCount; ++state) {
                const auto& x = now.States[static_cast<std::size_t>(state)];
                const auto& y = then.States[static_cast<std::size_t>(state)];
                const std::string at = where + ", " + kOnlineStateNames[static_cast<std::size_t>(state)];
                if (x.Low != y.Low) return at + " Low: " + number(x.Low) + " here, " + number(y.Low) + " in " + source;
                if (x.High != y.High) return at + " High: " + number(x.High) + " here, " + number(y.High) + " in " + source;
            }
        }
    return {};
}

}  // namespace korvalin
