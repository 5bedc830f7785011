// The "EMG MicroSegment (MS) Analysis" window: the microsegment activity
// of the newest Score window's recording per vigilance state. Shown by the
// Score window's EMG channel buttons; it follows that window's current
// epoch once computed, and forgets its results whenever the Score window
// closes or opens another recording.
#pragma once

#include <QWidget>
#include <memory>

#include "analyses/ReviewCaption.h"
#include "analyses/EmgMicrosegments.h"
#include "analyses/ReviewTarget.h"

class QComboBox;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace korvalin {
class IPrompt;
}

class TEMGForm : public QWidget, private korvalin::IScoringObserver {
    Q_OBJECT
public:
    TEMGForm(QWidget* parent, korvalin::IPrompt& prompt, korvalin::TSessionRegistry& registry);
    ~TEMGForm() override;

    void Attach(TScoringForm& form) { Target.Attach(form); }
    korvalin::TScoringSession* Session() const { return Target.Session(); }

    // "Compute": prepares and runs the analysis; false (after a message)
    // when there is nothing to analyse.
    bool Compute();
    void ShowSummary();
    void CopySummary();
    // The microsegments of the Score window's current epoch.
    void ShowSegment(std::int64_t epoch);

    const korvalin::TEmgMicrosegments& Analysis() const { return Emg; }
    bool Computed() const { return Emg.Computed(); }
    int Channel() const { return AnalysedChannel; }
    // The summary table's text, tab-separated, as copied.
    QString SummaryText() const;

    QComboBox* MicroSegmentComboBox() const { return Count; }
    QTableWidget* SummarySG() const { return Summary; }
    QProgressBar* ProgressBar() const { return Progress; }
    QPushButton* ComputeBitBtn() const { return ComputeButton; }

private:
    void CurrentSegmentChanged(korvalin::TScoringSession& session, std::int64_t previous) override;
    void ResetResults();
    // A count selected: the records are sized for it (nothing without a
    // scoring recording with an EMG channel).
    void PrepareRecords();

    korvalin::IPrompt& Prompt;
    TReviewTarget Target;
    korvalin::TEmgMicrosegments Emg;
    int AnalysedChannel = -1;
    QComboBox* Count = nullptr;
    QPushButton* ComputeButton = nullptr;
    QProgressBar* Progress = nullptr;
    QTabWidget* Tabs = nullptr;
    QTableWidget* Summary = nullptr;
    QTableWidget* SegmentSG = nullptr;
    std::unique_ptr<TReviewCaption> Named;
};
