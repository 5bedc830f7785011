// Rewrites chosen parts of a finished zip archive (an .xlsx) in place of
// the archive: every entry is copied as it stands except those the caller
// changes, which are inflated, edited and deflated again with new CRCs
// and sizes. Plain (non-zip64) archives of stored or deflated entries only.
#pragma once

#include <functional>
#include <string>

#include "common/Result.h"

namespace korvalin {

class TZipPartEditor {
public:
    // Returns the new text of a part, or the text unchanged.
    using TEdit = std::function<std::string(const std::string& name, const std::string& text)>;

    // Reads `path`, passes every part whose name `wanted` accepts through
    // `edit`, and writes the archive back to `path`. Any fault leaves the
    // file as it was and says why.
    static TResult Rewrite(const std::string& path, const std::function<bool(const std::string&)>& wanted,
                           const TEdit& edit);
};

}  // namespace korvalin
