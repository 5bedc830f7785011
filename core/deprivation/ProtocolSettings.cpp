/*
 * Sets up, edits, checks and writes out the deprivation and stimulation protocol. The constructor
 * fills the allowance table for the default block, and SetBlockMinutes and SizeSubjects keep the
 * allowance and pair tables sized to the block count and the subject count. Validate checks every
 * field and stops at the first fault. Update runs Validate, refuses a change of block, SD mode or
 * stimulation while Recording, and only then writes the configuration and each subject. RunPair
 * and MotorlessNote limit rotation to the relay board's motor subjects, and UnpairedNote and
 * ChangesFrom turn the tables into messages for the user.
 */
#include "deprivation/ProtocolSettings.h"

#include <algorithm>

namespace korvalin {

namespace {

// Turns a 0-based index into the 1-based label used in Validate's messages: index 0 gives "Subject
// 1".
std::string Who(int subject) { return "Subject " + std::to_string(subject + 1); }

}  // namespace

// With an odd row count the dark half is the larger: 9 rows (160-minute blocks) give rows 0 to 3
// Light and 4 to 8 Dark. A single 1440-minute row has rows / 2 == 0 and would be Dark, so rows ==
// 1 makes it Light.
TAllowanceRow DefaultAllowanceRow(int row, int rows) {
    // The first half of the day is the light phase (rows 1 to 6 of 12).
    const bool light = row < rows / 2 || rows == 1;
    return {light ? "Light" : "Dark", DefaultAllowance(light ? "Light" : "Dark")};
}

// Only the exact text "Light" gets 60. Any other label, an empty one included, gets 20.
float DefaultAllowance(const std::string& lightDark) { return lightDark == "Light" ? 60.0f : 20.0f; }

bool IsBlockMinuteChoice(std::int32_t minutes) {
    return std::find(kBlockMinuteChoices.begin(), kBlockMinuteChoices.end(), minutes) != kBlockMinuteChoices.end();
}

// The allowance list starts empty, so the default 120-minute block gives 12 rows here. Pairs and
// Override stay empty until SizeSubjects or RefreshPairs sizes them.
TProtocolSettings::TProtocolSettings() {
    const int rows = BlocksPerDay();
    for (int b = 0; b < rows; ++b) Allowance.push_back(DefaultAllowanceRow(b, rows));
}

bool TProtocolSettings::StimulationOn() const {
    return Type == TProtocolType::WakeStim || Type == TProtocolType::NREMSStim || Type == TProtocolType::REMSStim ||
           Type == TProtocolType::SleepStim;
}

// Returns 0 for NoSD, TSD, RSD and Fragmentation, the same cases in which StimulationOn is false.
std::int32_t TProtocolSettings::StimulationTarget() const {
    switch (Type) {
        case TProtocolType::WakeStim: return 1;
        case TProtocolType::NREMSStim: return 2;
        case TProtocolType::REMSStim: return 3;
        case TProtocolType::SleepStim: return 5;
        default: return 0;
    }
}

// Both refusals leave every field unchanged.
TResult TProtocolSettings::SetBlockMinutes(std::int32_t minutes) {
    if (Recording) return TResult::Failure("The SD block cannot change while recording.");
    if (!IsBlockMinuteChoice(minutes))
        return TResult::Failure("The SD block must be one of 60, 80, 90, 120, 160, 180, 240, 360, 480, 720 or 1440 minutes.");
    BlockMinutes = minutes;
    const int rows = BlocksPerDay();
    // kept counts the rows that existed before. Going from 120 to 90 minutes turns 12 rows into 16
    // and kept is 12, so rows 12 to 15 take defaults. Rows 6 and 7 become Light: at the Dark
    // default of 20 they move to 60, while a row the user set to 35 keeps 35 under its new label.
    // The test compares floats exactly.
    const int kept = std::min<int>(rows, static_cast<int>(Allowance.size()));
    Allowance.resize(static_cast<std::size_t>(rows));
    for (int b = 0; b < rows; ++b) {
        const TAllowanceRow fresh = DefaultAllowanceRow(b, rows);
        TAllowanceRow& row = Allowance[static_cast<std::size_t>(b)];
        // A row still holding the default of its old label takes the default
        // of its new one; a value the user entered stays.
        if (b >= kept || row.Percent == DefaultAllowance(row.LightDark)) row = fresh;
        else row.LightDark = fresh.LightDark;
    }
    // Keeps the window within a shorter block. Validate also caps it at 120, so a 240-minute block
    // still allows at most 120.
    ControlWindowMinutes = std::min(ControlWindowMinutes, BlockMinutes);
    return TResult::Success();
}

// A negative n gives an empty table, and the loop does not run. With n = 3: index 0 has role 1 and
// partner 1, index 1 has role 0 and partner 0, and index 2 has role 1 and no partner.
void TProtocolSettings::RefreshPairs(int n) {
    Pairs.assign(static_cast<std::size_t>(std::max(n, 0)), TPairRow{});
    for (int i = 0; i < n; ++i) {
        Pairs[static_cast<std::size_t>(i)].Role = (i + 1) % 2;
        // Never a subject that does not exist: the last of an odd count has none.
        Pairs[static_cast<std::size_t>(i)].Partner = i % 2 == 1 ? i - 1 : i + 1 < n ? i + 1 : kNoPartner;
    }
}

// The pair table is rebuilt only when the count changes. With DefaultPairs every row takes the
// fresh default; otherwise the first min(old, n) rows are restored from the copy and only the
// added rows are defaults. Override is resized on every call: existing entries stay and added ones
// are 0.
void TProtocolSettings::SizeSubjects(int n) {
    const int old = static_cast<int>(Pairs.size());
    if (n != old) {
        std::vector<TPairRow> kept = Pairs;
        RefreshPairs(n);
        if (!DefaultPairs)
            for (int i = 0; i < std::min(old, n); ++i) {
                TPairRow row = kept[static_cast<std::size_t>(i)];
                if (row.Partner >= n) row.Partner = kNoPartner;  // its partner was deleted
                Pairs[static_cast<std::size_t>(i)] = row;
            }
    }
    Override.resize(static_cast<std::size_t>(std::max(n, 0)), 0);
}

// Reads the fields only and returns the first fault in the order below. The pair rows are checked
// only under TSD or RSD, and only the first n of them.
TResult TProtocolSettings::Validate(int n) const {
    auto bad = [](const std::string& text) { return TResult::Failure(text); };
    if (!IsBlockMinuteChoice(BlockMinutes))
        return bad("The SD block must be one of 60, 80, 90, 120, 160, 180, 240, 360, 480, 720 or 1440 minutes.");
    // A 60-minute block allows 5 to 60 minutes, and a 240-minute block allows 5 to 120.
    if (ControlWindowMinutes < 5 || ControlWindowMinutes > std::min(120, BlockMinutes))
        return bad("The control window must be 5 to " + std::to_string(std::min(120, BlockMinutes)) + " minutes.");
    if (AllowanceMode != 1 && AllowanceMode != 2) return bad("Unknown allowance mode.");
    if (static_cast<int>(Allowance.size()) != BlocksPerDay())
        return bad("The allowance table needs " + std::to_string(BlocksPerDay()) + " rows.");
    // The negated form also refuses NaN, since every comparison with NaN is false; the threshold
    // check below works the same way.
    for (std::size_t b = 0; b < Allowance.size(); ++b)
        if (!(Allowance[b].Percent >= 0.0f && Allowance[b].Percent <= 100.0f))
            return bad("Block " + std::to_string(b + 1) + ": the % of time to sleep must be 0 to 100.");
    auto dhm = [&](const char* what, int d, int h, int m) -> TResult {
        if (d < 0 || d > 20 || h < 0 || h > 23 || m < 0 || m > 59)
            return bad(std::string(what) + " must be 0 to 20 days, 0 to 23 hours and 0 to 59 minutes.");
        return TResult::Success();
    };
    if (TResult r = dhm("The SD latency", LatencyDay, LatencyHour, LatencyMinute); !r) return r;
    if (TResult r = dhm("The SD duration", DurationDay, DurationHour, DurationMinute); !r) return r;
    if (MotorLength < 5 || MotorLength > 600) return bad("The rotation length must be 5 to 600 (x 100 ms).");
    if (DOMode != 1 && DOMode != 2) return bad("The digital out mode must be 1 or 2.");
    if (PulseMs < 10 || PulseMs > 2000) return bad("The mode 1 pulse duration must be 10 to 2000 ms.");
    if (TimeOutSeconds < 2 || TimeOutSeconds > 1000) return bad("The stimulation time out must be 2 to 1000 s.");
    // This leaves exactly 1, 2, 3, 4, 5 and 10.
    if (SecPerPoint < 1 || SecPerPoint > 10 || SecPerPoint == 6 || SecPerPoint == 7 || SecPerPoint == 8 || SecPerPoint == 9)
        return bad("The seconds per point must be 1, 2, 3, 4, 5 or 10.");
    if (ActScoreLength < 2 || ActScoreLength > 10) return bad("The score length must be 2 to 10 s.");
    if (ActSegmentLength != 2 && ActSegmentLength != 4) return bad("The score segment must be 2 or 4 s.");
    if (!(SDMeanRatio >= 0.0f) || !(SDMaxRatio >= 0.0f)) return bad("The activity thresholds must be numbers of 0 or more.");
    if (SimulatedState < 0 || SimulatedState > 3) return bad("Unknown simulated state.");
    if (Type == TProtocolType::TSD || Type == TProtocolType::RSD) {
        if (static_cast<int>(Pairs.size()) < n) return bad("The pair table needs a row for every subject.");
        for (int i = 0; i < n; ++i) {
            const TPairRow& p = Pairs[static_cast<std::size_t>(i)];
            if (p.Role != 0 && p.Role != 1) return bad(Who(i) + ": SD(1)/C(0) must be 1 or 0.");
            // Partners need not name each other in return: subject 1 may pair with 2 while 2 pairs
            // with 3.
            if (p.Partner != kNoPartner && (p.Partner < 0 || p.Partner >= n || p.Partner == i))
                return bad(Who(i) + ": \"Pair with\" must name another subject, 1 to " + std::to_string(n) +
                           ", or \"none\".");
        }
    }
    return TResult::Success();
}

// Loops only over subjects that have a pair row. A subject past the motors that has a partner is
// skipped by the loop and reported only by MotorlessNote.
std::string TProtocolSettings::UnpairedNote(const std::vector<TFileConfig>& subjects) const {
    if (Type != TProtocolType::TSD && Type != TProtocolType::RSD) return {};
    std::string note;
    for (std::size_t i = 0; i < subjects.size() && i < Pairs.size(); ++i) {
        // A partner past the motors is none: nothing rotates it.
        const std::int32_t partner = Pairs[i].Partner;
        // With 10 subjects and kMotorSubjects 8, index 2 paired with index 9 counts as motorless:
        // its line names subject 9 and then gives its role's consequence, since index 2 has a
        // motor.
        const bool motorless = i < static_cast<std::size_t>(kMotorSubjects) && partner >= kMotorSubjects &&
                               partner < static_cast<std::int32_t>(subjects.size());
        if (partner != kNoPartner && !motorless) continue;
        if (!note.empty()) note += "\n";
        note += subjects[i].Info.SubjectName.Str() +
                (motorless ? " is paired with " + subjects[static_cast<std::size_t>(partner)].Info.SubjectName.Str() +
                                 ", which has no motor"
                           : std::string(" has no partner"));
        // A subject past the relay board's motors is rotated by nothing: the
        // motor line below says so, and this one does not promise it.
        if (i >= static_cast<std::size_t>(kMotorSubjects)) note += ".";
        else
            note += Pairs[i].Role == 1 ? ": it is deprived as an SD animal, and no control follows its rotations."
                                       : ": as a control with no SD animal to follow, it is never rotated.";
    }
    if (const std::string motors = MotorlessNote(static_cast<int>(subjects.size())); !motors.empty()) {
        if (!note.empty()) note += "\n";
        note += motors;
    }
    return note;
}

// Groups are joined by "; ", and names or block numbers by ", ". A subject missing from either
// pair table counts as changed. Allowance rows present only in `a` are not listed, and percentages
// are compared exactly.
std::string TProtocolSettings::ChangesFrom(const TProtocolSettings& a, const std::vector<TFileConfig>& subjects,
                                           bool timing, bool pairs, bool allowance) const {
    const auto add = [](std::string& list, const char* separator, const std::string& what) {
        list += (list.empty() ? "" : separator) + what;
    };
    std::string changes;
    if (timing && ControlWindowMinutes != a.ControlWindowMinutes) add(changes, "; ", "the control window");
    if (timing && AllowanceMode != a.AllowanceMode) add(changes, "; ", "\"% of Time\" or \"% of Baseline\"");
    std::string names;
    for (std::size_t i = 0; pairs && i < subjects.size(); ++i) {
        const bool same = i < Pairs.size() && i < a.Pairs.size() && Pairs[i].Role == a.Pairs[i].Role &&
                          Pairs[i].Partner == a.Pairs[i].Partner;
        if (!same) add(names, ", ", subjects[i].Info.SubjectName.Str());
    }
    if (!names.empty()) add(changes, "; ", "the pairing of " + names);
    std::string blocks;
    for (std::size_t b = 0; allowance && b < Allowance.size(); ++b)
        if (b >= a.Allowance.size() || Allowance[b].Percent != a.Allowance[b].Percent)
            add(blocks, ", ", std::to_string(b + 1));
    if (!blocks.empty()) add(changes, "; ", "the % of time to sleep of block " + blocks);
    return changes;
}

// With 8 motors, 9 subjects give "subject 9 is" and 12 give "subjects 9 to 12 are".
std::string TProtocolSettings::MotorlessNote(int subjectCount) {
    if (subjectCount <= kMotorSubjects) return {};
    const std::string first = std::to_string(kMotorSubjects + 1);
    return "Motors exist for subjects 1 to " + std::to_string(kMotorSubjects) + " only: " +
           (subjectCount == kMotorSubjects + 1 ? "subject " + first + " is"
                                                : "subjects " + first + " to " + std::to_string(subjectCount) + " are") +
           " not rotated.";
}

// An index out of range or past the motors gives role 0 with no partner. A partner past the motors
// becomes none, but the row's role is kept.
TPairRow TProtocolSettings::RunPair(int i) const {
    if (i < 0 || i >= kMotorSubjects || i >= static_cast<int>(Pairs.size())) return {0, kNoPartner};
    TPairRow pair = Pairs[static_cast<std::size_t>(i)];
    if (pair.Partner >= kMotorSubjects) pair.Partner = kNoPartner;
    return pair;
}

// LengthDays 2 with LengthHours 3 gives 3 days, and a negative day count counts as 0.
std::int32_t TProtocolSettings::RecordingDays(const TRecordingConfig& c) {
    const bool part = c.LengthHours != 0 || c.LengthMinutes != 0 || c.LengthSeconds != 0;
    return std::max(c.LengthDays, 0) + (part ? 1 : 0);
}

// Blocks are sized from each subject's own SDBlockSeconds, clamped so the division is by at least
// 1 and gives at least one block. Neither the day list nor a day's blocks ever shrinks. With
// SDStartDay 1, SDDurationDays 1 and 3 days: day 0 is baseline, day 1 SD and day 2 recovery.
void TProtocolSettings::ApplyDayConditions(const TRecordingConfig& config, std::vector<TFileConfig>& subjects) {
    const std::int32_t days = RecordingDays(config);
    for (auto& s : subjects) {
        const std::int32_t blockSeconds = std::max(s.Info.SDBlockSeconds, 1);
        const auto blocks = static_cast<std::size_t>(std::max(86400 / blockSeconds, 1));
        // Sized before writing: the list holds every day of the recording.
        if (static_cast<std::int32_t>(s.Days.size()) < days) s.Days.resize(static_cast<std::size_t>(days));
        for (std::size_t j = 0; j < s.Days.size(); ++j) {
            THistoryDay& d = s.Days[j];
            if (d.Blocks.size() < blocks) d.Blocks.resize(blocks);
            d.BlocksPerDay = s.Info.SDBlocksPerDay;
            const auto day = static_cast<std::int32_t>(j);
            const bool baseline = day < config.SDStartDay;
            const bool sd = !baseline && day < config.SDStartDay + config.SDDurationDays;
            d.IsBaselineDay = baseline ? 1 : 0;
            d.IsSDDay = sd ? 1 : 0;
            d.IsRecoveryDay = !baseline && !sd ? 1 : 0;
        }
    }
}

// The choice check keeps 86400 / (BlockMinutes * 60) from dividing by zero, and every choice
// divides the day evenly. Neither Recording nor the control window's range is checked here.
void TProtocolSettings::WriteBlockTiming(std::vector<TFileConfig>& subjects) const {
    if (!IsBlockMinuteChoice(BlockMinutes)) return;
    for (auto& s : subjects) {
        s.Info.SDBlockSeconds = s.Info.SDBlockSeconds2 = BlockMinutes * 60;
        s.Info.SDBlocksPerDay = 86400 / (BlockMinutes * 60);
        s.Info.ControlWindowSeconds = ControlWindowMinutes * 60;
    }
}

// Latency 1 day 30 minutes (88200 s) with duration 1 day (86400 s) gives an end second of 174600.
void TProtocolSettings::WriteWindow(std::vector<TFileConfig>& subjects) const {
    for (auto& s : subjects) {
        s.Info.SDStartSecond = LatencySeconds();
        s.Info.SDEndSecond = LatencySeconds() + DurationSeconds();
        s.SDWindowStart = LatencySeconds();
        s.SDWindowSeconds = DurationSeconds();
    }
}

// Every refusal comes before the first write, and no step after the writes can fail, so either all
// is applied or nothing is.
TResult TProtocolSettings::Update(TRecordingConfig& config, std::vector<TFileConfig>& subjects) const {
    const int n = static_cast<int>(subjects.size());
    if (TResult r = Validate(n); !r) return r;
    // The block arrays of a running recording are sized for its block length.
    if (Recording) {
        for (const auto& s : subjects)
            if (s.Info.SDBlockSeconds != BlockMinutes * 60)
                return TResult::Failure("The SD block cannot change while recording.");
        // The headers of the running recording say which protocol it runs.
        const std::int32_t mode = Type == TProtocolType::TSD ? 1 : Type == TProtocolType::RSD ? 2
                                  : Type == TProtocolType::Fragmentation ? config.SDMode : 0;
        bool stimulationChanged = false;
        for (std::size_t i = 0; i < subjects.size() && i < static_cast<std::size_t>(kStimulationSubjects); ++i)
            stimulationChanged |= subjects[i].Info.StimulationFlag != (StimulationOn() ? 1 : 0);
        if (mode != config.SDMode || stimulationChanged)
            return TResult::Failure("The protocol cannot change while recording.");
    }

    const bool sd = Type == TProtocolType::TSD || Type == TProtocolType::RSD;
    // Without deprivation or stimulation there is no SD window, and without
    // deprivation no roles, pairs or allowances: a recording's header tells
    // its own protocol, not one an earlier run left in the subjects.
    const bool noWindow = Type == TProtocolType::NoSD;
    const bool noDeprivation = !sd && Type != TProtocolType::Fragmentation;
    // Fragmentation leaves SDMode as it was set elsewhere.
    if (Type == TProtocolType::TSD) config.SDMode = 1;
    else if (Type == TProtocolType::RSD) config.SDMode = 2;
    else if (Type != TProtocolType::Fragmentation) config.SDMode = 0;
    // Only whole days go into the configuration; the hours and minutes reach the subjects' seconds
    // through WriteWindow.
    config.SDStartDay = noWindow ? 0 : LatencyDay;
    config.SDDurationDays = noWindow ? 0 : DurationDay;
    config.MotorRotationLength = MotorLength;
    const std::int32_t blockSeconds = BlockMinutes * 60;
    const std::int32_t controlSeconds = ControlWindowMinutes * 60;
    // Under Fragmentation neither branch runs, so roles, pairs and allowances stay as they were.
    for (int i = 0; i < n; ++i) {
        TFileInfor& info = subjects[static_cast<std::size_t>(i)].Info;
        info.SDBlockSeconds = info.SDBlockSeconds2 = blockSeconds;
        info.ControlWindowSeconds = controlSeconds;
        info.SDBlocksPerDay = 86400 / blockSeconds;
        if (sd) {
            const TPairRow pair = RunPair(i);
            info.SDRole = pair.Role;
            info.PairedSubject = pair.Partner;
            info.ScoreByteFlag = 1;
        } else if (noDeprivation) {
            info.SDRole = 0;
            info.PairedSubject = 0;
            info.ScoreByteFlag = 0;
            info.SleepAllowanceMode = 0;
            info.SleepAllowance.fill(0.0f);
        }
        if (i < kStimulationSubjects) info.StimulationFlag = StimulationOn() ? 1 : 0;
        // Keyed on config.SDMode, which under Fragmentation may still be 1 or 2. Mode 1 copies at
        // most kSleepAllowanceSlots rows, and mode 2 leaves the stored percentages as they were.
        if (config.SDMode == 1 || config.SDMode == 2) {
            if (AllowanceMode == 1) {
                info.SleepAllowanceMode = 1;
                config.HistoryBlocksPerDay = BlocksPerDay();
                for (int b = 0; b < BlocksPerDay() && b < kSleepAllowanceSlots; ++b)
                    info.SleepAllowance[static_cast<std::size_t>(b)] = Allowance[static_cast<std::size_t>(b)].Percent;
            } else {
                info.SleepAllowanceMode = 2;
            }
        }
    }
    // Only NoSD zeroes the window; the stimulation types keep theirs.
    if (noWindow) {
        for (auto& s : subjects) {
            s.Info.SDStartSecond = s.Info.SDEndSecond = 0;
            s.SDWindowStart = s.SDWindowSeconds = 0;
        }
    } else {
        WriteWindow(subjects);
    }
    // Runs after the new block seconds were written, so the day blocks are sized for the new block
    // length.
    if (sd) ApplyDayConditions(config, subjects);
    return TResult::Success();
}

}  // namespace korvalin
