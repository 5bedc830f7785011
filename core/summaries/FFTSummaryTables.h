// The tables of the group FFT summary as the window shows and saves them:
// the results (state x treatment x block rows, band columns of mean and
// SEM) and their rotated layout (bands as rows, blocks as columns), the
// statistics work sheet (one row per subject and block), the data list and
// a subject's data. Cells without data (no valid subject, a block that is
// not valid) are empty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "summaries/FFTSummary.h"
#include "summaries/ListText.h"

namespace korvalin {

// "0.5-4Hz": FirstBin x 0.5, "-", EndBin x 0.5 - 0.5, "Hz".
std::string FFTBandLabel(const TFFTBand& band);

TTextGrid FFTResultsTable(const TFFTSummary& summary, bool rotated);
TTextGrid FFTStatSheet(const TFFTSummary& summary);
TTextGrid FFTDataList(const TFFTSummary& summary);
TTextGrid FFTSubjectData(const TFFTSummary& summary, std::size_t group, std::size_t subject);

// What the group means rest on: for each treatment, the Wake, NREMS and
// REMS epochs the noise limits kept of those read, over its subjects:
// "Saline: Wake 1200 of 1400 (86%), NREMS 300 of 2000 (15%), REMS 0 of 0".
inline constexpr const char* kFFTKeptEpochsHeading = "Epochs kept by the noise limits, of those read";
std::vector<std::string> FFTKeptEpochLines(const TFFTSummary& summary);

// The saved text of a results table or the statistics sheet: every row,
// every written cell from column 1 on.
inline std::string FFTSavedText(const TTextGrid& table) { return ListCommaText(table, 1, table.LastUsedRow() + 1); }

}  // namespace korvalin
