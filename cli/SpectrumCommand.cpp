// spectrum: the averaged power spectrum of a file of samples in
// overlapping windows, with its spectral edge frequencies.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Commands.h"
#include "Json.h"
#include "common/BinaryFile.h"
#include "recording/ChannelParts.h"
#include "signal/FastFourier.h"
#include "recording/SpectrumSettings.h"
#include "signal/WeightingWindows.h"
#include "recording/TypeNameTable.h"
#include "signal/WindowedSpectrum.h"

namespace korvalin::cli {

namespace {

// Hz used when --rate is not given; only the bin width depends on it.
constexpr std::int32_t kDefaultRate = 128;
// Default bin count for the spectral edge frequencies, later capped at w / 2 + 1.
constexpr std::int32_t kDefaultSEFBins = 81;

// Whitespace-separated numbers; false with the offending token on a bad one.
// Only a regular file is read: a named pipe or a device is refused as the
// other readers refuse it, never waited on.
bool ReadSamples(const std::string& path, std::vector<double>& samples, std::string& problem) {
    TBinaryFile file;
    std::string text;
    // The whole file is read into memory before any token is parsed.
    if (file.Open(path, "rb")) {
        char buffer[65536];
        for (std::size_t n; (n = file.Read(buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    }
    // Covers both an open that failed and a read that failed partway, with the file's own error
    // text.
    if (!file.IsOpen() || file.Failed()) {
        problem = FileMessage("cannot open", path, file.Error());
        return false;
    }
    std::istringstream in(text);
    // A file with no tokens gives no samples and true; Setup then refuses it as shorter than one
    // window.
    for (std::string token; in >> token;) {
        double v = 0;
        if (!ParseDecimal(token, v)) {
            problem = "not a number in " + path + ": " + token;
            return false;
        }
        samples.push_back(v);
    }
    return true;
}

}  // namespace

int SpectrumCommand(const TCommandLine& line) {
    long size = 0, bins = kDefaultSEFBins;
    double rate = kDefaultRate;
    std::string windowName, path;
    for (const TArgument& a : line.Arguments) {
        if (a.Option == "--size") {
            if (!ParseWhole(a.Value, size)) return BadValue("--size needs a whole number", a.Value);
        } else if (a.Option == "--window") {
            windowName = a.Value;
        } else if (a.Option == "--rate") {
            if (!ParseDecimal(a.Value, rate) || !(rate > 0)) return BadValue("--rate needs a positive number", a.Value);
        } else if (a.Option == "--bins") {
            if (!ParseWhole(a.Value, bins) || bins < 2) return BadValue("--bins needs a whole number of at least 2", a.Value);
        } else {
            path = a.Value;
        }
    }
    // The range is checked before the narrowing cast, so a value beyond int32 is refused rather
    // than wrapped into one that might pass IsValidSpectrumSize.
    if (size < std::numeric_limits<std::int32_t>::min() || size > std::numeric_limits<std::int32_t>::max() ||
        !IsValidSpectrumSize(static_cast<std::int32_t>(size)))
        return BadValue("FFT size must be a power of 2 from " + std::to_string(kMinSpectrumSize) + " to " +
                            std::to_string(kMaxSpectrumSize),
                        std::to_string(size));
    const std::int32_t window = TTypeNameTable::FFTWindowId(windowName);
    if (window < 0) return Fail("unknown window " + windowName + " (Blackman, Hanning, Gauss, Hamming, Rectangle, Triangle, None)");

    std::vector<double> samples;
    std::string problem;
    if (!ReadSamples(path, samples, problem)) return Fail(problem);
    // The FFT takes an int32 length, so larger inputs are refused rather than truncated.
    if (samples.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return Fail("too many samples in " + path);
    const auto w = static_cast<std::int32_t>(size);
    const auto length = static_cast<std::int32_t>(samples.size());

    TFFT fft;
    // Zero means not even one window fits; e.g. 100 samples with a 256-sample window.
    if (fft.Setup(length, w) == 0)
        return Fail("fewer samples (" + std::to_string(length) + ") than one window (" + std::to_string(w) + ")");
    fft.LoadWindows(samples.data(), length);
    TFastFourier transform;
    transform.SetWgtWin(WeightingWindowOf(window));
    // w / 2 + 1 bins run from 0 Hz to half the rate; e.g. w 256 gives 129.
    fft.PowerSpectra(transform, w / 2 + 1);
    fft.AverageWindows();

    TSEF sef;
    sef.SetSpectrum(fft.Average.data());
    // The edge frequencies never read past the spectrum: with w 128 the default 81 becomes 65.
    sef.BinCount = static_cast<std::int32_t>(std::min<long>(bins, w / 2 + 1));
    // The width of one bin; e.g. 128 Hz over a 256-sample window gives 0.5 Hz.
    sef.BinWidth = static_cast<float>(rate) / static_cast<float>(w);
    sef.Calculate();

    TJson j;
    j.BeginObject()
        .Field("windowCount", fft.WindowCount)
        .Field("step", fft.Windows.front().Step)
        .Field("windowSize", w)
        .Field("window", windowName)
        .Field("rate", rate)
        .Field("resolution", sef.BinWidth)
        .Field("sefBins", sef.BinCount);
    j.Key("power").BeginArray();
    // Inclusive bound, so the array holds exactly the w / 2 + 1 averaged bins computed above.
    for (std::int32_t i = 0; i <= w / 2; ++i) j.Number(fft.Average[i]);
    j.EndArray();
    // Four spectral edge values, each written under its own name from sef.Names.
    for (std::size_t e = 0; e < 4; ++e) j.Field(sef.Names[e], sef.Values[e]);
    j.EndObject();
    return PrintJson(j);
}

}  // namespace korvalin::cli
