// Wires a Score window to the review windows it opens: "Stage Plot",
// "Event Data" (enabled when the recording's event log was loaded),
// "Video On" (enabled when the recording's video marker opened), the channel buttons of EMG, ECG and RSP channels,
// the detail view of a double click on the traces, and the breath markers
// the respiration window puts on the traces.
#pragma once

#include <QObject>

#include "scoring/ScoringSession.h"

class TEMGForm;
class TFocusForm;
class THRVForm;
class TEventDataForm;
class TPlayerForm;
class TRSPForm;
class TScoringForm;
class TStagePlotForm;

class TReviewWindows : public QObject, private korvalin::IScoringObserver {
    Q_OBJECT
public:
    struct TForms {
        TEMGForm* EMG = nullptr;
        TStagePlotForm* StagePlot = nullptr;
        TEventDataForm* EventData = nullptr;
        TPlayerForm* Player = nullptr;
        TRSPForm* RSP = nullptr;
        THRVForm* HRV = nullptr;
        TFocusForm* Focus = nullptr;
    };
    // Lives as a child of `form` (the session dies before it and takes its
    // observer list along).
    static TReviewWindows* Connect(TScoringForm& form, const TForms& forms);

    void StagePlotClick();
    void EventDataClick();
    void VideoOnClick();
    void ChannelButtonClick(int entry);
    // A double click on the traces: the detail view, linked.
    void DetailViewDoubleClick();

    // The review windows work on the newest Score window only: a command
    // started from `form` while it is an older one (a button, a double
    // click, the main window's tool buttons with it in front) says so,
    // naming `control`, instead of acting on another recording. True when
    // `followed` is `form`'s session.
    static bool WorksOn(TScoringForm& form, const korvalin::TScoringSession* followed, const char* control);

private:
    TReviewWindows(TScoringForm& form, const TForms& forms);
    void RecordingOpened(korvalin::TScoringSession& session) override;
    void SessionClosing(korvalin::TScoringSession& session) override;
    // "Event Data" enabled with an event log loaded; disabled with a
    // recording open, it says why.
    void ShowEventDataState(bool recording, bool loaded);
    bool WorksHere(const korvalin::TScoringSession* followed, const char* control) {
        return WorksOn(Form, followed, control);
    }

    TScoringForm& Form;
    TForms Forms;
};
