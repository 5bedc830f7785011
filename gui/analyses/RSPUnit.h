// The "Respiration" window: for the newest Score window's recording it
// sets the apnea and hypopnea thresholds, runs the respiration evaluation
// (automatic scoring on EMG or piezo channels, the apnea and hypopnea
// search, the breath analysis of every epoch), lists the apneas or the
// hypopneas with notes the user may type, saves or copies the list, and
// hands the breath records to the "RSP Data" window and, as markers on
// the respiration traces, to the Score window. Its results belong to one
// recording: they are forgotten whenever the Score window closes, opens
// another recording or another Score window becomes the newest.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>
#include <memory>

#include "analyses/ReviewCaption.h"
#include "analyses/RespirationRun.h"
#include "analyses/ReviewTarget.h"
#include "scoring/RespirationRunner.h"
#include "scoring/ScorePainter.h"

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class TRSPDataForm;

namespace korvalin {
class IPrompt;
}

class TRSPForm : public QWidget, public IRespirationRunner {
    Q_OBJECT
public:
    static constexpr int kHeadingRows = 2;
    static constexpr int kNotesColumn = 5;

    TRSPForm(QWidget* parent, korvalin::IPrompt& prompt, korvalin::TSessionRegistry& registry);
    ~TRSPForm() override;

    void Attach(TScoringForm& form) { Target.Attach(form); }
    korvalin::TScoringSession* Session() const { return Target.Session(); }
    void SetDataForm(TRSPDataForm* form);
    // The scoring range (seconds from the recording's start) a run reads:
    // the score configuration's "Score Time". Without one a run takes the
    // range the Score window scores, or the whole recording before it has
    // started scoring. A source that refuses its range (no value: it has
    // told the user why) stops the run.
    using TRangeSource = std::function<std::optional<std::pair<std::int64_t, std::int64_t>>()>;
    void SetRangeSource(TRangeSource source) { Range = std::move(source); }

    // "Run": the whole evaluation with this window's progress panel. True
    // when it completed.
    bool Run();
    // The evaluation over [startSecond, endSecond) of `form`'s recording
    // (Run and the score configuration's "Auto RSP"), with `progress`; the
    // lists, the data table and the Score window's markers follow. Refused
    // when `form` is not the Score window followed. The evaluation held
    // before stays when the user cancels before the scores changed (the
    // question about hand scores, or during the automatic scoring); any
    // other incomplete run leaves none.
    korvalin::TRespirationOutcome Evaluate(TScoringForm& form, std::int64_t startSecond, std::int64_t endSecond,
                                           const korvalin::TProgressCallback& progress) override;
    QWidget* RunnerWindow() override { return this; }
    // 9 (PZA) with "Piezo Score" selected, else 1 (EMG).
    std::int32_t ChannelType() const;
    korvalin::TRespirationThresholds Thresholds() const;

    // The list of the kind selected by the radio buttons.
    void ShowEventList();
    korvalin::TRespirationKind Kind() const;
    // A click on row `row` of the list: the Score window moves to the
    // event's epoch and outlines the event. False for other rows.
    bool SelectEventRow(int row);
    // The note of the event on row `row` (cut to 15 characters); the Score
    // window moves to the event's epoch. False for other rows.
    bool SetNote(int row, const QString& text);

    // The list as shown, one tab-separated line per row.
    QString TableText() const;
    // "Save To XLS File": the list to the Score window's base path +
    // ".Txt", asking before an existing file is replaced. True when saved.
    bool SaveTable();
    QString TablePath() const;
    void CopyTable();
    // "Show Data": the "RSP Data" window for every epoch.
    void ShowData();

    const korvalin::TRespirationResults& Results() const { return Evaluation; }
    // The breath analysis is held (the Score window draws its markers).
    bool Analyzed() const { return Evaluation.Ran && Evaluation.Breaths.Analyzed; }
    // The breath markers of a session's epoch on an analog channel: the
    // valleys of the epoch's breaths on every channel of type RSP of the
    // session evaluated; none otherwise.
    std::vector<TTraceMarker> Markers(const korvalin::TScoringSession& session, std::size_t adChannel,
                                      std::int64_t epoch) const;

    QSpinBox* ALengthUpDown() const { return ALength; }
    QSpinBox* ABAreaUpDown() const { return ABArea; }
    QSpinBox* HBAreaUpDown() const { return HBArea; }
    QRadioButton* EMGRadioButton() const { return EMGRadio; }
    QRadioButton* PZARadioButton() const { return PZARadio; }
    QRadioButton* ApneaRadioButton() const { return ApneaRadio; }
    QRadioButton* HypopneaRadioButton() const { return HypopneaRadio; }
    QPushButton* RunButton() const { return RunBtn; }
    QPushButton* SaveBitBtn() const { return SaveBtn; }
    QPushButton* CopyBitBtn() const { return CopyBtn; }
    QPushButton* PrintBitBtn() const { return PrintBtn; }
    QPushButton* ShowDataButton() const { return ShowDataBtn; }
    QTableWidget* DataListSG() const { return List; }
    QFrame* MessagePanel() const { return Panel; }
    QProgressBar* ProgressBar1() const { return Progress; }

private:
    void ResetResults();
    void ClearList();
    void NoteEdited(int row, int column);
    void SetRunning(bool running);
    // Redraws the traces of the Score window that showed the markers.
    void RedrawMarkedWindow();

    korvalin::IPrompt& Prompt;
    TReviewTarget Target;
    korvalin::TRespirationResults Evaluation;
    const korvalin::TScoringSession* Evaluated = nullptr;  // the session of the results
    QPointer<TScoringForm> Marked;
    QPointer<TRSPDataForm> DataForm;
    TRangeSource Range;
    bool Filling = false;
    bool Running = false;

    QSpinBox *ALength = nullptr, *ABArea = nullptr, *HBArea = nullptr;
    QRadioButton *EMGRadio = nullptr, *PZARadio = nullptr, *ApneaRadio = nullptr, *HypopneaRadio = nullptr;
    QPushButton *RunBtn = nullptr, *SaveBtn = nullptr, *CopyBtn = nullptr, *PrintBtn = nullptr, *ShowDataBtn = nullptr;
    QTableWidget* List = nullptr;
    QFrame* Panel = nullptr;
    QLabel* PanelText = nullptr;
    QProgressBar* Progress = nullptr;
    std::unique_ptr<TReviewCaption> Named;
};
