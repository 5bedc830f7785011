/*
 * Fills a TScoreList from a score file or a spectrum file, shows it as a text grid, and writes
 * ranges of the listed ".slp" epochs to other score files. Each Open call reads into local data (a
 * TScoreData, a local SEF vector) and returns on any failure before a member changes. It then
 * takes the data over, sets the names and caption, and redraws through ShowScoreList or
 * ShowSEFList; Relist redraws from the members alone. Inputs joins FilesRead with the listed
 * names, and each write checks its path against that set. Extract and Append first run CheckRange,
 * which turns seconds into the epoch indices both use.
 */
#include "summaries/ScoreList.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/BinaryFile.h"
#include "common/ByteImage.h"
#include "common/InputLog.h"
#include "recording/ChannelParts.h"
#include "recording/RecordingLock.h"
#include "scoring/EpochSpectra.h"
#include "scoring/RecordingFit.h"
#include "scoring/SpectralFile.h"
#include "summaries/SummaryPaths.h"

namespace korvalin {

namespace {

std::string Num(std::int64_t v) { return std::to_string(v); }

std::string Real(float v) { return FormatShortest(v); }

// A time of the list's range as its controls show it: "0 d 2 h 0 min 0 s".
std::string ClockText(std::int64_t s) {
    // Example: 90061 s gives "1 d 1 h 1 min 1 s". Days are not wrapped, hours wrap at 24, and
    // minutes and seconds wrap at 60.
    return Num(s / 86400) + " d " + Num(s / 3600 % 24) + " h " + Num(s / 60 % 60) + " min " + Num(s % 60) + " s";
}

// Puts the window's fixed text on the first line and the reason on the next.
TResult Failure(const char* text, const std::string& why) { return TResult::Failure(std::string(text) + "\n" + why); }

// Writes bytes to an open stream and checks every step.
bool WriteAll(TBinaryFile& f, const std::vector<std::uint8_t>& bytes) {
    // An empty vector skips Write but still needs a successful Flush; a failed Write skips the
    // Flush.
    return (bytes.empty() || f.Write(bytes.data(), bytes.size())) && f.Flush();
}

}  // namespace

TResult TScoreList::ReadScoreData(const std::string& path, TScoreData& data) {
    // An .SCR goes to the older reader with the fixed epoch length kSCREpochSeconds, and no check
    // against a recording beside it is made.
    if (HasSuffix(path, ".SCR")) {
        if (TResult r = ReadOldScoreFile(path, data.Old); !r) return r;
        data.IsOld = true;
        data.Count = static_cast<std::int32_t>(data.Old.size());
        data.Seconds = kSCREpochSeconds;
        return TResult::Success();
    }
    if (!HasSuffix(path, ".slp")) return TResult::Failure(path + ": not a score file (.slp or .SCR)");
    TScoreFile file;
    if (TResult r = file.Read(path); !r) return TResult::Failure(path + ": " + ReasonIn(r.Message, path));
    // Beside a recording it does not fit, it was made from another one.
    if (TResult r = CheckScoreBeside(path, file.EpochsInFile(), file.Header.RecordSeconds); !r) {
        // Misfit lets OpenSEFFile tell this refusal from a plain read failure: a misfit refuses
        // the whole SEF list, while any other failure only empties its State column.
        data.Misfit = true;
        return r;
    }
    data.Header = file.Header;
    data.Count = file.EpochsInFile();
    data.Seconds = static_cast<std::int32_t>(file.Header.RecordSeconds);
    // Epochs are copied up to Count, so the reader's epoch vector must hold at least EpochsInFile
    // entries.
    data.Epochs.assign(file.Epochs().begin(), file.Epochs().begin() + data.Count);
    // The header is rewritten to describe exactly the kept epochs, one byte each. For example,
    // 8640 epochs of 10 s give RecordCount and DataBytes 8640, FileSize kHeaderBytes + 8640 and
    // TotalSeconds 86400. WriteScores later encodes this header as it stands.
    data.Header.HeaderSize = static_cast<std::int32_t>(TScoreFile::kHeaderBytes);
    data.Header.RecordCount = data.Count;
    data.Header.DataBytes = data.Count;
    data.Header.FileSize = static_cast<std::uint32_t>(TScoreFile::kHeaderBytes + data.Count);
    data.Header.TotalSeconds = static_cast<std::uint32_t>(data.Count) * data.Header.RecordSeconds;
    return TResult::Success();
}

void TScoreList::TakeScores(TScoreData&& data) {
    // The epoch vectors are moved out, so data is spent afterwards. HasScores is set here, and
    // OpenSEFFile may clear it again when the epoch lengths differ.
    OldScores = data.IsOld;
    ScoreHeader = data.Header;
    ScoreEpochs = std::move(data.Epochs);
    OldRecords = std::move(data.Old);
    Records = data.Count;
    EpochSeconds = data.Seconds;
    HasScores = true;
}

TResult TScoreList::OpenScoreFile(const std::string& path) {
    TInputLog read;
    TScoreData data;
    if (TResult r = ReadScoreData(path, data); !r) return Failure(kCannotOpenScoreFileText, r.Message);
    // FilesRead is replaced only after the read succeeded, so a failed open keeps the previous
    // set.
    FilesRead = TOutputGuard().Add(read);
    TakeScores(std::move(data));
    Kind = OldScores ? TSource::OldScore : TSource::Score;
    ScoreName = path;
    // SEFs is cleared so a score list carries no stale SEF rows. For an .SCR, the .FFT of the same
    // base name becomes SpectrumName; a .slp leaves SpectrumName as it was.
    SEFs.clear();
    if (OldScores) SpectrumName = WithoutSuffix(path) + ".FFT";
    ListName = WithoutSuffix(path) + "-score list.txt";
    WindowCaption = "Score List [" + path + "]";
    // A fresh open always lists without the temperature check column.
    ShowScoreList(false);
    return TResult::Success();
}

TResult TScoreList::OpenSEFFile(const std::string& path, std::string& notice) {
    TInputLog read;
    notice.clear();
    std::vector<TSEF> sefs;
    std::int32_t epochSeconds = kSCREpochSeconds;
    // The suffix decides the reader. epochSeconds stays kSCREpochSeconds for .FFT and is read from
    // the file for .PDD.
    const bool pdd = HasSuffix(path, ".PDD");
    if (HasSuffix(path, ".FFT")) {
        std::vector<std::array<float, kFFTFileBins>> records;
        if (TResult r = ReadPlainSpectrumFile(path, records); !r) return Failure(kCannotOpenFFTFileText, r.Message);
        sefs.resize(records.size());
        std::array<double, kFFTFileBins> spectrum{};
        // This is qualified because inside TScoreList the bare TSEF names the list's own row
        // struct. One calculator is reused: SetSpectrum points it at `spectrum` once, each record
        // is copied into that array, and ResetValues clears the previous record's results before
        // Calculate.
        korvalin::TSEF sef;
        sef.BinCount = kFFTFileBins;
        sef.BinWidth = kFFTFileBinWidth;
        sef.SetSpectrum(spectrum.data());
        for (std::size_t i = 0; i < records.size(); ++i) {
            for (std::size_t k = 0; k < spectrum.size(); ++k) spectrum[k] = records[i][k];
            sef.ResetValues();
            sef.Calculate();
            // Values[0] to Values[3] fill SEF50, SEF75, SEF90 and SEF95 in that order.
            sefs[i] = {sef.Values[0], sef.Values[1], sef.Values[2], sef.Values[3]};
        }
    } else if (pdd) {
        TSpectralFile file;
        if (TResult r = file.Open(path); !r)
            return Failure(kCannotOpenFFTFileText, path + ": " + ReasonIn(r.Message, path));
        epochSeconds = file.EpochSeconds();
        // The spectra must fit the recording beside them before any epoch is read.
        if (TResult r = CheckSpectraBeside(path, file.EpochCount(), epochSeconds); !r)
            return Failure(kCannotOpenFFTFileText, r.Message);
        const auto& channels = file.Channels();
        sefs.resize(static_cast<std::size_t>(file.EpochCount()));
        std::vector<float> values;
        std::vector<double> spectrum;
        // Any unreadable epoch refuses the whole file, so no partial list is shown.
        for (std::int64_t i = 0; i < file.EpochCount(); ++i) {
            if (!file.ReadEpoch(i, values))
                return Failure(kCannotOpenFFTFileText, path + ": epoch " + Num(i + 1) + " could not be read");
            for (const TSpectralChannel& c : channels) {
                // Bins counted from 0 Hz: those below the stored band are 0.
                spectrum.assign(static_cast<std::size_t>(c.High), 0.0);
                // Offset is divided by 4 to index the float vector, and bin c.Low + v gets the
                // v-th stored value, so Low + Bins must not exceed High. Example: Low 2, Bins 3
                // and High 5 give [0, 0, a, b, c].
                for (std::int32_t v = 0; v < c.Bins; ++v)
                    spectrum[static_cast<std::size_t>(c.Low + v)] = values[static_cast<std::size_t>(c.Offset / 4 + v)];
                // A fresh calculator per channel needs no reset; its BinCount runs from 0 Hz up to
                // High.
                korvalin::TSEF sef;
                sef.BinCount = c.High;
                sef.BinWidth = static_cast<float>(c.Resolution);
                sef.SetSpectrum(spectrum.data());
                sef.Calculate();
                // With several channels with spectra the last one's values stand.
                sefs[static_cast<std::size_t>(i)] = {sef.Values[0], sef.Values[1], sef.Values[2], sef.Values[3]};
            }
        }
    } else {
        return Failure(kCannotOpenFFTFileText, path + ": not a spectrum file (.PDD or .FFT)");
    }

    // The states of the score file beside it go into the "State" column. A
    // missing or unreadable one leaves the column empty and is told; one
    // made from another recording refuses the list, as it refuses its own.
    const std::string partner = FindBeside(WithoutSuffix(path), pdd ? ".slp" : ".SCR");
    TScoreData data;
    const TResult scoreRead = ReadScoreData(partner, data);
    // Of all partner failures, only a misfit refuses the list; any other failure falls through to
    // the notice below.
    if (!scoreRead && data.Misfit) return Failure(kCannotOpenPartnerScoreText, scoreRead.Message);
    // A .slp with more epochs of the same length than there are spectra cannot belong to them and
    // is refused. A shorter one is accepted, and only its rows get a State. A differing epoch
    // length is not refused here but handled below.
    if (scoreRead && pdd && data.Seconds == epochSeconds && data.Count > static_cast<std::int32_t>(sefs.size()))
        return Failure(kCannotOpenPartnerScoreText,
                       ScoreSpectraMisfitText(partner, data.Count, data.Seconds, path,
                                              static_cast<std::int64_t>(sefs.size()), epochSeconds));

    // Nothing fails from here on, so members change only for a list that opens. The score members
    // are cleared first, so a failed partner leaves no states from an earlier file.
    Kind = TSource::Spectrum;
    SpectrumName = path;
    SEFs = std::move(sefs);
    SEFEpochSeconds = epochSeconds;
    SEFFromPDD = pdd;
    ListName = WithoutSuffix(path) + "-score list.txt";
    WindowCaption = "SEF List [" + path + "]";
    HasScores = false;
    ScoreEpochs.clear();
    OldRecords.clear();
    Records = 0;
    if (!scoreRead) {
        notice = std::string(kCannotOpenPartnerScoreText) + "\n" + scoreRead.Message;
    } else {
        TakeScores(std::move(data));
        ScoreName = partner;
        // Equal lengths are needed because ShowSEFList pairs row i with score epoch i. On a
        // mismatch the scores stay loaded, but HasScores hides them and keeps ScoreName out of
        // Inputs.
        if (EpochSeconds != SEFEpochSeconds) {
            notice = std::string(kCannotOpenPartnerScoreText) + "\n" + partner + ": its epochs are " +
                     Num(EpochSeconds) + " s, the spectra's " + Num(SEFEpochSeconds) + " s";
            HasScores = false;
        }
    }
    FilesRead = TOutputGuard().Add(read);
    ShowSEFList();
    return TResult::Success();
}

void TScoreList::ShowComputedSEF(const TSpectraOutcome& run) {
    // An incomplete run leaves the current list untouched.
    if (!run.Complete()) return;
    // A negative epoch count gives an empty list; with no channels, every row keeps zero edges.
    std::vector<TSEF> sefs(static_cast<std::size_t>(std::max<std::int64_t>(run.Epochs, 0)));
    if (!run.Channels.empty()) {
        // With several channels with spectra the last one's values stand.
        const std::size_t last = run.Channels.size() - 1;
        for (std::size_t i = 0; i < sefs.size(); ++i) {
            const std::array<float, 4> e = run.EdgesAt(last, static_cast<std::int64_t>(i));
            sefs[i] = {e[0], e[1], e[2], e[3]};
        }
    }
    Kind = TSource::Spectrum;
    // Nothing was read from disk for this list, so FilesRead starts empty and Inputs holds only
    // run.Path.
    FilesRead = TOutputGuard();
    SpectrumName = run.Path;
    SEFs = std::move(sefs);
    // The clamp keeps the hour arithmetic in ShowSEFList away from a zero or negative epoch
    // length.
    SEFEpochSeconds = std::max(run.EpochSeconds, 1);
    // Marking the list as PDD makes its hours count on from the start instead of wrapping at 24.
    SEFFromPDD = true;
    ListName = WithoutSuffix(run.Path) + "-score list.txt";
    WindowCaption = "SEF List [" + run.Path + "]";
    ScoreName.clear();
    HasScores = false;
    ScoreEpochs.clear();
    OldRecords.clear();
    Records = 0;
    ShowSEFList();
}

void TScoreList::Relist(bool correcting) {
    if (Kind == TSource::Spectrum) ShowSEFList();
    else if (Kind != TSource::None) ShowScoreList(correcting);
}

void TScoreList::ShowScoreList(bool correcting) {
    // There are nine columns: three for position, then up to six day columns of states, three days
    // of state and temperature, or two days that also show the corrected temperature.
    Table = TTextGrid(kDayRows + 1, 9);
    Table.Set(0, 0, "Segments");
    Table.Set(0, 1, "Hour");
    Table.Set(0, 2, "n");
    // h is the number of epochs per hour, at least 1: 10 s epochs give 360, and epochs longer than
    // an hour give 1.
    const std::int64_t h = std::max<std::int32_t>(3600 / std::max(EpochSeconds, 1), 1);
    // Days round up, so 8641 epochs make two day columns.
    const std::int64_t days = (Records + kDayRows - 1) / kDayRows;
    const std::int64_t stride = OldScores ? (correcting ? 3 : 2) : 1;
    for (std::int64_t d = 0; d < days; ++d) {
        Table.Set(0, stride * d + 3, "State (d" + Num(d + 1) + ")");
        if (OldScores) Table.Set(0, stride * d + 4, "Temp (d" + Num(d + 1) + ")");
    }
    for (std::int64_t i = 0; i < Records; ++i) {
        // Epoch i sits in row i mod 8640 + 1 of day column i / 8640. With 10 s epochs, epoch 8641
        // lands in row 2 of day 2, with hour 1 and n 2.
        const std::int64_t row = i % kDayRows + 1;
        const std::int64_t d = i / kDayRows;
        Table.Set(row, 0, Num(row));
        Table.Set(row, 1, Num((i / h) % 24 + 1));
        Table.Set(row, 2, Num(i % h + 1));
        if (!OldScores) {
            Table.Set(row, d + 3, Num(StateOf(ScoreEpochs[static_cast<std::size_t>(i)])));
            continue;
        }
        const TSCR& r = OldRecords[static_cast<std::size_t>(i)];
        Table.Set(row, stride * d + 3, Num(r.State()));
        const std::string t = FormatFixed(r.Temperature, 1, 7);
        Table.Set(row, stride * d + 4, t);
        // The corrected column shows the temperature only when it lies within the limits, bounds
        // included; other rows stay blank.
        if (correcting && r.Temperature >= LowTemperature && r.Temperature <= HighTemperature)
            Table.Set(row, stride * d + 5, t);
    }
}

void TScoreList::ShowSEFList() {
    const std::int64_t n = static_cast<std::int64_t>(SEFs.size());
    // Unlike the score list, this has one row per epoch and no day columns.
    Table = TTextGrid(static_cast<int>(n + 1), 8);
    const char* heads[] = {"Segments", "Hour", "n", "State", "SEF50", "SEF75", "SEF90", "SEF95"};
    for (int c = 0; c < 8; ++c) Table.Set(0, c, heads[c]);
    const std::int64_t h = std::max<std::int32_t>(3600 / std::max(SEFEpochSeconds, 1), 1);
    for (std::int64_t i = 0; i < n; ++i) {
        const TSEF& s = SEFs[static_cast<std::size_t>(i)];
        Table.Set(i + 1, 0, Num(i + 1));
        // Hours of .PDD spectra count on from the start without wrapping. With 30 s epochs, i 2880
        // shows 25 here, while the .FFT form would show (2880 / 120) mod 24 + 1 = 1.
        Table.Set(i + 1, 1, SEFFromPDD ? Num(i * SEFEpochSeconds / 3600 + 1) : Num((i / h) % 24 + 1));
        Table.Set(i + 1, 2, Num(i % h + 1));
        // The State column stays empty when no scores are held or the score file is shorter than
        // the spectra.
        if (HasScores && i < Records)
            Table.Set(i + 1, 3,
                      Num(OldScores ? OldRecords[static_cast<std::size_t>(i)].State()
                                    : StateOf(ScoreEpochs[static_cast<std::size_t>(i)])));
        Table.Set(i + 1, 4, Real(s.SEF50));
        Table.Set(i + 1, 5, Real(s.SEF75));
        Table.Set(i + 1, 6, Real(s.SEF90));
        Table.Set(i + 1, 7, Real(s.SEF95));
    }
}

TOutputGuard TScoreList::Inputs() const {
    // The copy keeps FilesRead unchanged when the listed names are added.
    TOutputGuard inputs = FilesRead;
    if (Kind == TSource::Spectrum) {
        inputs.Add(SpectrumName);
        if (HasScores) inputs.Add(ScoreName);
    } else if (Kind != TSource::None) {
        inputs.Add(ScoreName);
    }
    return inputs;
}

TResult TScoreList::SaveList(const std::string& path) {
    // ListName follows the saved path only on success.
    if (TResult r = SaveTextFile(path, ListText(), Inputs()); !r) return Failure(kCannotOpenListFileText, r.Message);
    ListName = path;
    return TResult::Success();
}

TResult TScoreList::CheckRange(std::int64_t startSeconds, std::int64_t endSeconds, std::int64_t& first,
                               std::int64_t& end) const {
    if (!CanExtract()) return TResult::Failure("No score file (.slp) is listed");
    // Seconds are truncated to epoch indices, and the range is [first, end): with 10 s epochs, 15
    // s to 95 s gives epochs 1 to 8. A negative start is refused even when its index truncates to
    // 0.
    first = startSeconds / EpochSeconds;
    end = endSeconds / EpochSeconds;
    if (startSeconds < 0 || first >= end || end > Records)
        return TResult::Failure("The extraction range (epochs " + Num(first) + " to " + Num(end) +
                                ") must lie within the " + Num(Records) + " epochs of " + ScoreName +
                                " and end after its start");
    return TResult::Success();
}

TResult TScoreList::ExtractScores(const std::string& chosen, std::int64_t startSeconds, std::int64_t endSeconds) {
    std::int64_t first = 0, end = 0;
    if (TResult r = CheckRange(startSeconds, endSeconds, first, end); !r) return r;
    // A name not ending in .slp gets ".SLP" appended.
    const std::string path = HasSuffix(chosen, ".slp") ? chosen : chosen + ".SLP";
    return WriteScores(path, first, end);
}

TResult TScoreList::CheckOutput(const std::string& path, const char* words) const {
    // An empty reason from both checks means the path may be written.
    if (const std::string why = Inputs().Reason(path); !why.empty()) return Failure(words, path + ": " + why);
    if (const std::string why = TRecordingLock::HeldFileReason(path); !why.empty()) return Failure(words, why);
    return TResult::Success();
}

TResult TScoreList::WriteScores(const std::string& path, std::int64_t first, std::int64_t end) {
    if (TResult r = CheckOutput(path, kCannotOpenNewScoreFileText); !r) return r;
    // The vector starts as kHeaderBytes zero bytes that EncodeRecord fills from ScoreHeader; each
    // epoch then adds its one Byte.
    std::vector<std::uint8_t> bytes(TScoreFile::kHeaderBytes);
    EncodeRecord(ScoreHeader, bytes.data());
    for (std::int64_t i = first; i < end; ++i) bytes.push_back(ScoreEpochs[static_cast<std::size_t>(i)].Byte);
    // The bytes go through SaveTextFile as a string, so this write gets the same input guard as a
    // saved list.
    const std::string text(bytes.begin(), bytes.end());
    if (TResult r = SaveTextFile(path, text, Inputs()); !r) return Failure(kCannotOpenNewScoreFileText, r.Message);
    Extracted = path;
    return TResult::Success();
}

TResult TScoreList::CheckAppendTarget(const std::string& path, std::int64_t& length) const {
    if (!HasSuffix(path, ".slp")) return Failure(kCannotAppendScoreFileText, path + ": not a score file (.slp)");
    if (TResult r = CheckOutput(path, kCannotAppendScoreFileText); !r) return r;
    // A length of -1 tells callers the target does not exist.
    length = -1;
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as existing. A failed query
    // leaves the status unknown, which counts as not existing.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return TResult::Success();
    // An existing target must be a score file of the same epoch length.
    TScoreFile target;
    if (TResult r = target.Read(path); !r)
        return Failure(kCannotAppendScoreFileText, path + ": " + ReasonIn(r.Message, path));
    length = FileLength(path);
    // The target must read as a score file and be at least a header long; the epochs it holds are
    // its length minus kHeaderBytes.
    if (length < TScoreFile::kHeaderBytes)
        return Failure(kCannotAppendScoreFileText, path + " has no score-file header");
    if (target.Header.RecordSeconds != static_cast<std::uint32_t>(EpochSeconds))
        return Failure(kCannotAppendScoreFileText, path + " has " + Num(target.Header.RecordSeconds) +
                                                       "-s epochs, the listed file " + Num(EpochSeconds) + "-s");
    return TResult::Success();
}

std::string TScoreList::AppendQuestion(const std::string& path, std::int64_t startSeconds,
                                       std::int64_t endSeconds) const {
    std::int64_t first = 0, end = 0, length = 0;
    // An empty question means the range or target is refused, or the target does not exist;
    // AppendScores then reports the refusal or creates the file.
    if (!CheckRange(startSeconds, endSeconds, first, end) || !CheckAppendTarget(path, length) || length < 0) return {};
    // held is the target's epoch count, at one byte per epoch after the header.
    const std::int64_t held = length - TScoreFile::kHeaderBytes;
    const std::int64_t added = end - first;
    std::string text = "The " + Num(added) + " epochs of " + Num(EpochSeconds) + " s from " +
                       ClockText(first * EpochSeconds) + " to " + ClockText(end * EpochSeconds) + " of " + ScoreName +
                       " will be added at the end of " + path + ", after its " + Num(held) +
                       " epochs (nothing in it is replaced).";
    std::string recording;
    std::int64_t seconds = 0;
    if (RecordingBeside(path, recording, seconds)) {
        // The warning is added only when the grown score exceeds the whole epochs of the recording
        // beside the target; a target with no recording beside it gets the plain question.
        const std::int64_t whole = WholeEpochs(seconds, EpochSeconds);
        if (held + added > whole)
            return text + "\n\n" + path + " is the score of the recording " + recording + ", which has " + Num(whole) +
                   " epochs of " + Num(EpochSeconds) + " s. With " + Num(held + added) +
                   " epochs it would no longer fit it: every reader of the recording would refuse the score. "
                   "Append anyway?";
    }
    return text + " Append?";
}

TResult TScoreList::AppendScores(const std::string& path, std::int64_t startSeconds, std::int64_t endSeconds) {
    std::int64_t first = 0, end = 0;
    if (TResult r = CheckRange(startSeconds, endSeconds, first, end); !r) return r;
    std::int64_t length = 0;
    if (TResult r = CheckAppendTarget(path, length); !r) return r;
    // A missing target is created as Extract writes it: the listed file's
    // header, then the range.
    if (length < 0) return WriteScores(path, first, end);
    // The range is built in memory first, so a single write touches the file.
    std::vector<std::uint8_t> bytes;
    for (std::int64_t i = first; i < end; ++i) bytes.push_back(ScoreEpochs[static_cast<std::size_t>(i)].Byte);
    TBinaryFile f;
    // A failure to open or seek has written nothing, so no cut-back is needed.
    if (!f.Open(path, "r+b") || !f.SeekEnd()) return Failure(kCannotAppendScoreFileText, path + ": " + f.Error());
    const bool written = WriteAll(f, bytes);
    // The error is taken before Close, so the write's reason is kept even when Close fails too.
    std::string why = f.Error();
    // Closed before any cut, so that nothing still buffered lands after it.
    const bool closed = f.Close();
    if (!written || !closed) {
        if (why.empty()) why = f.Error().empty() ? std::string("the epochs could not be written") : f.Error();
        // Cut the target back to what it held.
        TBinaryFile undo;
        // The cut uses the length CheckAppendTarget measured, returning the file to its size
        // before the append.
        if (!undo.Open(path, "r+b") || !undo.Truncate(length) || !undo.Close())
            return Failure(kCannotAppendScoreFileText, path + ": " + why + "; it could not be cut back to its former " +
                                                           Num(length) + " bytes (" + undo.Error() + ")");
        // This failure comes after the cut-back succeeded.
        return Failure(kCannotAppendScoreFileText, path + ": " + why + "; the file is as it was");
    }
    // Extracted names the target only after a complete append.
    Extracted = path;
    return TResult::Success();
}

}  // namespace korvalin
