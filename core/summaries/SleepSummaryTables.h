// The tables of the group sleep summary window, built from a TSummary as
// text grids (numbers as "%7.2f" with "." whatever the locale; a value that
// is not valid, or a group mean over no valid subject, is left empty):
//
//   SummaryGrid   "Group Summary": group means and standard errors per
//                 section (Regular, Out-Cluster, Cluster, In-Cluster and the
//                 per-cent section), group and block
//   StatListGrid  "Statistics Work Sheet": every subject's own values per
//                 section, group, subject and block
//   DataListGrid  "Data List": one row per analysed file
//   SubjectGrid   the view of one analysed file: its four sections, each
//                 under its title, with the block number and start hour
//   DataSummaryGrid "Data Summary": mean and SEM of the time in each state
//
// SummaryTextRange and StatListTextRange are the cells the Save commands
// write (CommaText of TableOutput.h).
#pragma once

#include <string>

#include "summaries/SleepSummary.h"
#include "summaries/TextGrid.h"

namespace korvalin {

class TSleepSummaryTables {
public:
    // Columns of the grids.
    static constexpr int kSummaryColumns = 29;    // 0 .. 28
    static constexpr int kStatListColumns = 19;   // 0 .. 18
    static constexpr int kDataListColumns = 6;
    static constexpr int kSubjectColumns = 14;

    static TTextGrid SummaryGrid(const TSummary& summary);
    static TGridRange SummaryTextRange(const TTextGrid& grid);

    static TTextGrid StatListGrid(const TSummary& summary);
    static TGridRange StatListTextRange(const TTextGrid& grid);

    static TTextGrid DataListGrid(const TSummary& summary);
    // The view of file `row` (1-based) of the data list; an empty grid with
    // the headings when there is no such file. `name` receives its name.
    static TTextGrid SubjectGrid(const TSummary& summary, int row, std::string* name = nullptr);

    static TTextGrid DataSummaryGrid(const TSummary& summary);

    // Row of the summary grid where measure m (0 to 12) of group c and block
    // f (both 0-based) lies, with G groups and B blocks.
    static int SummaryRow(int m, int c, int f, int groups, int blocks);
    // Column of the mean of measure m of state g (1 to 4); its SEM follows.
    static int SummaryColumn(int m, int g) { return (m % 3) * 8 + 2 * g + 3; }

    // The hour at which block `block` (1-based) starts, as shown in the
    // work sheet: whole hours as integers, else with two decimals.
    static std::string BlockStartHour(int block, int blockMinutes);
    // The work sheet's "Hour" of block `block` (1-based): the whole hour in
    // which the block starts, (block - 1) x block minutes / 60 in integers
    // (0, 1, 3, 4 for 90-minute blocks; 0, 0, 1, 1 for 30-minute blocks).
    static std::string StatListHour(int block, int blockMinutes);

    // The section titles.
    static const char* SectionTitle(int section);
};

}  // namespace korvalin
