// What a card's scan start must not let through silently: a command that
// waits for a trigger, a true rate that drifts from the clock over the
// recording, relays on board 0's own ports, and a port the digital lines
// lack.
#include <gtest/gtest.h>

#include "../../../cli/OutputLoggingBoard.h"
#include "../common/CommaLocale.h"
#include "CardRig.h"
#include "CardRun.h"
#include "comedi/ComediCodes.h"
#include "comedi/ComediDevices.h"

using namespace korvalin;
using namespace korvalin::test;

namespace {

// Helpers on the shared rig. Questions and Start set the same needs first, so the questions asked
// match the scan that is started.
struct TRig : TCardRig {
    std::vector<std::string> Questions(std::int32_t rate, std::int64_t seconds) {
        Board.SetNeeds({0xf, 0, 0});
        return Board.ScanQuestions(0, Channels, Types, Gains, kScanEntries, rate, seconds);
    }
    std::int32_t Start(std::int32_t rate) {
        Board.SetNeeds({0xf, 0, 0});
        // Room for two seconds of scans: at rate 100, that is 200 × kScanEntries points.
        const std::int64_t points = std::int64_t{rate} * kScanEntries * 2;
        Ring = Board.AllocateScanBuffer(points);
        // Copies, because the start may rewrite rate, pre-trigger and points through its
        // references. The helper ignores what comes back.
        std::int32_t r = rate, pre = 0;
        std::int64_t p = points;
        return Board.StartBackgroundScan(0, Channels, Types, Gains, kScanEntries, r, pre, p, Ring, 11);
    }
    // Only the count is returned; status and index are read and dropped.
    std::int64_t Count() {
        std::int16_t status = 0;
        std::int64_t count = 0, index = 0;
        Board.ScanStatus(0, status, count, index);
        return count;
    }
};

// The board as the engine sees it: every call passed on, the rate the
// start hands back kept.
class TRateWatch final : public cli::TOutputLoggingBoard {
public:
    using TOutputLoggingBoard::TOutputLoggingBoard;
    // Stays -1 until a start passes through. After that it holds the rate the wrapped board left
    // in the reference.
    std::int32_t Received = -1;

    std::int32_t StartBackgroundScan(int board, const TScanList& channels, const TScanList& types, const TScanList& gains,
                                     int count, std::int32_t& rate, std::int32_t& preTrigger, std::int64_t& points,
                                     std::uint16_t* buffer, int options) override {
        // The call runs first because rate is both in and out: only after the call does it hold
        // what the board hands back, even when the start fails.
        const std::int32_t r = TOutputLoggingBoard::StartBackgroundScan(board, channels, types, gains, count, rate,
                                                                        preTrigger, points, buffer, options);
        Received = rate;
        return r;
    }
};

// 10000 scans per second on a 17-ns timer: 99994 ns, 10000.6000 scans per
// second (1e9 / 99994); over an hour 2160 scans, 0.22 s (worked with Python).
const std::string kDriftQuestion =
    "/dev/comedi0 (fake-6221) scans at 10000.6000 scans per second, not 10000: over a recording of 3600 s its times "
    "drift 0.22 s from the clock (2160 scans). Record anyway?";

}  // namespace

// 1e9 / 10000 = 100000 ns is not a multiple of 17. The nearest multiple is 5882 × 17 = 99994 ns,
// and the card is started with it. The single drift question is answered Ok, so the engine goes on
// to record.
TEST(ComediStart, ADriftTheUserAcceptedRecordsAtTheAskedRate) {
    TRig rig;
    rig.Card.TimerNs = 17;
    ASSERT_TRUE(rig.Board.Open({kCard, "", -1}).Ok);
    TCardRun run(rig.Board, rig.Clock, 3600, 10000);
    run.Prompt.Answers = {TPromptAnswer::Ok};
    const TResult r = run.Start();
    ASSERT_EQ(run.Prompt.Asked.size(), 1u);
    EXPECT_EQ(run.Prompt.Asked[0].Text, kDriftQuestion);
    ASSERT_TRUE(r.Ok) << r.Message;
    EXPECT_EQ(run.Engine->State(), TEngineState::Recording);
    EXPECT_EQ(rig.Card.Started.ScanBeginArg, 99994u);
    // The ticks on the manual clock must turn into processed seconds, which shows that samples
    // flow after the drift was accepted.
    for (int t = 0; t < 30; ++t) {
        rig.Clock.Advance(100);
        run.Engine->Tick();
    }
    EXPECT_GE(run.Engine->SecondsProcessedTotal(), 2);
    EXPECT_TRUE(run.Engine->Stop());
}

TEST(ComediStart, TheEngineReceivesTheRateTheRecordingsRunAt) {
    // Within the timer's rounding, the asked rate (the recordings keep it);
    // beyond it, the nearest the board gives: 10000 on a 3000-ns timer is
    // 99000 ns, 10101.01 scans per second.
    struct TCase {
        const char* Name;
        std::uint32_t TimerNs;
        std::int32_t Received;
        std::string Message;
    } const cases[] = {
        {"an accepted drift", 17, 10000, ""},
        {"a rate the timer cannot give", 3000, 10101,
         "The board did not start the scan: /dev/comedi0 (fake-6221): it cannot scan 2 inputs at 10000 scans per "
         "second; the nearest rate it gives is 10101.01."},
    };
    // The watch records the rate even for the refused start, where the board hands back 10101.01
    // as the whole number 10101.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRig rig;
        rig.Card.TimerNs = c.TimerNs;
        ASSERT_TRUE(rig.Board.Open({kCard, "", -1}).Ok);
        TRateWatch watch(rig.Board);
        // Passing the watch makes the engine call the board through it.
        TCardRun run(rig.Board, rig.Clock, 3600, 10000, &watch);
        run.Prompt.Answers = {TPromptAnswer::Ok};
        const TResult r = run.Start();
        EXPECT_EQ(watch.Received, c.Received);
        EXPECT_EQ(r.Ok, c.Message.empty());
        EXPECT_EQ(r.Message, c.Message);
        // Only a run that started is stopped.
        if (r.Ok) {
            EXPECT_TRUE(run.Engine->Stop());
        }
    }
}

// The reference preferred is ground, then common, then differential, as the cases show. Any
// reference other than ground adds one note saying how the inputs are read.
TEST(ComediStart, EachInputIsReadAgainstTheReferenceItsSubdeviceOffers) {
    const std::string who = "/dev/comedi0 (fake-6221): its analog inputs (subdevice 0)";
    struct TCase {
        const char* Name;
        std::uint32_t Flags;
        TComediReference Reference;
        std::uint32_t Aref;  // comedi.h: AREF_GROUND 0, AREF_COMMON 1, AREF_DIFF 2
        std::string Note;
    } const cases[] = {
        {"ground, common and differential", kComediGround | kComediCommon | kComediDiff, TComediReference::Ground, 0, ""},
        {"ground", kComediGround, TComediReference::Ground, 0, ""},
        {"common and differential", kComediCommon | kComediDiff, TComediReference::Common, 1,
         who + " cannot be read against ground; each input is read against analog common."},
        {"differential only", kComediDiff, TComediReference::Differential, 2,
         who + " cannot be read against ground; each input is read differentially, against its paired input."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRig rig;
        // Replaces the subdevice's flags with scanning plus only the references the case offers.
        rig.Card.Subdevices[0].Flags = kComediCanScan | c.Flags;
        ASSERT_TRUE(rig.Board.Open({kCard, "", -1}).Ok);
        EXPECT_EQ(rig.Board.Reference(), c.Reference);
        EXPECT_EQ(rig.Board.LineNotes(), c.Note.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Note});
        ASSERT_EQ(rig.Start(100), kBoardNoError) << rig.Board.ErrorText(0);
        ASSERT_EQ(rig.Card.Started.Channels.size(), 4u);
        for (const auto& element : rig.Card.Started.Channels) {
            EXPECT_EQ(element.Reference, c.Reference);
            // CR_PACK in comedi.h keeps the analog reference in bits 24 and 25 of a packed
            // channel, so this checks the value actually sent to the driver.
            EXPECT_EQ(PackChannel(element) >> 24 & 3u, c.Aref);
        }
    }
    // A subdevice that offers none of them (another reference only) is refused by name.
    TRig rig;
    // Scanning with no reference flag at all, so the open fails.
    rig.Card.Subdevices[0].Flags = kComediCanScan;
    const TResult r = rig.Board.Open({kCard, "", -1});
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Message, who + " offer no ground, common or differential reference to read against.");
}

// Three start sources: an internal trigger that the board sends itself, an internal trigger that
// fails, and an external start that is refused outright.
TEST(ComediStart, ACommandThatWaitsForAnInternalTriggerIsTriggeredOrRefusedByName) {
    {
        TRig rig;
        rig.Card.StartSource = TComediSource::Internal;
        rig.Card.StartTrigger = 0;
        ASSERT_TRUE(rig.Board.Open({kCard, "", -1}).Ok);
        ASSERT_EQ(rig.Start(100), kBoardNoError) << rig.Board.ErrorText(0);
        // After the command, the board sends the trigger once. Then 1000 on the clock yields 100 ×
        // kScanEntries points.
        EXPECT_EQ(rig.Card.Triggers, 1);
        rig.Clock.Advance(1000);
        EXPECT_EQ(rig.Count(), 100 * kScanEntries) << "the samples arrive";
    }
    {
        TRig rig;
        rig.Card.StartSource = TComediSource::Internal;
        // The failed trigger cancels the running command once and leaves the board not scanning.
        rig.Card.TriggerFails = true;
        ASSERT_TRUE(rig.Board.Open({kCard, "", -1}).Ok);
        EXPECT_EQ(rig.Start(100), TComediBoard::kCannotScan);
        EXPECT_EQ(rig.Board.ErrorText(0), "/dev/comedi0 (fake-6221): its scan waits for an internal trigger, and the "
                                          "trigger was refused: Input/output error.");
        EXPECT_FALSE(rig.Board.Scanning());
        EXPECT_EQ(rig.Card.Cancels, 1);
    }
    {
        TRig rig;
        // Refused before any command is sent, since no sample would ever come.
        rig.Card.StartSource = TComediSource::External;
        ASSERT_TRUE(rig.Board.Open({kCard, "", -1}).Ok);
        EXPECT_EQ(rig.Start(100), TComediBoard::kCannotScan);
        EXPECT_EQ(rig.Board.ErrorText(0), "/dev/comedi0 (fake-6221): its scan would wait for an external start "
                                          "signal, and no sample would arrive.");
        EXPECT_EQ(rig.Card.Commands, 0);
    }
}

// The whole-scan drift is (1024.0131074 - 1024) × seconds. Over 60 s that is 0.79 scans, under
// one, so nothing is asked. Over a day it is 1132.48 scans, printed 1132, and 1132.48 / 1024 =
// 1.106 s, printed 1.11. A rate of 1000 gives 1000000 ns, a multiple of 50, so there is no drift
// even over 25 days.
TEST(ComediStart, ARateThatDriftsByAScanOverTheRecordingIsToldAndRunsOnlyWhenAccepted) {
    // 1024 scans per second on a 50-ns timer: 976550 ns, 1024.0131074 scans
    // per second (numpy); over 86400 s, 1132.48 scans ahead, 1.106 s.
    struct TCase {
        const char* Name;
        std::int32_t Rate;
        std::int64_t Seconds;
        std::string Question;
    } const cases[] = {
        {"a minute: under a scan", 1024, 60, ""},
        {"an exact period: 25 days", 1000, 25 * 86400, ""},
        {"a day", 1024, 86400,
         "/dev/comedi0 (fake-6221) scans at 1024.0131 scans per second, not 1024: over a recording of 86400 s its "
         "times drift 1.11 s from the clock (1132 scans). Record anyway?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRig rig;
        ASSERT_TRUE(rig.Board.Open({kCard, "", -1}).Ok);
        const auto questions = rig.Questions(c.Rate, c.Seconds);
        if (c.Question.empty()) {
            EXPECT_TRUE(questions.empty()) << questions.front();
            EXPECT_EQ(rig.Start(c.Rate), kBoardNoError) << rig.Board.ErrorText(0);
            continue;
        }
        ASSERT_EQ(questions, std::vector<std::string>{c.Question});
        // Without acceptance the start sends no command, and the error text is the question
        // without its closing " Record anyway?".
        EXPECT_EQ(rig.Start(c.Rate), TComediBoard::kNotAccepted);
        EXPECT_EQ(rig.Board.ErrorText(0), c.Question.substr(0, c.Question.size() - std::string(" Record anyway?").size()));
        EXPECT_EQ(rig.Card.Commands, 0);
        // The refused start already allocated a buffer, so it is released before Start allocates a
        // new one.
        rig.Board.ReleaseScanBuffer(rig.Ring);
        // Asked again and then accepted, the same start goes through at the timer's true rate, not
        // at the asked 1024.
        rig.Questions(c.Rate, c.Seconds);
        rig.Board.AcceptScan(0);
        EXPECT_EQ(rig.Start(c.Rate), kBoardNoError) << rig.Board.ErrorText(0);
        EXPECT_NEAR(rig.Board.TrueRate(), 1e9 / 976550.0, 1e-9);
    }
}

// The run's rate is the 1024 its question names, over 86400 s, so it meets the day case above.
// Cancel leaves the engine idle with no command sent.
TEST(ComediStart, TheEngineAsksAboutTheDriftOverItsRecordingsLength) {
    const TCommaLocale comma;  // the rates and seconds keep their point under a decimal comma
    ASSERT_EQ(TCommaLocale::Printed(0.5), "0,5");
    TRig rig;
    ASSERT_TRUE(rig.Board.Open({kCard, "", -1}).Ok);
    TCardRun run(rig.Board, rig.Clock, 86400);
    auto& prompt = run.Prompt;
    auto& engine = *run.Engine;
    prompt.Answers = {TPromptAnswer::Cancel};
    EXPECT_FALSE(run.Start().Ok);
    ASSERT_EQ(prompt.Asked.size(), 1u);
    EXPECT_EQ(prompt.Asked[0].Text, "/dev/comedi0 (fake-6221) scans at 1024.0131 scans per second, not 1024: over a "
                                    "recording of 86400 s its times drift 1.11 s from the clock (1132 scans). Record "
                                    "anyway?");
    EXPECT_EQ(rig.Card.Commands, 0);
    EXPECT_EQ(engine.State(), TEngineState::Idle);
    // The calibration scan records nothing: no drift to ask about.
    prompt.Asked.clear();
    ASSERT_TRUE(engine.StartCalibration(128).Ok);
    EXPECT_TRUE(prompt.Asked.empty());
    EXPECT_TRUE(engine.Stop());
}

TEST(ComediStart, Board0sOwnPortsCannotCarryTheRelays) {
    // The fault it prevents: a run without stimulation makes port 10 inputs,
    // so a relay line latched on reads off.
    TRig rig;
    // Choosing subdevice 2 of board 0 for the relays is refused at open.
    const TResult r = rig.Board.Open({kCard, kCard, 2});
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Message, "/dev/comedi0 (fake-6221): subdevice 2 carries board 0's ports 10 and 11 (the subjects' "
                         "output lines); the relays need other lines.");
    // The set-up does not offer them; another digital subdevice of the card, or another device's, it does.
    rig.Card.Subdevices.push_back(rig.Card.Subdevices[2]);
    // The copy pushed above becomes subdevice 3, as its caption shows, and it is offered;
    // subdevice 2 is not.
    const auto devices = FindComediDevices(rig.System);
    std::vector<std::string> offered;
    for (const auto& o : RelayOffers(devices, kCard)) offered.push_back(o.Caption);
    EXPECT_EQ(offered, (std::vector<std::string>{"/dev/comedi0 (fake-6221), subdevice 3: 24 lines",
                                                 "/dev/comedi1 (fake-relays), subdevice 0: 16 lines"}));
    offered.clear();
    // RelayOffers leaves out only the subdevice that carries the chosen board 0's ports. Here
    // those ports are the relay card's, so both of the card's subdevices are offered.
    for (const auto& o : RelayOffers(devices, kRelays)) offered.push_back(o.Caption);
    // With the relay card as board 0, its lines are the ports, and the card's two subdevices carry none.
    EXPECT_EQ(offered, (std::vector<std::string>{"/dev/comedi0 (fake-6221), subdevice 2: 24 lines",
                                                 "/dev/comedi0 (fake-6221), subdevice 3: 24 lines"}));
    // The copy opens as the relay lines.
    EXPECT_TRUE(rig.Board.Open({kCard, kCard, 3}).Ok);
}

TEST(ComediStart, APortTheDigitalLinesLackIsNamedWhenTheBoardIsChosen) {
    struct TCase {
        const char* Name;
        int CardLines, RelayLines;
        std::vector<std::string> Notes;
    } const cases[] = {
        {"16 lines each", 16, 16, {}},
        {"an 8-line card",
         8,
         16,
         {"/dev/comedi0 (fake-6221): digital subdevice 2 has 8 lines: port 11 is missing; the outputs of subjects 9 "
          "to 16 have no line."}},
        {"an 8-line relay board",
         24,
         8,
         {"/dev/comedi1 (fake-relays): digital subdevice 0 has 8 lines: port 11 is missing; relays 9 to 16 and motors "
          "5 to 8 have no line."}},
        {"12 relay lines",
         24,
         12,
         {"/dev/comedi1 (fake-relays): digital subdevice 0 has 12 lines: port 11 has lines 8 to 11 only; relays 13 to "
          "16 and motors 7 to 8 have no line."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRig rig;
        rig.Card.Subdevices[2].Channels = c.CardLines;
        rig.RelayCard.Subdevices[0].Channels = c.RelayLines;
        // Opening still succeeds: a short subdevice is noted, not refused.
        ASSERT_TRUE(rig.Board.Open({kCard, kRelays, 0}).Ok);
        EXPECT_EQ(rig.Board.LineNotes(), c.Notes);
    }
    // And each call on the missing port says so.
    TRig rig;
    rig.RelayCard.Subdevices[0].Channels = 8;
    ASSERT_TRUE(rig.Board.Open({kCard, kRelays, 0}).Ok);
    // Writing port 11 on an 8-line relay board fails with kNoLines and an error naming board 1.
    EXPECT_EQ(rig.Board.WritePort(1, kPortB, 255), TComediBoard::kNoLines);
    EXPECT_EQ(rig.Board.ErrorText(1), "/dev/comedi1 (fake-relays), subdevice 0: board 1 has no lines for port 11.");
}
