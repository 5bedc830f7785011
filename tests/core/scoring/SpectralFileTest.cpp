// The spectral file read back for the Score window: opening and checking
// against the recording and the score's epoch length, the three-page
// spectrum buffers, the drawing arithmetic of the spectra and SEF labels,
// the dialog's spectral settings, and the "Auto FFT" run on a session.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "AnalysisFixtures.h"
#include "scoring/AnalysisTexts.h"
#include "scoring/EpochSpectra.h"
#include "scoring/SpectraDrawing.h"
#include "scoring/SpectraRun.h"
#include "scoring/SpectraSettings.h"
#include "scoring/SpectralFile.h"

using namespace korvalin;
using namespace korvalin::testing;
using korvalin::test::TScriptedPrompt;

namespace {

constexpr int kWideScreen = 1400;  // 180-epoch pages

// EEG (spectra) and EMG at 128 Hz; epoch e of the EEG carries a sine at
// 1 + e mod 20 Hz with amplitude 100 (1 + e mod 7).
TSignalRecording TwoChannels(std::int64_t seconds, std::int32_t epochSeconds = 10) {
    TSignalRecording r;
    r.Seconds = seconds;
    r.BlockSeconds = 10;
    TSignalChannel eeg;
    eeg.Type = ctEEG;
    eeg.Spectra = true;
    eeg.Sample = [epochSeconds](std::int64_t i) {
        const std::int64_t e = i / (128 * epochSeconds);
        return 100.0 * static_cast<double>(1 + e % 7) *
               std::sin(2 * std::numbers::pi * static_cast<double>(1 + e % 20) * static_cast<double>(i) / 128.0);
    };
    TSignalChannel emg;
    emg.Type = ctEMG;
    emg.Sample = [](std::int64_t i) { return static_cast<double>((i * 31) % 97) - 48.0; };
    r.Channels = {eeg, emg};
    return r;
}

// The spectral file of a recording computed with the default settings.
TSpectraOutcome Compute(const std::string& odf, const std::string& pdd, std::int32_t epochSeconds,
                        std::int32_t high = 81) {
    TRecordingConfig config;
    TFileConfig reader;
    EXPECT_TRUE(OpenRecording(odf, config, reader).Ok);
    reader.ADChannels[0].FFTHigh = high;
    TEpochSpectra spectra;
    return spectra.Compute(reader, config, epochSeconds, pdd);
}

TFileConfig Recording(const std::string& odf) {
    TRecordingConfig config;
    TFileConfig file;
    EXPECT_TRUE(OpenRecording(odf, config, file).Ok);
    return file;
}

}  // namespace

TEST(SpectralFile, OpensAFileOfTheRecordingAndReadsItsPages) {
    TTempDir dir;
    const std::string odf = WriteSignalRecording(dir, "Rat.ODF", TwoChannels(3600));
    const std::string pdd = dir.Path("Rat.PDD");
    ASSERT_TRUE(Compute(odf, pdd, 10).Complete());
    const TFileConfig recording = Recording(odf);

    TSpectralFile f;
    const TResult r = f.Open(pdd, recording, 10);
    ASSERT_TRUE(r.Ok) << r.Message;
    EXPECT_EQ(f.EpochCount(), 360);
    EXPECT_EQ(f.RecordBytes(), 324) << "81 values of 4 bytes";
    EXPECT_EQ(f.DataOffset(), 1224 + 1496 + 2 * 512);
    ASSERT_EQ(f.Channels().size(), 1u);
    EXPECT_EQ(f.Channels()[0].Channel, 0);
    EXPECT_EQ(f.Channels()[0].Bins, 81);
    EXPECT_EQ(f.Channels()[0].ShownBins, 41);
    EXPECT_EQ(f.Channels()[0].Resolution, 0.5);

    // Pages of 120 epochs: page 1 around epoch 130 holds epochs 0 .. 359.
    ASSERT_TRUE(f.ReadPage(130, 120));
    EXPECT_EQ(f.LoadedPage(), 1);
    std::vector<float> epoch;
    for (std::int64_t e : {0, 119, 120, 239, 240, 359}) {
        ASSERT_TRUE(f.ReadEpoch(e, epoch));
        const auto slot = f.SlotOf(e);
        ASSERT_EQ(slot, e) << "slot k is epoch (page - 1) x 120 + k";
        const auto s = f.Spectrum(0, slot);
        ASSERT_EQ(s.size(), 81u);
        EXPECT_TRUE(std::equal(s.begin(), s.end(), epoch.begin())) << "epoch " << e;
        // The sine of epoch e peaks at bin 2 (1 + e mod 20).
        EXPECT_EQ(std::max_element(s.begin(), s.end()) - s.begin(), 2 * (1 + e % 20));
    }
    // The first page has no previous page; past the file's end all is zero.
    ASSERT_TRUE(f.ReadPage(5, 180));
    for (std::int32_t slot : {0, 179}) {
        const auto s = f.Spectrum(0, slot);
        EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](float v) { return v == 0.0f; })) << slot;
    }
    EXPECT_EQ(f.SlotOf(0), 180);
    ASSERT_TRUE(f.ReadPage(300, 180));  // page 1: epochs 0 .. 539 of 360
    const auto past = f.Spectrum(0, 360 + 179);
    EXPECT_TRUE(std::all_of(past.begin(), past.end(), [](float v) { return v == 0.0f; }));
    EXPECT_TRUE(f.Spectrum(0, 540).empty());
    EXPECT_TRUE(f.Spectrum(1, 0).empty());
}

TEST(SpectralFile, OlderAndDigitalOutputRecordingsRoundTrip) {
    // Version 1.9 (no other channel kinds, a score byte per block) and a
    // version 2.2 recording with a digital output: the header written is
    // the one read back.
    for (const char* name : {"recording_v19.ODF", "recording_v22_stim.ODF"}) {
        SCOPED_TRACE(name);
        TTempDir dir;
        const std::string odf = dir.Path(name);
        WriteAll(odf, ReadAll(std::string(KORVALIN_FIXTURES) + "/recording/" + name));
        const std::string pdd = dir.Path("Rec.PDD");
        const TSpectraOutcome out = Compute(odf, pdd, 10);
        ASSERT_TRUE(out.Complete()) << out.Result.Message;
        TSpectralFile f;
        const TResult r = f.Open(pdd, Recording(odf), 10);
        ASSERT_TRUE(r.Ok) << r.Message;
        EXPECT_EQ(f.EpochCount(), out.Epochs);
        EXPECT_EQ(f.Header().Info.DOCount, Recording(odf).Info.DOCount);
        std::vector<float> values;
        ASSERT_TRUE(f.ReadEpoch(out.Epochs - 1, values));
        EXPECT_EQ(values.size(), 81u);
    }
}

TEST(SpectralFile, LongEpochsWithWideBandsFitTheirBuffers) {
    // 30-s epochs, the band held to 129 bins: 3 x 180 slots of 129 values.
    TTempDir dir;
    const std::string odf = WriteSignalRecording(dir, "Rat.ODF", TwoChannels(7200, 30));
    const std::string pdd = dir.Path("Rat.PDD");
    ASSERT_TRUE(Compute(odf, pdd, 30, 500).Complete());
    TSpectralFile f;
    ASSERT_TRUE(f.Open(pdd, Recording(odf), 30).Ok);
    EXPECT_EQ(f.Channels()[0].Bins, 129);
    EXPECT_EQ(f.EpochCount(), 240);
    ASSERT_TRUE(f.ReadPage(200, 180));
    std::vector<float> epoch;
    ASSERT_TRUE(f.ReadEpoch(239, epoch));
    const auto s = f.Spectrum(0, f.SlotOf(239));
    ASSERT_EQ(s.size(), 129u);
    EXPECT_TRUE(std::equal(s.begin(), s.end(), epoch.begin()));
}

TEST(SpectralFile, RefusesAMissingDamagedOrMismatchedFile) {
    TTempDir dir;
    const std::string odf = WriteSignalRecording(dir, "Rat.ODF", TwoChannels(600));
    const std::string pdd = dir.Path("Rat.PDD");
    const TFileConfig recording = Recording(odf);
    TSpectralFile f;
    EXPECT_EQ(f.Open(pdd, recording, 10).Message, kFFTFileMissingText);

    ASSERT_TRUE(Compute(odf, pdd, 10).Complete());
    const TBytes good = ReadAll(pdd);

    // Another epoch length than the score's.
    TResult r = f.Open(pdd, recording, 30);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Message, FFTFileMismatchText("its epochs are 10 s, the Score file's 30 s"));

    // Another channel set: a recording with one channel, then another rate.
    TSignalRecording one = TwoChannels(600);
    one.Channels.pop_back();
    TTempDir other;
    const TFileConfig single = Recording(WriteSignalRecording(other, "One.ODF", one));
    r = f.Open(pdd, single, 10);
    EXPECT_EQ(r.Message, FFTFileMismatchText("it has 2 analog channels, the recording 1"));
    TSignalRecording faster = TwoChannels(600);
    faster.Channels[1].Rate = 256;
    const TFileConfig fast = Recording(WriteSignalRecording(other, "Fast.ODF", faster));
    EXPECT_EQ(f.Open(pdd, fast, 10).Message, FFTFileMismatchText("channel 2 differs"));

    // An epoch cut short, and a stored band that cannot be.
    TBytes cut(good.begin(), good.end() - 5);
    WriteAll(pdd, cut);
    EXPECT_EQ(f.Open(pdd, recording, 10).Message, DamagedFFTFileText(pdd, "the file ends inside an epoch"));
    TBytes band = good;
    PutI32(band, 1224 + 1496 + 180, 200);  // FFTHigh of channel 1 past 129
    WriteAll(pdd, band);
    EXPECT_EQ(f.Open(pdd, recording, 10).Message, DamagedFFTFileText(pdd, "channel 1 has an impossible stored band"));
    EXPECT_FALSE(f.IsOpen());

    // A refused file leaves the open one open.
    WriteAll(pdd, good);
    ASSERT_TRUE(f.Open(pdd, recording, 10).Ok);
    WriteAll(dir.Path("Bad.PDD"), cut);
    EXPECT_FALSE(f.Open(dir.Path("Bad.PDD"), recording, 10).Ok);
    EXPECT_TRUE(f.IsOpen());
    EXPECT_EQ(f.Path(), pdd);
    EXPECT_EQ(f.EpochCount(), 60);
}

TEST(SpectraDrawing, LinesAndLabelsAtThePositionsOfTheLayout) {
    TTempDir dir;
    const std::string odf = WriteSignalRecording(dir, "Rat.ODF", TwoChannels(3600));
    const std::string pdd = dir.Path("Rat.PDD");
    const TSpectraOutcome run = Compute(odf, pdd, 10);
    ASSERT_TRUE(run.Complete());
    TSpectralFile f;
    ASSERT_TRUE(f.Open(pdd, Recording(odf), 10).Ok);
    f.Channels()[0].ShownBins = 3;
    f.Channels()[0].Scale = 0.001f;

    // Image 960 x 200, margin 60: columns of (960 - 60) / 3 = 300 pixels;
    // base line 185; bin b of channel 0 in column c at 300 c + 60 + 5 + 3 b.
    ASSERT_TRUE(f.ReadPage(0, 180));
    auto lines = TSpectraDrawing::Lines(f, 0, 960, 200, 60.0f);
    ASSERT_EQ(lines.size(), 6u) << "epoch 0: the current and the next epoch only";
    EXPECT_EQ(lines[0].Column, 1);
    EXPECT_EQ(lines[0].X, 365);
    EXPECT_EQ(lines[1].X, 368);
    EXPECT_EQ(lines[3].Column, 2);
    EXPECT_EQ(lines[3].X, 665);
    for (const auto& l : lines) EXPECT_EQ(l.Base, 185);
    std::vector<float> epoch;
    ASSERT_TRUE(f.ReadEpoch(1, epoch));
    EXPECT_EQ(lines[5].Top, static_cast<std::int32_t>(185.0 - static_cast<double>(epoch[2]) * 0.001f));

    lines = TSpectraDrawing::Lines(f, 7, 960, 200, 60.0f);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0].Column, 0);
    EXPECT_EQ(lines[0].X, 65);
    ASSERT_TRUE(f.ReadEpoch(6, epoch));
    EXPECT_EQ(lines[1].Top, static_cast<std::int32_t>(185.0 - static_cast<double>(epoch[1]) * 0.001f));
    // A huge value draws to the image's top edge; hidden channels draw nothing.
    f.Channels()[0].Scale = 1e30f;
    for (const auto& l : TSpectraDrawing::Lines(f, 7, 960, 200, 60.0f)) EXPECT_GE(l.Top, 0);
    f.Channels()[0].Shown = false;
    EXPECT_TRUE(TSpectraDrawing::Lines(f, 7, 960, 200, 60.0f).empty());
    f.Channels()[0].Shown = true;
    EXPECT_TRUE(TSpectraDrawing::Lines(f, 400, 960, 200, 60.0f).empty()) << "another page than the loaded one";

    // Epoch 3: a 4 Hz sine of amplitude 400 at 0.5 Hz bins.
    const auto edges = run.EdgesAt(0, 3);
    const auto labels = TSpectraDrawing::EdgeLabels(run, f, 3);
    EXPECT_EQ(labels[0], "SEF50: " + TSpectraSettings::ShortestText(edges[0]) + "Hz");
    EXPECT_EQ(labels[0], "SEF50: 4Hz");
    EXPECT_EQ(TSpectraDrawing::EdgeLabel(2, 12.5f), "SEF90: 12.5Hz");
    EXPECT_EQ(TSpectraDrawing::EdgeLabel(3, 0.1f), "SEF95: 0.1Hz");
    EXPECT_EQ(TSpectraDrawing::EdgeLabels(TSpectraOutcome{}, f, 3)[0], "") << "nothing computed in this window";
}

TEST(SpectraSettings, TheGridAndTheWindowRuleOfTheDialog) {
    TTempDir dir;
    TSignalRecording r = TwoChannels(600);
    r.Channels[1].Rate = 100;
    r.FrequencyBase = 10000;
    r.Channels[0].Rate = 200;
    const TFileConfig recording = Recording(WriteSignalRecording(dir, "Rat.ODF", r));
    TSpectraSettings s;
    s.FillChannelGrid(recording, 10);
    ASSERT_EQ(s.Rows.size(), 2u);
    EXPECT_EQ(s.Options.Size, 256);
    EXPECT_EQ(s.Options.WindowId, fwiHanning);
    EXPECT_EQ(s.Options.High, 101) << "the band of the current row's channel (an EEG record's 101)";
    const auto row0 = s.RowTexts(0);
    // n = 2000, w = 256, by hand: count from 2000 / 256 + 1 = 8 up until
    // 1744 divides by count - 1: 1744 / 7 leaves 1, 1744 / 8 = 218; so 9
    // windows at step 218, overlap 38.
    EXPECT_EQ(row0[4], "Yes");
    EXPECT_EQ(row0[5], "Hanning");
    EXPECT_EQ(row0[7], "9");
    EXPECT_EQ(row0[8], "0.78125");
    EXPECT_EQ(row0[10], "101");
    EXPECT_EQ(row0[13], "38");
    EXPECT_EQ(row0[14], "218");
    EXPECT_EQ(s.RowTexts(1)[4], "No");
    EXPECT_EQ(s.RowTexts(1)[5], "");
    EXPECT_EQ(s.ResolutionText(), "0.78125");
    EXPECT_EQ(s.WindowNumberText(), "9");
    EXPECT_EQ(s.FromText(), "From 0 Hz");
    EXPECT_EQ(s.ToText(), "To 78.125 Hz");  // (101 - 1) x 0.78125
    EXPECT_EQ(s.HighMaximum(), 127);
    EXPECT_EQ(TSpectraSettings::GridCaption(recording), "File Information: 2 AD Channels 0 DO Channels");

    // The EMG row: "Apply FFT", "Triangle", window 128, OK; 100 Hz x 10 s
    // and w 128: 1000 - 128 = 872 = 8 x 109, count 9, step 109.
    s.SelectRow(1);
    EXPECT_FALSE(s.Options.Apply);
    s.Options.Apply = true;
    s.Options.WindowId = fwiTriangle;
    s.SetWindowSize(128);
    s.StoreFFTRow();
    const auto row1 = s.RowTexts(1);
    EXPECT_EQ(row1[12], "5");
    EXPECT_EQ(row1[5], "Triangle");
    EXPECT_EQ(row1[7], "9");
    EXPECT_EQ(row1[14], "109");
    EXPECT_EQ(s.RowTexts(0)[12], "5") << "one set of options for every spectral channel";

    // 128 Hz at 10-s epochs and w 256: 9 windows, overlap and step 128, 0.5 Hz.
    TSignalRecording d = TwoChannels(600);
    const TFileConfig defaults = Recording(WriteSignalRecording(dir, "Def.ODF", d));
    TSpectraSettings t;
    t.FillChannelGrid(defaults, 10);
    const auto row = t.RowTexts(0);
    EXPECT_EQ(row[7], "9");
    EXPECT_EQ(row[8], "0.5");
    EXPECT_EQ(row[13], "128");
    EXPECT_EQ(row[14], "128");
    // A window longer than the epoch keeps the row's previous settings.
    t.SetEpochSeconds(4);
    t.SetWindowSize(1024);
    EXPECT_FALSE(t.Rows[0].Fits);
    EXPECT_EQ(t.Rows[0].Size, 256);
    TFileConfig applied = Recording(WriteSignalRecording(dir, "App.ODF", d));
    t.SetWindowSize(512);
    t.ApplyToChannels(applied);
    EXPECT_EQ(applied.ADChannels[0].FFTSize, 512);
    EXPECT_EQ(applied.ADChannels[0].FFTWindowCount, 1);
    EXPECT_EQ(applied.ADChannels[0].OnlineAnalysis, 1);
    EXPECT_EQ(applied.ADChannels[1].OnlineAnalysis, 0);
}

TEST(SpectraRun, AutoFFTOnASessionKeepsThePageAndAsksBeforeRelabellingStates) {
    TTempDir dir;
    const std::string odf = WriteSignalRecording(dir, "Rat.ODF", TwoChannels(3600));
    TScriptedPrompt prompt;
    TScoringSession session(prompt, kWideScreen);
    ASSERT_TRUE(session.OpenRecording(odf).Ok);
    ASSERT_TRUE(session.StartScoring(0, 3600).Ok);
    session.KeyDown('1', 0);  // one scored epoch: the score holds states
    const std::vector<std::int16_t> page = session.FileConfig.ADChannels[0].History16;

    TSpectraSettings settings;
    settings.FillChannelGrid(session.FileConfig, static_cast<std::int32_t>(session.RecordSeconds()));
    TSpectralFile spectral;
    TSpectraRun run;
    TProgressLog log;
    TSpectraOutcome out = run.Run(session, settings, spectral, prompt, std::ref(log));
    ASSERT_TRUE(out.Complete()) << out.Result.Message;
    EXPECT_EQ(out.MessageLine, kFFTFileOpenedText);
    EXPECT_TRUE(spectral.IsOpen());
    EXPECT_EQ(spectral.LoadedPage(), 0);
    EXPECT_EQ(spectral.EpochCount(), 360);
    EXPECT_TRUE(run.Computed());
    EXPECT_EQ(session.FileConfig.ADChannels[0].History16, page) << "the window's page is untouched";
    EXPECT_EQ(log.Texts.size(), 2u);

    // 30-s epochs over a score that holds states: asked; Cancel runs nothing.
    settings.SetEpochSeconds(30);
    prompt.Answers = {TPromptAnswer::Cancel};
    const TBytes before = ReadAll(dir.Path("Rat.PDD"));
    out = run.Run(session, settings, spectral, prompt);
    EXPECT_TRUE(out.Cancelled);
    EXPECT_TRUE(prompt.WasAsked(EpochLengthQuestionText(10, 30)));
    EXPECT_EQ(ReadAll(dir.Path("Rat.PDD")), before);
    EXPECT_EQ(session.RecordSeconds(), 10u);
    EXPECT_EQ(spectral.EpochSeconds(), 10);

    // OK: the file and the score take 30-s epochs; scoring restarts.
    prompt.Answers = {TPromptAnswer::Ok};
    out = run.Run(session, settings, spectral, prompt);
    ASSERT_TRUE(out.Complete()) << out.Result.Message;
    EXPECT_EQ(session.RecordSeconds(), 30u);
    EXPECT_EQ(session.EndSegment(), 120);
    EXPECT_EQ(spectral.EpochSeconds(), 30);
    EXPECT_EQ(spectral.EpochCount(), 120);
    EXPECT_EQ(GetI32(ReadAll(dir.Path("Rat.slp")), 472), 30) << "saved with the new epoch length";
}
