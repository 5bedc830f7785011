/*
 * Reads and writes the protocol file kept beside a configuration as "<config>.protocol". It holds
 * plain "key = value" lines for the type, direction, digital out mode, pulse, time-out, overrides,
 * scoring mode and criteria file, plus a CRC-32 stamp of the configuration's bytes. Saving stages
 * both files as temporary files and commits them together, protocol first, so the stamp ties the
 * pair. Reading starts from the caller's scoring settings and rebuilds what the configuration and
 * its first subject hold; the file's lines then override that, and a stamp that does not match the
 * configuration on disk refuses the whole pair.
 */
#include "ProtocolFile.h"

#include <zlib.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "common/BinaryFile.h"
#include "recording/ConfigurationFile.h"

namespace korvalin {

namespace {

struct TTypeName {
    TProtocolType Type;
    const char* Name;
};
// The lookups scan this table in both directions, and a type missing from it is written as "none".
constexpr TTypeName kTypes[] = {{TProtocolType::NoSD, "none"},          {TProtocolType::TSD, "tsd"},
                                {TProtocolType::RSD, "rsd"},            {TProtocolType::Fragmentation, "fragmentation"},
                                {TProtocolType::WakeStim, "wake-stim"}, {TProtocolType::NREMSStim, "nrems-stim"},
                                {TProtocolType::REMSStim, "rems-stim"}, {TProtocolType::SleepStim, "sleep-stim"}};
// Indexed by the TDirectionRule value, so the order must match the enumeration: DirectionName
// casts the rule to an index, and ParseDirection casts the index back to a rule.
constexpr const char* kDirections[] = {"random", "semi-random", "left", "right"};

// Strips spaces, tabs and carriage returns from both ends, so files with CRLF line ends and padded
// keys or values parse.
std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

// A whole number written plainly (an optional minus, then digits only).
bool ParseInt(const std::string& text, std::int32_t& v, std::int32_t low, std::int32_t high) {
    // A long long holds values beyond the 32-bit range, so they fail the range check instead of
    // overflowing.
    long long w = 0;
    // A leading plus is refused. Because `at` must reach the end, trailing text such as "12ms" or
    // "1.5" fails too. A value out of range, such as pulse-ms 5 against a low of 10, fails without
    // changing v.
    if (text.empty() || text[0] == '+') return false;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, w);
    if (ec != std::errc() || at != end || w < low || w > high) return false;
    v = static_cast<std::int32_t>(w);
    return true;
}

constexpr const char* kStampKey = "configuration-crc32";

// The CRC-32 of n bytes as eight lower-case hexadecimal digits.
std::string Crc32Text(const std::uint8_t* bytes, std::size_t n) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // In pieces: the length argument is 32 bits wide.
    for (std::size_t at = 0; at < n;) {
        // Each call gets at most 1 << 30 bytes, well inside the range of uInt.
        const std::size_t piece = std::min<std::size_t>(n - at, 1u << 30);
        crc = crc32(crc, bytes + at, static_cast<uInt>(piece));
        at += piece;
    }
    char text[16];
    // Masked to 32 bits because uLong may be wider; %08lx pads with zeros, so a CRC of 0x1a2b
    // gives "00001a2b".
    std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(crc & 0xffffffffUL));
    return text;
}

// A whole file, read through the binary reader, which refuses what is no
// file (a named pipe would make a stream wait for a writer forever). A
// failure says "Cannot open <kind> file" or "Cannot read <kind> file".
TResult ReadWhole(const std::string& path, const std::string& kind, std::string& bytes) {
    TBinaryFile file;
    if (!file.Open(path, "rb")) return TResult::Failure(FileMessage("Cannot open " + kind + " file", path, file.Error()));
    char buffer[65536];
    // The loop ends when Read returns 0; Failed then tells a read error from a clean end of file.
    for (std::size_t got; (got = file.Read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, got);
    if (file.Failed()) return TResult::Failure(FileMessage("Cannot read " + kind + " file", path, file.Error()));
    return TResult::Success();
}

// A protocol file is text: a byte below a space other than a tab or a line
// end (a NUL above all) says the file is something else.
bool LooksLikeText(const std::string& text) {
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // DEL counts as binary too. Bytes 0x80 and above pass, so UTF-8 text is accepted.
        if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b == 0x7f) return false;
    }
    return true;
}

// A line quoted in a message, cut when long.
std::string Quoted(const std::string& line) {
    constexpr std::size_t kMost = 60;
    // Lines longer than 60 characters are cut to 60 and marked with "...".
    return "\"" + (line.size() <= kMost ? line : line.substr(0, kMost) + "...") + "\"";
}

namespace fs = std::filesystem;

fs::path FolderOfConfiguration(const std::string& configPath) {
    std::error_code ec;
    // A relative path resolves against the current directory; if that fails, the path is used as
    // given.
    fs::path full = fs::absolute(fs::path(configPath), ec);
    if (ec) full = fs::path(configPath);
    // Normalising removes "." and ".." first, so "a/./b/x.cfg" gives the folder "a/b".
    return full.lexically_normal().parent_path();
}

// The criteria file as the protocol file names it: relative to the
// configuration's folder when it lies there or below (the folder can move
// with its files), else the full path.
std::string CriteriaPathFor(const std::string& configPath, const std::string& criteria) {
    if (criteria.empty()) return criteria;
    std::error_code ec;
    fs::path full = fs::absolute(fs::path(criteria), ec);
    // If no absolute path can be formed, the name is written as given.
    if (ec) return criteria;
    full = full.lexically_normal();
    // For example, with the configuration at /d/run.cfg, the file /d/sets/c.crit gives
    // "sets/c.crit". The file /e/c.crit gives "../e/c.crit", which starts with "..", so its full
    // path is written instead.
    const fs::path relative = full.lexically_relative(FolderOfConfiguration(configPath));
    if (relative.empty() || *relative.begin() == "..") return full.string();
    return relative.string();
}

// The criteria file a protocol file names, as a full path.
std::string CriteriaPathOf(const std::string& configPath, const std::string& named) {
    if (named.empty()) return named;
    const fs::path p(named);
    // A relative name is taken against the configuration's folder, not the current directory,
    // which matches how CriteriaPathFor wrote it.
    if (p.is_absolute()) return p.lexically_normal().string();
    return (FolderOfConfiguration(configPath) / p).lexically_normal().string();
}

}  // namespace

// ReadProtocol compares this stamp with the CRC of the configuration file as it is on disk.
std::string ConfigurationStamp(const std::vector<std::uint8_t>& bytes) { return Crc32Text(bytes.data(), bytes.size()); }

std::string CriteriaFileFault(const std::string& configPath, const std::string& reason) {
    std::string why = reason;
    while (!why.empty() && why.back() == '.') why.pop_back();
    return configPath + ".protocol names a criteria file that cannot be used: " + why + ".";
}

std::string CriteriaNotKeptQuestion(const TProtocolFile& p) {
    // An empty result means the criteria are kept and there is nothing to ask.
    if (p.CriteriaNotKept.empty()) return {};
    const std::string comes = p.CriteriaFile.empty()
                                  ? "Opened again, the configuration scores with the built-in criteria"
                                  : "The configuration names " + p.CriteriaFile +
                                        ", and opened again it scores with that file's criteria";
    return "The online scoring criteria in force would not come back with the configuration: " + p.CriteriaNotKept +
           ". " + comes + ". To keep them, save them first (\"Online Score\", \"Save As\"). Save the configuration anyway?";
}

std::string ProtocolTypeName(TProtocolType type) {
    for (const auto& t : kTypes)
        if (t.Type == type) return t.Name;
    return "none";
}

bool ParseProtocolType(const std::string& text, TProtocolType& type) {
    for (const auto& t : kTypes)
        if (text == t.Name) {
            type = t.Type;
            return true;
        }
    return false;
}

std::string DirectionName(TDirectionRule rule) { return kDirections[static_cast<int>(rule)]; }

bool ParseDirection(const std::string& text, TDirectionRule& rule) {
    // The match is exact and case-sensitive, so "Left" is refused.
    for (int i = 0; i < 4; ++i)
        if (text == kDirections[i]) {
            rule = static_cast<TDirectionRule>(i);
            return true;
        }
    return false;
}

std::string ProtocolText(const TProtocolFile& p, int n, const std::string& stamp) {
    const TProtocolSettings& s = p.Settings;
    std::string overrides;
    // Overrides are written 1-based and comma-separated for the first n subjects: flags at indexes
    // 0 and 2 give "1,3". With none set, the value is empty, which reading accepts as no
    // overrides.
    for (int i = 0; i < n && i < static_cast<int>(s.Override.size()); ++i)
        if (s.Override[static_cast<std::size_t>(i)]) overrides += (overrides.empty() ? "" : ",") + std::to_string(i + 1);
    std::ostringstream out;
    out << "type = " << ProtocolTypeName(s.Type) << "\n"
        << "direction = " << DirectionName(s.Direction) << "\n"
        << "do-mode = " << s.DOMode << "\n"
        << "pulse-ms = " << s.PulseMs << "\n"
        << "timeout-s = " << s.TimeOutSeconds << "\n"
        << "override = " << overrides << "\n"
        << "scoring = " << (s.EEGScoring ? "eeg" : "activity") << "\n"
        << "criteria = " << p.CriteriaFile << "\n";
    // Without a stamp the key is left out, and reading then skips the configuration check.
    if (!stamp.empty()) out << kStampKey << " = " << stamp << "\n";
    return out.str();
}

TResult StageProtocolFile(const std::string& path, const TProtocolFile& p, int n, const std::string& stamp,
                          TTemporaryFile& part) {
    if (TResult r = part.Create(path, "Cannot write"); !r) return r;
    const std::string text = ProtocolText(p, n, stamp);
    if (!part.Stream().Write(text.data(), text.size())) {
        // The stream's error is read before Abort, so the message keeps the reason the write
        // failed.
        const std::string reason = part.Stream().Error();
        part.Abort();
        return TResult::Failure(FileMessage("Cannot write", path, reason));
    }
    return TResult::Success();
}

TResult SaveConfigurationWithProtocol(const std::string& configPath, const TRecordingConfig& config,
                                      const std::vector<TFileConfig>& subjects, const TProtocolFile& protocol) {
    const std::string protocolPath = configPath + ".protocol";
    // The image is built once, so the stamp in the protocol file is of exactly the bytes staged
    // for the configuration.
    const std::vector<std::uint8_t> image = ConfigurationImage(config, subjects);
    TProtocolFile written = protocol;
    // Only the written copy gets the path relative to the configuration's folder; the caller's
    // protocol keeps its full path.
    written.CriteriaFile = CriteriaPathFor(configPath, protocol.CriteriaFile);
    TTemporaryFile settings, configuration;  // removed unless committed
    if (TResult r = StageProtocolFile(protocolPath, written, static_cast<int>(subjects.size()), ConfigurationStamp(image),
                                      settings);
        !r)
        return r;
    // A failure here returns before any commit, so both files on disk stay as they were.
    if (TResult r = StageConfiguration(configPath, image, configuration); !r) return r;
    // The protocol file first: whenever the run is cut off, the pair on disk
    // is the old one, the new one, or the new protocol file beside the old
    // configuration, which its stamp gives away.
    return TTemporaryFile::CommitTogether(settings, "Cannot write", configuration, "Cannot write configuration file");
}

bool HoldsProtocol(const std::string& configPath, const TRecordingConfig& config) {
    std::error_code ec;
    // SD modes 1 and 2 count as holding a protocol even without a file. symlink_status makes a
    // dangling link count as present, so reading reports it instead of passing over it.
    return config.SDMode == 1 || config.SDMode == 2 ||
           std::filesystem::exists(std::filesystem::symlink_status(configPath + ".protocol", ec));
}

TResult ReadProtocol(const std::string& configPath, const TRecordingConfig& config,
                     const std::vector<TFileConfig>& subjects, TProtocolFile& protocol) {
    // The result is built in a fresh record and moved into protocol only at the end, so any
    // failure leaves the caller's protocol as it was.
    TProtocolFile p;
    TProtocolSettings& s = p.Settings;
    const TProtocolSettings& kept = protocol.Settings;
    // These scoring settings come from the caller; of them, the file can change only EEGScoring,
    // through its "scoring" line.
    s.EEGScoring = kept.EEGScoring;
    s.WeightedSum = kept.WeightedSum;
    s.SecPerPoint = kept.SecPerPoint;
    s.Use = kept.Use;
    s.ParameterKind = kept.ParameterKind;
    s.ActScoreLength = kept.ActScoreLength;
    s.ActSegmentLength = kept.ActSegmentLength;
    s.SDMeanRatio = kept.SDMeanRatio;
    s.SDMaxRatio = kept.SDMaxRatio;
    s.SimulatedState = kept.SimulatedState;
    const int n = static_cast<int>(subjects.size());
    s.SizeSubjects(n);
    // What Update wrote into the configuration.
    s.Type = config.SDMode == 1 ? TProtocolType::TSD : config.SDMode == 2 ? TProtocolType::RSD : TProtocolType::NoSD;
    if (n > 0) {
        const TFileInfor& info = subjects[0].Info;
        // Only a whole number of minutes that is one of the block choices is taken: 7200 seconds
        // gives 120 minutes if 120 is a choice, and 90 seconds is passed over.
        if (info.SDBlockSeconds > 0 && info.SDBlockSeconds % 60 == 0 && IsBlockMinuteChoice(info.SDBlockSeconds / 60)) {
            s.SetBlockMinutes(info.SDBlockSeconds / 60);
        }
        // Integer division drops any leftover seconds.
        s.ControlWindowMinutes = info.ControlWindowSeconds / 60;
        // Mode 1 copies one percentage per block of the day, up to kSleepAllowanceSlots.
        if (info.SleepAllowanceMode == 2) s.AllowanceMode = 2;
        if (info.SleepAllowanceMode == 1)
            for (int b = 0; b < s.BlocksPerDay() && b < kSleepAllowanceSlots; ++b)
                s.Allowance[static_cast<std::size_t>(b)].Percent = info.SleepAllowance[static_cast<std::size_t>(b)];
        // For example, a latency of 93784 seconds gives 1 day, 2 hours and 3 minutes; the
        // remaining 4 seconds are dropped.
        const std::int32_t latency = info.SDStartSecond, duration = info.SDEndSecond - info.SDStartSecond;
        s.LatencyDay = latency / 86400, s.LatencyHour = latency % 86400 / 3600, s.LatencyMinute = latency % 3600 / 60;
        s.DurationDay = duration / 86400, s.DurationHour = duration % 86400 / 3600, s.DurationMinute = duration % 3600 / 60;
        // Pairs are written only for TSD and RSD: those of another protocol
        // may be stale or never set (every subject paired with the first).
        bool paired = config.SDMode == 1 || config.SDMode == 2;
        // Every subject needs role 0 or 1, and either no partner or an in-range partner other than
        // itself. A single record that fails leaves the default pairs for all subjects.
        for (int i = 0; i < n && paired; ++i) {
            const TFileInfor& own = subjects[static_cast<std::size_t>(i)].Info;
            paired = (own.SDRole == 0 || own.SDRole == 1) &&
                     (own.PairedSubject == kNoPartner ||
                      (own.PairedSubject >= 0 && own.PairedSubject < n && own.PairedSubject != i));
        }
        if (paired) {
            s.DefaultPairs = false;
            for (int i = 0; i < n; ++i)
                s.Pairs[static_cast<std::size_t>(i)] = {subjects[static_cast<std::size_t>(i)].Info.SDRole,
                                                        subjects[static_cast<std::size_t>(i)].Info.PairedSubject};
        }
    }
    // A length of zero or below keeps the value the fresh settings hold.
    if (config.MotorRotationLength > 0) s.MotorLength = config.MotorRotationLength;

    const std::string path = configPath + ".protocol";
    std::error_code ec;
    // A missing protocol file is no error: the settings rebuilt from the configuration are used as
    // they stand.
    const bool present = std::filesystem::exists(std::filesystem::symlink_status(path, ec));
    std::string text;
    if (present)
        if (TResult r = ReadWhole(path, "protocol", text); !r) return r;
    // The whole file is checked before any line is parsed, so a binary file gets one clear
    // message.
    if (present && !LooksLikeText(text))
        return TResult::Failure(path + " is not a protocol file: it holds binary data, not \"key = value\" lines.");
    std::istringstream in(text);
    std::string stamp;
    if (present) {
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            const std::string t = Trim(line);
            // Blank and '#' lines are skipped but still counted, so messages give the line number
            // an editor shows.
            if (t.empty() || t[0] == '#') continue;
            const auto eq = t.find('=');
            const std::string where = path + ", line " + std::to_string(number) + ": ";
            // Only the first '=' splits the line, so a value may itself contain '='.
            if (eq == std::string::npos) return TResult::Failure(where + Quoted(t) + " is not key = value");
            const std::string key = Trim(t.substr(0, eq)), value = Trim(t.substr(eq + 1));
            bool ok = true;
            // A key given more than once takes its last value.
            if (key == "type") ok = ParseProtocolType(value, s.Type);
            else if (key == "direction") ok = ParseDirection(value, s.Direction);
            else if (key == "do-mode") ok = ParseInt(value, s.DOMode, 1, 2);
            else if (key == "pulse-ms") ok = ParseInt(value, s.PulseMs, 10, 2000);
            else if (key == "timeout-s") ok = ParseInt(value, s.TimeOutSeconds, 2, 1000);
            else if (key == "scoring") {
                ok = value == "eeg" || value == "activity";
                // EEGScoring is set even when the value is bad, but the read then fails and p is
                // discarded.
                s.EEGScoring = value == "eeg";
            } else if (key == "criteria") p.CriteriaFile = CriteriaPathOf(configPath, value);
            else if (key == kStampKey) {
                // The stamp must be exactly eight lower-case hexadecimal digits, as Crc32Text
                // writes them; upper case fails.
                ok = value.size() == 8 && value.find_first_not_of("0123456789abcdef") == std::string::npos;
                stamp = value;
            }
            else if (key == "override") {
                // Each override line clears every flag first, so a later override line replaces an
                // earlier one, and an empty value clears them all.
                std::fill(s.Override.begin(), s.Override.end(), 0);
                std::stringstream list(value);
                std::string item;
                while (ok && std::getline(list, item, ',')) {
                    std::int32_t k = 0;
                    // Entries are subject numbers from 1 to n, and k - 1 turns each into an index;
                    // with no subjects, any entry fails.
                    ok = ParseInt(Trim(item), k, 1, n);
                    if (ok) s.Override[static_cast<std::size_t>(k - 1)] = 1;
                }
            } else
                return TResult::Failure(where + "unknown setting " + Quoted(key));
            // Unknown keys fail at once; a known key whose value does not parse fails with that
            // value quoted.
            if (!ok) return TResult::Failure(where + "bad value " + Quoted(value) + " for " + key);
        }
    }
    // The stamp is checked only after every line has parsed, so a malformed file reports its line
    // before any mismatch.
    if (!stamp.empty()) {
        // The configuration as it is on disk now, byte for byte.
        std::string bytes;
        if (TResult r = ReadWhole(configPath, "configuration", bytes); !r) return r;
        // The configuration is read again from disk instead of being taken from config, so a
        // configuration replaced on its own after the protocol was saved is caught.
        if (Crc32Text(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) != stamp)
            return TResult::Failure(configPath + " and " + path +
                                    " were not saved together (a save was cut off, or one of them was replaced on its "
                                    "own): which protocol they hold is unknown, and neither is used. Set the protocol "
                                    "again and save the configuration, or remove " + path + ".");
    }
    // For NoSD, the latency and duration rebuilt from the first subject are replaced by the
    // caller's.
    if (s.Type == TProtocolType::NoSD) {
        // Without deprivation or stimulation a configuration holds no SD
        // window: the caller's latency and duration stay.
        s.LatencyDay = kept.LatencyDay, s.LatencyHour = kept.LatencyHour, s.LatencyMinute = kept.LatencyMinute;
        s.DurationDay = kept.DurationDay, s.DurationHour = kept.DurationHour, s.DurationMinute = kept.DurationMinute;
    }
    protocol = std::move(p);
    return TResult::Success();
}

}  // namespace korvalin
