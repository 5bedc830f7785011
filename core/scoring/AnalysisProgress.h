// How the long runs over a whole recording (the epoch spectra and the
// automatic scoring) report their progress and learn that they must stop.
//
// A run calls the callback before each page it works on with the share of
// the run done so far (0 to 1) and the text of its message line. The
// callback returns true to go on and false to cancel: the run then stops
// before touching the page and leaves nothing behind as if complete.
#pragma once

#include <functional>
#include <string>

namespace korvalin {

using TProgressCallback = std::function<bool(double fraction, const std::string& text)>;

// True when the run may go on (no callback means it always may).
inline bool ContinueRun(const TProgressCallback& progress, double fraction, const std::string& text) {
    return !progress || progress(fraction, text);
}

}  // namespace korvalin
