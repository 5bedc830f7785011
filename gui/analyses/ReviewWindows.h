// Wires a Score window to the review windows it opens: "Stage Plot",
// "Event Data" (enabled when the recording's event log was loaded),
// "Video On" (enabled when the recording's video marker opened), the channel buttons of EMG, ECG and RSP channels, and the
// breath markers the respiration window puts on the traces.
#pragma once

#include <QObject>

#include "scoring/ScoringSession.h"

class TEMGForm;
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
    };
    // Lives as a child of `form` (the session dies before it and takes its
    // observer list along).
    static TReviewWindows* Connect(TScoringForm& form, const TForms& forms);

    void StagePlotClick();
    void EventDataClick();
    void VideoOnClick();
    void ChannelButtonClick(int entry);

private:
    TReviewWindows(TScoringForm& form, const TForms& forms);
    void RecordingOpened(korvalin::TScoringSession& session) override;
    void SessionClosing(korvalin::TScoringSession& session) override;
    // "Event Data" enabled with an event log loaded; disabled with a
    // recording open, it says why.
    void ShowEventDataState(bool recording, bool loaded);
    // The review windows work on the newest Score window only: a click in
    // an older one says so (naming `control`) instead of acting on another
    // recording. True when `followed` is this window's session.
    bool WorksHere(const korvalin::TScoringSession* followed, const char* control);

    TScoringForm& Form;
    TForms Forms;
};
