// The Original Data window without the window: one subject's recording
// opened read-only, its recorded length and analog channels, and the
// outputs of a chosen time range and channel set: a new recording, its
// header alone, an append to another recording, raw samples, text, the
// special respiration text and EDF; plus the ".dat" copy tool.
//
// The block layout comes from the recording's own channel records of every
// kind: data offset 1224 + header size, block size with every analog,
// analog-output, digital-input and digital-output part and the score byte.
// Only analog channels are written; the other parts of a block are skipped.
//
// Every output checks the range and the channels and refuses an output that
// is the input itself (by any name: TOutputGuard) before any file is
// created; reads and writes one block at a time through a buffered, checked
// output; reports progress through the callback, which can cancel; writes a
// new file under a temporary name that takes the final name only when the
// file is complete (a failure, a cancel or a kill leaves what stood there
// before). An append is all or nothing: its target's length is kept in a
// journal first (TAppendJournal), a failure cuts it back, and an append
// that was stopped (killed) is undone by the next append or repair of that
// target, which says so; a target that ends inside a data block without a
// journal is cut back to its last whole block, and the notice says how many
// bytes were dropped. A new recording (ODF File, Header, an append that
// creates its target) where a recording or files of one of that name lie
// is a re-record: refused unless the caller has the user's consent; with
// it, the earlier companions are moved aside (TRecordingReplacement) just
// before the new file takes its name, and put back when it does not.
// Numbers in text are written in the C locale's form whatever the
// program's locale.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/OutputGuard.h"
#include "common/Result.h"
#include "exports/ExportRange.h"
#include "recording/FileConfig.h"
#include "recording/RecordingConfig.h"
#include "scoring/AnalysisProgress.h"

namespace korvalin {

class TExportOutput;

// The outcome of one output.
struct TExportResult {
    bool Ok = false;
    bool Cancelled = false;
    std::string Message;         // why it failed or was cancelled
    std::string Notice;          // said before the finish (e.g. the range was cut)
    std::int64_t Blocks = 0;     // data blocks written
    std::int32_t Channels = 0;   // channels written (the EDF signal count)
    std::string Path;            // the output file
};

// The outputs of the window, for the checks made before a file is named.
enum class TExportKind { Odf, Header, Append, Edf, Dat, Text, Rsp };

// What is said before an output is written to the file named for it.
struct TOutputQuestion {
    TResult Refusal;       // a failure is said, and nothing is written
    std::string Question;  // asked with OK and Cancel; "" asks nothing
    bool Replace = false;  // the question is a re-record's: OK is the outputs' `replace`
};

class TOriginalDataExport {
public:
    TOriginalDataExport() = default;

    // Opens a recording for reading; the current one is closed first. A
    // recording whose blocks hold nothing (block size 0) or whose block
    // length is 0 seconds is refused.
    TResult Open(const std::string& path);
    void Close();
    bool IsOpen() const { return Opened; }

    const std::string& InputPath() const { return Input; }
    const TRecordingConfig& Config() const { return RecordingConfig; }
    const TFileConfig& File() const { return Recording; }
    std::int64_t BlockCount() const { return OpenBlocks; }
    std::int32_t BlockSeconds() const { return Recording.Info.BlockSeconds; }
    std::int64_t RecordingSeconds() const { return OpenBlocks * BlockSeconds(); }
    TExportTime RecordedLength() const { return TExportTime::FromSeconds(RecordingSeconds()); }
    // The type text of each analog channel, in channel order.
    std::vector<std::string> ChannelTypeNames() const;
    // The input path with its last suffix removed: the base of the default
    // output names ("/data/Rat7.ODF" -> "/data/Rat7").
    std::string OutputBase() const;
    // Bytes of one block of the input.
    std::int64_t BlockBytes() const { return Recording.Info.BlockBytes; }

    // Why an output of `kind` of the range from..to (none for the header)
    // and the channels chosen would be refused; success when it can be
    // written. The same checks every output makes, asked before a file is
    // named, so that nobody names a file for an output that cannot be made.
    TResult CheckChoice(TExportKind kind, const TExportTime* from, const TExportTime* to,
                        const std::vector<int>& channels) const;

    // The question to ask before a new recording is written to `out`
    // ("The recording B.ODF exists. Overwrite? ..."), naming what is
    // replaced and what is moved aside where; empty when nothing of a
    // recording of that name is there.
    static std::string ReplacementQuestion(const std::string& out);
    // The same question for the next output of this object to `out`: the
    // names it gives the files moved aside are the names that output
    // moves them to (it stamps them with the time of the question).
    std::string AskReplacement(const std::string& out);
    // Refused, naming it, when the recording a new one at `out` would
    // replace is open in a Score window or command.
    static TResult ReplacementRefusal(const std::string& out);
    // Refused, naming it, when the recording `target` that an append would
    // add to is open in a Score window or command.
    static TResult AppendRefusal(const std::string& target);
    // The question before the range from..to of `channels` is appended to
    // the existing recording `target`: AppendQuestion, and when the FFT
    // file beside it fits it now and would no longer fit it afterwards
    // (every reader would refuse it until Auto FFT runs again), says so.
    std::string AppendQuestionFor(const std::string& target, const TExportTime& from, const TExportTime& to,
                                  const std::vector<int>& channels) const;
    // What is said before an output of `kind` of from..to and `channels` is
    // written to the file `out` just named: an append to an existing file is
    // refused while that recording is open in a Score window or command
    // (AppendRefusal), else asked about (AppendQuestionFor); a new recording
    // (ODF File, Header, an append that creates its target) where a
    // recording or files of one lie is refused while it is open there
    // (ReplacementRefusal), else asked about as a re-record (AskReplacement),
    // unless `out` is the input, which the output itself refuses. The other
    // outputs ask nothing here.
    TOutputQuestion QuestionBefore(TExportKind kind, const std::string& out, const TExportTime& from,
                                   const TExportTime& to, const std::vector<int>& channels);

    // The outputs. `channels` are analog channel indices from 0, any order.
    // `replace`: the user agreed to the ReplacementQuestion; without it a
    // recording written where one is (or its files are) is refused.
    // `beforeCommit` runs once a recording or an append is whole on the
    // disk and before it takes effect; when it fails, nothing is written
    // or appended.
    using TCommitStep = std::function<TResult(const TExportResult&)>;
    TExportResult ExtractToOdf(const std::string& out, const TExportTime& from, const TExportTime& to,
                               const std::vector<int>& channels, const TProgressCallback& progress = {},
                               bool replace = false);
    TExportResult WriteHeaderOnly(const std::string& out, const std::vector<int>& channels, bool replace = false);
    TExportResult AppendToOdf(const std::string& target, const TExportTime& from, const TExportTime& to,
                              const std::vector<int>& channels, const TProgressCallback& progress = {},
                              bool replace = false, const TCommitStep& beforeCommit = {});
    TExportResult ExtractToDat(const std::string& out, const TExportTime& from, const TExportTime& to,
                               const std::vector<int>& channels, const TProgressCallback& progress = {});
    TExportResult ExtractToText(const std::string& out, const TExportTime& from, const TExportTime& to,
                                const std::vector<int>& channels, const TProgressCallback& progress = {});
    TExportResult ExtractToRsp(const std::string& out, const TExportTime& from, const TExportTime& to,
                               const std::vector<int>& channels, const TProgressCallback& progress = {});
    TExportResult ExtractToEdf(const std::string& out, const TExportTime& from, const TExportTime& to,
                               const std::vector<int>& channels, const TProgressCallback& progress = {});

    // Undoes an append to `path` that was stopped (its journal is there):
    // cuts it back to its length before that append. Otherwise cuts a
    // recording that ends inside a data block back to its last whole block.
    // `dropped` is the bytes cut off and `notice` says what was done (or
    // that nothing needed cutting). A recording open in a Score window or
    // command is refused, naming it, and left as it is.
    static TResult CutTornTail(const std::string& path, std::int64_t& dropped, std::string& notice);
    // The beginning of the failure when that cut cannot be made.
    static constexpr const char* kCannotCutText = "Cannot cut the unfinished data block off";

    // The ".dat" copy: the first 512 of every whole 1024 bytes of `in`.
    static TExportResult DropAlternateBlocks(const std::string& in, const std::string& out,
                                             const TProgressCallback& progress = {});

private:
    struct TSpan {
        std::int64_t Offset = 0;   // bytes from the block start
        std::int64_t Samples = 0;  // per block
        std::int32_t Bytes = 2;    // per sample
        bool Float = false;
    };
    using TBlockWriter = std::function<bool(const std::uint8_t* block, TExportOutput& out)>;

    // The common checks of an output; fills the sorted channel list and the range.
    TResult Prepare(const std::string& out, const TExportTime* from, const TExportTime* to,
                    const std::vector<int>& channels, std::vector<int>& sorted, TBlockRange& range) const;
    // The range and channel checks of Prepare, without an output named.
    TResult PrepareChoice(const TExportTime* from, const TExportTime* to, const std::vector<int>& channels,
                          std::vector<int>& sorted, TBlockRange& range) const;
    // What an output of `kind` needs of the (sorted) channels: the new
    // recording and the append a block with something in it, the header
    // nothing, the special respiration text one 16-bit channel, the others
    // at least one channel. Empty when they serve.
    std::string ChannelRefusal(TExportKind kind, const std::vector<int>& sorted) const;
    // The file every output reads: the open recording.
    TOutputGuard Inputs() const { return TOutputGuard{Input}; }
    std::int64_t BlocksInFile() const;
    std::int64_t TrailingBytes() const;
    std::int64_t OutputBlockBytes(const std::vector<int>& sorted) const;
    std::vector<std::uint8_t> OdfHeader(const std::vector<int>& sorted, std::int64_t blocks) const;
    // Reads the range block by block, hands each to `write`, reports progress.
    TExportResult RunBlocks(const TBlockRange& range, TExportOutput& out, const TProgressCallback& progress,
                            const TBlockWriter& write, const std::function<void(TExportOutput&)>& tail = {},
                            const TCommitStep& beforeCommit = {});
    TExportResult Finish(TExportResult result, TExportOutput& out, const TCommitStep& beforeCommit = {});

    // When an output to `out` was last asked about (AskReplacement).
    double ReplacementTime(const std::string& out);

    bool Opened = false;
    std::string Input;
    std::string AskedOut;
    double AskedAt = 0;
    TRecordingConfig RecordingConfig;
    TFileConfig Recording;
    std::vector<TSpan> Spans;
    std::int64_t DataStart = 0;
    std::int64_t OpenBlocks = 0;
    std::vector<std::uint8_t> Block;
};

}  // namespace korvalin
