// hourly: the hourly summary of a score file, as the Score window's
// summary grid shows it (tab-separated: hour, Wake, NREMS, REMS, scored
// seconds), in minutes or with --percent in percent of the hour.
#include <cstdio>
#include <string>

#include "Commands.h"
#include "scoring/HourlySummary.h"
#include "scoring/RecordingFit.h"
#include "scoring/ScoreFile.h"

namespace korvalin::cli {

int HourlyCommand(const TCommandLine& line) {
    const std::string path = line.Operands().at(0);
    const bool percent = line.Has("--percent");
    TScoreFile file;
    if (const TResult r = file.Read(path); !r) return Fail(r.Message);
    // A score beside a recording it does not fit was made from another one.
    if (const TResult r = CheckScoreBeside(path, file.EpochsInFile(), file.Header.RecordSeconds); !r)
        return Fail(r.Message);
    THourlySummary summary;
    summary.Count(file.Epochs(), file.EpochsInFile(), static_cast<std::int32_t>(file.Header.RecordSeconds));
    return PrintStandardOutput(summary.GridText(percent));
}

}  // namespace korvalin::cli
