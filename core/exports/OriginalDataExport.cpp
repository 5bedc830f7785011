/*
 * Extracts a chosen time range and set of channels from an opened recording into a new recording,
 * a header-only recording, raw data, text, a one-channel RSP text file or EDF, and it can append
 * to an existing recording or cut back a torn one. Open reads the recording once and works out
 * where each channel's bytes lie inside a data block; every export then runs Prepare,
 * ChannelRefusal, output creation, RunBlocks (which reads each whole block into the shared Block
 * buffer and hands it to a per-format writer) and Finish, which commits the output. Recording
 * outputs first survey any earlier recording under the target name, and TRetirement moves those
 * files aside only as the commit step and gives them back on failure. AskReplacement records the
 * path and time a question was asked, so that ReplacementTime can reuse that time once for the
 * same path. Appends to an existing file run under an append journal, which is committed on
 * success and rolled back otherwise.
 */
#include "exports/OriginalDataExport.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>

#include "common/Clock.h"
#include "exports/AppendJournal.h"
#include "exports/EdfHeader.h"
#include "exports/ExportOutput.h"
#include "exports/ExportTexts.h"
#include "recording/CompanionFiles.h"
#include "recording/RecordingLock.h"
#include "recording/RecordingReplacement.h"
#include "scoring/RecordingFit.h"
#include "scoring/SpectralFile.h"

namespace korvalin {

namespace {

// Builds a refusal that carries only the message, with every other field left at its default.
TExportResult Refused(const std::string& message) {
    TExportResult r;
    r.Message = message;
    return r;
}

// printf's "%*d" in the C locale.
void AppendInteger(std::string& out, std::int64_t v, std::size_t width) {
    // With width 5 the value 42 becomes "   42". With width 0 no padding is added, and a negative
    // value keeps its sign inside the width.
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, v);
    const auto n = static_cast<std::size_t>(r.ptr - text);
    if (n < width) out.append(width - n, ' ');
    out.append(text, n);
}

// printf's "%*.*f" in the C locale.
void AppendFixed(std::string& out, double v, int precision, std::size_t width) {
    // With precision 1 and width 6 the value 3.14159 becomes "   3.1". Output that is already
    // wider than the width is appended whole.
    char text[400];
    const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, precision);
    const auto n = static_cast<std::size_t>(r.ptr - text);
    if (n < width) out.append(width - n, ' ');
    out.append(text, n);
}

// Where the last whole data block of a recording ends.
std::int64_t WholeBlocksEnd(const TFileConfig& file) {
    // Counts only the blocks named in the header. For example, 100 leading bytes, a 900-byte
    // header and 3 blocks of 500 bytes end at byte 2500.
    return static_cast<std::int64_t>(file.Info.LeadingBytes) + file.Info.HeaderSize +
           file.Info.BlockCount * file.Info.BlockBytes;
}

// Cuts `path` to `length` bytes, on the disk before anything else is done.
TResult CutTo(const std::string& path, std::int64_t length) {
    // Every cut in this file goes through the journal's own cutting routine, with the class's
    // shared failure text.
    return TAppendJournal::CutBack(path, length, TOriginalDataExport::kCannotCutText);
}

// Agrees the nouns with the counts. For example, dropped 1 and blocks 3 give "the 1 byte after its
// last whole block was dropped; it holds 3 whole blocks."
std::string TornTailNotice(const std::string& path, std::int64_t dropped, std::int64_t blocks) {
    return path + " ended inside a data block (an append was stopped): the " + std::to_string(dropped) +
           (dropped == 1 ? " byte after its last whole block was" : " bytes after its last whole block were") +
           " dropped; it holds " +
           std::to_string(blocks) + (blocks == 1 ? " whole block." : " whole blocks.");
}

// The dropped count is the number of bytes the recovered journal removed, so it measures only the
// stopped append and not any later tail cut.
std::string StoppedAppendNotice(const std::string& path, std::int64_t dropped) {
    return path + " was cut back to its length before an append to it that was stopped: the " +
           std::to_string(dropped) + (dropped == 1 ? " byte" : " bytes") + " that append had added " +
           (dropped == 1 ? "was" : "were") + " dropped.";
}

// This is the progress text shown with the fraction. For example, block 3 of 10 reads "Block 3 of
// 10" at 0.3.
std::string BlockText(std::int64_t done, std::int64_t total) {
    return "Block " + std::to_string(done) + " of " + std::to_string(total);
}

// What a new recording written to `out` replaces and moves aside: nothing
// for a device (such as /dev/null), which holds no recording.
TRecordingReplacement ReplacementAt(const std::string& out, double when) {
    // A character device such as /dev/null returns an empty plan, so writing to it never asks a
    // question or moves any files.
    struct stat st {};
    if (::stat(out.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) return {};
    return TRecordingReplacement::SurveyRecording(out, when);
}

// The question before a new recording replaces what ReplacementAt finds;
// empty when it finds nothing.
std::string ReplacementQuestionAt(const std::string& out, double when) {
    // Callers test the empty string to decide whether a question is needed at all.
    const TRecordingReplacement plan = ReplacementAt(out, when);
    return plan.Empty() ? std::string() : plan.Question();
}

// The files of an earlier recording under the name a new one takes: moved
// aside just before the new one takes the name, given back when it does not.
class TRetirement {
public:
    // When active is false, Retire and Settle do nothing, because Moved stays empty.
    TRetirement(std::string out, double when, bool active) : Out(std::move(out)), When(when), Active(active) {}

    // Runs as the output's commit step, after every block is written, so earlier files are moved
    // only when the new recording is about to take the name.
    TResult Retire() {
        if (!Active) return TResult::Success();
        // On a failed move, the files that were already moved are put back, and the refusal says
        // what could not be put back.
        if (TResult r = TRecordingReplacement::RetireFilesOf(Out, When, Moved); !r) {
            const std::string back = TRecordingReplacement::PutBack(Moved);
            return TResult::Failure(r.Message + ". Nothing was written." + (back.empty() ? "" : "\n" + back));
        }
        return TResult::Success();
    }
    // After the output: a failed one gives the files back, a written one
    // says where they are.
    void Settle(TExportResult& r) {
        // Nothing was moved, either because the retirement was inactive or because Retire never
        // ran or failed, so there is nothing to give back or report.
        if (Moved.empty()) return;
        if (!r.Ok) {
            // A failed output returns the moved files to their names and appends to the failure
            // message any that could not be returned.
            if (const std::string back = TRecordingReplacement::PutBack(Moved); !back.empty()) r.Message += "\n" + back;
            return;
        }
        const std::string text = TRecordingReplacement::MovedText(Moved);
        // On success, the list of moved files is added after any existing notice, so earlier
        // notices stay first.
        r.Notice = r.Notice.empty() ? text : r.Notice + "\n" + text;
    }

private:
    // The target path and survey time, which must be the same ones that were used when the user
    // was asked.
    std::string Out;
    double When;
    bool Active;
    // Files moved by Retire; Settle reads this list after the output has finished.
    std::vector<TMovedFile> Moved;
};

// Refuses a recording written where one is, without the user's consent.
TResult CheckReplacement(const TRecordingReplacement& plan, bool replace) {
    // The held check comes first, so a recording that is open elsewhere is refused even when the
    // user has consented to replacing it.
    if (TResult r = plan.CheckNotHeld(); !r) return r;
    // An empty plan, or the user's consent, lets the write go ahead. Otherwise the refusal repeats
    // the question that was not answered.
    if (plan.Empty() || replace) return TResult::Success();
    return TResult::Failure(plan.Question() + "\nNot answered: nothing was written.");
}

// Refused, naming it, while the recording at `target` is open in a Score
// window or a command: it reads the recording's blocks as they are and
// writes its scores and spectra for them. `change` says what is refused.
TResult HeldTargetRefusal(const std::string& target, const char* change) {
    // Passes when no Score window or command holds the target. The message names the target and
    // the change that is refused.
    if (!TRecordingLock::HeldElsewhere(target)) return TResult::Success();
    return TResult::Failure(target + " is open in a Score window or command, which reads it and writes its scores: " +
                            change + " while it is open there. Close it there first; nothing was changed.");
}

// Shared by AppendRefusal and AppendToOdf, so both refusals read the same.
constexpr const char* kNoAppend = "nothing can be appended to it";

}  // namespace

// The public form of the held check that an append must pass before anything is asked.
TResult TOriginalDataExport::AppendRefusal(const std::string& target) { return HeldTargetRefusal(target, kNoAppend); }

TResult TOriginalDataExport::ReplacementRefusal(const std::string& out) {
    // Surveys the output at the current time and only checks whether the recording there is held;
    // it asks nothing.
    return ReplacementAt(out, TSystemClock().NowDateTime()).CheckNotHeld();
}

std::string TOriginalDataExport::ReplacementQuestion(const std::string& out) {
    // Uses the current time without recording it. Use AskReplacement when the write must reuse
    // that time.
    return ReplacementQuestionAt(out, TSystemClock().NowDateTime());
}

std::string TOriginalDataExport::AppendQuestionFor(const std::string& target, const TExportTime& from,
                                                   const TExportTime& to, const std::vector<int>& channels) const {
    // The plain append question is the fallback whenever the spectra check below cannot be made.
    const std::string plain = AppendQuestion(target);
    std::vector<int> sorted;
    TBlockRange range;
    // Without an open source or a valid choice, there is no block count to add, so the plain
    // question is asked.
    if (!Opened || !PrepareChoice(&from, &to, channels, sorted, range)) return plain;
    const TCompanionFiles files(target);
    if (!files.Exists(kSpectraExtension)) return plain;
    TRecordingConfig config;
    TFileConfig file;
    if (!OpenRecording(target, config, file)) return plain;
    // This is the target's current length in seconds, taken from its header block count.
    const std::int64_t seconds = static_cast<std::int64_t>(file.Info.BlockCount) * file.Info.BlockSeconds;
    file.CloseFile();
    const std::string path = files.Find(kSpectraExtension);
    TSpectralFile spectra;
    if (!spectra.Open(path)) return plain;
    const std::int64_t epochSeconds = spectra.EpochSeconds(), held = spectra.EpochCount();
    // The added seconds use the source's block length. The append itself refuses a target whose
    // block length differs.
    const std::int64_t added = range.BlockCount * Recording.Info.BlockSeconds;
    const std::int64_t after = WholeEpochs(seconds + added, epochSeconds);
    // The spectra warning appears only when the spectra file fits the target now and the append
    // would change its epoch count. A spectra file that is already out of step, or an append too
    // short to add an epoch, gets the plain question.
    if (WholeEpochs(seconds, epochSeconds) != held || after == held) return plain;
    return AppendText(target) + "\n\n" + path + " holds the spectra of its " + std::to_string(held) + " epochs of " +
           std::to_string(epochSeconds) + " s. With the " + std::to_string(added) + " s added the recording has " +
           std::to_string(after) + " epochs: the FFT file would no longer fit it, and every reader of the recording " +
           "would refuse it until Auto FFT runs again. Append anyway?";
}

std::string TOriginalDataExport::AskReplacement(const std::string& out) {
    // Remembers the path and time so that the write that follows surveys and retires with the same
    // time the question named.
    AskedOut = out;
    AskedAt = TSystemClock().NowDateTime();
    return ReplacementQuestionAt(out, AskedAt);
}

TOutputQuestion TOriginalDataExport::QuestionBefore(TExportKind kind, const std::string& out, const TExportTime& from,
                                                    const TExportTime& to, const std::vector<int>& channels) {
    // A failed existence check leaves exists false, so the output is treated as a new file.
    std::error_code ec;
    const bool exists = std::filesystem::exists(out, ec);
    TOutputQuestion said;
    // Appending to an existing file never replaces a recording. A held target gives a refusal and
    // no question; otherwise the append question is asked, with the spectra warning when it
    // applies.
    if (kind == TExportKind::Append && exists) {
        said.Refusal = AppendRefusal(out);
        if (said.Refusal) said.Question = AppendQuestionFor(out, from, to, channels);
        return said;
    }
    // Only outputs that produce a recording can replace one. When the output guard already gives a
    // reason against the path, nothing is asked and the write reports that reason later.
    const bool recording = kind == TExportKind::Odf || kind == TExportKind::Header || kind == TExportKind::Append;
    if (!recording || !Inputs().Reason(out).empty()) return said;
    said.Refusal = ReplacementRefusal(out);
    if (said.Refusal) said.Question = AskReplacement(out);
    // Replace is true exactly when a question was asked, so answering yes leads to a write that
    // retires the files it named.
    said.Replace = !said.Question.empty();
    return said;
}

double TOriginalDataExport::ReplacementTime(const std::string& out) {
    // Only the first write after asking about the same path reuses the asked time. AskedOut is
    // cleared every time, so any later call reads the clock.
    const bool asked = !AskedOut.empty() && AskedOut == out;
    AskedOut.clear();
    return asked ? AskedAt : TSystemClock().NowDateTime();
}

// ------------------------------------------------------------------ input

TResult TOriginalDataExport::Open(const std::string& path) {
    // Closing first means a failed open leaves nothing open, rather than the previous recording.
    Close();
    {
        // This probe lets a file that cannot be opened at all get the plain message, before the
        // recording reader gives its own reasons.
        TBinaryFile probe;
        if (!probe.Open(path, "rb")) return TResult::Failure(kCannotOpenOriginalData);
    }
    TRecordingConfig config;
    TFileConfig file;
    if (TResult r = OpenRecording(path, config, file); !r) return r;
    // Zero-second or zero-byte blocks are refused because every range and block count below
    // divides by them or steps by them.
    if (file.Info.BlockSeconds < 1)
        return TResult::Failure(path + ": the data blocks are 0 seconds long. The file cannot be extracted.");
    if (file.Info.BlockBytes <= 0)
        return TResult::Failure(path + ": the data blocks hold no bytes (no channel is recorded). "
                                       "The file cannot be extracted.");
    std::vector<TSpan> spans;
    std::int64_t offset = 0;
    // Channels lie one after another inside each block. With 2-second blocks, 2-byte channels at
    // 100 and 200 samples per second lie at offset 0 (200 samples, 400 bytes) and offset 400 (400
    // samples, 800 bytes).
    for (std::int32_t i = 0; i < file.Info.ADCount; ++i) {
        const auto& c = file.ADChannels[static_cast<std::size_t>(i)];
        TSpan s;
        s.Offset = offset;
        s.Samples = static_cast<std::int64_t>(c.Rate) * file.Info.BlockSeconds;
        s.Bytes = c.SampleBytes();
        s.Float = c.DataType == kDataFloat32;
        offset += s.Samples * s.Bytes;
        spans.push_back(s);
    }
    // The members are set only after every check has passed, and Opened is set last.
    RecordingConfig = config;
    Recording = std::move(file);
    Spans = std::move(spans);
    Input = path;
    // Block 0 starts right after the leading bytes and the header. RunBlocks seeks from this
    // point.
    DataStart = static_cast<std::int64_t>(Recording.Info.LeadingBytes) + Recording.Info.HeaderSize;
    OpenBlocks = Recording.Info.BlockCount;
    Opened = true;
    return TResult::Success();
}

void TOriginalDataExport::Close() {
    // Closing when nothing is open is a no-op, so Open can always call it.
    if (!Opened) return;
    Recording.CloseFile();
    Opened = false;
    Input.clear();
    Spans.clear();
    OpenBlocks = 0;
}

std::vector<std::string> TOriginalDataExport::ChannelTypeNames() const {
    std::vector<std::string> names;
    // Returns one name per recorded AD channel, in recording order, matching the channel numbers
    // that exports take.
    for (std::int32_t i = 0; i < Recording.Info.ADCount; ++i)
        names.push_back(Recording.ADChannels[static_cast<std::size_t>(i)].TypeName.Str());
    return names;
}

std::string TOriginalDataExport::OutputBase() const {
    // For example, "/a/b/rec.odf" gives "/a/b/rec". A path without an extension is returned
    // unchanged.
    const std::filesystem::path p(Input);
    if (!p.has_extension()) return Input;
    return (p.parent_path() / p.stem()).string();
}

std::int64_t TOriginalDataExport::BlocksInFile() const {
    // Counts the whole blocks that are actually present in the file, rather than the header's
    // block count. With the data starting at 1000, 500-byte blocks and a length of 2700, this
    // gives 3 blocks; the last 200 bytes are ignored.
    const std::int64_t length = Recording.DataFile.Length();
    const std::int64_t bytes = Recording.Info.BlockBytes;
    if (length < DataStart || bytes <= 0) return 0;
    return (length - DataStart) / bytes;
}

std::int64_t TOriginalDataExport::TrailingBytes() const {
    // When either flag is set, each input block ends with one extra byte. Recording outputs copy
    // it from the last byte of the block.
    return (Recording.Info.ScoreByteFlag || Recording.Info.ExtraByteFlag) ? 1 : 0;
}

std::int64_t TOriginalDataExport::OutputBlockBytes(const std::vector<int>& sorted) const {
    // Two channels of 400 and 800 bytes plus a trailing byte give 1201 bytes. With no channels,
    // the result is the trailing byte alone.
    std::int64_t bytes = TrailingBytes();
    for (int c : sorted) bytes += Spans[static_cast<std::size_t>(c)].Samples * Spans[static_cast<std::size_t>(c)].Bytes;
    return bytes;
}

TResult TOriginalDataExport::Prepare(const std::string& out, const TExportTime* from, const TExportTime* to,
                                     const std::vector<int>& channels, std::vector<int>& sorted,
                                     TBlockRange& range) const {
    // The order is: an open source, then an output path, then the output guard, and only then the
    // channel and range checks.
    if (!Opened) return TResult::Failure("No original data file is open.");
    if (out.empty()) return TResult::Failure("No output file was chosen.");
    if (TResult r = Inputs().Check(out); !r) return r;
    return PrepareChoice(from, to, channels, sorted, range);
}

TResult TOriginalDataExport::CheckChoice(TExportKind kind, const TExportTime* from, const TExportTime* to,
                                         const std::vector<int>& channels) const {
    if (!Opened) return TResult::Failure("No original data file is open.");
    std::vector<int> sorted;
    TBlockRange range;
    // A header-only output needs no range, so its times are dropped and no block range is
    // computed.
    if (TResult r = PrepareChoice(kind == TExportKind::Header ? nullptr : from,
                                  kind == TExportKind::Header ? nullptr : to, channels, sorted, range);
        !r)
        return r;
    if (const std::string why = ChannelRefusal(kind, sorted); !why.empty()) return TResult::Failure(why);
    return TResult::Success();
}

std::string TOriginalDataExport::ChannelRefusal(TExportKind kind, const std::vector<int>& sorted) const {
    switch (kind) {
        case TExportKind::Header: return {};
        case TExportKind::Odf:
        // A recording output is refused only when its blocks would hold no bytes. A source with a
        // trailing byte therefore lets a choice with no channels through, giving 1-byte blocks.
        case TExportKind::Append: return OutputBlockBytes(sorted) > 0 ? std::string() : kNoChannelChecked;
        case TExportKind::Rsp:
            // An RSP file takes exactly one 16-bit channel. The checks run in this order so the
            // message names the first rule that is broken.
            if (sorted.empty()) return kNoChannelChecked;
            if (sorted.size() != 1) return kRspOneChannel;
            return Spans[static_cast<std::size_t>(sorted[0])].Float ? kRspIntegerOnly : std::string();
        case TExportKind::Edf:
        case TExportKind::Dat:
        case TExportKind::Text: return sorted.empty() ? kNoChannelChecked : std::string();
    }
    return {};
}

TResult TOriginalDataExport::PrepareChoice(const TExportTime* from, const TExportTime* to,
                                           const std::vector<int>& channels, std::vector<int>& sorted,
                                           TBlockRange& range) const {
    // Duplicates and order do not matter: { 2, 0, 2 } becomes { 0, 2 }, and every output lists its
    // channels in recording order.
    sorted = channels;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // Channel numbers start at 0, but the message counts from 1. With four channels, channel 4 is
    // refused as "no channel 5".
    for (int c : sorted)
        if (c < 0 || c >= static_cast<int>(Spans.size()))
            return TResult::Failure("The recording has no channel " + std::to_string(c + 1) + ".");
    // The range is computed only when both times are given, and it is bounded by the whole blocks
    // in the file.
    if (from && to)
        return ComputeBlockRange(from->TotalSeconds(), to->TotalSeconds(), Recording.Info.BlockSeconds,
                                 BlocksInFile(), range);
    return TResult::Success();
}

std::vector<std::uint8_t> TOriginalDataExport::OdfHeader(const std::vector<int>& sorted, std::int64_t blocks) const {
    // Starts from the source header and then keeps only the chosen AD channels. The DA, DI and DO
    // counts become 0, so the output holds the AD data alone.
    TFileInfor info = Recording.Info;
    const auto k = static_cast<std::int32_t>(sorted.size());
    info.ADCount = info.ADCount2 = k;
    info.DACount = info.DACount2 = 0;
    info.DICount = info.DICount2 = 0;
    info.DOCount = info.DOCount2 = 0;
    info.ChannelCount = k;
    info.SelectedChannelCount = k;
    // Sizes are recomputed for the new layout: one channel head per chosen channel, and blocks of
    // exactly the bytes the writers put out.
    info.HeaderSize = static_cast<std::int32_t>(TFileInfor::Size + kADHeadBytes * k);
    info.LeadingBytes = TRecordingConfig::Size;
    info.BlockBytes = OutputBlockBytes(sorted);
    info.BlockCount = blocks;
    info.DataBytes = blocks * info.BlockBytes;
    info.FileSize = info.LeadingBytes + info.HeaderSize + info.DataBytes;
    // The duration is split into days, hours, minutes and seconds. For example, 100 blocks of 30 s
    // make 3000 s, which is 0 days, 0 h, 50 min and 0 s.
    const std::int64_t s = blocks * info.BlockSeconds;
    info.Days = static_cast<std::int32_t>(s / 86400);
    info.Hours = static_cast<std::int32_t>(s / 3600 % 24);
    info.Minutes = static_cast<std::int32_t>(s / 60 % 60);
    info.Seconds = static_cast<std::int32_t>(s % 60);

    // The bytes are the recording configuration, then the adjusted header, then each chosen
    // channel's head in sorted order. This matches the order of the channel data in every block.
    std::vector<std::uint8_t> bytes;
    const auto add = [&](const auto& image) { bytes.insert(bytes.end(), image.begin(), image.end()); };
    add(EncodeRecord(RecordingConfig));
    add(EncodeRecord(info));
    for (int c : sorted) add(EncodeRecord(Recording.ADChannels[static_cast<std::size_t>(c)].Head()));
    return bytes;
}

TExportResult TOriginalDataExport::Finish(TExportResult result, TExportOutput& out, const TCommitStep& beforeCommit) {
    // The commit step sees a copy that is already marked Ok, taken before out.Finish runs.
    result.Ok = true;
    const TExportResult whole = result;
    const std::function<TResult()> step = [&]() { return beforeCommit(whole); };
    // An empty function is passed when there is no commit step, so the output commits without one.
    // A failure from the commit itself or from the step clears Ok and carries its message.
    if (TResult f = out.Finish(beforeCommit ? step : std::function<TResult()>()); !f) {
        result.Ok = false;
        result.Message = f.Message;
        return result;
    }
    result.Ok = true;
    return result;
}

TExportResult TOriginalDataExport::RunBlocks(const TBlockRange& range, TExportOutput& out,
                                             const TProgressCallback& progress, const TBlockWriter& write,
                                             const std::function<void(TExportOutput&)>& tail,
                                             const TCommitStep& beforeCommit) {
    TExportResult result;
    // A notice from the range computation is carried through to the result.
    result.Path = out.Path();
    result.Notice = range.Notice;
    const std::int64_t bytes = Recording.Info.BlockBytes;
    // One block buffer is reused for every export, sized to the source's block length.
    Block.resize(static_cast<std::size_t>(bytes));
    // One seek is made before the loop, and the blocks are then read one after another. A failed
    // seek is reported as a read failure at the first block.
    const bool placed = Recording.DataFile.Seek(DataStart + range.FirstBlock * bytes);
    for (std::int64_t i = 0; i < range.BlockCount; ++i) {
        // A short read abandons the output and names the 1-based block, counted from the start of
        // the file.
        if (!placed || !Recording.DataFile.ReadExact(Block.data(), Block.size())) {
            out.Abandon();
            result.Message = "Cannot read " + Input + ": the file ends inside block " +
                             std::to_string(range.FirstBlock + i + 1) + ". Nothing was written.";
            return result;
        }
        if (!write(Block.data(), out)) break;  // the write failure is reported by Finish
        // Progress is given as a fraction of the range; the third of 10 blocks reports 0.3.
        // Declining to continue abandons the output and marks the result cancelled, leaving its
        // message for the caller to set.
        if (!ContinueRun(progress, static_cast<double>(i + 1) / static_cast<double>(range.BlockCount),
                         BlockText(i + 1, range.BlockCount))) {
            out.Abandon();
            result.Cancelled = true;
            return result;
        }
    }
    result.Blocks = range.BlockCount;
    // The tail is written only when every block was written; its own failure shows in Finish.
    if (tail && !out.Failed()) tail(out);
    return Finish(result, out, beforeCommit);
}

// ----------------------------------------------------------- recordings

TExportResult TOriginalDataExport::ExtractToOdf(const std::string& out, const TExportTime& from,
                                                const TExportTime& to, const std::vector<int>& channels,
                                                const TProgressCallback& progress, bool replace) {
    std::vector<int> sorted;
    TBlockRange range;
    // Every refusal in this method comes before the output is created, so a refused extraction
    // leaves no new file.
    if (TResult p = Prepare(out, &from, &to, channels, sorted, range); !p) return Refused(p.Message);
    if (const std::string why = ChannelRefusal(TExportKind::Odf, sorted); !why.empty()) return Refused(why);
    // Reuses the time of the question, when one was just asked about this path, so the survey
    // matches what the user saw.
    const double when = ReplacementTime(out);
    if (TResult c = CheckReplacement(ReplacementAt(out, when), replace); !c) return Refused(c.Message);
    // The retirement is active only when the user agreed to replace the recording. Its move runs
    // as RunBlocks' commit step.
    TRetirement earlier(out, when, replace);
    TExportOutput o;
    if (TResult c = o.Create(out, kCannotOpenOdf, Inputs()); !c) return Refused(c.Message);
    const auto header = OdfHeader(sorted, range.BlockCount);
    o.Put(header.data(), header.size());
    const std::int64_t trailing = TrailingBytes();
    const std::int64_t blockBytes = Recording.Info.BlockBytes;
    // Copies each chosen channel's span in sorted order, then the trailing byte when there is one,
    // so each output block is exactly OutputBlockBytes long.
    TExportResult r = RunBlocks(range, o, progress, [&](const std::uint8_t* block, TExportOutput& w) {
        for (int c : sorted) {
            const TSpan& s = Spans[static_cast<std::size_t>(c)];
            w.Put(block + s.Offset, static_cast<std::size_t>(s.Samples * s.Bytes));
        }
        if (trailing) w.Put(block + blockBytes - 1, 1);
        return !w.Failed();
    }, {}, [&](const TExportResult&) { return earlier.Retire(); });
    if (r.Cancelled) r.Message = kExtractionCancelled;
    // Settling comes after the cancelled message is set, so any put-back problem is added to the
    // final message.
    earlier.Settle(r);
    r.Channels = static_cast<std::int32_t>(sorted.size());
    return r;
}

TExportResult TOriginalDataExport::WriteHeaderOnly(const std::string& out, const std::vector<int>& channels,
                                                   bool replace) {
    std::vector<int> sorted;
    TBlockRange range;
    // No times are given, so no block range is computed, and the header declares 0 blocks.
    if (TResult p = Prepare(out, nullptr, nullptr, channels, sorted, range); !p) return Refused(p.Message);
    const double when = ReplacementTime(out);
    if (TResult c = CheckReplacement(ReplacementAt(out, when), replace); !c) return Refused(c.Message);
    TRetirement earlier(out, when, replace);
    TExportOutput o;
    if (TResult c = o.Create(out, kCannotOpenOdf, Inputs()); !c) return Refused(c.Message);
    const auto header = OdfHeader(sorted, 0);
    o.Put(header.data(), header.size());
    TExportResult r;
    r.Path = out;
    r.Channels = static_cast<std::int32_t>(sorted.size());
    // The header-only output commits through Finish with the retirement as its commit step, just
    // as a full extraction does.
    r = Finish(r, o, [&](const TExportResult&) { return earlier.Retire(); });
    earlier.Settle(r);
    return r;
}

TExportResult TOriginalDataExport::AppendToOdf(const std::string& target, const TExportTime& from,
                                               const TExportTime& to, const std::vector<int>& channels,
                                               const TProgressCallback& progress, bool replace,
                                               const TCommitStep& beforeCommit) {
    std::vector<int> sorted;
    TBlockRange range;
    if (TResult p = Prepare(target, &from, &to, channels, sorted, range); !p) return Refused(p.Message);
    if (const std::string why = ChannelRefusal(TExportKind::Append, sorted); !why.empty()) return Refused(why);
    // The output block length must equal the target's block length for the append to be accepted.
    const std::int64_t outBlock = OutputBlockBytes(sorted);

    TExportOutput o;
    TAppendJournal journal;
    std::string notice;
    std::error_code ec;
    // A failed existence check counts as a new target.
    const bool exists = std::filesystem::exists(target, ec);
    const double when = ReplacementTime(target);
    // Only a new target can replace an earlier recording. An existing one is added to, so nothing
    // is retired.
    TRetirement earlier(target, when, !exists && replace);
    if (!exists) {
        // A new target gets the header of an extracted recording; where
        // files of an earlier recording of its name lie, it is a re-record.
        if (TResult c = CheckReplacement(ReplacementAt(target, when), replace); !c) return Refused(c.Message);
        if (TResult c = o.Create(target, kCannotOpenOdf, Inputs()); !c) return Refused(c.Message);
        const auto header = OdfHeader(sorted, range.BlockCount);
        o.Put(header.data(), header.size());
    } else {
        // The held check comes before the journal is recovered, so nothing is cut while another
        // reader holds the file.
        if (TResult held = HeldTargetRefusal(target, kNoAppend); !held) return Refused(held.Message);
        // An earlier append to it that was stopped is undone first: the
        // same append run again then gives what one whole run gives.
        bool stopped = false;
        std::int64_t undone = 0;
        // Recovering the journal cuts the target back to where a stopped append began and reports
        // how many bytes that removed.
        if (TResult u = TAppendJournal::Recover(target, stopped, undone); !u)
            return Refused(u.Message + ". Nothing was appended.");
        if (stopped) notice = StoppedAppendNotice(target, undone);
        // A failure from here on says what was undone.
        const auto refused = [&](const std::string& message) {
            // Every refusal from here on is prefixed with the notice, so the user learns that a
            // stopped append was undone even when this one is refused.
            return Refused(notice.empty() ? message : notice + " " + message);
        };
        TRecordingConfig tc;
        TFileConfig tf;
        if (TResult r = OpenRecording(target, tc, tf); !r) {
            // The reader's reason after its "Cannot open data file <path>: ".
            const std::string opening = "Cannot open data file " + target + ": ";
            // A reader message that starts with the opening prefix is re-worded with the ODF
            // failure text and the reader's own reason. Any other message is kept as it is.
            return refused(r.Message.rfind(opening, 0) == 0
                               ? FileMessage(kCannotOpenOdf, target, r.Message.substr(opening.size()))
                               : r.Message + " Nothing was appended.");
        }
        // The target must hold only AD channels, as many as are chosen, with the same block
        // seconds and block bytes. Each of its channels must then match the chosen channel at the
        // same position in rate, data type and channel type.
        bool same = tf.Info.ADCount == static_cast<std::int32_t>(sorted.size()) && tf.Info.DACount == 0 &&
                    tf.Info.DICount == 0 && tf.Info.DOCount == 0 &&
                    tf.Info.BlockSeconds == Recording.Info.BlockSeconds && tf.Info.BlockBytes == outBlock;
        for (std::size_t j = 0; same && j < sorted.size(); ++j) {
            const auto& a = tf.ADChannels[j];
            const auto& b = Recording.ADChannels[static_cast<std::size_t>(sorted[j])];
            same = a.Rate == b.Rate && a.DataType == b.DataType && a.ChannelType == b.ChannelType;
        }
        if (!same)
            return refused(target + " holds other channels or another block length than the extraction "
                                    "(check the same channels it was made with). Nothing was appended.");
        // Whatever lies past the last whole block, measured by the reader's FileSize, is a torn
        // tail.
        const std::int64_t whole = WholeBlocksEnd(tf);
        const std::int64_t torn = tf.Info.FileSize - whole;
        tf.CloseFile();
        // A target that ends inside a block without a journal (stopped by
        // an earlier version, or changed by hand): cut back to the last
        // whole block before anything is added.
        if (torn > 0) {
            // The tail is cut before the journal begins, so a rollback returns to the trimmed
            // length and not to the torn one.
            if (TResult c = CutTo(target, whole); !c) return refused(c.Message + ". Nothing was appended.");
            const std::string cut = TornTailNotice(target, torn, tf.Info.BlockCount);
            notice = notice.empty() ? cut : notice + " " + cut;
        }
        // The journal begins before the file is opened for appending. A failed open rolls it back
        // at once.
        if (TResult j = journal.Begin(target); !j) return refused(j.Message + ". Nothing was appended.");
        if (TResult c = o.OpenAppend(target, kCannotOpenOdf); !c) {
            journal.Rollback();
            return refused(c.Message);
        }
    }
    const std::int64_t trailing = TrailingBytes();
    const std::int64_t blockBytes = Recording.Info.BlockBytes;
    const auto channelCount = static_cast<std::int32_t>(sorted.size());
    // The same block writer as a new extraction, so the appended blocks match the target's layout
    // byte for byte.
    TExportResult r = RunBlocks(range, o, progress, [&](const std::uint8_t* block, TExportOutput& w) {
        for (int c : sorted) {
            const TSpan& s = Spans[static_cast<std::size_t>(c)];
            w.Put(block + s.Offset, static_cast<std::size_t>(s.Samples * s.Bytes));
        }
        if (trailing) w.Put(block + blockBytes - 1, 1);
        return !w.Failed();
    }, {}, [&](const TExportResult& whole) {
        // The retirement is a no-op for an existing target. The caller's step then sees the whole
        // result with the channel count filled in.
        if (TResult e = earlier.Retire(); !e) return e;
        if (!beforeCommit) return TResult::Success();
        TExportResult done = whole;
        done.Channels = channelCount;
        return beforeCommit(done);
    });
    // The append takes effect only now: its journal goes (or, on any
    // failure, the target is cut back and the journal goes).
    if (r.Ok) {
        // A failed commit turns the whole append into a failure, which is then rolled back below.
        if (TResult c = journal.Commit(); !c) {
            r.Ok = false;
            r.Message = c.Message;
        }
    }
    if (!r.Ok) {
        // When the rollback fails too, the message says that the next append or repair will cut
        // the file back, since both recover the journal first.
        if (TResult b = journal.Rollback(); !b)
            r.Message += " " + b.Message + "; the next append or repair of " + target + " cuts it back.";
    }
    // A cancelled append to an existing file reports that it was cut back; a cancelled new file
    // reports that it was removed.
    if (r.Cancelled) r.Message = exists ? kAppendCancelled : kExtractionCancelled;
    earlier.Settle(r);
    if (!notice.empty()) {
        // The cut and recovery notice comes before any notice from the range.
        r.Notice = r.Notice.empty() ? notice : notice + " " + r.Notice;
        // A failure after the cut says it too (the window shows only the failure).
        if (!r.Ok) r.Message = notice + " " + r.Message;
    }
    r.Channels = channelCount;
    return r;
}

TResult TOriginalDataExport::CutTornTail(const std::string& path, std::int64_t& dropped, std::string& notice) {
    // The outputs are reset first, so every early return leaves them consistent.
    dropped = 0;
    notice.clear();
    // A held recording is refused before its journal is touched.
    if (TResult held = HeldTargetRefusal(path, "nothing can be cut from it"); !held) return held;
    // An append that was stopped is undone whole: back to the length before it.
    bool stopped = false;
    // The bytes undone by the recovered journal start the dropped count.
    if (TResult u = TAppendJournal::Recover(path, stopped, dropped); !u) return TResult::Failure(u.Message + ". Nothing was cut.");
    if (stopped) notice = StoppedAppendNotice(path, dropped);
    TRecordingConfig config;
    TFileConfig file;
    if (TResult r = OpenRecording(path, config, file); !r) return stopped ? TResult::Failure(notice + " " + r.Message) : r;
    // Without a block length there is no block boundary to cut to.
    if (file.Info.BlockBytes <= 0)
        return TResult::Failure(path + ": the data blocks hold no bytes (no channel is recorded). Nothing was cut.");
    const std::int64_t whole = WholeBlocksEnd(file);
    const std::int64_t torn = file.Info.FileSize - whole;
    file.CloseFile();
    if (torn <= 0) {
        // The "nothing to cut" notice is used only when no stopped append was undone. Otherwise
        // the recovery notice already says what changed.
        if (!stopped)
            notice = path + " ends with a whole data block (" + std::to_string(file.Info.BlockCount) + " blocks): nothing to cut.";
        return TResult::Success();
    }
    if (TResult c = CutTo(path, whole); !c) return TResult::Failure(c.Message + ". Nothing was cut.");
    // The tail is added to any bytes undone by the recovered journal. For example, 300 undone plus
    // a 40-byte tail give 340.
    dropped += torn;
    const std::string cut = TornTailNotice(path, torn, file.Info.BlockCount);
    notice = notice.empty() ? cut : notice + " " + cut;
    return TResult::Success();
}

// ---------------------------------------------------------- raw and text

TExportResult TOriginalDataExport::ExtractToDat(const std::string& out, const TExportTime& from,
                                                const TExportTime& to, const std::vector<int>& channels,
                                                const TProgressCallback& progress) {
    std::vector<int> sorted;
    TBlockRange range;
    if (TResult p = Prepare(out, &from, &to, channels, sorted, range); !p) return Refused(p.Message);
    if (const std::string why = ChannelRefusal(TExportKind::Dat, sorted); !why.empty()) return Refused(why);
    TExportOutput o;
    if (TResult c = o.Create(out, kCannotOpenDat, Inputs()); !c) return Refused(c.Message);
    // Writes each block's chosen channel spans back to back, with no header and no trailing byte.
    TExportResult r = RunBlocks(range, o, progress, [&](const std::uint8_t* block, TExportOutput& w) {
        for (int c : sorted) {
            const TSpan& s = Spans[static_cast<std::size_t>(c)];
            w.Put(block + s.Offset, static_cast<std::size_t>(s.Samples * s.Bytes));
        }
        return !w.Failed();
    });
    if (r.Cancelled) r.Message = kExtractionCancelled;
    r.Channels = static_cast<std::int32_t>(sorted.size());
    return r;
}

TExportResult TOriginalDataExport::ExtractToText(const std::string& out, const TExportTime& from,
                                                 const TExportTime& to, const std::vector<int>& channels,
                                                 const TProgressCallback& progress) {
    std::vector<int> sorted;
    TBlockRange range;
    if (TResult p = Prepare(out, &from, &to, channels, sorted, range); !p) return Refused(p.Message);
    if (const std::string why = ChannelRefusal(TExportKind::Text, sorted); !why.empty()) return Refused(why);
    std::int64_t lines = 0;
    // Each block gives one line per sample of the fastest chosen channel. With channels of 200 and
    // 400 samples per block, a block gives 400 lines, and the first column is blank on the last
    // 200 of them.
    for (int c : sorted) lines = std::max(lines, Spans[static_cast<std::size_t>(c)].Samples);
    TExportOutput o;
    if (TResult c = o.Create(out, kCannotOpenText, Inputs()); !c) return Refused(c.Message);
    std::string text;
    TExportResult r = RunBlocks(range, o, progress, [&](const std::uint8_t* block, TExportOutput& w) {
        text.clear();
        for (std::int64_t k = 0; k < lines; ++k) {
            for (int c : sorted) {
                const TSpan& s = Spans[static_cast<std::size_t>(c)];
                // A channel past its own samples writes " ," so the later columns keep their
                // places.
                if (k >= s.Samples) {
                    text += " ,";
                } else if (s.Float) {
                    // Float samples are 4 bytes and are written as six-wide numbers with one
                    // decimal. 16-bit samples are 2 bytes and are written five wide. Every field
                    // ends with a comma, including the last one on a line.
                    AppendFixed(text, LoadLE<float>(block + s.Offset + 4 * k), 1, 6);
                    text += ',';
                } else {
                    AppendInteger(text, LoadLE<std::int16_t>(block + s.Offset + 2 * k), 5);
                    text += ',';
                }
            }
            text += '\n';
        }
        // One block's text is written with a single Put. Its result stops the run on failure.
        return w.Put(text);
    });
    if (r.Cancelled) r.Message = kExtractionCancelled;
    r.Channels = static_cast<std::int32_t>(sorted.size());
    return r;
}

TExportResult TOriginalDataExport::ExtractToRsp(const std::string& out, const TExportTime& from,
                                                const TExportTime& to, const std::vector<int>& channels,
                                                const TProgressCallback& progress) {
    std::vector<int> sorted;
    TBlockRange range;
    if (TResult p = Prepare(out, &from, &to, channels, sorted, range); !p) return Refused(p.Message);
    if (const std::string why = ChannelRefusal(TExportKind::Rsp, sorted); !why.empty()) return Refused(why);
    // ChannelRefusal has already made sure there is exactly one 16-bit channel.
    const TSpan& s = Spans[static_cast<std::size_t>(sorted[0])];
    TExportOutput o;
    if (TResult c = o.Create(out, kCannotOpenText, Inputs()); !c) return Refused(c.Message);
    std::string text;
    std::int64_t count = 0;
    TExportResult r = RunBlocks(range, o, progress, [&](const std::uint8_t* block, TExportOutput& w) {
        text.clear();
        // Each sample is multiplied by 0.0005 and written with three decimals, one per line. For
        // example, 2000 becomes "1.000".
        for (std::int64_t k = 0; k < s.Samples; ++k) {
            const std::size_t before = text.size();
            AppendFixed(text, LoadLE<std::int16_t>(block + s.Offset + 2 * k) * 0.0005, 3, 0);
            // The count includes every character of the number plus its newline, so "1.000" adds
            // 6. The trailer reports the total for the whole run.
            count += static_cast<std::int64_t>(text.size() - before) + 1;
            text += '\n';
        }
        return w.Put(text);
    }, [&](TExportOutput& w) {
        // After the last block: the trailer with the character count.
        std::string trailer = "128.000000\tChannel\t1\tChannel\t2\tChannel\t3\tChannel\t4\t1\t";
        // The count is written with no padding after the fixed trailer text. This runs only when
        // every block was written.
        AppendInteger(trailer, count, 0);
        w.Put(trailer);
    });
    if (r.Cancelled) r.Message = kExtractionCancelled;
    r.Channels = 1;
    return r;
}

// -------------------------------------------------------------------- EDF

TExportResult TOriginalDataExport::ExtractToEdf(const std::string& out, const TExportTime& from,
                                                const TExportTime& to, const std::vector<int>& channels,
                                                const TProgressCallback& progress) {
    std::vector<int> sorted;
    TBlockRange range;
    if (TResult p = Prepare(out, &from, &to, channels, sorted, range); !p) return Refused(p.Message);
    if (const std::string why = ChannelRefusal(TExportKind::Edf, sorted); !why.empty()) return Refused(why);

    std::vector<TEdfChannel> edfChannels;
    for (int c : sorted) {
        const auto& ch = Recording.ADChannels[static_cast<std::size_t>(c)];
        // The EDF header takes each chosen channel's name, type, data type, rate and unit, in
        // sorted order.
        edfChannels.push_back({ch.Name.Str(), ch.ChannelType, ch.DataType, ch.Rate, ch.InputUnit.Str()});
    }
    TEdfStart start;
    start.StartDate = Recording.Info.StartDate;
    start.StartTime = Recording.Info.StartTime;
    // The EDF start is moved forward by the skipped blocks. Starting at block 10 with 30-second
    // blocks adds 300 s.
    start.OffsetSeconds = range.FirstBlock * Recording.Info.BlockSeconds;
    TEDF edf;
    std::vector<TSignalHeader> signals;
    BuildEdfHeader(Recording.Info.SubjectName.Str(), start, Recording.Info.BlockSeconds, range.BlockCount,
                   edfChannels, edf, signals);

    TExportOutput o;
    if (TResult c = o.Create(out, kCannotOpenEdf, Inputs()); !c) return Refused(c.Message);
    const auto header = EncodeEdfHeader(edf, signals);
    o.Put(header.data(), header.size());
    std::vector<std::uint8_t> record;
    TExportResult r = RunBlocks(range, o, progress, [&](const std::uint8_t* block, TExportOutput& w) {
        record.clear();
        for (int c : sorted) {
            const TSpan& s = Spans[static_cast<std::size_t>(c)];
            const std::uint8_t* p = block + s.Offset;
            // 16-bit samples are copied as they are, at 2 bytes each. Float samples are converted
            // by EdfFloatSample and stored as 16-bit little-endian values, low byte first.
            if (!s.Float) {
                record.insert(record.end(), p, p + 2 * s.Samples);
                continue;
            }
            for (std::int64_t k = 0; k < s.Samples; ++k) {
                const auto v = static_cast<std::uint16_t>(EdfFloatSample(LoadLE<float>(p + 4 * k)));
                record.push_back(static_cast<std::uint8_t>(v & 0xff));
                record.push_back(static_cast<std::uint8_t>(v >> 8));
            }
        }
        return w.Put(record.data(), record.size());
    });
    if (r.Cancelled) r.Message = kExtractionCancelled;
    // The channel count is taken from the EDF header's signal count.
    r.Channels = edf.SignalCount;
    return r;
}

// ---------------------------------------------------------- ".dat" copy

TExportResult TOriginalDataExport::DropAlternateBlocks(const std::string& in, const std::string& out,
                                                       const TProgressCallback& progress) {
    if (in.empty() || out.empty()) return Refused("No file was chosen.");
    // The input is named to the output guard, so the output path is checked against it.
    const TOutputGuard inputs{in};
    if (TResult r = inputs.Check(out); !r) return Refused(r.Message);
    TBinaryFile input;
    if (!input.Open(in, "rb")) return Refused(kCannotOpenInput);
    const std::int64_t length = input.Length();
    if (length < 0) return Refused(kCannotOpenInput);
    TExportOutput o;
    if (TResult c = o.Create(out, kCannotOpenOutput, inputs); !c) return Refused(c.Message);
    // The input is taken in 1024-byte chunks, and only the first 512 bytes of each are kept. A
    // length of 2600 gives 2 chunks and 1024 written bytes, and the last 552 bytes are ignored.
    const std::int64_t chunks = length / 1024;
    std::vector<std::uint8_t> chunk(1024);
    TExportResult r;
    r.Path = out;
    for (std::int64_t i = 0; i < chunks; ++i) {
        if (!input.ReadExact(chunk.data(), chunk.size())) {
            o.Abandon();
            r.Message = "Cannot read " + in + ": it ended while it was being copied. Nothing was written.";
            return r;
        }
        // A failed write stops the copy; the failure is reported by the Finish below.
        if (!o.Put(chunk.data(), 512)) break;
        // Progress is reported every 1024 chunks and at the last chunk, to avoid a callback for
        // each chunk.
        if ((i + 1) % 1024 == 0 || i + 1 == chunks) {
            if (!ContinueRun(progress, static_cast<double>(i + 1) / static_cast<double>(chunks),
                             BlockText(i + 1, chunks))) {
                o.Abandon();
                r.Cancelled = true;
                r.Message = kExtractionCancelled;
                return r;
            }
        }
    }
    r.Blocks = chunks;
    // The output commits only when every chunk was read and written.
    if (TResult f = o.Finish(); !f) {
        r.Message = f.Message;
        return r;
    }
    r.Ok = true;
    return r;
}

}  // namespace korvalin
