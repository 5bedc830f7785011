/*
 * Builds the English texts a recording run shows: recorded times, date-times, status lines, the
 * question about scheduled starts already past, and the messages about data files that failed and
 * seconds left unsaved. Blocks and NameList are shared helpers. DataWriteFailureText and
 * UnsavedTailText use a `told` flag per entry to merge entries with equal keys into one sentence.
 * Groups keep the order in which their first entry appears.
 */
#include "acquisition/RunTexts.h"

#include <cmath>
#include <cstdio>

#include "common/BinaryFile.h"
#include "common/Clock.h"

namespace korvalin {

namespace {

// Only exactly 1 takes the singular: 0 gives "0 blocks", 1 gives "1 block" and 2 gives "2 blocks".
std::string Blocks(std::int32_t n) { return std::to_string(n) + (n == 1 ? " block" : " blocks"); }

// "A", "A and B", "A, B and C".
std::string NameList(const std::vector<std::string>& names) {
    // An empty list gives an empty string. With three names, the separator before index 1 is ", "
    // (2 != 3) and before index 2 is " and " (3 == 3), which gives "A, B and C".
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) list += i + 1 == names.size() ? " and " : ", ";
        list += names[i];
    }
    return list;
}

}  // namespace

std::string RecordedTimeText(std::int32_t seconds) {
    // Negative counts show as zero. Days are not capped, so 90061 s gives "1 day 1:1:1", since
    // 90061/86400 = 1, 90061/3600 % 24 = 1, 90061/60 % 60 = 1 and 90061 % 60 = 1.
    const std::int32_t t = seconds < 0 ? 0 : seconds;
    return std::to_string(t / 86400) + " day " + std::to_string(t / 3600 % 24) + ":" + std::to_string(t / 60 % 60) +
           ":" + std::to_string(t % 60);
}

std::string DateTimeText(double dateTime) {
    int y = 0, m = 0, d = 0;
    // The whole-day part gives the calendar date and SecondOfDay gives the time of day. The
    // 48-byte buffer is passed to snprintf, so any longer text is cut off rather than overrun.
    DecodeDate(std::floor(dateTime), y, m, d);
    const std::int32_t s = SecondOfDay(dateTime);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, s / 3600, s / 60 % 60, s % 60);
    return text;
}

std::string StatusLineText(const std::string& name, const std::string& state, std::int32_t seconds) {
    return name + " " + state + "   " + RecordedTimeText(seconds);
}

// Expects at least one subject, because front() is read. oneStart holds only when every start
// equals the first subject's start exactly.
std::string PastStartQuestion(const std::vector<TPastStart>& subjects) {
    bool oneStart = true;
    for (const auto& s : subjects) oneStart = oneStart && s.Start == subjects.front().Start;
    // A start of 0 is the "none set" mark.
    auto startText = [](double start) { return start == 0 ? std::string("no start set") : DateTimeText(start); };
    std::vector<std::string> items;
    // When every start is the same, the names stand alone. Otherwise each name carries its own
    // start, e.g. "A (no start set) and B (2024-...)".
    for (const auto& s : subjects) items.push_back(oneStart ? s.Name : s.Name + " (" + startText(s.Start) + ")");
    const std::string names = NameList(items);
    std::string text;
    // Two subjects that both have start 0 give "No start is scheduled for A and B.", followed by
    // the plural closing question.
    if (oneStart && subjects.front().Start != 0)
        text = "The scheduled start " + DateTimeText(subjects.front().Start) + " has already passed for " + names + ".";
    else if (oneStart)
        text = "No start is scheduled for " + names + ".";
    else
        text = "The scheduled start has already passed for " + names + ".";
    // The closing sentence is singular only for exactly one subject, whatever the grouping above.
    return text + (subjects.size() == 1
                       ? " It records nothing until started with the \"On\" button of its panel. Run anyway?"
                       : " They record nothing until started with the \"On\" buttons of their panels. Run anyway?");
}


std::string DataWriteFailureText(const std::vector<TDataWriteFailure>& failures) {
    // No failures means no message.
    if (failures.empty()) return {};
    if (failures.size() == 1) {
        const TDataWriteFailure& f = failures.front();
        // A single failure goes through FileMessage with its full path and reason, so the
        // empty-reason wording below is not used here.
        return FileMessage("Cannot write data file", f.Path, f.Reason) + ". The recording of " + f.Name +
               " stopped after " + Blocks(f.Blocks) + "; every block written before is kept.";
    }
    // The files of one folder that failed for one reason after as many
    // blocks, in one sentence.
    auto folderOf = [](const std::string& path) {
        // The folder is everything before the last '/'. A path with no '/' has an empty folder,
        // which gives no " in ..." part and uses the whole path as the file name.
        const std::size_t slash = path.rfind('/');
        return slash == std::string::npos ? std::string() : path.substr(0, slash);
    };
    std::string text;
    // Marks the failures already told, so that each failure appears in exactly one sentence.
    std::vector<bool> told(failures.size(), false);
    for (std::size_t i = 0; i < failures.size(); ++i) {
        if (told[i]) continue;
        const TDataWriteFailure& f = failures[i];
        const std::string folder = folderOf(f.Path);
        std::vector<std::string> files;
        // The scan starts at i so that the group includes f itself. Later entries join only if
        // they match it in folder, reason and block count.
        for (std::size_t j = i; j < failures.size(); ++j) {
            const TDataWriteFailure& g = failures[j];
            // For example, "d/x.dat" and "d/y.dat", both failing with "disk full" after 5 blocks,
            // give "Cannot write data files x.dat and y.dat in d: disk full. Their recordings
            // stopped after 5 blocks."
            if (told[j] || folderOf(g.Path) != folder || g.Reason != f.Reason || g.Blocks != f.Blocks) continue;
            files.push_back(g.Path.substr(folder.empty() ? 0 : folder.size() + 1));
            told[j] = true;
        }
        const bool one = files.size() == 1;
        text += std::string(one ? "Cannot write data file " : "Cannot write data files ") + NameList(files) +
                (folder.empty() ? "" : " in " + folder) + ": " + (f.Reason.empty() ? "the write failed" : f.Reason) +
                ". " + (one ? "Its recording" : "Their recordings") + " stopped after " + Blocks(f.Blocks) + ".\n";
    }
    // The closing sentence is appended once, after all the group lines.
    return text + "Every block written before is kept.";
}

std::string UnsavedTailText(const std::vector<TUnsavedTail>& tails, std::int32_t segmentSeconds,
                            std::int32_t subjectCount) {
    // No tails means no message.
    if (tails.empty()) return {};
    std::string text = "Only whole save segments of " + std::to_string(segmentSeconds) + " s are saved.";
    // One sentence for the subjects that keep and lose the same seconds.
    std::vector<bool> told(tails.size(), false);
    for (std::size_t i = 0; i < tails.size(); ++i) {
        if (told[i]) continue;
        std::vector<std::string> names;
        for (std::size_t j = i; j < tails.size(); ++j)
            if (!told[j] && tails[j].Kept == tails[i].Kept && tails[j].Dropped == tails[i].Dropped) {
                names.push_back(tails[j].Name);
                told[j] = true;
            }
        const bool one = names.size() == 1;
        // The "All n subjects" wording needs more than two names and a group size equal to
        // subjectCount, so two subjects are always named, even if they are all of them.
        const bool all = names.size() > 2 && static_cast<std::int32_t>(names.size()) == subjectCount;
        // Three subjects out of subjectCount 3, each with Kept 3600 and Dropped 20, give " All 3
        // subjects keep 0 day 1:0:0: their last 20 s were not saved."
        text += " " + (all ? "All " + std::to_string(subjectCount) + " subjects" : NameList(names)) +
                (one ? " keeps " : " keep ") + RecordedTimeText(tails[i].Kept) + ": " + (one ? "its" : "their") +
                " last " + std::to_string(tails[i].Dropped) + " s " + (tails[i].Dropped == 1 ? "was" : "were") +
                " not saved.";
    }
    return text;
}

}  // namespace korvalin
