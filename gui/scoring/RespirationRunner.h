// "Auto RSP" of the score configuration: the respiration evaluation over a
// range of a Score window's recording, run by the window that shows its
// results. The respiration window (TRSPForm) implements it.
#pragma once

#include <cstdint>

#include "analyses/RespirationRun.h"
#include "scoring/AnalysisProgress.h"

class QWidget;
class TScoringForm;

class IRespirationRunner {
public:
    // The window that shows the results: the score configuration forgets it
    // once it is gone, and brings it to the front after a complete run.
    virtual QWidget* RunnerWindow() = 0;
    virtual korvalin::TRespirationOutcome Evaluate(TScoringForm& form, std::int64_t startSecond, std::int64_t endSecond,
                                                   const korvalin::TProgressCallback& progress) = 0;

protected:
    ~IRespirationRunner() = default;
};
