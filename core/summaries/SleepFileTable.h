// The sleep summary window's input tables as texts: the selected files
// ("File Name", "Index", "Treatment", "Subject", "Bytes", "Directory",
// "Delay (d)", "Delay (h)", "Delay (m)") and the treatments ("Treatment",
// "  n", "Delay (d)", "Delay (h)", "Delay (m)"). Update() applies the
// treatment table to the files as the window's "Update" does; Parameters()
// turns everything into the summary's parameters, checking every row that
// holds a file first and naming the first bad cell.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "common/Result.h"
#include "summaries/SleepSummaryParameters.h"

namespace korvalin {

struct TSleepFileRow {
    std::string FileName, Index, Treatment, Subject, Bytes, Directory, DelayDay, DelayHour, DelayMinute;
};

struct TSleepTreatmentRow {
    std::string Treatment, Count, DelayDay = "0", DelayHour = "0", DelayMinute = "0";
};

class TSleepFileTable {
public:
    // The file rows below the heading row, in grid order; rows without a
    // file name are blank and are skipped wherever they lie.
    std::vector<TSleepFileRow> Rows;
    // One per treatment, in order (treatment 1 first).
    std::vector<TSleepTreatmentRow> Treatments;

    // Rows whose File Name is not empty.
    int SelectedFileCount() const;

    // The group-count step: `groupCount` treatments (the table grows or
    // shrinks, keeping what the kept rows held) and their file counts by
    // Index; then, unless `individualDelay`, every file row with a valid
    // Index takes its treatment's name and delays (the name in any case).
    void Update(int groupCount, bool individualDelay);

    // The criteria grid's values ("Episode length", "Episode interval",
    // "Cluster interval", each for Wake, NREMS, REMS): texts of whole
    // numbers of epochs, 0 or more.
    using TCriteriaTexts = std::array<std::array<std::string, 3>, 3>;

    // Builds the parameters from these tables; fails with the message
    // naming the first bad cell. The lengths are checked by the caller
    // (TSleepSummaryParameters::Check).
    TResult Parameters(std::int32_t analysisMinutes, std::int32_t blockMinutes, const TCriteriaTexts& criteria,
                       TSleepSummaryParameters& out) const;

    // A whole number in a cell (spaces around it allowed); an empty cell is
    // `empty`. False for anything else.
    static bool ParseCell(const std::string& text, long long& value, long long empty = 0);
};

}  // namespace korvalin
