// The files that live beside a recording under its base name: score file,
// spectral file, event log, video and video marker. The base name is the
// recording's path without its ".ODF" extension, kept exactly as given.
// Existing companions are found whatever the case of their name (files
// copied from systems that ignore case); new ones are created with the
// extension spelled as listed here.
#pragma once

#include <string>
#include <string_view>

#include "common/OutputGuard.h"

namespace korvalin {

inline constexpr std::string_view kRecordingExtension = ".ODF";
inline constexpr std::string_view kScoreExtension = ".slp";
inline constexpr std::string_view kSpectraExtension = ".PDD";
inline constexpr std::string_view kEventExtension = ".EVE";
inline constexpr std::string_view kVideoExtension = ".avi";
inline constexpr std::string_view kMarkerExtension = ".VMK";

class TCompanionFiles {
public:
    TCompanionFiles() = default;
    explicit TCompanionFiles(const std::string& recordingPath);

    // The recording's path without a final ".ODF" in any case; a path
    // without that extension is its own base.
    static std::string BasePathOf(const std::string& recordingPath);

    const std::string& RecordingPath() const { return Recording; }
    const std::string& BasePath() const { return Base; }

    // The existing file base name + extension in the recording's folder,
    // compared without regard to case (an exact match first, then the
    // first in name order); when there is none, BasePath + extension as
    // given, the name to create.
    std::string Find(std::string_view extension) const;
    // True when a file of that name exists in any case.
    bool Exists(std::string_view extension) const;
    // The recording and every companion of it that exists but the one of
    // extension `updated` (the file a run updates in place, if any): the
    // files a run on the recording reads, none of which may be one of its
    // outputs.
    TOutputGuard Inputs(std::string_view updated = {}) const;

    // The existing regular file named `name` in `folder` without regard to
    // case (an exact match first, then the first in name order); empty
    // when there is none.
    static std::string FindInFolder(const std::string& folder, const std::string& name);

private:
    // The existing file base name + extension in any case; empty when there is none.
    std::string Existing(std::string_view extension) const;

    std::string Recording;
    std::string Base;
};

}  // namespace korvalin
