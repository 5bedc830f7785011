/*
 * Turns a finished summary into the text grids the window shows and saves. Each builder writes a
 * header in row 0 and then walks summary.Groups in order. The results, statistics and subject
 * tables put states outermost (1 Wake, 2 NREMS, 3 REMS), so one group's rows repeat once per
 * state. Blocks and Stats are indexed with the summary's block and band counts, so these builders
 * expect a summary that Run has filled. Number cells go through Value, so a NaN mean or SEM
 * becomes an empty cell.
 */
#include "summaries/FFTSummaryTables.h"

#include "summaries/ListText.h"
#include "summaries/SummaryPaths.h"

namespace korvalin {

namespace {
std::string Num(std::int64_t v) { return std::to_string(v); }
std::string Value(float v) { return FormatValueCell(v); }
}  // namespace

std::string FFTBandLabel(const TFFTBand& band) {
    // Bins are 0.5 Hz wide and EndBin is one past the last bin, so FirstBin 1, EndBin 9 gives 0.5
    // and 9 x 0.5 - 0.5 = 4, which prints as "0.5-4Hz".
    return FormatShortest(band.FirstBin * 0.5) + "-" + FormatShortest(band.EndBin * 0.5 - 0.5) + "Hz";
}

std::vector<std::string> FFTKeptEpochLines(const TFFTSummary& summary) {
    std::vector<std::string> lines;
    for (const TFFTGroup& g : summary.Groups) {
        // A group without a treatment name is labelled by its 1-based index.
        std::string line = (g.Treatment.empty() ? "Group " + Num(g.Index + 1) : g.Treatment) + ":";
        for (std::size_t s = 1; s <= 3; ++s) {
            std::int64_t kept = 0, read = 0;
            for (const TFFTSubject& subject : g.Subjects) {
                // Sums over every subject of the group, excluded ones included, so these are
                // epochs read rather than those used in the statistics.
                kept += subject.Accepted[s];
                read += subject.Accepted[s] + subject.Rejected[s];
            }
            line += std::string(s == 1 ? " " : ", ") + kFFTStateNames[s] + " " + Num(kept) + " of " + Num(read);
            // Rounds half up in integers: 1200 of 1400 gives (120000 + 700) / 1400 = 86. When
            // nothing was read, the percent is left off, which avoids a division by zero.
            if (read > 0) line += " (" + Num((kept * 100 + read / 2) / read) + "%)";
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

TTextGrid FFTResultsTable(const TFFTSummary& summary, bool rotated) {
    TTextGrid t;
    const auto& bands = summary.Parameter.Bands;
    t.Set(0, 0, "Row");
    t.Set(0, 1, "State");
    t.Set(0, 2, "Group");
    t.Set(0, 3, rotated ? "Band" : "Block");
    // Only the mean column of each pair gets a header; the SEM column beside it stays blank in row
    // 0.
    if (rotated)
        for (std::int32_t b = 0; b < summary.BlockCount; ++b) t.Set(0, 4 + 2 * b, "Block " + Num(b + 1));
    else
        for (std::size_t i = 0; i < bands.size(); ++i) t.Set(0, 4 + 2 * static_cast<std::int64_t>(i), FFTBandLabel(bands[i]));
    // Row numbers run on across states and groups: 2 groups of 12 blocks fill rows 1 .. 72, Wake
    // first.
    std::int64_t row = 1;
    for (int s = 1; s <= 3; ++s)
        for (const TFFTGroup& g : summary.Groups) {
            const TFFTStatistics& st = g.Stats;
            const std::int64_t lines = rotated ? summary.BandCount : summary.BlockCount;
            for (std::int64_t k = 0; k < lines; ++k, ++row) {
                t.Set(row, 0, Num(row));
                t.Set(row, 1, kFFTStateNames[s]);
                t.Set(row, 2, Num(g.Index + 1));
                t.Set(row, 3, rotated ? FFTBandLabel(bands[static_cast<std::size_t>(k)]) : Num(k + 1));
                const std::int64_t cells = rotated ? summary.BlockCount : summary.BandCount;
                for (std::int64_t c = 0; c < cells; ++c) {
                    // Stats are stored as [state][block][band], so rotating only swaps which loop
                    // index is the block and which is the band.
                    const auto b = static_cast<std::size_t>(rotated ? c : k);
                    const auto i = static_cast<std::size_t>(rotated ? k : c);
                    t.Set(row, 4 + 2 * c, Value(st.Mean[s][b][i]));
                    t.Set(row, 5 + 2 * c, Value(st.SEM[s][b][i]));
                }
            }
        }
    return t;
}

TTextGrid FFTStatSheet(const TFFTSummary& summary) {
    TTextGrid t;
    const char* heads[] = {"Row", "State", "FileName", "Sub ID", "Treatmnet", "Treat No", "Sub No", "Block", "Hour"};
    // Headers start at column 1 and leave column 0 empty; FFTSavedText writes from column 1.
    for (int c = 0; c < 9; ++c) t.Set(0, c + 1, heads[c]);
    const auto& bands = summary.Parameter.Bands;
    for (std::size_t i = 0; i < bands.size(); ++i)
        t.Set(0, 10 + static_cast<std::int64_t>(i),
              FormatShortest(bands[i].FirstBin * 0.5) + "-" + FormatShortest((bands[i].EndBin - 1) * 0.5) + "Hz");
    const std::int64_t m = summary.BlockMinutes;
    std::int64_t row = 1;
    for (int s = 1; s <= 3; ++s)
        for (const TFFTGroup& g : summary.Groups)
            for (std::size_t n = 0; n < g.Subjects.size(); ++n) {
                const TFFTSubject& sub = g.Subjects[n];
                for (std::int64_t b = 0; b < summary.BlockCount; ++b, ++row) {
                    const TFFTBlock& block = sub.States[s].Blocks[static_cast<std::size_t>(b)];
                    t.Set(row, 1, Num(row));
                    t.Set(row, 2, kFFTStateNames[s]);
                    t.Set(row, 3, FileNameOf(sub.SpectrumPath));
                    t.Set(row, 4, Num(sub.SubjectID));
                    t.Set(row, 5, g.Treatment);
                    t.Set(row, 6, Num(g.Index + 1));
                    // Sub No is the 1-based position in the group; Sub ID is the row's SubjectID.
                    t.Set(row, 7, Num(static_cast<std::int64_t>(n) + 1));
                    t.Set(row, 8, Num(b + 1));
                    // Integer hours, 1-based: with 120-minute blocks, block 0 gives "1--2" and
                    // block 1 gives "3--4".
                    t.Set(row, 9, Num(b * m / 60 + 1) + "--" + Num((b + 1) * m / 60));
                    for (std::size_t i = 0; i < block.Powers.size(); ++i)
                        t.Set(row, 10 + static_cast<std::int64_t>(i),
                              block.Valid && !sub.Excluded ? Value(block.Powers[i]) : std::string());
                }
            }
    return t;
}

TTextGrid FFTDataList(const TFFTSummary& summary) {
    TTextGrid t;
    const char* heads[] = {"Row", "Group", "Group ID", "File", "Subject ID"};
    for (int c = 0; c < 5; ++c) t.Set(0, c, heads[c]);
    std::int64_t row = 1;
    for (const TFFTGroup& g : summary.Groups)
        for (std::size_t n = 0; n < g.Subjects.size(); ++n, ++row) {
            t.Set(row, 0, Num(row));
            t.Set(row, 1, g.Treatment);
            t.Set(row, 2, Num(g.Index + 1));
            t.Set(row, 3, FileNameOf(g.Subjects[n].SpectrumPath));
            // This column holds the 1-based position in the group, not the subject's SubjectID.
            t.Set(row, 4, Num(static_cast<std::int64_t>(n) + 1));
        }
    return t;
}

TTextGrid FFTSubjectData(const TFFTSummary& summary, std::size_t group, std::size_t subject) {
    TTextGrid t;
    t.Set(0, 0, "State");
    t.Set(0, 1, "Block");
    t.Set(0, 2, "Time");
    const auto& bands = summary.Parameter.Bands;
    for (std::size_t i = 0; i < bands.size(); ++i) t.Set(0, 3 + static_cast<std::int64_t>(i), FFTBandLabel(bands[i]));
    // Indices out of range return the header row alone.
    if (group >= summary.Groups.size() || subject >= summary.Groups[group].Subjects.size()) return t;
    const TFFTSubject& sub = summary.Groups[group].Subjects[subject];
    std::int64_t row = 1;
    for (int s = 1; s <= 3; ++s)
        for (std::int64_t b = 0; b < summary.BlockCount; ++b, ++row) {
            const TFFTBlock& block = sub.States[s].Blocks[static_cast<std::size_t>(b)];
            t.Set(row, 0, kFFTStateNames[s]);
            t.Set(row, 1, Num(b + 1));
            for (std::size_t i = 0; i < block.Powers.size(); ++i)
                t.Set(row, 3 + static_cast<std::int64_t>(i), block.Valid ? Value(block.Powers[i]) : std::string());
        }
    return t;
}

}  // namespace korvalin
