// Overlapping windows, averaged spectra, the online spectrum and the
// spectral edge frequencies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NumericFixtures.h"
#include "recording/ADChannelConfig.h"
#include "signal/Conversion.h"
#include "signal/OnlineSpectrum.h"
#include "recording/SpectrumSettings.h"
#include "signal/WeightingWindows.h"
#include "signal/WindowedSpectrum.h"

using namespace korvalin;
using korvalin::test::MaxAbs;
using korvalin::test::ReadFixture;

namespace {

// One averaged-spectrum case: data length, window size, window code, expected window count and
// step, followed by the samples, the expected window starts and the expected average.
struct TWelchCase {
    std::int32_t Length, Size, Window, Count, Step;
    std::vector<std::int16_t> Samples;
    std::vector<double> Starts, Average;
};

// Reads groups of four lines; an incomplete group at the end is ignored. The samples are read as
// numbers and cast to 16 bits.
std::vector<TWelchCase> WelchCases() {
    std::vector<TWelchCase> cases;
    const auto lines = ReadFixture("welch.txt");
    for (std::size_t i = 0; i + 3 < lines.size(); i += 4) {
        const auto& h = lines[i];
        TWelchCase c{h.Int(0), h.Int(1), h.Int(2), h.Int(3), h.Int(4), {}, lines[i + 2].Numbers(), lines[i + 3].Numbers()};
        for (double v : lines[i + 1].Numbers()) c.Samples.push_back(static_cast<std::int16_t>(v));
        cases.push_back(std::move(c));
    }
    return cases;
}

// An EEG channel with the buffers of a recording.
TADChannelConfig OnlineChannel(std::int32_t rate, std::int32_t fftSize) {
    // Both histories hold rate · kHistorySeconds zeros. The 1024-line spectrum is filled with 7,
    // so lines that are cleared, or left untouched, can be told apart.
    TADChannelConfig c;
    SetChannelType(c, ctEEG);
    c.Rate = rate;
    c.FFTSize = fftSize;
    c.History16.assign(static_cast<std::size_t>(rate * kHistorySeconds), 0);
    c.History.assign(c.History16.size(), 0.0f);
    c.Spectrum.assign(1024, 7.0);
    return c;
}

}  // namespace

// Setup returns the window count. In every case here, the starts are spread evenly from 0 to L - W
// and rounded down; for 400/64, 11 gaps of 336 / 11 ≈ 30.5 give 0, 30, 61, 91, and so on. The
// count is the smallest one whose gap does not exceed W / 2. Step is L / Count rounded down (512 /
// 3 gives 170), and Overlap is W - Step. So Step is not the gap between starts. A length shorter
// than the window, or size 0, gives no windows.
TEST(WindowedSpectrum, WindowLayouts) {
    struct TCase {
        std::int32_t L, W, Count, Step, Overlap;
        std::vector<std::int32_t> Starts;
    };
    const TCase cases[] = {
        {256, 256, 1, 256, 0, {0}},
        {512, 256, 3, 170, 86, {0, 128, 256}},
        {100, 256, 0, 0, 0, {}},
        {1024, 256, 7, 146, 110, {0, 128, 256, 384, 512, 640, 768}},
        {400, 64, 12, 33, 31, {0, 30, 61, 91, 122, 152, 183, 213, 244, 274, 305, 336}},  // rate 200, FFT size 64
        {130, 64, 4, 32, 32, {0, 22, 44, 66}},
        {64, 0, 0, 0, 0, {}},
    };
    // One instance serves every case, so each Setup must fully replace the previous layout.
    TFFT fft;
    for (const auto& c : cases) {
        EXPECT_EQ(fft.Setup(c.L, c.W), c.Count) << c.L << "/" << c.W;
        ASSERT_EQ(fft.Windows.size(), c.Starts.size());
        EXPECT_EQ(fft.DataLength, c.L);
        EXPECT_EQ(fft.WindowSize, c.W);
        for (std::size_t i = 0; i < c.Starts.size(); ++i) {
            const TWindowNumber& w = fft.Windows[i];
            EXPECT_EQ(w.Index, static_cast<std::int32_t>(i));
            EXPECT_EQ(w.Start, c.Starts[i]) << c.L << "/" << c.W << " window " << i;
            EXPECT_EQ(w.End, w.Start + c.W);
            EXPECT_LE(w.End, c.L);  // every window lies within the data
            EXPECT_EQ(w.Step, c.Step);
            EXPECT_EQ(w.Overlap, c.Overlap);
            EXPECT_EQ(w.Data.size(), static_cast<std::size_t>(c.W));
        }
        if (c.Count > 0) {
            EXPECT_EQ(fft.Windows.back().End, c.L);
        }
    }
}

TEST(WindowedSpectrum, LoadingOtherLengthsAndAveragingNoWindowsChangeNothing) {
    TFFT fft;
    std::vector<std::int16_t> samples(512);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i);
    fft.Setup(512, 256);
    fft.LoadWindows(samples.data(), 512);
    // The second load gives a length other than the one set up. The later checks expect the first
    // load's samples still in place: window 1 starts at 128 and window 2 ends at sample 511.
    fft.LoadWindows(samples.data() + 1, 511);
    EXPECT_EQ(fft.Windows[1].Data[0], 128.0);
    EXPECT_EQ(fft.Windows[2].Data[255], 511.0);
    fft.AverageWindows();
    EXPECT_EQ(fft.Average[0], 128.0);  // (0 + 128 + 256) / 3

    // After a setup with no windows, averaging leaves the previous average untouched, and taking
    // spectra of no windows still succeeds.
    fft.Setup(100, 256);  // no window
    fft.AverageWindows();
    EXPECT_EQ(fft.WindowCount, 0);
    EXPECT_EQ(fft.Average[0], 128.0);
    TFastFourier transform;
    EXPECT_TRUE(fft.PowerSpectra(transform, 128));
}

// Each case is set up, loaded, transformed with its window, taken to Size / 2 + 1 lines and
// averaged. Every line of the average above Size / 2 must be exactly 0, and exactly 8 cases must
// be checked.
TEST(WindowedSpectrum, AveragesMatchNumpyWelch) {
    TFastFourier transform;
    TFFT fft;
    int checked = 0;
    for (const auto& c : WelchCases()) {
        ASSERT_EQ(fft.Setup(c.Length, c.Size), c.Count);
        EXPECT_EQ(fft.Windows[0].Step, c.Step);
        for (std::size_t i = 0; i < c.Starts.size(); ++i) EXPECT_EQ(fft.Windows[i].Start, c.Starts[i]);
        fft.LoadWindows(c.Samples.data(), c.Length);
        transform.SetWgtWin(static_cast<TFastFourierWgtWin>(c.Window));
        ASSERT_TRUE(fft.PowerSpectra(transform, c.Size / 2 + 1));
        fft.AverageWindows();
        const double peak = MaxAbs(c.Average);
        for (std::int32_t j = 0; j <= c.Size / 2; ++j)
            ASSERT_NEAR(fft.Average[j], c.Average[j], 1e-12 * peak) << c.Length << "/" << c.Size << " bin " << j;
        for (std::int32_t j = c.Size / 2 + 1; j < c.Size; ++j) ASSERT_EQ(fft.Average[j], 0.0);
        ++checked;
    }
    EXPECT_EQ(checked, 8);
}

TEST(OnlineSpectrum, LastTwoSecondsIntoTheChannelSpectrumWithTheUpperHalfCleared) {
    TOnlineSpectrum online;
    int checked = 0;
    for (const auto& c : WelchCases()) {
        // Only the Hann cases (fwCos2) with an even length are used. The rate is Length / 2, so
        // the case's samples fill exactly the last two seconds of the history.
        if (c.Window != fwCos2 || c.Length % 2 != 0) continue;
        TADChannelConfig ch = OnlineChannel(c.Length / 2, c.Size);
        std::copy(c.Samples.begin(), c.Samples.end(), ch.History16.end() - c.Length);
        ch.History16.front() = 12345;  // older seconds do not count
        ASSERT_TRUE(online.UpdateChannel(ch)) << c.Length << "/" << c.Size;
        const double peak = MaxAbs(c.Average);
        // Only lines below Size / 2 are compared with the average. Line Size / 2 and everything
        // above it must be cleared to 0, unlike in the averaged result of the Welch test.
        for (std::int32_t j = 0; j < c.Size / 2; ++j)
            ASSERT_NEAR(ch.Spectrum[j], c.Average[j], 1e-12 * peak) << c.Length << "/" << c.Size << " bin " << j;
        for (std::size_t j = static_cast<std::size_t>(c.Size / 2); j < ch.Spectrum.size(); ++j)
            ASSERT_EQ(ch.Spectrum[j], 0.0) << j;
        EXPECT_EQ(online.Windows.WindowCount, c.Count);
        ++checked;
    }
    EXPECT_EQ(checked, 4);
}

// Every case must be refused by all three entry points and leave the spectrum, the edge
// frequencies and the label exactly as they were. "Size above two seconds" is 256 samples at rate
// 64, where two seconds hold only 128.
TEST(OnlineSpectrum, ChannelsWithoutAWindowOrAValidSizeAreSkipped) {
    TOnlineSpectrum online;
    struct TCase {
        const char* Name;
        std::int32_t Rate, FFTSize;
        void (*Change)(TADChannelConfig&);
    };
    const TCase cases[] = {
        {"size above two seconds", 64, 256, nullptr},
        {"size 100", 128, 100, nullptr},
        {"size 0", 128, 0, nullptr},
        {"size 2048", 1024, 2048, nullptr},
        {"size 1", 128, 1, nullptr},
        {"no online analysis", 128, 256, [](TADChannelConfig& c) { c.OnlineAnalysis = 0; }},
        {"float samples", 128, 256, [](TADChannelConfig& c) { c.DataType = kDataFloat32; }},
        {"short history", 128, 256, [](TADChannelConfig& c) { c.History16.resize(100); }},
        {"no spectrum buffer", 128, 256, [](TADChannelConfig& c) { c.Spectrum.clear(); }},
        {"rate 0", 0, 256, nullptr},
    };
    for (const auto& c : cases) {
        TADChannelConfig ch = OnlineChannel(c.Rate, c.FFTSize);
        for (auto& v : ch.History16) v = 1000;
        if (c.Change) c.Change(ch);
        // The edge values are prefilled with 1 .. 5 so that any write to them shows.
        ch.SEF.Values = {1, 2, 3, 4, 5};
        const auto spectrum = ch.Spectrum;
        std::string label = "unchanged";
        EXPECT_FALSE(TOnlineSpectrum::HasOnlineSpectrum(ch)) << c.Name;
        EXPECT_FALSE(online.UpdateChannel(ch)) << c.Name;
        EXPECT_FALSE(TOnlineSpectrum::ComputeOnlineSEF(ch, label)) << c.Name;
        EXPECT_EQ(ch.Spectrum, spectrum) << c.Name;
        EXPECT_EQ(ch.SEF.Values, (std::array<float, 5>{1, 2, 3, 4, 5})) << c.Name;
        EXPECT_EQ(label, "unchanged") << c.Name;
    }
    // Computing from no data, or from 100 samples for a 128-point window, yields no windows.
    EXPECT_EQ(online.ComputeOnlineSpectrum(nullptr, 256, 256).WindowCount, 0);
    std::vector<std::int16_t> few(100);
    EXPECT_EQ(online.ComputeOnlineSpectrum(few.data(), 100, 128).WindowCount, 0);
}

TEST(OnlineSpectrum, BuffersAreReusedAcrossChannels) {
    TOnlineSpectrum online;
    TADChannelConfig a = OnlineChannel(128, 256), b = OnlineChannel(200, 64), c = OnlineChannel(1024, 1024);
    // Buffers are reserved for all three channels before any update. After the first update of the
    // channel with rate 1024 and size 1024, the window storage, the average and the window array
    // must keep their addresses through nine further updates of mixed sizes.
    for (auto* ch : {&a, &b, &c}) ASSERT_TRUE(online.Reserve(*ch));
    ASSERT_TRUE(online.UpdateChannel(c));
    const double* store = online.Windows.Windows[0].Data.data();
    const double* average = online.Windows.Average.data();
    const auto* windows = online.Windows.Windows.data();
    for (int second = 0; second < 3; ++second)
        for (auto* ch : {&a, &b, &c}) {
            ASSERT_TRUE(online.UpdateChannel(*ch));
            EXPECT_EQ(online.Windows.Windows[0].Data.data(), store);
            EXPECT_EQ(online.Windows.Average.data(), average);
            EXPECT_EQ(online.Windows.Windows.data(), windows);
        }
    // After all the updates, the transform is left with the Hann window.
    EXPECT_EQ(online.FFT.WeightingWindow(), fwCos2);
}

TEST(SpectralEdges, OnlineSEFAndItsLine) {
    TADChannelConfig ch = OnlineChannel(128, 256);  // 0.5 Hz per bin
    std::fill(ch.Spectrum.begin(), ch.Spectrum.end(), 0.0);
    ch.Spectrum[0] = 1e9;  // bin 0 is left out
    // Only bin 3 holds power once bin 0 is left out, so every edge is 3 · 0.5 = 1.5 Hz. The fifth
    // value stays 0.
    ch.Spectrum[3] = 42.0;
    std::string label;
    ASSERT_TRUE(TOnlineSpectrum::ComputeOnlineSEF(ch, label));
    EXPECT_EQ(ch.SEF.Values, (std::array<float, 5>{1.5f, 1.5f, 1.5f, 1.5f, 0.0f}));
    EXPECT_EQ(label, "SEF50 = 1.5 Hz; SEF75 = 1.5 Hz; SEF90 = 1.5 Hz; SEF95 = 1.5 Hz");

    // Only bins 1 .. 100 count at the default size.
    ch.Spectrum[101] = 1e6;
    // With equal power in bins 1 and 3, half the power is reached at bin 1 (0.5 Hz) and the higher
    // edges at bin 3. The large value in bin 101 changes nothing.
    ch.Spectrum[1] = 42.0;
    ASSERT_TRUE(TOnlineSpectrum::ComputeOnlineSEF(ch, label));
    EXPECT_EQ(label, "SEF50 = 0.5 Hz; SEF75 = 1.5 Hz; SEF90 = 1.5 Hz; SEF95 = 1.5 Hz");

    // A spectrum without power: every edge 0.
    std::fill(ch.Spectrum.begin(), ch.Spectrum.end(), 0.0);
    ASSERT_TRUE(TOnlineSpectrum::ComputeOnlineSEF(ch, label));
    EXPECT_EQ(ch.SEF.Values, (std::array<float, 5>{0, 0, 0, 0, 0}));
    EXPECT_EQ(label, "SEF50 = 0 Hz; SEF75 = 0 Hz; SEF90 = 0 Hz; SEF95 = 0 Hz");
}

// The reference takes only the 32 bins at 3.125 Hz each. The large values placed in bins 32 .. 100
// afterwards must leave the online result equal to the reference. The last check makes sure the
// reference is not all zeros.
TEST(SpectralEdges, OnlineSEFReadsOnlyBinsThatHoldPower) {
    // Rate 200 and FFT size 64: bins 1 .. 31 hold power at 3.125 Hz per bin;
    // whatever lies above (the averaged samples of old) must not count.
    TADChannelConfig ch = OnlineChannel(200, 64);
    std::fill(ch.Spectrum.begin(), ch.Spectrum.end(), 0.0);
    for (int k = 1; k < 32; ++k) ch.Spectrum[k] = 100.0 / k;
    TSEF reference;
    reference.SetSpectrum(ch.Spectrum.data());
    reference.BinCount = 32;
    reference.BinWidth = 3.125f;
    reference.Calculate();
    for (int k = 32; k < 101; ++k) ch.Spectrum[k] = 5000.0;
    std::string label;
    ASSERT_TRUE(TOnlineSpectrum::ComputeOnlineSEF(ch, label));
    EXPECT_EQ(ch.SEF.Values, reference.Values);
    EXPECT_GT(ch.SEF.Values[0], 0.0f);
}

// With bins 1 .. 4 holding 1 each, the running share reaches 50 % at bin 2, 75 % at bin 3, and 90
// % and 95 % only at bin 4.
TEST(SpectralEdges, CalculateMatchesFloat32References) {
    TSEF four;
    const double equal[] = {0, 1, 1, 1, 1};
    four.SetSpectrum(equal);
    four.BinCount = 5;
    four.BinWidth = 1;
    four.Calculate();
    EXPECT_EQ(four.Values, (std::array<float, 5>{2, 3, 4, 4, 0}));

    TSEF none;  // no power, or no spectrum at all: the caller's zeros stay
    // Bin 0 holds 5, but bins 1 .. 3 hold nothing, so there is no power and every edge stays 0.
    const double zeros[] = {5, 0, 0, 0};
    none.SetSpectrum(zeros);
    none.BinCount = 4;
    none.BinWidth = 1;
    none.Calculate();
    EXPECT_EQ(none.Values, (std::array<float, 5>{}));
    none.SetSpectrum(nullptr);
    none.Calculate();
    EXPECT_EQ(none.Values, (std::array<float, 5>{}));

    const auto lines = ReadFixture("sef.txt");
    int checked = 0;
    // Cases come in pairs of lines. The first gives the bin count, the bin width and the spectrum
    // from token 2 on; the second gives the four expected edges. These are compared exactly after
    // conversion to float.
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        const std::int32_t n = lines[i].Int(0);
        const auto spectrum = lines[i].Numbers(2);
        TSEF sef;
        sef.SetSpectrum(spectrum.data());
        sef.BinCount = n;
        sef.BinWidth = static_cast<float>(lines[i].Num(1));
        sef.Calculate();
        const auto expected = lines[i + 1].Numbers();
        for (int e = 0; e < 4; ++e) EXPECT_EQ(sef.Values[e], static_cast<float>(expected[e])) << "case " << checked;
        ++checked;
    }
    EXPECT_EQ(checked, 8);
}

// Whole numbers print without a decimal point and -0 prints as 0. The float 0.1, widened to
// double, shows 15 significant digits. Exponents use a capital E with no plus sign and no leading
// zeros.
TEST(SpectralEdges, GeneralNumberFormat) {
    EXPECT_EQ(FormatGeneral(1.5), "1.5");
    EXPECT_EQ(FormatGeneral(0.0), "0");
    EXPECT_EQ(FormatGeneral(-0.0), "0");
    EXPECT_EQ(FormatGeneral(128.0), "128");
    EXPECT_EQ(FormatGeneral(0.1f), "0.100000001490116");
    EXPECT_EQ(FormatGeneral(1e20), "1E20");
    EXPECT_EQ(FormatGeneral(1.5e-5), "1.5E-5");
}

// The unknown ids -1 and 7 fall back to the rectangle window. Valid sizes here are the powers of
// two from 2 up to 1024.
TEST(SpectrumSettings, WindowIdsMapToTheTransformsWindows) {
    EXPECT_EQ(WeightingWindowOf(fwiHanning), fwCos2);
    EXPECT_EQ(WeightingWindowOf(fwiBlackman), fwBlackman);
    EXPECT_EQ(WeightingWindowOf(fwiTriangle), fwTriangle);
    EXPECT_EQ(WeightingWindowOf(fwiNone), fwRectangle);
    EXPECT_EQ(WeightingWindowOf(-1), fwRectangle);
    EXPECT_EQ(WeightingWindowOf(7), fwRectangle);
    for (std::int32_t n : {2, 64, 256, 1024}) EXPECT_TRUE(IsValidSpectrumSize(n)) << n;
    for (std::int32_t n : {0, 1, 100, 2048, -256}) EXPECT_FALSE(IsValidSpectrumSize(n)) << n;
}

// Validate returns an empty string when it accepts the channel. An EEG channel is refused for any
// online-spectrum size outside the powers of two up to 1024, while an EMG channel keeps size 0 and
// is accepted.
TEST(SpectrumSettings, ChannelHeadsRefuseOnlineSpectrumSizesOutsidePowersOfTwoTo1024) {
    TADChannelConfig c;
    SetChannelType(c, ctEEG);
    ASSERT_EQ(c.Validate(1024), "");
    for (std::int32_t size : {100, 0, 2048, 1, -64}) {
        c.FFTSize = size;
        EXPECT_NE(c.Validate(1024), "") << size;
    }
    c.FFTSize = 1024;
    EXPECT_EQ(c.Validate(1024), "");
    TADChannelConfig emg;
    SetChannelType(emg, ctEMG);  // no online spectrum: size 0 is fine
    EXPECT_EQ(emg.FFTSize, 0);
    EXPECT_EQ(emg.Validate(1024), "");
}
