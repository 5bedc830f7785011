// protocol: applies a deprivation or stimulation protocol to a
// configuration as the protocol window's "OK" does, and saves it: the fields
// Update writes into CONFIG.cfg, the window-only settings into
// CONFIG.cfg.protocol. A bad value changes neither file.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "Commands.h"
#include "deprivation/ProtocolFile.h"
#include "deprivation/CriteriaFile.h"
#include "recording/ConfigurationFile.h"

namespace korvalin::cli {

namespace {

// Splits on every separator and keeps empty fields: "1,,2" gives three parts. "1," gives "1" and
// "", the last added by hand because getline yields nothing after a trailing separator. Empty text
// gives no parts.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, separator)) parts.push_back(item);
    if (!text.empty() && text.back() == separator) parts.emplace_back();
    return parts;
}

bool Int(const std::string& text, std::int32_t& v) {
    long long w = 0;
    // Reads as long long first, so a value beyond 32 bits is refused instead of wrapped.
    if (!ParseWhole(text, w) || w < INT32_MIN || w > INT32_MAX) return false;
    v = static_cast<std::int32_t>(w);
    return true;
}

bool Percent(const std::string& text, float& v) {
    double d = 0;
    // Accepts 0 to 100 inclusive, fractions such as 12.5 included.
    if (!ParseDecimal(text, d) || !(d >= 0.0 && d <= 100.0)) return false;
    v = static_cast<float>(d);
    return true;
}

// D:H:M into the three spinners.
bool DayHourMinute(const std::string& text, std::int32_t& d, std::int32_t& h, std::int32_t& m) {
    const auto parts = Split(text, ':');
    // Exactly three fields are needed, so "1:2" and "1:2:3:4" are refused. Earlier fields may
    // already be written when a later one fails, which is harmless because the command then fails
    // without saving.
    return parts.size() == 3 && Int(parts[0], d) && Int(parts[1], h) && Int(parts[2], m);
}

}  // namespace

int ProtocolCommand(const TCommandLine& line) {
    // at(0) throws std::out_of_range when there is no operand.
    const std::string configPath = line.Operands().at(0);
    TRecordingConfig config;
    std::vector<TFileConfig> subjects;
    if (TResult r = LoadConfiguration(configPath, config, subjects); !r) return Fail(r.Message);
    const int n = static_cast<int>(subjects.size());

    // The options change the configuration's own protocol, as the window's
    // controls keep what is not touched; a configuration without one starts
    // from the window's defaults.
    TProtocolFile protocol;
    if (HoldsProtocol(configPath, config))
        if (TResult r = ReadProtocol(configPath, config, subjects, protocol); !r) return Fail(r.Message);
    TProtocolSettings& p = protocol.Settings;
    // Called before any option is read, so the per-subject settings match the n subjects that the
    // options index.
    p.SizeSubjects(n);
    std::string allowance, pairs;
    bool allowanceGiven = false, pairsGiven = false;
    std::int32_t blockMinutes = 0, controlWindow = 0;
    bool blockGiven = false, controlGiven = false, criteriaGiven = false;
    // Options are applied in command-line order, and a repeat overwrites the earlier one. Block,
    // control window, allowance and pairs are only recorded here and applied after the loop.
    // Options not named here are passed over.
    for (const TArgument& arg : line.Arguments) {
        if (arg.IsOperand()) continue;
        const std::string& a = arg.Option;
        const std::string& v = arg.Value;
        // The message quotes the raw value and option, as in bad value "7" for --block-minutes.
        auto bad = [&](const std::string& why) { return Fail("bad value \"" + v + "\" for " + a + ": " + why); };
        if (a == "--type") {
            if (!ParseProtocolType(v, p.Type))
                return bad("one of none, tsd, rsd, fragmentation, wake-stim, nrems-stim, rems-stim, sleep-stim");
        } else if (a == "--block-minutes") {
            if (!Int(v, blockMinutes) || !IsBlockMinuteChoice(blockMinutes))
                return bad("one of 60, 80, 90, 120, 160, 180, 240, 360, 480, 720, 1440");
            blockGiven = true;
        } else if (a == "--control-window-minutes") {
            if (!Int(v, controlWindow)) return bad("a whole number of minutes");
            controlGiven = true;
        } else if (a == "--allowance-mode") {
            if (v == "time") p.AllowanceMode = 1;
            else if (v == "baseline") p.AllowanceMode = 2;
            else return bad("time or baseline");
        } else if (a == "--allowance") {
            allowance = v;
            allowanceGiven = true;
        } else if (a == "--latency") {
            if (!DayHourMinute(v, p.LatencyDay, p.LatencyHour, p.LatencyMinute)) return bad("D:H:M");
        } else if (a == "--duration") {
            if (!DayHourMinute(v, p.DurationDay, p.DurationHour, p.DurationMinute)) return bad("D:H:M");
        } else if (a == "--motor-length") {
            if (!Int(v, p.MotorLength)) return bad("a whole number of 100 ms");
        } else if (a == "--direction") {
            if (!ParseDirection(v, p.Direction)) return bad("random, semi-random, left or right");
        } else if (a == "--pairs") {
            pairs = v;
            pairsGiven = true;
        } else if (a == "--do-mode") {
            if (!Int(v, p.DOMode)) return bad("1 or 2");
        } else if (a == "--pulse-ms") {
            if (!Int(v, p.PulseMs)) return bad("whole milliseconds");
        } else if (a == "--timeout-s") {
            if (!Int(v, p.TimeOutSeconds)) return bad("whole seconds");
        } else if (a == "--override") {
            // Each --override starts from no subject overridden, so only the listed numbers are
            // set; an empty value yields no items and clears them all.
            std::fill(p.Override.begin(), p.Override.end(), 0);
            for (const std::string& item : Split(v, ',')) {
                std::int32_t k = 0;
                // Numbers are one-based: with 4 subjects "1,4" sets entries 0 and 3.
                if (!Int(item, k) || k < 1 || k > n) return bad("subject numbers 1 to " + std::to_string(n));
                p.Override[static_cast<std::size_t>(k - 1)] = 1;
            }
        } else if (a == "--criteria") {
            // The file must be a readable criteria file; only its path is kept.
            std::vector<TFileConfig> copy(static_cast<std::size_t>(n));
            // The load fills a throwaway set of n subject records, so the file is only checked
            // here; Prepare loads it again when recording.
            if (TResult r = TCriteriaFile::Load(v, copy); !r) return Fail(r.Message);
            // Stored as an absolute path, so it still names the same file whatever the working
            // directory is later.
            protocol.CriteriaFile = std::filesystem::absolute(v).string();
            criteriaGiven = true;
        } else if (a == "--scoring") {
            if (v == "eeg") p.EEGScoring = true;
            else if (v == "activity") p.EEGScoring = false;
            else return bad("eeg or activity");
        }
    }
    // The block and the control window together, whatever their order: the
    // block first (the window's spinner keeps the control window within it),
    // then a control window given must fit the block.
    if (blockGiven) {
        // Comparing with before shows whether SetBlockMinutes changed the control window. The
        // notice is printed only when no control window was given to replace it.
        const std::int32_t before = p.ControlWindowMinutes;
        if (TResult r = p.SetBlockMinutes(blockMinutes); !r) return Fail(r.Message);
        if (!controlGiven && p.ControlWindowMinutes != before)
            std::fprintf(stderr, "korvalin-cli protocol: the control window of %d minutes becomes %d, the block's length\n",
                         before, p.ControlWindowMinutes);
    }
    if (controlGiven) {
        // The bound is the smaller of 120 and the block: a 60-minute block allows 5 to 60, a
        // 240-minute block 5 to 120.
        const std::int32_t most = std::min(120, p.BlockMinutes);
        if (controlWindow < 5 || controlWindow > most)
            return Fail("bad value \"" + std::to_string(controlWindow) + "\" for --control-window-minutes: 5 to " +
                        std::to_string(most) + " minutes (at most 120 and at most the block of " +
                        std::to_string(p.BlockMinutes) + " minutes)");
        p.ControlWindowMinutes = controlWindow;
    }
    // The allowance after the block length: one value for every block, or one per block.
    if (allowanceGiven) {
        const auto parts = Split(allowance, ',');
        // The count must be 1 or BlocksPerDay: with three blocks a day, "20" and "10,20,30" pass
        // while "10,20" is refused.
        if (parts.size() != 1 && static_cast<int>(parts.size()) != p.BlocksPerDay())
            return Fail("bad value \"" + allowance + "\" for --allowance: one percentage, or " +
                        std::to_string(p.BlocksPerDay()) + " (one per block)");
        // Percents are written block by block, so a bad later item leaves earlier blocks changed
        // only in memory; the command then fails without saving.
        for (int b = 0; b < p.BlocksPerDay(); ++b) {
            const std::string& item = parts.size() == 1 ? parts[0] : parts[static_cast<std::size_t>(b)];
            if (!Percent(item, p.Allowance[static_cast<std::size_t>(b)].Percent))
                return Fail("bad value \"" + allowance + "\" for --allowance: percentages 0 to 100");
        }
    }
    // "default" is tested before pairsGiven, so it rebuilds the pairs for n subjects and is never
    // parsed as an item.
    if (pairs == "default") {
        p.RefreshPairs(n);
        p.DefaultPairs = true;
    } else if (pairsGiven) {
        if (pairs.empty()) return Fail("bad value \"\" for --pairs: default, or SUBJECT:sd|control:PARTNER,...");
        p.DefaultPairs = false;
        std::set<int> seen;
        // Subjects not listed keep the pair they already had.
        for (const std::string& item : Split(pairs, ',')) {
            const auto f = Split(item, ':');
            std::int32_t subject = 0, partner = 0;
            if (f.size() != 3 || !Int(f[0], subject) || !Int(f[2], partner) || (f[1] != "sd" && f[1] != "control") ||
                subject < 1 || subject > n || !seen.insert(subject).second)
                return Fail("bad value \"" + item + "\" for --pairs: SUBJECT:sd|control:PARTNER, each subject once, 1 to " +
                            std::to_string(n));
            // Stored zero-based, with 1 for sd and 0 for control: "2:sd:3" sets entry 1 to {1, 2}.
            p.Pairs[static_cast<std::size_t>(subject - 1)] = {f[1] == "sd" ? 1 : 0, partner - 1};
        }
    }
    // Update writes the settings into the configuration and subjects and may refuse them; nothing
    // is saved before it succeeds.
    if (TResult r = p.Update(config, subjects); !r) return Fail(r.Message);
    // A criteria file kept from the configuration that is gone or damaged:
    // `record` will refuse the configuration; said now.
    if (!criteriaGiven && !protocol.CriteriaFile.empty()) {
        std::vector<TFileConfig> copy(static_cast<std::size_t>(n));
        if (TResult r = TCriteriaFile::Load(protocol.CriteriaFile, copy); !r)
            std::fprintf(stderr, "korvalin-cli protocol: %s `record` refuses the configuration until --criteria names one that can.\n",
                         CriteriaFileFault(configPath, r.Message).c_str());
    }
    // Both files or neither: the protocol text beside, then the configuration.
    const std::string protocolPath = configPath + ".protocol";
    if (TResult r = SaveConfigurationWithProtocol(configPath, config, subjects, protocol); !r) return Fail(r.Message);
    std::printf("%s: %s protocol applied; %s written\n", configPath.c_str(), ProtocolTypeName(p.Type).c_str(),
                protocolPath.c_str());
    return 0;
}

}  // namespace korvalin::cli
