/*
 * Keeps the open sessions in opening order and broadcasts each change to the observers through
 * Tell. Remove first reports the closing while the session is still listed, so observers can drop
 * their pointer. It reports a new newest session only when the closed one was the newest; Add
 * reports one every time it adds.
 */
#include "scoring/SessionRegistry.h"

#include <algorithm>

namespace korvalin {

template <class F>
void TSessionRegistry::Tell(F f) {
    // Observers may come and go while they are told: each one still
    // registered is told once.
    const auto observers = Observers;
    // An observer added during the broadcast is not in the copy, so it is not told about this
    // event.
    for (ISessionRegistryObserver* o : observers)
        if (std::find(Observers.begin(), Observers.end(), o) != Observers.end()) f(*o);
}

void TSessionRegistry::Add(TScoringSession& session) {
    if (Contains(&session)) return;
    Sessions.push_back(&session);
    Tell([&](ISessionRegistryObserver& o) { o.NewestSessionChanged(Newest()); });
}

void TSessionRegistry::Remove(TScoringSession& session) {
    const auto it = std::find(Sessions.begin(), Sessions.end(), &session);
    if (it == Sessions.end()) return;
    Tell([&](ISessionRegistryObserver& o) { o.SessionClosing(session); });
    // Taken before the erase. With sessions A then B, removing A leaves B newest, so no notice is
    // sent; removing B makes A the newest.
    const bool wasNewest = Newest() == &session;
    // Searched again because observers told of the closing may have changed Sessions, which can
    // leave the earlier iterator invalid.
    Sessions.erase(std::find(Sessions.begin(), Sessions.end(), &session));
    if (wasNewest) Tell([&](ISessionRegistryObserver& o) { o.NewestSessionChanged(Newest()); });
}

void TSessionRegistry::RecordingChanged(TScoringSession& session) {
    if (!Contains(&session)) return;
    Tell([&](ISessionRegistryObserver& o) { o.SessionRecordingChanged(session); });
}

bool TSessionRegistry::Contains(const TScoringSession* session) const {
    return std::find(Sessions.begin(), Sessions.end(), session) != Sessions.end();
}

void TSessionRegistry::AddObserver(ISessionRegistryObserver& observer) {
    // Duplicates are ignored, so each observer is told at most once per event.
    if (std::find(Observers.begin(), Observers.end(), &observer) == Observers.end()) Observers.push_back(&observer);
}

void TSessionRegistry::RemoveObserver(ISessionRegistryObserver& observer) {
    Observers.erase(std::remove(Observers.begin(), Observers.end(), &observer), Observers.end());
}

}  // namespace korvalin
