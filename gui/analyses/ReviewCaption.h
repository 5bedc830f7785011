// A review window names the recording it shows in its caption: its own
// caption, then " -- " and the recording's path, following the Score window
// the review windows work on (the newest) as it opens, replaces and closes
// its recording. Beside several Score windows the user sees whose
// recording a review window shows.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "analyses/ReviewTarget.h"
#include "scoring/ScoringSession.h"

class TReviewCaption : private korvalin::IScoringObserver {
public:
    // `window`'s caption as it stands is its own part.
    TReviewCaption(QWidget& window, korvalin::TSessionRegistry& registry);
    ~TReviewCaption() override = default;
    TReviewCaption(const TReviewCaption&) = delete;
    TReviewCaption& operator=(const TReviewCaption&) = delete;

private:
    void RecordingOpened(korvalin::TScoringSession& session) override;
    void Show();

    QPointer<QWidget> Window;
    std::string Own;
    TReviewTarget Target;
};
