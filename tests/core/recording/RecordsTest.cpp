// Defaults of the recording and channel records.
#include <gtest/gtest.h>

#include "recording/FileConfig.h"
#include "recording/RecordingConfig.h"

using namespace korvalin;

// A new recording set-up starts at version 2.2 with 16 subjects, all 64 analog channels free, and
// one-second save segments.
TEST(RecordingConfig, DefaultsOfANewRecord) {
    TRecordingConfig c;
    EXPECT_FLOAT_EQ(c.Version, 2.2f);
    EXPECT_EQ(c.SubjectCount, 16);
    EXPECT_EQ(c.FreeADChannels, 64);
    EXPECT_EQ(c.MaxADChannels, 64);
    EXPECT_EQ(c.FrequencyBase, 1024);
    EXPECT_EQ(c.SaveSegSeconds, 1);
}

TEST(FileConfig, DefaultsOfANewSubject) {
    TFileConfig f;
    // The subject's Version is 2.1 while its VersionCode is 2200; both defaults are pinned as they
    // stand.
    EXPECT_FLOAT_EQ(f.Version, 2.1f);
    EXPECT_EQ(f.Info.ADCount, 2);
    ASSERT_EQ(f.ADChannels.size(), 2u);
    EXPECT_EQ(f.ADChannels[0].ChannelType, ctEEG);
    EXPECT_EQ(f.ADChannels[1].ChannelType, ctEMG);
    EXPECT_EQ(f.Info.BlockSeconds, 10);
    EXPECT_EQ(f.Info.VersionCode, 2200);
    EXPECT_EQ(f.Info.DACount + f.Info.DICount + f.Info.DOCount, 0);
    EXPECT_TRUE(f.DAChannels.empty() && f.DIChannels.empty() && f.DOChannels.empty());
    EXPECT_EQ(f.Info.Reserved504, 16);
    EXPECT_EQ(f.Info.SDDays, 1);
    EXPECT_EQ(f.Info.SDBlocksPerDay, 12);
    // Twelve blocks of 7200 s make up the one day of SDDays; the 720-second window is a tenth of a
    // block.
    EXPECT_EQ(f.Info.SDBlockSeconds, 7200);
    EXPECT_EQ(f.Info.SDBlockSeconds2, 7200);
    EXPECT_EQ(f.Info.ControlWindowSeconds, 720);
}
