// The open scoring sessions, in the order they were opened. The newest one
// still open is the session the review windows and the score configuration
// work on. Observers are told when the newest session changes, when a
// session closes and when a session opens another recording.
#pragma once

#include <cstddef>
#include <vector>

namespace korvalin {

class TScoringSession;

class ISessionRegistryObserver {
public:
    virtual ~ISessionRegistryObserver() = default;
    // The newest open session is now `newest` (null when none is open).
    virtual void NewestSessionChanged(TScoringSession* /*newest*/) {}
    // `session` is closing: it has saved and closed its files and is about
    // to leave the registry.
    virtual void SessionClosing(TScoringSession& /*session*/) {}
    // `session` has closed its recording and opened another.
    virtual void SessionRecordingChanged(TScoringSession& /*session*/) {}
};

class TSessionRegistry {
public:
    TSessionRegistry() = default;
    TSessionRegistry(const TSessionRegistry&) = delete;
    TSessionRegistry& operator=(const TSessionRegistry&) = delete;

    // Called by the sessions themselves.
    void Add(TScoringSession& session);
    void Remove(TScoringSession& session);
    void RecordingChanged(TScoringSession& session);

    // The newest session still open; null when none is.
    TScoringSession* Newest() const { return Sessions.empty() ? nullptr : Sessions.back(); }
    std::size_t Count() const { return Sessions.size(); }
    // The open sessions, oldest first.
    const std::vector<TScoringSession*>& OpenSessions() const { return Sessions; }
    bool Contains(const TScoringSession* session) const;

    void AddObserver(ISessionRegistryObserver& observer);
    void RemoveObserver(ISessionRegistryObserver& observer);

private:
    template <class F>
    void Tell(F f);

    std::vector<TScoringSession*> Sessions;
    std::vector<ISessionRegistryObserver*> Observers;
};

}  // namespace korvalin
