// What a new recording does to the files of an earlier one under the same
// name, before it writes anything.
//
// Readers find a recording's companions (score, spectra, event log,
// respiration table, video, ...) by its base name whatever the case of the
// name, so an earlier recording's files would be read with the new one. A
// recording about to be written therefore looks in its folder for every
// file of its base name, in any case: the recording file of exactly the
// name it writes is replaced (the user agreed to overwrite it); every other
// one (the companions derived from the earlier recording, a recording of
// the same name in other case, the run's own side files) is moved aside to
// its name + ".replaced-YYYYMMDD-HHMMSS" (then "-2", "-3" ... when that is
// taken), a name no reader takes for a companion. Nothing else is touched.
#pragma once

#include <string>
#include <vector>

#include "common/Result.h"

namespace korvalin {

// The suffixes of the files that belong to a recording by its base name,
// the recording's ".ODF" first.
const std::vector<std::string>& RecordingFileSuffixes();

struct TMovedFile {
    std::string From;
    std::string To;
};

class TRecordingReplacement {
public:
    // Looks at the files of every base (folder/name without ".ODF") with
    // the system's suffixes and `ownSuffixes` (side files of the caller,
    // such as ".truth.txt"), and at `ownFiles` (whole paths the caller
    // writes once per run), in any case. `dateTime` stamps the names files
    // are moved to.
    static TRecordingReplacement Survey(const std::vector<std::string>& bases,
                                        const std::vector<std::string>& ownSuffixes, double dateTime,
                                        const std::vector<std::string>& ownFiles = {});

    // The same for one recording written to `recordingPath` by another
    // writer (an extraction): the file of exactly that name is replaced;
    // every other recording of its base name (the path without a final
    // ".ODF" in any case) and every file the readers pair with it (score,
    // spectra, event log, video, markers), in any case, is moved aside.
    // Exports of that name (".EDF", ".DAT", text) stay: nothing reads them
    // with a recording.
    static TRecordingReplacement SurveyRecording(const std::string& recordingPath, double dateTime);
    // Moves aside what SurveyRecording would list to move now.
    static TResult RetireFilesOf(const std::string& recordingPath, double dateTime, std::vector<TMovedFile>& moved);

    bool Empty() const { return Replaced.empty() && Moved.empty(); }
    // Recording files the run writes over, exactly as named.
    const std::vector<std::string>& ReplacedFiles() const { return Replaced; }
    // Files that will be moved aside, and where.
    const std::vector<TMovedFile>& MovedFiles() const { return Moved; }
    // The question asked before the run: what is replaced, what is moved where.
    std::string Question() const;
    // Refused, naming it, when a recording to be replaced or moved aside is
    // open in a Score window or a command (it holds the recording's lock):
    // its scores are being written there.
    TResult CheckNotHeld() const;

    // Moves aside every file of `base` (as Survey would list it now). On a
    // failure the files moved so far stay moved (listed in `moved`) and the
    // message names the file and the reason.
    static TResult MoveAside(const std::string& base, const std::vector<std::string>& ownSuffixes, double dateTime,
                             std::vector<TMovedFile>& moved);
    // Moves aside the files named like `paths` in any case.
    static TResult MoveFilesAside(const std::vector<std::string>& paths, double dateTime,
                                  std::vector<TMovedFile>& moved);
    // The notice after the run started: which files were moved where.
    static std::string MovedText(const std::vector<TMovedFile>& moved);
    // Gives files moved aside their names back (for a run that did not
    // start), the last moved first, replacing nothing that took a name
    // meanwhile. Returns what was done, for the run's message ("The files
    // moved aside have their names back: ..."; empty when `moved` is);
    // `moved` then holds those that could not be put back, each named in
    // the text with where it is and why.
    static std::string PutBack(std::vector<TMovedFile>& moved);

private:
    static TResult MoveEach(const std::vector<std::string>& files, const std::string& folder, double dateTime,
                            std::vector<TMovedFile>& moved);

    std::vector<std::string> Replaced;
    std::vector<std::string> Recordings;  // replaced or moved, in the order found
    std::vector<TMovedFile> Moved;
};

}  // namespace korvalin
