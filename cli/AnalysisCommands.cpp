// measure, correlate and hrv: the detail view's measurements, the
// correlation window's pairs and the "ECG - HRV" window's beats (of the
// first ECG channel, --seconds of it from the epoch on, 120 by default)
// for one epoch of a recording, read as the Score window's page buffers
// hold it (the page around the epoch loaded, nothing past the recorded
// epochs). The epoch length is the score file's
// (10 s without one) unless --epoch-seconds gives another; nothing is
// written.
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "Commands.h"
#include "Json.h"
#include "analyses/EpochAnalysis.h"
#include "analyses/HrvBeats.h"
#include "analyses/HrvStretch.h"
#include "recording/TypeNameTable.h"
#include "scoring/AnalysisTexts.h"
#include "recording/CompanionFiles.h"
#include "scoring/PageData.h"
#include "scoring/RecordingFit.h"
#include "scoring/ScoreFile.h"
#include "scoring/ScoreLayout.h"

namespace korvalin::cli {

namespace {

// Options shared by measure, correlate and hrv; ParseRequest fills it and LoadEpoch may then
// change Seconds.
struct TEpochRequest {
    std::string Path;
    // Stays -1 until --epoch gives a whole number of 0 or more.
    long Epoch = -1;
    // 0 means not given: LoadEpoch then takes the score file's epoch length, or 10 s when there is
    // no score file.
    long Seconds = 0;
    // Checked only against EMG channels, in MeasureCommand.
    long MicroSegments = 20;
    // Read only by hrv, through --seconds.
    long SegmentSeconds = THrvStretch::kDefaultSeconds;
};

// Reads the common options; returns an exit code, or -1 to go on.
int ParseRequest(const TCommandLine& line, TEpochRequest& q) {
    // Each operand overwrites Path, so the last one given is the recording; options not named here
    // are passed over without complaint.
    for (const TArgument& a : line.Arguments) {
        const std::string& v = a.Value;
        if (a.IsOperand()) {
            q.Path = v;
        } else if (a.Option == "--epoch") {
            if (!ParseWhole(v, q.Epoch) || q.Epoch < 0) return BadValue("--epoch needs a whole number from 0", v);
        } else if (a.Option == "--epoch-seconds") {
            if (!ParseWhole(v, q.Seconds)) return BadValue("--epoch-seconds needs a whole number", v);
        } else if (a.Option == "--microsegments") {
            if (!ParseWhole(v, q.MicroSegments) || q.MicroSegments < 1)
                return BadValue("--microsegments needs a whole number above 0", v);
        } else if (a.Option == "--seconds") {
            // The value must lie in THrvStretch's range and be a multiple of 10, so 35 is refused
            // even though it lies within the range.
            if (!ParseWhole(v, q.SegmentSeconds) || q.SegmentSeconds < THrvStretch::kMinimumSeconds ||
                q.SegmentSeconds > THrvStretch::kMaximumSeconds || q.SegmentSeconds % 10 != 0)
                return BadValue("--seconds must be 10, 20, ... or 120", v);
        }
    }
    return -1;
}

// Days and hours are widened to 64 bits before multiplying; e.g. 1 day, 2 h, 3 min and 4 s give
// 86400 + 7200 + 180 + 4 = 93784 s.
std::int64_t RecordedSeconds(const TFileConfig& reader) {
    return static_cast<std::int64_t>(reader.Info.Days) * 86400 + static_cast<std::int64_t>(reader.Info.Hours) * 3600 +
           reader.Info.Minutes * 60 + reader.Info.Seconds;
}

// A recording with the page around the requested epoch loaded.
struct TLoadedEpoch {
    TRecordingConfig Config;
    TFileConfig Reader;
    // Pages is built from Reader, so Reader must stay declared before it to be constructed first.
    TPageData Pages{Reader};
    std::int32_t Slot = -1;   // the epoch's slot in the buffers
    std::int64_t Epochs = 0;  // whole epochs recorded
};

// Opens the recording and loads the page around the epoch; returns an exit
// code, or -1 to go on.
int LoadEpoch(TEpochRequest& q, TLoadedEpoch& e) {
    // q is taken by reference because the resolved epoch length is written back into q.Seconds,
    // which Head later reports.
    TRecordingConfig& config = e.Config;
    TFileConfig& reader = e.Reader;
    TPageData& pages = e.Pages;
    if (TResult r = OpenRecording(q.Path, config, reader); !r) return Fail(r.Message + " (" + q.Path + ")");
    const TCompanionFiles files(q.Path);
    // Only when --epoch-seconds was not given; an explicit length is kept even when a score file
    // holds another one.
    if (q.Seconds == 0) {
        q.Seconds = 10;
        if (files.Exists(kScoreExtension)) {
            const std::string scorePath = files.Find(kScoreExtension);
            TScoreFile score;
            if (TResult r = score.Read(scorePath); !r) return Fail(r.Message);
            // The epoch length of another recording's score means nothing here.
            if (const std::string why = ScoreMisfitText(scorePath, score.EpochsInFile(), score.Header.RecordSeconds,
                                                        q.Path, RecordedSeconds(reader));
                !why.empty())
                return Fail(why);
            q.Seconds = static_cast<long>(score.Header.RecordSeconds);
        }
    }
    // The negative test comes first, so the cast to unsigned never turns a negative value into a
    // large one.
    if (q.Seconds < 0 || !IsEpochLength(static_cast<std::uint32_t>(q.Seconds)))
        return BadValue("--epoch-seconds must be 4, 5, 6, 10, 12, 15, 20 or 30", std::to_string(q.Seconds));
    // Integer division drops a trailing part epoch: 86405 s at 10 s gives 8640 epochs, numbered 0
    // to 8639.
    const std::int64_t epochs = RecordedSeconds(reader) / q.Seconds;
    if (epochs < 1) return Fail(NoWholeEpochText(q.Path, q.Seconds));
    if (q.Epoch >= epochs)
        return Fail("epoch " + std::to_string(q.Epoch) + " is past the last whole epoch " + std::to_string(epochs - 1) +
                    " of " + q.Path);
    pages.Configure(TScoreLayout::PageSegmentsFor(1024), static_cast<std::int32_t>(q.Seconds));
    // The buffers are sized only after Configure has set the page and the epoch length, and before
    // Load fills them.
    pages.SizeBuffers();
    if (!pages.Load(static_cast<std::int32_t>(q.Epoch), static_cast<std::int32_t>(epochs)))
        return Fail(std::string(kCannotReadDataText) + " (" + q.Path + ")");
    e.Epochs = epochs;
    // A negative slot means the loaded buffers do not hold the epoch, and this is reported as a
    // read failure.
    e.Slot = pages.SlotOf(q.Epoch);
    if (e.Slot < 0) return Fail(std::string(kCannotReadDataText) + " (" + q.Path + ")");
    return -1;
}

// Written first in each command's object; epoch_seconds is the length after LoadEpoch resolved it.
void Head(TJson& j, const TEpochRequest& q) {
    j.Field("recording", q.Path);
    j.Field("epoch", static_cast<std::int64_t>(q.Epoch));
    j.Field("epoch_seconds", static_cast<std::int64_t>(q.Seconds));
}

// Keys keep the detail view's column titles, with units in brackets; whole-number fields are
// widened to 64 bits for the JSON writer.
void Measurements(TJson& j, const TEpochMeasurements& m) {
    j.Key("measurements").BeginObject();
    j.Field("Rate", static_cast<std::int64_t>(m.Rate));
    j.Field("Seconds", static_cast<std::int64_t>(m.Seconds));
    j.Field("Samples", static_cast<std::int64_t>(m.Samples));
    j.Field("Maximum", m.Maximum);
    j.Field("Minimum", m.Minimum);
    j.Field("Difference", m.Difference);
    j.Field("MaxPos", static_cast<std::int64_t>(m.MaxPos));
    j.Field("MinPos", static_cast<std::int64_t>(m.MinPos));
    j.Field("MinToMax", static_cast<std::int64_t>(m.MinToMax));
    j.Field("Max(ms)", m.MaxMs);
    j.Field("Min(ms)", m.MinMs);
    j.Field("MinToMax(ms)", m.MinToMaxMs);
    j.Field("Mean", m.Mean);
    j.Field("MAmp", m.MAmp);
    j.Field("AmpSD", m.AmpSD);
    j.Field("Scale", m.Scale);
    j.Field("FD", m.FD);
    j.Field("HFD", m.HFD);
    j.EndObject();
}

// Rows are numbered from 1; SD, Max and Min are indexed by the size of Mean, so all four must be
// equally long.
void MicroSegmentTable(TJson& j, const TChannelEpoch& e) {
    const TMicroSegment& s = e.MicroSegments;
    j.Key("microsegments").BeginObject();
    j.Field("count", static_cast<std::int64_t>(s.Mean.size()));
    j.Field("length", static_cast<std::int64_t>(e.MicroSegmentLength));
    j.Key("rows").BeginArray();
    for (std::size_t p = 0; p < s.Mean.size(); ++p) {
        j.BeginObject();
        j.Field("MSegment", static_cast<std::int64_t>(p + 1));
        j.Field("Mean Amp", s.Mean[p]);
        j.Field("SD", s.SD[p]);
        j.Field("Max", s.Max[p]);
        j.Field("Min", s.Min[p]);
        j.EndObject();
    }
    j.EndArray();
    // There are four summary rows, each a statistic taken across the microsegments' means, maxima
    // and minima; e.g. "SD" holds SDOfMean, SDOfMax and SDOfMin.
    const struct {
        const char* Title;
        double Mean, Max, Min;
    } summary[] = {{"Mean", s.MeanOfMean, s.MeanOfMax, s.MeanOfMin},
                   {"SD", s.SDOfMean, s.SDOfMax, s.SDOfMin},
                   {"Max", s.MaxOfMean, s.MaxOfMax, s.MaxOfMin},
                   {"Min", s.MinOfMean, s.MinOfMax, s.MinOfMin}};
    for (const auto& r : summary) {
        j.Key(r.Title).BeginObject();
        j.Field("Mean Amp", r.Mean);
        j.Field("Max", r.Max);
        j.Field("Min", r.Min);
        j.EndObject();
    }
    j.Field("Active MS", static_cast<std::int64_t>(s.ActiveCount));
    j.EndObject();
}

// Every beat field is written as it stands, unlike hrv, which leaves out values that are not
// finite.
void CycleTable(TJson& j, const TEcgCycles& c) {
    j.Key("cycles").BeginObject();
    j.Key("beats").BeginArray();
    for (const TEcgBeat& b : c.Beats) {
        j.BeginObject();
        j.Field("Cycle", static_cast<std::int64_t>(b.Number));
        j.Field("QRS(ms)", b.R);
        j.Field("RR(ms)", b.RR);
        j.Field("Rate", b.Rate);
        j.Field("P(ms)", b.P);
        j.Field("PR(ms)", b.PR);
        j.Field("T(ms)", b.T);
        j.Field("QT(ms)", b.QT);
        j.EndObject();
    }
    j.EndArray();
    j.Key("Means").BeginObject();
    j.Field("RR(ms)", c.MeanRR);
    j.Field("Rate", c.MeanRate);
    j.Field("PR(ms)", c.MeanPR);
    j.Field("QT(ms)", c.MeanQT);
    j.EndObject();
    j.Field("heart_rate_per_second", c.HeartRate);
    // The per-second rate times 60, e.g. 1.5 beats per second gives 90 per minute.
    j.Field("heart_rate_per_minute", c.HeartRate * 60.0);
    j.EndObject();
}

}  // namespace

int MeasureCommand(const TCommandLine& line) {
    TEpochRequest q;
    // A code of 0 or more from parsing or loading ends the command with that code; -1 means go on.
    if (const int code = ParseRequest(line, q); code >= 0) return code;
    TLoadedEpoch loaded;
    if (const int code = LoadEpoch(q, loaded); code >= 0) return code;
    const TFileConfig& reader = loaded.Reader;
    // Each microsegment needs at least one sample of the epoch.
    for (std::size_t ch = 0; ch < reader.ADChannels.size(); ++ch) {
        const TADChannelConfig& c = reader.ADChannels[ch];
        // Samples in one epoch of the channel: e.g. 128 Hz for 10 s gives 1280, so --microsegments
        // 2000 is refused for that channel.
        const std::int64_t n = static_cast<std::int64_t>(c.Rate) * q.Seconds;
        // Only EMG channels are checked, and the first one with too few samples refuses the whole
        // command before any analysis.
        if (c.ChannelType == ctEMG && q.MicroSegments > n)
            return Fail("--microsegments " + std::to_string(q.MicroSegments) + " is more than the " + std::to_string(n) +
                        " samples of an epoch of channel " + std::to_string(ch + 1) + " (" + c.TypeName.Str() + ") of " +
                        q.Path);
    }
    // The analysis works on the loaded slot with the resolved epoch length and microsegment count.
    const auto channels = TEpochAnalysis::Analyze(reader, loaded.Slot, static_cast<std::int32_t>(q.Seconds),
                                                  static_cast<std::int32_t>(q.MicroSegments));
    TJson j;
    j.BeginObject();
    Head(j, q);
    j.Field("microsegment_count", static_cast<std::int64_t>(q.MicroSegments));
    j.Key("channels").BeginArray();
    for (const TChannelEpoch& e : channels) {
        j.BeginObject();
        // Channels are numbered from 1 in the output, as in correlate and hrv.
        j.Field("channel", static_cast<std::int64_t>(e.Channel + 1));
        j.Field("type_name", e.TypeName);
        j.Field("float", e.Float);
        Measurements(j, e.Measures);
        if (e.HasMicroSegments) MicroSegmentTable(j, e);
        else if (e.ChannelType == ctEMG) j.Key("microsegments").String("fewer samples than microsegments");
        if (e.HasCycles) CycleTable(j, e.Cycles);
        j.EndObject();
    }
    j.EndArray();
    j.EndObject();
    return PrintJson(j);
}

int CorrelateCommand(const TCommandLine& line) {
    TEpochRequest q;
    if (const int code = ParseRequest(line, q); code >= 0) return code;
    TLoadedEpoch loaded;
    if (const int code = LoadEpoch(q, loaded); code >= 0) return code;
    const TFileConfig& reader = loaded.Reader;
    TCorrelationPairs pairs;
    // The last slot handed to Correlate comes from RangeEndSlot, given three times the page's
    // segment count.
    const std::int32_t endSlot =
        TEpochAnalysis::RangeEndSlot(loaded.Slot, q.Epoch, loaded.Epochs, 3 * loaded.Pages.PageSegments());
    TEpochAnalysis::Correlate(reader, loaded.Slot, static_cast<std::int32_t>(q.Seconds), endSlot, pairs);
    TJson j;
    j.BeginObject();
    Head(j, q);
    j.Key("channels").BeginArray();
    for (std::size_t ch = 0; ch < reader.ADChannels.size(); ++ch) {
        j.BeginObject();
        j.Field("channel", static_cast<std::int64_t>(ch + 1));
        j.Field("type_name", reader.ADChannels[ch].TypeName.Str());
        j.Field("rate", static_cast<std::int64_t>(reader.ADChannels[ch].Rate));
        j.EndObject();
    }
    j.EndArray();
    j.Key("pairs").BeginArray();
    for (const TCorrelation& p : pairs.Results) {
        j.BeginObject();
        j.Field("pair", static_cast<std::int64_t>(p.Index + 1));
        j.Field("channel1", static_cast<std::int64_t>(p.Channel1 + 1));
        j.Field("channel2", static_cast<std::int64_t>(p.Channel2 + 1));
        j.Field("samples", static_cast<std::int64_t>(p.SampleCount));
        const bool computed = p.State == TPairState::Computed;
        // Any state other than Computed or Skipped is reported as "undefined".
        j.Field("state", std::string(computed ? "computed" : p.State == TPairState::Skipped ? "skipped" : "undefined"));
        const double none = std::numeric_limits<double>::quiet_NaN();
        // r is NaN unless the pair was computed, and t and z are NaN unless HasTZ holds.
        j.Field("r", computed ? p.R : none);
        j.Field("t", p.HasTZ() ? p.T : none);
        j.Field("z", p.HasTZ() ? p.Z : none);
        j.EndObject();
    }
    j.EndArray();
    j.EndObject();
    return PrintJson(j);
}

int HrvCommand(const TCommandLine& line) {
    TEpochRequest q;
    if (const int code = ParseRequest(line, q); code >= 0) return code;
    TLoadedEpoch loaded;
    if (const int code = LoadEpoch(q, loaded); code >= 0) return code;
    const TFileConfig& reader = loaded.Reader;
    // A negative result means the recording has no ECG channel.
    const std::int32_t channel = THrvStretch::FirstEcgChannel(reader);
    if (channel < 0) return Fail("no ECG channel in " + q.Path);
    const TADChannelConfig& c = reader.ADChannels[static_cast<std::size_t>(channel)];
    // The window's analysis of the current epoch: its place within the page.
    const TPageData& pages = loaded.Pages;
    // The slot is counted from the start of the buffers; subtracting one page's segments gives the
    // offset Read expects, e.g. slot 250 with 180 segments per page gives 70.
    const std::int32_t n = loaded.Slot - pages.PageSegments();
    const auto stretch = THrvStretch::Read(reader, static_cast<std::size_t>(channel), pages.PageSegments(),
                                           static_cast<std::int32_t>(q.Seconds), n,
                                           static_cast<std::int32_t>(q.SegmentSeconds),
                                           THrvStretch::HeldSeconds(pages, loaded.Epochs));
    THrvBeats beats;
    // Beats are found at the ECG channel's own sampling rate.
    beats.Detect(stretch, c.Rate);
    TJson j;
    j.BeginObject();
    Head(j, q);
    j.Field("channel", static_cast<std::int64_t>(channel + 1));
    j.Field("type_name", c.TypeName.Str());
    j.Field("rate", static_cast<std::int64_t>(c.Rate));
    j.Field("segment_seconds", static_cast<std::int64_t>(q.SegmentSeconds));
    j.Field("samples", static_cast<std::int64_t>(stretch.size()));
    j.Field("beat_count", static_cast<std::int64_t>(beats.BeatCount));
    j.Key("beats").BeginArray();
    // Writes a value only when it is finite, so a value that is not finite leaves out its key
    // instead of being written.
    const auto found = [&j](const char* key, double v) {
        if (std::isfinite(v)) j.Field(key, v);
    };
    for (const TEcgBeat& b : beats.Beats) {
        j.BeginObject();
        j.Field("index", static_cast<std::int64_t>(b.Number));
        found("r_ms", b.R);
        found("rr_ms", b.RR);
        found("rate", b.Rate);
        found("p_ms", b.P);
        found("pr_ms", b.PR);
        found("t_ms", b.T);
        found("qt_ms", b.QT);
        j.EndObject();
    }
    j.EndArray();
    j.Key("means").BeginObject();
    j.Field("rr_ms", beats.MeanRR);
    j.Field("rate", beats.MeanRate);
    j.Field("pr_ms", beats.MeanPR);
    j.Field("qt_ms", beats.MeanQT);
    j.EndObject();
    j.Field("heart_rate_per_second", beats.HeartRate);
    // Beats per minute from the per-second heart rate, e.g. 1.2 gives 72.
    j.Field("mean_rate_bpm", beats.HeartRate * 60.0);
    j.EndObject();
    return PrintJson(j);
}

}  // namespace korvalin::cli
