/*
 * Connects a Score window's buttons, double click and channel buttons to the review windows given
 * in TForms. The observer callbacks keep the "Event Data" and "Video On" buttons' enabled state in
 * step with the session. Each command first checks through WorksOn that its review window follows
 * this Score window's session, and otherwise shows a message instead of acting. A review window
 * that was not supplied leaves its command doing nothing.
 */
#include "analyses/ReviewWindows.h"

#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

#include "analyses/EMGUnit.h"
#include "analyses/EventDataUnit.h"
#include "analyses/FocusUnit.h"
#include "analyses/HRVUnit.h"
#include "analyses/PlayerUnit.h"
#include "analyses/RSPUnit.h"
#include "analyses/StagePlotUnit.h"
#include "common/Prompt.h"
#include "recording/TypeNameTable.h"
#include "scoring/ScoreChannelPage.h"
#include "scoring/ScoringUnit.h"
#include "widgets/DialogOwner.h"
#include "widgets/WindowPlacement.h"

using namespace korvalin;

// Returns a raw pointer; the object is owned by `form` as its QObject parent.
TReviewWindows* TReviewWindows::Connect(TScoringForm& form, const TForms& forms) {
    return new TReviewWindows(form, forms);
}

TReviewWindows::TReviewWindows(TScoringForm& form, const TForms& forms) : QObject(&form), Form(form), Forms(forms) {
    setObjectName("ReviewWindows");
    if (Forms.EMG) Forms.EMG->Attach(form);
    if (Forms.StagePlot) Forms.StagePlot->Attach(form);
    if (Forms.EventData) Forms.EventData->Attach(form);
    if (Forms.Player) Forms.Player->Attach(form);
    if (Forms.HRV) Forms.HRV->Attach(form);
    if (Forms.RSP) {
        Forms.RSP->Attach(form);
        // The marker source is held by the Score window; the QPointer makes it return no markers
        // once the respiration window is destroyed.
        QPointer<TRSPForm> rsp(Forms.RSP);
        form.SetTraceMarkerSource([rsp](const TScoringSession& session, std::size_t channel, std::int64_t epoch) {
            return rsp.isNull() ? std::vector<TTraceMarker>{} : rsp->Markers(session, channel, epoch);
        });
    }
    TScoreChannelPage* page = form.ChannelPage();
    page->StageBitBtn->setEnabled(Forms.StagePlot != nullptr);
    // Sets the button's state at once; afterwards RecordingOpened and SessionClosing keep it
    // current.
    ShowEventDataState(form.Session().HasRecording(), form.Session().Events.FileOpen);
    page->VideoOnBitBtn->setEnabled(Forms.Player && form.Session().VideoAvailable());
    connect(page->StageBitBtn, &QPushButton::clicked, this, &TReviewWindows::StagePlotClick);
    connect(page->EventDataButton, &QPushButton::clicked, this, &TReviewWindows::EventDataClick);
    connect(page->VideoOnBitBtn, &QPushButton::clicked, this, &TReviewWindows::VideoOnClick);
    if (Forms.Focus) form.SetDetailViewHandler([this] { DetailViewDoubleClick(); });
    for (int i = 0; i < TScoringForm::kChannelButtons; ++i)
        connect(form.ChannelButton(i), &QPushButton::clicked, this, [this, i] { ChannelButtonClick(i); });
    // No matching RemoveObserver: the session, destroyed before this child of the form, drops its
    // observer list with it.
    form.Session().AddObserver(*this);
}

void TReviewWindows::RecordingOpened(TScoringSession& session) {
    Form.ChannelPage()->VideoOnBitBtn->setEnabled(Forms.Player && session.VideoAvailable());
    ShowEventDataState(true, session.Events.FileOpen);
}

// Closing disables "Event Data" and clears its tool tip, since recording is false.
void TReviewWindows::SessionClosing(TScoringSession&) { ShowEventDataState(false, false); }

void TReviewWindows::ShowEventDataState(bool recording, bool loaded) {
    QPushButton* button = Form.ChannelPage()->EventDataButton;
    button->setEnabled(Forms.EventData && recording && loaded);
    // The tip appears only when the button is off because no event log is loaded; with no
    // recording or no Event Data window it is empty.
    button->setToolTip(Forms.EventData && recording && !loaded
                           ? QString("No event file (.EVE) was found with this recording: there are no events to list")
                           : QString());
}

// Compares pointers only: an older Score window's session differs from the followed newest one,
// and a null `followed` also fails and is reported.
bool TReviewWindows::WorksOn(TScoringForm& form, const TScoringSession* followed, const char* control) {
    if (followed == &form.Session()) return true;
    form.MessagePrompt().Notify(kMessageTitle, NewestWindowOnlyText(control, followed));
    return false;
}

void TReviewWindows::DetailViewDoubleClick() {
    if (!Forms.Focus || !WorksHere(Forms.Focus->Followed(), "The detail view")) return;
    Forms.Focus->ShowLinked();
}

void TReviewWindows::StagePlotClick() {
    // Requires scoring to have started, besides the window existing.
    if (!Forms.StagePlot || !Form.Session().ScoringActive()) return;
    if (!WorksHere(Forms.StagePlot->Followed(), "\"Stage Plot\"")) return;
    TWindowPlacement::OpenRoomy(Forms.StagePlot, &Form);
    Forms.StagePlot->show();
    Forms.StagePlot->raise();
    Forms.StagePlot->Prepare();
}

void TReviewWindows::EventDataClick() {
    // Only with an event log loaded.
    if (!Forms.EventData || !Form.Session().Events.FileOpen) return;
    if (!WorksHere(Forms.EventData->Followed(), "\"Event Data\"")) return;
    Forms.EventData->ShowEvents();
    TDialogOwner::ShowInFront(*Forms.EventData, false);
}

void TReviewWindows::VideoOnClick() {
    if (!Forms.Player) return;
    if (!WorksHere(Forms.Player->Followed(), "\"Video On\"")) return;
    // The player sits at the left of the information panel, 95 pixels down,
    // as far as the screen allows: its buttons stay on it.
    if (QWidget* info = Form.InfoPanel()) Forms.Player->move(info->mapToGlobal(QPoint(0, 95)));
    TWindowPlacement::KeepInside(Forms.Player);
    // Shown, it has its laid-out size and, once framed, its frame: placed again.
    if (Forms.Player->VideoOn()) TWindowPlacement::KeepInside(Forms.Player);
}

void TReviewWindows::ChannelButtonClick(int entry) {
    const auto& list = Form.Session().ChannelList();
    // Entries outside the channel list, entries that are not analog, and entries with an index
    // past the file's analog channels are ignored.
    if (entry < 0 || entry >= static_cast<int>(list.size())) return;
    const TChanConfig& c = list[static_cast<std::size_t>(entry)];
    if (c.Kind != ckAD || c.Index < 0 || c.Index >= static_cast<int>(Form.Session().FileConfig.ADChannels.size())) return;
    const std::int32_t type = Form.Session().FileConfig.ADChannels[static_cast<std::size_t>(c.Index)].ChannelType;
    // ECG goes to the HRV window with the analog index and returns whether or not it opened.
    if (type == ctECG) {
        if (Forms.HRV && WorksHere(Forms.HRV->Followed(), "The HRV window"))
            Forms.HRV->OpenFromScoreWindow(c.Index);
        return;
    }
    QWidget* window = nullptr;
    const TScoringSession* followed = nullptr;
    switch (type) {
        case ctEMG:
            window = Forms.EMG;
            if (Forms.EMG) followed = Forms.EMG->Session();
            break;
        case ctRSP:
            window = Forms.RSP;
            if (Forms.RSP) followed = Forms.RSP->Session();
            break;
        default: break;
    }
    if (!window) return;
    // Only EMG and RSP reach here, so the message names one of the two.
    if (!WorksHere(followed, type == ctEMG ? "The EMG window" : "The respiration window")) return;
    window->show();
    window->raise();
}
