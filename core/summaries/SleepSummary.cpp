/*
 * Builds the group sleep summary from checked parameters. Calculate sizes every group, state and
 * block with all values not valid, runs AnalyseSubject on each subject of a group and copies its
 * measures into slot k of each block, k being its place in the group; CalculateStatistics then
 * fills Mean, SD and SEM. AnalyseSubject reads the file found by ResolvePath and feeds each block
 * after the delay to one reused TSleepBlockAnalysis.
 */
#include "summaries/SleepSummary.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "common/InputLog.h"
#include "recording/CompanionFiles.h"
#include "scoring/RecordingFit.h"
#include "scoring/ScoreFile.h"
#include "scoring/ScoringTexts.h"

namespace korvalin {

namespace {

// Sizes a block for n subjects, every value not valid.
void SizeBlock(TSummary::TBlock& block, std::int32_t subjects) {
    block = {};
    block.SubjectCount = subjects;
    // Default subjects have every Valid flag 0, so a subject whose file fails stays out of the
    // statistics.
    block.Subjects.assign(static_cast<std::size_t>(subjects), TSummary::TSubject{});
}

}  // namespace

std::string TSummary::ResolvePath(const TSubjectRecord& record) {
    std::error_code ec;
    // An error from exists leaves ec set and counts as not existing, so the folder is searched.
    if (std::filesystem::exists(record.Path, ec)) return record.Path;
    const std::filesystem::path path(record.Path);
    const std::string found = TCompanionFiles::FindInFolder(path.parent_path().string(), path.filename().string());
    // When nothing is found the record's own path is kept, so the read below reports that path.
    return found.empty() ? record.Path : found;
}

TResult TSummary::AnalyseSubject(const TSubjectRecord& record, const TSleepSummaryParameters& parameters,
                                 TSubjectBlocks& result) {
    const std::int32_t blocks = parameters.BlockCount();
    // Blocks are sized and left not valid before any early return, so a failed subject copies only
    // not-valid values into its group.
    result.Blocks.assign(static_cast<std::size_t>(std::max(blocks, 0)), {});
    result.Notice.clear();
    const std::string path = ResolvePath(record);
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return TResult::Failure("Cannot open score file " + path + ": it is a folder");
    TScoreFile file;
    if (const TResult r = file.Read(path); !r) {
        const std::string opening = std::string(kCannotOpenScoreFileText) + " " + path + ": ";
        // Only a failure message starting with the open-failure text and this path is reworded: a
        // missing file gets "it does not exist", other reasons keep the text after that prefix.
        if (r.Message.rfind(opening, 0) == 0) {
            const bool missing = !std::filesystem::exists(path, ec);
            return TResult::Failure("Cannot open score file " + path + ": " +
                                    (missing ? std::string("it does not exist") : r.Message.substr(opening.size())));
        }
        return r;  // names the file and the reason
    }
    // Beside a recording it does not fit, it was made from another one.
    if (const TResult r = CheckScoreBeside(path, file.EpochsInFile(), file.Header.RecordSeconds); !r) return r;
    const std::uint32_t recordSeconds = file.Header.RecordSeconds;
    const std::int64_t fileEpochs = file.EpochsInFile();
    const auto epochs = file.Epochs();
    // Delay and block length in whole epochs.
    const std::int64_t skip = std::int64_t{std::max(record.DelayMinutes, 0)} * 60 / recordSeconds;
    const std::int64_t perBlock = std::int64_t{parameters.BlockMinutes} * 60 / recordSeconds;
    TSleepBlockAnalysis analysis(recordSeconds, parameters.ClusterInterval);
    std::vector<std::uint8_t> states(static_cast<std::size_t>(perBlock));
    bool anyData = false;
    for (std::int32_t b = 0; b < blocks; ++b) {
        const std::int64_t start = skip + std::int64_t{b} * perBlock;
        if (start >= fileEpochs || perBlock <= 0) continue;  // no data: not valid
        anyData = true;
        // Epochs missing at the end of the file count as unscored.
        std::fill(states.begin(), states.end(), std::uint8_t{0});
        // Only the epochs the file holds are copied; the rest of the buffer keeps the zeros
        // written above.
        const std::int64_t available = std::min(perBlock, fileEpochs - start);
        for (std::int64_t i = 0; i < available; ++i)
            states[static_cast<std::size_t>(i)] = epochs[static_cast<std::size_t>(start + i)].Byte;
        const TRBlock rb = analysis.Analyse(states);
        auto& out = result.Blocks[static_cast<std::size_t>(b)];
        for (std::size_t s = 0; s < kSleepStateSlots; ++s) {
            TSubject& subject = out[s];
            for (std::size_t m = 0; m < kBlockMeasures; ++m) {
                subject.Values[m] = static_cast<float>(rb.Values[m][s]);
                subject.Valid[m] = rb.Valid[m][s];
            }
            // Measure 12 is measure 0, minutes in the state, as per cent of the block: 45 min of a
            // 60-min block gives 75; it is valid exactly when measure 0 is.
            subject.Values[12] = static_cast<float>(rb.Values[0][s] / parameters.BlockMinutes * 100.0);
            subject.Valid[12] = subject.Valid[0];
        }
    }
    if (!anyData && blocks > 0)
        return TResult::Failure("The score file " + path + " holds no epochs in the analysed time (it holds " +
                                std::to_string(fileEpochs) + " epochs of " + std::to_string(recordSeconds) +
                                " s; the delay skips " + std::to_string(skip) + ")");
    // The notice is given when the last block reaches past the file's end.
    if (skip + std::int64_t{blocks} * perBlock > fileEpochs) {
        // The minutes of data after the delay: 8640 epochs of 10 s with 360 skipped give 8280 * 10
        // / 60 = 1380, shown as 23 h 0 min.
        const std::int64_t minutes = (fileEpochs - skip) * recordSeconds / 60;
        result.Notice = path + ": the data end after " + std::to_string(minutes / 60) + " h " +
                        std::to_string(minutes % 60) +
                        " min of the analysis; later epochs count as unscored and later blocks hold no data";
    }
    return TResult::Success();
}

TSummary TSummary::Calculate(const TSleepSummaryParameters& parameters) {
    TInputLog read;
    TSummary summary;
    summary.GroupCount = parameters.GroupCount();
    summary.StateCount = kSleepStateSlots;
    summary.FileCount = static_cast<std::int32_t>(parameters.Subjects.size());
    summary.BlockCount = summary.BlockCount2 = parameters.BlockCount();
    summary.AnalysisMinutes = parameters.AnalysisMinutes;
    summary.BlockMinutes = parameters.BlockMinutes;
    summary.Groups.resize(static_cast<std::size_t>(summary.GroupCount));
    for (std::size_t g = 0; g < summary.Groups.size(); ++g) {
        TGroup& group = summary.Groups[g];
        group.Treatment = parameters.Treatments[g];
        group.StateCount = summary.StateCount;
        group.BlockCount = group.BlockCount2 = summary.BlockCount;
        for (const TSubjectRecord& r : parameters.Subjects)
            if (r.GroupIndex == static_cast<std::int32_t>(g)) group.SubjectRecords.push_back(r);
        group.SubjectCount = static_cast<std::int32_t>(group.SubjectRecords.size());
        group.States.resize(kSleepStateSlots);
        for (TState& state : group.States) {
            state.SubjectCount = group.SubjectCount;
            state.BlockCount = state.BlockCount2 = summary.BlockCount;
            state.Blocks.resize(static_cast<std::size_t>(summary.BlockCount));
            state.Blocks2.resize(static_cast<std::size_t>(summary.BlockCount));
            for (TBlock& b : state.Blocks) SizeBlock(b, group.SubjectCount);
            // Blocks2 is sized like Blocks but never filled, so its statistics come out with n =
            // 0.
            for (TBlock& b : state.Blocks2) SizeBlock(b, group.SubjectCount);
        }
        TSubjectBlocks blocks;
        for (std::size_t k = 0; k < group.SubjectRecords.size(); ++k) {
            const TResult r = AnalyseSubject(group.SubjectRecords[k], parameters, blocks);
            // A failed subject gives a problem and never a notice; its blocks are still copied,
            // all not valid.
            if (!r) summary.Problems.push_back(r.Message);
            else if (!blocks.Notice.empty()) summary.Notices.push_back(blocks.Notice);
            for (std::size_t b = 0; b < blocks.Blocks.size(); ++b)
                for (std::size_t s = 0; s < kSleepStateSlots; ++s)
                    group.States[s].Blocks[b].Subjects[k] = blocks.Blocks[b][s];
        }
    }
    summary.CalculateStatistics();
    // Both the path as named and the path as resolved are recorded as inputs.
    for (const TSubjectRecord& r : parameters.Subjects) summary.Inputs.Add(r.Path).Add(ResolvePath(r));
    summary.Inputs.Add(read);
    return summary;
}

void TSummary::CalculateStatistics() {
    // Per measure, two passes over the subjects: the first counts and sums the valid values, the
    // second sums squared deviations from their mean.
    auto statistics = [](TBlock& block) {
        for (std::size_t m = 0; m < kSleepMeasures; ++m) {
            std::int32_t n = 0;
            double sum = 0;
            for (const TSubject& s : block.Subjects)
                if (s.Valid[m] == 1) {
                    ++n;
                    sum += s.Values[m];
                }
            double mean = 0, sd = 0, sem = 0;
            if (n >= 1) {
                mean = sum / n;
                if (n >= 2) {
                    double squares = 0;
                    for (const TSubject& s : block.Subjects)
                        if (s.Valid[m] == 1) squares += (s.Values[m] - mean) * (s.Values[m] - mean);
                    // Sample standard deviation over n - 1; max with 0 keeps rounding from giving
                    // sqrt a negative argument. Values 2 and 4 give mean 3, squares 2, SD 1.414
                    // and SEM 1.0.
                    sd = std::sqrt(std::max(squares / (n - 1), 0.0));
                }
                sem = sd / std::sqrt(static_cast<double>(n));
            }
            block.ValidCount[m] = n;
            block.Mean.Values[m] = static_cast<float>(mean);
            block.SD.Values[m] = static_cast<float>(sd);
            block.SEM.Values[m] = static_cast<float>(sem);
            // Mean, SD and SEM are all marked valid from one valid value on, with SD and SEM then
            // 0.
            block.Mean.Valid[m] = block.SD.Valid[m] = block.SEM.Valid[m] = n >= 1 ? 1 : 0;
        }
    };
    for (TGroup& group : Groups)
        for (TState& state : group.States) {
            for (TBlock& b : state.Blocks) statistics(b);
            for (TBlock& b : state.Blocks2) statistics(b);
        }
}

}  // namespace korvalin
