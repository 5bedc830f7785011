// Malformed configuration and original-data files: every count, rate, type,
// size and index a reader takes from a file is checked. Each damaged file is
// refused with a message that says what is wrong, and the caller's records
// stay exactly as they were. The files are made from valid ones written by
// the core writers, changed at offsets worked out by hand from the layouts.
#include <cmath>
#include <limits>
#include <variant>

#include "RecordingFileHelpers.h"
#include "recording/ConfigurationFile.h"

using namespace korvalin;
using namespace korvalin::testing;
namespace L = korvalin::testing::layout;

namespace {

// Largest 32-bit value, written into counts, rates and sizes by the table and the sweeps.
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
// Smallest 32-bit value; the table writes it as a recording's subject count.
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();

// Offsets in the configuration of two subjects: subject 1 has EEG and EMG,
// subject 2 EEG, EMG and a "Stim" output.
constexpr std::size_t kCfgS1 = L::kConfig;                            // 1224
// Each subject's part is its file-information block, then its analog heads, then its output heads,
// so every offset adds one block size to the one before. Subject 1 has no output head, so subject
// 2 starts right after subject 1's second analog head.
constexpr std::size_t kCfgS1AD0 = kCfgS1 + L::kInfor;                 // 2720
constexpr std::size_t kCfgS1AD1 = kCfgS1AD0 + L::kADHead;             // 3232
constexpr std::size_t kCfgS2 = kCfgS1AD1 + L::kADHead;                // 3744
constexpr std::size_t kCfgS2AD0 = kCfgS2 + L::kInfor;                 // 5240
constexpr std::size_t kCfgS2AD1 = kCfgS2AD0 + L::kADHead;             // 5752
constexpr std::size_t kCfgS2DO = kCfgS2AD1 + L::kADHead;              // 6264
// One past the last head. The valid configuration is exactly this long, which SetUpTestSuite
// asserts, and a cut at this length is the whole file.
constexpr std::size_t kCfgEnd = kCfgS2DO + L::kDOHead;                // 6392

// Offsets in the recording of one subject with EEG, EMG and "Stim", 10-second blocks.
constexpr std::size_t kOdfS = L::kConfig;                             // 1224
// Same layout as the configuration's first subject. The recording's one subject has the Stim
// output, though, so its output head sits between the second analog head and the data.
constexpr std::size_t kOdfAD0 = kOdfS + L::kInfor;                    // 2720
constexpr std::size_t kOdfAD1 = kOdfAD0 + L::kADHead;                 // 3232
constexpr std::size_t kOdfDO = kOdfAD1 + L::kADHead;                  // 3744
constexpr std::size_t kOdfData = kOdfDO + L::kDOHead;                 // 3872
// Bytes per 10-second block: two analog channels of 1280 two-byte samples (128 Hz for 10 s) plus
// 10 more bytes, so 5120 + 10 = 5130.
constexpr std::size_t kOdfBlock = 2 * 1280 * 2 + 10;                  // 5130
// With three blocks the valid recording is 3872 + 3 × 5130 = 19262 bytes long.
constexpr std::int64_t kOdfBlocks = 3;

// Selects the reader a damaged image is handed to, and with it the file name and message opening
// that ExpectRefused looks for.
enum class TKind { Configuration, Recording };

// The folder and the valid images are built once for the suite. Every test then starts from
// records loaded from the before files. Those differ from the valid ones in subject count, block
// length and outputs, so anything a reader wrote into the records before refusing shows in the
// snapshot.
class MalformedFiles : public ::testing::Test {
protected:
    // subjects[1] is subject 2, the only one given an output.
    static void SetUpTestSuite() {
        Dir = new TTempDir;
        // The valid configuration.
        TRecordingConfig config;
        config.SetSubjectNumber(2);
        config.SaveSegSeconds = 10;
        std::vector<TFileConfig> subjects = BuildSubjects(config);
        auto& d = subjects[1];
        d.SetDONumber(1);
        d.DOChannels[0].Name = "Stim";
        d.DOChannels[0].SetRate(1);
        ASSERT_TRUE(SaveConfiguration(Dir->Path("valid.cfg"), config, subjects).Ok);
        ValidCfg = ReadAll(Dir->Path("valid.cfg"));
        // The offsets above hold only if the writer produces exactly kCfgEnd bytes; a layout
        // change shows up here first.
        ASSERT_EQ(ValidCfg.size(), kCfgEnd);
        // The valid recording.
        ValidOdf = ReadAll(WriteRecording(*Dir, "valid.ODF", kOdfBlocks));
        // 3872 header bytes plus three 5130-byte blocks, 19262 in all.
        ASSERT_EQ(ValidOdf.size(), kOdfData + kOdfBlocks * kOdfBlock);
        // The files the callers' records hold before each attempt.
        WriteConfiguration(*Dir, "before.cfg", 3);
        // One 20-second block and no output, unlike the valid recording's three 10-second blocks
        // with Stim. Any partial copy from a damaged file into the records therefore changes their
        // image.
        WriteRecording(*Dir, "before.ODF", 1, false, 20);
    }
    // Deleting the folder removes every file the tests wrote into it.
    static void TearDownTestSuite() {
        delete Dir;
        Dir = nullptr;
    }

    // The records are fixture members, so each test loads them afresh. Snapshot is the image every
    // refusal is compared against.
    void SetUp() override {
        ASSERT_TRUE(LoadConfiguration(Dir->Path("before.cfg"), Config, Subjects).Ok);
        ASSERT_TRUE(OpenRecording(Dir->Path("before.ODF"), RecordingConfig, File).Ok);
        Snapshot = TakeSnapshot();
    }

    // Concatenates the images of both configurations and of every subject in a fixed order. Two
    // snapshots are equal only if every field, channel list and open flag of each record match.
    TBytes TakeSnapshot() const {
        TBytes out = ConfigImage(Config);
        for (const auto& s : Subjects) {
            const TBytes b = SubjectImage(s);
            out.insert(out.end(), b.begin(), b.end());
        }
        const TBytes rc = ConfigImage(RecordingConfig);
        out.insert(out.end(), rc.begin(), rc.end());
        const TBytes f = SubjectImage(File);
        out.insert(out.end(), f.begin(), f.end());
        return out;
    }

    // Reads the bytes as the given kind of file with the callers' records.
    TResult Read(TKind kind, const TBytes& bytes, const std::string& name) {
        // Every read goes through a real file; the bytes overwrite whatever an earlier call left
        // under the same name.
        const std::string path = Dir->Path(name);
        WriteAll(path, bytes);
        // A configuration fills Config and Subjects, a recording fills RecordingConfig and File.
        // Both pairs are in the snapshot either way.
        return kind == TKind::Configuration ? LoadConfiguration(path, Config, Subjects)
                                            : OpenRecording(path, RecordingConfig, File);
    }

    // The bytes must be refused with a message naming the file and the fault,
    // and nothing of the callers' records may change.
    void ExpectRefused(TKind kind, const TBytes& bytes, const std::string& fragment, const std::string& what) {
        // One fixed name per kind lets the check below require the full path right after the
        // opening words.
        const std::string name = kind == TKind::Configuration ? "damaged.cfg" : "damaged.ODF";
        const TResult r = Read(kind, bytes, name);
        EXPECT_FALSE(r.Ok) << what;
        const std::string opening = kind == TKind::Configuration ? "Damaged configuration file " : "Damaged data file ";
        // The opening and the path must appear together, as one run of text.
        EXPECT_NE(r.Message.find(opening + Dir->Path(name)), std::string::npos) << what << ": " << r.Message;
        EXPECT_NE(r.Message.find(fragment), std::string::npos) << what << ": " << r.Message;
        // Compares all four records byte for byte with their state after SetUp.
        EXPECT_TRUE(TakeSnapshot() == Snapshot) << what << ": the caller's records changed";
    }

    // Shared by every test of the suite; created in SetUpTestSuite and deleted in
    // TearDownTestSuite.
    static inline TTempDir* Dir = nullptr;
    // Read once from the files the core writers produced; tests copy them before changing any
    // byte.
    static inline TBytes ValidCfg, ValidOdf;
    TRecordingConfig Config;
    std::vector<TFileConfig> Subjects;
    TRecordingConfig RecordingConfig;
    TFileConfig File;
    // Taken in SetUp. The sweeps replace it after each accepted read, since an accepted file may
    // change the records.
    TBytes Snapshot;
};

// Both untouched images must be read, so any refusal elsewhere comes from the bytes a test changed
// and not from the images themselves.
TEST_F(MalformedFiles, ValidFilesAreRead) {
    ASSERT_TRUE(Read(TKind::Configuration, ValidCfg, "ok.cfg").Ok);
    ASSERT_EQ(Subjects.size(), 2u);
    EXPECT_EQ(Subjects[1].Info.DOCount, 1);
    EXPECT_EQ(Subjects[1].DOChannels[0].Name.Str(), "Stim");
    ASSERT_TRUE(Read(TKind::Recording, ValidOdf, "ok.ODF").Ok);
    EXPECT_EQ(File.Info.BlockCount, kOdfBlocks);
}

// --------------------------------------------------------- truncations

TEST_F(MalformedFiles, ConfigurationCutAtOrNearAnyHeaderBoundaryIsRefused) {
    // Every header start of both subjects, plus 0 and the full length; each is tried three bytes
    // to either side.
    const std::size_t boundaries[] = {0, kCfgS1, kCfgS1AD0, kCfgS1AD1, kCfgS2, kCfgS2AD0, kCfgS2AD1, kCfgS2DO, kCfgEnd};
    int tried = 0;
    for (std::size_t b : boundaries)
        for (int delta = -3; delta <= 3; ++delta) {
            const std::int64_t length = static_cast<std::int64_t>(b) + delta;
            // Negative lengths and the whole file are skipped. So 0 gives lengths 0 to 3, kCfgEnd
            // only 6389 to 6391, and each of the seven inner boundaries gives seven lengths.
            if (length < 0 || length >= static_cast<std::int64_t>(kCfgEnd)) continue;
            const TBytes cut(ValidCfg.begin(), ValidCfg.begin() + length);
            ExpectRefused(TKind::Configuration, cut, "ends inside", "cut at " + std::to_string(length));
            ++tried;
        }
    // 4 + 49 + 3 = 56 cuts. If the offsets shift so that cuts fall outside the file or are
    // skipped, the count no longer matches.
    EXPECT_EQ(tried, 4 + 7 * 7 + 3);
}

TEST_F(MalformedFiles, RecordingCutInsideItsHeaderIsRefused) {
    // The same cuts for the recording header. From kOdfData on, a cut lies in the data and is not
    // a header fault.
    const std::size_t boundaries[] = {0, kOdfS, kOdfAD0, kOdfAD1, kOdfDO, kOdfData};
    for (std::size_t b : boundaries)
        for (int delta = -3; delta <= 3; ++delta) {
            const std::int64_t length = static_cast<std::int64_t>(b) + delta;
            if (length < 0 || length >= static_cast<std::int64_t>(kOdfData)) continue;
            const TBytes cut(ValidOdf.begin(), ValidOdf.begin() + length);
            ExpectRefused(TKind::Recording, cut, "ends inside", "cut at " + std::to_string(length));
        }
}

// A recording cut after its header is still read, with any partial block at the end dropped.
TEST_F(MalformedFiles, RecordingCutInsideItsDataCountsOnlyWholeBlocks) {
    for (std::int64_t b = 0; b <= kOdfBlocks; ++b)
        for (int delta = -3; delta <= 3; ++delta) {
            // For example, b = 1 and delta = -3 give 3872 + 5127 = 8999 bytes, which hold no whole
            // block; delta = 0 gives 9002 bytes and one block.
            const std::int64_t length = static_cast<std::int64_t>(kOdfData) + b * kOdfBlock + delta;
            // Lengths inside the header or past the file's end are left to the other tests.
            if (length < static_cast<std::int64_t>(kOdfData) || length > static_cast<std::int64_t>(ValidOdf.size()))
                continue;
            const TBytes cut(ValidOdf.begin(), ValidOdf.begin() + length);
            const TResult r = Read(TKind::Recording, cut, "cut.ODF");
            ASSERT_TRUE(r.Ok) << length << ": " << r.Message;
            // Integer division drops the partial block.
            EXPECT_EQ(File.Info.BlockCount, (length - static_cast<std::int64_t>(kOdfData)) / kOdfBlock) << length;
            // The duration fields must add up to 10 seconds per whole block, for example 20 for
            // two blocks.
            EXPECT_EQ(File.Info.Seconds + 60 * File.Info.Minutes, 10 * File.Info.BlockCount);
        }
}

// ------------------------------------------------------ changed values

struct TDamage {
    // Test name, also shown in failure messages.
    const char* Name;
    TKind Kind;
    // Absolute byte offset in the valid image of the chosen kind.
    std::size_t Offset;
    std::variant<std::int32_t, float, std::string> Value;  // string: raw bytes
    const char* Fragment;  // part of the expected message
};

// Copies the valid image and writes the one value at its offset. An int or float becomes four
// little-endian bytes; a string is copied as its characters, with no terminator added.
TBytes Damaged(const TBytes& valid, const TDamage& d) {
    TBytes b = valid;
    if (const auto* i = std::get_if<std::int32_t>(&d.Value)) PutI32(b, d.Offset, *i);
    if (const auto* f = std::get_if<float>(&d.Value)) PutF32(b, d.Offset, *f);
    if (const auto* s = std::get_if<std::string>(&d.Value)) std::copy(s->begin(), s->end(), b.begin() + d.Offset);
    return b;
}

// Short names keep each table row on one line.
constexpr auto C = TKind::Configuration;
constexpr auto R = TKind::Recording;
// NaN compares false against every bound; the table still requires it to be refused.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Each row damages one field of a valid image. Rows named Recording… damage the recording and the
// rest the configuration. String rows fill a whole name field, so no zero byte is left inside it.
// Positive rates are refused too where they break the rules ExpectSoundRecording checks: analog
// rates must divide the frequency base, and output rates may not exceed it.
const TDamage kDamages[] = {
    {"SubjectCount0", C, L::kSubjectCount, 0, "subject count"},
    {"SubjectCount33", C, L::kSubjectCount, 33, "subject count"},
    {"SubjectCountMinus1", C, L::kSubjectCount, -1, "subject count"},
    {"SubjectCountIntMax", C, L::kSubjectCount, kIntMax, "subject count"},
    {"RecordingSubjectCount0", R, L::kSubjectCount, 0, "subject count"},
    {"RecordingSubjectCountIntMin", R, L::kSubjectCount, kIntMin, "subject count"},
    {"ADCount65", C, kCfgS1 + L::kADCount, 65, "channel count"},
    {"ADCountMinus1", C, kCfgS2 + L::kADCount, -1, "channel count"},
    {"RecordingADCount65", R, kOdfS + L::kADCount, 65, "channel count"},
    {"RecordingADCountMinus1", R, kOdfS + L::kADCount, -1, "channel count"},
    {"DOCount1000", C, kCfgS2 + L::kDOCount, 1000, "channel count"},
    {"RecordingDOCount1000", R, kOdfS + L::kDOCount, 1000, "channel count"},
    {"RecordingDOCountMinus1", R, kOdfS + L::kDOCount, -1, "channel count"},
    {"SaveSegment0", C, L::kSaveSegSeconds, 0, "save segment"},
    {"SaveSegment61", C, L::kSaveSegSeconds, 61, "save segment"},
    {"RecordingSaveSegment0", R, L::kSaveSegSeconds, 0, "save segment"},
    {"RecordingSaveSegment61", R, L::kSaveSegSeconds, 61, "save segment"},
    {"RecordingSaveSegmentMinus1", R, L::kSaveSegSeconds, -1, "save segment"},
    {"VersionNaN", C, L::kVersion, kNaN, "version"},
    {"Version9_9", C, L::kVersion, 9.9f, "version"},
    {"RecordingVersionNaN", R, L::kVersion, kNaN, "version"},
    {"RecordingVersion9_9", R, L::kVersion, 9.9f, "version"},
    {"RecordingVersionInfinite", R, L::kVersion, kInf, "version"},
    {"RecordingVersionNegative", R, L::kVersion, -2.2f, "version"},
    {"FrequencyBase1000", C, L::kFrequencyBase, 1000, "frequency base"},
    {"RecordingFrequencyBase0", R, L::kFrequencyBase, 0, "frequency base"},
    {"Rate0", C, kCfgS1AD0 + L::kRate, 0, "rate"},
    {"RateMinus1", C, kCfgS2AD1 + L::kRate, -1, "rate"},
    {"Rate3", C, kCfgS1AD1 + L::kRate, 3, "rate"},
    {"RateAboveBase", C, kCfgS1AD0 + L::kRate, 2048, "rate"},
    {"RecordingRate0", R, kOdfAD0 + L::kRate, 0, "rate"},
    {"RecordingRateMinus1", R, kOdfAD1 + L::kRate, -1, "rate"},
    {"RecordingRate3", R, kOdfAD0 + L::kRate, 3, "rate"},
    {"RecordingRateAboveBase", R, kOdfAD1 + L::kRate, 2048, "rate"},
    {"RecordingRateIntMax", R, kOdfAD1 + L::kRate, kIntMax, "rate"},
    {"DataType3", C, kCfgS1AD0 + L::kDataType, 3, "data type"},
    {"RecordingDataType3", R, kOdfAD1 + L::kDataType, 3, "data type"},
    {"RecordingDataTypeMinus1", R, kOdfAD0 + L::kDataType, -1, "data type"},
    {"ChannelType10", C, kCfgS2AD0 + L::kChannelType, 10, "channel type"},
    {"RecordingChannelType10", R, kOdfAD0 + L::kChannelType, 10, "channel type"},
    {"RecordingChannelTypeMinus1", R, kOdfAD1 + L::kChannelType, -1, "channel type"},
    {"Port64", C, kCfgS1AD1 + L::kADPort, 64, "board input"},
    {"RecordingPort64", R, kOdfAD0 + L::kADPort, 64, "board input"},
    {"RecordingPortMinus1", R, kOdfAD0 + L::kADPort, -1, "board input"},
    {"FFTWindow7", C, kCfgS1AD0 + L::kFFTWindow, 7, "FFT window"},
    {"RecordingFFTWindow7", R, kOdfAD0 + L::kFFTWindow, 7, "FFT window"},
    {"RecordingFFTWindowMinus1", R, kOdfAD1 + L::kFFTWindow, -1, "FFT window"},
    {"FFTSize100", C, kCfgS2AD0 + L::kFFTSize, 100, "FFT size"},
    {"RecordingFFTSize100", R, kOdfAD0 + L::kFFTSize, 100, "FFT size"},
    {"RecordingFFTSizeNegative", R, kOdfAD0 + L::kFFTSize, -256, "FFT size"},
    {"RecordingFFTSizeHuge", R, kOdfAD0 + L::kFFTSize, 1 << 30, "FFT size"},
    {"ChannelNameWithoutEnd", C, kCfgS1AD0 + L::kName, std::string(16, 'N'), "terminator"},
    {"RecordingChannelNameWithoutEnd", R, kOdfAD1 + L::kName, std::string(16, 'N'), "terminator"},
    {"RecordingTypeNameWithoutEnd", R, kOdfAD0 + 32, std::string(16, 'T'), "terminator"},
    {"RecordingUnitWithoutEnd", R, kOdfAD0 + 64, std::string(16, 'U'), "terminator"},
    {"FileNameWithoutEnd", C, kCfgS1 + L::kFileName, std::string(256, 'F'), "no end"},
    {"RecordingFileNameWithoutEnd", R, kOdfS + L::kFileName, std::string(256, 'F'), "no end"},
    {"RecordingSubjectNameWithoutEnd", R, kOdfS + 256, std::string(64, 'S'), "no end"},
    {"RecordingTreatmentWithoutEnd", R, kOdfS + 320, std::string(64, 'T'), "no end"},
    {"OutputRate0", C, kCfgS2DO + L::kDORate, 0, "rate"},
    {"RecordingOutputRate0", R, kOdfDO + L::kDORate, 0, "rate"},
    {"RecordingOutputRateAboveBase", R, kOdfDO + L::kDORate, 1025, "rate"},
    {"OutputNameWithoutEnd", C, kCfgS2DO + L::kDOName, std::string(16, 'S'), "no end"},
    {"RecordingOutputNameWithoutEnd", R, kOdfDO + L::kDOName, std::string(16, 'S'), "no end"},
};

// Inherits the fixture, so every row gets fresh records and its own snapshot.
class MalformedValue : public MalformedFiles, public ::testing::WithParamInterface<TDamage> {};

TEST_P(MalformedValue, IsRefusedAndChangesNothing) {
    const TDamage& d = GetParam();
    // Rows hold offsets into one image or the other, chosen by kind.
    const TBytes& valid = d.Kind == C ? ValidCfg : ValidOdf;
    ExpectRefused(d.Kind, Damaged(valid, d), d.Fragment, d.Name);
}

// Test names come from each row's Name, so those must stay unique and made only of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, MalformedValue, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<TDamage>& i) { return std::string(i.param.Name); });

// A configuration of version 2.0 or below has no output heads, whatever its
// counts say: subject 2's header follows subject 1's analog heads directly.
TEST_F(MalformedFiles, OldConfigurationIgnoresItsOutputCounts) {
    // Written without outputs, then marked as version 2.0 and given output and DA counts that
    // would call for heads the file does not have.
    TRecordingConfig config;
    config.SetSubjectNumber(2);
    config.SaveSegSeconds = 10;
    std::vector<TFileConfig> subjects = BuildSubjects(config);
    ASSERT_TRUE(SaveConfiguration(Dir->Path("old.cfg"), config, subjects).Ok);
    TBytes b = ReadAll(Dir->Path("old.cfg"));
    PutF32(b, L::kVersion, 2.0f);
    // The float at offset 4 is set to 2.0 as well; it is one of the configuration words the sweep
    // also covers.
    PutF32(b, 4, 2.0f);
    PutI32(b, kCfgS1 + L::kDOCount, 1000);
    PutI32(b, kCfgS2 + L::kDOCount, -7);
    PutI32(b, kCfgS2 + 492, 3);  // DA count
    const TResult r = Read(TKind::Configuration, b, "old.cfg");
    ASSERT_TRUE(r.Ok) << r.Message;
    ASSERT_EQ(Subjects.size(), 2u);
    for (const auto& s : Subjects) {
        // All three counts read as zero, whatever the file holds.
        EXPECT_EQ(s.Info.DACount + s.Info.DICount + s.Info.DOCount, 0);
        EXPECT_TRUE(s.DOChannels.empty());
        // Each subject's second analog head is still found where the writer put it.
        EXPECT_EQ(s.ADChannels[1].Name.Str(), "EMG");
    }
    // Subject 2's header is read from straight after subject 1's analog heads, where the writer
    // put it, having written no outputs.
    EXPECT_EQ(Subjects[1].Info.FileName.Str(), "Subject2");
}

// ------------------------------------------------------------- sweeps

// Every 4-byte word that holds a field (or flag bytes) of the headers is set
// to values a damaged file is likely to hold: each file is refused (nothing
// changed) or read into sound records whose blocks can then be read, and no
// sanitizer report is raised. Offsets worked out by hand from the layouts.
constexpr std::size_t kConfigWords[] = {0, 4, 12, 288, 292, 328, 344, 348, 360, 364, 368, 372, 424, 428};
// Offsets within a file-information block, added to the subject's start by FieldWords.
constexpr std::size_t kInforWords[] = {456, 460, 464, 468, 472, 488, 492, 496, 500, 504, 528, 532, 536,
                                       544, 584, 588, 592, 596, 600, 604, 608, 616, 624, 680, 684, 716};
// Offsets within an analog head, applied to both heads.
constexpr std::size_t kADWords[] = {0, 4, 8, 12, 80, 88, 92, 96, 100, 104, 108,
                                    176, 180, 184, 188, 192, 196, 200, 204, 208, 340};
// Offsets within the output head.
constexpr std::size_t kDOWords[] = {16, 20, 24, 28, 96};
// -1 sets every byte; kIntMax is the largest positive count or size.
constexpr std::int32_t kSweepValues[] = {-1, kIntMax};

// Configuration words are absolute; the rest are shifted by the given block starts, giving 14 + 26
// + 2 × 21 + 5 = 87 offsets.
std::vector<std::size_t> FieldWords(std::size_t subject, std::size_t ad0, std::size_t ad1, std::size_t dout) {
    std::vector<std::size_t> at(std::begin(kConfigWords), std::end(kConfigWords));
    for (std::size_t w : kInforWords) at.push_back(subject + w);
    for (std::size_t w : kADWords) at.push_back(ad0 + w);
    for (std::size_t w : kADWords) at.push_back(ad1 + w);
    for (std::size_t w : kDOWords) at.push_back(dout + w);
    return at;
}

// The bounds an accepted file must keep, matching those the table refuses outside of. These are a
// subject count of 1 to 32, a save segment of 1 to 60, at most 64 channels of each kind, and a
// header size equal to what the subject's heads take.
void ExpectSoundRecording(const TRecordingConfig& c, const TFileConfig& f, const std::string& what) {
    EXPECT_TRUE(std::isfinite(c.Version) && c.Version >= 1.0f && c.Version <= kCurrentVersion) << what;
    EXPECT_TRUE(c.SubjectCount >= 1 && c.SubjectCount <= 32) << what;
    EXPECT_TRUE(c.SaveSegSeconds >= 1 && c.SaveSegSeconds <= 60) << what;
    EXPECT_EQ(f.Info.BlockSeconds, c.SaveSegSeconds) << what;
    for (std::int32_t n : {f.Info.ADCount, f.Info.DACount, f.Info.DICount, f.Info.DOCount})
        EXPECT_TRUE(n >= 0 && n <= 64) << what;
    EXPECT_EQ(f.ADChannels.size(), static_cast<std::size_t>(f.Info.ADCount)) << what;
    EXPECT_EQ(f.DOChannels.size(), static_cast<std::size_t>(f.Info.DOCount)) << what;
    for (const auto& ch : f.ADChannels) {
        EXPECT_TRUE(ch.Rate >= 1 && c.FrequencyBase % ch.Rate == 0) << what;
        EXPECT_TRUE(ch.DataType == kDataInt16 || ch.DataType == kDataFloat32) << what;
        EXPECT_TRUE(ch.ChannelType >= 0 && ch.ChannelType < kChannelTypeCount) << what;
        EXPECT_TRUE(ch.ADPort >= 0 && ch.ADPort < 64) << what;
    }
    for (const auto& ch : f.DOChannels) EXPECT_TRUE(ch.Rate >= 1 && ch.Rate <= c.FrequencyBase) << what;
    EXPECT_GE(f.Info.BlockCount, 0) << what;
    EXPECT_EQ(f.Info.HeaderSize, static_cast<std::int32_t>(f.HeaderBytes())) << what;
}

// 87 words times two values gives 174 reads of the recording, each starting from the valid image.
TEST_F(MalformedFiles, EveryFieldOfARecordingHeader) {
    int accepted = 0, refused = 0;
    for (std::size_t at : FieldWords(kOdfS, kOdfAD0, kOdfAD1, kOdfDO))
        for (std::int32_t v : kSweepValues) {
            TBytes b = ValidOdf;
            PutI32(b, at, v);
            const std::string what = "word " + std::to_string(at) + " = " + std::to_string(v);
            const TResult r = Read(TKind::Recording, b, "sweep.ODF");
            if (!r.Ok) {
                EXPECT_FALSE(r.Message.empty()) << what;
                EXPECT_TRUE(TakeSnapshot() == Snapshot) << what;
                ++refused;
                continue;
            }
            ++accepted;
            ExpectSoundRecording(RecordingConfig, File, what);
            // Buffers are sized from the accepted heads, and blocks are then read through them.
            File.AllocateBlockBuffers();
            // A read spanning two blocks' worth of seconds from the start may yield at most one
            // block. One block's worth yields exactly one block when the file has any.
            EXPECT_LE(File.ReadBlocks(0, 2 * static_cast<std::int64_t>(File.Info.BlockSeconds)), 1) << what;
            EXPECT_EQ(File.ReadBlocks(0, File.Info.BlockSeconds), File.Info.BlockCount > 0 ? 1 : 0) << what;
            // An accepted file may change the records, so later refusals are compared with this
            // new state.
            Snapshot = TakeSnapshot();
        }
    // Fields nothing depends on are taken as they stand; the others refuse.
    EXPECT_GT(accepted, 20);
    // Of the 174 reads, more than 20 must be accepted and more than 40 refused, so the sweep
    // cannot pass by refusing or accepting nearly everything.
    EXPECT_GT(refused, 40);
}

TEST_F(MalformedFiles, EveryFieldOfAConfiguration) {
    // The counts and sizes of the second subject, which has the output
    // channel (the recording sweep above covers every field's meaning).
    std::vector<std::size_t> words;
    // Only subject 2's information block and its output head are damaged.
    for (std::size_t w : kInforWords) words.push_back(kCfgS2 + w);
    for (std::size_t w : kDOWords) words.push_back(kCfgS2DO + w);
    // Each word in turn is set to -1 alone.
    for (std::size_t at : words)
        for (std::int32_t v : {-1}) {
            TBytes b = ValidCfg;
            PutI32(b, at, v);
            const std::string what = "word " + std::to_string(at) + " = " + std::to_string(v);
            const TResult r = Read(TKind::Configuration, b, "sweep.cfg");
            if (!r.Ok) {
                EXPECT_FALSE(r.Message.empty()) << what;
                EXPECT_TRUE(TakeSnapshot() == Snapshot) << what;
                continue;
            }
            // An accepted configuration must keep both subjects and only rates that divide the
            // frequency base.
            EXPECT_EQ(Subjects.size(), 2u) << what;
            for (const auto& s : Subjects)
                for (const auto& ch : s.ADChannels)
                    EXPECT_TRUE(ch.Rate >= 1 && Config.FrequencyBase % ch.Rate == 0) << what;
            // As in the recording sweep, an accepted read becomes the new reference state.
            Snapshot = TakeSnapshot();
        }
}

}  // namespace
