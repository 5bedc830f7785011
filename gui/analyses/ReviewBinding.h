// A review window's tie to the newest Score window's session: it follows
// the session through the registry's guard, listens to its epoch moves and
// page loads, and tells the window when there is something to draw
// (Changed) and when the session it worked on is gone or opened another
// recording (Reset). After a reset Session() is the next newest session or
// null; a window shows nothing and does nothing while it is null.
#pragma once

#include <functional>
#include <memory>

#include "scoring/ScoringSession.h"
#include "scoring/SessionGuard.h"

class TReviewBinding : private korvalin::IScoringObserver {
public:
    explicit TReviewBinding(korvalin::TSessionRegistry& registry);
    ~TReviewBinding() override;
    TReviewBinding(const TReviewBinding&) = delete;
    TReviewBinding& operator=(const TReviewBinding&) = delete;

    // The session followed, when it has started scoring (page buffers loaded).
    korvalin::TScoringSession* Session() const;
    // The session followed, scoring or not.
    korvalin::TScoringSession* AnySession() const { return Guard.Get(); }

    std::function<void()> Changed;  // the current epoch moved or the page was (re)loaded
    std::function<void()> Reset;    // another session, or none

private:
    void Observe(korvalin::TScoringSession* session);
    void ScoringStarted(korvalin::TScoringSession& session) override;
    void PageLoaded(korvalin::TScoringSession& session) override;
    void CurrentSegmentChanged(korvalin::TScoringSession& session, std::int64_t previous) override;
    void SessionClosing(korvalin::TScoringSession& session) override;
    void Tell();

    korvalin::TSessionGuard Guard;
    korvalin::TScoringSession* Observed = nullptr;
};
