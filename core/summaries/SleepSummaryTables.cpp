/*
 * Lays a TSummary out as the text grids of the sleep summary window. Each builder sizes its grid
 * from the group, block and subject counts, writes the headings, then fills cells with formatted
 * values and leaves invalid values empty. Row and column positions come from SummaryRow,
 * SummaryColumn and fixed offsets, so each grid's size must agree with the offsets used to fill
 * it. Measures go three to a section, with section q holding measures 3q to 3q+2, and states are
 * indexed 1 to 4. The text-range functions trim trailing blank rows from a finished grid for
 * saving.
 */
#include "summaries/SleepSummaryTables.h"

#include <algorithm>

#include "summaries/TableOutput.h"

namespace korvalin {

namespace {

// Two decimals in a field of width 7; every value cell uses this form.
std::string Value(float v) { return FormatFixed(v, 2, 7); }

// The value when valid, else an empty cell.
std::string ValidValue(const TSummary::TSubject& s, int m) {
    const auto i = static_cast<std::size_t>(m);
    return s.Valid[i] == 1 ? Value(s.Values[i]) : std::string();
}

// Writes 1 to lastRow into column 0 of every row, blank rows included. The text ranges start at
// column 1, so these numbers are not part of the saved range.
void NumberColumn(TTextGrid& grid, int lastRow) {
    for (int r = 1; r <= lastRow; ++r) grid.Set(r, 0, std::to_string(r));
}

// Returns the subject at group, state, block and index, or nullptr as soon as any of the four
// indexes falls outside its vector. This lets SubjectGrid skip a state or block that a file lacks.
const TSummary::TSubject* FindSubject(const TSummary& summary, int group, int index, int state, int block) {
    if (group < 0 || group >= static_cast<int>(summary.Groups.size())) return nullptr;
    const auto& g = summary.Groups[static_cast<std::size_t>(group)];
    if (state < 0 || state >= static_cast<int>(g.States.size())) return nullptr;
    const auto& blocks = g.States[static_cast<std::size_t>(state)].Blocks;
    if (block < 0 || block >= static_cast<int>(blocks.size())) return nullptr;
    const auto& subjects = blocks[static_cast<std::size_t>(block)].Subjects;
    if (index < 0 || index >= static_cast<int>(subjects.size())) return nullptr;
    return &subjects[static_cast<std::size_t>(index)];
}

// The subjects of a group whose values stand in the summary row of block f
// and the section of measure m: those with a valid value of one of the
// section's measures in one of the states shown. A subject whose file was
// refused, or whose data end before the block, is not one of them.
int RowSubjects(const TSummary::TGroup& group, int f, int m) {
    // first is the section's first measure: m = 7 gives first 6 and end 9. end is capped at
    // kSleepMeasures for a section with fewer than three measures.
    const std::size_t first = static_cast<std::size_t>(m / 3 * 3);
    const std::size_t end = std::min<std::size_t>(first + 3, kSleepMeasures);
    int n = 0;
    for (std::size_t k = 0; k < group.SubjectRecords.size(); ++k) {
        bool shown = false;
        // State 0 is skipped, and at most states 1 to 4 are tried. The loops stop at the first
        // valid value, so a subject counts once however many states or measures hold data.
        for (std::size_t s = 1; s <= 4 && s < group.States.size() && !shown; ++s) {
            const auto& blocks = group.States[s].Blocks;
            // A block index outside the state, or a subject past the end of the block's list,
            // counts as no data for that state rather than an error.
            if (f < 0 || f >= static_cast<int>(blocks.size()) || k >= blocks[static_cast<std::size_t>(f)].Subjects.size())
                continue;
            const TSummary::TSubject& subject = blocks[static_cast<std::size_t>(f)].Subjects[k];
            for (std::size_t i = first; i < end && !shown; ++i) shown = subject.Valid[i] == 1;
        }
        n += shown ? 1 : 0;
    }
    return n;
}

}  // namespace

// Sections 0 to 3 have titles; any other index gets an empty string.
const char* TSleepSummaryTables::SectionTitle(int section) {
    static const char* const titles[] = {"Regular", "Out-Cluster", "Cluster", "In-Cluster"};
    return section >= 0 && section < 4 ? titles[section] : "";
}

// Each section of three measures takes G*(B+1) rows, and data start at row 3. Example with 2
// groups and 3 blocks: measure 4 (section 1), group 1, block 2 gives 1*2*4 + 1*3 + 2 + 3 = 16.
int TSleepSummaryTables::SummaryRow(int m, int c, int f, int groups, int blocks) {
    const int u = m / 3;
    return u * groups * (blocks + 1) + c * blocks + f + 3;
}

std::string TSleepSummaryTables::BlockStartHour(int block, int blockMinutes) {
    // Counts minutes from the start of the first block in long long. Block 3 of 90 minutes is 180
    // minutes, a whole number of hours, and gives "3"; block 2 is 90 minutes and gives "1.50".
    const long long minutes = static_cast<long long>(block - 1) * blockMinutes;
    if (minutes % 60 == 0) return std::to_string(minutes / 60);
    return FormatFixed(static_cast<double>(minutes) / 60.0, 2, 0);
}

std::string TSleepSummaryTables::StatListHour(int block, int blockMinutes) {
    // Integer division truncates to the hour the block starts in: block 2 of 90 minutes gives
    // 90/60 = 1.
    return std::to_string(static_cast<long long>(block - 1) * blockMinutes / 60);
}

TTextGrid TSleepSummaryTables::SummaryGrid(const TSummary& summary) {
    const int G = summary.GroupCount, B = summary.BlockCount;
    // Four sections of G*(B+1) rows, then G*B rows for the section with m / 3 == 4, plus three
    // heading rows; the grid has at least three rows even with no groups.
    TTextGrid grid(std::max(4 * G * (B + 1) + G * B + 3, 3), kSummaryColumns);
    const char* const heads[] = {"Wake", "NREMS", "REMS", "Undef"};
    grid.Set(0, 1, "Group");
    grid.Set(0, 2, "Treatment");
    grid.Set(0, 3, "n");
    grid.Set(0, 4, "Block");
    for (int g = 1; g <= 4; ++g) {
        // Each state g gets one column pair per measure position in a section. SummaryColumn(0,1)
        // is 5, so the Wake mean and SEM sit in columns 5-6, nWake in 13-14 and dWake in 21-22,
        // and the last Undef SEM is in column 28.
        grid.Set(0, SummaryColumn(0, g), heads[g - 1]);
        grid.Set(0, SummaryColumn(1, g), std::string("n") + heads[g - 1]);
        grid.Set(0, SummaryColumn(2, g), std::string("d") + heads[g - 1]);
    }
    // Units in row 2 go to the first three states only; the Undef columns keep just their row 0
    // heading.
    for (int g = 1; g <= 3; ++g) {
        grid.Set(2, SummaryColumn(0, g), "Mean (min)");
        grid.Set(2, SummaryColumn(0, g) + 1, "SE (min)");
        grid.Set(2, SummaryColumn(1, g), "Mean");
        grid.Set(2, SummaryColumn(1, g) + 1, "SE");
        grid.Set(2, SummaryColumn(2, g), "Mean (sec)");
        grid.Set(2, SummaryColumn(2, g) + 1, "SE (sec)");
    }
    for (int u = 0; u < 4; ++u) grid.Set(u * G * (B + 1) + 2, 1, SectionTitle(u));
    // The three measures of a section share rows. The group, treatment, n and block cells are
    // therefore written three times with equal values; only the value columns change with m.
    for (int m = 0; m < kSleepMeasures; ++m)
        for (int c = 0; c < G; ++c) {
            const TSummary::TGroup& group = summary.Groups[static_cast<std::size_t>(c)];
            for (int f = 0; f < B; ++f) {
                const int row = SummaryRow(m, c, f, G, B);
                grid.Set(row, 1, std::to_string(c + 1));
                grid.Set(row, 2, group.Treatment);
                grid.Set(row, 3, std::to_string(RowSubjects(group, f, m)));
                grid.Set(row, 4, std::to_string(f + 1));
                for (int g = 1; g <= 4; ++g) {
                    // States 1 to 4 and block f are indexed without bounds checks, so every group
                    // needs at least five states with B blocks each.
                    const auto& block = group.States[static_cast<std::size_t>(g)].Blocks[static_cast<std::size_t>(f)];
                    grid.Set(row, SummaryColumn(m, g), ValidValue(block.Mean, m));
                    grid.Set(row, SummaryColumn(m, g) + 1, ValidValue(block.SEM, m));
                }
            }
        }
    NumberColumn(grid, grid.RowCount() - 1);
    return grid;
}

TGridRange TSleepSummaryTables::SummaryTextRange(const TTextGrid& grid) {
    // Rows 0 to the last written row, columns 1 to the last SEM column.
    int last = grid.RowCount() - 1;
    // Column 0 is left out of the test because NumberColumn filled it on every row. The loop stops
    // at row 0, so the range always includes the heading row.
    while (last > 0 && [&] {
        for (int c = 1; c < grid.ColumnCount(); ++c)
            if (!grid.At(last, c).empty()) return false;
        return true;
    }())
        --last;
    return {0, last, 1, kSummaryColumns - 1};
}

TTextGrid TSleepSummaryTables::StatListGrid(const TSummary& summary) {
    const int B = summary.BlockCount;
    // One data row per subject and block, summed over all groups.
    int subjectBlocks = 0;
    for (const auto& g : summary.Groups) subjectBlocks += g.SubjectCount * B;
    // Row 0 holds the headings and row 1 is empty; then come four sections, each a title row, its
    // data rows and a gap row. With 2 subject-blocks the grid has 17 rows: titles at 2, 6, 10 and
    // 14, and the last data row at 16. The gap after the last section falls past the end of the
    // grid.
    TTextGrid grid(4 * (subjectBlocks + 2) + 1, kStatListColumns);
    const char* const heads[] = {"Row",    "No.",    "Name",   "Subject", "Group",  "Block",  "Hour",
                                 "WAKE",   "NREMS",  "REMS",   "UNDEF",   "nWAKE",  "nNREMS", "nREMS",
                                 "nUNDEF", "dWAKE",  "dNREMS", "dREMS",   "dUNDEF"};
    for (int c = 0; c < kStatListColumns; ++c) grid.Set(0, c, heads[c]);
    int row = 2;
    for (int q = 0; q < 4; ++q) {
        grid.Set(row, 1, SectionTitle(q));
        ++row;
        // The running number restarts in each section and counts subject-blocks in group order; it
        // shares column 1 with the section title.
        int number = 0;
        for (const auto& group : summary.Groups)
            for (int k = 0; k < group.SubjectCount; ++k) {
                const TSubjectRecord& record = group.SubjectRecords[static_cast<std::size_t>(k)];
                for (int f = 0; f < B; ++f) {
                    grid.Set(row, 1, std::to_string(++number));
                    grid.Set(row, 2, record.FileName);
                    grid.Set(row, 3, std::to_string(record.Subject));
                    grid.Set(row, 4, group.Treatment);
                    grid.Set(row, 5, std::to_string(f + 1));
                    grid.Set(row, 6, StatListHour(f + 1, summary.BlockMinutes));
                    for (int s = 1; s <= 4; ++s) {
                        const auto& subject = group.States[static_cast<std::size_t>(s)]
                                                  .Blocks[static_cast<std::size_t>(f)]
                                                  .Subjects[static_cast<std::size_t>(k)];
                        // Section q shows measures 3q, 3q+1 and 3q+2 in columns 7-10, 11-14 and
                        // 15-18, with state s taking the s-th column of each set.
                        grid.Set(row, s + 6, ValidValue(subject, 3 * q));
                        grid.Set(row, s + 10, ValidValue(subject, 3 * q + 1));
                        grid.Set(row, s + 14, ValidValue(subject, 3 * q + 2));
                    }
                    ++row;
                }
            }
        ++row;  // one empty row between sections
    }
    // row now stands two past the last data row (the row step after the data, then the gap step),
    // so row - 2 is the last data row: 16 in the example above.
    NumberColumn(grid, row - 2);
    return grid;
}

TGridRange TSleepSummaryTables::StatListTextRange(const TTextGrid& grid) {
    int last = grid.RowCount() - 1;
    while (last > 0 && [&] {
        for (int c = 1; c < grid.ColumnCount(); ++c)
            if (!grid.At(last, c).empty()) return false;
        return true;
    }())
        --last;
    return {0, last, 1, kStatListColumns - 1};
}

TTextGrid TSleepSummaryTables::DataListGrid(const TSummary& summary) {
    // One row per file plus the heading row. Rows are filled group by group in subject order, so
    // data-list row r is the r-th subject overall; SubjectGrid walks the same order.
    TTextGrid grid(summary.FileCount + 1, kDataListColumns);
    const char* const heads[] = {"Count", "Group", "Treatment", "No.", "Name", "Source"};
    for (int c = 0; c < kDataListColumns; ++c) grid.Set(0, c, heads[c]);
    int row = 1;
    for (std::size_t g = 0; g < summary.Groups.size(); ++g) {
        const auto& group = summary.Groups[g];
        for (int k = 0; k < group.SubjectCount; ++k, ++row) {
            grid.Set(row, 0, std::to_string(row));
            grid.Set(row, 1, std::to_string(g + 1));
            grid.Set(row, 2, group.SubjectRecords[static_cast<std::size_t>(k)].Treatment);
            grid.Set(row, 3, std::to_string(k + 1));
            grid.Set(row, 4, group.SubjectRecords[static_cast<std::size_t>(k)].FileName);
        }
    }
    return grid;
}

TTextGrid TSleepSummaryTables::SubjectGrid(const TSummary& summary, int row, std::string* name) {
    const int B = summary.BlockCount;
    // Below the heading row come four sections of B+2 rows (title, B blocks, gap), then one blank
    // row, then B rows for the second series starting at row 4B+10.
    TTextGrid grid(5 * B + 10, kSubjectColumns);
    const char* const heads[] = {"Block", "Time",   "WAKE",   "NREMS", "REMS",   "Undef",  "nWAKE",
                                 "nNREMS", "nREMS", "nUndef", "dWAKE", "dNREMS", "dREMS", "dUndef"};
    for (int c = 0; c < kSubjectColumns; ++c) grid.Set(0, c, heads[c]);
    // Cleared first, so a row with no file leaves name empty.
    if (name) name->clear();
    // The file of that data-list row: its group and position in the group.
    int group = -1, index = -1;
    // Walks groups and subjects in DataListGrid's order, with r counting data-list rows from 1.
    // The break ends only the inner loop; group >= 0 then stops the outer one. Row 3, with groups
    // of 2 and 4 subjects, gives group 1, index 0.
    for (int g = 0, r = 1; g < static_cast<int>(summary.Groups.size()) && group < 0; ++g)
        for (int k = 0; k < summary.Groups[static_cast<std::size_t>(g)].SubjectCount; ++k, ++r)
            if (r == row) {
                group = g;
                index = k;
                break;
            }
    if (group < 0) return grid;
    if (name) *name = summary.Groups[static_cast<std::size_t>(group)].SubjectRecords[static_cast<std::size_t>(index)].FileName;
    // Each section under its title, its blocks numbered with their start hour.
    for (int q = 0; q < 4; ++q) {
        grid.Set(q * (B + 2) + 1, 0, SectionTitle(q));
        for (int b = 0; b < B; ++b) {
            grid.Set(q * (B + 2) + b + 2, 0, std::to_string(b + 1));
            grid.Set(q * (B + 2) + b + 2, 1, BlockStartHour(b + 1, summary.BlockMinutes));
        }
    }
    for (int b = 0; b < B; ++b)
        for (int s = 1; s <= 4; ++s) {
            const TSummary::TSubject* subject = FindSubject(summary, group, index, s, b);
            if (!subject) continue;
            // These equal q*(B+2)+b+2, the block rows laid out under the titles: with B = 3 and b
            // = 0 they are 2, 7, 12 and 17.
            const int rows[] = {b + 2, b + B + 4, b + 2 * B + 6, b + 3 * B + 8};
            for (int q = 0; q < 4; ++q) {
                // Columns 2-5, 6-9 and 10-13 hold the three measures of section q, with state s
                // taking the s-th column of each set.
                grid.Set(rows[q], s + 1, ValidValue(*subject, 3 * q));
                grid.Set(rows[q], s + 5, ValidValue(*subject, 3 * q + 1));
                grid.Set(rows[q], s + 9, ValidValue(*subject, 3 * q + 2));
            }
            // The second series is never analysed: its row stays empty.
            const auto& blocks2 = summary.Groups[static_cast<std::size_t>(group)].States[static_cast<std::size_t>(s)].Blocks2;
            if (b < static_cast<int>(blocks2.size()))
                grid.Set(b + 4 * B + 10, s + 1,
                         ValidValue(blocks2[static_cast<std::size_t>(b)].Subjects[static_cast<std::size_t>(index)], 0));
        }
    return grid;
}

TTextGrid TSleepSummaryTables::DataSummaryGrid(const TSummary& summary) {
    const int G = summary.GroupCount, B = summary.BlockCount;
    // One heading row, then for each of four states a label row followed by B block rows. After
    // the block column there are two columns per group. With B = 3, state 4's label row is 13 and
    // its blocks are rows 14 to 16.
    TTextGrid grid(4 * (B + 1) + 1, 2 * G + 1);
    grid.Set(0, 0, "Block");
    const char* const labels[] = {"Wake", "NREMS", "REMS"};
    for (int s = 1; s <= 4; ++s) {
        const int labelRow = 1 + (s - 1) * (B + 1);
        // Only the first three states get a label; state 4's label row stays blank, but its block
        // rows are still filled.
        if (s <= 3)
            for (int c = 0; c < G; ++c) grid.Set(labelRow, 2 * c + 1, labels[s - 1]);
        for (int f = 0; f < B; ++f) {
            grid.Set(labelRow + 1 + f, 0, std::to_string(f + 1));
            for (int c = 0; c < G; ++c) {
                const auto& block =
                    summary.Groups[static_cast<std::size_t>(c)].States[static_cast<std::size_t>(s)].Blocks[static_cast<std::size_t>(f)];
                // Measure 0 only: the mean goes in column 2c+1 and its SEM in 2c+2.
                grid.Set(labelRow + 1 + f, 2 * c + 1, ValidValue(block.Mean, 0));
                grid.Set(labelRow + 1 + f, 2 * c + 2, ValidValue(block.SEM, 0));
            }
        }
    }
    return grid;
}

}  // namespace korvalin
