// The group FFT summary: every subject is a spectral file (".PDD") and its
// score file (".slp"); the engine reads both from a delay onward, rejects
// noisy epochs, sums each spectrum into bands, averages the band powers of
// Wake, NREMS and REMS over time blocks, optionally normalises every
// subject to the baseline subject of the same Subject ID, and gives the
// group mean, SD and SEM per state, block and band.
//
// A block in which a state has no accepted epoch is not valid: it holds
// no power and is left out of the statistics (and out of the baseline a
// normalisation is based on). A subject whose files cannot be read, or that
// has no baseline partner in Normalized mode, is reported and left out.
// Every subject counts, per state, the epochs its noise limits rejected
// and those it kept (TFFTSubject::Rejected, Accepted).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/OutputGuard.h"
#include "common/Prompt.h"
#include "common/Result.h"
#include "summaries/FFTSummaryTypes.h"

namespace korvalin {

inline constexpr const char* kCannotOpenScoreText = "Can't open score file.";
inline constexpr const char* kCannotOpenSpectraText = "Can't open FFT file.";

class TFFTSummary {
public:
    TFFTParameter Parameter;
    std::int32_t BlockCount = 0;
    std::int32_t BlockMinutes = 0;
    std::int32_t BandCount = 0;
    std::int32_t TotalHours = 0;
    std::vector<TFFTGroup> Groups;
    // What the run reported (files not read, data ending early, subjects left out).
    std::vector<std::string> Notices;
    // The spectral and score files named and every file the run read (such
    // as the recordings beside them it checked them against): no table or
    // chart is saved over one of them.
    TOutputGuard Inputs;

    // Refuses settings the engine cannot run: no bands, a band outside
    // 1 .. 1024 or ending before it starts, a total of fewer than two bins,
    // a block of 0 or an analysis length of 0, an unknown power mode.
    static TResult CheckParameter(const TFFTParameter& p);
    // Refuses treatment counts outside 1..8 and rows naming no treatment or
    // a channel or delay below 0, naming the row (from 1).
    static TResult CheckRows(const std::vector<TFFTTreatment>& treatments, const std::vector<TFFTFileRow>& rows);

    // The whole run: groups from the rows (in row order), subjects read,
    // normalisation, statistics. Every problem with a subject's files is
    // asked through `prompt` (title "Message") and kept in Notices; the run
    // goes on with the next subject. Refuses bad settings or rows before
    // anything is read, leaving the previous results.
    TResult Run(const TFFTParameter& parameter, const std::vector<TFFTTreatment>& treatments,
                const std::vector<TFFTFileRow>& rows, IPrompt* prompt);

    std::int32_t SubjectTotal() const;

private:
    void ReadSubject(TFFTSubject& subject, IPrompt* prompt);
    void Normalize(IPrompt* prompt);
    void CalculateStatistics(TFFTGroup& group) const;
    void Report(IPrompt* prompt, const std::string& text);
};

// Mean and sample SD of values (two passes, in double); SD 0 for one value.
void FFTMeanAndSD(const std::vector<double>& values, double& mean, double& sd);

}  // namespace korvalin
