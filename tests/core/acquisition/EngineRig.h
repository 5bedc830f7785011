// An acquisition engine on the pattern board, a manual clock and a scripted
// prompt, recording into a fresh folder: the rig of the engine tests.
#pragma once

#include <memory>
#include <vector>

#include "../common/ScriptedPrompt.h"
#include "../common/TempDir.h"
#include "PatternBoard.h"
#include "acquisition/AcquisitionEngine.h"
#include "acquisition/SubjectSetup.h"

namespace korvalin::test {

struct TEngineRig {
    // subjects with EEG and EMG, a recording of `seconds`, save segments of
    // `saveSeg` seconds, the frequency base; the clock starts at 09:59:50.
    explicit TEngineRig(int subjects = 1, std::int32_t seconds = 3600, std::int32_t saveSeg = 10,
                        std::int32_t base = 1024)
        : Clock(EncodeDate(2026, 12, 12) + EncodeTime(9, 59, 50)), Board(Clock) {
        Config.SetSubjectNumber(subjects);
        Config.SaveSegSeconds = saveSeg;
        Config.FrequencyBase = base;
        Config.LengthDays = seconds / 86400;
        Config.LengthHours = seconds / 3600 % 24;
        Config.LengthMinutes = seconds / 60 % 60;
        Config.LengthSeconds = seconds % 60;
        Subjects = BuildSubjects(Config);
        Engine = std::make_unique<TAcquisitionEngine>(Config, Subjects, Board, Clock, Prompt);
        Settings.Folder = Dir.Path();
        Settings.Timing = TTimingMode::Instant;
    }
    // Runs the 100 ms timer for the given time.
    void RunFor(std::int64_t ms) {
        for (std::int64_t t = 0; t < ms; t += 100) {
            Clock.Advance(100);
            Engine->Tick();
        }
    }
    TTempDir Dir;
    TManualClock Clock;
    TPatternBoard Board;
    TScriptedPrompt Prompt;
    TRecordingConfig Config;
    std::vector<TFileConfig> Subjects;
    TAcquisitionSettings Settings;
    std::unique_ptr<TAcquisitionEngine> Engine;
};

}  // namespace korvalin::test
