/*
 * Keeps a per-thread chain of open logs, newest first, each pointing to the one it was opened
 * inside; the static noting calls walk that chain so every enclosing log records the same path or
 * lookup, once each.
 */
#include "common/InputLog.h"

#include <algorithm>

namespace korvalin {

namespace {

// The innermost log open on this thread.
thread_local TInputLog* Innermost = nullptr;

}  // namespace

TInputLog::TInputLog() : Outer(Innermost) { Innermost = this; }

TInputLog::~TInputLog() {
    // A log destroyed out of nesting order leaves the chain as it is.
    if (Innermost == this) Innermost = Outer;
}

void TInputLog::Note(const std::string& path) {
    if (path.empty()) return;
    for (TInputLog* log = Innermost; log != nullptr; log = log->Outer)
        if (std::find(log->Noted.begin(), log->Noted.end(), path) == log->Noted.end()) log->Noted.push_back(path);
}

void TInputLog::NoteLookup(const std::string& wanted, const std::string& found) {
    if (wanted.empty() || found.empty()) return;
    const std::pair<std::string, std::string> lookup{wanted, found};
    for (TInputLog* log = Innermost; log != nullptr; log = log->Outer)
        if (std::find(log->Found.begin(), log->Found.end(), lookup) == log->Found.end()) log->Found.push_back(lookup);
}

}  // namespace korvalin
