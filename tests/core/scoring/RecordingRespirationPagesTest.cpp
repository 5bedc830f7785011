// The respiration search over a recording's pages: the last respiration
// channel is searched, within the range.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "ScoringFixtures.h"
#include "scoring/PageData.h"
#include "scoring/RecordingRespirationPages.h"

using namespace korvalin;
using namespace korvalin::testing;

namespace {

constexpr std::int32_t kRate = 100;

// Breathing at 2 Hz around 300; with `apnea` flat from second 13 to 16.
std::int16_t Breath(std::int64_t sample, bool apnea) {
    // Sample is the absolute index b * 1000 + i, so 1300 to 1599 is seconds 13 to 16 of the
    // recording. That is 3 s into block 1 (10 to 20 s). The trace holds the offset 300 there with
    // no swing.
    if (apnea && sample >= 1300 && sample < 1600) return 300;
    // 2 Hz at 100 samples/s is one breath every 50 samples. Amplitude 1000 around 300 keeps values
    // within -700..1300, well inside int16, and trunc rounds toward zero.
    return static_cast<std::int16_t>(std::trunc(300.0 + 1000.0 * std::sin(2 * std::numbers::pi * 2.0 * sample / kRate)));
}

// EEG, then a respiration channel with an apnea, then one without; or
// (firstWithApnea false) the other way round. 80 s in 10-s blocks.
std::string WriteRespirationRecording(const TTempDir& dir, bool firstWithApnea) {
    TRecordingConfig config;
    config.SubjectCount = 1;
    config.SaveSegSeconds = 10;
    config.FrequencyBaseIndex = 1;
    config.FrequencyBase = 10000;
    TFileConfig f;
    f.SetVersion(kCurrentVersion);
    f.Info.FileName = "Rat";
    f.Info.BlockSeconds = 10;
    f.Info.StartDate = 45000.0;
    f.Info.StartTime = 0.25;
    // Channel order EEG, RSP, RSP makes index 2 the last respiration channel in both arrangements.
    // The test can then tell which channel was searched only by where the apnea is.
    f.SetADNumber(3);
    SetChannelType(f.ADChannels[0], ctEEG).Rate = kRate;
    SetChannelType(f.ADChannels[1], ctRSP).Rate = kRate;
    SetChannelType(f.ADChannels[2], ctRSP).Rate = kRate;
    const std::string path = dir.Path("Rat.ODF");
    // EXPECT rather than ASSERT: gtest's ASSERT macros return from the function, which a helper
    // returning std::string cannot do.
    const TResult r = CreateRecordingFile(path, config, f);
    EXPECT_TRUE(r.Ok) << r.Message;
    for (std::int64_t b = 0; b < 8; ++b) {
        for (std::size_t c = 0; c < 3; ++c) {
            auto& h = f.ADChannels[c].History16;
            // The history is refilled with 60 s of zeros for every block and channel. Only its
            // final 10 s receive this block's samples.
            h.assign(static_cast<std::size_t>(kRate) * 60, 0);
            // 6000 - 1000 = 5000: the block's 1000 samples occupy indexes 5000..5999.
            const std::size_t from = h.size() - kRate * 10;
            // The EEG channel stays zero. The apnea goes on channel 1 when firstWithApnea is true
            // and on channel 2 otherwise, and the continuing sample index keeps the sine unbroken
            // across blocks.
            for (std::int64_t i = 0; i < kRate * 10; ++i)
                h[from + i] = c == 0 ? 0 : Breath(b * 1000 + i, (c == 1) == firstWithApnea);
        }
        // Eight 10-s blocks make the 80-s recording, i.e. 8 epochs of 10 s.
        EXPECT_TRUE(f.WriteBlock());
    }
    // Closed before the path is returned so the test can reopen the file.
    f.CloseFile();
    return path;
}

}  // namespace

TEST(RecordingRespirationPages, TheLastRespirationChannelIsSearched) {
    // Only the arrangement with the apnea on channel 2 yields an apnea. Finding nothing when it
    // sits on channel 1 shows that channel is passed over.
    for (bool firstWithApnea : {true, false}) {
        SCOPED_TRACE(firstWithApnea ? "apnea on the first" : "apnea on the second");
        TTempDir dir;
        TRecordingConfig config;
        TFileConfig f;
        const TResult opened = OpenRecording(WriteRespirationRecording(dir, firstWithApnea), config, f);
        ASSERT_TRUE(opened.Ok) << opened.Message;
        const std::int32_t channel = TRecordingRespirationPages::LastRespirationChannel(f);
        EXPECT_EQ(channel, 2);
        TPageData pages(f);
        // 4 and 10 match PageSegments and RecordSeconds in the settings below.
        pages.Configure(4, 10);
        pages.SizeBuffers();
        std::vector<TScoreSegment> score(8);
        // State 2 is NREMS (see the nibble test in ScoreFileTest), so all eight epochs are
        // searched.
        for (auto& s : score) s.SetState(2);
        TRecordingRespirationPages source(f, pages, score, channel, 8);
        TRespirationSettings s;
        s.PageSegments = 4;
        s.RecordSeconds = 10;
        s.Rate = kRate;
        s.RecordCount = 8;
        s.EndSegment = 8;
        s.ApneaFraction = 0.25;
        s.HypopneaFraction = 0.7;
        TRespirationSearch search;
        TREvent ev;
        ASSERT_TRUE(search.Run(source, s, ev));
        if (!firstWithApnea) {
            ASSERT_EQ(ev.ApneaCount, 1);
            // Seconds 13 to 16 lie in epoch 1 (10 to 20 s), starting 3000 ms into it. The search
            // may report the start up to 300 ms early.
            EXPECT_EQ(ev.Apneas[0].Segment, 1);
            EXPECT_GE(ev.Apneas[0].StartMs, 3000 - 300);
            EXPECT_LE(ev.Apneas[0].StartMs, 3000);
        } else {
            // Channel 2 breathes throughout in this arrangement, so the search finds no apnea.
            EXPECT_EQ(ev.ApneaCount, 0);
        }
        EXPECT_EQ(ev.HypopneaCount, 0);
    }
}

TEST(RecordingRespirationPages, NoRespirationChannelIsFound) {
    TFileConfig f;
    f.SetADNumber(2);
    SetChannelType(f.ADChannels[0], ctEEG);
    SetChannelType(f.ADChannels[1], ctEMG);
    // No channel of type ctRSP gives -1.
    EXPECT_EQ(TRecordingRespirationPages::LastRespirationChannel(f), -1);
    // A float respiration channel has no 16-bit page buffer to search.
    SetChannelType(f.ADChannels[1], ctRSP).DataType = kDataFloat32;
    // Typing channel 1 as respiration still gives -1, because its samples are 32-bit floats.
    EXPECT_EQ(TRecordingRespirationPages::LastRespirationChannel(f), -1);
}

// Of several respiration channels the last with 16-bit samples is the one
// searched: a float channel after it is passed over.
TEST(RecordingRespirationPages, TheLastSixteenBitRespirationChannelIsChosen) {
    const struct {
        std::vector<std::int32_t> Types;
        std::vector<bool> Float;
        std::int32_t Expected;
    } cases[] = {
        {{ctEEG, ctRSP, ctEMG}, {false, false, false}, 1},
        {{ctRSP, ctEEG, ctRSP}, {false, false, false}, 2},
        {{ctRSP, ctRSP, ctEMG, ctRSP}, {false, false, false, true}, 1},
        {{ctRSP, ctRSP, ctRSP}, {true, true, true}, -1},
    };
    // Case three: channel 3 is the last RSP but float, so channel 1 wins. Case four: every RSP is
    // float, so -1.
    for (const auto& c : cases) {
        TFileConfig f;
        f.SetADNumber(static_cast<std::int32_t>(c.Types.size()));
        for (std::size_t i = 0; i < c.Types.size(); ++i)
            SetChannelType(f.ADChannels[i], c.Types[i]).DataType = c.Float[i] ? kDataFloat32 : kDataInt16;
        EXPECT_EQ(TRecordingRespirationPages::LastRespirationChannel(f), c.Expected);
    }
}
