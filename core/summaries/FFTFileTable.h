// The FFT summary window's input tables as texts: the file pairs ("FFT
// File", "FFT Dir", "File Size", "Score File", "Score Dir", "Score Size",
// "Index", "Subject ID", "Baseline", "Total Ch", "Selected Ch", "Delay (h)",
// "Delay (min)"), the treatments ("Treatment", "Description", Baseline box,
// "Total Ch", "Selected Ch", "Delay (h)", "Delay (min)", "Subject (n)") and
// the frequency bands ("Low Limit", "High Limit", 1-based bins, both
// inclusive). Update() applies the treatments to the files as the window's
// "Update" does; Prepare() checks every row that holds a file and turns the
// tables into the engine's input, naming the first bad cell.
#pragma once

#include <string>
#include <vector>

#include "common/Result.h"
#include "summaries/FFTSummaryTypes.h"

namespace korvalin {

inline constexpr const char* kGroupViolationText = "Group Number Assignment Violation";

struct TFFTFileTableRow {
    std::string SpectrumFile, SpectrumDir, SpectrumSize, ScoreFile, ScoreDir, ScoreSize;
    std::string Index, SubjectID, Baseline, TotalCh, SelectedCh, DelayHours, DelayMinutes;
    bool Empty() const { return SpectrumFile.empty() && ScoreFile.empty(); }
};

struct TFFTTreatmentRow {
    std::string Treatment, Description;
    bool Baseline = false;
    std::string TotalCh = "1", SelectedCh = "1", DelayHours = "0", DelayMinutes = "0", SubjectCount = "0";
};

struct TFFTBandRow {
    std::string Low, High;
};

// The option edits of the window, as numbers.
struct TFFTSummaryOptions {
    int Groups = 4;             // 1..8
    int TotalHours = 24;        // 1..24
    int BlockMinutes = 120;     // 10..1440
    int PowerMode = 1;
    bool IndividualDelay = false;
    std::string DC = "100000", DCPercent = "10", Half = "100000", HalfPercent = "10";
    int HighBin = 101;          // 2..101
    int BandCount = 10;         // 1..81
    int LowBin = 2;             // 1..80
    int BinsPerBand = 8;        // 1..100
    bool EqualBands = true;
};

class TFFTFileTable {
public:
    std::vector<TFFTFileTableRow> Rows;         // grid rows 1.. in order; empty rows anywhere
    std::vector<TFFTTreatmentRow> Treatments;   // treatment 1 first
    std::vector<TFFTBandRow> Bands;
    TFFTSummaryOptions Options;

    TFFTFileTable();

    // The band table of "Equal band width": N bands of W bins from the
    // first bin L; with a span (HighBin - (L - 1)) shorter than N x W, N
    // becomes the span when it is shorter than N, and W = span / N.
    void BuildBands();
    // The window's Update: bands (when generated), block size within the
    // analysis, treatment rows for Groups (new rows get defaults), Subject
    // (n) counts, and the files' Baseline, channels and delays from their
    // treatment. Returns the message of each row whose Index names no
    // treatment (its Index is emptied).
    std::vector<std::string> Update();

    int FileCount() const;        // non-empty "FFT File"
    int ScoreFileCount() const;   // non-empty "Score File"
    std::string Heading() const;

    // Adds files of one kind (spectral: columns FFT File/Dir/Size, else the
    // score columns) from the first row whose name cell is empty; sizes
    // come from the files (empty for one that cannot be read, which is
    // listed in `unreadable`).
    void AddFiles(bool spectral, const std::string& folder, const std::vector<std::string>& names,
                  std::vector<std::string>& unreadable);
    // Fills the partner names of the side with fewer names: a spectral
    // name's partner is its score file (".slp" beside it), a score name's
    // its ".PDD", found whatever their case; only the last suffix is
    // replaced. Returns the rows matched.
    int Match();
    void DeleteRow(std::size_t row);
    void Clear();

    // The engine's input from every row that holds a file, each checked:
    // both files named, Index a treatment, Subject ID, Selected Ch and the
    // delays whole numbers in range; band limits and option numbers valid.
    TResult Prepare(TFFTParameter& parameter, std::vector<TFFTTreatment>& treatments,
                    std::vector<TFFTFileRow>& rows) const;

    static bool ParseCell(const std::string& text, long long& value);
    static std::string JoinPath(const std::string& folder, const std::string& name);
};

}  // namespace korvalin
