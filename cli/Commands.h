// The commands of korvalin-cli. Each takes its arguments (without the
// command name) and returns the process exit code.
#pragma once

#include <string>
#include <vector>

#include "common/Prompt.h"

namespace korvalin::cli {

using TArgs = std::vector<std::string>;

int NewConfigCommand(const TArgs& args);
int InfoCommand(const TArgs& args);
int SpectrumCommand(const TArgs& args);
int RecordCommand(const TArgs& args);
int HourlyCommand(const TArgs& args);
int SpectraCommand(const TArgs& args);
int AutoscoreCommand(const TArgs& args);
int ScoreListCommand(const TArgs& args);
int SefListCommand(const TArgs& args);
int StimSummaryCommand(const TArgs& args);
int FFTSummaryCommand(const TArgs& args);
int ProtocolCommand(const TArgs& args);
int SleepSummaryCommand(const TArgs& args);
int ExtractCommand(const TArgs& args);
int AppendCommand(const TArgs& args);
int FirCommand(const TArgs& args);
int EmgMicrosegmentsCommand(const TArgs& args);
int MeasureCommand(const TArgs& args);
int CorrelateCommand(const TArgs& args);
int RespirationCommand(const TArgs& args);
int HrvCommand(const TArgs& args);

// A whole decimal number, the whole text and nothing else.
bool ParseWhole(const std::string& text, long long& value);
bool ParseWhole(const std::string& text, long& value);

// Answers every question with OK and tells standard error what was asked
// or noticed.
class TStderrPrompt : public IPrompt {
public:
    TPromptAnswer Ask(const std::string& title, const std::string& text, TPromptButtons buttons) override;
    // The text of the last error told ("Error message" or "Error Message").
    std::string LastError;
};

// Reports a failure on standard error; returns the exit code for it.
int Fail(const std::string& message);
int Usage();

}  // namespace korvalin::cli
