/*
 * Follows the guard's session, moving the optional observer from the old session to the new one on
 * every change, and finds among the attached Score windows the one holding that session.
 */
#include "analyses/ReviewTarget.h"

#include "scoring/ScoringUnit.h"
#include "scoring/SessionRegistry.h"

using namespace korvalin;

TReviewTarget::TReviewTarget(TSessionRegistry& registry, IScoringObserver* observer)
    : Registry(registry), Observer(observer), Guard(registry) {
    Guard.OnReset = [this] {
        Follow();
        if (OnReset) OnReset();
    };
    Follow();
}

TReviewTarget::~TReviewTarget() {
    if (Observed && Observer && Registry.Contains(Observed)) Observed->RemoveObserver(*Observer);
}

void TReviewTarget::Follow() {
    TScoringSession* next = Guard.Get();
    if (next == Observed) return;
    // A session leaving is still alive while the registry tells of it.
    if (Observed && Observer && Registry.Contains(Observed)) Observed->RemoveObserver(*Observer);
    Observed = next;
    if (Observed && Observer) Observed->AddObserver(*Observer);
}

void TReviewTarget::Attach(TScoringForm& form) {
    // A window attached twice is kept once.
    for (const auto& f : Forms)
        if (f == &form) return;
    Forms.emplace_back(&form);
    Follow();
}

TScoringForm* TReviewTarget::Form() const {
    TScoringSession* s = Guard.Get();
    if (!s) return nullptr;
    // A destroyed Score window reads as null through its QPointer and is skipped.
    for (const auto& f : Forms)
        if (f && &f->Session() == s) return f;
    return nullptr;
}
