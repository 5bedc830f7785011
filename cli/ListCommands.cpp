// score-list, sef-list and stim-summary: the texts the list windows save.
//   score-list FILE          the score list of a .slp or .SCR
//   sef-list FILE            the SEF list of a .PDD or .FFT (states of its score file in "State")
//   stim-summary REC.ODF --block-minutes D
//                            score list with stimulation, event list and block summary
// Notices (a missing partner file, an open-ended stimulation) go to
// standard error; a file that cannot be read is a failure.
#include <cstdio>
#include <string>
#include <vector>

#include "Commands.h"
#include "summaries/ListText.h"
#include "summaries/ScoreList.h"
#include "summaries/StimSummary.h"

namespace korvalin::cli {

namespace {

int Print(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : Fail("cannot write the output");
}

// One message on one line for standard error.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

int OneFileCommand(const TArgs& args, bool sef) {
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-') return Usage();
    TScoreList list;
    std::string notice;
    const TResult r = sef ? list.OpenSEFFile(args[0], notice) : list.OpenScoreFile(args[0]);
    if (!r) return Fail(OneLine(r.Message));
    if (!notice.empty()) std::fprintf(stderr, "korvalin-cli: %s\n", OneLine(notice).c_str());
    return Print(list.ListText());
}

}  // namespace

int ScoreListCommand(const TArgs& args) { return OneFileCommand(args, false); }
int SefListCommand(const TArgs& args) { return OneFileCommand(args, true); }

int StimSummaryCommand(const TArgs& args) {
    std::string path;
    long long minutes = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--block-minutes" && i + 1 < args.size()) {
            if (!ParseWhole(args[++i], minutes) || minutes < 1 || minutes > 1000000)
                return Fail("--block-minutes must be a whole number of minutes from 1");
        } else if (!args[i].empty() && args[i][0] == '-') {
            return Usage();
        } else if (path.empty()) {
            path = args[i];
        } else {
            return Usage();
        }
    }
    if (path.empty() || minutes == 0) return Usage();
    TStimSummary summary;
    summary.BlockSeconds = minutes * 60;
    std::vector<std::string> notices;
    if (const TResult r = summary.OpenRecording(path, notices); !r) return Fail(OneLine(r.Message));
    for (const auto& n : notices) std::fprintf(stderr, "korvalin-cli: %s\n", OneLine(n).c_str());
    if (!summary.EventsLoaded()) return Fail("no stimulation events for " + summary.ScorePath());
    TTextGrid sum;
    if (const TResult r = summary.Summarize(sum); !r) return Fail(OneLine(r.Message));
    return Print(ListCommaText(summary.ScoreList()) + "\n" + ListCommaText(summary.EventList()) + "\n" + ListCommaText(sum));
}

}  // namespace korvalin::cli
