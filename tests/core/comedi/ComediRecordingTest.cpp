// Recordings through the acquisition engine from a fake Comedi device: the
// samples in each original-data file, read back by offset from the file's
// end, are the waveforms the device played (one count per unit, rounded as
// the recorder rounds: 0.5 added, then truncated toward zero); an overrun stops the
// recordings with every block before it kept, and says so.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "../common/ScriptedPrompt.h"
#include "../common/TempDir.h"
#include "FakeComediDevice.h"
#include "acquisition/AcquisitionEngine.h"
#include "acquisition/RunWatch.h"
#include "acquisition/SubjectSetup.h"
#include "comedi/BoardChoice.h"
#include "comedi/ComediBoard.h"

using namespace korvalin;
using namespace korvalin::test;

namespace {

constexpr std::int32_t kBase = 1024;
constexpr std::int32_t kBlockSeconds = 10;
constexpr double kPi = 3.14159265358979323846;

// The played waveform of an input, in 16-bit counts from the middle: a
// sine of its own amplitude and frequency (even counts on input 2).
std::int32_t Swing(int input, std::int64_t scan) {
    const double amplitude[] = {20000, 9000, 6000, 25000};
    const double hz[] = {3, 11, 1.5, 40};
    const double v = amplitude[input] * std::sin(2 * kPi * hz[input] * static_cast<double>(scan) / kBase);
    return input == 2 ? 2 * static_cast<std::int32_t>(std::lround(v / 2)) : static_cast<std::int32_t>(std::lround(v));
}

// Inputs 0, 1, 3 are read at their own range; input 2 (±2 V) at the card's
// ±5 V, so its counts come out 2.5 times larger.
const std::int32_t kRanges[] = {10000000, 5000000, 2000000, 10000000};
const double kGainOf[] = {1.0, 1.0, 2.5, 1.0};

class TNotices : public IAcquisitionListener {
public:
    void Notice(const std::string& title, const std::string& text) override { List.push_back(title + ": " + text); }
    std::vector<std::string> List;
};

struct TRig {
    TTempDir Dir;
    TManualClock Clock{EncodeDate(2026, 12, 12) + EncodeTime(9, 0, 0)};
    TFakeComediDevice Card{Clock};
    TFakeComediSystem System;
    TComediBoard Board{System};
    TScriptedPrompt Prompt;
    TRecordingConfig Config;
    std::vector<TFileConfig> Subjects;
    std::unique_ptr<TAcquisitionEngine> Engine;
    TNotices Notices;
    TAcquisitionSettings Settings;
    std::int32_t Rates[4] = {256, 1024, 128, 512};

    TRig(int bits, bool longSamples, std::int32_t seconds) {
        MakeMultifunction(Card, 16, bits, longSamples);
        const int shift = bits - 16;
        // Below a 16-bit count, 24-bit samples carry a little more that rounds away (not on input 2).
        Card.Wave = [shift](int input, std::int64_t scan) {
            const auto counts = static_cast<std::uint32_t>(32768 + Swing(input, scan));
            return shift == 0 ? counts : (counts << shift) + (input == 2 ? 0u : 100u);
        };
        System.Devices["/dev/comedi0"] = &Card;
        Config.SetSubjectNumber(2);
        Config.SaveSegSeconds = kBlockSeconds;
        Config.FrequencyBase = kBase;
        Config.LengthSeconds = seconds % 60;
        Config.LengthMinutes = seconds / 60;
        Subjects = BuildSubjects(Config);
        for (int s = 0; s < 2; ++s)
            for (int c = 0; c < 2; ++c) {
                auto& ch = Subjects[static_cast<std::size_t>(s)].ADChannels[static_cast<std::size_t>(c)];
                const int input = s * 2 + c;
                EXPECT_EQ(ch.ADPort, input);
                ch.AIRange = kRanges[input];
                // One count per unit: the file holds the counts from the middle.
                ch.Slope = 2.0 * ch.AIRange / 65536.0;
                ch.InLow = ch.OutLow = 0;
                ch.Invert = 0;
                ch.OnlineAnalysis = 0;
                ch.DataType = kDataInt16;
                ch.Rate = Rates[input];
            }
        Engine = std::make_unique<TAcquisitionEngine>(Config, Subjects, Board, Clock, Prompt);
        Engine->SetListener(&Notices);
        Settings.Folder = Dir.Path();
        Settings.Timing = TTimingMode::Instant;
    }
    TResult Start() {
        if (TResult r = Board.Open({"/dev/comedi0", "", -1}); !r) return r;
        Board.SetNeeds(BoardNeedsOf(Subjects, false, false));
        return Engine->StartRecording(Settings);
    }
    // Ticks until the watch says the run is over (200 s at most); the time it took.
    std::int64_t RunUntilOver(TRunWatch& watch) {
        std::int64_t ms = 0;
        while (!watch.Over() && ms < 200000) {
            Clock.Advance(100);
            Engine->Tick();
            ms += 100;
        }
        return ms;
    }
    void RunFor(std::int64_t ms) {
        for (std::int64_t t = 0; t < ms; t += 100) {
            Clock.Advance(100);
            Engine->Tick();
        }
    }
    // Every sample of the recording's blocks against the waveform, read by
    // offset from the file's end: blocks of each channel's rate x 10 int16.
    void ExpectBlocks(int subject, std::int64_t blocks) const {
        std::ifstream in(Dir.File("Subject" + std::to_string(subject + 1) + ".ODF"), std::ios::binary);
        const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const std::int32_t r0 = Rates[subject * 2], r1 = Rates[subject * 2 + 1];
        const std::int64_t blockBytes = (r0 + r1) * kBlockSeconds * 2;
        TRecordingConfig config;
        TFileConfig file;
        ASSERT_TRUE(OpenRecording(Dir.File("Subject" + std::to_string(subject + 1) + ".ODF"), config, file).Ok);
        ASSERT_EQ(file.Info.BlockCount, blocks);
        ASSERT_GE(static_cast<std::int64_t>(bytes.size()), blocks * blockBytes);
        std::int64_t at = static_cast<std::int64_t>(bytes.size()) - blocks * blockBytes;
        for (std::int64_t b = 0; b < blocks; ++b)
            for (int c = 0; c < 2; ++c) {
                const int input = subject * 2 + c;
                const std::int32_t rate = Rates[input];
                const std::int32_t stride = kBase / rate;
                for (std::int32_t j = 0; j < rate * kBlockSeconds; ++j, at += 2) {
                    const auto sample = static_cast<std::int16_t>(bytes[static_cast<std::size_t>(at)] |
                                                                  bytes[static_cast<std::size_t>(at + 1)] << 8);
                    const std::int64_t second = b * kBlockSeconds + j / rate;
                    const std::int64_t scan = second * kBase + (j % rate) * stride;
                    // The recorder rounds by adding 0.5 and truncating: -491 is stored as -490.
                    const double want = std::trunc(kGainOf[input] * Swing(input, scan) + 0.5);
                    ASSERT_EQ(sample, want) << "subject " << subject << " block " << b << " channel " << c << " sample " << j;
                }
            }
    }
};

}  // namespace

TEST(ComediRecording, EachRecordingHoldsTheWaveformsTheDevicePlayed) {
    struct TCase {
        int Bits;
        bool Long;
    } const cases[] = {{16, false}, {24, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bits);
        TRig rig(c.Bits, c.Long, 30);
        ASSERT_TRUE(rig.Start().Ok);
        EXPECT_EQ(rig.Card.Started.Channels.size(), 4u) << "the four inputs in use, nothing else";
        rig.RunFor(35000);
        EXPECT_EQ(rig.Engine->Phase(0), TSubjectPhase::Finished);
        EXPECT_EQ(rig.Engine->Phase(1), TSubjectPhase::Finished);
        EXPECT_EQ(rig.Engine->SecondsLost(), 0);
        rig.ExpectBlocks(0, 3);
        rig.ExpectBlocks(1, 3);
        EXPECT_TRUE(rig.Engine->Stop());
        EXPECT_FALSE(rig.Card.Running());
    }
}

TEST(ComediRecording, AnOverrunStopsTheRecordingsKeepingEveryBlockAndSaysSo) {
    TRig rig(16, false, 60);
    // The device's buffer holds three seconds of the four inputs and cannot grow.
    rig.Card.BufferBytes = rig.Card.MostBufferBytes = 3 * kBase * 4 * 2;
    ASSERT_TRUE(rig.Start().Ok);
    rig.RunFor(25000);
    EXPECT_EQ(rig.Subjects[0].BlocksWritten, 2);
    rig.Clock.Advance(5000);  // the program stalls for five seconds
    rig.RunFor(1000);
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(rig.Engine->Phase(s), TSubjectPhase::Finished);
        EXPECT_TRUE(rig.Engine->StoppedByFailure(s));
        EXPECT_NE(rig.Engine->StatusLine(s).find("Stopped (board failed)"), std::string::npos) << rig.Engine->StatusLine(s);
        rig.ExpectBlocks(s, 2);
    }
    // The three seconds the device still held were processed first.
    EXPECT_EQ(rig.Engine->SecondsProcessedTotal(), 27);
    int told = 0;
    for (const auto& n : rig.Notices.List)
        if (n.find("The board has stopped scanning") != std::string::npos) {
            ++told;
            EXPECT_EQ(n, "Error Message: The board has stopped scanning: /dev/comedi0 (fake-6221): its buffer overran: "
                         "the scan came faster than it was read (Broken pipe). No data arrive since second 27 of the "
                         "scan. The recordings stopped, each keeping every block written before: Subject1 (2 blocks), "
                         "Subject2 (2 blocks).");
        }
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(rig.Engine->Stop());
}

TEST(ComediRecording, ABoardThatCannotScanStopsTheRunBeforeAnyFileIsMade) {
    TRig rig(16, false, 30);
    rig.Card.Subdevices[0].Channels = 2;  // the second subject's inputs are missing
    const TResult r = rig.Start();
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Message, "The board did not start the scan: /dev/comedi0 (fake-6221): it has 2 analog inputs; the "
                         "set-up reads input 2.");
    EXPECT_EQ(rig.Engine->State(), TEngineState::Idle);
    EXPECT_FALSE(std::ifstream(rig.Dir.File("Subject1.ODF")).good());
    EXPECT_FALSE(std::ifstream(rig.Dir.File("Subject2.ODF")).good());
    EXPECT_EQ(rig.Card.Commands, 0);
}

TEST(ComediRecording, ARunOnABoardEndsOnItsDataNotOnTheClock) {
    // A board a fifth slow takes 75 s for a minute's recording (the clock
    // alone would have stopped it at 70 s): every block comes.
    TRig rig(16, false, 60);
    rig.Card.Pace = 0.8;
    ASSERT_TRUE(rig.Start().Ok);
    TRunWatch watch(*rig.Engine, 2, rig.Clock);
    const std::int64_t ms = rig.RunUntilOver(watch);
    EXPECT_FALSE(watch.Stalled());
    EXPECT_GT(ms, 70000) << "past the clock's limit of the asked seconds and ten";
    EXPECT_LT(ms, 80000);
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(rig.Engine->Phase(s), TSubjectPhase::Finished);
        rig.ExpectBlocks(s, 6);
        EXPECT_EQ(ShortRecordingText("Subject.ODF", 6, kBlockSeconds, 60), "");
    }
}

TEST(ComediRecording, ABoardThatStopsDeliveringEndsTheRunShortKeepingItsBlocks) {
    TRig rig(16, false, 60);
    rig.Card.FreezeAtScan = 25 * kBase;  // no word, no more data after 25 s
    ASSERT_TRUE(rig.Start().Ok);
    TRunWatch watch(*rig.Engine, 2, rig.Clock);
    const std::int64_t ms = rig.RunUntilOver(watch);
    EXPECT_TRUE(watch.Stalled());
    EXPECT_LT(ms, 37000) << "ten seconds after the last second arrived";
    EXPECT_EQ(watch.StallText(), "The board delivered no data for 10 s after second 24 of the scan.");
    EXPECT_TRUE(rig.Engine->Stop());
    for (int s = 0; s < 2; ++s) rig.ExpectBlocks(s, 2);
    EXPECT_EQ(ShortRecordingText("d/Subject1.ODF", rig.Subjects[0].BlocksWritten, kBlockSeconds, 60),
              "d/Subject1.ODF: 20 s recorded of the 60 s asked.");
}

TEST(ComediRecording, ARecordingHoldsWhatWasAskedInWholeBlocks) {
    struct TCase {
        std::int64_t Blocks;
        std::int32_t BlockSeconds;
        std::int64_t Asked;
        std::string Text;
    } const cases[] = {
        {6, 10, 60, ""},
        {2, 10, 25, ""},  // 25 s ask two whole blocks
        {1, 10, 25, "r.ODF: 10 s recorded of the 20 s asked."},
        {0, 60, 3600, "r.ODF: 0 s recorded of the 3600 s asked."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortRecordingText("r.ODF", c.Blocks, c.BlockSeconds, c.Asked), c.Text) << c.Blocks;
}
