// spectra: the "Auto FFT" of the score configuration without the window:
// the epoch spectra of a recording written to its spectral file (".PDD"),
// with the dialog's settings. Defaults: the score file's epoch length (10 s
// without one), "Hanning", 256-sample windows, each channel's stored band;
// the channels computed are those whose records have spectra. A new epoch
// length for a score that holds states is taken only with --yes (the Score
// window's question answered OK): the score file is then rewritten at the
// new length over the recording's epochs. A recording without one whole
// epoch is refused and its companions are left alone.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Commands.h"
#include "Json.h"
#include "recording/SpectrumSettings.h"
#include "recording/TypeNameTable.h"
#include "scoring/AnalysisTexts.h"
#include "recording/CompanionFiles.h"
#include "scoring/EpochSpectra.h"
#include "recording/RecordingLock.h"
#include "scoring/ScoreFile.h"
#include "scoring/SpectraRun.h"
#include "scoring/SpectraSettings.h"

namespace korvalin::cli {

int SpectraCommand(const TCommandLine& line) {
    long seconds = 0, size = 256;
    std::string windowName = "Hanning", path;
    bool yes = false;
    for (const TArgument& a : line.Arguments) {
        if (a.Option == "--epoch-seconds") {
            if (!ParseWhole(a.Value, seconds)) return BadValue("--epoch-seconds needs a whole number", a.Value);
        } else if (a.Option == "--window") {
            windowName = a.Value;
        } else if (a.Option == "--size") {
            if (!ParseWhole(a.Value, size)) return BadValue("--size needs a whole number", a.Value);
        } else if (a.Option == "--yes") {
            yes = true;
        } else {
            path = a.Value;
        }
    }
    const std::int32_t window = TTypeNameTable::FFTWindowId(windowName);
    if (window < 0 || window > fwiTriangle)
        return Fail("unknown window " + windowName + " (Blackman, Hanning, Gauss, Hamming, Rectangle, Triangle)");
    bool sizeListed = false;
    for (std::int32_t w : TSpectraSettings::kWindowSizes) sizeListed |= w == size;
    if (!sizeListed) return BadValue("--size must be 64, 128, 256, 512 or 1024", std::to_string(size));

    TRecordingConfig config;
    TFileConfig reader;
    if (TResult r = OpenRecording(path, config, reader); !r) return Fail(r.Message);
    // Its spectra and score have one writer: held for the run, and refused
    // while a Score window or another command has the recording.
    TRecordingLock lock;
    if (TResult r = lock.Acquire(path); !r) return Fail(r.Message);

    // The epoch length is the score file's unless another is asked for; a
    // score that holds states keeps its epoch length.
    const TCompanionFiles files(path);
    const bool hasScore = files.Exists(kScoreExtension);
    TScoreFile score;
    if (hasScore)
        if (TResult r = score.Read(files.Find(kScoreExtension)); !r) return Fail(r.Message);
    if (seconds == 0) seconds = hasScore ? static_cast<long>(score.Header.RecordSeconds) : 10;
    if (seconds < 0 || !IsEpochLength(static_cast<std::uint32_t>(seconds)))
        return BadValue("--epoch-seconds must be 4, 5, 6, 10, 12, 15, 20 or 30", std::to_string(seconds));
    const auto epochSeconds = static_cast<std::uint32_t>(seconds);
    const std::int64_t recorded = static_cast<std::int64_t>(reader.Info.Days) * 86400 +
                                  static_cast<std::int64_t>(reader.Info.Hours) * 3600 + reader.Info.Minutes * 60 +
                                  reader.Info.Seconds;
    if (recorded / seconds < 1) return Fail(NoWholeEpochText(path, seconds));
    const bool relabel = hasScore && epochSeconds != score.Header.RecordSeconds;
    if (relabel && TSpectraRun::HoldsStates(score) && !yes)
        return Fail(NotAnsweredText(EpochLengthQuestionText(score.Header.RecordSeconds, epochSeconds)));
    // No output may be one of the files the run reads.
    if (TResult r = files.Inputs(kSpectraExtension).Check(files.Find(kSpectraExtension)); !r) return Fail(r.Message);
    if (relabel)
        if (TResult r = files.Inputs(kScoreExtension).Check(files.Find(kScoreExtension)); !r) return Fail(r.Message);

    // The dialog's options with each channel's own band.
    TSpectraSettings settings;
    settings.FillChannelGrid(reader, static_cast<std::int32_t>(epochSeconds));
    settings.Options.WindowId = window;
    settings.Options.Size = static_cast<std::int32_t>(size);
    for (TSpectraRow& row : settings.Rows)
        row.Apply = reader.ADChannels[static_cast<std::size_t>(row.Channel)].OnlineAnalysis != 0;
    settings.ApplyWindowRule();
    for (TSpectraRow& row : settings.Rows) {
        row.Low = reader.ADChannels[static_cast<std::size_t>(row.Channel)].FFTLow;
        row.High = reader.ADChannels[static_cast<std::size_t>(row.Channel)].FFTHigh;
    }
    settings.ApplyToChannels(reader);

    TEpochSpectra spectra;
    const TSpectraOutcome out =
        spectra.Compute(reader, config, static_cast<std::int32_t>(epochSeconds), files.Find(kSpectraExtension));
    for (const std::string& notice : out.Notices) std::fprintf(stderr, "%s\n", notice.c_str());
    if (!out.Complete()) return Fail(out.Result.Message);

    if (relabel) {
        // The score takes the new epoch length, so that the Score window
        // pairs it with this spectral file: rewritten over exactly the
        // recording's epochs.
        // The spectral file is already at the new length: a failure here
        // says so, and how to bring the two together again.
        const std::uint32_t before = score.Header.RecordSeconds;
        const auto failed = [&](const std::string& message) {
            return Fail(message + (message.empty() || message.back() == '.' ? "" : ".") + " " + out.Path +
                        " was already written at the new epoch length of " + std::to_string(epochSeconds) +
                        " s; the score file keeps its " + std::to_string(before) +
                        "-s epochs, so the two do not pair: run spectra again with --epoch-seconds " +
                        std::to_string(before) + ", or again with --yes once the score file can be written.");
        };
        TStderrPrompt prompt;
        score.Reset();
        if (TResult r = score.Open(files.Find(kScoreExtension), prompt); !r) return failed(r.Message);
        if (TResult r = score.ChangeEpochLength(epochSeconds, out.Epochs); !r) return failed(r.Message);
        if (!score.Close())
            return failed("Cannot save Score file " + files.Find(kScoreExtension) +
                          (prompt.LastError.empty() ? std::string() : ": " + prompt.LastError));
    }

    TJson j;
    j.BeginObject()
        .Field("path", out.Path)
        .Field("epochSeconds", out.EpochSeconds)
        .Field("epochs", out.Epochs)
        .Field("recordBytes", out.RecordBytes);
    j.Key("channels").BeginArray();
    for (const TSpectraChannel& c : out.Channels) {
        j.BeginObject()
            .Field("channel", c.Channel + 1)
            .Field("low", c.Low)
            .Field("high", c.High)
            .Field("windows", c.WindowCount)
            .Field("step", c.Step)
            .Field("resolution", c.Resolution)
            .EndObject();
    }
    j.EndArray().EndObject();
    return PrintJson(j);
}

}  // namespace korvalin::cli
