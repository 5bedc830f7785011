/*
 * Turns the window's file and treatment tables, held as cell texts, into summary parameters, with
 * ParseCell as the one reader of numbers in cells. Update writes each treatment's file count and
 * copies names, and unless delays are individual also delays, into file rows. Parameters only
 * reads the tables and assigns `out` once every row holding a file has passed, so a failure leaves
 * `out` as it was.
 */
#include "summaries/SleepFileTable.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace korvalin {

bool TSleepFileTable::ParseCell(const std::string& text, long long& value, long long empty) {
    // Only spaces and tabs are trimmed from both ends; a cell of nothing else counts as empty.
    std::size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    if (begin == end) {
        value = empty;
        return true;
    }
    const std::string trimmed = text.substr(begin, end - begin);
    // errno is cleared so that a leftover value cannot fail the call; strtoll sets ERANGE when the
    // number does not fit in long long.
    errno = 0;
    char* stop = nullptr;
    const long long v = std::strtoll(trimmed.c_str(), &stop, 10);
    // The whole trimmed text must be consumed: " 12 " gives 12, while "12a" or "1.5" fail and
    // leave value untouched.
    if (errno != 0 || stop != trimmed.c_str() + trimmed.size()) return false;
    value = v;
    return true;
}

int TSleepFileTable::SelectedFileCount() const {
    int n = 0;
    for (const TSleepFileRow& r : Rows) n += !r.FileName.empty();
    return n;
}

void TSleepFileTable::Update(int groupCount, bool individualDelay) {
    // A count of 0 or less keeps the current size; resize keeps the leading rows and adds rows
    // whose delays are "0".
    if (groupCount > 0) Treatments.resize(static_cast<std::size_t>(groupCount));
    std::vector<int> counts(Treatments.size(), 0);
    for (const TSleepFileRow& r : Rows) {
        long long index = 0;
        // An empty Index reads as -1, so like any Index outside 1 to the table size it is not
        // counted.
        if (r.FileName.empty() || !ParseCell(r.Index, index, -1)) continue;
        if (index >= 1 && index <= static_cast<long long>(Treatments.size())) ++counts[static_cast<std::size_t>(index - 1)];
    }
    for (std::size_t g = 0; g < Treatments.size(); ++g) Treatments[g].Count = std::to_string(counts[g]);
    for (TSleepFileRow& r : Rows) {
        long long index = 0;
        if (r.FileName.empty() || !ParseCell(r.Index, index, -1)) continue;
        if (index < 1 || index > static_cast<long long>(Treatments.size())) continue;
        const TSleepTreatmentRow& t = Treatments[static_cast<std::size_t>(index - 1)];
        r.Treatment = t.Treatment;
        // With individual delays a row keeps its own delay texts and takes only the treatment
        // name.
        if (!individualDelay) {
            r.DelayDay = t.DelayDay;
            r.DelayHour = t.DelayHour;
            r.DelayMinute = t.DelayMinute;
        }
    }
}

TResult TSleepFileTable::Parameters(std::int32_t analysisMinutes, std::int32_t blockMinutes,
                                    const TCriteriaTexts& criteria, TSleepSummaryParameters& out) const {
    TSleepSummaryParameters p;
    p.AnalysisMinutes = analysisMinutes;
    p.BlockMinutes = blockMinutes;
    const int groups = static_cast<int>(Treatments.size());
    // Treatments are filled before MakeRecord, which looks up the treatment name by group index in
    // them.
    for (const TSleepTreatmentRow& t : Treatments) p.Treatments.push_back(t.Treatment);

    const char* const criteriaNames[] = {"episode length", "episode interval", "cluster interval"};
    const char* const stateNames[] = {"Wake", "NREMS", "REMS"};
    for (int c = 0; c < 3; ++c)
        for (int s = 0; s < 3; ++s) {
            long long v = 0;
            // An empty criteria cell reads as -1 and fails; the bound of 1000000000 keeps the
            // value inside int32_t for the cast.
            if (!ParseCell(criteria[static_cast<std::size_t>(c)][static_cast<std::size_t>(s)], v, -1) || v < 0 ||
                v > 1000000000)
                return TResult::Failure(std::string("The ") + criteriaNames[c] + " of " + stateNames[s] +
                                        " must be a whole number of epochs, 0 or more.");
            auto& slot = c == 0 ? p.EpisodeLength : c == 1 ? p.EpisodeInterval : p.ClusterInterval;
            // Criterion column s goes to state slot s + 1 (Wake 1, NREMS 2, REMS 3); slots 0 and 4
            // stay 0.
            slot[static_cast<std::size_t>(s + 1)] = static_cast<std::int32_t>(v);
        }

    for (std::size_t i = 0; i < Rows.size(); ++i) {
        const TSleepFileRow& r = Rows[i];
        if (r.FileName.empty()) continue;
        const std::string which = "Row " + std::to_string(i + 1) + " (" + r.FileName + ")";
        long long index = 0;
        if (!ParseCell(r.Index, index, -1) || index < 1 || index > groups)
            return TResult::Failure(which + ": the Index \"" + r.Index + "\" must be a whole number from 1 to " +
                                    std::to_string(groups) + " (the number of treatments).");
        long long subject = 0;
        if (!ParseCell(r.Subject, subject) || subject < std::numeric_limits<std::int32_t>::min() ||
            subject > std::numeric_limits<std::int32_t>::max())
            return TResult::Failure(which + ": the Subject \"" + r.Subject + "\" must be a whole number.");
        const std::pair<const std::string*, const char*> delays[] = {
            {&r.DelayDay, "Delay (d)"}, {&r.DelayHour, "Delay (h)"}, {&r.DelayMinute, "Delay (m)"}};
        std::array<long long, 3> delay{};
        // An empty delay cell reads as 0, as an empty Subject cell does above; each part is at
        // most 1000000, so it fits int32_t for the casts.
        for (std::size_t d = 0; d < 3; ++d)
            if (!ParseCell(*delays[d].first, delay[d]) || delay[d] < 0 || delay[d] > 1000000)
                return TResult::Failure(which + ": the " + delays[d].second + " \"" + *delays[d].first +
                                        "\" must be a whole number, 0 or more.");
        TSubjectRecord record = p.MakeRecord(r.Directory, r.FileName, static_cast<std::int32_t>(index - 1),
                                             static_cast<std::int32_t>(subject), static_cast<std::int32_t>(delay[0]),
                                             static_cast<std::int32_t>(delay[1]), static_cast<std::int32_t>(delay[2]));
        // The row's own Treatment text replaces the name MakeRecord took from the treatment table.
        record.Treatment = r.Treatment;
        p.Subjects.push_back(std::move(record));
    }
    out = std::move(p);
    return TResult::Success();
}

}  // namespace korvalin
