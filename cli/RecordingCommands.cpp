// new-config and info: configurations, recordings and event logs.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Commands.h"
#include "Json.h"
#include "common/BinaryFile.h"
#include "recording/ADChannelConfig.h"
#include "recording/ConfigurationFile.h"
#include "recording/StimulationData.h"
#include "recording/TypeNameTable.h"
#include "acquisition/SubjectSetup.h"
#include "simulation/SimulatedBoard.h"

namespace korvalin::cli {

namespace {

// Returns the text after the last dot, lowercased, so "rec.ODF" gives "odf". It returns empty when
// there is no dot or when the last dot lies in a folder name: for "a.b/REC" the dot at 1 comes
// before the slash at 3.
std::string LowerExtension(const std::string& path) {
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

// Writes the first ADCount analog channels, so ADChannels must hold at least that many entries.
// The type is written as its name from the table, not its code. The "digitalOutputs" key appears
// only when DOCount is above zero, and it then lists every entry of DOChannels.
void WriteChannels(TJson& j, const TFileConfig& s) {
    j.Key("channels").BeginArray();
    for (std::int32_t c = 0; c < s.Info.ADCount; ++c) {
        const auto& ch = s.ADChannels[c];
        j.BeginObject()
            .Field("name", ch.Name.Str())
            .Field("type", std::string(TTypeNameTable::ChannelTypeName(ch.ChannelType)))
            .Field("rate", ch.Rate)
            .Field("dataType", ch.DataType)
            .Field("inputPort", ch.ADPort)
            .Field("slope", ch.Slope)
            .EndObject();
    }
    j.EndArray();
    if (s.Info.DOCount > 0) {
        j.Key("digitalOutputs").BeginArray();
        for (const auto& d : s.DOChannels) j.BeginObject().Field("name", d.Name.Str()).Field("rate", d.Rate).EndObject();
        j.EndArray();
    }
}

// LoadConfiguration runs first, so a file it rejects never reaches the raw read below.
int InfoConfiguration(const std::string& path) {
    TRecordingConfig config;
    std::vector<TFileConfig> subjects;
    // The version as stored, before loading brings it to the current one.
    if (TResult r = LoadConfiguration(path, config, subjects); !r) return Fail(r.Message);
    TBinaryFile raw;
    std::array<std::uint8_t, TRecordingConfig::Size> head{};
    TRecordingConfig stored;
    // If the open or the exact read fails, no error is raised: stored keeps its
    // default-constructed values, and the version printed is whatever that default holds.
    if (raw.Open(path, "rb") && raw.ReadExact(head.data(), head.size())) DecodeRecord(head.data(), stored);
    TJson j;
    j.BeginObject()
        .Field("kind", "configuration")
        .Field("version", stored.Version)
        .Field("frequencyBase", config.FrequencyBase)
        .Field("blockSeconds", config.SaveSegSeconds)
        .Field("subjectCount", config.SubjectCount);
    j.Key("subjects").BeginArray();
    for (const auto& s : subjects) {
        j.BeginObject().Field("fileName", s.Info.FileName.Str()).Field("subjectName", s.Info.SubjectName.Str());
        WriteChannels(j, s);
        j.EndObject();
    }
    j.EndArray().EndObject();
    return PrintJson(j);
}

// A recording holds one subject, so "subjects" is always 1 and the subject is a single object
// rather than an array.
int InfoRecording(const std::string& path) {
    TRecordingConfig config;
    TFileConfig file;
    if (TResult r = OpenRecording(path, config, file); !r) return Fail(r.Message);
    const auto& in = file.Info;
    TJson j;
    j.BeginObject()
        .Field("kind", "recording")
        .Field("version", config.Version)
        .Field("versionCode", in.VersionCode)
        .Field("frequencyBase", config.FrequencyBase)
        .Field("subjects", 1);
    j.Key("subject").BeginObject().Field("fileName", in.FileName.Str()).Field("subjectName", in.SubjectName.Str());
    WriteChannels(j, file);
    j.EndObject();
    // durationSeconds is derived from the blocks: 360 blocks of 10 s give 3600. The "duration"
    // object below prints the header's own day, hour, minute and second fields, which may differ
    // from that product.
    j.Field("scoreByte", in.ScoreByteFlag != 0)
        .Field("blockSeconds", in.BlockSeconds)
        .Field("blockBytes", in.BlockBytes)
        .Field("headerSize", in.HeaderSize)
        .Field("fileSize", in.FileSize)
        .Field("blockCount", in.BlockCount)
        .Field("durationSeconds", in.BlockCount * in.BlockSeconds);
    j.Key("duration")
        .BeginObject()
        .Field("days", in.Days)
        .Field("hours", in.Hours)
        .Field("minutes", in.Minutes)
        .Field("seconds", in.Seconds)
        .EndObject();
    j.EndObject();
    return PrintJson(j);
}

// The header counts are printed as stored, not recounted from Events.
int InfoEvents(const std::string& path) {
    TStimulationData data;
    if (TResult r = data.ReadEventFile(path); !r) return Fail(r.Message);
    const auto& h = data.Header;
    TJson j;
    j.BeginObject()
        .Field("kind", "events")
        .Field("stimulationType", h.StimulationType)
        .Field("doMode", h.DOMode)
        .Field("pulseLength", h.PulseLength)
        .Field("eventCount", h.EventCount)
        .Field("onEvents", h.OnEventCount)
        .Field("eventPairs", h.EventPairs);
    j.Key("events").BeginArray();
    for (const auto& e : data.Events)
        j.BeginObject().Field("second", e.Second).Field("millisecond", e.Millisecond).Field("state", e.State).EndObject();
    j.EndArray().EndObject();
    return PrintJson(j);
}

// "EEG,EMG,ECG,RSP" as channel type codes: every name one of the channel
// records' type names.
TResult ParseChannelTypes(const std::string& text, std::vector<std::int32_t>& types) {
    types.clear();
    // The space-separated list of known names is built only for the error messages.
    std::string known;
    for (const auto name : TTypeNameTable::ChannelTypes) known += (known.empty() ? "" : " ") + std::string(name);
    if (text.empty()) return TResult::Failure("--channels needs a list of channel types (" + known + ")");
    std::size_t at = 0;
    // Splits on commas and looks up each piece in turn. For "EEG,EMG": at 0 the comma is at 3,
    // giving "EEG"; then at 4 there is no comma, giving "EMG", and the loop breaks. The first
    // unknown piece fails the whole list, and repeated names are kept in order.
    while (true) {
        const std::size_t comma = text.find(',', at);
        const std::string name = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        const std::int32_t type = TTypeNameTable::ChannelTypeId(name);
        if (type < 0)
            return TResult::Failure("--channels: unknown channel type \"" + name + "\" (expected " + known + ")");
        types.push_back(type);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return TResult::Success();
}

}  // namespace

int NewConfigCommand(const TCommandLine& line) {
    // Starting at -1 makes a missing --subjects fail the range check below.
    long subjects = -1;
    std::string out;
    bool typed = false;
    std::vector<std::int32_t> types;
    for (const TArgument& a : line.Arguments) {
        if (a.Option == "--subjects") {
            if (!ParseWhole(a.Value, subjects)) return BadValue("--subjects needs a whole number", a.Value);
        } else if (a.Option == "--channels") {
            typed = true;
            if (TResult r = ParseChannelTypes(a.Value, types); !r) return Fail(r.Message);
        } else {
            // Any argument that is neither --subjects nor --channels is taken as the output path,
            // and the last one given wins.
            out = a.Value;
        }
    }
    if (subjects < 1 || subjects > kMaxSubjects) return BadValue("--subjects must be 1 to 32", std::to_string(subjects));
    TRecordingConfig config;
    // The total is checked before anything is built. For example, 4 types for 32 subjects need 128
    // inputs. The product is taken as a long.
    if (typed && static_cast<long>(types.size()) * subjects > config.MaxADChannels)
        return Fail("--channels: " + std::to_string(subjects) + " subjects of " + std::to_string(types.size()) +
                    " channels need " + std::to_string(static_cast<long>(types.size()) * subjects) +
                    " inputs; the board has " + std::to_string(config.MaxADChannels));
    // The subject count must be set before BuildSubjects, which builds the subject list from
    // config.
    config.SetSubjectNumber(static_cast<std::int32_t>(subjects));
    std::vector<TFileConfig> list = BuildSubjects(config);
    // Without --channels, each subject keeps the channels BuildSubjects gave it.
    if (typed) {
        // Every subject gets the channels named, each with its type's defaults.
        for (auto& s : list) {
            // SetADNumber sizes the list first, so the indexed writes below stay within it. Each
            // channel is reset to a default record before its type is applied, so no earlier
            // settings carry over.
            s.SetADNumber(static_cast<std::int32_t>(types.size()));
            for (std::size_t c = 0; c < types.size(); ++c) {
                s.ADChannels[c] = TADChannelConfig{};
                SetChannelType(s.ADChannels[c], types[c]);
                // The simulated board's respiration input carries µL: recorded as µL, said so.
                if (types[c] == ctRSP) TSimulatedBoard::CalibrateRespiration(s.ADChannels[c]);
            }
        }
        // Ports are renumbered only after every subject's channel list has been replaced, because
        // those lists changed size.
        RenumberPorts(config, list);
    }
    if (TResult r = SaveConfiguration(out, config, list); !r) return Fail(r.Message);
    return 0;
}

int InfoCommand(const TCommandLine& line) {
    // Expects at least one operand; at(0) throws std::out_of_range when there is none.
    const std::string path = line.Operands().at(0);
    // The extension is compared in lowercase, so "REC.ODF" and "rec.odf" both reach InfoRecording.
    const std::string ext = LowerExtension(path);
    if (ext == "cfg") return InfoConfiguration(path);
    if (ext == "odf") return InfoRecording(path);
    if (ext == "eve") return InfoEvents(path);
    // Say what the name is when it is no file at all (a folder, a named pipe, nothing).
    std::error_code ec;
    // symlink_status does not follow links, so a dangling symbolic link counts as present and goes
    // on to the NotRegularReason check.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
        return Fail(path + ": No such file or directory");
    if (const std::string why = NotRegularReason(path); !why.empty())
        return Fail(path + ": " + why + " (info reads .cfg, .ODF and .EVE files)");
    return Fail("unknown file kind (expected .cfg, .ODF or .EVE): " + path);
}

}  // namespace korvalin::cli
