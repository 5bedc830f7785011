// The commands of korvalin-cli. Each is described by a TCommandSyntax (its
// usage, help and options) and runs on its command line as the one parser
// read it, returning the process exit code: 0 done, 1 refused or failed
// (a bad value, a file that cannot be read or written), 2 a command line
// that does not fit the command's usage.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "CommandLine.h"
#include "Numbers.h"
#include "StandardOutput.h"
#include "common/Prompt.h"

namespace korvalin::cli {

using TArgs = std::vector<std::string>;

int NewConfigCommand(const TCommandLine& line);
int InfoCommand(const TCommandLine& line);
int SpectrumCommand(const TCommandLine& line);
int RecordCommand(const TCommandLine& line);
int HourlyCommand(const TCommandLine& line);
int SpectraCommand(const TCommandLine& line);
int AutoscoreCommand(const TCommandLine& line);
int ScoreListCommand(const TCommandLine& line);
int SefListCommand(const TCommandLine& line);
int StimSummaryCommand(const TCommandLine& line);
int FFTSummaryCommand(const TCommandLine& line);
int ProtocolCommand(const TCommandLine& line);
int SleepSummaryCommand(const TCommandLine& line);
int ExtractCommand(const TCommandLine& line);
int AppendCommand(const TCommandLine& line);
int RepairCommand(const TCommandLine& line);
int FirCommand(const TCommandLine& line);
int EmgMicrosegmentsCommand(const TCommandLine& line);
int MeasureCommand(const TCommandLine& line);
int CorrelateCommand(const TCommandLine& line);
int RespirationCommand(const TCommandLine& line);
int HrvCommand(const TCommandLine& line);

struct TCommand {
    const TCommandSyntax* Syntax;
    int (*Run)(const TCommandLine& line);
};

// Every command, in the order the usage lists them.
const std::vector<TCommand>& Commands();
// The usage of the program: every command and the help and version options.
std::string ProgramUsageText();
// "korvalin-cli VERSION" and a new line.
std::string VersionText();
// The program's usage on standard error; returns the exit code 2.
int Usage();

// Answers every question with OK and tells standard error what was asked
// or noticed.
class TStderrPrompt : public IPrompt {
public:
    TPromptAnswer Ask(const std::string& title, const std::string& text, TPromptButtons buttons) override;
    // The text of the last error told ("Error message" or "Error Message").
    std::string LastError;
    // While set, errors are kept, not told: a command that refuses for the
    // reason an open gave says it once, in its own words (FailWith).
    bool HoldErrors = false;
    // Tells the errors kept, but `except`, as they would have been told,
    // and holds none from now on.
    void Release(const std::string& except = {});
    // Release(message), then the failure told on standard error (exit code 1).
    int FailWith(const std::string& message);

private:
    std::vector<std::pair<std::string, std::string>> Held;  // title, text
};

// Reports a failure on standard error; returns the exit code for it (1).
int Fail(const std::string& message);
// A message of the windows on one line for standard error. Their messages
// put the window's words on the first line and on the next either the
// file and the reason ("x.slp: Is a folder"), which follows the words as
// in "Cannot open score file x.slp: Is a folder", or a sentence of its own
// ("The Score file x.slp holds ..."), which follows them after a colon.
std::string OneLine(const std::string& text);
// A bad value of an option: "OPTION ...WHY, not 'VALUE'"; exit code 1.
int BadValue(const std::string& why, const std::string& value);

}  // namespace korvalin::cli
