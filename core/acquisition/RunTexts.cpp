#include "acquisition/RunTexts.h"

#include <cmath>
#include <cstdio>

#include "common/BinaryFile.h"
#include "common/Clock.h"

namespace korvalin {

std::string RecordedTimeText(std::int32_t seconds) {
    const std::int32_t t = seconds < 0 ? 0 : seconds;
    return std::to_string(t / 86400) + " day " + std::to_string(t / 3600 % 24) + ":" + std::to_string(t / 60 % 60) +
           ":" + std::to_string(t % 60);
}

std::string DateTimeText(double dateTime) {
    int y = 0, m = 0, d = 0;
    DecodeDate(std::floor(dateTime), y, m, d);
    const std::int32_t s = SecondOfDay(dateTime);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, s / 3600, s / 60 % 60, s % 60);
    return text;
}

std::string StatusLineText(const std::string& name, const std::string& state, std::int32_t seconds) {
    return name + " " + state + "   " + RecordedTimeText(seconds);
}

std::string PastStartQuestion(const std::vector<TPastStart>& subjects) {
    bool oneStart = true;
    for (const auto& s : subjects) oneStart = oneStart && s.Start == subjects.front().Start;
    auto startText = [](double start) { return start == 0 ? std::string("no start set") : DateTimeText(start); };
    std::string names;
    for (std::size_t i = 0; i < subjects.size(); ++i) {
        if (i > 0) names += i + 1 == subjects.size() ? " and " : ", ";
        names += subjects[i].Name;
        if (!oneStart) names += " (" + startText(subjects[i].Start) + ")";
    }
    std::string text;
    if (oneStart && subjects.front().Start != 0)
        text = "The scheduled start " + DateTimeText(subjects.front().Start) + " has already passed for " + names + ".";
    else if (oneStart)
        text = "No start is scheduled for " + names + ".";
    else
        text = "The scheduled start has already passed for " + names + ".";
    return text + (subjects.size() == 1
                       ? " It records nothing until started with the \"On\" button of its panel. Run anyway?"
                       : " They record nothing until started with the \"On\" buttons of their panels. Run anyway?");
}

namespace {

std::string Blocks(std::int32_t n) { return std::to_string(n) + (n == 1 ? " block" : " blocks"); }

// "A", "A and B", "A, B and C".
std::string NameList(const std::vector<std::string>& names) {
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) list += i + 1 == names.size() ? " and " : ", ";
        list += names[i];
    }
    return list;
}

}  // namespace

std::string DataWriteFailureText(const std::vector<TDataWriteFailure>& failures) {
    if (failures.empty()) return {};
    auto line = [](const TDataWriteFailure& f) {
        return FileMessage("Cannot write data file", f.Path, f.Reason) + ". The recording of " + f.Name +
               " stopped after " + Blocks(f.Blocks);
    };
    if (failures.size() == 1) return line(failures.front()) + "; every block written before is kept.";
    std::string text;
    for (const auto& f : failures) text += line(f) + ".\n";
    return text + "Every block written before is kept.";
}

std::string UnsavedTailText(const std::vector<TUnsavedTail>& tails, std::int32_t segmentSeconds) {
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
        text += " " + NameList(names) + (one ? " keeps " : " keep ") + RecordedTimeText(tails[i].Kept) + ": " +
                (one ? "its" : "their") + " last " + std::to_string(tails[i].Dropped) + " s " +
                (tails[i].Dropped == 1 ? "was" : "were") + " not saved.";
    }
    return text;
}

}  // namespace korvalin
