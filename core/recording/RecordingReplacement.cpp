#include "recording/RecordingReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

#include "common/Clock.h"
#include "common/FolderAccess.h"
#include "recording/CompanionFiles.h"
#include "recording/RecordingLock.h"

namespace korvalin {

namespace {

// The files a message names one by one; the rest are counted (a box of 32
// subjects' files would not fit a screen).
constexpr std::size_t kListed = 20;

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string FolderOf(const std::string& base) {
    const std::size_t slash = base.find_last_of('/');
    return slash == std::string::npos ? std::string() : base.substr(0, slash + 1);
}

std::string NameOf(const std::string& base) {
    const std::size_t slash = base.find_last_of('/');
    return slash == std::string::npos ? base : base.substr(slash + 1);
}

bool Present(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// "YYYYMMDD-HHMMSS" of a date-time.
std::string Stamp(double dateTime) {
    int y = 0, mo = 0, d = 0;
    DecodeDate(dateTime, y, mo, d);
    const std::int32_t s = SecondOfDay(dateTime);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", y, mo, d, s / 3600, s / 60 % 60, s % 60);
    return text;
}

// The name `path` is moved to: path + ".replaced-STAMP", then "-2", "-3"...
// while that is taken on disk or by `planned`.
std::string AsideName(const std::string& path, const std::string& stamp, const std::set<std::string>& planned, int from = 1) {
    for (int n = from;; ++n) {
        const std::string name = path + ".replaced-" + stamp + (n == 1 ? "" : "-" + std::to_string(n));
        if (!Present(name) && planned.count(name) == 0) return name;
    }
}

struct TFound {
    std::string Replaced;               // the recording written over, when it exists
    std::vector<std::string> Others;    // every other file of the base
};

// The names in `folder` that are in `wanted` (lower case), in name order.
std::vector<std::string> NamesIn(const std::string& folder, const std::set<std::string>& wanted) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        if (wanted.count(Lower(candidate)) != 0) names.push_back(candidate);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The files of `base` in its folder, in name order: those named base +
// suffix in any case, whatever they are, and the recording written, named
// `recording` exactly (base + ".ODF" when empty).
TFound FilesOf(const std::string& base, const std::vector<std::string>& ownSuffixes, std::string recording = {},
               const std::vector<std::string>& systemSuffixes = RecordingFileSuffixes()) {
    const std::string folder = FolderOf(base), name = NameOf(base);
    std::vector<std::string> suffixes = systemSuffixes;
    suffixes.insert(suffixes.end(), ownSuffixes.begin(), ownSuffixes.end());
    std::set<std::string> wanted;
    for (const std::string& s : suffixes) wanted.insert(Lower(name + s));
    if (recording.empty()) recording = name + RecordingFileSuffixes().front();
    wanted.insert(Lower(recording));
    TFound found;
    for (const std::string& n : NamesIn(folder, wanted)) {
        if (n == recording)
            found.Replaced = folder + n;
        else
            found.Others.push_back(folder + n);
    }
    return found;
}

// The files named like `path` in any case.
std::vector<std::string> FilesLike(const std::string& path) {
    std::vector<std::string> files;
    for (const std::string& n : NamesIn(FolderOf(path), {Lower(NameOf(path))})) files.push_back(FolderOf(path) + n);
    return files;
}

// Renames without replacing anything that is there.
bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: the name was free a moment ago.
    if (Present(to)) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

// One line per file moved, "FROM<words>TO"; past the first kListed the
// rest in one line.
std::string MovedLines(const std::vector<TMovedFile>& moved, const std::string& words) {
    std::string text;
    for (std::size_t i = 0; i < moved.size() && i < kListed; ++i) text += "\n" + moved[i].From + words + moved[i].To;
    if (moved.size() > kListed) {
        const std::string& last = moved.back().To;
        const std::size_t at = last.rfind(".replaced-");
        text += "\nand " + std::to_string(moved.size() - kListed) + " more, each under its name + " +
                (at == std::string::npos ? std::string(".replaced-...") : last.substr(at, 25));
    }
    return text;
}

}  // namespace

const std::vector<std::string>& RecordingFileSuffixes() {
    // The recording, then what is made from it under its name: score,
    // spectra, event log, respiration table, video and its markers, the
    // automatic-score file, the exports' and pictures' default names.
    static const std::vector<std::string> suffixes = {
        ".ODF", ".slp", ".PDD", ".EVE", ".Txt", ".avi", ".VMK", ".CSR", ".EDF", ".DAT",
        "-Stage Plot.svg", "-Stage Plot.png", "-Trace Plot.svg", "-Trace Plot.png"};
    return suffixes;
}

namespace {

// The recording and the files the readers pair with it by its name: score,
// spectra, event log, video and its markers (not what is only made from
// it, such as an export: another output of the same extraction).
const std::vector<std::string>& PairedFileSuffixes() {
    static const std::vector<std::string> suffixes = {
        std::string(kRecordingExtension), std::string(kScoreExtension), std::string(kSpectraExtension),
        std::string(kEventExtension),     std::string(kVideoExtension), std::string(kMarkerExtension)};
    return suffixes;
}

// The files of a recording written to `recordingPath` by another writer
// (SurveyRecording): the base is the path without a final ".ODF" in any
// case (a name that is only ".ODF", or has another extension, is its own
// base); the file of exactly that name is the one replaced.
TFound PairedFilesOf(const std::string& recordingPath) {
    return FilesOf(TCompanionFiles::BasePathOf(recordingPath), {}, NameOf(recordingPath), PairedFileSuffixes());
}

}  // namespace

TRecordingReplacement TRecordingReplacement::SurveyRecording(const std::string& recordingPath, double dateTime) {
    TRecordingReplacement plan;
    const std::string stamp = Stamp(dateTime);
    const std::string base = TCompanionFiles::BasePathOf(recordingPath);
    const std::string recordingName = NameOf(recordingPath);
    const TFound found = PairedFilesOf(recordingPath);
    std::set<std::string> planned;
    if (!found.Replaced.empty()) {
        plan.Replaced.push_back(found.Replaced);
        plan.Recordings.push_back(found.Replaced);
    }
    for (const std::string& from : found.Others) {
        const std::string lower = Lower(NameOf(from));
        if (lower == Lower(recordingName) || lower == Lower(NameOf(base) + RecordingFileSuffixes().front()))
            plan.Recordings.push_back(from);
        const std::string to = AsideName(from, stamp, planned);
        planned.insert(to);
        plan.Moved.push_back({from, to});
    }
    return plan;
}

TResult TRecordingReplacement::RetireFilesOf(const std::string& recordingPath, double dateTime,
                                             std::vector<TMovedFile>& moved) {
    return MoveEach(PairedFilesOf(recordingPath).Others, FolderOf(recordingPath), dateTime, moved);
}

TRecordingReplacement TRecordingReplacement::Survey(const std::vector<std::string>& bases,
                                                    const std::vector<std::string>& ownSuffixes, double dateTime,
                                                    const std::vector<std::string>& ownFiles) {
    TRecordingReplacement plan;
    const std::string stamp = Stamp(dateTime);
    std::set<std::string> planned;
    for (const std::string& path : ownFiles)
        for (const std::string& from : FilesLike(path)) {
            const std::string to = AsideName(from, stamp, planned);
            planned.insert(to);
            plan.Moved.push_back({from, to});
        }
    for (const std::string& base : bases) {
        TFound found = FilesOf(base, ownSuffixes);
        if (!found.Replaced.empty()) {
            plan.Replaced.push_back(found.Replaced);
            plan.Recordings.push_back(found.Replaced);
        }
        for (const std::string& from : found.Others) {
            if (Lower(from) == Lower(base + RecordingFileSuffixes().front())) plan.Recordings.push_back(from);
            const std::string to = AsideName(from, stamp, planned);
            planned.insert(to);
            plan.Moved.push_back({from, to});
        }
    }
    return plan;
}

TResult TRecordingReplacement::CheckNotHeld() const {
    for (const std::string& r : Recordings)
        if (TRecordingLock::HeldElsewhere(r))
            return TResult::Failure(r + " is open in a Score window or command, which writes its scores: it cannot be "
                                        "replaced while it is open there. Close it there first; nothing was changed.");
    return TResult::Success();
}

std::string TRecordingReplacement::Question() const {
    // The recordings named first (of these names in any case), else their files.
    std::string names;
    for (const std::string& r : Recordings) names += (names.empty() ? "" : ", ") + r;
    std::string text = Recordings.empty()        ? std::string("Files of an earlier recording exist.")
                       : Recordings.size() == 1 ? "The recording " + names + " exists."
                                                 : "The recordings " + names + " exist.";
    text += " Overwrite?";
    if (!Moved.empty())
        text += "\nThese files of the earlier recording are kept under new names, so that nothing reads them with "
                "the new one:" +
                MovedLines(Moved, " becomes ");
    return text;
}

TResult TRecordingReplacement::MoveAside(const std::string& base, const std::vector<std::string>& ownSuffixes,
                                         double dateTime, std::vector<TMovedFile>& moved) {
    return MoveEach(FilesOf(base, ownSuffixes).Others, FolderOf(base), dateTime, moved);
}

TResult TRecordingReplacement::MoveFilesAside(const std::vector<std::string>& paths, double dateTime,
                                              std::vector<TMovedFile>& moved) {
    for (const std::string& path : paths)
        if (TResult r = MoveEach(FilesLike(path), FolderOf(path), dateTime, moved); !r) return r;
    return TResult::Success();
}

TResult TRecordingReplacement::MoveEach(const std::vector<std::string>& files, const std::string& folder,
                                        double dateTime, std::vector<TMovedFile>& moved) {
    const std::string stamp = Stamp(dateTime);
    for (const std::string& from : files) {
        std::string to = AsideName(from, stamp, {});
        for (int n = 2; !RenameNoReplace(from, to); ++n) {
            if (errno != EEXIST || n > 1000)
                return TResult::Failure("Cannot move " + from + " aside to " + to + ": " + std::strerror(errno));
            to = AsideName(from, stamp, {}, n);
        }
        moved.push_back({from, to});
    }
    if (!files.empty()) SyncFolder(folder);
    return TResult::Success();
}

std::string TRecordingReplacement::MovedText(const std::vector<TMovedFile>& moved) {
    return "Files of the earlier recording kept under new names, so that nothing reads them with the new one:" +
           MovedLines(moved, " is now ");
}

std::string TRecordingReplacement::PutBack(std::vector<TMovedFile>& moved) {
    std::vector<TMovedFile> left;
    std::string back, failures;
    std::size_t listed = 0, more = 0;
    std::set<std::string> folders;
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
        if (RenameNoReplace(it->To, it->From)) {
            folders.insert(FolderOf(it->From));
            if (listed++ < kListed) back += "\n" + it->From;
            else ++more;
            continue;
        }
        failures += "\n" + it->From + " is still " + it->To + ": " + std::strerror(errno);
        left.insert(left.begin(), *it);
    }
    for (const std::string& folder : folders) SyncFolder(folder);
    moved = std::move(left);
    std::string text;
    if (!back.empty())
        text = "The files moved aside have their names back:" + back +
               (more > 0 ? "\nand " + std::to_string(more) + " more" : std::string());
    if (!failures.empty()) text += (text.empty() ? "" : "\n") + std::string("These could not be given their names back:") + failures;
    return text;
}

}  // namespace korvalin
