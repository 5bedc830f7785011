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

int OneFileCommand(const TCommandLine& line, bool sef) {
    const std::string path = line.Operands().at(0);
    if (path.empty()) return line.Refuse("the file name is empty");
    TScoreList list;
    std::string notice;
    const TResult r = sef ? list.OpenSEFFile(path, notice) : list.OpenScoreFile(path);
    if (!r) return Fail(OneLine(r.Message));
    if (!notice.empty()) std::fprintf(stderr, "korvalin-cli: %s\n", OneLine(notice).c_str());
    return PrintStandardOutput(list.ListText());
}

}  // namespace

int ScoreListCommand(const TCommandLine& line) { return OneFileCommand(line, false); }
int SefListCommand(const TCommandLine& line) { return OneFileCommand(line, true); }

int StimSummaryCommand(const TCommandLine& line) {
    std::string path;
    long long minutes = 0;
    for (const TArgument& a : line.Arguments) {
        if (a.IsOperand()) {
            path = a.Value;
        } else if (a.Option == "--block-minutes") {
            if (!ParseWhole(a.Value, minutes) || minutes < 1 || minutes > 1000000)
                return BadValue("--block-minutes must be a whole number of minutes from 1", a.Value);
        }
    }
    TStimSummary summary;
    summary.BlockSeconds = minutes * 60;
    std::vector<std::string> notices;
    if (const TResult r = summary.OpenRecording(path, notices); !r) return Fail(OneLine(r.Message));
    for (const auto& n : notices) std::fprintf(stderr, "korvalin-cli: %s\n", OneLine(n).c_str());
    if (!summary.EventsLoaded()) return Fail("no stimulation events for " + summary.ScorePath());
    TTextGrid sum;
    if (const TResult r = summary.Summarize(sum); !r) return Fail(OneLine(r.Message));
    return PrintStandardOutput(ListCommaText(summary.ScoreList()) + "\n" + ListCommaText(summary.EventList()) + "\n" + ListCommaText(sum));
}

}  // namespace korvalin::cli
