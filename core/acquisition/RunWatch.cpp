/*
 * Judges when a run is over by polling the engine after each tick. The run ends when every subject
 * is done, or when the engine's total of seconds processed stops changing for StallMs on the
 * monotonic clock. Over keeps the last total and the time it changed between calls.
 */
#include "acquisition/RunWatch.h"

namespace korvalin {

TRunWatch::TRunWatch(const TAcquisitionEngine& engine, int subjects, IClock& clock, std::int64_t stallSeconds)
    : Engine(engine), Subjects(subjects), Clock(clock), StallMs(stallSeconds * 1000) {}

bool EverySubjectDone(const TAcquisitionEngine& engine, int subjects) {
    // An idle engine counts as done whatever the subjects' phases are.
    if (engine.State() == TEngineState::Idle) return true;
    for (int s = 0; s < subjects; ++s)
        if (engine.Phase(s) == TSubjectPhase::Recording || engine.Phase(s) == TSubjectPhase::Stopping) return false;
    return true;
}

bool TRunWatch::Over() {
    if (EverySubjectDone(Engine, Subjects)) return true;
    const std::int64_t now = Clock.MonotonicMs();
    const std::int64_t seconds = Engine.SecondsProcessedTotal();
    // LastSeconds starts at -1, so the first call always counts as a change and starts the stall
    // timer at that call's time.
    if (seconds != LastSeconds) {
        LastSeconds = seconds;
        LastChangeMs = now;
    }
    // Once set, the stall flag stays set, and Over keeps returning true.
    if (now - LastChangeMs >= StallMs) StalledFlag = true;
    return StalledFlag;
}

std::string TRunWatch::StallText() const {
    return "The board delivered no data for " + std::to_string(StallMs / 1000) + " s after second " +
           std::to_string(LastSeconds < 0 ? 0 : LastSeconds) + " of the scan.";
}

std::string ShortRecordingText(const std::string& path, std::int64_t blocks, std::int32_t blockSeconds,
                               std::int64_t askedSeconds) {
    if (blockSeconds <= 0) return path + ": the recording holds no whole block.";
    // The asked time is rounded down to whole blocks. With 35 s asked and 10 s blocks, whole is
    // 30; 2 blocks give 20 s, so the text reads "20 s recorded of the 30 s asked."
    const std::int64_t whole = askedSeconds / blockSeconds * blockSeconds;
    const std::int64_t recorded = blocks * blockSeconds;
    if (recorded >= whole) return {};
    return path + ": " + std::to_string(recorded) + " s recorded of the " + std::to_string(whole) + " s asked.";
}

}  // namespace korvalin
