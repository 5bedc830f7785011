/*
 * Keeps a window's session pointer in step with the registry's notifications. OnReset runs
 * whenever the followed session closes, is replaced as newest, or changes recording; FollowNewest
 * and Follow switch targets without calling it.
 */
#include "scoring/SessionGuard.h"

namespace korvalin {

TSessionGuard::TSessionGuard(TSessionRegistry& registry) : Registry(registry), Session(registry.Newest()) {
    Registry.AddObserver(*this);
}

TSessionGuard::~TSessionGuard() { Registry.RemoveObserver(*this); }

void TSessionGuard::FollowNewest() {
    Newest = true;
    Session = Registry.Newest();
}

// A session that is not in the registry becomes null. The guard then holds no pointer that the
// registry's closing notice would not clear.
void TSessionGuard::Follow(TScoringSession* session) {
    Newest = false;
    Session = session && Registry.Contains(session) ? session : nullptr;
}

void TSessionGuard::Reset(TScoringSession* next) {
    Session = next;
    if (OnReset) OnReset();
}

void TSessionGuard::NewestSessionChanged(TScoringSession* newest) {
    if (Newest && newest != Session) Reset(newest);
}

void TSessionGuard::SessionClosing(TScoringSession& session) {
    if (&session == Session) Reset(nullptr);
}

void TSessionGuard::SessionRecordingChanged(TScoringSession& session) {
    // When following the newest, the pointer stays the same but OnReset still runs, because what
    // the window shows belongs to the old recording.
    if (&session == Session) Reset(Newest ? Session : nullptr);
}

}  // namespace korvalin
