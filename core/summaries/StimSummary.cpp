/*
 * Loads one score file together with its recording header and event log. From these it derives the
 * stimulated seconds per second and per epoch, and it builds the score list, the event list and
 * the per-block sums. Open checks every input before changing any member, so a refusal keeps the
 * previously loaded file; after the checks it resets state, runs BuildStimulation when events were
 * read, and runs UpdateBlocks. ScoreList fills the per-epoch states in Sum that Summarize depends
 * on, so Summarize calls it before summing.
 */
#include "summaries/StimSummary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "common/BinaryFile.h"
#include "common/Clock.h"
#include "common/InputLog.h"
#include "recording/FileConfig.h"
#include "recording/RecordingConfig.h"
#include "scoring/RecordingFit.h"
#include "summaries/SummaryPaths.h"

namespace korvalin {

namespace {

std::string Num(std::int64_t v) { return std::to_string(v); }

// The recording's start as its header keeps it: the date of StartDate and
// the time of day of StartTime; a header without a start date (0, before
// starts were stamped) gives the time alone rather than 1899-12-30.
std::string RecordingStartText(const TFileInfor& info) {
    // The whole days of StartDate give the date; the fractional part of StartTime gives the second
    // of the day, e.g. 3725 prints as 01:02:05.
    const double date = info.StartDate > 0 ? std::floor(info.StartDate) : 0;
    const std::int32_t s = SecondOfDay(info.StartTime - std::floor(info.StartTime));
    char text[64];
    if (date > 0) {
        int y = 0, m = 0, d = 0;
        DecodeDate(date, y, m, d);
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, s / 3600, (s / 60) % 60, s % 60);
    } else {
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", s / 3600, (s / 60) % 60, s % 60);
    }
    return text;
}

}  // namespace

TResult TStimSummary::OpenRecording(const std::string& recordingPath, std::vector<std::string>& notices) {
    return Open(FindBeside(WithoutSuffix(recordingPath), ".slp"), notices);
}

TResult TStimSummary::Open(const std::string& scorePath, std::vector<std::string>& notices) {
    // The log exists before any file is read, so the guard built from it at the end covers every
    // file read during Open.
    TInputLog read;
    notices.clear();
    TScoreFile file;
    if (TResult r = file.Read(scorePath); !r)
        return TResult::Failure("Cannot open score file\n" + scorePath + ": " + ReasonIn(r.Message, scorePath));
    const std::string base = WithoutSuffix(scorePath);
    const auto epochSeconds = static_cast<std::int32_t>(file.Header.RecordSeconds);
    // Seconds covered by the score file's whole epochs.
    const std::int64_t totalSeconds = static_cast<std::int64_t>(file.EpochsInFile()) * epochSeconds;

    // The recording's header gives the start; a score or event log that
    // does not fit the recording was made from another one and is refused.
    const std::string recordingPath = FindBeside(base, ".ODF");
    TRecordingConfig config;
    TFileConfig recording;
    std::string startText;
    // -1 marks a recording that could not be opened; the event fit check below is then skipped.
    std::int64_t recordingSeconds = -1;
    if (TResult r = korvalin::OpenRecording(recordingPath, config, recording); r) {
        startText = "Data Start Time: " + RecordingStartText(recording.Info);
        recordingSeconds = static_cast<std::int64_t>(recording.Info.BlockCount) * recording.Info.BlockSeconds;
        if (const std::string why = ScoreMisfitText(scorePath, file.EpochsInFile(), epochSeconds, recordingPath,
                                                    recordingSeconds);
            !why.empty())
            return TResult::Failure("Cannot open score file\n" + why);
    } else {
        notices.push_back("Cannot open data file\n" + recordingPath + ": " + r.Message);
    }

    // Empty when Mode is not 2, so EventName is left unchanged below.
    const std::string eventPath = Mode == 2 ? FindBeside(base, ".EVE") : std::string();
    std::vector<TStimulationEvent> events;
    bool eventsRead = false;
    if (Mode == 2) {
        TStimulationData data;
        // The checks run in order, and the first that fails only adds a notice: the events stay
        // unread but the scores still load.
        if (totalSeconds > 366LL * 86400) {
            notices.push_back("The stimulation data are listed for at most a year; " + scorePath + " holds " +
                              Num(totalSeconds / 86400) + " days");
        } else if (epochSeconds != 10) {
            notices.push_back("The stimulation data need 10-second epochs; " + scorePath + " has " +
                              Num(epochSeconds) + "-second epochs");
        } else if (TResult r = data.ReadEventFile(eventPath); !r) {
            // The message names the file: a missing one as before, one that is
            // no event log with the reason.
            std::error_code ec;
            // With an error code, symlink_status does not throw; a path that cannot be examined
            // counts as missing.
            const bool missing = !std::filesystem::exists(std::filesystem::symlink_status(eventPath, ec));
            notices.push_back(missing ? "Cannot open event file\n" + eventPath : r.Message);
        } else {
            // Only the first EventCount entries of the file's list are used.
            events.assign(data.Events.begin(), data.Events.begin() + data.Header.EventCount);
            data.CloseEventFile();
            std::int64_t last = 0;
            // The latest event second is the value the fit check compares with the recording's
            // length.
            for (const TStimulationEvent& e : events) last = std::max<std::int64_t>(last, e.Second);
            if (recordingSeconds >= 0)
                if (const std::string why = EventsMisfitText(eventPath, last, recordingPath, recordingSeconds,
                                                             recording.Info.BlockSeconds);
                    !why.empty())
                    return TResult::Failure("Cannot open event file\n" + why);
            eventsRead = true;
        }
    }

    // Members change only from here on; every refusal above has already returned.
    Epochs.assign(file.Epochs().begin(), file.Epochs().begin() + file.EpochsInFile());
    EpochSeconds = epochSeconds;
    ScoreName = scorePath;
    RecordingName = recordingPath;
    if (Mode == 2) EventName = eventPath;
    if (!startText.empty()) StartText = startText;
    // Events stays false until BuildStimulation has run, so CanSummarize refuses a file opened
    // without events.
    Loaded = true;
    Events = false;
    LastOnOpen = false;
    EventSeconds.clear();
    Seconds.clear();
    Sum.StimSeconds.clear();
    Sum.States.clear();
    if (eventsRead) {
        BuildStimulation(events, TotalSeconds());
        Events = true;
        if (LastOnOpen)
            notices.push_back("The last stimulation of " + EventName +
                              " was not switched off: it is counted to the end of the data");
    }
    // A bad analysis start or block length is only a notice: the file stays open with Blocks at 0.
    if (TResult r = UpdateBlocks(); !r) notices.push_back(r.Message);
    FilesRead = TOutputGuard().Add(read);
    return TResult::Success();
}

void TStimSummary::BuildStimulation(const std::vector<TStimulationEvent>& events, std::int64_t totalSeconds) {
    EventSeconds.clear();
    for (const auto& e : events) EventSeconds.push_back(e.Second);
    // One entry per second of the scores: 0 for off, 1 for on.
    Seconds.assign(static_cast<std::size_t>(totalSeconds), 0);
    // From each on event (first, third ...) to the next event the output is
    // on. Seconds are bounded to the data; an event earlier than the one
    // before it changes the state from where the list stands.
    std::int64_t at = 0;
    std::int16_t state = 0;
    for (std::size_t i = 0; i < EventSeconds.size(); ++i) {
        // Worked case with 100 seconds and events at 30 and 50: seconds 0-29 stay 0, seconds 30-49
        // are 1, and seconds 50-99 are 0.
        const std::int64_t e = std::clamp<std::int64_t>(EventSeconds[i], 0, totalSeconds);
        for (; at < e; ++at) Seconds[static_cast<std::size_t>(at)] = state;
        state = i % 2 == 0 ? 1 : 0;
    }
    for (; at < totalSeconds; ++at) Seconds[static_cast<std::size_t>(at)] = state;
    // An odd event count means the last event switched on, and the fill above carried that state
    // to the end.
    LastOnOpen = EventSeconds.size() % 2 == 1;

    // Events are read only with 10-second epochs, so EpochSeconds is 10 here. Seconds left over
    // after the last whole epoch are not summed.
    const std::int64_t epochs = totalSeconds / EpochSeconds;
    Sum.EndSegment = static_cast<std::int32_t>(epochs);
    Sum.StimSeconds.assign(static_cast<std::size_t>(epochs), 0);
    Sum.States.assign(static_cast<std::size_t>(epochs), 0);
    for (std::int64_t i = 0; i < epochs; ++i) {
        std::int16_t n = 0;
        // Each epoch's sum counts its on seconds: 0 to 10 with 10-second epochs.
        for (std::int64_t s = i * EpochSeconds; s < (i + 1) * EpochSeconds; ++s) n += Seconds[static_cast<std::size_t>(s)];
        Sum.StimSeconds[static_cast<std::size_t>(i)] = n;
    }
}

TResult TStimSummary::UpdateBlocks() {
    // StartEpoch is set before the checks, so ScoreList, which ignores the result, still starts at
    // the right epoch. The max calls clamp a negative start to zero and keep a zero epoch length
    // out of the divisor. A start of 3600 s with 10-second epochs gives epoch 360.
    StartEpoch = std::max<std::int64_t>(AnalysisStartSeconds, 0) / std::max(EpochSeconds, 1);
    // Reset so that a failure leaves no blocks to sum.
    Blocks = 0;
    if (BlockSeconds < EpochSeconds || BlockSeconds < 10)
        return TResult::Failure("A block must be at least one epoch long");
    const std::int64_t remaining = TotalSeconds() - AnalysisStartSeconds;
    if (AnalysisStartSeconds < 0 || remaining <= 0)
        return TResult::Failure("The analysis start lies at or after the end of the " + Num(TotalSeconds()) +
                                " s of " + ScoreName);
    // Rounds up so that a partial last block counts: 7300 s remaining with 7200-second blocks
    // gives 2 blocks.
    Blocks = (remaining + BlockSeconds - 1) / BlockSeconds;
    return TResult::Success();
}

TTextGrid TStimSummary::ScoreList() {
    (void)UpdateBlocks();
    const std::int64_t count = static_cast<std::int64_t>(Epochs.size());
    // One row per epoch of the file plus the heading row, but only epochs from StartEpoch on are
    // written; rows past count - StartEpoch stay empty.
    TTextGrid t(static_cast<int>(count + 1), Events ? 15 : 4);
    const char* heads[] = {"Day", "Hour", "Segment", "State", "Stim(Sec)"};
    for (int c = 0; c < 4; ++c) t.Set(0, c, heads[c]);
    if (Events) {
        t.Set(0, 4, heads[4]);
        for (int c = 0; c < 10; ++c) t.Set(0, 5 + c, Num(c));
    }
    // Epochs per hour, at least 1: 360 for 10-second epochs.
    const std::int64_t h = std::max<std::int32_t>(3600 / std::max(EpochSeconds, 1), 1);
    for (std::int64_t i = StartEpoch; i < count; ++i) {
        const std::int64_t k = i - StartEpoch;
        const TScoreSegment& seg = Epochs[static_cast<std::size_t>(i)];
        const std::int16_t state = FoldState(AutoScore ? seg.AutoState() : seg.State());
        // k counts rows from the analysis start. With 10-second epochs, k = 365 is day 1, hour 2,
        // segment 6, and k = 8640 is day 2, hour 1, segment 1.
        t.Set(k + 1, 0, Num(k / 8640 + 1));
        t.Set(k + 1, 1, Num((k / h) % 24 + 1));
        t.Set(k + 1, 2, Num(k % h + 1));
        t.Set(k + 1, 3, Num(state));
        if (Events && i < static_cast<std::int64_t>(Sum.StimSeconds.size())) {
            // This is the only place that fills Sum.States, which is why Summarize lists the
            // scores first.
            Sum.States[static_cast<std::size_t>(i)] = state;
            t.Set(k + 1, 4, Num(Sum.StimSeconds[static_cast<std::size_t>(i)]));
            // Ten per-second cells per epoch, indexed from 10*i; this holds because events load
            // only with 10-second epochs.
            for (int c = 0; c < 10; ++c) t.Set(k + 1, 5 + c, Num(Seconds[static_cast<std::size_t>(10 * i + c)]));
        }
    }
    return t;
}

TTextGrid TStimSummary::EventList() const {
    const std::int64_t n = static_cast<std::int64_t>(EventSeconds.size());
    // A heading row, one row per event, and a last row that stays empty.
    TTextGrid t(static_cast<int>(n + 2), 4);
    t.Set(0, 0, "No.");
    t.Set(0, 1, "Hour");
    t.Set(0, 2, "Sec");
    t.Set(0, 3, "Event");
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t e = EventSeconds[static_cast<std::size_t>(i)];
        t.Set(i + 1, 0, Num(i + 1));
        // The hour and the second within that hour: second 7265 gives 2 and 65.
        t.Set(i + 1, 1, Num(e / 3600));
        t.Set(i + 1, 2, Num(e % 3600));
        // 1 for the first, third and later odd-numbered events, which switch the output on, and 0
        // for the rest; this is the same alternation BuildStimulation uses.
        t.Set(i + 1, 3, Num((i + 1) % 2));
    }
    return t;
}

TResult TStimSummary::Summarize(TTextGrid& table) {
    if (!CanSummarize()) return TResult::Failure("No stimulation events are loaded for " + ScoreName);
    if (TResult r = UpdateBlocks(); !r) return r;
    (void)ScoreList();  // the states of every listed epoch
    if (!Sum.Summarize(static_cast<std::int32_t>(StartEpoch), static_cast<std::int32_t>(Blocks),
                       static_cast<std::int32_t>(Epochs.size()), static_cast<std::int32_t>(BlockSeconds)))
        return TResult::Failure("The blocks could not be summed");
    // Row 0 holds the state names, row 1 the units, row 2 the totals, row 3 is blank, and block c
    // goes in row c + 4. Each state has three columns after the block column.
    table = TTextGrid(static_cast<int>(Blocks + 4), 13);
    table.Set(0, 0, "Block");
    const char* states[] = {"Wake", "NREMS", "REMS", "Sleep"};
    for (int s = 0; s < 4; ++s) {
        table.Set(0, 3 * s + 1, states[s]);
        table.Set(1, 3 * s + 1, "Time (min)");
        table.Set(1, 3 * s + 2, "Stim (min)");
        table.Set(1, 3 * s + 3, "%");
    }
    auto put = [&](std::int64_t row, const TStimBlock& b) {
        for (int s = 1; s <= 4; ++s) {
            // Time and Stim are divided by 60 to show minutes; Percent is shown as stored. State s
            // fills columns 3s-2 to 3s.
            table.Set(row, 3 * (s - 1) + 1, FormatFixed(b.Time[s] / 60.0f, 2, 7));
            table.Set(row, 3 * (s - 1) + 2, FormatFixed(b.Stim[s] / 60.0f, 2, 7));
            table.Set(row, 3 * (s - 1) + 3, FormatFixed(b.Percent[s], 2, 7));
        }
    };
    table.Set(2, 0, "Sum");
    put(2, Sum.Total);
    for (std::int64_t c = 0; c < Blocks; ++c) {
        table.Set(c + 4, 0, Num(c + 1));
        put(c + 4, Sum.Blocks[static_cast<std::size_t>(c)]);
    }
    return TResult::Success();
}

}  // namespace korvalin
