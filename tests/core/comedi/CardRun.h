// A one-subject recording through the acquisition engine on a Comedi board
// already opened, answering the engine's questions from a script.
#pragma once

#include <memory>
#include <vector>

#include "../common/ScriptedPrompt.h"
#include "../common/TempDir.h"
#include "acquisition/AcquisitionEngine.h"
#include "acquisition/SubjectSetup.h"
#include "comedi/BoardChoice.h"
#include "comedi/ComediBoard.h"

namespace korvalin::test {

struct TCardRun {
    TTempDir Dir;
    TScriptedPrompt Prompt;
    TRecordingConfig Config;
    std::vector<TFileConfig> Subjects;
    std::unique_ptr<TAcquisitionEngine> Engine;

    // With a frequency base (0: the default's), the channels are recorded at
    // 100 Hz; the engine drives `driver` when given, else the board.
    TCardRun(TComediBoard& board, IClock& clock, std::int64_t seconds, std::int32_t base = 0,
             TBoardDriver* driver = nullptr) {
        Config.SetSubjectNumber(1);
        Config.SaveSegSeconds = 10;
        Config.LengthDays = static_cast<std::int32_t>(seconds / 86400);
        Config.LengthHours = static_cast<std::int32_t>(seconds / 3600 % 24);
        Config.LengthMinutes = static_cast<std::int32_t>(seconds / 60 % 60);
        Config.LengthSeconds = static_cast<std::int32_t>(seconds % 60);
        if (base > 0) Config.FrequencyBase = base;
        Subjects = BuildSubjects(Config);
        if (base > 0)
            for (auto& s : Subjects)
                for (auto& ch : s.ADChannels) {
                    ch.Rate = 100;
                    ch.OnlineAnalysis = 0;
                }
        Engine = std::make_unique<TAcquisitionEngine>(Config, Subjects, driver ? *driver : board, clock, Prompt);
        board.SetNeeds(BoardNeedsOf(Subjects, false, false));
    }
    TResult Start() {
        TAcquisitionSettings settings;
        settings.Folder = Dir.Path();
        settings.Timing = TTimingMode::Instant;
        return Engine->StartRecording(settings);
    }
};

}  // namespace korvalin::test
