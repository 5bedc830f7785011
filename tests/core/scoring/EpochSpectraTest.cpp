// The epoch spectra: the window rule, the mean power per epoch and channel
// against numpy, the spectral file's bytes at offsets worked out by hand
// from the record layouts, the channels left out, the stored band, the
// fresh page of every epoch, creation failures and cancelling.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>

#include "AnalysisFixtures.h"
#include "scoring/AnalysisTexts.h"
#include "scoring/EpochSpectra.h"
#include "scoring/SpectraSettings.h"

using namespace korvalin;
using namespace korvalin::testing;

namespace {

// The file layout, by hand: configuration 1224 bytes, file-information
// block 1496, 512 per analog channel head (no other channels here).
constexpr std::size_t kDataStart1 = 1224 + 1496 + 512;  // one analog channel
// The file-information block starts right after the 1224-byte configuration. The first analog
// channel head starts after that block, at 2720.
constexpr std::size_t kInforAt = 1224;
constexpr std::size_t kHeadAt = 1224 + 1496;

// Builds an EEG channel that produces sample i through f. The spectra flag decides whether the
// channel asks for epoch spectra.
TSignalChannel Channel(std::int32_t rate, std::function<double(std::int64_t)> f, bool spectra = true) {
    TSignalChannel c;
    c.Type = ctEEG;
    c.Rate = rate;
    c.Spectra = spectra;
    c.Sample = std::move(f);
    return c;
}

// Opens a written recording and gives every spectral channel these settings.
void OpenWithSettings(const std::string& path, TRecordingConfig& config, TFileConfig& reader, std::int32_t window,
                      std::int32_t size, std::int32_t low, std::int32_t high) {
    // A failed ASSERT here leaves only this helper, so the calling test goes on with an unopened
    // reader and fails at its own checks.
    ASSERT_TRUE(OpenRecording(path, config, reader).Ok);
    // Only channels that want online analysis get the window, size and band. Every other channel
    // keeps the settings it was written with.
    for (auto& c : reader.ADChannels)
        if (c.OnlineAnalysis) {
            c.FFTWindow = window;
            c.FFTSize = size;
            c.FFTLow = low;
            c.FFTHigh = high;
        }
}

}  // namespace

// Each row gives, for N samples and a window of W, the window count, the step and the overlap. The
// overlap is always W minus the step, except for the no-window row, where all three are 0. For
// 1280 and 256: (1280 - 256) / 128 = 8 steps, so 9 windows.
TEST(EpochSpectra, WindowRuleTable) {
    struct TCase {
        std::int64_t N;
        std::int32_t W, Count, Step, Overlap;
    };
    // Worked out by hand from the rule.
    const TCase cases[] = {
        {1280, 256, 9, 128, 128},  // 128 Hz x 10 s: a multiple, half overlap
        {1000, 256, 4, 248, 8},    // 100 Hz x 10 s: 744 / 3 = 248
        {320, 256, 2, 64, 192},    // 64 / 1
        {256, 256, 1, 128, 128},   // one window; the step of the half overlap
        {1270, 256, 7, 169, 87},   // 1014 divides by 6 after 4 and 5 fail
        {3840, 256, 29, 128, 128}, // 128 Hz x 30 s
        {512, 512, 1, 256, 256},
        {257, 256, 2, 1, 255},
        {10, 256, 0, 0, 0},        // shorter than one window: none
    };
    for (const TCase& c : cases) {
        const TWindowLayout l = TSpectraSettings::WindowRule(c.N, c.W);
        EXPECT_EQ(l.Count, c.Count) << c.N << " / " << c.W;
        EXPECT_EQ(l.Step, c.Step) << c.N << " / " << c.W;
        EXPECT_EQ(l.Overlap, c.Overlap) << c.N << " / " << c.W;
        // Fits is true exactly when at least one window fits the epoch.
        EXPECT_EQ(l.Fits(), c.Count > 0);
        if (l.Count > 1) {
            // The last window must end on the epoch's last sample. For 1000 and 256: 3 * 248 + 256
            // = 1000.
            EXPECT_EQ(static_cast<std::int64_t>(l.Count - 1) * l.Step + c.W, c.N) << "ends at the epoch's end";
        }
    }
}

// 1280 samples at 128 Hz make one 10-s epoch. The head uses 9 windows at a step of 128, the same
// as the rule's row for 1280 and 256, so the windows cover the epoch exactly.
TEST(EpochSpectra, FiveHertzSinePeaksInBinTen) {
    std::vector<std::int16_t> x(1280);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<std::int16_t>(std::lround(1000 * std::sin(2 * std::numbers::pi * 5.0 * i / 128.0)));
    TADChannelHead h;
    h.Rate = 128;
    h.FFTSize = 256;
    h.FFTWindow = fwiHanning;
    h.FFTWindowCount = 9;
    h.FFTStep = 128;
    TEpochSpectra s;
    // The call returns true only when the samples hold every window the head asks for.
    ASSERT_TRUE(s.EpochSpectrum(x.data(), 1280, h));
    const auto& w = s.Work();
    // A 256-point transform at 128 Hz gives bins 0 to 128, which is 129 bins.
    EXPECT_EQ(std::max_element(w.begin(), w.begin() + 129) - w.begin(), 10);  // 5 Hz / 0.5 Hz per bin
    // Past bin 128, every value in the work spectrum must be exactly zero.
    for (std::size_t j = 129; j < w.size(); ++j) ASSERT_EQ(w[j], 0.0f) << j;
}

// There are six reference cases with expected spectra and edges. Each one writes a one-channel
// recording, computes its spectral file and compares both the header fields and the data with
// those references.
TEST(EpochSpectra, SpectraAndEdgesMatchNumpyAndTheFileLayout) {
    const auto cases = ReadSpectraCases();
    ASSERT_EQ(cases.size(), 6u);
    for (const TSpectraCase& k : cases) {
        SCOPED_TRACE("case " + std::to_string(k.Id));
        TTempDir dir;
        TSignalRecording r;
        // The recording runs for exactly Epochs epochs, and its block length equals the epoch
        // length given to Compute.
        r.Seconds = static_cast<std::int64_t>(k.Seconds) * k.Epochs;
        r.BlockSeconds = k.Seconds;
        r.FrequencyBase = k.Base;
        TSignalChannel c = Channel(k.Rate, [&](std::int64_t i) { return k.Samples.at(static_cast<std::size_t>(i)); });
        // Each case can store its samples either as floats or as integers, so both read paths are
        // checked.
        c.Float = k.Float != 0;
        r.Channels = {c};
        const std::string path = WriteSignalRecording(dir, "Rat.ODF", r);
        TRecordingConfig config;
        TFileConfig reader;
        OpenWithSettings(path, config, reader, k.Window, k.Size, k.Low, k.High);
        TEpochSpectra spectra;
        const std::string pdd = dir.Path("Rat.PDD");
        const TSpectraOutcome out = spectra.Compute(reader, config, k.Seconds, pdd);
        ASSERT_TRUE(out.Complete()) << out.Result.Message;
        ASSERT_EQ(out.Channels.size(), 1u);
        EXPECT_EQ(out.Channels[0].WindowCount, k.Count);
        EXPECT_EQ(out.Channels[0].Step, k.Step);

        const TBytes b = ReadAll(pdd);
        // Each epoch's record stores one 4-byte float per bin from StoredLow up to StoredHigh. For
        // example, a band of 0 to 129 gives 516 bytes per epoch.
        const std::size_t bins = static_cast<std::size_t>(k.StoredHigh - k.StoredLow);
        // The data start at 3232 bytes (1224 + 1496 + 512), and the records follow with no gaps.
        ASSERT_EQ(b.size(), kDataStart1 + k.Epochs * 4 * bins) << "configuration, header, one record per epoch";
        EXPECT_EQ(GetF32(b, 0), 2.2f) << "the recording's configuration leads";
        EXPECT_EQ(GetI32(b, kInforAt + 472), k.Seconds) << "BlockSeconds = the epoch length";
        EXPECT_EQ(GetI32(b, kInforAt + 488), 1) << "analog channels";
        EXPECT_EQ(b[kHeadAt + 100], 1) << "OnlineAnalysis";
        EXPECT_EQ(GetI32(b, kHeadAt + 176), k.StoredLow);
        EXPECT_EQ(GetI32(b, kHeadAt + 180), k.StoredHigh);
        EXPECT_EQ(GetI32(b, kHeadAt + 184), k.Size);
        EXPECT_EQ(GetI32(b, kHeadAt + 188), k.Window);
        EXPECT_EQ(GetI32(b, kHeadAt + 192), k.Count);
        EXPECT_EQ(GetI32(b, kHeadAt + 196), k.StoredHigh) << "FFTHighBin";
        // The head stores the overlap as window size minus step, and FFTHighBin repeats the stored
        // upper bound.
        EXPECT_EQ(GetI32(b, kHeadAt + 200), k.Size - k.Step) << "FFTOverlap";
        EXPECT_EQ(GetI32(b, kHeadAt + 204), k.Step);
        double resolution = 0;
        // memcpy reads the 8-byte double in host byte order from a place that may not be aligned.
        // The expected resolution is rate over size, for example 128 / 256 = 0.5 Hz.
        std::memcpy(&resolution, b.data() + kHeadAt + 240, 8);
        EXPECT_EQ(resolution, static_cast<double>(k.Rate) / k.Size);

        for (int e = 0; e < k.Epochs; ++e)
            for (std::size_t v = 0; v < bins; ++v) {
                const double want = k.Spectra[e][v];
                // The value for epoch e and bin v sits at data start + (e * bins + v) * 4.
                const double got = GetF32(b, kDataStart1 + (e * bins + v) * 4);
                // The tolerance is relative (2e-6) plus a small absolute part (1e-3), so bins near
                // zero do not fail on rounding.
                ASSERT_NEAR(got, want, 2e-6 * std::abs(want) + 1e-3) << "epoch " << e << " bin " << k.StoredLow + v;
            }
        for (int e = 0; e < k.Epochs; ++e) {
            // EdgesAt gives four edges for channel 0 and epoch e. They are compared exactly, after
            // conversion to float.
            const auto edges = out.EdgesAt(0, e);
            for (int q = 0; q < 4; ++q) EXPECT_EQ(edges[q], static_cast<float>(k.Edges[e][q])) << "epoch " << e << " edge " << q;
        }
    }
}

TEST(EpochSpectra, EveryEpochIsComputedFromItsOwnSamplesAtThirtySecondEpochs) {
    // 2 hours of 30-s epochs: 240 epochs over two pages of 180; epoch e
    // carries a sine of 1 + e mod 37 Hz, so its peak is bin 2 (1 + e mod 37).
    TTempDir dir;
    TSignalRecording r;
    r.Seconds = 7200;
    r.BlockSeconds = 30;
    r.Channels = {Channel(128, [](std::int64_t i) {
        // An epoch is 128 * 30 = 3840 samples, so sample i belongs to epoch i / 3840.
        const std::int64_t e = i / (128 * 30);
        // The tone is 1 to 37 Hz, so the peak falls in bins 2 to 74 at 0.5 Hz per bin. For
        // example, epoch 40 gives 40 % 37 = 3, then 4 Hz, then bin 8.
        return 2000 * std::sin(2 * std::numbers::pi * static_cast<double>(1 + e % 37) * static_cast<double>(i) / 128.0);
    })};
    const std::string path = WriteSignalRecording(dir, "Rat.ODF", r);
    TRecordingConfig config;
    TFileConfig reader;
    OpenWithSettings(path, config, reader, fwiHanning, 256, 0, 129);
    TEpochSpectra spectra;
    const TSpectraOutcome out = spectra.Compute(reader, config, 30, dir.Path("Rat.PDD"));
    ASSERT_TRUE(out.Complete()) << out.Result.Message;
    ASSERT_EQ(out.Epochs, 240);
    // 3840 samples with a window of 256 give 29 windows at a step of 128, the same as the rule
    // table's row.
    EXPECT_EQ(out.Channels[0].WindowCount, 29);
    const TBytes b = ReadAll(dir.Path("Rat.PDD"));
    for (int e = 0; e < 240; ++e) {
        std::size_t peak = 0;
        // The search starts from bin 0 and replaces it only on a strictly greater value, so a tie
        // keeps the lower bin.
        for (std::size_t v = 1; v < 129; ++v)
            if (GetF32(b, kDataStart1 + (e * 129 + v) * 4) > GetF32(b, kDataStart1 + (e * 129 + peak) * 4)) peak = v;
        ASSERT_EQ(peak, static_cast<std::size_t>(2 * (1 + e % 37))) << "epoch " << e;
    }
}

TEST(EpochSpectra, AChannelShorterThanOneWindowIsLeftOutWithANotice) {
    TTempDir dir;
    TSignalRecording r;
    r.Seconds = 60;
    // At 16 Hz, a 10-s epoch holds 160 samples, fewer than one 256-sample window.
    TSignalChannel slow = Channel(16, [](std::int64_t i) { return 100.0 * (i % 3); });  // 160 samples per epoch
    slow.Type = ctTMP;
    r.Channels = {Channel(128, [](std::int64_t i) { return 50.0 * std::sin(0.3 * i); }), slow};
    const std::string path = WriteSignalRecording(dir, "Rat.ODF", r);
    TRecordingConfig config;
    TFileConfig reader;
    OpenWithSettings(path, config, reader, fwiHanning, 256, 0, 81);
    TEpochSpectra spectra;
    // 60 s in 10-s epochs gives 6 epochs.
    const TSpectraOutcome out = spectra.Compute(reader, config, 10, dir.Path("Rat.PDD"));
    ASSERT_TRUE(out.Complete()) << out.Result.Message;
    ASSERT_EQ(out.Notices.size(), 1u);
    // The notice names the channel's index (1) and its type, and compares the 160 samples with the
    // 256-sample window.
    EXPECT_EQ(out.Notices[0], WindowTooLongText(1, "TMP", 160, 256));
    ASSERT_EQ(out.Channels.size(), 1u);
    EXPECT_EQ(out.Channels[0].Channel, 0);
    const TBytes b = ReadAll(dir.Path("Rat.PDD"));
    const std::size_t head2 = kHeadAt + 512;
    EXPECT_EQ(b[head2 + 100], 0) << "its record no longer claims spectra";
    // Both channel heads stay in the file, but data are written only for the first channel: 6
    // epochs of 81 bins (0 to 81).
    EXPECT_EQ(b.size(), 1224 + 1496 + 2 * 512 + 6 * 81 * 4u);
}

TEST(EpochSpectra, TheWorkSpectrumHoldsNoStaleBinsAndTheBandEndsAtHalfTheWindow) {
    std::vector<std::int16_t> x(1280);
    // The samples form a spread of integers from -1000 to 1000, so every bin of the spectrum
    // carries some power.
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<std::int16_t>((i * 7919) % 2001 - 1000);
    TEpochSpectra s;
    TADChannelHead wide;
    wide.Rate = 128;
    wide.FFTSize = 1024;
    wide.FFTWindow = fwiRectangle;
    wide.FFTWindowCount = 2;
    wide.FFTStep = 256;
    // Two 1024-point windows at a step of 256 end exactly at 1280 (256 + 1024). Bins run up to
    // 512, so bin 400 is filled.
    ASSERT_TRUE(s.EpochSpectrum(x.data(), 1280, wide));
    EXPECT_GT(s.Work()[400], 0.0f);
    TADChannelHead narrow = wide;
    narrow.FFTSize = 64;
    narrow.FFTWindowCount = 39;
    narrow.FFTStep = 32;
    // A 64-point window gives bins 0 to 32, and 38 * 32 + 64 = 1280. The values left by the wide
    // run past bin 32 must now read zero, so the buffer is cleared and not only written over.
    ASSERT_TRUE(s.EpochSpectrum(x.data(), 1280, narrow));
    for (std::size_t j = 33; j < s.Work().size(); ++j) ASSERT_EQ(s.Work()[j], 0.0f) << "bin " << j;

    // A stored band past w/2 + 1 is held to it in the record and the data.
    TFileConfig f;
    f.SetADNumber(1);
    auto& c = SetChannelType(f.ADChannels[0], ctEEG);
    c.FFTSize = 64;
    c.FFTHigh = 81;
    c.FFTLow = 90;
    // An empty result means no notices for the one channel.
    EXPECT_TRUE(TEpochSpectra::PrepareChannels(f, 10).empty());
    // A window of 64 limits the band to 64 / 2 + 1 = 33. The upper bound 81 drops to 33, and the
    // lower bound 90 drops to 32, so the band still holds one bin.
    EXPECT_EQ(c.FFTHigh, 33);
    EXPECT_EQ(c.FFTHighBin, 33);
    EXPECT_EQ(c.FFTLow, 32);
    // Samples that do not hold the windows are refused, not read past.
    EXPECT_FALSE(s.EpochSpectrum(x.data(), 1000, wide));
}

TEST(EpochSpectra, AFileThatCannotBeCreatedStopsTheRun) {
    TTempDir dir;
    TSignalRecording r;
    r.Seconds = 20;
    r.Channels = {Channel(128, [](std::int64_t i) { return 10.0 * (i % 5); })};
    const std::string path = WriteSignalRecording(dir, "Rat.ODF", r);
    TRecordingConfig config;
    TFileConfig reader;
    OpenWithSettings(path, config, reader, fwiHanning, 256, 0, 81);
    TEpochSpectra spectra;
    int calls = 0;
    // The folder "missing" does not exist, so the spectral file cannot be created.
    const TSpectraOutcome out = spectra.Compute(reader, config, 10, dir.Path("missing/Rat.PDD"),
                                                [&](double, const std::string&) { return ++calls > 0; });
    EXPECT_FALSE(out.Result.Ok);
    EXPECT_EQ(out.Result.Message,
              std::string(kCannotCreateFFTFileText) + " " + dir.Path("missing/Rat.PDD") + ": No such file or directory");
    EXPECT_EQ(calls, 0) << "no run";
}

TEST(EpochSpectra, ProgressCountsHoursAndACancelLeavesTheOldFile) {
    TTempDir dir;
    TSignalRecording r;
    // 4 hours in 10-s epochs gives 1440 epochs. Each epoch holds 320 samples at 32 Hz, enough for
    // 64-point windows.
    r.Seconds = 4 * 3600;
    r.BlockSeconds = 60;
    r.Channels = {Channel(32, [](std::int64_t i) { return 100.0 * std::sin(0.2 * i); })};
    const std::string path = WriteSignalRecording(dir, "Rat.ODF", r);
    const std::string pdd = dir.Path("Rat.PDD");
    // An older spectral file already holds three bytes. These must survive a cancelled run.
    WriteAll(pdd, TBytes{1, 2, 3});
    TRecordingConfig config;
    TFileConfig reader;
    OpenWithSettings(path, config, reader, fwiHanning, 64, 0, 20);
    TEpochSpectra spectra;

    TProgressLog cancelled;
    // The progress log stops the run at its third report.
    cancelled.CancelAt = 3;
    TSpectraOutcome out = spectra.Compute(reader, config, 10, pdd, std::ref(cancelled));
    EXPECT_TRUE(out.Cancelled);
    EXPECT_EQ(ReadAll(pdd), (TBytes{1, 2, 3})) << "the old file stays";
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path(""))) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Rat.ODF", "Rat.PDD"})) << "nothing half-written is left";

    TProgressLog log;
    // The second run starts from a reader that is opened fresh.
    TFileConfig again;
    OpenWithSettings(path, config, again, fwiHanning, 64, 0, 20);
    out = spectra.Compute(again, config, 10, pdd, std::ref(log));
    ASSERT_TRUE(out.Complete()) << out.Result.Message;
    // 1440 epochs in pages of 180: hours 1, 1, 2, 2, 3, 3, 4, 4.
    const std::vector<std::string> texts{FFTProgressText(1), FFTProgressText(1), FFTProgressText(2),
                                         FFTProgressText(2), FFTProgressText(3), FFTProgressText(3),
                                         FFTProgressText(4), FFTProgressText(4)};
    EXPECT_EQ(log.Texts, texts);
    EXPECT_EQ(log.Texts[0], "Please wait. Performing FFT on data from hour 1");
    // Eight reports over eight pages of 180 epochs put the fifth report at 4 / 8 = 0.5.
    EXPECT_DOUBLE_EQ(log.Fractions[4], 0.5);
    // The size is the 3232-byte header plus 1440 epochs of 20 bins (0 to 20), 4 bytes each.
    EXPECT_EQ(ReadAll(pdd).size(), 1224 + 1496 + 512 + 1440 * 20 * 4u);
}
