// The Record window's set-up model: building subjects, channels and board
// inputs, the channel editor, the frequency base, the schedule, the segment
// lengths, the file names and the configuration files.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include "../common/ScriptedPrompt.h"
#include "../common/TempDir.h"
#include "common/Clock.h"
#include "recording/ConfigurationFile.h"
#include "acquisition/RecordSetup.h"
#include "acquisition/SubjectSetup.h"

using namespace korvalin;
using korvalin::test::TScriptedPrompt;
using korvalin::test::TTempDir;

namespace {

using TBytes = std::vector<std::uint8_t>;

// Reads the whole file as raw bytes. The extra parentheses around the first iterator stop the line
// from parsing as a function declaration, and a file that cannot be opened gives an empty vector.
TBytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return TBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Encodes one record with EncodeRecord and appends its bytes to out. The explicit template
// argument used below makes a channel encode only through its TADChannelHead part.
template <class R>
void Append(TBytes& out, const R& record) {
    const auto b = EncodeRecord(record);
    out.insert(out.end(), b.begin(), b.end());
}

// Every persisted byte of the set-up and the type defaults: "nothing changed" checks.
TBytes Image(const TRecordSetup& s) {
    // The order is the set-up's configuration, then each subject's info followed by its channels,
    // then the type defaults. Two images compare equal only if none of these records changed. The
    // selection is held in the configuration, so a changed selection also shows up.
    TBytes out;
    Append(out, s.Config());
    for (const auto& f : s.Subjects()) {
        Append(out, f.Info);
        // Each channel is passed as a TADChannelHead, so only the head record's encoding enters
        // the image.
        for (const auto& c : f.ADChannels) Append<TADChannelHead>(out, c);
    }
    for (const auto& d : s.TypeDefaults()) Append<TADChannelHead>(out, d);
    return out;
}

// 7 March 2026, 14:30 (days since 1899-12-30: 46088, worked out with Python's datetime).
constexpr double kToday = 46088.0;
// The day fraction 14.5 / 24 puts the clock in the afternoon. The tests still expect start dates
// equal to kToday and start times of 8 / 24, so only the clock's date reaches the schedule.
constexpr double kAfternoon = kToday + 14.5 / 24.0;

// Prompt and Clock are declared before Setup because members are built in declaration order. Setup
// is handed both at construction, so they must already exist.
class RecordSetupTest : public ::testing::Test {
protected:
    TScriptedPrompt Prompt;
    TManualClock Clock{kAfternoon};
    TRecordSetup Setup{Prompt, Clock};

    // Uses at() so that a wrong subject or channel index throws and fails the test, rather than
    // reading out of bounds.
    const TADChannelConfig& Channel(int s, int c) const {
        return Setup.Subjects().at(static_cast<std::size_t>(s)).ADChannels.at(static_cast<std::size_t>(c));
    }
    // Checks that board inputs run 0, 1, 2, … with no gaps, across subjects in order, and that
    // used plus free is 64. For example, 8 subjects of two channels give ports 0 to 15, 16 used
    // and 48 free.
    void ExpectPortsInOrder() const {
        int port = 0;
        for (const auto& f : Setup.Subjects())
            for (const auto& c : f.ADChannels) EXPECT_EQ(c.ADPort, port++);
        EXPECT_EQ(Setup.Config().UsedADChannels, port);
        EXPECT_EQ(Setup.Config().FreeADChannels, 64 - port);
    }
};

// ------------------------------------------------------------------ building

TEST_F(RecordSetupTest, ANewSetUpHas32SubjectsOnEveryInputAndCannotGrow) {
    // A new set-up starts at 32 subjects, unlike a default TRecordingConfig, which builds 16 (see
    // the next test).
    ASSERT_EQ(Setup.SubjectCount(), 32);
    EXPECT_EQ(Setup.Config().SubjectCount, 32);
    for (int s = 0; s < 32; ++s) {
        const TFileConfig& f = Setup.Subjects()[static_cast<std::size_t>(s)];
        const std::string name = "Subject" + std::to_string(s + 1);
        EXPECT_EQ(f.Info.SubjectName.Str(), name);
        ASSERT_EQ(f.Info.ADCount, 2);
        EXPECT_EQ(f.ADChannels[0].TypeName.Str(), "EEG");
        EXPECT_EQ(f.ADChannels[1].TypeName.Str(), "EMG");
        EXPECT_EQ(f.ADChannels[0].ADPort, 2 * s);
        EXPECT_EQ(f.ADChannels[1].ADPort, 2 * s + 1);
        EXPECT_FLOAT_EQ(f.Version, 2.2f);
    }
    EXPECT_EQ(Setup.Config().UsedADChannels, 64);
    EXPECT_EQ(Setup.Config().FreeADChannels, 0);
    EXPECT_EQ(Setup.SubjectBoxCaption(), "32 Subjects");
    EXPECT_EQ(Setup.ChannelListCaption(), "AD Channel List: 64 Used; 0 Not Used.");
    // Every one of the 64 inputs is taken, so adding a subject or a channel must fail and leave
    // every persisted byte as it was.
    const TBytes before = Image(Setup);
    EXPECT_FALSE(Setup.AddSubject());
    EXPECT_FALSE(Setup.AddChannel(ctEEG));
    EXPECT_EQ(Image(Setup), before);
    EXPECT_FALSE(Setup.ConfigLoaded());
    // The type defaults are those of the ten channel types.
    for (int t = 0; t < kChannelTypeCount; ++t)
        EXPECT_EQ(Setup.TypeDefaults()[static_cast<std::size_t>(t)].ChannelType, t);
    // The PZA type's default channel name differs from its three-letter code.
    EXPECT_EQ(Setup.TypeDefaults()[ctPZA].Name.Str(), "Piezo");
    EXPECT_EQ(Setup.ChannelTypes()[ctPZA].Code, "PZA");
}

// BuildSubjects also writes the used and free input counts back into the config it is given.
// Sixteen subjects of two channels use 32 inputs, and the last port is 2 × 15 + 1 = 31.
TEST(RecordSetupDefaults, TheRecordDefaultBuilds16Subjects) {
    TRecordingConfig config;  // SubjectCount 16
    const std::vector<TFileConfig> list = BuildSubjects(config);
    ASSERT_EQ(list.size(), 16u);
    EXPECT_EQ(list[15].Info.FileName.Str(), "Subject16");
    EXPECT_EQ(list[15].ADChannels[1].ADPort, 31);
    EXPECT_EQ(config.UsedADChannels, 32);
    EXPECT_EQ(config.FreeADChannels, 32);
}

TEST_F(RecordSetupTest, SetRebuildsThatManySubjects) {
    const struct {
        int Count, Used, Free;
    } cases[] = {{8, 16, 48}, {16, 32, 32}, {24, 48, 16}, {32, 64, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Count);
        // Moving the selection away from 0, 0 before each rebuild shows that SetSubjects resets
        // it.
        Setup.SelectChannel(5, 1);
        ASSERT_TRUE(Setup.SetSubjects(c.Count));
        EXPECT_EQ(Setup.SubjectCount(), c.Count);
        EXPECT_EQ(Setup.Config().SubjectCount, c.Count);
        EXPECT_EQ(Setup.Config().UsedADChannels, c.Used);
        EXPECT_EQ(Setup.Config().FreeADChannels, c.Free);
        EXPECT_EQ(Setup.CurrentSubject(), 0);
        EXPECT_EQ(Setup.CurrentChannel(), 0);
        // rfind with position 0 is a starts-with test, because the file name may also carry a date
        // suffix.
        EXPECT_EQ(Setup.Subjects().back().Info.FileName.Str().rfind("Subject" + std::to_string(c.Count), 0), 0u);
        ExpectPortsInOrder();
    }
    // Counts outside 1 to 32 are refused.
    EXPECT_FALSE(Setup.SetSubjects(0));
    EXPECT_FALSE(Setup.SetSubjects(33));
}

// Of 8 subjects (ports 0 to 15), the third loses one channel. Ports before it keep their numbers,
// its remaining channel takes port 4, and every later port moves down by one, so the last goes
// from 15 to 14. That leaves 15 used and 49 free.
TEST_F(RecordSetupTest, DeletingAChannelMovesEveryLaterPortDown) {
    Setup.SetSubjects(8);
    ASSERT_TRUE(Setup.SelectSubject(2));
    ASSERT_TRUE(Setup.DeleteChannel());
    EXPECT_EQ(Setup.Subjects()[2].Info.ADCount, 1);
    EXPECT_EQ(Channel(1, 1).ADPort, 3);  // earlier subjects keep theirs
    EXPECT_EQ(Channel(2, 0).ADPort, 4);
    EXPECT_EQ(Channel(3, 0).ADPort, 5);  // was 6
    EXPECT_EQ(Channel(7, 1).ADPort, 14); // was 15
    EXPECT_EQ(Setup.ChannelListCaption(), "AD Channel List: 15 Used; 49 Not Used.");
    // A subject's last channel stays.
    const TBytes before = Image(Setup);
    // The third subject now has a single channel, so deleting is refused.
    EXPECT_FALSE(Setup.DeleteChannel());
    EXPECT_EQ(Image(Setup), before);
}

// AddChannel adds to the current subject, which is subject 0 after a rebuild. So the first added
// channel becomes channel 0, 2.
TEST_F(RecordSetupTest, AddAndDeleteRespectTheInputsAndTheSubjectCount) {
    Setup.SetSubjects(31);  // 62 used, 2 free
    ASSERT_TRUE(Setup.AddChannel(ctTMP));
    EXPECT_EQ(Setup.Config().FreeADChannels, 1);
    // One input is left but a new subject takes two, so it is refused.
    EXPECT_FALSE(Setup.AddSubject());  // a subject needs two inputs
    ASSERT_TRUE(Setup.AddChannel(ctACT));
    EXPECT_FALSE(Setup.AddChannel(ctACT));  // no input left
    // kChannelTypeCount is one past the last type index and is refused.
    EXPECT_FALSE(Setup.AddChannel(kChannelTypeCount));
    ExpectPortsInOrder();
    const TADChannelConfig& tmp = Channel(0, 2);
    EXPECT_EQ(tmp.TypeName.Str(), "TMP");
    EXPECT_EQ(tmp.DataType, kDataFloat32);

    // Rebuilding 31 subjects drops the two added channels, leaving 62 used and 2 free. That is
    // exactly enough for one more two-channel subject.
    Setup.SetSubjects(31);
    ASSERT_TRUE(Setup.AddSubject());
    EXPECT_EQ(Setup.SubjectCount(), 32);
    EXPECT_EQ(Setup.Subjects()[31].Info.SubjectName.Str(), "Subject32");
    EXPECT_FLOAT_EQ(Setup.Subjects()[31].Version, 2.2f);
    EXPECT_FALSE(Setup.AddSubject());
    ExpectPortsInOrder();

    // Selecting subject 1, the last of two, and deleting it moves the current subject to index 0.
    // The single remaining subject cannot be deleted.
    Setup.SetSubjects(2);
    Setup.SelectChannel(1, 1);
    ASSERT_TRUE(Setup.DeleteSubject());
    EXPECT_EQ(Setup.CurrentSubject(), 0);  // clamped to the last subject
    EXPECT_FALSE(Setup.DeleteSubject());
    EXPECT_EQ(Setup.SubjectCount(), 1);
}

TEST_F(RecordSetupTest, ASubjectCountLimitHoldsWithFreeInputs) {
    // 32 subjects of one channel each leave 32 inputs free; still no 33rd subject.
    TTempDir dir;
    TRecordingConfig config;
    config.SubjectCount = 32;
    std::vector<TFileConfig> list = BuildSubjects(config);
    // SetADNumber(1) cuts each subject to one channel. RenumberPorts then renumbers the ports to 0
    // to 31 and sets the config to 32 used and 32 free, so the saved file holds a configuration
    // the set-up could not build by adding.
    for (auto& f : list) f.SetADNumber(1);
    RenumberPorts(config, list);
    const std::string path = dir.File("one.cfg");
    ASSERT_TRUE(SaveConfiguration(path, config, list).Ok);
    ASSERT_TRUE(Setup.LoadConfig(path, false).Ok);
    EXPECT_EQ(Setup.Config().FreeADChannels, 32);
    EXPECT_FALSE(Setup.AddSubject());
    EXPECT_EQ(Setup.SubjectCount(), 32);
}

// ------------------------------------------------------------------ selection

TEST_F(RecordSetupTest, ClicksOnHeadingsAreIgnoredAndRowsFindTheirChannel) {
    // Four subjects give 8 channel rows, numbered 0 to 7. Rows are flat indices, so row 5 is
    // subject 2, channel 1 (2 × 2 + 1), and the editor caption shows both as 1-based.
    Setup.SetSubjects(4);
    EXPECT_FALSE(Setup.SelectSubject(-1));
    EXPECT_FALSE(Setup.SelectChannelRow(-1));
    EXPECT_FALSE(Setup.SelectSubject(4));
    EXPECT_FALSE(Setup.SelectChannelRow(8));
    ASSERT_TRUE(Setup.SelectChannelRow(5));
    EXPECT_EQ(Setup.CurrentSubject(), 2);
    EXPECT_EQ(Setup.CurrentChannel(), 1);
    EXPECT_EQ(Setup.CurrentChannelRow(), 5);
    EXPECT_EQ(Setup.Editor.BoxCaption, "Subject 3; Channel 2");
    EXPECT_EQ(Setup.Editor.Name, "EMG");
    EXPECT_EQ(Setup.Editor.Port, "5");
    // Selecting a subject moves to its first channel: subject 3 starts at row 6. The Set All
    // caption follows the selected channel's type.
    ASSERT_TRUE(Setup.SelectSubject(3));
    EXPECT_EQ(Setup.CurrentChannelRow(), 6);
    EXPECT_EQ(Setup.Editor.SetAllCaption, "Set All EEG Chs");
}

TEST_F(RecordSetupTest, TheChannelGridShowsEveryChannel) {
    Setup.SetSubjects(2);
    // Two subjects give four rows. Row 2 is the second subject's EEG channel and row 3 its EMG
    // channel, and these differ in cells 12, 13 and 14.
    const auto rows = Setup.ChannelRows();
    ASSERT_EQ(rows.size(), 4u);
    const std::array<std::string, 17> eeg = {"2",    "2",   "1",  "2",   "EEG", "EEG",     "128", "No",      "0",
                                             "100",  "0",   "500000", "5000", "Yes", "Hanning", "5000000", "500"};
    EXPECT_EQ(rows[2].Cells, eeg);
    EXPECT_EQ(rows[3].Cells[13], "No");
    EXPECT_EQ(rows[3].Cells[14], "None");
    EXPECT_EQ(rows[3].Cells[12], "2000");
}

// ------------------------------------------------------------------ lists

TEST(RecordSetupLists, RangeItemsCaptionsAndRangesMapBothWays) {
    // Each range is its caption's volts times 1,000,000. For example, +/-0.5V maps to 500000 and
    // item 4.
    const struct {
        int Item;
        std::int32_t Range;
        const char* Caption;
    } cases[] = {{0, 10000000, "+/-10.0V"}, {1, 5000000, "+/-5.0V"}, {2, 2000000, "+/-2.0V"},
                 {3, 1000000, "+/-1.0V"},   {4, 500000, "+/-0.5V"},  {5, 200000, "+/-0.2V"},
                 {6, 100000, "+/-0.1V"}};
    for (const auto& c : cases) {
        EXPECT_EQ(AIRangeOfItem(c.Item), c.Range);
        EXPECT_EQ(RangeItemOfAIRange(c.Range), c.Item);
        EXPECT_EQ(RangeCaption(c.Item), c.Caption);
        EXPECT_EQ(RangeItemOfCaption(c.Caption), c.Item);
    }
    // Values not in the list map to item -1, an item past the list maps to range 0, and item -1
    // has an empty caption.
    EXPECT_EQ(RangeItemOfAIRange(3000000), -1);
    EXPECT_EQ(RangeItemOfCaption("+/-3.0V"), -1);
    EXPECT_EQ(AIRangeOfItem(7), 0);
    EXPECT_EQ(RangeCaption(-1), "");
}

TEST(RecordSetupLists, RateListsFollowTheFrequencyBase) {
    // For base 1024 the list is the powers of two up to 1024. The 10000 list holds values such as
    // 15 that do not divide 10000, so being listed alone does not make a rate usable (see
    // ARateThatDoesNotDivideTheBaseIsRefused).
    const std::vector<std::string> r1024 = {"1", "2", "4", "8", "16", "32", "64", "128", "256", "512", "1024"};
    std::vector<std::string> r10000 = {"1",   "2",   "4",   "5",   "8",   "10",   "15",   "16",   "20",   "25",   "40",    "50",
                                       "80",  "100", "125", "200", "250", "400",  "500",  "1000", "2000", "2500", "5000", "10000"};
    EXPECT_EQ(RateItems(1024), r1024);
    EXPECT_EQ(RateItems(10000), r10000);
    // The 20000 list is the 10000 list with 20000 appended.
    r10000.push_back("20000");
    EXPECT_EQ(RateItems(20000), r10000);
    // FFT sizes are the same for every base and run from 64 to 1024.
    EXPECT_EQ(FFTSizeItems(), (std::vector<std::string>{"64", "128", "256", "512", "1024"}));
}

TEST_F(RecordSetupTest, Base10000GivesRate200AndFFTSize64) {
    // ChangeFrequencyBase takes a list index and returns the index now in effect. Index 1 is base
    // 10000, and the change asks a single OK-only question.
    EXPECT_EQ(Setup.ChangeFrequencyBase(1), 1);
    ASSERT_EQ(Prompt.Asked.size(), 1u);
    EXPECT_EQ(Prompt.Asked[0].Title, "Message");
    EXPECT_EQ(Prompt.Asked[0].Text, "Change frequency base?");
    EXPECT_EQ(Prompt.Asked[0].Buttons, TPromptButtons::Ok);
    EXPECT_EQ(Setup.Config().FrequencyBase, 10000);
    EXPECT_EQ(Setup.Config().FrequencyBaseIndex, 1);
    EXPECT_EQ(Setup.Editor.Rate, "200");
    EXPECT_EQ(Setup.Editor.FFTSize, "64");
    // Every channel is reset to rate 200. Only channels with online analysis get FFT size 64,
    // while EMG keeps 0.
    for (const auto& f : Setup.Subjects()) {
        EXPECT_EQ(f.ADChannels[0].Rate, 200);
        EXPECT_EQ(f.ADChannels[0].FFTSize, 64);  // online
        EXPECT_EQ(f.ADChannels[1].Rate, 200);
        EXPECT_EQ(f.ADChannels[1].FFTSize, 0);   // no online analysis
    }
    // The same base again: no notice, nothing changes.
    EXPECT_EQ(Setup.ChangeFrequencyBase(1), 1);
    // Choosing the base already in effect asks nothing, so the count stays at one.
    EXPECT_EQ(Prompt.Asked.size(), 1u);
    // Back to 1024: 128 and 128.
    EXPECT_EQ(Setup.ChangeFrequencyBase(0), 0);
    // Channel 4, 0 is an EEG channel, which is back to 128 and 128 under base 1024.
    EXPECT_EQ(Channel(4, 0).Rate, 128);
    EXPECT_EQ(Channel(4, 0).FFTSize, 128);
    EXPECT_EQ(Setup.ChangeFrequencyBase(2), 2);
    EXPECT_EQ(Setup.RateItems().back(), "20000");
}

TEST_F(RecordSetupTest, ChannelsMadeUnderAnotherBaseGetARateThatDividesIt) {
    // The subjects are rebuilt after the base change, so the new channels are created under base
    // 10000.
    Setup.ChangeFrequencyBase(1);
    Setup.SetSubjects(8);
    // 10000 / 1024 is not whole, so the ECG channel falls back to 200. 10000 / 4 = 2500, so the
    // ACT channel keeps its type rate of 4.
    ASSERT_TRUE(Setup.AddChannel(ctECG));  // its type rate 1024 does not divide 10000
    ASSERT_TRUE(Setup.AddChannel(ctACT));  // 4 does
    EXPECT_EQ(Channel(0, 0).Rate, 200);
    EXPECT_EQ(Channel(0, 0).FFTSize, 64);
    EXPECT_EQ(Channel(0, 2).Rate, 200);
    EXPECT_EQ(Channel(0, 3).Rate, 4);
    for (const auto& f : Setup.Subjects())
        for (const auto& c : f.ADChannels) EXPECT_EQ(c.Validate(10000), "");
}

// ------------------------------------------------------------------ editor

TEST_F(RecordSetupTest, ShowingAndSettingAChannelChangesNothing) {
    Setup.SetSubjects(8);
    // Subject 0 gains one channel of each of the ten types, giving 12 channels.
    for (int t = 0; t < kChannelTypeCount; ++t) ASSERT_TRUE(Setup.AddChannel(t));
    const TBytes before = Image(Setup);
    // Setting each channel from the editor without edits must write back exactly what was shown,
    // including the type defaults that SetThisChannel updates.
    for (int c = 0; c < 12; ++c) {
        SCOPED_TRACE(c);
        ASSERT_TRUE(Setup.SelectChannel(0, c));
        const TResult r = Setup.SetThisChannel();
        ASSERT_TRUE(r.Ok) << r.Message;
    }
    // The selection is part of the persisted configuration, so it is put back before comparing.
    Setup.SelectChannel(0, 0);  // the selection it started with
    EXPECT_EQ(Image(Setup), before);
}

TEST_F(RecordSetupTest, TheEditorComputesTheSlopeAndSetsTheChannel) {
    Setup.SetSubjects(8);
    const struct {
        const char *InLow, *InHigh, *OutLow, *OutHigh;
        double Slope;  // worked out by hand
    } cases[] = {{"0", "100", "0", "500000", 5000.0},
                 {"30", "42", "0", "200000", 200000.0 / 12.0},
                 {"-5", "5", "-100", "100", 20.0},
                 {"100", "0", "0", "2000", -20.0}};
    for (const auto& c : cases) {
        Setup.SelectChannel(1, 0);
        Setup.Editor.InLow = c.InLow;
        Setup.Editor.InHigh = c.InHigh;
        Setup.Editor.OutLow = c.OutLow;
        Setup.Editor.OutHigh = c.OutHigh;
        ASSERT_TRUE(Setup.SetThisChannel().Ok);
        EXPECT_DOUBLE_EQ(Channel(1, 0).Slope, c.Slope);
        // SetThisChannel also copies the slope into the default of the channel's type, here EEG.
        EXPECT_DOUBLE_EQ(Setup.TypeDefaults()[ctEEG].Slope, c.Slope);
        // The type keeps its own calibration pairs (EEG: 0 / 100 / 0 / 500000); only the slope is copied.
        EXPECT_EQ(Setup.TypeDefaults()[ctEEG].InLow, 0.0);
        EXPECT_EQ(Setup.TypeDefaults()[ctEEG].InHigh, 100.0);
        EXPECT_EQ(Setup.TypeDefaults()[ctEEG].OutLow, 0.0);
        EXPECT_EQ(Setup.TypeDefaults()[ctEEG].OutHigh, 500000.0);
        double shown = 0;
        // The editor's slope text must parse back to the identical double, which depends on
        // NumberText writing round-trip digits.
        ASSERT_TRUE(ParseNumber(Setup.Editor.Slope, shown));
        EXPECT_EQ(shown, Channel(1, 0).Slope);  // the text reads back exactly
    }
    // Range, rate, window, port, name and type all reach the channel.
    Setup.SelectChannel(1, 1);
    // Channel 1, 1 starts as EMG and is retyped to EOG. Port 40 is free, because 8 subjects use
    // only 0 to 15.
    Setup.Editor.TypeIndex = ctEOG;
    Setup.Editor.Name = "Eye";
    Setup.Editor.RangeItem = 3;
    Setup.Editor.Rate = "256";
    Setup.Editor.OnlineFFT = true;
    Setup.Editor.FFTSize = "512";
    Setup.Editor.WindowName = "Blackman";
    Setup.Editor.Port = "40";
    ASSERT_TRUE(Setup.SetThisChannel().Ok);
    const TADChannelConfig& c = Channel(1, 1);
    EXPECT_EQ(c.TypeName.Str(), "EOG");
    EXPECT_EQ(c.ChannelType, ctEOG);
    EXPECT_EQ(c.Name.Str(), "Eye");
    // Range item 3 is +/-1.0V, which is 1000000.
    EXPECT_EQ(c.AIRange, 1000000);
    EXPECT_EQ(c.Rate, 256);
    EXPECT_EQ(c.FFTSize, 512);
    EXPECT_EQ(c.FFTWindow, fwiBlackman);
    EXPECT_EQ(c.ADPort, 40);
    // The raw buffer holds one save segment, rate × SaveSegSeconds, which is 256 × 10 = 2560 by
    // default.
    EXPECT_EQ(c.Raw.size(), 256u * static_cast<std::size_t>(Setup.Config().SaveSegSeconds));
}

TEST_F(RecordSetupTest, TheEditorRefusesEachBadFieldAndChangesNothing) {
    Setup.SetSubjects(8);
    using TEdit = void (*)(TChannelEditor&);
    // Each case breaks one editor field from the unedited state of channel 0, 0. SetThisChannel
    // must refuse it with a message and leave every byte unchanged.
    const struct {
        const char* What;
        TEdit Edit;
    } cases[] = {
        {"type", [](TChannelEditor& e) { e.TypeIndex = 10; }},
        {"name", [](TChannelEditor& e) { e.Name = "A name far too long"; }},
        {"range", [](TChannelEditor& e) { e.RangeItem = -1; }},
        {"in low", [](TChannelEditor& e) { e.InLow = "abc"; }},
        {"in high", [](TChannelEditor& e) { e.InHigh = "1e999"; }},
        {"out low", [](TChannelEditor& e) { e.OutLow = ""; }},
        {"out high", [](TChannelEditor& e) { e.OutHigh = "12x"; }},
        {"nan", [](TChannelEditor& e) { e.OutHigh = "nan"; }},
        {"equal inputs", [](TChannelEditor& e) { e.InLow = e.InHigh = "100"; }},
        {"slope 0", [](TChannelEditor& e) { e.OutLow = e.OutHigh = "7"; }},
        {"rate not listed", [](TChannelEditor& e) { e.Rate = "100"; }},
        {"rate text", [](TChannelEditor& e) { e.Rate = "fast"; }},
        {"fft size", [](TChannelEditor& e) { e.OnlineFFT = true; e.FFTSize = "100"; }},
        {"fft size large", [](TChannelEditor& e) { e.OnlineFFT = true; e.FFTSize = "2048"; }},
        {"fft size small", [](TChannelEditor& e) { e.OnlineFFT = true; e.FFTSize = "32"; }},
        {"fft low", [](TChannelEditor& e) { e.FFTLow = "-1"; }},
        {"fft high", [](TChannelEditor& e) { e.FFTHigh = "a"; }},
        {"fft low above high", [](TChannelEditor& e) { e.FFTLow = "60"; e.FFTHigh = "50"; }},
        {"window", [](TChannelEditor& e) { e.WindowName = "Kaiser"; }},
        {"show scale", [](TChannelEditor& e) { e.ShowScale = "0"; }},
        {"show scale text", [](TChannelEditor& e) { e.ShowScale = "x"; }},
        {"port high", [](TChannelEditor& e) { e.Port = "64"; }},
        {"port negative", [](TChannelEditor& e) { e.Port = "-1"; }},
        {"port text", [](TChannelEditor& e) { e.Port = "one"; }},
        {"port taken", [](TChannelEditor& e) { e.Port = "2"; }},
    };
    // Each case starts again from a fresh selection of 0, 0, so only one field is wrong at a time.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(Setup.SelectChannel(0, 0));
        const TBytes before = Image(Setup);
        c.Edit(Setup.Editor);
        const TResult r = Setup.SetThisChannel();
        EXPECT_FALSE(r.Ok);
        EXPECT_FALSE(r.Message.empty());
        EXPECT_EQ(Image(Setup), before);
        // Puts back channel 0, 0's own port text after each case.
        Setup.Editor.Port = "0";
    }
    // The port message names the channel that has the input.
    Setup.SelectChannel(0, 0);
    Setup.Editor.Port = "2";
    // Port 2 belongs to the second subject's first channel, and the message names both as 1-based.
    EXPECT_EQ(Setup.SetThisChannel().Message, "Board input 2 is used by subject 2, channel 1.");
}

TEST_F(RecordSetupTest, ARateThatDoesNotDivideTheBaseIsRefused) {
    Setup.ChangeFrequencyBase(1);
    Setup.SelectChannel(0, 0);
    const TBytes before = Image(Setup);
    // 10000 / 15 is 666.67, which is not whole. 10000 / 16 = 625 is whole and is accepted below.
    Setup.Editor.Rate = "15";  // in the list, but 10000 / 15 is not whole
    const TResult r = Setup.SetThisChannel();
    EXPECT_FALSE(r.Ok);
    EXPECT_NE(r.Message.find("does not divide"), std::string::npos) << r.Message;
    EXPECT_EQ(Image(Setup), before);
    Setup.Editor.Rate = "16";
    EXPECT_TRUE(Setup.SetThisChannel().Ok);
    EXPECT_EQ(Channel(0, 0).Rate, 16);
}

TEST_F(RecordSetupTest, SetAllChangesEveryChannelOfTheTypeButNotItsPort) {
    Setup.SetSubjects(8);
    // SelectAddType loads the EMG type default into the editor and names the Add button and the
    // Set All button after it.
    ASSERT_TRUE(Setup.SelectAddType(ctEMG));
    EXPECT_EQ(Setup.AddChannelCaption(), "EMG");
    EXPECT_EQ(Setup.Editor.SetAllCaption, "Set All EMG Chs");
    Setup.Editor.OutHigh = "400000";
    // Set All ignores the port text, so even unreadable text passes and every EMG channel keeps
    // its port 2s + 1.
    Setup.Editor.Port = "not used here";
    int changed = 0;
    ASSERT_TRUE(Setup.SetAllOfType(&changed).Ok);
    // Eight subjects each have one EMG channel.
    EXPECT_EQ(changed, 8);
    for (int s = 0; s < 8; ++s) {
        EXPECT_DOUBLE_EQ(Channel(s, 1).OutHigh, 400000.0);
        // The expected slope of 4000 is 400000 over an input span of 100.
        EXPECT_DOUBLE_EQ(Channel(s, 1).Slope, 4000.0);
        EXPECT_EQ(Channel(s, 1).ADPort, 2 * s + 1);
        EXPECT_DOUBLE_EQ(Channel(s, 0).OutHigh, 500000.0);  // EEG untouched
    }
}

TEST_F(RecordSetupTest, TypeCellsAndTypeListShowTheTypeDefaults) {
    // Choosing a type fills the editor from the type default but leaves the port text as it was.
    const std::string port = Setup.Editor.Port;
    ASSERT_TRUE(Setup.SelectAddType(ctTMP));
    EXPECT_EQ(Setup.Editor.TypeIndex, ctTMP);
    EXPECT_EQ(Setup.Editor.Name, "TMP");
    EXPECT_EQ(Setup.Editor.InLow, "30");
    EXPECT_EQ(Setup.Editor.InHigh, "42");
    EXPECT_EQ(Setup.Editor.Rate, "1");
    EXPECT_EQ(Setup.Editor.InputLabel, "Input (C)");
    EXPECT_EQ(Setup.Editor.Port, port);
    // A negative type index is refused.
    EXPECT_FALSE(Setup.SelectAddType(-1));
    Setup.SelectEditorType(ctPZA);
    EXPECT_EQ(Setup.Editor.Name, "Piezo");
}

// ------------------------------------------------------------------ experiment tab

TEST_F(RecordSetupTest, SaveSegCountIsTheLengthOverTheSaveSegment) {
    TRecordTiming& t = Setup.Timing;
    // Maps a save-length caption to its index in SaveItems.
    auto saveItem = [](const char* text) {
        const auto& items = TRecordTiming::SaveItems();
        return static_cast<int>(std::find(items.begin(), items.end(), text) - items.begin());
    };
    const struct {
        int Days, Hours, Minutes, Seconds;
        const char* Save;
        std::int32_t Count;  // worked out by hand
    } cases[] = {{1, 0, 0, 0, "10", 8640},       {0, 1, 0, 0, "60", 60}, {0, 0, 0, 50, "20", 2},
                 {24, 23, 59, 50, "1", 2159990}, {0, 0, 0, 0, "10", 0},  {0, 2, 30, 10, "4", 2252}};
    for (const auto& c : cases) {
        ASSERT_TRUE(t.SetLengthDays(c.Days) && t.SetLengthHours(c.Hours) && t.SetLengthMinutes(c.Minutes) &&
                    t.SetLengthSeconds(c.Seconds) && t.SetSaveItem(saveItem(c.Save)));
        EXPECT_EQ(t.SaveSegCount(), c.Count);
        // CommitLength returns the count and also writes the count, the days and the segment
        // length into the configuration.
        EXPECT_EQ(t.CommitLength(), c.Count);
        EXPECT_EQ(Setup.Config().SaveSegCount, c.Count);
        EXPECT_EQ(Setup.Config().LengthDays, c.Days);
        EXPECT_EQ(Setup.Config().SaveSegSeconds, std::stoi(c.Save));
    }
    // Days go up to 24, hours to 23 and minutes to 59. Seconds must come from the step list: 50 is
    // accepted, but 15 and 60 are refused.
    EXPECT_FALSE(t.SetLengthDays(25));
    EXPECT_FALSE(t.SetLengthDays(-1));
    EXPECT_FALSE(t.SetLengthHours(24));
    EXPECT_FALSE(t.SetLengthMinutes(60));
    EXPECT_FALSE(t.SetLengthSeconds(15));
    EXPECT_FALSE(t.SetLengthSeconds(60));
}

TEST_F(RecordSetupTest, TheTabStartsWithItsDesignedValues) {
    const TRecordTiming& t = Setup.Timing;
    EXPECT_EQ(t.LengthDays(), 1);
    EXPECT_EQ(t.LengthHours() + t.LengthMinutes() + t.LengthSeconds(), 0);
    EXPECT_EQ(t.SaveSegCount(), 8640);  // 1 day of 10-second segments
    EXPECT_EQ(TRecordTiming::ShowItems()[static_cast<std::size_t>(t.ShowItem())], "10");
    EXPECT_EQ(TRecordTiming::SaveItems()[static_cast<std::size_t>(t.SaveItem())], "10");
    EXPECT_EQ(TRecordTiming::UpdateItems()[static_cast<std::size_t>(t.UpdateItem())], "1");
    EXPECT_EQ(t.ShowLengthSeconds(), 10);
    EXPECT_EQ(t.TimingMode(), TTimingMode::Synchronized);
    EXPECT_EQ(t.ScheduleLabel(), "Set for All Subjects");
    EXPECT_FALSE(t.ScheduleSpinnerVisible());
    EXPECT_EQ(t.ScheduleSubject(), 1);
    EXPECT_EQ(t.FileNameChoice(), TFileNameChoice::SubjectNamePlusDate);
    // The start date is the clock's whole day, while the times are fixed at 8 and 20 hours and are
    // not read from the clock.
    EXPECT_EQ(t.StartDate(), kToday);
    EXPECT_EQ(t.StartTime(), 8.0 / 24.0);
    EXPECT_EQ(t.LightOnTime(), 8.0 / 24.0);
    EXPECT_EQ(t.LightOffTime(), 20.0 / 24.0);
    EXPECT_EQ(Setup.Config().SaveSegSeconds, 10);
    EXPECT_EQ(Setup.Config().LengthDays, 1);
}

TEST(RecordTimingDates, TheDateSuffixIsDashYearMonthDay) {
    const struct {
        int Y, M, D;
        double Time;
        const char* Text;
    } cases[] = {{2026, 3, 7, 0, "-20260307"},
                 {2026, 3, 7, 0.99999, "-20260307"},
                 {1999, 12, 31, 0.5, "-19991231"},
                 {2024, 2, 29, 0, "-20240229"}};
    // Only the date part counts, so 0.99999 of a day still gives the same suffix.
    for (const auto& c : cases) EXPECT_EQ(TRecordTiming::DateSuffix(EncodeDate(c.Y, c.M, c.D) + c.Time), c.Text);
}

TEST_F(RecordSetupTest, TheDefaultOkGivesEverySubjectTodayAndTheLightCycle) {
    Setup.SetSubjects(4);
    // In Synchronized mode, OK gives all four subjects the pickers' schedule and renames their
    // files to the subject name plus the date suffix.
    Setup.Timing.ScheduleOk();
    const auto rows = Setup.Timing.GridRows();
    ASSERT_EQ(rows.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const TFileInfor& info = Setup.Subjects()[i].Info;
        EXPECT_EQ(info.StartDate, kToday);
        // 28800 s is 8 hours and 72000 s is 20 hours, written as fractions of 86400.
        EXPECT_EQ(info.StartTime, 28800.0 / 86400.0);
        EXPECT_EQ(info.LightOnTime, 28800.0 / 86400.0);
        EXPECT_EQ(info.LightOffTime, 72000.0 / 86400.0);
        EXPECT_EQ(rows[i].Number, std::to_string(i + 1));
        EXPECT_EQ(rows[i].StartDate, "2026-03-07");
        EXPECT_EQ(rows[i].StartTime, "08:00:00");
        EXPECT_EQ(rows[i].LightOn, "08:00:00");
        EXPECT_EQ(rows[i].LightOff, "20:00:00");
        EXPECT_EQ(rows[i].StartDay, "Sat 2026-03-07");
        EXPECT_EQ(rows[i].FileName, "Subject" + std::to_string(i + 1) + "-20260307");
        EXPECT_EQ(info.FileName.Str(), rows[i].FileName);
    }
    // Changing the file name choice renames the files at once, without another OK.
    Setup.Timing.SetFileNameChoice(TFileNameChoice::SubjectName);
    EXPECT_EQ(Setup.Subjects()[2].Info.FileName.Str(), "Subject3");
}

TEST_F(RecordSetupTest, CascadeWithTheSpinnerAt3ChangesSubject3Only) {
    Setup.SetSubjects(8);
    TRecordTiming& t = Setup.Timing;
    // Cascade shows the subject spinner. Setting it to 3 (1-based) also selects subject index 2.
    t.SetTimingMode(TTimingMode::Cascade);
    EXPECT_TRUE(t.ScheduleSpinnerVisible());
    ASSERT_TRUE(t.SetScheduleSubject(3));
    EXPECT_EQ(t.ScheduleLabel(), "Set for Subject 3");
    EXPECT_EQ(Setup.CurrentSubject(), 2);
    // Encodes every subject's info now, so the test can show that OK changes only subject 3's
    // bytes.
    std::vector<TBytes> before;
    for (const auto& f : Setup.Subjects()) {
        const auto image = EncodeRecord(f.Info);
        before.emplace_back(image.begin(), image.end());
    }
    t.SetStartDate(EncodeDate(2026, 4, 1) + 0.7);
    t.SetStartTime(EncodeTime(21, 15, 30, 400));  // to the second
    t.SetLightOnTime(EncodeTime(7, 0, 0));
    t.SetLightOffTime(EncodeTime(19, 0, 0));
    t.ScheduleOk();
    for (std::size_t i = 0; i < 8; ++i) {
        const auto image = EncodeRecord(Setup.Subjects()[i].Info);
        if (i == 2) continue;
        EXPECT_EQ(TBytes(image.begin(), image.end()), before[i]) << "subject " << i + 1;
    }
    const TFileInfor& info = Setup.Subjects()[2].Info;
    // The 0.7 day fraction is dropped, leaving a whole day 25 days after kToday. The start time
    // loses its 400 ms: 21 × 3600 + 15 × 60 + 30 = 76530.
    EXPECT_EQ(info.StartDate, 46113.0);
    EXPECT_EQ(info.StartTime, 76530.0 / 86400.0);
    EXPECT_EQ(info.StartSecond, 76530);
    // 7 hours is 25200 s and 19 hours is 68400 s.
    EXPECT_EQ(info.LightOnTime, 25200.0 / 86400.0);
    EXPECT_EQ(info.LightOffTime, 68400.0 / 86400.0);
    EXPECT_EQ(info.FileName.Str(), "Subject3-20260401");
    // With 8 subjects the spinner accepts only 1 to 8.
    EXPECT_FALSE(t.SetScheduleSubject(9));
    EXPECT_FALSE(t.SetScheduleSubject(0));
}

TEST_F(RecordSetupTest, ScheduleLabelsFollowTheMode) {
    TRecordTiming& t = Setup.Timing;
    const struct {
        TTimingMode Mode;
        const char* Label;
        bool Visible;
    } cases[] = {{TTimingMode::Instant, "Subject 1", true},
                 {TTimingMode::Synchronized, "All Subjects", false},
                 {TTimingMode::Cascade, "Set for Subject 1", true},
                 {TTimingMode::NoTiming, "Set for Subject 1", true}};  // no immediate action
    for (const auto& c : cases) {
        // No Timing shows the same label and spinner as Cascade.
        t.SetTimingMode(c.Mode);
        EXPECT_EQ(t.ScheduleLabel(), c.Label);
        EXPECT_EQ(t.ScheduleSpinnerVisible(), c.Visible);
    }
    // "No Timing" and "Instant" schedule nothing.
    const TBytes before = Image(Setup);
    t.SetStartDate(kToday + 3);
    t.ApplySchedule();
    t.SetTimingMode(TTimingMode::Instant);
    t.ApplySchedule();
    EXPECT_EQ(Image(Setup), before);
}

TEST_F(RecordSetupTest, TypedNamesBecomeFileNamesOnly) {
    Setup.SetSubjects(3);
    ASSERT_TRUE(Setup.Timing.SetGridName(1, "Rat7").Ok);
    // A typed name replaces only the file name, which still gets the date suffix.
    EXPECT_EQ(Setup.Subjects()[1].Info.FileName.Str(), "Rat7-20260307");
    // The subject's own name stays: the grid's name column names files.
    EXPECT_EQ(Setup.Subjects()[1].Info.SubjectName.Str(), "Subject2");
    EXPECT_EQ(Setup.Timing.GridRows()[1].Name, "Rat7");
    // A file name leaves 9 of its 255 characters for the date: 246 are
    // taken, 247 refused and the name stays.
    ASSERT_TRUE(Setup.Timing.SetGridName(2, std::string(246, 'r')).Ok);
    EXPECT_EQ(Setup.Subjects()[2].Info.FileName.Str(), std::string(246, 'r') + "-20260307");
    EXPECT_EQ(Setup.Subjects()[2].Info.SubjectName.Str(), "Subject3");
    EXPECT_FALSE(Setup.Timing.SetGridName(1, std::string(247, 'r')).Ok);
    EXPECT_EQ(Setup.Timing.GridRows()[1].Name, "Rat7");
    // A channel added later leaves the typed name in place.
    ASSERT_TRUE(Setup.AddChannel(ctTMP));
    EXPECT_EQ(Setup.Timing.GridRows()[1].Name, "Rat7");
    Setup.Timing.ScheduleOk();
    EXPECT_EQ(Setup.Subjects()[1].Info.FileName.Str(), "Rat7-20260307");
    ASSERT_TRUE(Setup.Timing.SetGridTreatment(1, "saline").Ok);
    EXPECT_EQ(Setup.Subjects()[1].Info.Treatment.Str(), "saline");
    // A name containing a path part is refused, as are row 3 when there are only three subjects
    // and a 64-character treatment.
    EXPECT_FALSE(Setup.Timing.SetGridName(1, "../up").Ok);
    EXPECT_FALSE(Setup.Timing.SetGridName(3, "x").Ok);
    EXPECT_FALSE(Setup.Timing.SetGridTreatment(0, std::string(64, 't')).Ok);
}

TEST_F(RecordSetupTest, RunSettingsCarryTheModeAndFolder) {
    Setup.Timing.SetTimingMode(TTimingMode::Instant);
    Setup.Timing.SetFolder("/data/rats");
    TAcquisitionSettings settings;
    // FillRunSettings copies the timing mode and the folder into the run settings.
    Setup.Timing.FillRunSettings(settings);
    EXPECT_EQ(settings.Timing, TTimingMode::Instant);
    EXPECT_EQ(settings.Folder, "/data/rats");
}

// ------------------------------------------------------------------ configuration files

TEST_F(RecordSetupTest, ASavedConfigurationReloadsByteIdentical) {
    TTempDir dir;
    Setup.SetSubjects(8);
    Setup.ChangeFrequencyBase(1);
    Setup.SelectSubject(1);
    ASSERT_TRUE(Setup.AddChannel(ctTMP));
    Setup.SelectChannel(1, 0);
    Setup.Editor.Name = "Cortex";
    // Port 50 is free, because 8 subjects plus one added channel use only 0 to 16.
    Setup.Editor.Port = "50";
    ASSERT_TRUE(Setup.SetThisChannel().Ok);
    ASSERT_TRUE(Setup.Timing.SetGridTreatment(0, "vehicle").Ok);
    Setup.Timing.ScheduleOk();
    const std::string first = dir.File("first.cfg");
    ASSERT_TRUE(Setup.SaveConfig(first).Ok);

    TScriptedPrompt prompt;
    TManualClock clock{kAfternoon};
    // The second set-up gets its own prompt and a clock at the same instant. This matters because
    // a Synchronized load applies the pickers' schedule, and an equal clock makes the dates equal.
    TRecordSetup other(prompt, clock);
    const TResult r = other.LoadConfig(first, false);
    ASSERT_TRUE(r.Ok) << r.Message;
    EXPECT_TRUE(other.ConfigLoaded());
    EXPECT_EQ(other.SubjectCount(), 8);
    EXPECT_EQ(other.FrequencyBaseItem(), 1);
    EXPECT_EQ(other.Config().UsedADChannels, 17);
    EXPECT_EQ(other.ChannelRows().size(), 17u);
    EXPECT_EQ(other.ChannelRow(1, 0).Cells, Setup.ChannelRow(1, 0).Cells);
    const std::string second = dir.File("second.cfg");
    ASSERT_TRUE(other.SaveConfig(second).Ok);
    const TBytes a = ReadAll(first);
    // One configuration record, one record per subject and one per channel: 1224 + 8 × 1496 + 17 ×
    // 512 bytes, for 16 two-channel inputs plus the added TMP channel.
    EXPECT_EQ(a.size(), 1224u + 8 * 1496 + 17 * 512);
    EXPECT_EQ(ReadAll(second), a);
    // Neither the load nor the save asked the user anything.
    EXPECT_TRUE(prompt.Asked.empty());
}

TEST_F(RecordSetupTest, ALoadWhileBusyIsRefusedWithAMessage) {
    TTempDir dir;
    const std::string path = dir.File("set.cfg");
    Setup.SetSubjects(8);
    ASSERT_TRUE(Setup.SaveConfig(path).Ok);
    // Rebuilding to 16 subjects makes the image differ from the saved file, so a load that slipped
    // through would show.
    Setup.SetSubjects(16);
    const TBytes before = Image(Setup);
    // The second argument marks the window as busy, so the load is refused with an error prompt
    // and nothing changes.
    const TResult r = Setup.LoadConfig(path, true);
    EXPECT_FALSE(r.Ok);
    ASSERT_EQ(Prompt.Asked.size(), 1u);
    EXPECT_EQ(Prompt.Asked[0].Title, "Error Message");
    EXPECT_EQ(Prompt.Asked[0].Text, TRecordSetup::LoadWhileBusyText);
    EXPECT_EQ(Image(Setup), before);
    EXPECT_FALSE(Setup.ConfigLoaded());
}

TEST_F(RecordSetupTest, LoadAndSaveFailuresAreShown) {
    TTempDir dir;
    const TBytes before = Image(Setup);
    EXPECT_FALSE(Setup.LoadConfig(dir.File("missing.cfg"), false).Ok);
    // The "no folder" subdirectory does not exist, so the save fails. Each error text must include
    // the directory path.
    EXPECT_FALSE(Setup.SaveConfig(dir.File("no folder/set.cfg")).Ok);
    ASSERT_EQ(Prompt.Asked.size(), 2u);
    for (const auto& q : Prompt.Asked) {
        EXPECT_EQ(q.Title, "Error Message");
        EXPECT_NE(q.Text.find(dir.Path()), std::string::npos) << q.Text;
    }
    EXPECT_EQ(Image(Setup), before);
}

TEST_F(RecordSetupTest, AConfigurationWithAnUnusableCalibrationIsRefused) {
    using TBreak = void (*)(TADChannelHead&);
    const struct {
        const char* What;
        TBreak Break;
    } cases[] = {
        {"In High equals In Low", [](TADChannelHead& c) { c.InHigh = c.InLow; }},
        {"Out High equals Out Low", [](TADChannelHead& c) { c.OutHigh = c.OutLow; }},
        {"slope is 0", [](TADChannelHead& c) { c.Slope = 0; }},
        {"impossible number", [](TADChannelHead& c) { c.InLow = std::numeric_limits<double>::quiet_NaN(); }},
    };
    TTempDir dir;
    Setup.SetSubjects(16);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TRecordingConfig config;
        config.SubjectCount = 3;
        std::vector<TFileConfig> list = BuildSubjects(config);
        // Breaks the third subject's second channel. The message must name it 1-based and include
        // the case's text.
        c.Break(list[2].ADChannels[1]);
        const std::string path = dir.File("bad.cfg");
        ASSERT_TRUE(SaveConfiguration(path, config, list).Ok);
        // Clearing the prompt record means each case counts exactly its own error prompt.
        Prompt.Asked.clear();
        const TBytes before = Image(Setup);
        const TResult r = Setup.LoadConfig(path, false);
        EXPECT_FALSE(r.Ok);
        EXPECT_NE(r.Message.find("subject 3, channel 2"), std::string::npos) << r.Message;
        EXPECT_NE(r.Message.find(c.What), std::string::npos) << r.Message;
        ASSERT_EQ(Prompt.Asked.size(), 1u);
        EXPECT_EQ(Prompt.Asked[0].Title, "Error Message");
        EXPECT_EQ(Image(Setup), before);
    }
}

TEST_F(RecordSetupTest, ALoadedConfigurationIsTakenOverSoundly) {
    TTempDir dir;
    TRecordingConfig config;
    config.SubjectCount = 4;
    config.FrequencyBase = 10000;
    // The loader trusts the base over its index, so base 10000 yields item 1. Current subject 40
    // is brought down to the last subject, 3, and channel 9 to that subject's last channel, 1.
    config.FrequencyBaseIndex = 0;  // disagrees with the base
    config.CurrentSubject = 40;     // no such subject
    config.CurrentChannel = 9;
    std::vector<TFileConfig> list = BuildSubjects(config);
    for (auto& f : list) {
        // Rate 200 divides 10000, so the channels themselves are valid.
        for (auto& c : f.ADChannels) c.Rate = 200;
        f.Info.StartDate = EncodeDate(2020, 1, 1);
        f.Info.StartTime = EncodeTime(11, 0, 0);
    }
    const std::string path = dir.File("set.cfg");
    ASSERT_TRUE(SaveConfiguration(path, config, list).Ok);
    const TResult r = Setup.LoadConfig(path, false);
    ASSERT_TRUE(r.Ok) << r.Message;
    EXPECT_EQ(Setup.FrequencyBaseItem(), 1);
    EXPECT_EQ(Setup.Config().FrequencyBaseIndex, 1);
    EXPECT_EQ(Setup.CurrentSubject(), 3);
    EXPECT_EQ(Setup.CurrentChannel(), 1);
    EXPECT_EQ(Setup.Editor.BoxCaption, "Subject 4; Channel 2");
    EXPECT_EQ(Setup.ChannelListCaption(), "AD Channel List: 8 Used; 56 Not Used.");
    // "Synchronized": the pickers' schedule replaces the loaded one.
    for (const auto& f : Setup.Subjects()) {
        EXPECT_EQ(f.Info.StartDate, kToday);
        EXPECT_EQ(f.Info.StartTime, 8.0 / 24.0);
    }
}

TEST(RecordSetupDialogs, TheDialogTextsAreTheWindowsOwn) {
    // The open and save filters differ only in the case of their first word.
    EXPECT_STREQ(TRecordSetup::ConfigDialogFileName, "Record Config");
    EXPECT_STREQ(TRecordSetup::ConfigDefaultExtension, "*.cfg");
    EXPECT_STREQ(TRecordSetup::ConfigOpenFilter, "Config file (*.cfg)|*.cfg");
    EXPECT_STREQ(TRecordSetup::ConfigSaveFilter, "config file (*.cfg)|*.cfg");
}

}  // namespace

namespace {

TEST(RecordSetupTexts, NumbersReadBackAsTheSameDouble) {
    // Expected texts are Python's repr of the same doubles.
    const struct {
        double Value;
        const char* Text;
    } cases[] = {{0.0, "0"},          {-0.0, "0"},       {500000.0, "500000"}, {0.5, "0.5"},
                 {-20.0, "-20"},      {200000.0 / 12.0, "16666.666666666668"}, {0.1, "0.1"},
                 {1e20, "1e+20"},     {1.5e-7, "1.5e-07"}};
    for (const auto& c : cases) {
        EXPECT_EQ(NumberText(c.Value), c.Text);
        // Starts at 1 so that a parse which wrote nothing could not pass the 0 cases.
        double back = 1;
        ASSERT_TRUE(ParseNumber(NumberText(c.Value), back));
        EXPECT_EQ(back, c.Value);
    }
    double v = 0;
    // Text that is empty, uses a comma, has trailing characters, is infinite, is nan or is hex is
    // refused. Spaces around a number are allowed.
    for (const char* bad : {"", " ", "1,5", "1.5x", "inf", "-inf", "nan", "0x10"}) EXPECT_FALSE(ParseNumber(bad, v)) << bad;
    EXPECT_TRUE(ParseNumber(" 42 ", v));
    EXPECT_EQ(v, 42.0);
    std::int32_t n = 0;
    // A decimal point, one past the largest 32-bit value or trailing text makes a whole number
    // fail.
    for (const char* bad : {"", "1.0", "2147483648", "7 x"}) EXPECT_FALSE(ParseWholeNumber(bad, n)) << bad;
    EXPECT_TRUE(ParseWholeNumber("-3", n));
    EXPECT_EQ(n, -3);
}

}  // namespace
