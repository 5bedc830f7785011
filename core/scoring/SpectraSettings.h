// The spectral settings of the score configuration: the epoch length, the
// one set of FFT options (weighting window, window size, stored band,
// "Apply FFT") and the "Channel Information" grid with one row per recorded
// analog channel, and the window rule that turns an epoch of n samples and
// a window of w samples into the windows the epoch spectra average:
//
//   - n a multiple of w: 2n / w - 1 half-overlapping windows, step w - w/2;
//   - otherwise: the smallest count from n / w + 1 up for which (n - w) is
//     divisible by count - 1, step (n - w) / (count - 1), so that the
//     windows start at 0, step, 2 step, ... and the last ends at the
//     epoch's end;
//   - n < w: no window (the channel gets no spectra).
//
// (The online spectra of the acquisition lay their windows out by another
// rule, TFFT::CountWindows.)
//
// The dialog edits this object and shows what it computes; the spectra run
// takes the rows marked "Yes" (ApplyToChannels).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "recording/FileConfig.h"
#include "recording/TypeNameTable.h"

namespace korvalin {

// The windows of one epoch.
struct TWindowLayout {
    std::int32_t Count = 0;    // windows per epoch; 0 when the epoch is shorter than one window
    std::int32_t Step = 0;     // samples between window starts
    std::int32_t Overlap = 0;  // window size - Step
    bool Fits() const { return Count > 0; }
};

// The dialog's FFT options; one set for every spectral channel.
struct TFFTOptions {
    std::int32_t WindowId = fwiHanning;  // "Window Type": index into "Blackman" .. "Triangle"
    std::int32_t Size = 256;             // "Window Size"
    std::int32_t Low = 0;                // "From" bin
    std::int32_t High = 81;              // "To" bin (end of the stored band)
    bool Apply = true;                   // "Apply FFT"
};

// One row of the channel grid (row r + 1 of the grid is channel r).
struct TSpectraRow {
    std::int32_t Channel = 0;            // column 0 shows Channel + 1
    std::string TypeName;                // 1
    std::string Name;                    // 2
    std::int32_t Rate = 0;               // 3
    bool Apply = false;                  // 4 "Yes" / "No"
    std::int32_t WindowId = fwiHanning;  // 5 (its name), 12 (the index)
    std::int32_t Size = 256;             // 6
    std::int32_t Count = 0;              // 7
    double Resolution = 0;               // 8, Hz per bin
    std::int32_t Low = 0;                // 9
    std::int32_t High = 81;              // 10
    bool Show = true;                    // 11
    std::int32_t Overlap = 0;            // 13
    std::int32_t Step = 0;               // 14 "Non-Overlap"
    bool Fits = true;                    // the epoch holds at least one window
};

class TSpectraSettings {
public:
    static constexpr std::array<std::int32_t, 5> kWindowSizes{64, 128, 256, 512, 1024};
    static constexpr std::int32_t kDefaultEpochSeconds = 10;
    static constexpr std::int32_t kGridColumns = 15;
    static constexpr std::array<const char*, kGridColumns> kGridHeader{
        "Channel", "Type", "Name", "Rate", "FFT", "Window", "W Size", "W Num",
        "Bin Size", "Low ", "High", "Show", "Window Index", "Overlap", "Non-Overlap"};

    std::int32_t EpochSeconds = kDefaultEpochSeconds;
    TFFTOptions Options;
    std::vector<TSpectraRow> Rows;
    std::int32_t CurrentRow = 0;

    // The windows of an epoch of `samples` samples for windows of
    // `windowSize` samples.
    static TWindowLayout WindowRule(std::int64_t samples, std::int32_t windowSize);

    // Fills the grid from the recording's analog channels (those recorded
    // in the file): rows of channels with spectra ("OnlineAnalysis") say
    // "Yes", the others "No". The options take their defaults ("Hanning",
    // 256, "Apply FFT") with the band of the current row's channel; the
    // epoch length is the score file's. Then the options are stored into
    // the current row and the window rule is applied.
    void FillChannelGrid(const TFileConfig& recording, std::int32_t epochSeconds);
    // A grid row was selected: it becomes the current row and "Apply FFT"
    // shows whether it has spectra.
    void SelectRow(std::int32_t row);
    // The "OK" button: the current row takes "Apply FFT"; when checked the
    // window rule is applied (which gives the row the options).
    void StoreFFTRow();
    // The window rule for every row that says "Yes", with the options'
    // window, size and band. Rows whose epoch is shorter than one window
    // keep their previous settings and are marked as not fitting.
    void ApplyWindowRule();
    // A new epoch length or window size re-applies the rule.
    void SetEpochSeconds(std::int32_t seconds);
    void SetWindowSize(std::int32_t size);

    // Gives the recording's channel records the rows' settings: OnlineAnalysis
    // and SpectrumSelected from "Yes"; FFTSize, FFTWindow, FFTLow, FFTHigh,
    // FFTHighBin, FFTResolution, FFTWindowCount, FFTOverlap and FFTStep of
    // the rows that say "Yes".
    void ApplyToChannels(TFileConfig& file) const;

    // ------------------------------------------------------------ texts

    // Shortest decimal text that reads back as the same number.
    static std::string ShortestText(double value);
    static std::string ShortestText(float value);
    // "Resolution (Hz)", "Window Number", "Window Overlap" of the current row.
    std::string ResolutionText() const;
    std::string WindowNumberText() const;
    std::string OverlapText() const;
    // "From " + low x resolution + " Hz", "To " + (high - 1) x resolution + " Hz".
    std::string FromText() const;
    std::string ToText() const;
    // Highest position of the "To" up-down: w / 2 - 1.
    std::int32_t HighMaximum() const { return Options.Size / 2 - 1; }
    // "File Information: " + AD count + " AD Channels " + DO count + " DO Channels".
    static std::string GridCaption(const TFileConfig& recording);
    // The 15 cells of a row as the grid shows them.
    std::array<std::string, kGridColumns> RowTexts(std::size_t row) const;

private:
    const TSpectraRow* Current() const;
    void ApplyRule(TSpectraRow& row) const;
};

}  // namespace korvalin
