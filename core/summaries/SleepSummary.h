// The group sleep summary: for every subject (score file) of every group,
// the thirteen measures of each state in each block after the subject's
// start delay, and for every group, state, block and measure the mean,
// standard deviation and standard error over the subjects whose value is
// valid. A value type: Calculate() makes one from its parameters and
// nothing else; the window and korvalin-cli read the result directly.
//
// Measures of a state in a block (units):
//   0 time in the state (min)        1 episodes           2 mean episode duration (s)
//   3 time out of clusters (min)     4 episodes out of clusters   5 their mean duration (s)
//   6 time in clusters (min)         7 clusters           8 mean cluster duration (s)
//   9 time of in-cluster episodes (min, equal to 6)   10 in-cluster episodes   11 their mean duration (s)
//  12 time in the state in per cent of the block
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/OutputGuard.h"
#include "summaries/SleepBlockAnalysis.h"
#include "summaries/SleepSummaryParameters.h"

namespace korvalin {

class TSummary {
public:
    // A row of measure values, with a valid flag per measure.
    struct TSubject {
        std::int32_t MeasureCount = kSleepMeasures;
        std::array<float, kSleepMeasures> Values{};
        std::array<std::int32_t, kSleepMeasures> Valid{};
    };
    // One block of one state of one group.
    struct TBlock {
        std::int32_t SubjectCount = 0;
        std::int32_t MeasureCount = kSleepMeasures;
        std::array<std::int32_t, kSleepMeasures> ValidCount{};  // the n of the statistics
        TSubject Mean, SD, SEM;
        std::vector<TSubject> Subjects;  // one per subject of the group
    };
    // The results of one state within a group.
    struct TState {
        std::int32_t SubjectCount = 0;
        std::int32_t BlockCount = 0, BlockCount2 = 0;
        std::int32_t MeasureCount = kSleepMeasures, MeasureCount2 = kSleepMeasures;
        std::vector<TBlock> Blocks;   // first block series
        // The second block series: sized like the first and never analysed,
        // so every value of it is not valid.
        std::vector<TBlock> Blocks2;
    };
    struct TGroup {
        std::int32_t SubjectCount = 0;
        std::int32_t StateCount = 0;
        std::int32_t BlockCount = 0, BlockCount2 = 0;
        std::string Treatment;
        std::vector<TState> States;  // slot index = state code 0 to 4
        std::vector<TSubjectRecord> SubjectRecords;
    };

    std::int32_t GroupCount = 0;
    std::int32_t StateCount = kSleepStateSlots;
    std::int32_t FileCount = 0;
    std::int32_t BlockCount = 0;
    std::int32_t BlockCount2 = 0;
    std::int32_t AnalysisMinutes = 0;
    std::int32_t BlockMinutes = 0;
    std::vector<TGroup> Groups;
    // One message per score file that could not be read (its subject has no
    // valid value and is left out of the statistics), naming the file and
    // the reason.
    std::vector<std::string> Problems;
    // One message per score file that ends before the analysis does, naming
    // the file and where its data end (its later epochs count as unscored,
    // blocks wholly after the end are not valid).
    std::vector<std::string> Notices;
    // The score files named and every file the run read (such as the
    // recordings beside them it checked them against): no table is saved
    // over one of them.
    TOutputGuard Inputs;

    // Reads every subject's score file, analyses its blocks and forms the
    // group statistics. The parameters must have passed Check(); a file that
    // cannot be read leaves its subject without valid values.
    static TSummary Calculate(const TSleepSummaryParameters& parameters);

    // The statistics of every group, state, block of both series and
    // measure over the subjects whose value is valid: two passes in double
    // precision; SD needs two subjects, SEM = SD / sqrt(n).
    void CalculateStatistics();

    // The subject's blocks from its score file, as TSummary stores them:
    // blocks[b] holds the 13 measures of every state slot. Blocks that lie
    // wholly past the end of the file are not valid; epochs missing at the
    // end of a block count as unscored. Fails with a message naming the
    // file when it cannot be read.
    struct TSubjectBlocks {
        std::vector<std::array<TSubject, kSleepStateSlots>> Blocks;
        std::string Notice;  // the file ends before the analysis does; empty when not
    };
    static TResult AnalyseSubject(const TSubjectRecord& record, const TSleepSummaryParameters& parameters,
                                  TSubjectBlocks& result);

    // The score file of a record: its path when that exists, else the file
    // of that name in its folder whatever the case of the name.
    static std::string ResolvePath(const TSubjectRecord& record);
};

}  // namespace korvalin
