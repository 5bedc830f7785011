/*
 * Fills and checks the Auto Run tab's controls and turns them into a schedule's run state.
 * SetBlockCount splits 24 hours evenly into blocks, and Validate range-checks the fields before
 * the panel applies them. Apply converts durations and pulse times into step counts and per-block
 * window ends, and Reset rewinds the counters for a new run. ChangesFrom lists differences in
 * words, and StartSecond joins the date part and the time-of-day part into whole seconds.
 */
#include "deprivation/RelaySchedule.h"

#include <cmath>

namespace korvalin {

// Twelve blocks give 120 minutes each: 2 h 0 min.
TScheduleControls::TScheduleControls() { SetBlockCount(12); }

void TScheduleControls::SetBlockCount(std::int32_t blocks) {
    // An out-of-range count is ignored and the previous layout stays.
    if (blocks < 1 || blocks > TWindowBlocks::kMaxBlocks) return;
    BlockCount = blocks;
    // Integer division: 7 blocks give 205 minutes (3 h 25 min), and the remaining 5 minutes of the
    // day fall in no block.
    const std::int32_t minutes = 1440 / blocks;
    BlockHours = minutes / 60;
    BlockMinutes = minutes % 60;
    Latency.fill(0);
    // All kMaxBlocks rows are filled, even those beyond BlockCount.
    OnWindow.fill(static_cast<float>(minutes));
}

TResult TScheduleControls::Validate() const {
    auto bad = [](const std::string& t) { return TResult::Failure(t); };
    if (DurationDays < 0 || DurationDays > 365 || DurationHours < 0 || DurationHours > 24 || DurationMinutes < 0 ||
        DurationMinutes > 59 || DurationSeconds < 0 || DurationSeconds > 59)
        return bad("The total duration must be 0 to 365 days, 0 to 24 hours, 0 to 59 minutes and 0 to 59 seconds.");
    if (OnMinutes < 0 || OnMinutes > 7200 || OnSeconds < 1 || OnSeconds > 7200)
        return bad("The on time must be 0 to 7200 minutes and 1 to 7200 seconds.");
    // Off seconds are capped at 60, while on seconds may reach 7200.
    if (OffMinutes < 0 || OffMinutes > 7200 || OffSeconds < 1 || OffSeconds > 60)
        return bad("The off time must be 0 to 7200 minutes and 1 to 60 seconds.");
    if (BlockCount < 1 || BlockCount > TWindowBlocks::kMaxBlocks) return bad("The blocks per 24 hours must be 1 to 24.");
    if (BlockHours < 0 || BlockHours > 24 || BlockMinutes < 0 || BlockMinutes > 59)
        return bad("The block size must be 0 to 24 hours and 0 to 59 minutes.");
    if (BlockHours == 0 && BlockMinutes == 0) return bad("The block size must be longer than 0 h 0 min.");
    for (int q = 0; q < BlockCount; ++q) {
        const auto i = static_cast<std::size_t>(q);
        // Only the first BlockCount rows are checked. The !(x >= 0) test also rejects NaN, and the
        // 1e6 cap bounds the sum that Apply truncates into an int32 WindowEnd.
        if (Latency[i] < 0 || !(OnWindow[i] >= 0.0f) || !std::isfinite(OnWindow[i]) || Latency[i] + OnWindow[i] > 1e6f)
            return bad("Block " + std::to_string(q + 1) + ": the latency and on time must be minutes of 0 or more.");
    }
    return TResult::Success();
}

std::string TScheduleControls::ChangesFrom(const TScheduleControls& a, bool motor) const {
    std::string changes;
    const auto changed = [&changes](bool differs, const char* what) {
        // Phrases are joined with ", " in the fixed order of the calls below.
        if (differs) changes += (changes.empty() ? "" : ", ") + std::string(what);
    };
    changed(DurationDays != a.DurationDays || DurationHours != a.DurationHours || DurationMinutes != a.DurationMinutes ||
                DurationSeconds != a.DurationSeconds,
            "the total duration");
    // The start day and its time of day, to the second, as the schedule keeps them.
    const auto second = [](double date, double time) {
        // Rounds to the nearest second: date 45000.7 with time 0.5 gives 45000 * 86400 + 43200.
        return std::floor(std::floor(date) * 86400.0 + (time - std::floor(time)) * 86400.0 + 0.5);
    };
    // This side's start mode decides whether the start date and time count.
    changed(StartMode != TStartMode::Instant && second(StartDate, StartTime) != second(a.StartDate, a.StartTime),
            "the start date and time");
    changed(Steady != a.Steady, "the run style");
    changed(!Steady && (OnMinutes != a.OnMinutes || OnSeconds != a.OnSeconds || OffMinutes != a.OffMinutes ||
                        OffSeconds != a.OffSeconds),
            "the pulse times");
    changed(motor && (DirLeft != a.DirLeft || DirRight != a.DirRight || DirRandom != a.DirRandom ||
                      DirSemiRandom != a.DirSemiRandom),
            "the rotation direction");
    bool blocks = BlockCount != a.BlockCount || BlockHours != a.BlockHours || BlockMinutes != a.BlockMinutes;
    // The loop stops at the first differing row and runs only when the counts are equal.
    for (int q = 0; !blocks && q < BlockCount && q < TWindowBlocks::kMaxBlocks; ++q) {
        const auto i = static_cast<std::size_t>(q);
        blocks = Latency[i] != a.Latency[i] || OnWindow[i] != a.OnWindow[i];
    }
    changed(blocks, "the circadian time blocks");
    changed(Use != a.Use, "the \"Use\" box");
    return changes;
}

void TRelaySchedule::Reset() {
    Elapsed = 0;
    OnCounter = 0;
    // OffCounter starts from OffStart, not 0, so the first pulsatile switch-on timing matches what
    // "OK" applied; a SemiCounter of 3 forces the first semi-random draw.
    OffCounter = OffStart;
    Started = 0;
    SemiCounter = 3;
    OnPhase = 0;
    WasActive = 0;
    SwitchedOn = 0;
}

void TRelaySchedule::Apply(const TScheduleControls& c, bool motor) {
    StartDate = c.StartDate;
    StartTime = c.StartTime;
    DurationDays = c.DurationDays;
    DurationHours = c.DurationHours;
    DurationMinutes = c.DurationMinutes;
    DurationSeconds = c.DurationSeconds;
    // For 1 day 2 h 0 min 0 s this is 93600.
    TotalSeconds = c.DurationDays * 86400 + c.DurationHours * 3600 + c.DurationMinutes * 60 + c.DurationSeconds;
    StartMode = c.StartMode;
    Steady = c.Steady ? 1 : 0;
    Pulsatile = c.Steady ? 0 : 1;
    OnSeconds = c.OnMinutes * 60 + c.OnSeconds;
    OffSeconds = c.OffMinutes * 60 + c.OffSeconds;
    OnPhase = 0;
    // OffStart takes only the seconds part: off 1:02 gives OffStart 2 against OffSeconds 62, so
    // the first switch-on comes 60 steps after Reset.
    OffCounter = OffStart = c.OffSeconds;
    Window.BlockCount = c.BlockCount;
    Window.BlockLength = c.BlockHours * 3600 + c.BlockMinutes * 60;
    if (motor) {
        DirLeft = c.DirLeft ? 1 : 0;
        DirRight = c.DirRight ? 1 : 0;
        DirRandom = c.DirRandom ? 1 : 0;
        DirSemiRandom = c.DirSemiRandom ? 1 : 0;
    }
    Use = c.Use ? 1 : 0;
    // Rows beyond BlockCount keep their old values.
    for (int q = 0; q < c.BlockCount && q < TWindowBlocks::kMaxBlocks; ++q) {
        const auto i = static_cast<std::size_t>(q);
        Window.Latency[i] = c.Latency[i];
        Window.OnMinutes[i] = c.OnWindow[i];
        // Latency 30 plus on 45.5 minutes gives a window end of 75 minutes.
        Window.WindowEnd[i] = static_cast<std::int32_t>(std::trunc(static_cast<float>(c.Latency[i]) + c.OnWindow[i]));
    }
}

double TRelaySchedule::StartSecond() const {
    // StartDate 45000.9 with StartTime 0.25 gives 45000.25 days, which is 3888021600 seconds; the
    // 1e-6 keeps an exact second from flooring one second low.
    const double start = std::floor(StartDate) + (StartTime - std::floor(StartTime));
    return std::floor(start * 86400.0 + 1e-6);
}

}  // namespace korvalin
