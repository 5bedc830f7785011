// A review window's reference to a scoring session. It follows the newest
// open session (or one session it was given). When that session closes,
// the reference moves to the next newest one (or becomes empty when it
// followed that session only); when the session opens another recording,
// a guard following the newest stays with it and a guard following that
// session only becomes empty. Either way OnReset is called, so no window
// ever works on a session that is gone or on results of another recording.
#pragma once

#include <functional>

#include "scoring/SessionRegistry.h"

namespace korvalin {

class TSessionGuard : private ISessionRegistryObserver {
public:
    explicit TSessionGuard(TSessionRegistry& registry);
    ~TSessionGuard() override;
    TSessionGuard(const TSessionGuard&) = delete;
    TSessionGuard& operator=(const TSessionGuard&) = delete;

    // The session followed; null when none (or after it reset).
    TScoringSession* Get() const { return Session; }
    explicit operator bool() const { return Session != nullptr; }
    // Follows the newest open session from now on (the default).
    void FollowNewest();
    // Follows one session only; null to follow nothing.
    void Follow(TScoringSession* session);

    // Called after the reference became empty or moved to another session
    // (the review window resets itself here).
    std::function<void()> OnReset;

private:
    void NewestSessionChanged(TScoringSession* newest) override;
    void SessionClosing(TScoringSession& session) override;
    void SessionRecordingChanged(TScoringSession& session) override;
    void Reset(TScoringSession* next);

    TSessionRegistry& Registry;
    TScoringSession* Session = nullptr;
    bool Newest = true;
};

}  // namespace korvalin
