// The channel operation editor's model: the list entries "Add" makes, its
// validation, the rebuilt list lines, and derived channels with the
// renumbering their deletion needs.
#include <gtest/gtest.h>

#include "../common/ScriptedPrompt.h"
#include "analyses/ChannelOperationList.h"
#include "recording/TypeNameTable.h"
#include "signal/ChannelOperations.h"

using namespace korvalin;
using korvalin::test::TScriptedPrompt;

namespace {

// Four recorded channels: EEG 128/s, EMG 128/s, EEG 128/s, EEG stored as
// floats, and one EEG at 256/s.
TFileConfig Recording() {
    // Clearing the default channels makes indexes 0 to 4 exactly the rows below. The refusal cases
    // rely on index 3 being the float channel and index 4 the 256/s one.
    TFileConfig f;
    f.ADChannels.clear();
    const struct {
        std::int32_t Type, Rate, Data;
        const char* Name;
    } channels[] = {{ctEEG, 128, kDataInt16, "EEG"}, {ctEMG, 128, kDataInt16, "EMG"}, {ctEEG, 128, kDataInt16, "EEG2"},
                    {ctEEG, 128, kDataFloat32, "EEGF"}, {ctEEG, 256, kDataInt16, "EEG256"}};
    for (const auto& c : channels) {
        TADChannelConfig a;
        SetChannelType(a, c.Type);
        a.Rate = c.Rate;
        a.DataType = c.Data;
        a.TypeName = c.Name;
        f.ADChannels.push_back(a);
    }
    // ADCount2 is the count the later tests watch: three duplicates raise it from 5 to 8, and one
    // deletion lowers it to 7.
    f.Info.ADCount = f.Info.ADCount2 = 5;
    return f;
}

TEST(ChannelOperationList, AddDescribesAndCounts) {
    TFileConfig f = Recording();
    TScriptedPrompt prompt;
    TChannelOperationList list(f, prompt);
    // The typed value is stored as Value 5.0. The test expects Operand1 to be 4 here and also for
    // the delay shift below, whose parameters are typed with decimals.
    ASSERT_TRUE(list.Add(0, "+", "5", "1", false));
    const TChOperation& op = f.ADChannels[0].Operations[0];
    EXPECT_EQ(op.Type, coAdd);
    EXPECT_EQ(op.Value, 5.0);
    EXPECT_EQ(op.Operand1, 4);
    EXPECT_EQ(f.ADChannels[0].OperationCount, 1);
    // OperationLines rebuilds the text from the record, one line per applied operation, so entry k
    // of the list is line k.
    EXPECT_EQ(list.OperationLines(0), std::vector<std::string>{"+ 5"});
    // A whole-number parameter given with decimals.
    ASSERT_TRUE(list.Add(0, "delay shift", "5.00", "1.00", false));
    EXPECT_EQ(f.ADChannels[0].Operations[1].Operand1, 4);
    // The line keeps the parameter as it was typed, "5.00", while the stored operand matches the
    // plain "5" case.
    EXPECT_EQ(list.OperationLines(0)[1], "delay shift by 5.00 samples");
    ASSERT_TRUE(list.Add(0, "minimum", "1", "1", false));
    EXPECT_EQ(f.ADChannels[0].Operations[2].Type, coMinimum);
    EXPECT_EQ(list.OperationLines(0)[2], "minimum");
    // Labels without a code add nothing, without a message.
    for (const char* label : {"sin", "cos", "skewness", "kurtosis", "Normalize", "Event Count", "Plus"})
        EXPECT_FALSE(list.Add(0, label, "1", "1", false));
    EXPECT_EQ(f.ADChannels[0].OperationCount, 3);
    EXPECT_TRUE(prompt.Asked.empty());
    // The moving-average description is kept to what the record holds.
    ASSERT_TRUE(list.Add(1, "moving everage", "3", "1", false));
    EXPECT_EQ(list.OperationLines(1)[0], std::string("moving everage: X[i] = sum(X[i-3]--X[i+3])/(2*3+1)").substr(0, 31));
}

TEST(ChannelOperationList, DelClearInsertRebuildTheLines) {
    TFileConfig f = Recording();
    TScriptedPrompt prompt;
    TChannelOperationList list(f, prompt);
    for (const char* v : {"1", "2", "3"}) ASSERT_TRUE(list.Add(0, "+", v, "1", false));
    // Deleting index 1 of three entries leaves "+ 1" and "+ 3": the later entry moves up rather
    // than leaving a gap.
    ASSERT_TRUE(list.Delete(0, 1));
    EXPECT_EQ(f.ADChannels[0].OperationCount, 2);
    EXPECT_EQ(list.OperationLines(0), (std::vector<std::string>{"+ 1", "+ 3"}));
    EXPECT_FALSE(list.Delete(0, 2));  // no such applied entry
    // Index 2 is past the two remaining entries, and -1 means no selection; both return false.
    EXPECT_FALSE(list.Delete(0, -1));
    // Insert empties the displayed lines but leaves both operations in the record. Only Clear
    // empties the Operations vector.
    list.Insert(0);
    EXPECT_TRUE(list.OperationLines(0).empty());
    EXPECT_EQ(f.ADChannels[0].Operations.size(), 2u);
    list.Clear(0);
    EXPECT_TRUE(f.ADChannels[0].Operations.empty());
}

// Describes one refused Add: the channel and parameters given, and the single message text the
// prompt must receive.
struct TRefusal {
    std::int32_t Channel;
    const char* Label;
    const char* P1;
    const char* P2;
    bool Dual;
    const char* Message;
};

TEST(ChannelOperationList, RefusedEntries) {
    const TRefusal cases[] = {
        {0, "/", "0.5", "1", false, "Cannot divide by 0"},
        {0, "/", "0", "1", false, "Cannot divide by 0"},
        {0, "+", "five", "1", false, "OP1/P1 is not a number: five"},
        {3, "+", "5", "1", false, "Channel operations apply to 16-bit channels only"},
        {0, "Ch Addition", "1", "9", true, "Channel 9 does not exist"},
        {0, "Ch Addition", "0", "1", true, "Channel 0 does not exist"},
        {0, "Ch Subtract", "1", "2", true, "Cannot subtract different types of channels"},
        {0, "Ch Addition", "1", "4", true, "Channel operations apply to 16-bit channels only"},
        {0, "Ch Addition", "1", "5", true, "Cannot combine channels of different rates"},
        {4, "Ch Addition", "1", "3", true, "Cannot combine channels of different rates"},
    };
    // Each case starts from a fresh recording and prompt, so every refusal is checked for exactly
    // one message and an untouched OperationCount.
    for (const TRefusal& c : cases) {
        SCOPED_TRACE(c.Message);
        TFileConfig f = Recording();
        TScriptedPrompt prompt;
        TChannelOperationList list(f, prompt);
        EXPECT_FALSE(list.Add(c.Channel, c.Label, c.P1, c.P2, c.Dual));
        ASSERT_EQ(prompt.Asked.size(), 1u);
        EXPECT_EQ(prompt.Asked[0].Title, "Error Message");
        EXPECT_EQ(prompt.Asked[0].Text, c.Message);
        EXPECT_EQ(f.ADChannels[static_cast<std::size_t>(c.Channel)].OperationCount, 0);
    }
}

TEST(ChannelOperationList, DualEntriesAndSourceCheck) {
    TFileConfig f = Recording();
    TScriptedPrompt prompt;
    TChannelOperationList list(f, prompt);
    // The channel arguments are 0-based. The first argument selects the subtract wording when true
    // and the add wording when false. Channels 0 and 2 are both EEG at 128/s, so they pass without
    // a message.
    EXPECT_TRUE(list.CheckDualSources(false, 0, 2));
    EXPECT_FALSE(list.CheckDualSources(true, 0, 1));
    EXPECT_EQ(prompt.Asked.back().Text, "Cannot subtract different types of channels");
    EXPECT_FALSE(list.CheckDualSources(false, 0, 1));
    EXPECT_EQ(prompt.Asked.back().Text, "Cannot add different types of channels");
    // Dual parameters are 1-based channel numbers: "1" and "3" are stored as 0 and 2, and the line
    // turns them back into Ch[1] and Ch[3].
    ASSERT_TRUE(list.Add(0, "Ch Addition", "1", "3", true));
    const TChOperation& op = f.ADChannels[0].Operations[0];
    EXPECT_EQ(op.Type, coChAddition);
    EXPECT_EQ(op.Operand1, 0);
    EXPECT_EQ(op.Operand2, 2);
    EXPECT_EQ(op.Dual, 1);
    EXPECT_EQ(list.OperationLines(0), std::vector<std::string>{"Ch[1]+Ch[3]"});
}

TEST(ChannelOperationList, DuplicateAndDeleteRenumber) {
    TFileConfig f = Recording();
    TScriptedPrompt prompt;
    TChannelOperationList list(f, prompt);
    EXPECT_FALSE(list.Duplicate(3).has_value());  // floats
    EXPECT_EQ(prompt.Asked.back().Text, "Cannot duplicate a channel stored as floats");
    // Each duplicate is appended after the five recorded channels and named after its source with
    // "-D" added.
    const auto d0 = list.Duplicate(0);  // channel 5: EEG-D
    const auto d1 = list.Duplicate(2);  // channel 6: EEG2-D
    // Index 6 is itself a duplicate, so the new index 7 records 6 as its source; the deletion
    // checks below depend on this chain.
    const auto d2 = list.Duplicate(6);  // channel 7: EEG2-D-D from channel 6
    ASSERT_TRUE(d0 && d1 && d2);
    EXPECT_EQ(*d2, 7);
    EXPECT_EQ(f.ADChannels[5].TypeName.Str(), "EEG-D");
    EXPECT_EQ(f.ADChannels[7].TypeName.Str(), "EEG2-D-D");
    EXPECT_EQ(f.ADChannels[7].SourceChannel, 6);
    EXPECT_EQ(f.Info.ADCount2, 8);
    EXPECT_EQ(list.ChannelLines()[5], "Ch 6 EEG-D");
    // Channel 7 adds channels 6 and 8 (0-based 5 and 7).
    ASSERT_TRUE(list.Add(0, "Ch Addition", "6", "8", true));

    // A recorded channel is kept without a message; none selected is told.
    prompt.Asked.clear();
    EXPECT_FALSE(list.DeleteChannel(1));
    EXPECT_TRUE(prompt.Asked.empty());
    EXPECT_FALSE(list.DeleteChannel(-1));
    EXPECT_EQ(prompt.Asked.back().Text, "Cannot Deltete Original Channel");
    // Channel 6 is the source of channel 7; channel 5 an operand of channel 0.
    EXPECT_FALSE(list.DeleteChannel(6));
    EXPECT_EQ(prompt.Asked.back().Text, "Cannot delete channel 7: channel 8 uses it");
    // Index 5 is refused only because channel 0's Ch Addition refers to it; no duplicate has it as
    // a source.
    EXPECT_FALSE(list.DeleteChannel(5));
    EXPECT_EQ(prompt.Asked.back().Text, "Cannot delete channel 6: channel 1 uses it");
    EXPECT_EQ(f.ADChannels.size(), 8u);

    // Clearing channel 0 drops its reference to index 5. The new Ch Addition refers only to
    // indexes 6 and 7, which leaves index 5 free to delete.
    list.Clear(0);
    ASSERT_TRUE(list.Add(0, "Ch Addition", "7", "8", true));  // 0-based 6 and 7
    // Deleting index 5 moves indexes 6 and 7 down by one, and the references to them move too. The
    // chained duplicate's source changes from 6 to 5, and channel 0's operands change from 6 and 7
    // to 5 and 6. A source below 5, such as 2, stays as it is.
    ASSERT_TRUE(list.DeleteChannel(5));
    ASSERT_EQ(f.ADChannels.size(), 7u);
    EXPECT_EQ(f.Info.ADCount2, 7);
    EXPECT_EQ(f.ADChannels[6].TypeName.Str(), "EEG2-D-D");
    EXPECT_EQ(f.ADChannels[6].SourceChannel, 5);  // renumbered with its source
    EXPECT_EQ(f.ADChannels[5].SourceChannel, 2);
    EXPECT_EQ(f.ADChannels[0].Operations[0].Operand1, 5);
    EXPECT_EQ(f.ADChannels[0].Operations[0].Operand2, 6);
    EXPECT_EQ(list.OperationLines(0), std::vector<std::string>{"Ch[6]+Ch[7]"});
}

}  // namespace
