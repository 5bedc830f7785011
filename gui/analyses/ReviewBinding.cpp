/*
 * Ties a review window to the guard's session by registering itself as that session's observer. It
 * moves the registration whenever the guard resets, and forwards scoring starts, page loads and
 * epoch moves onto the loaded page to Changed. Session() hides a session that has not started
 * scoring or has no recording.
 */
#include "analyses/ReviewBinding.h"

using namespace korvalin;

TReviewBinding::TReviewBinding(TSessionRegistry& registry) : Guard(registry) {
    // Observe runs before Reset so the window's handler already sees the new session.
    Guard.OnReset = [this] {
        Observe(Guard.Get());
        if (Reset) Reset();
    };
    Observe(Guard.Get());
}

TReviewBinding::~TReviewBinding() { Observe(nullptr); }

TScoringSession* TReviewBinding::Session() const {
    TScoringSession* s = Guard.Get();
    return s && s->ScoringActive() && s->HasRecording() ? s : nullptr;
}

void TReviewBinding::Observe(TScoringSession* session) {
    if (Observed == session) return;
    if (Observed) Observed->RemoveObserver(*this);
    Observed = session;
    if (Observed) Observed->AddObserver(*this);
}

void TReviewBinding::Tell() {
    if (Changed) Changed();
}

void TReviewBinding::ScoringStarted(TScoringSession&) { Tell(); }

void TReviewBinding::PageLoaded(TScoringSession&) { Tell(); }

void TReviewBinding::CurrentSegmentChanged(TScoringSession& session, std::int64_t) {
    // A move onto another page is drawn once that page has loaded.
    if (session.CurrentPage() == session.Pages().LoadedPage()) Tell();
}

void TReviewBinding::SessionClosing(TScoringSession& session) {
    if (&session == Observed) {
        Observed->RemoveObserver(*this);
        Observed = nullptr;
    }
}
