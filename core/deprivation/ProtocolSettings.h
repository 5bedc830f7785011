// The deprivation and stimulation protocol as the protocol window, the
// criteria editor's shared controls and the Online Score tab hold it. The
// windows edit this object; the per-second control reads it every second
// (no copy is kept for a running recording). Update writes it into the
// recording configuration and the subjects: every field is checked first,
// then everything is applied, or nothing with the reason.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "acquisition/BoardDriver.h"
#include "common/Result.h"
#include "deprivation/OnlineStates.h"
#include "recording/FileConfig.h"
#include "recording/RecordingConfig.h"

namespace korvalin {

enum class TProtocolType { NoSD, TSD, RSD, Fragmentation, WakeStim, NREMSStim, REMSStim, SleepStim };
enum class TDirectionRule { Random = 0, SemiRandom = 1, Left = 2, Right = 3 };

// Block lengths (minutes) the block spinner offers: its steps of 10 from 60
// to 1440 that divide the day.
inline constexpr std::array<std::int32_t, 11> kBlockMinuteChoices = {60, 80, 90, 120, 160, 180, 240, 360, 480, 720, 1440};
bool IsBlockMinuteChoice(std::int32_t minutes);

// Subjects with a stimulation output, and with a motor on the relay board.
inline constexpr int kStimulationSubjects = kSubjectOutputs;
inline constexpr int kMotorSubjects = 8;

// "Pair with" of a subject that has no partner (the last of an odd count
// by default): deprived alone as an SD animal, never rotated as a control.
inline constexpr std::int32_t kNoPartner = -1;

struct TPairRow {
    std::int32_t Role = 0;     // 1 sleep-deprived, 0 control
    std::int32_t Partner = 0;  // subject index (0-based), or kNoPartner
};

struct TAllowanceRow {
    std::string LightDark;  // "Light" or "Dark"
    float Percent = 0;      // "% of Time to Sleep"
};

// The allowance grid's default row b of `rows`: the first half of the day
// "Light", the rest "Dark", each with its label's default percentage.
TAllowanceRow DefaultAllowanceRow(int row, int rows);
// The default "% of Time to Sleep" of a "Light" (60) or "Dark" (20) row.
float DefaultAllowance(const std::string& lightDark);

class TProtocolSettings {
public:
    // ---- "Sleep Deprivation/Stimulation" tab
    TProtocolType Type = TProtocolType::NoSD;
    std::int32_t BlockMinutes = 120;
    std::int32_t ControlWindowMinutes = 12;
    std::int32_t AllowanceMode = 1;  // 1 "% of Time", 2 "% of Baseline"
    std::vector<TAllowanceRow> Allowance;
    std::int32_t LatencyDay = 1, LatencyHour = 0, LatencyMinute = 0;
    std::int32_t DurationDay = 1, DurationHour = 0, DurationMinute = 0;
    std::int32_t MotorLength = 20;  // 100 ms units
    TDirectionRule Direction = TDirectionRule::SemiRandom;
    bool DefaultPairs = true;
    std::vector<TPairRow> Pairs;  // one per subject
    // ---- "Digital Out" tab
    std::int32_t DOMode = 2;
    std::int32_t PulseMs = 1000;
    std::int32_t TimeOutSeconds = 2;
    std::vector<std::uint8_t> Override;  // per subject ("Override" column)
    // ---- "Online Score" tab
    bool EEGScoring = true;  // "EEG-Based Scoring"; false: "Activity-Based Scoring"
    bool WeightedSum = false;
    std::int32_t SecPerPoint = 1;
    std::array<std::uint8_t, kParameterCount> Use{1, 1, 1, 1, 1, 1};
    std::array<std::int32_t, kParameterCount> ParameterKind{0, 0, 2, 3, 8, 1};
    std::int32_t ActScoreLength = 5;   // "Score Length (sec)", 2 to 10
    std::int32_t ActSegmentLength = 2; // "Score Segment (Sec)", 2 or 4
    float SDMeanRatio = 0.25f;         // "SD/Mean"
    float SDMaxRatio = 0.30f;          // "SD/Max"
    // ---- the Record window's simulation radios: 0 none, 1 W, 2 N, 3 R
    std::int32_t SimulatedState = 0;
    // The block length is locked while a recording runs.
    bool Recording = false;

    TProtocolSettings();

    bool SDOn() const { return Type == TProtocolType::TSD || Type == TProtocolType::RSD || Type == TProtocolType::Fragmentation; }
    bool StimulationOn() const;
    // 1 Wake, 2 NREMS, 3 REMS, 5 Sleep; 0 without stimulation.
    std::int32_t StimulationTarget() const;
    // Blocks per day of the current block length.
    std::int32_t BlocksPerDay() const { return 1440 / BlockMinutes; }

    // The block spinner: only the choices that divide the day; refused while
    // recording. The allowance rows follow the block count and are labelled
    // anew: entered values are kept, rows holding their old label's default
    // and new rows take their new label's default. The control window's
    // maximum follows the block.
    TResult SetBlockMinutes(std::int32_t minutes);
    // The default pairing for n subjects: 1 SD with 2, 3 SD with 4, ...; the
    // last of an odd count is an SD animal with no partner.
    void RefreshPairs(int subjectCount);
    // Sizes the per-subject lists for n subjects (new rows: default pairs, no
    // override); a kept row whose partner is gone has no partner.
    void SizeSubjects(int subjectCount);
    // What happens to each subject without a partner under TSD or RSD, one
    // line each, then which subjects have no motor to rotate them ("" when
    // every subject has a partner and a motor, or no deprivation is chosen).
    std::string UnpairedNote(const std::vector<TFileConfig>& subjects) const;
    // What these settings (the protocol window's controls as shown) set
    // otherwise than `applied` (the protocol in force), in words: "the control
    // window; \"% of Time\" or \"% of Baseline\"; the pairing of Subject1,
    // Subject2; the % of time to sleep of block 1, 2"; "" when none. Only the
    // groups whose controls were edited are compared: `timing` the control
    // window and the allowance mode, `pairs` the pair rows of `subjects`
    // (named by subject), `allowance` the "% of Time to Sleep" rows.
    std::string ChangesFrom(const TProtocolSettings& applied, const std::vector<TFileConfig>& subjects, bool timing,
                            bool pairs, bool allowance) const;
    // Which of n subjects have no motor on the relay board ("" when all have one).
    static std::string MotorlessNote(int subjectCount);
    // The role and partner subject i runs with under TSD or RSD, as its
    // header records them: the pair table's, except that a subject past the
    // relay board's motors is never rotated (undeprived, no partner), and a
    // subject paired with one of those has no partner to follow or be
    // followed by.
    TPairRow RunPair(int subject) const;

    std::int32_t LatencySeconds() const { return LatencyDay * 86400 + LatencyHour * 3600 + LatencyMinute * 60; }
    std::int32_t DurationSeconds() const { return DurationDay * 86400 + DurationHour * 3600 + DurationMinute * 60; }

    // Every field within its control's range; the reason otherwise.
    TResult Validate(int subjectCount) const;
    // The protocol window's "OK": checks everything, then writes everything
    // into the configuration and subjects (nothing on a fault).
    TResult Update(TRecordingConfig& config, std::vector<TFileConfig>& subjects) const;
    // Releasing the block or control-window up-down: every subject's block
    // length (and blocks per day) and control window, at once.
    void WriteBlockTiming(std::vector<TFileConfig>& subjects) const;
    // Releasing a latency or duration up-down: every subject's SD window
    // (start, length and end), at once.
    void WriteWindow(std::vector<TFileConfig>& subjects) const;
    // Sets each subject's day conditions for a recording of the configured
    // length (days sized first; baseline, SD or recovery).
    static void ApplyDayConditions(const TRecordingConfig& config, std::vector<TFileConfig>& subjects);
    // Days of a recording: whole days, plus one when any of hours, minutes or seconds is set.
    static std::int32_t RecordingDays(const TRecordingConfig& config);
};

}  // namespace korvalin
