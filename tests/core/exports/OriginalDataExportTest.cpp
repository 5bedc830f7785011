// The outputs of the Original Data window's core: block layout with every
// channel kind, outputs refused before any file exists, failed and
// cancelled outputs leave nothing behind, append checks its target, and the
// text and EDF outputs are the same under a decimal-comma locale.
#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "../recording/RecordingFileHelpers.h"
#include "exports/ExportTexts.h"
#include "exports/OriginalDataExport.h"
#include "recording/RecordingLock.h"
#include "scoring/RecordingReader.h"

using namespace korvalin;
using namespace korvalin::testing;

namespace {

namespace fs = std::filesystem;

// A value-initialized time, the start of every range here. The fields read as days, hours, minutes
// and seconds: the test below turns {0, 0, 1, 5} into second 65, and 90 seconds shows as
// 0:00:01:30.
const TExportTime kStart{};
// One day, far past the 60 or 90 seconds of the recordings written here, so kStart to kDay asks
// for a whole recording.
const TExportTime kDay{1, 0, 0, 0};

// symlink_status looks at a link itself, so a link whose target is gone still counts as existing.
// The error_code overload makes a path that cannot be examined read as absent instead of throwing.
bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Builds paths of fixture recordings under the exports folder of the directory named by
// KORVALIN_FIXTURES.
std::string Fixture(const std::string& name) { return std::string(KORVALIN_FIXTURES) + "/exports/" + name; }

// Every output kind of the window, by name, on one open recording.
using TOutput = std::function<TExportResult(TOriginalDataExport&, const std::string&, const TExportTime&,
                                            const TExportTime&, const std::vector<int>&)>;
// One output kind: the name used in traces, and a call that runs it with the output path, the
// range and the channel indices.
struct TKind {
    const char* Name;
    TOutput Run;
};
// The order here matters: TheChoiceIsCheckedBeforeAFileIsNamed pairs these entries by index with
// its own array of TExportKind values, so a kind added here must go at the same place there.
std::vector<TKind> Kinds() {
    return {
        {"odf", [](auto& d, auto& o, auto& f, auto& t, auto& c) { return d.ExtractToOdf(o, f, t, c); }},
        {"append", [](auto& d, auto& o, auto& f, auto& t, auto& c) { return d.AppendToOdf(o, f, t, c); }},
        {"dat", [](auto& d, auto& o, auto& f, auto& t, auto& c) { return d.ExtractToDat(o, f, t, c); }},
        {"txt", [](auto& d, auto& o, auto& f, auto& t, auto& c) { return d.ExtractToText(o, f, t, c); }},
        {"rsp", [](auto& d, auto& o, auto& f, auto& t, auto& c) { return d.ExtractToRsp(o, f, t, c); }},
        {"edf", [](auto& d, auto& o, auto& f, auto& t, auto& c) { return d.ExtractToEdf(o, f, t, c); }},
    };
}

}  // namespace

TEST(OriginalDataExport, OpenShowsLengthChannelsAndTheBlockLayoutOfEveryKind) {
    TTempDir dir;
    const std::string path = WriteRecording(dir, "Rat7.ODF", 9, true, 10);
    TOriginalDataExport data;
    ASSERT_TRUE(data.Open(path).Ok);
    // EEG and EMG at 128 Hz, a "Stim" output: 2 x 2560 + 10 bytes a block.
    EXPECT_EQ(data.BlockBytes(), 5130);
    // Nine blocks of 10 seconds give 90 seconds, shown as 0:00:01:30 in the day:hour:minute:second
    // form.
    EXPECT_EQ(data.BlockCount(), 9);
    EXPECT_EQ(data.RecordingSeconds(), 90);
    EXPECT_EQ(data.RecordedLength().Text(), "0:00:01:30");
    EXPECT_EQ(data.ChannelTypeNames(), (std::vector<std::string>{"EEG", "EMG"}));
    // The output base is the recording's path without its extension.
    EXPECT_EQ(data.OutputBase(), dir.Path("Rat7"));
}

TEST(OriginalDataExport, ExtractedRecordingReadsBackWithTheStimChannelLeftOut) {
    TTempDir dir;
    const std::string path = WriteRecording(dir, "Rat7.ODF", 9, true, 10);
    TOriginalDataExport data;
    ASSERT_TRUE(data.Open(path).Ok);
    const std::string out = dir.Path("Part.ODF");
    // Seconds 15 to 65: blocks 1 to 5.
    const TExportResult r = data.ExtractToOdf(out, {0, 0, 0, 15}, {0, 0, 1, 5}, {1});
    ASSERT_TRUE(r.Ok) << r.Message;
    // The range is cut to whole 10-second blocks. Second 15 moves up to block 1 (seconds 10 to
    // 20), and second 65 falls inside block 6, so blocks 1 to 5 make five.
    EXPECT_EQ(r.Blocks, 5);

    TRecordingConfig config;
    TFileConfig file;
    ASSERT_TRUE(OpenRecording(out, config, file).Ok);
    EXPECT_EQ(file.Info.ADCount, 1);
    EXPECT_EQ(file.Info.DOCount, 0);
    // One 16-bit channel at 128 Hz for 10 seconds: 128 x 10 x 2 = 2560 bytes, with no output byte
    // since DOCount is 0.
    EXPECT_EQ(file.Info.BlockBytes, 2560);
    EXPECT_EQ(file.Info.BlockCount, 5);
    // The header's own counts match the bytes written.
    const TBytes bytes = ReadAll(out);
    // Two fixed header parts of 1224 and 1496 bytes, 512 bytes for the one channel, then five
    // blocks: 2720 + 512 + 12800 = 16032 bytes.
    EXPECT_EQ(static_cast<std::int64_t>(bytes.size()), 1224 + 1496 + 512 + 5 * 2560);
    // Fields of the 1496-byte part, read at their offsets from its start: the file length, the
    // block bytes, the block count, then the analog and output counts that OpenRecording reported
    // above.
    EXPECT_EQ(GetI32(bytes, 1224 + 456), static_cast<std::int32_t>(bytes.size()));
    EXPECT_EQ(GetI32(bytes, 1224 + 468), 2560);
    EXPECT_EQ(GetI32(bytes, 1224 + 616), 5);
    EXPECT_EQ(GetI32(bytes, 1224 + 488), 1);
    EXPECT_EQ(GetI32(bytes, 1224 + 500), 0);

    TRecordingReader reader;
    // Buffers for 50 seconds, the five blocks, read from second 0 of the new file.
    TRecordingReader::SizeBuffers(file, 50);
    ASSERT_EQ(reader.ReadSpan(file, 0, 50, 0), 50);
    const auto& emg = file.ADChannels[0].History16;
    // The extract starts at source block 1, so new sample k is source sample 1280 + k of channel 1
    // (10 s x 128 Hz = 1280). 50 x 128 = 6400 samples are compared.
    for (std::int64_t k = 0; k < 50 * 128; ++k)
        ASSERT_EQ(emg[static_cast<std::size_t>(k)], TestSample(1, 1280 + k)) << k;
}

TEST(OriginalDataExport, HeaderAloneCountsTheCheckedChannels) {
    TTempDir dir;
    TOriginalDataExport data;
    ASSERT_TRUE(data.Open(WriteRecording(dir, "Rat7.ODF", 3, true, 10)).Ok);
    ASSERT_TRUE(data.WriteHeaderOnly(dir.Path("H.ODF"), {0, 1}).Ok);
    const TBytes bytes = ReadAll(dir.Path("H.ODF"));
    // Two checked channels give two 512-byte channel parts after the fixed 2720 bytes, and the
    // block count of 0 means no block follows.
    EXPECT_EQ(bytes.size(), 1224u + 1496u + 2u * 512u);
    EXPECT_EQ(GetI32(bytes, 1224 + 488), 2);
    EXPECT_EQ(GetI32(bytes, 1224 + 616), 0);
}

TEST(OriginalDataExport, OutputsThatCannotBeMadeAreRefusedBeforeAnyFileExists) {
    TTempDir dir;
    const std::string path = WriteRecording(dir, "Rat7.ODF", 6, true, 10);
    const TBytes source = ReadAll(path);
    // A symbolic link, a hard link and a sub/.. path each reach the input without repeating its
    // path text. The refusal must therefore come from the file a name reaches, not from the
    // string.
    fs::create_symlink(path, dir.Path("link.ODF"));
    fs::create_hard_link(path, dir.Path("hard.ODF"));
    fs::create_directory(dir.Path("sub"));
    struct TCase {
        const char* Why;
        std::string Out;
        TExportTime From, To;
        std::vector<int> Channels;
        std::string Message;  // empty: any refusal
    };
    // The refusal names the output and the recording it would replace.
    const auto isInput = [&](const std::string& out) {
        return "Cannot write " + out + ": it is " + path + ", one of the files this run reads. Choose another file name.";
    };
    // Six 10-second blocks make 60 seconds. 12 to 18 lies inside block 1, 5:00 to 6:00 starts
    // after the end, and index 2 is past the recording's two channels.
    const std::vector<TCase> cases = {
        {"the input itself", path, kStart, kDay, {0}, isInput(path)},
        {"the input by another path", dir.Path("sub/../Rat7.ODF"), kStart, kDay, {0}, isInput(dir.Path("sub/../Rat7.ODF"))},
        {"the input through a link", dir.Path("link.ODF"), kStart, kDay, {0}, isInput(dir.Path("link.ODF"))},
        {"the input through a hard link", dir.Path("hard.ODF"), kStart, kDay, {0}, isInput(dir.Path("hard.ODF"))},
        {"inside one block", dir.Path("x.out"), {0, 0, 0, 12}, {0, 0, 0, 18}, {0}, kNoWholeBlock},
        {"end before start", dir.Path("x.out"), {0, 0, 0, 30}, {0, 0, 0, 20}, {0}, kEndBeforeStart},
        {"after the end", dir.Path("x.out"), {0, 0, 5, 0}, {0, 0, 6, 0}, {0}, ""},
        {"no such channel", dir.Path("x.out"), kStart, kDay, {2}, ""},
    };
    for (const auto& kind : Kinds()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind.Name) + ": " + c.Why);
            TOriginalDataExport data;
            ASSERT_TRUE(data.Open(path).Ok);
            // Whether the name existed is taken before each run. For the input cases this checks
            // the file is still there; for the others, that nothing was created.
            const bool existed = Exists(c.Out);
            const TExportResult r = kind.Run(data, c.Out, c.From, c.To, c.Channels);
            EXPECT_FALSE(r.Ok);
            // An empty Message accepts any refusal text, since only the input, block and order
            // cases have a fixed one here.
            if (!c.Message.empty()) { EXPECT_EQ(r.Message, c.Message); }
            EXPECT_EQ(Exists(c.Out), existed);
        }
        // No channel at all: nothing to write but a score byte, which this recording has not.
        TOriginalDataExport data;
        ASSERT_TRUE(data.Open(path).Ok);
        // An empty channel list must be refused by every kind with kNoChannelChecked, and without
        // creating none.out.
        const TExportResult r = kind.Run(data, dir.Path("none.out"), kStart, kDay, {});
        EXPECT_FALSE(r.Ok) << kind.Name;
        EXPECT_EQ(r.Message, kNoChannelChecked) << kind.Name;
        EXPECT_FALSE(Exists(dir.Path("none.out"))) << kind.Name;
    }
    TOriginalDataExport data;
    ASSERT_TRUE(data.Open(path).Ok);
    // WriteHeaderOnly takes no range, and is refused through the symbolic link as well.
    EXPECT_FALSE(data.WriteHeaderOnly(dir.Path("link.ODF"), {0}).Ok);
    // The input is compared byte for byte once, after every refused run, so no kind wrote into it
    // under any of its names.
    EXPECT_EQ(ReadAll(path), source);
}

// What an output would refuse in the range and the channels is known before
// a file is named, in the output's own words; what it would write passes.
TEST(OriginalDataExport, TheChoiceIsCheckedBeforeAFileIsNamed) {
    TTempDir dir;
    const std::string path = WriteRecording(dir, "Rat7.ODF", 6, true, 10);
    // Same order as Kinds(), matched by index in the loop below.
    const TExportKind kinds[] = {TExportKind::Odf, TExportKind::Append, TExportKind::Dat,
                                 TExportKind::Text, TExportKind::Rsp, TExportKind::Edf};
    const struct {
        const char* Why;
        TExportTime From, To;
        std::vector<int> Channels;
        bool Ok;
    } cases[] = {
        {"a whole range of channel 1", kStart, kDay, {0}, true},
        {"no channel", kStart, kDay, {}, false},
        {"end before start", {0, 0, 0, 30}, {0, 0, 0, 20}, {0}, false},
        {"no such channel", kStart, kDay, {2}, false},
    };
    TOriginalDataExport data;
    EXPECT_FALSE(data.CheckChoice(TExportKind::Odf, &kStart, &kDay, {0}));  // nothing open
    ASSERT_TRUE(data.Open(path).Ok);
    const std::vector<TKind> runs = Kinds();
    for (std::size_t k = 0; k < runs.size(); ++k)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(runs[k].Name) + ": " + c.Why);
            // CheckChoice takes pointers to the range, so a kind without one can pass nullptr, as
            // the header check below does.
            const TResult before = data.CheckChoice(kinds[k], &c.From, &c.To, c.Channels);
            EXPECT_EQ(before.Ok, c.Ok) << before.Message;
            // Only refused choices are run. The run must refuse with the very message CheckChoice
            // gave, and an accepted one would write x.out.
            if (c.Ok) continue;
            const TExportResult r = runs[k].Run(data, dir.Path("x.out"), c.From, c.To, c.Channels);
            EXPECT_EQ(before.Message, r.Message);
        }
    // Raw samples use the shared kNoChannelChecked text for an empty choice too.
    EXPECT_EQ(data.CheckChoice(TExportKind::Dat, &kStart, &kDay, {}).Message, kNoChannelChecked);
    // The header takes no range, and no channel is as good as any.
    EXPECT_TRUE(data.CheckChoice(TExportKind::Header, nullptr, nullptr, {}));
    // The special respiration text: one 16-bit channel.
    TOriginalDataExport stim;
    // In this fixture the respiration text accepts only index 2. A pair is refused as more than
    // one channel, and index 1 as not integer.
    ASSERT_TRUE(stim.Open(Fixture("stim.ODF")).Ok);
    EXPECT_EQ(stim.CheckChoice(TExportKind::Rsp, &kStart, &kDay, {0, 2}).Message, kRspOneChannel);
    EXPECT_EQ(stim.CheckChoice(TExportKind::Rsp, &kStart, &kDay, {1}).Message, kRspIntegerOnly);
    EXPECT_TRUE(stim.CheckChoice(TExportKind::Rsp, &kStart, &kDay, {2}));
}

TEST(OriginalDataExport, AnOutputThatCannotBeOpenedIsNamedWithTheReason) {
    TTempDir dir;
    const std::string path = WriteRecording(dir, "Rat7.ODF", 6, true, 10);
    // The folder "missing" is never made, so opening the output fails with the system's ENOENT
    // text. The message must carry that text and the path.
    const std::string out = dir.Path("missing/x.out");
    for (const auto& kind : Kinds()) {
        SCOPED_TRACE(kind.Name);
        TOriginalDataExport data;
        ASSERT_TRUE(data.Open(path).Ok);
        const TExportResult r = kind.Run(data, out, kStart, kDay, {0});
        EXPECT_FALSE(r.Ok);
        EXPECT_NE(r.Message.find(out), std::string::npos) << r.Message;
        EXPECT_NE(r.Message.find("No such file or directory"), std::string::npos) << r.Message;
    }
}

TEST(OriginalDataExport, RespirationTextTakesOneSixteenBitChannel) {
    TOriginalDataExport data;
    ASSERT_TRUE(data.Open(Fixture("stim.ODF")).Ok);
    TTempDir dir;
    EXPECT_EQ(data.ExtractToRsp(dir.Path("r.DAT"), kStart, kDay, {0, 2}).Message, kRspOneChannel);
    EXPECT_EQ(data.ExtractToRsp(dir.Path("r.DAT"), kStart, kDay, {1}).Message, kRspIntegerOnly);
    // Neither refusal leaves r.DAT behind. Only the single integer channel writes it.
    EXPECT_FALSE(Exists(dir.Path("r.DAT")));
    EXPECT_TRUE(data.ExtractToRsp(dir.Path("r.DAT"), kStart, kDay, {2}).Ok);
}

TEST(OriginalDataExport, RecordingsWithoutBlocksAreRefusedAtOpen) {
    TTempDir dir;
    // No analog channel, no output, no score byte: blocks of 0 bytes.
    TRecordingConfig config;
    config.SubjectCount = 1;
    config.SaveSegSeconds = 10;
    TFileConfig f;
    f.SetADNumber(0);
    ASSERT_TRUE(CreateRecordingFile(dir.Path("Empty.ODF"), config, f).Ok);
    f.CloseFile();
    WriteAll(dir.Path("Zero.ODF"), {});
    TBytes zeroSegment = ReadAll(WriteRecording(dir, "Seg.ODF", 2, false, 10));
    // A valid two-block recording whose segment-length field is set to 0, so its blocks last no
    // time.
    PutI32(zeroSegment, layout::kSaveSegSeconds, 0);
    WriteAll(dir.Path("Seg0.ODF"), zeroSegment);
    // Four ways to have no blocks: a recording with no channel, an empty file, a zero segment
    // length, and a path that does not exist. Each must fail with a message and leave the object
    // not open.
    for (const char* name : {"Empty.ODF", "Zero.ODF", "Seg0.ODF", "Missing.ODF"}) {
        TOriginalDataExport data;
        const TResult r = data.Open(dir.Path(name));
        EXPECT_FALSE(r.Ok) << name;
        EXPECT_FALSE(r.Message.empty()) << name;
        EXPECT_FALSE(data.IsOpen()) << name;
    }
    TOriginalDataExport data;
    // Only the missing file is checked for its exact text, on a fresh object.
    EXPECT_EQ(data.Open(dir.Path("Missing.ODF")).Message, kCannotOpenOriginalData);
}

TEST(OriginalDataExport, AFailedWriteIsReportedAndNeverFinished) {
    // /dev/full opens, but every write to it fails for lack of space. Each kind therefore meets a
    // write error after its output is open.
    if (!Exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    TTempDir dir;
    TOriginalDataExport data;
    ASSERT_TRUE(data.Open(WriteRecording(dir, "Rat7.ODF", 6, true, 10)).Ok);
    for (const auto& kind : Kinds()) {
        if (std::string(kind.Name) == "append") continue;  // /dev/full is no recording
        const TExportResult r = kind.Run(data, "/dev/full", kStart, kDay, {0});
        EXPECT_FALSE(r.Ok) << kind.Name;
        EXPECT_NE(r.Message.find("Cannot write /dev/full"), std::string::npos) << r.Message;
        EXPECT_TRUE(Exists("/dev/full"));  // never removed: not a file of ours
    }
}

TEST(OriginalDataExport, CancelRemovesTheNewFileAndCutsAnAppendedOneBack) {
    TTempDir dir;
    TOriginalDataExport data;
    ASSERT_TRUE(data.Open(WriteRecording(dir, "Rat7.ODF", 6, true, 10)).Ok);
    int calls = 0;
    // Returns true on the first progress call and false on the second (calls reaches 2), so each
    // output is cancelled at its second report. calls is reset before every run.
    const TProgressCallback cancelAtTwo = [&](double, const std::string&) { return ++calls < 2; };
    for (const auto& kind : {"odf", "edf", "dat"}) {
        calls = 0;
        const std::string out = dir.Path(std::string("c.") + kind);
        TExportResult r;
        if (std::string(kind) == "odf") r = data.ExtractToOdf(out, kStart, kDay, {0}, cancelAtTwo);
        if (std::string(kind) == "edf") r = data.ExtractToEdf(out, kStart, kDay, {0}, cancelAtTwo);
        if (std::string(kind) == "dat") r = data.ExtractToDat(out, kStart, kDay, {0}, cancelAtTwo);
        EXPECT_FALSE(r.Ok);
        EXPECT_TRUE(r.Cancelled);
        EXPECT_EQ(r.Message, kExtractionCancelled);
        // A new file cancelled part way must be gone afterwards, for each of the three kinds.
        EXPECT_FALSE(Exists(out)) << kind;
    }
    // A three-block target, seconds 0 to 30, to append the rest to.
    ASSERT_TRUE(data.ExtractToOdf(dir.Path("T.ODF"), kStart, {0, 0, 0, 30}, {0}).Ok);
    const TBytes before = ReadAll(dir.Path("T.ODF"));
    calls = 0;
    // The append is cancelled at its second report. The target must come back to its exact earlier
    // bytes, header included.
    const TExportResult r = data.AppendToOdf(dir.Path("T.ODF"), {0, 0, 0, 30}, kDay, {0}, cancelAtTwo);
    EXPECT_TRUE(r.Cancelled);
    EXPECT_EQ(r.Message, kAppendCancelled);
    EXPECT_EQ(ReadAll(dir.Path("T.ODF")), before);
}

TEST(OriginalDataExport, AppendChecksItsTargetAndWritesTheHeaderOfANewOne) {
    TTempDir dir;
    TOriginalDataExport data;
    ASSERT_TRUE(data.Open(WriteRecording(dir, "Rat7.ODF", 6, true, 10)).Ok);
    // A missing target becomes a recording of its own.
    ASSERT_TRUE(data.AppendToOdf(dir.Path("New.ODF"), kStart, {0, 0, 0, 20}, {0, 1}).Ok);
    ASSERT_TRUE(data.AppendToOdf(dir.Path("New.ODF"), {0, 0, 0, 20}, kDay, {0, 1}).Ok);
    ASSERT_TRUE(data.ExtractToOdf(dir.Path("All.ODF"), kStart, kDay, {0, 1}).Ok);
    const TBytes joined = ReadAll(dir.Path("New.ODF"));
    const TBytes whole = ReadAll(dir.Path("All.ODF"));
    ASSERT_EQ(joined.size(), whole.size());
    // The two header parts and two 512-byte channel parts come before the samples. With the sizes
    // checked equal, only the bytes from there on are compared.
    const std::size_t data0 = 1224 + 1496 + 2 * 512;
    EXPECT_TRUE(std::equal(joined.begin() + data0, joined.end(), whole.begin() + data0));
    TRecordingConfig c;
    TFileConfig f;
    ASSERT_TRUE(OpenRecording(dir.Path("New.ODF"), c, f).Ok);
    // Two blocks and then four make the six blocks of the source.
    EXPECT_EQ(f.Info.BlockCount, 6);

    // Targets that do not fit are refused and left as they were (one that
    // ends inside a block is mended: TornAppendTest).
    TTempDir other;
    // Blocks of 5 seconds against the source's 10.
    const std::string fiveSecond = WriteRecording(other, "Five.ODF", 2, false, 5);
    // 100 bytes of the value 7, too short to hold even the 1224-byte first header part.
    WriteAll(dir.Path("Junk.ODF"), TBytes(100, 7));
    struct TCase {
        std::string Target;
        std::vector<int> Channels;
    };
    // All.ODF holds channels 0 and 1. The {1, 0} case runs after {0} and is the only one expected
    // to append.
    const TCase cases[] = {
        {dir.Path("All.ODF"), {0}},          // another channel set
        {dir.Path("All.ODF"), {1, 0}},       // fine: the order is the channels' own
        {fiveSecond, {0, 1}},                // another block length
        {dir.Path("Junk.ODF"), {0, 1}},      // no recording
    };
    for (const auto& t : cases) {
        // Each target is read before its append, so a refused one can be checked unchanged.
        const TBytes before = ReadAll(t.Target);
        const TExportResult r = data.AppendToOdf(t.Target, kStart, {0, 0, 0, 10}, t.Channels);
        if (t.Channels == std::vector<int>{1, 0}) {
            EXPECT_TRUE(r.Ok) << r.Message;
            continue;
        }
        EXPECT_FALSE(r.Ok) << t.Target;
        EXPECT_EQ(ReadAll(t.Target), before) << t.Target;
    }
}

TEST(OriginalDataExport, TextHasOneLinePerSampleOfTheFastestChannel) {
    TOriginalDataExport data;
    ASSERT_TRUE(data.Open(Fixture("plain.ODF")).Ok);
    TTempDir dir;
    // Seconds 10 to 20. The 1280 lines expected are the samples of the fastest channel over those
    // 10 seconds.
    ASSERT_TRUE(data.ExtractToText(dir.Path("t.TXT"), {0, 0, 0, 10}, {0, 0, 0, 20}, {0, 1}).Ok);
    const TBytes bytes = ReadAll(dir.Path("t.TXT"));
    const std::string text(bytes.begin(), bytes.end());
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) lines.push_back(text.substr(at, nl - at));
    ASSERT_EQ(lines.size(), 1280u);
    // The temperatures of seconds 10 to 19 (36.84, -1.23, ...), then " ,".
    EXPECT_EQ(lines[0].substr(6), "  36.8,");
    EXPECT_EQ(lines[1].substr(6), "  -1.2,");
    EXPECT_EQ(lines[5].substr(6), "4000.0,");
    EXPECT_EQ(lines[6].substr(6), "-5000.0,");
    EXPECT_EQ(lines[10].substr(6), " ,");
    EXPECT_EQ(lines[1279].substr(6), " ,");
}

TEST(OriginalDataExport, DatCopyKeepsTheFirstHalfOfEveryWholeKilobyte) {
    TTempDir dir;
    TBytes in(2560);
    // i * 7 / 3 cut to a byte makes the halves of each kilobyte differ, so keeping the wrong half
    // would show.
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::uint8_t>(i * 7 / 3);
    WriteAll(dir.Path("in.dat"), in);
    const TExportResult r = TOriginalDataExport::DropAlternateBlocks(dir.Path("in.dat"), dir.Path("out.dat"));
    ASSERT_TRUE(r.Ok) << r.Message;
    // Kept are bytes 0 to 511 and 1024 to 1535. The last 512 bytes (2048 to 2559) are not a whole
    // kilobyte and are left out.
    TBytes want(in.begin(), in.begin() + 512);
    want.insert(want.end(), in.begin() + 1024, in.begin() + 1536);
    EXPECT_EQ(ReadAll(dir.Path("out.dat")), want);
    // A missing input is refused before the output is made.
    EXPECT_EQ(TOriginalDataExport::DropAlternateBlocks(dir.Path("no.dat"), dir.Path("o2.dat")).Message, kCannotOpenInput);
    EXPECT_FALSE(Exists(dir.Path("o2.dat")));
    // An output that names the input through "./" is refused, and the input stays as it was.
    EXPECT_FALSE(TOriginalDataExport::DropAlternateBlocks(dir.Path("in.dat"), dir.Path("./in.dat")).Ok);
    EXPECT_EQ(ReadAll(dir.Path("in.dat")), in);
    // The message is kCannotOpenOutput, the path and the system's reason.
    EXPECT_EQ(TOriginalDataExport::DropAlternateBlocks(dir.Path("in.dat"), dir.Path("none/o.dat")).Message,
              std::string(kCannotOpenOutput) + " " + dir.Path("none/o.dat") + ": No such file or directory");
}

TEST(OriginalDataExport, NumbersAreTheSameUnderADecimalCommaLocale) {
    TTempDir dir;
    // A German locale of our own making: the machine may have none installed.
    const std::string locales = dir.Path("locales");
    fs::create_directory(locales);
    // localedef builds the de_DE definition into the temporary folder. If it fails, the test is
    // skipped rather than failed.
    const std::string make = "localedef -i de_DE -f UTF-8 " + locales + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "localedef cannot make de_DE.UTF-8 (package locales)";

    TOriginalDataExport data;
    ASSERT_TRUE(data.Open(Fixture("stim.ODF")).Ok);
    // Three outputs that write numbers: text of all three channels, the respiration text of
    // channel 2, and EDF from second 10.
    const auto runAll = [&](const std::string& tag) {
        EXPECT_TRUE(data.ExtractToText(dir.Path(tag + ".TXT"), kStart, kDay, {0, 1, 2}).Ok);
        EXPECT_TRUE(data.ExtractToRsp(dir.Path(tag + ".DAT"), kStart, kDay, {2}).Ok);
        EXPECT_TRUE(data.ExtractToEdf(dir.Path(tag + ".EDF"), {0, 0, 0, 10}, kDay, {0, 1, 2}).Ok);
    };
    // Run first in the locale the test starts in. The "c" files are the reference.
    runAll("c");

    // The name is copied into a string because the pointer setlocale returns may be overwritten by
    // the next call.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    const char* oldPath = std::getenv("LOCPATH");
    const std::string savedPath = oldPath ? oldPath : "";
    // LOCPATH makes glibc look for locales in the folder built above.
    setenv("LOCPATH", locales.c_str(), 1);
    const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    char probe[16];
    // A probe made under the new locale shows whether formatted numbers really take a decimal
    // comma.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    const std::string probeText = probe;
    if (german) runAll("de");
    // The locale and LOCPATH are put back before any ASSERT below. A failing ASSERT returns at
    // once and would otherwise leave later tests under the German settings.
    std::setlocale(LC_ALL, old.c_str());
    if (oldPath) setenv("LOCPATH", savedPath.c_str(), 1);
    else unsetenv("LOCPATH");

    ASSERT_TRUE(german);
    ASSERT_EQ(probeText, "1,5");  // the locale really writes a decimal comma
    // Each output must be byte for byte the same in both locales.
    for (const char* ext : {".TXT", ".DAT", ".EDF"}) EXPECT_EQ(ReadAll(dir.Path(std::string("de") + ext)), ReadAll(dir.Path(std::string("c") + ext))) << ext;
    // And the C locale's output has points where numbers have decimals.
    const TBytes txt = ReadAll(dir.Path("c.TXT"));
    // 30.4 must appear with a point, as a proof that the text carries decimals.
    EXPECT_NE(std::string(txt.begin(), txt.end()).find("  30.4,"), std::string::npos);
}

// What is said once an output's file is named: a refusal, a question (a
// re-record's consents to replacing), or nothing, by kind and by what lies
// at the name. Texts worked by hand.
TEST(OriginalDataExport, QuestionBeforeAnOutputByKindAndTarget) {
    TTempDir dir;
    const std::string input = WriteRecording(dir, "Rat7.ODF", 9, true, 10);
    // A second recording, the name to replace, to append to, or to hold locked.
    const std::string b = WriteRecording(dir, "B.ODF", 3, true, 10);
    const std::string cSlp = dir.Path("C.slp");  // files of a recording, without the recording
    // A scores file of C with no C.ODF beside it.
    std::ofstream(cSlp, std::ios::binary) << "C's scores";
    const std::string added = " (nothing in it is replaced). Append?";
    const std::string heldAppend = b + " is open in a Score window or command, which reads it and writes its scores: "
                                       "nothing can be appended to it while it is open there. Close it there first; "
                                       "nothing was changed.";
    const std::string heldReplace = b + " is open in a Score window or command, which writes its scores: it cannot "
                                        "be replaced while it is open there. Close it there first; nothing was changed.";
    struct TCase {
        TExportKind Kind;
        std::string Out;
        bool Held;             // B.ODF open in a Score window
        std::string Refusal;   // "" none
        std::string Question;  // its beginning; "" none
        bool Replace;
    };
    // Questions are compared by their beginning only, since the renamed file's name goes on past
    // ".replaced-".
    const TCase cases[] = {
        {TExportKind::Odf, dir.Path("New.ODF"), false, "", "", false},
        {TExportKind::Odf, b, false, "", "The recording " + b + " exists. Overwrite?", true},
        {TExportKind::Header, b, false, "", "The recording " + b + " exists. Overwrite?", true},
        {TExportKind::Odf, input, false, "", "", false},  // the output itself refuses its input
        {TExportKind::Header, dir.Path("C.ODF"), false, "",
         "Files of an earlier recording exist. Overwrite?\nThese files of the earlier recording are kept under new "
         "names, so that nothing reads them with the new one:\n" + cSlp + " becomes " + cSlp + ".replaced-",
         true},
        {TExportKind::Append, b, false, "",
         "The selected range of the checked channels will be added at the end of " + b + added, false},
        {TExportKind::Append, dir.Path("New.ODF"), false, "", "", false},
        {TExportKind::Append, dir.Path("C.ODF"), false, "", "Files of an earlier recording exist. Overwrite?", true},
        {TExportKind::Edf, b, false, "", "", false},
        {TExportKind::Dat, b, false, "", "", false},
        {TExportKind::Text, b, false, "", "", false},
        {TExportKind::Rsp, b, false, "", "", false},
        {TExportKind::Append, b, true, heldAppend, "", false},
        {TExportKind::Odf, b, true, heldReplace, "", false},
        {TExportKind::Header, b, true, heldReplace, "", false},
        {TExportKind::Edf, b, true, "", "", false},
    };
    TOriginalDataExport data;
    ASSERT_TRUE(data.Open(input).Ok);
    for (const TCase& c : cases) {
        // The kind's number, the path and the lock state name each case in failure output.
        const std::string name = std::to_string(static_cast<int>(c.Kind)) + " " + c.Out + (c.Held ? " held" : "");
        TRecordingLock window;  // as a Score window holds the recording it shows
        if (c.Held) {
            ASSERT_TRUE(window.Acquire(b).Ok) << name;
        }
        // Channel 0 over the whole range in every case, so only the kind, the name and the lock
        // vary.
        const TOutputQuestion said = data.QuestionBefore(c.Kind, c.Out, kStart, kDay, {0});
        // Refusal.Ok must be true exactly when no refusal is expected, and its message must equal
        // the expected one, empty when there is none.
        EXPECT_EQ(said.Refusal.Ok, c.Refusal.empty()) << name;
        EXPECT_EQ(said.Refusal.Message, c.Refusal) << name;
        if (c.Question.empty()) {
            EXPECT_EQ(said.Question, "") << name;
        } else {
            EXPECT_EQ(said.Question.substr(0, c.Question.size()), c.Question) << name << "\n" << said.Question;
        }
        EXPECT_EQ(said.Replace, c.Replace) << name;
    }
    // Asking moves nothing.
    EXPECT_TRUE(Exists(cSlp));
}
