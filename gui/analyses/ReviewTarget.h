// A review window's Score window: the newest open scoring session (through
// a session guard) and the Score window that holds it. The review window
// is told (OnReset) whenever that session closes, opens another recording
// or another Score window becomes the newest, and observes the session it
// follows (current epoch moves, page loads) while it follows it.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "scoring/ScoringSession.h"
#include "scoring/SessionGuard.h"

class TScoringForm;

class TReviewTarget {
public:
    // `observer` (may be null) is added to the followed session.
    TReviewTarget(korvalin::TSessionRegistry& registry, korvalin::IScoringObserver* observer);
    ~TReviewTarget();
    TReviewTarget(const TReviewTarget&) = delete;
    TReviewTarget& operator=(const TReviewTarget&) = delete;

    // A Score window the review windows may work on.
    void Attach(TScoringForm& form);
    // The session followed, or null.
    korvalin::TScoringSession* Session() const { return Guard.Get(); }
    // The Score window of that session, or null.
    TScoringForm* Form() const;
    // After the session followed changed or went (the window resets here).
    std::function<void()> OnReset;

private:
    void Follow();

    korvalin::TSessionRegistry& Registry;
    korvalin::IScoringObserver* Observer;
    korvalin::TSessionGuard Guard;
    korvalin::TScoringSession* Observed = nullptr;
    std::vector<QPointer<TScoringForm>> Forms;
};
